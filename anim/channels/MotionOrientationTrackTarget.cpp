// The look-at channel: where the target lies in the node's own coordinates, and the rotation
// that turns the chosen axis onto that direction.
#include "anim/channels/MotionOrientationTrackTarget.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"

#include <algorithm>
#include <cmath>

namespace {

// The matrix whose first three columns are a, b and c (points are column vectors).
CTvx_Matrix columns(const CTvx_Vector& a, const CTvx_Vector& b, const CTvx_Vector& c) {
    CTvx_Matrix m;
    m.SetColumn(1, a.x, a.y, a.z, 0.0f);
    m.SetColumn(2, b.x, b.y, b.z, 0.0f);
    m.SetColumn(3, c.x, c.y, c.z, 0.0f);
    return m;
}

CTvx_Matrix diagonal(float a, float b, float c) {
    CTvx_Matrix m;
    m(0, 0) = a;
    m(1, 1) = b;
    m(2, 2) = c;
    return m;
}

// The first turn of the construction, or the identity when its radius is 0: d then lies on the
// axis that turn is about, and the second turn alone maps the channel's axis onto d.
CTvx_Matrix first_turn(float r, const CTvx_Vector& a, const CTvx_Vector& b, const CTvx_Vector& c) {
    return r > 0.0f ? columns(a, b, c) : CTvx_Matrix();
}

}  // namespace

CTvx_Matrix AlignAxisToVector2(short axis, CTvx_Vector& d) {
    const float x = d.x, y = d.y, z = d.z;
    // A target at the node's own origin has no direction.
    if (x == 0.0f && y == 0.0f && z == 0.0f) return CTvx_Matrix();
    switch (axis) {
        case 2: {
            if (z == 1.0f) return CTvx_Matrix();
            if (z == -1.0f) return diagonal(-1.0f, 1.0f, -1.0f);
            const float m = std::sqrt(y * y + z * z);
            const CTvx_Matrix a = first_turn(m, {1, 0, 0}, {0, z / m, -y / m}, {0, y / m, z / m});
            return a * columns({m, 0, -x}, {0, 1, 0}, {x, 0, m});
        }
        case 1: {
            if (y == 1.0f) return CTvx_Matrix();
            if (y == -1.0f) return diagonal(1.0f, -1.0f, -1.0f);
            const float h = std::sqrt(y * y + z * z);
            const CTvx_Matrix a = first_turn(h, {1, 0, 0}, {0, y / h, z / h}, {0, -z / h, y / h});
            return a * columns({h, -x, 0}, {x, h, 0}, {0, 0, 1});
        }
        case 0: {
            if (x == 1.0f) return CTvx_Matrix();
            if (x == -1.0f) return diagonal(-1.0f, 1.0f, -1.0f);
            const float h = std::sqrt(x * x + z * z);
            const CTvx_Matrix a = first_turn(h, {x / h, 0, z / h}, {0, 1, 0}, {-z / h, 0, x / h});
            return a * columns({h, y, 0}, {-y, h, 0}, {0, 0, 1});
        }
        default: return CTvx_Matrix();
    }
}

CTvx_MotionOrientationTrackTarget::CTvx_MotionOrientationTrackTarget() : CTvx_MotionChannel(tvx::anim::kChannelLookAt) {
    CTvx_TimedControl::SetDuration(1000.0f);
    SetLoop(true);
}

CTvx_MotionOrientationTrackTarget::~CTvx_MotionOrientationTrackTarget() = default;

void CTvx_MotionOrientationTrackTarget::Update() {
    SWmovable* target = target_.get();
    SWmovable* node = node_.get();
    if (!target || !node) {
        SetTransforms(CTvx_Matrix(), CTvx_Matrix());
        return;
    }
    SetMoved(true);
    // The target's position in the node's own coordinates, as a unit direction.
    const CTvx_MonoMatrix p = node->getglobalxform().Inv() * CTvx_MonoMatrix(target->getglobalxform().gettranslation());
    const float n = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z + 1.1754944e-38f);
    CTvx_Vector d(p.x / n, p.y / n, p.z / n);
    // A camera looks along its negative z axis; with invert as well the direction turns once.
    if ((axis_ == 2 && (node->gettype() & tvx::nodes::kNodeCamera)) || invert_) d = CTvx_Vector(-d.x, -d.y, -d.z);
    const CTvx_Matrix turn = AlignAxisToVector2(axis_, d);
    SetTransforms(turn, turn);
}

CTvx_MotionChannel* CTvx_MotionOrientationTrackTarget::Clone() {
    auto* c = new CTvx_MotionOrientationTrackTarget();
    Copy(c);
    c->SetTargetName(target_name_.get());
    c->target_.set(target_.get());
    c->node_.set(node_.get());
    c->axis_ = axis_;
    c->invert_ = invert_;
    std::copy(std::begin(extra_bytes_), std::end(extra_bytes_), c->extra_bytes_);
    std::copy(std::begin(extra_floats_), std::end(extra_floats_), c->extra_floats_);
    return c;
}

void CTvx_MotionOrientationTrackTarget::LoadTag(uint32_t tag, CTvx_HunkFile* record) {
    if (tag != tvx::fourcc("7443")) return;
    double duration = 0.0;
    record->Get(duration);
    CTvx_TimedControl::SetDuration(tvx::anim::record_float(duration));
    record->Get(axis_);
    char* name = nullptr;
    record->Get(name);
    target_name_.reset(name);
    record->Get(invert_);
    record->Get(extra_bytes_[0]);
    record->Get(extra_bytes_[1]);
    for (int i = 0; i < 4; ++i) record->Get(extra_floats_[i]);
}

TVX_MOTION_CHANNEL_CLASS(CTvx_MotionOrientationTrackTarget, tvx::anim::kChannelLookAt);
