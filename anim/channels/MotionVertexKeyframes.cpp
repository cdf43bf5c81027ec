// Vertex keyframe channels: timing, the morph built at every reset, the frames shown, the record.
#include "anim/channels/MotionVertexKeyframes.h"

#include "anim/channels/MeshWriter.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "scene/mesh/Mesh.h"
#include "nodes/MeshNode.h"
#include "nodes/VertexAnim.h"

#include <algorithm>
#include <cstdlib>

using tvx::fourcc;
using tvx::anim::record_float;

namespace {

// Length of one frame at 30 frames per second, 1000 / 30 ms. InvalidateDuration uses it for the
// play length, and GetRelativeFrame goes the other way with 0.03 frames per ms.
constexpr double kRangeFrameMs = 33.333333333333336;

// The subtraction is done in 64 bits, so ends as far apart as INT32_MIN and INT32_MAX do not
// overflow. A backward range gives the same span as its forward mirror.
int64_t range_span(int32_t start, int32_t end) { return std::llabs(int64_t(end) - int64_t(start)); }

// A frame offset truncated toward zero; beyond any range of frames it saturates, and a value
// that is not a number is 0.
int64_t frame_offset(double v) {
    // Far outside the 32-bit frame range, yet small enough that adding a 32-bit start frame cannot
    // overflow 64 bits.
    constexpr double kFar = 1099511627776.0;  // 2^40
    // Must come before the clamp: clamp passes NaN through, and converting NaN to an integer is
    // undefined.
    if (!(v == v)) return 0;
    return int64_t(std::clamp(v, -kFar, kFar));
}

}  // namespace

// The downcast holds because SetMesh, the one setter of this private link, accepts only mesh
// nodes.
SWmeshnode* CTvx_VertexMotionChannel::GetMesh() const { return static_cast<SWmeshnode*>(mesh_.get()); }

void CTvx_VertexMotionChannel::SetMesh(SWmeshnode* node) { mesh_.set(node); }

CTvx_MotionVertexKeyframes::CTvx_MotionVertexKeyframes() : CTvx_VertexMotionChannel(tvx::anim::kChannelVertexPlay) {}

CTvx_MotionVertexKeyframes::~CTvx_MotionVertexKeyframes() = default;

void CTvx_MotionVertexKeyframes::ChangeType(uint8_t type) {
    if (type != tvx::anim::kChannelVertexPlay && type != tvx::anim::kChannelVertexJumpTo) return;
    CTvx_MotionChannel::ChangeType(type);
    // The two types count their duration differently, so a change of type needs a new one.
    InvalidateDuration();
}

void CTvx_MotionVertexKeyframes::InvalidateDuration() {
    if (GetType() == tvx::anim::kChannelVertexJumpTo) {
        SetDuration(transition_);
        return;
    }
    // The range 10 to 40 spans 30 frames and lasts 1000 ms; with a transition of 200 ms the play
    // takes 1200 ms.
    const float range = retarget_ ? retargeted_ : float(double(range_span(start_, end_)) * kRangeFrameMs);
    SetDuration(transition_ + range);
}

void CTvx_MotionVertexKeyframes::SetStartKeyframe(int32_t k) {
    start_ = k;
    InvalidateDuration();
}

void CTvx_MotionVertexKeyframes::SetEndKeyframe(int32_t k) {
    end_ = k;
    InvalidateDuration();
}

void CTvx_MotionVertexKeyframes::SetTransictionTime(float ms) {
    transition_ = ms;
    InvalidateDuration();
}

void CTvx_MotionVertexKeyframes::SetRetargetedTime(float ms) {
    retargeted_ = ms;
    InvalidateDuration();
}

void CTvx_MotionVertexKeyframes::SetRetargetTime(bool on) {
    retarget_ = on;
    InvalidateDuration();
}

int32_t CTvx_MotionVertexKeyframes::GetRelativeFrame(float t) const {
    // The half millisecond keeps a time just short of a frame boundary from truncating to the
    // frame before: 33 ms into the range gives 33.5 * 0.03 = 1.005, frame 1, where 33 * 0.03 =
    // 0.99 would give 0. Retargeted to 500 ms, a span of 30 frames is at 250.5 * 30 / 500 = 15.03,
    // offset 15, after 250 ms.
    const float x = t - transition_ + 0.5f;
    const int64_t span = range_span(start_, end_);
    int64_t c;
    if (!retarget_)
        c = frame_offset(double(x * 0.03f));
    else if (retargeted_ > 0.0f)
        c = frame_offset(double(x) * double(span) / double(retargeted_));
    else
        c = span;  // a range retargeted to no time is at its end at once
    // Backward ranges show one frame less than the mirror of the forward case.
    const int64_t frame = start_ <= end_ ? start_ + c : start_ - (c + 1);
    return int32_t(std::clamp<int64_t>(frame, INT32_MIN, INT32_MAX));
}

