// The spline decoder of the motion expression block: knots read pass by pass in each channel's
// coarse-to-fine order, cubic segments evaluated between neighbouring knots as both arrive, tails
// to the motion's last frame, and the complete frames added as keys in frame order.
#include "anim/Limits.h"
#include "anim/blocks/MotExpBlock.h"
#include "nodes/Motion.h"
#include "anim/blocks/Polynomial.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/math/Quaternion.h"
#include "nodes/Movable.h"
#include "anim/AnimHost.h"
#include "scene/WorldBudget.h"

#include <algorithm>

namespace {

constexpr int kChannels = CTvx_MotExpBlock::kChannels;
constexpr uint32_t kSingleValueBit = 0x80000000u;

// A knot slot not yet filled.
constexpr int32_t kNoKnot = -1;

// Frames of one channel still to be evaluated: a frame that is done points past itself, so that
// finding the next open frame skips every done run at once (path halving keeps it near linear
// however the segments of a hostile record overlap).
class OpenFrames {
public:
    explicit OpenFrames(int32_t frames) : next_(size_t(frames) + 1) {
        for (int32_t i = 0; i <= frames; ++i) next_[size_t(i)] = i;
    }
    int32_t find(int32_t f) {
        while (next_[size_t(f)] != f) {
            next_[size_t(f)] = next_[size_t(next_[size_t(f)])];
            f = next_[size_t(f)];
        }
        return f;
    }
    void close(int32_t f) { next_[size_t(f)] = f + 1; }
    bool done(int32_t f) const { return next_[size_t(f)] != f; }

private:
    std::vector<int32_t> next_;
};

struct Channel {
    int32_t count = 0;
    std::vector<int32_t> order;
    std::vector<Key_polynomial> slots;  // frame kNoKnot: not read yet
};

// The frame table: per frame the seven channel values (translation, then quaternion).
struct Frames {
    explicit Frames(int32_t f) : count(f), value(size_t(f) * kChannels) {
        for (int32_t t = 0; t < f; ++t) value[size_t(t) * kChannels + 6] = 1.0f;  // identity w
    }
    int32_t count;
    std::vector<float> value;
};

// Evaluates the segment for every open frame of [from, to) that lies in the motion.
void evaluate(const Polynomial& p, int64_t from, int64_t to, int c, Frames& frames, OpenFrames& open) {
    from = std::max<int64_t>(from, 0);
    to = std::min<int64_t>(to, frames.count);
    if (from >= to) return;
    for (int32_t t = open.find(int32_t(from)); t < to; t = open.find(t + 1)) {
        frames.value[size_t(t) * kChannels + size_t(c)] = p.at(t);
        open.close(t);
    }
}

void segment(const Key_polynomial& a, const Key_polynomial& b, int c, Frames& frames, OpenFrames& open) {
    const Polynomial p(a.frame, b.frame, a.value, b.value, a.cubic, a.quadratic);
    evaluate(p, a.frame, b.frame, c, frames, open);
}

}  // namespace

bool CTvx_MotExpBlock::IsASingleValue(int32_t* frame) {
    const uint32_t word = uint32_t(*frame);
    *frame = int32_t(word & ~kSingleValueBit);
    return (word & kSingleValueBit) != 0;
}

void CTvx_MotExpBlock::ReadPoly(Key_polynomial* knot) {
    *knot = Key_polynomial{};
    if (!reader_) return;
    reader_->Get(knot->frame);
    const bool single = IsASingleValue(&knot->frame);
    reader_->Get(knot->value);
    if (!single) {
        reader_->Get(knot->cubic);
        reader_->Get(knot->quadratic);
    }
}

std::vector<int32_t> CTvx_MotExpBlock::CreateDicotomicOrder(int32_t n) {
    std::vector<int32_t> order;
    if (n <= 0) return order;
    order.reserve(size_t(n));
    if (n <= 4) {
        for (int32_t i = 0; i < n; ++i) order.push_back(i);
        return order;
    }
    std::vector<uint8_t> marked(size_t(n), 0);
    int32_t step = n / 2;
    int32_t start = step / 2;
    while (start > 0) {
        for (int64_t c = start; c < n; c += step) {
            if (marked[size_t(c)]) continue;
            marked[size_t(c)] = 1;
            order.push_back(int32_t(c));
            // A newly taken index brings its right neighbour along.
            if (c < n - 1 && !marked[size_t(c + 1)]) {
                marked[size_t(c + 1)] = 1;
                order.push_back(int32_t(c + 1));
            }
        }
        step = start;
        start = start / 2;
    }
    for (int32_t i = 0; i < n; ++i)
        if (!marked[size_t(i)]) order.push_back(i);
    return order;
}

