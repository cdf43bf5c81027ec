// The motion codecs' identities and record readers.
#include "anim/codecs/MotionCodecs.h"

#include "anim/Limits.h"
#include "anim/blocks/MotExpBlock.h"
#include "nodes/Motion.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/math/Quaternion.h"
#include "fileformat/io/Unzip.h"
#include "fileformat/math/Vector.h"
#include "scene/nodes/Node.h"
#include "nodes/Movable.h"
#include "anim/AnimHost.h"
#include "scene/WorldBudget.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

SWcodec_motion_uncompressed::SWcodec_motion_uncompressed() {
    describe("KSUN", kMotion, "None", "No compression", 0, false);
}

SWcodec_motion_spline::SWcodec_motion_spline() {
    describe("KSPS", kMotion, "Spline", "Cubic fitting keyframe compression", 0, false);
}

SWcodec_motion_wavelet::SWcodec_motion_wavelet() {
    describe("KWVS", kMotion, "Wavelet", "Wavelet keyframe compression", 1, true);
}

namespace {

// Records of this animation version or later carry a motion name and their counts.
constexpr int32_t kNamedRecordsVersion = 4000;

// The fields of a "KSUN" or "KWVS" record up to and including its zipped bytes.
struct CodedRecord {
    explicit CodedRecord(std::vector<unsigned char>& z) : zipped(z) {}
    std::vector<unsigned char>& zipped;  // the block's, reused from record to record
    std::unique_ptr<char[]> name;
    int32_t keys = 0;
    int32_t samples = 0;
    bool has_samples = false;
    uint8_t flags = 0;
    int32_t node = 0;
    bool zipped_too_long = false;
};

// Reads the zipped bytes in pieces, so that memory grows only with the bytes that arrive; a
// length beyond what the record has leaves the reader in error, as reading it whole would.
void read_zipped(CTvx_HunkFile* file, uint32_t length, CodedRecord& r) {
    r.zipped.clear();
    if (length > uint64_t(tvx::anim::kMaxZippedMotionBytes)) {
        r.zipped_too_long = true;
        return;
    }
    file->GetValues(r.zipped, length);
}

void read_fixed_fields(CTvx_HunkFile* file, bool named, bool smoothed, CodedRecord& r) {
    if (named) {
        char* name = nullptr;
        file->Get(name);
        r.name.reset(name);
        file->Get(r.keys);
        if (smoothed) {
            file->Get(r.samples);
            r.has_samples = true;
        }
    }
    if (smoothed) file->Get(r.flags);
    uint32_t length = 0;
    file->Get(length);
    file->Get(r.node);
    read_zipped(file, length, r);
}

// Where a record's keys go, found as the first two codecs find it.
struct Destination {
    SWmovable* node = nullptr;
    SWmotion* motion = nullptr;
    int32_t keys = 0;  // K once taken from the node when the record gave none
};

// Finds (or, for a name the node lacks, creates) the motion and makes it the block's current
// one. Answers false when the record must add nothing: no node, no motion, or a motion that
// already holds keys (which the block then keeps, flagged).
bool find_destination(CTvx_MotExpBlock* block, const CodedRecord& r, Destination& d) {
    SWnode* found = nullptr;
    d.node = tvx::anim::find_movable(block->GetWorld(), r.node, &found);
    block->SetTargetNode(found);
    // A key-info record after this one must not renumber an earlier record's motion.
    block->SetCurrentMotion(nullptr);
    if (!d.node) return false;
    bool created = false;
    if (!r.name) {
        d.motion = d.node->getfirstmotion();
    } else {
        d.motion = d.node->getmotion(r.name.get());
        if (!d.motion) {
            d.motion = new SWmotion();
            d.motion->setname(r.name.get());
            d.node->addmotion(d.motion);
            d.motion->settargetname(d.node->getname());
            created = true;
        }
    }
    if (!d.motion) return false;
    block->SetCurrentMotion(d.motion);
    if (!created && d.motion->getnumkeys() > 0) {
        block->SetKeptExisting(true);
        return false;
    }
    d.keys = r.keys != 0 ? r.keys : tvx::anim::engine_keyframes(d.node);
    return true;
}

// The samples of the unzipped stream as floats, channel after channel; samples the stream does
// not hold are 0.
class SampleReader {
public:
    explicit SampleReader(const CodedRecord& r)
        : stream_(r.zipped.empty() ? nullptr : Unzip(r.zipped.data(), uint32_t(r.zipped.size()))) {}

    // The bytes the stream inflated to, which it holds until they are read.
    uint32_t inflated() const { return stream_ ? stream_->getsize() : 0; }

    // Appends up to n floats, as far as the stream holds them: the array grows with the data,
    // not with the count the record claims.
    void read_available(std::vector<float>& out, int64_t n) {
        unsigned char chunk[4096];
        while (stream_ && n > 0) {
            const uint32_t want = uint32_t(std::min<int64_t>(n, int64_t(sizeof chunk / 4)) * 4);
            uint32_t got = 0;
            stream_->getdata(chunk, want, &got);
            for (uint32_t i = 0; i + 4 <= got; i += 4) out.push_back(tvx::load_le_float(chunk + i));
            n -= got / 4;
            if (got < want) break;
        }
    }

