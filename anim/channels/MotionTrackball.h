// The trackball channel: lets the user turn, pan and zoom one node with the mouse, and lets a
// released node spin on, slowing to a stop: presses, drag steps through the world's drag table,
// the release that hands the last drag on as a spin, the frame step and the channel's records.
#pragma once

#include "anim/channels/MotionChannel.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"
#include "anim/input/Devices.h"
#include "anim/input/DragStep.h"

#include <cstdint>

class SWanimhost;

// The world's mouse button codes, as the channels receive them.
using CTvx_MouseButton = tvx::anim::SWmousebutton;

class CTvx_MotionTrackball : public CTvx_MotionChannel {
public:
    // Button slots of the modes: left (code 2), right (code 1), middle (code 4).
    static constexpr int kLeft = 0;
    static constexpr int kRight = 1;
    static constexpr int kMiddle = 2;
    // Speeds stored with a trackball; only the first three scale its steps.
    static constexpr int kSpeeds = 6;

    // Free-running and looping, 1000 ms, framed by the camera of the world's first window
    // about the node's own position; modes 3, 6, 7 and speeds 100.
    CTvx_MotionTrackball();

    // Reads the shared tags and the trackball's own "7443" (parameters) and "7472" (exclusive).
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }
    // An exclusive trackball stops every other trackball when it is attached.
    void SetExclusive(bool on) { exclusive_ = on; }
    bool GetExclusive() const { return exclusive_; }
    // The settings, not the drag or spin state; the exclusive flag is read on the stored
    // template only and is not copied.
    CTvx_MotionChannel* Clone() override;

    // The frame step: hands out the step that was pending at entry (what it computes goes out
    // next frame), then prepares the next one: identity when idle, the same step for an endless
    // spin, a rotation shrinking over the friction time for a slowing one.
    void Update() override;
    // A hard reset stops the spin and forgets the stored rotation; the pending step, the spin
    // start time and the moved flag stay.
    void Reset(bool soft) override;
    // The channel never ends by itself: stretching only sets the duration.
    void StretchDuration(float ms) override { SetDuration(ms); }

    // Starts a drag at the pointer position; any spin stops. The button is not looked at.
    void DeviceButtonPressed(int32_t x, int32_t y, CTvx_MouseButton button);
    // Ends a drag: unless it was a click, or spinning is off, the last drag step becomes the
    // spin step (without its translation unless that is kept), timed from the time base's
    // current time when the spin slows down.
    void DeviceButtonReleased(int32_t x, int32_t y, CTvx_MouseButton button);
    // One drag step (dx, dy: previous minus new pointer position) for a button 1, 2 or 4, in the
    // mode of that button, scaled by the world's radius (none: 0). Other buttons are ignored.
    // The step acts before the earlier steps of the same frame.
    void DeviceMove(SWanimhost* world, int32_t dx, int32_t dy, CTvx_MouseButton button);
    // The drag step of the mode into m (which should hold the identity), with this trackball's
    // speeds; rotating modes record their axis and angle as the spin.
    void BuildArcTransf(SWanimhost* world, unsigned char mode, float dx, float dy, CTvx_Matrix* m);

    // Milliseconds over which a spin slows down to a stop; 0 or less: it never slows down.
    void SetFrictionTime(float ms) { friction_ = ms; }
    float GetFrictionTime() const { return friction_; }
    // The drag mode of a button slot (kLeft, kRight, kMiddle); slots outside answer 0.
    uint8_t GetMode(int slot) const { return slot >= 0 && slot < 3 ? modes_[slot] : 0; }
    void SetMode(int slot, uint8_t mode) {
        if (slot >= 0 && slot < 3) modes_[slot] = mode;
    }
    // Speed percentages; indexes outside 0..5 answer 0 and set nothing.
    float GetSpeed(int i) const { return i >= 0 && i < kSpeeds ? speeds_[i] : 0.0f; }
    void SetSpeed(int i, float percent) {
        if (i >= 0 && i < kSpeeds) speeds_[i] = percent;
    }
    void SetSpinEnabled(bool on) { spin_enabled_ = on; }
    bool GetSpinEnabled() const { return spin_enabled_; }
    void SetKeepTranslation(bool on) { keep_translation_ = on; }
    bool GetKeepTranslation() const { return keep_translation_; }

    // Drag and spin state.
    // What the next frame hands out: this frame's drag steps, or the spin step.
    const CTvx_Matrix& GetStep() const { return step_; }
    // The drag steps of the latest frame in which the pointer moved.
    const CTvx_Matrix& GetLastDragStep() const { return last_drag_; }
    float GetSpinAngle() const { return spin_.angle; }
    const CTvx_Vector& GetSpinAxis() const { return spin_.axis; }
    bool IsSpinning() const { return spinning_; }
    int32_t GetPressX() const { return press_x_; }
    int32_t GetPressY() const { return press_y_; }
    // The time base's time when the slowing spin began; -1 for none.
    float GetSpinStartTime() const { return spin_start_time_; }
    float GetSpinStartAngle() const { return spin_start_angle_; }
    // The user moved the node since the last frame (or it spins on without friction).
    bool GetUserMoved() const { return user_moved_; }

protected:
    void LoadTag(uint32_t tag, CTvx_HunkFile* record) override;

private:
    // Whether a release at (x, y) lies close enough to the press to be a click.
    bool IsClick(int32_t x, int32_t y) const;

    CTvx_Matrix last_drag_;
    CTvx_Matrix step_;
    tvx::anim::DragSpin spin_;
    bool spinning_ = false;
    int32_t press_x_ = 0;
    int32_t press_y_ = 0;
    float friction_ = 2000.0f;
    float spin_start_time_ = -1.0f;
    float spin_start_angle_ = 0.0f;
    bool user_moved_ = false;
    uint8_t modes_[3] = {3, 6, 7};
    float speeds_[kSpeeds] = {100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f};
    bool spin_enabled_ = true;
    bool keep_translation_ = false;
    bool exclusive_ = false;
};

namespace tvx::anim {

// Calls fn with every trackball among the running channels, in list order. A channel counts by
// its kind and must be a trackball indeed.
template <class Fn>
void for_each_trackball(CTvx_MotionChannels* channels, Fn fn) {
    if (!channels) return;
    for (CTvx_MotionChannel* c = channels->GetFirstMotion(); c; c = channels->GetNextMotion(c))
        if (c->GetType() == kChannelTrackball)
            if (auto* trackball = dynamic_cast<CTvx_MotionTrackball*>(c)) fn(trackball);
}

}  // namespace tvx::anim
