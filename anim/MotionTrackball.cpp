// The trackball's input side: press, drag steps, and the release that starts a spin.
#include "anim/MotionTrackball.h"

#include "world/World.h"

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
    c->exclusive_ = exclusive_;
    return c;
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

void CTvx_MotionTrackball::DeviceMove(SWworld* world, int32_t dx, int32_t dy, CTvx_MouseButton button) {
    const int slot = tvx::world::drag_mode_slot(button);
    if (slot < 0) return;
    CTvx_Matrix m;
    BuildArcTransf(world, modes_[slot], float(dx), float(dy), &m);
    user_moved_ = true;
    step_ = step_ * m;
    last_drag_ = step_;
}

void CTvx_MotionTrackball::BuildArcTransf(SWworld* world, unsigned char mode, float dx, float dy, CTvx_Matrix* m) {
    const tvx::world::DragSpeeds speeds{speeds_[0] / 100.0f, speeds_[1] / 100.0f, speeds_[2] / 100.0f};
    tvx::world::drag_step(mode, dx, dy, world ? world->getradius() : 0.0f, speeds, m, &spin_);
}