    // Fills `out` with the next n floats.
    void read(float* out, int64_t n) {
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        uint32_t got = 0;
        if (stream_) stream_->getdata(bytes, uint32_t(n * 4), &got);
        std::memset(bytes + got, 0, size_t(n * 4) - got);
        // The stream holds little-endian floats.
        if constexpr (std::endian::native != std::endian::little)
            for (int64_t i = 0; i < n; ++i) out[i] = tvx::load_le_float(bytes + i * 4);
    }

private:
    std::unique_ptr<SWstream> stream_;
};

// A key's matrix: the rotation of q transposed, with the translation set.
CTvx_Matrix key_matrix(const CTvx_Quaternion& q, const CTvx_Vector& t) {
    CTvx_Matrix m = q.matrix().Transpose();
    m.settranslation(t);
    return m;
}

std::shared_ptr<tvx::scene::WorldBudget> budget_of(const CTvx_MotExpBlock* block) {
    return block->GetWorld() ? block->GetWorld()->getbudget() : nullptr;
}

// A record's passing memory (its inflated samples and the codec's working arrays), charged while
// the record is read: what does not fit leaves the motion without keys.
tvx::scene::BudgetShare work_share() {
    return tvx::scene::BudgetShare(tvx::scene::WorldBudget::Pool::kMemory, tvx::nodes::kKeyFramesWhat,
                                   tvx::nodes::kKeyFramesLeftOut);
}

bool named_records(const CTvx_MotExpBlock* block) {
    return block->GetWorld() && block->GetWorld()->getanimationversion() >= kNamedRecordsVersion;
}

}  // namespace

bool SWcodec_motion_uncompressed::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    CTvx_MotExpBlock* block = target.as<CTvx_MotExpBlock>();
    if (!block || !file) return false;
    CodedRecord r(block->GetScratch().zipped);
    read_fixed_fields(file, named_records(block), false, r);
    if (file->IsError() != 0) return false;
    Destination d;
    if (r.zipped_too_long || !find_destination(block, r, d)) return true;
    const int64_t k_count = d.keys;
    if (k_count <= 0 || k_count > block->GetFrameLimit()) return true;

    // Every key is charged before any is made, with the samples while they are read; a motion
    // whose keys do not fit is left without keys.
    const std::shared_ptr<tvx::scene::WorldBudget> budget = budget_of(block);
    SampleReader reader(r);
    tvx::scene::BudgetShare work = work_share();
    if (!work.Add(budget, uint64_t(reader.inflated()) * 2) || !d.motion->reservekeys(budget, k_count)) return true;

    // Translations x, y, z, then angles about x, y, z: one channel of K floats each. The array
    // holds what the stream gives; the samples past it are 0.
    std::vector<float>& s = block->GetScratch().samples;
    s.clear();
    reader.read_available(s, k_count * 6);
    auto at = [&](int channel, int64_t k) {
        const size_t i = size_t(channel * k_count + k);
        return i < s.size() ? s[i] : 0.0f;
    };
    auto m_of = [&](int64_t k) {
        const CTvx_Quaternion q = CTvx_Vector(at(3, k), at(4, k), at(5, k)).quaternion();
        return key_matrix(q, CTvx_Vector(at(0, k), at(1, k), at(2, k)));
    };

    // Key 0 goes into the node itself; the motion is stored relative to it.
    const CTvx_Matrix m0 = m_of(0);
    SWmovable* node = d.node;
    const CTvx_Matrix placed = node->gettransform() * m0;
    node->settransform(placed);
    node->settransforminitialvalue(placed);
    if (CTvx_Node* engine = node->getmesh()) engine->SetMatrix(placed);
    const CTvx_Matrix global = SWmovable::computeglobalxform(node);
    node->setglobalxform(global);
    node->setpivot(global);

    const CTvx_Matrix identity;
    d.motion->addkey(uint32_t(0), &identity, true);
    const CTvx_Matrix m0_inverse = m0.Inv();
    // From the first key whose every sample lies past what the stream held, all keys are the
    // same (every sample 0): that key is worked out once, so that keys the stream does not back
    // cost only their memory.
    const int64_t backed = std::min<int64_t>(k_count, int64_t(s.size()));
    const CTvx_Matrix tail = m0_inverse * m_of(std::max<int64_t>(backed, 1));
    for (int64_t k = 1; k < k_count; ++k) {
        const CTvx_Matrix key = k < backed ? m0_inverse * m_of(k) : tail;
        d.motion->addkey(uint32_t(k), &key, true);
    }
    d.motion->fitkeyshare();
    return true;
}

