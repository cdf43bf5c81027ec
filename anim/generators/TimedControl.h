// The time base of motion channels and value generators: it turns an absolute clock into a local
// time that loops, repeats, oscillates, pauses and ends, and calls its owner's update after every
// change of that local time.
#pragma once

#include "fileformat/Text.h"

#include <cstdint>

class CTvx_Sound;

class CTvx_TimedControl {
public:
    CTvx_TimedControl() = default;
    CTvx_TimedControl(const CTvx_TimedControl&) = delete;
    CTvx_TimedControl& operator=(const CTvx_TimedControl&) = delete;

    // The virtual operations. Every call reaches them by name inside the one program, never by
    // table position, so their order carries no meaning: they are grouped as a time base is used
    // (the update hook, resets and the end, stepping, transport, then the settings).
    virtual void Update() {}
    // Reset(true) is the hook of every wrap; Reset(false) restarts the local time.
    virtual void Reset(bool soft);
    virtual void HardReset();
    virtual void Doom() { doomed_ = true; }
    virtual ~CTvx_TimedControl() = default;
    // One step to an absolute time in ms; false once finished.
    virtual bool SetTime(float t);
    virtual bool AdvanceTime(float) { return true; }
    // Sets the local time directly.
    virtual void SeekTime(float t);
    virtual void Play();
    virtual void Pause();
    virtual void Stop();
    virtual void SetLoop(bool on) { loop_ = on; }
    virtual void SetRepeatCount(int32_t n) { repeat_ = n; }
    virtual void SetOscillate(bool on) { oscillate_ = on; }
    // Milliseconds of one play.
    virtual float GetDuration() { return duration_; }
    virtual void SetDuration(float ms) { duration_ = ms; }
    virtual void StretchDuration(float ms) { duration_ = ms; }

    bool GetLoop() const { return loop_; }
    bool GetOscillate() const { return oscillate_; }
    int32_t GetRepeatCount() const { return repeat_; }
    float GetDirection() const { return direction_; }
    float GetCurrentTime() const { return current_; }
    float GetTimePosition() const { return position_; }
    float GetLastElapsedTime() const { return elapsed_; }
    int32_t GetRemainingPlays() const { return remaining_; }
    bool IsDoomed() const { return doomed_; }
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const { return paused_; }
    bool GetInfinite() const { return infinite_; }

    CTvx_Sound* GetSoundTrack() const { return sound_; }
    const char* GetSoundTrackName() const { return sound_name_.get(); }
    // Stores the sound and takes its name (none for no sound).
    void SetSoundTrack(CTvx_Sound* sound);
    void SetSoundTrackName(const char* name) { sound_name_ = tvx::copy_text(name); }

    // This time base's settings into the target, which starts over (what every clone copies).
    void Copy(CTvx_TimedControl* target) const;

protected:
    // Only the free-running channels call it, from their constructors.
    void SetInfinite(bool on) { infinite_ = on; }

private:
    // Brings a position outside [0, d] back inside by wrapping; the overshoot shrinks by d at
    // every wrap, which lets long runs of wraps be counted instead of walked.
    void wrap(float d);

    bool loop_ = false;
    bool oscillate_ = false;
    int32_t repeat_ = 1;
    float direction_ = 1.0f;
    float last_ = -1.0f;
    float current_ = 0.0f;
    float position_ = 0.0f;
    float elapsed_ = 0.0f;
    int32_t remaining_ = 0;
    float duration_ = 0.0f;
    float sound_duration_ = 0.0f;
    bool doomed_ = false;
    bool playing_ = false;
    bool paused_ = false;
    bool infinite_ = false;
    CTvx_Sound* sound_ = nullptr;
    tvx::Text sound_name_;
};
