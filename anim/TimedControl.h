// The time base of motion channels and value generators: loop, repeat count and duration.
#pragma once

#include <cstdint>

class CTvx_TimedControl {
public:
    CTvx_TimedControl() = default;
    CTvx_TimedControl(const CTvx_TimedControl&) = delete;
    CTvx_TimedControl& operator=(const CTvx_TimedControl&) = delete;
    virtual ~CTvx_TimedControl() = default;

    virtual void SetLoop(bool on) { loop_ = on; }
    bool GetLoop() const { return loop_; }
    virtual void SetOscillate(bool on) { oscillate_ = on; }
    bool GetOscillate() const { return oscillate_; }
    virtual void SetRepeatCount(int32_t n) { repeat_ = n; }
    int32_t GetRepeatCount() const { return repeat_; }
    // Milliseconds of one play.
    virtual float GetDuration() { return duration_; }
    virtual void SetDuration(float ms) { duration_ = ms; }
    virtual void StretchDuration(float ms) { duration_ = ms; }

    // This time base's settings into the target (what every clone copies).
    void Copy(CTvx_TimedControl* target) const {
        target->loop_ = loop_;
        target->oscillate_ = oscillate_;
        target->repeat_ = repeat_;
        target->duration_ = duration_;
    }

private:
    bool loop_ = false;
    bool oscillate_ = false;
    int32_t repeat_ = 1;
    float duration_ = 0.0f;
};
