// The trackball: press, drag steps, the release that starts a spin, the frame step that hands
// the steps out, and the channel's records.
#include "anim/channels/MotionTrackball.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "anim/AnimHost.h"

#include <cstdlib>

namespace {

// A release at most this many pixels from the press along each axis is a click, not a drag.
constexpr int64_t kClickSlop = 2;

}  // namespace

CTvx_MotionTrackball::CTvx_MotionTrackball() : CTvx_MotionChannel(tvx::anim::kChannelTrackball) {
    SetReferenceFrame(tvx::anim::kFrameCamera | tvx::anim::kFrameOwnOrigin);
    SetLoop(true);
    SetInfinite(true);
    SetDuration(1000.0f);
}

CTvx_MotionChannel* CTvx_MotionTrackball::Clone() {
    auto* c = new CTvx_MotionTrackball();
    Copy(c);
    c->SetDuration(GetDuration());
    for (int i = 0; i < 3; ++i) c->modes_[i] = modes_[i];
    for (int i = 0; i < kSpeeds; ++i) c->speeds_[i] = speeds_[i];
    c->spin_enabled_ = spin_enabled_;
    c->keep_translation_ = keep_translation_;
    c->friction_ = friction_;
    return c;
}

void CTvx_MotionTrackball::Update() {
    const CTvx_Matrix out = step_;
    SetMoved(user_moved_);
    // A spin that never slows down keeps reporting movement, or the picture would never be
    // marked changed while the node turns: a friction of 0 or less alike.
    if (!(friction_ <= 0.0f && spin_enabled_)) user_moved_ = false;
    if (!spinning_) {
        step_ = CTvx_Matrix();
        user_moved_ = false;
    } else if (spin_start_time_ >= 0.0f) {
        SetMoved(true);
        const float t = GetCurrentTime() - spin_start_time_;
        if (!(friction_ > t)) {
            step_ = CTvx_Matrix();
            spinning_ = false;
        } else {
            spin_.angle = (friction_ - t) * spin_start_angle_ / friction_;
            step_ = CTvx_Matrix(spin_.axis, spin_.angle);
        }
    }
    SetTransforms(out, out);
}

void CTvx_MotionTrackball::Reset(bool soft) {
    CTvx_MotionChannel::Reset(soft);
    if (soft) return;
    spin_ = tvx::anim::DragSpin{};
    last_drag_ = CTvx_Matrix();
    spinning_ = false;
}

void CTvx_MotionTrackball::LoadTag(uint32_t tag, CTvx_HunkFile* record) {
    if (tag == tvx::fourcc("7443")) {
        double duration = 0.0;
        double friction = 0.0;
        uint8_t modes[3] = {};
        float speeds[kSpeeds] = {};
        signed char spin = 0;
        signed char keep = 0;
        record->Get(duration);
        record->Get(friction);
        for (uint8_t& m : modes) record->Get(m);
        record->Get(speeds, kSpeeds);
        record->Get(spin);
        record->Get(keep);
        // A cut record changes nothing rather than zeroing the settings it did not reach.
        if (record->IsError() != 0) return;
        SetDuration(tvx::anim::record_float(duration));
        friction_ = tvx::anim::record_float(friction);
        for (int i = 0; i < 3; ++i) modes_[i] = modes[i];
        for (int i = 0; i < kSpeeds; ++i) speeds_[i] = speeds[i];
        spin_enabled_ = spin != 0;
        keep_translation_ = keep != 0;
    } else if (tag == tvx::fourcc("7472")) {
        signed char exclusive = 0;
        record->Get(exclusive);
        if (record->IsError() != 0) return;
        exclusive_ = exclusive != 0;
    }
}

void CTvx_MotionTrackball::DeviceButtonPressed(int32_t x, int32_t y, CTvx_MouseButton) {
    step_ = CTvx_Matrix();
    user_moved_ = true;
    press_x_ = x;
    press_y_ = y;
    spinning_ = false;
}

bool CTvx_MotionTrackball::IsClick(int32_t x, int32_t y) const {
    // Differences in 64 bits: positions are whole 32-bit ranges apart at worst.
    return std::llabs(int64_t(x) - press_x_) <= kClickSlop && std::llabs(int64_t(y) - press_y_) <= kClickSlop;
}

void CTvx_MotionTrackball::DeviceButtonReleased(int32_t x, int32_t y, CTvx_MouseButton) {
    if (IsClick(x, y) || !spin_enabled_) return;
    user_moved_ = true;
    spinning_ = true;
    if (friction_ > 0.0f) {
        spin_start_time_ = GetCurrentTime();
        spin_start_angle_ = spin_.angle;
    }
    step_ = last_drag_;
    if (!keep_translation_) step_.ResetTranslation();
}

void CTvx_MotionTrackball::DeviceMove(SWanimhost* world, int32_t dx, int32_t dy, CTvx_MouseButton button) {
    const int slot = tvx::anim::drag_mode_slot(button);
    if (slot < 0) return;
    CTvx_Matrix m;
    BuildArcTransf(world, modes_[slot], float(dx), float(dy), &m);
    user_moved_ = true;
    step_ = step_ * m;
    last_drag_ = step_;
}

void CTvx_MotionTrackball::BuildArcTransf(SWanimhost* world, unsigned char mode, float dx, float dy, CTvx_Matrix* m) {
    const tvx::anim::DragSpeeds speeds{speeds_[0] / 100.0f, speeds_[1] / 100.0f, speeds_[2] / 100.0f};
    tvx::anim::drag_step(mode, dx, dy, world ? world->getradius() : 0.0f, speeds, m, &spin_);
}

TVX_MOTION_CHANNEL_CLASS(CTvx_MotionTrackball, tvx::anim::kChannelTrackball);