bool SWcodec_motion_wavelet::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    CTvx_MotExpBlock* block = target.as<CTvx_MotExpBlock>();
    if (!block || !file) return false;
    CodedRecord r(block->GetScratch().zipped);
    read_fixed_fields(file, named_records(block), true, r);
    if (block->GetWorld()) block->GetWorld()->setexportedbyeditor(true);
    if (file->IsError() != 0) return false;
    Destination d;
    if (r.zipped_too_long || !find_destination(block, r, d)) return true;

    // Older records keep the sample count of an earlier record of the block.
    if (r.has_samples) block->SetSampleCount(r.samples);
    if (block->GetSampleCount() == 0) block->SetSampleCount(d.keys);
    const int64_t n_count = block->GetSampleCount();
    const int64_t k_count = d.keys;
    if (n_count > block->GetFrameLimit() || k_count > block->GetFrameLimit()) return true;
    // Keys use samples 0 to K - 1: a record with fewer samples has none to give them.
    if (k_count < 1 || k_count > n_count) return true;

    // The working arrays follow the sample count, and every key is charged before any is made:
    // a motion whose keys or samples do not fit is left without keys.
    const std::shared_ptr<tvx::scene::WorldBudget> budget = budget_of(block);
    SampleReader samples(r);
    tvx::scene::BudgetShare work = work_share();
    const uint64_t arrays = (uint64_t(n_count) * 6 + 12) * sizeof(float) + uint64_t(k_count + 1) * sizeof(CTvx_Quaternion);
    if (!work.Add(budget, uint64_t(samples.inflated()) + arrays) || !d.motion->reservekeys(budget, k_count))
        return true;

    // Translation channels with four copies of their last sample after them, then the angles.
    const size_t stride = size_t(n_count) + 4;
    std::vector<float>& scratch = block->GetScratch().samples;
    scratch.resize(stride * 3 + size_t(n_count) * 3);
    float* trans = scratch.data();
    float* angles = trans + stride * 3;
    for (int a = 0; a < 3; ++a) {
        float* ch = &trans[stride * size_t(a)];
        samples.read(ch, n_count);
        std::fill(ch + n_count, ch + n_count + 4, ch[n_count - 1]);
    }
    samples.read(angles, n_count * 3);

    if ((r.flags & 0xF0) && n_count > 3) {
        // Every smoothed sample comes from the unsmoothed neighbours: keep a window of the two
        // originals before i instead of a copy of the channel.
        for (int a = 0; a < 3; ++a) {
            float* ch = &trans[stride * size_t(a)];
            float before2 = ch[0], before1 = ch[1];
            for (int64_t i = 2; i < n_count; ++i) {
                const float here = ch[i];
                ch[i] = (before2 + 2.0f * before1 + 3.0f * here + 2.0f * ch[i + 1] + ch[i + 2]) / 9.0f;
                before2 = before1;
                before1 = here;
            }
        }
    }

    std::vector<CTvx_Quaternion>& q = block->GetScratch().rotations;
    q.resize(size_t(k_count) + 1);
    for (int64_t k = 0; k < k_count; ++k)
        q[size_t(k)] =
            CTvx_Vector(angles[size_t(k)], angles[size_t(n_count + k)], angles[size_t(2 * n_count + k)]).quaternion();
    q[size_t(k_count)] = q[size_t(k_count - 1)];
    if (r.flags & 0x0F)
        for (int64_t k = 0; k < k_count; ++k) q[size_t(k)] = q[size_t(k)].slerp(q[size_t(k + 1)], 0.5f);

    const CTvx_Matrix identity;
    d.motion->addkey(uint32_t(0), &identity, true);
    for (int64_t k = 1; k < k_count; ++k) {
        const CTvx_Vector t(trans[size_t(k)], trans[stride + size_t(k)], trans[2 * stride + size_t(k)]);
        const CTvx_Matrix key = key_matrix(q[size_t(k)], t);
        d.motion->addkey(uint32_t(k), &key, true);
    }
    d.motion->fitkeyshare();
    return true;
}

bool SWcodec_motion_spline::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    CTvx_MotExpBlock* block = target.as<CTvx_MotExpBlock>();
    if (!block || !file) return false;
    block->SetCurrentReader(file);
    Key_objectheader h;
    file->Get(h.knots, 3);
    file->Get(h.end, 3);
    file->Get(h.knots + 3, 4);
    file->Get(h.end + 3, 4);
    file->Get(h.node);
    // Its keys stand on their frames already: no key-info record may renumber them, nor an
    // earlier record's motion.
    block->SetCurrentMotion(nullptr);
    if (file->IsError() != 0) {
        block->SetCurrentReader(nullptr);
        return false;
    }
    SWnode* found = nullptr;
    tvx::anim::find_movable(block->GetWorld(), h.node, &found);
    block->SetTargetNode(found);
    block->ReadPolys(&h);
    if (block->GetWorld()) block->GetWorld()->setexportedbyeditor(true);
    block->SetCurrentReader(nullptr);
    return true;
}