void CTvx_MotExpBlock::ReadPolys(Key_objectheader* header) {
    if (!header || !reader_) return;
    auto* node = dynamic_cast<SWmovable*>(target_);
    SWmotion* motion = node ? node->getfirstmotion() : nullptr;
    if (!motion) return;
    // A motion that already holds keys stays as it is, as with the other codecs.
    if (motion->getnumkeys() > 0) {
        SetKeptExisting(true);
        return;
    }
    // The frames to rebuild are the engine node's: the first motion holds no keys yet.
    const int32_t frame_count = tvx::anim::engine_keyframes(node);
    if (frame_count <= 0 || frame_count > frame_limit_) return;

    // Counts below 0 count as none. Every knot takes at least 8 bytes of the record, and a
    // channel holds at most one knot per frame of the motion (0 to F).
    Channel channels[kChannels];
    int64_t total = 0;
    for (int c = 0; c < kChannels; ++c) {
        channels[c].count = std::max(header->knots[c], 0);
        if (channels[c].count > int64_t(frame_count) + 1) return;
        total += channels[c].count;
    }
    if (total > reader_->Remaining() / 8) return;

    // The frame table, the open frames and the knots are charged while the record is read, and
    // every key before any is made: a motion whose keys do not fit is left without keys (a
    // decompressing view bounds the knots by no size of its own).
    const std::shared_ptr<tvx::scene::WorldBudget> budget = world_ ? world_->getbudget() : nullptr;
    tvx::scene::BudgetShare work(tvx::scene::WorldBudget::Pool::kMemory, tvx::nodes::kKeyFramesWhat,
                                 tvx::nodes::kKeyFramesLeftOut);
    const uint64_t arrays = (uint64_t(frame_count) + 1) * kChannels * (sizeof(float) + sizeof(int32_t)) +
                            uint64_t(total + kChannels) * (sizeof(Key_polynomial) + 2 * sizeof(int32_t));
    if (!work.Add(budget, arrays) || !motion->reservekeys(budget, frame_count)) return;

    for (Channel& ch : channels) {
        ch.order = CreateDicotomicOrder(ch.count);
        ch.slots.assign(size_t(ch.count) + 1, Key_polynomial{kNoKnot, 0.0f, 0.0f, 0.0f});
    }
    Frames frames(frame_count);
    std::vector<OpenFrames> open;
    open.reserve(kChannels);
    for (int c = 0; c < kChannels; ++c) open.emplace_back(frame_count);

    for (int32_t pass = 0;; ++pass) {
        bool read_any = false;
        for (int c = 0; c < kChannels; ++c) {
            Channel& ch = channels[c];
            if (pass >= ch.count) continue;
            read_any = true;
            const int32_t d = ch.order[size_t(pass)];
            Key_polynomial& knot = ch.slots[size_t(d)];
            ReadPoly(&knot);
            const Key_polynomial& after = ch.slots[size_t(d) + 1];
            if (after.frame != kNoKnot && d < ch.count - 1) segment(knot, after, c, frames, open[size_t(c)]);
            if (d > 0 && ch.slots[size_t(d) - 1].frame != kNoKnot)
                segment(ch.slots[size_t(d) - 1], knot, c, frames, open[size_t(c)]);
        }
        if (!read_any) break;
    }

    // Tails: from each channel's last knot to the motion's last frame, towards the end value.
    for (int c = 0; c < kChannels; ++c) {
        const Channel& ch = channels[c];
        if (ch.count == 0) continue;
        const Key_polynomial& last = ch.slots[size_t(ch.count) - 1];
        const Polynomial p(last.frame, frame_count - 1, last.value, header->end[c], last.cubic, last.quadratic);
        evaluate(p, last.frame, int64_t(frame_count), c, frames, open[size_t(c)]);
    }

    // Every complete frame, in frame order, so that no frame is lost to append order.
    for (int32_t t = 0; t < frame_count; ++t) {
        bool complete = true;
        for (int c = 0; c < kChannels && complete; ++c) complete = open[size_t(c)].done(t);
        if (!complete) continue;
        const float* v = &frames.value[size_t(t) * kChannels];
        CTvx_Matrix key = CTvx_Quaternion(v[3], v[4], v[5], v[6]).matrix().Transpose();
        key.settranslation(CTvx_Vector(v[0], v[1], v[2]));
        motion->addkey(uint32_t(t), &key, true);
    }
    motion->fitkeyshare();
}