void CTvx_MotionVertexKeyframes::Reset(bool soft) {
    CTvx_VertexMotionChannel::Reset(soft);
    SWmeshnode* mesh = GetMesh();
    SWvertexanim* store = store_.get();
    CTvx_Mesh* engine = mesh ? mesh->getenginemesh() : nullptr;
    // Any missing piece, or a transition that is zero or NaN, leaves the morph of an earlier reset
    // untouched.
    if (!store || !(transition_ > 0.0f) || !engine || !engine->GetVerts() || !mesh->GetOriginalVerts()) return;
    // The arrays have the mesh node's count; only what the store holds moves.
    const int32_t n = std::max(0, std::min(mesh->GetNumVerts(), engine->GetNumVerts()));
    // The old contents can be dropped on growth because the loop below rewrites all n entries. At
    // least one element is allocated, so the pointers are set even for a mesh without vertices.
    if (n > morph_capacity_ || !morph_start_) {
        morph_start_ = std::make_unique<CTvx_Vector[]>(size_t(std::max(n, 1)));
        morph_deltas_ = std::make_unique<CTvx_Vector[]>(size_t(std::max(n, 1)));
        morph_capacity_ = std::max(n, 1);
    }
    const CTvx_Vector* current = engine->GetVerts();
    // Access is held from before getvertices until the last read of the frame it returns.
    store->takevertexaccess();
    int32_t count = 0;
    const CTvx_Vector* frame = store->getvertices(start_, count);
    // A start frame without data, and vertices past what the store holds, stay where they are.
    for (int32_t i = 0; i < n; ++i) {
        morph_start_[i] = current[i];
        // Start plus the whole delta is the start frame: a coordinate at 2 with its frame at 6
        // stores 4, and Update shows 3 a quarter of the way through.
        morph_deltas_[i] = frame && i < count ? frame[i] - current[i] : CTvx_Vector(0.0f, 0.0f, 0.0f);
    }
    // May be below the capacity; Update stops here, so entries left from a larger mesh are not
    // shown.
    morph_count_ = n;
    store->releasevertexaccess();
}

// A play past its transition copies a stored frame into the mesh; a jump, or a play still in its
// transition, blends the arrays that Reset built.
void CTvx_MotionVertexKeyframes::Update() {
    SWvertexanim* store = store_.get();
    SWmeshnode* mesh = GetMesh();
    if (!store || !mesh || !mesh->getenginemesh()) return;
    SetMoved(true);
    const float t = GetTimePosition();
    if (GetType() == tvx::anim::kChannelVertexPlay && t >= transition_) {
        // Past the last stored frame the play holds it: with 20 frames a computed 25 shows 19. An
        // empty store is asked for frame 0.
        const int32_t frame = std::min(GetRelativeFrame(t), std::max(0, store->getkeyframes() - 1));
        // A refusal returns without a release; after a grant, each path below must reach
        // releasevertexaccess.
        if (!store->checkvertexaccess()) return;
        tvx::anim::MeshWriter writer(mesh);
        if (writer.ready()) {
            int32_t count = 0;
            if (const CTvx_Vector* f = store->getvertices(frame, count)) {
                // The store and the mesh may differ in vertex count, so only the vertices both
                // have are written.
                const int32_t n = std::min(writer.count(), count);
                for (int32_t i = 0; i < n; ++i) writer.set(i, f[i]);
            }
            writer.finish();
        }
        store->releasevertexaccess();
        return;
    }
    // The access check stands last so that access is not requested when there is no morph to show,
    // as this return releases nothing.
    if (!morph_deltas_ || morph_count_ <= 0 || !store->checkvertexaccess()) return;
    tvx::anim::MeshWriter writer(mesh);
    if (writer.ready()) {
        // The transition can be set to 0 after a reset built the morph; the start frame is then
        // shown whole instead of dividing by zero.
        const float k = transition_ > 0.0f ? t / transition_ : 1.0f;
        const int32_t n = std::min(writer.count(), morph_count_);
        for (int32_t i = 0; i < n; ++i) writer.set(i, morph_start_[i] + morph_deltas_[i] * k);
        writer.finish();
    }
    store->releasevertexaccess();
}

CTvx_MotionChannel* CTvx_MotionVertexKeyframes::Clone() {
    auto* c = new CTvx_MotionVertexKeyframes();
    Copy(c);
    // Calls the base version directly: this class's own would recompute the duration from the
    // clone's default range, as its fields are not copied yet.
    c->CTvx_MotionChannel::ChangeType(GetType());
    // Both channels link to the same store. The morph arrays are not copied, so the clone has
    // nothing to blend until its own Reset.
    c->store_.set(store_.get());
    c->hierarchy_ = hierarchy_;
    c->start_ = start_;
    c->end_ = end_;
    c->retarget_ = retarget_;
    c->retargeted_ = retargeted_;
    c->transition_ = transition_;
    c->spare_ = spare_;
    return c;
}

void CTvx_MotionVertexKeyframes::LoadTag(uint32_t tag, CTvx_HunkFile* record) {
    if (tag != fourcc("7443")) return;
    double transition = 0.0, retargeted = 0.0;
    unsigned char hierarchy = 0, retarget = 0;
    int32_t start = 0, end = 0;
    uint32_t word = 0;
    // The order of the reads is the record's layout. Times are stored as doubles and flags as
    // bytes, hence the locals that are converted below.
    record->Get(transition);
    record->Get(hierarchy);
    record->Get(start);
    record->Get(end);
    record->Get(retarget);
    record->Get(retargeted);
    record->Get(word);
    transition_ = record_float(transition);
    hierarchy_ = hierarchy != 0;
    start_ = start;
    end_ = end;
    retarget_ = retarget != 0;
    retargeted_ = record_float(retargeted);
    spare_ = word;
    // The fields were assigned without their setters, so the duration is worked out once here,
    // from the complete set.
    InvalidateDuration();
}

TVX_MOTION_CHANNEL_CLASS(CTvx_MotionVertexKeyframes, tvx::anim::kChannelVertexPlay);
TVX_MOTION_CHANNEL_CLASS(CTvx_MotionVertexKeyframes, tvx::anim::kChannelVertexJumpTo);
