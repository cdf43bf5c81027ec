// The time base: steps, seeks, wraps, plays and the settings that clones copy.
#include "anim/generators/TimedControl.h"

#include "anim/Limits.h"
#include "media/Sound.h"
#include "media/SoundHost.h"

#include <algorithm>
#include <cmath>

using tvx::anim::kMaxHookedWraps;

namespace {

// Plays are counted down once per wrap and may run below 0 in one long step; they stop at the
// type's floor instead of overflowing.
int32_t less_plays(int32_t remaining, double wraps) {
    return int32_t(std::max(double(INT32_MIN), double(remaining) - wraps));
}

// A sound reports sample frames; the time base counts milliseconds.
float frames_to_ms(uint32_t frames, uint32_t rate) { return rate == 0 ? 0.0f : float(double(frames) * 1000.0 / rate); }

// A sound track counts as playing only while its play runs: a play that ended by itself keeps
// the sound's playing mark, and a channel that went by the mark alone would never end.
bool track_playing(CTvx_Sound* sound) { return sound->IsPlaying() && sound->IsPlayRunning(); }

CTvx_Sounds* playing_list(CTvx_Sound* sound) {
    SWsoundhost* world = sound->GetOwnerWorld();
    return world ? world->getsounds() : nullptr;
}

}  // namespace

void CTvx_TimedControl::Reset(bool soft) {
    if (soft) return;
    last_ = -1.0f;
    current_ = 0.0f;
    position_ = 0.0f;
    elapsed_ = 0.0f;
    doomed_ = false;
}

void CTvx_TimedControl::HardReset() {
    direction_ = 1.0f;
    last_ = -1.0f;
    current_ = 0.0f;
    position_ = 0.0f;
    elapsed_ = 0.0f;
    playing_ = false;
    paused_ = false;
    doomed_ = false;
    remaining_ = repeat_;
}

void CTvx_TimedControl::wrap(float d) {
    // Every wrap leaves an overshoot smaller by d than the one before, whichever way it turns, so
    // the number of wraps is the first overshoot over d, rounded up.
    const double p = position_;
    const double first = p > d ? p - double(d) : -p;
    const double wraps = std::ceil(first / double(d));
    if (wraps > kMaxHookedWraps) {
        const double folded = wraps - kMaxHookedWraps;
        // The overshoot that the last hooked wraps start from; an overshoot without end (an
        // infinite step) is taken to end on a boundary.
        double rest = std::fmod(first, double(d));
        if (!(rest > 0.0)) rest = d;
        if (!loop_) remaining_ = less_plays(remaining_, folded);
        if (oscillate_ && std::fmod(folded, 2.0) == 1.0) direction_ = direction_ > 0.0f ? -1.0f : 1.0f;
        position_ = float(double(d) + rest + double(kMaxHookedWraps - 1) * double(d));
    }
    // The guard only matters for durations that are not positive numbers, where the overshoot
    // need not shrink.
    for (int32_t turn = 0; (position_ > d || position_ < 0.0f) && turn < kMaxHookedWraps + 4; ++turn) {
        const float e = position_ > d ? position_ - d : -position_;
        Reset(true);
        if (!loop_) remaining_ = less_plays(remaining_, 1.0);
        if (oscillate_) direction_ = direction_ > 0.0f ? -1.0f : 1.0f;
        position_ = direction_ > 0.0f ? e : d - e;
        Update();
    }
}

bool CTvx_TimedControl::SetTime(float t) {
    if (doomed_) return false;
    if (!playing_) return true;
    // A sound track drives the time while it plays: its position replaces the clock, its length
    // is the end, and its end is the end of the time base.
    const bool tracked = !infinite_ && sound_;
    if (tracked) {
        if (!track_playing(sound_)) {
            Stop();
            Doom();
            return false;
        }
        t = frames_to_ms(sound_->GetCurPos(), sound_->GetSamplesPerSec());
        position_ = t;
    }
    if (last_ < 0.0f)
        last_ = t;
    else if (t == last_)
        return true;
    const float step = t - last_;
    elapsed_ = step;
    current_ += step;
    last_ = t;
    if (infinite_) {
        position_ = current_;
        Update();
        return true;
    }
    const float d = tracked ? sound_duration_ : GetDuration();
    if (d == 0.0f) {
        position_ = 0.0f;
        Update();
        if (loop_ || remaining_ > 1) {
            Reset(true);
            if (!loop_) remaining_ = less_plays(remaining_, 1.0);
            if (oscillate_) direction_ = direction_ > 0.0f ? -1.0f : 1.0f;
            return true;
        }
        Doom();
        return false;
    }
    if (!tracked) position_ += step * direction_;
    if (position_ >= 0.0f && position_ <= d) {
        Update();
        return true;
    }
    // The end test is made once per call: one long step may use up several plays below.
    if (!loop_ && remaining_ <= 1) {
        position_ = direction_ > 0.0f ? d : 0.0f;
        Update();
        Doom();
        return false;
    }
    wrap(d);
    return true;
}

void CTvx_TimedControl::SeekTime(float t) {
    elapsed_ = t;
    current_ = t;
    position_ = t;
    const float d = GetDuration();
    if (d == 0.0f) {
        position_ = 0.0f;
        Update();
        if (loop_) {
            Reset(true);
        } else if (remaining_ > 1) {
            Reset(true);
            remaining_ = less_plays(remaining_, 1.0);
        }
        return;
    }
    if (position_ >= 0.0f && position_ <= d) {
        Update();
        return;
    }
    if (!loop_ && remaining_ <= 1) {
        position_ = direction_ > 0.0f ? d : 0.0f;
        Update();
        return;
    }
    wrap(d);
}

void CTvx_TimedControl::Play() {
    if (paused_) {
        paused_ = false;
    } else {
        sound_duration_ = sound_ ? frames_to_ms(sound_->GetDuration(), sound_->GetSamplesPerSec()) : 0.0f;
        Reset(false);
    }
    playing_ = true;
    // Also when resuming from a pause: the sound is asked to play again.
    if (sound_) {
        sound_->SetLoop(loop_);
        sound_->SetTimes(repeat_);
        if (CTvx_Sounds* sounds = playing_list(sound_)) sounds->Play(sound_);
    }
}

void CTvx_TimedControl::Pause() {
    playing_ = false;
    paused_ = true;
}

void CTvx_TimedControl::Stop() {
    playing_ = false;
    paused_ = false;
    if (sound_ && track_playing(sound_))
        if (CTvx_Sounds* sounds = playing_list(sound_)) sounds->Stop(sound_);
    Reset(false);
}

void CTvx_TimedControl::SetSoundTrack(CTvx_Sound* sound) {
    sound_ = sound;
    SetSoundTrackName(sound ? sound->GetName() : nullptr);
}

void CTvx_TimedControl::Copy(CTvx_TimedControl* target) const {
    target->remaining_ = repeat_;
    target->loop_ = loop_;
    target->oscillate_ = oscillate_;
    target->repeat_ = repeat_;
    target->direction_ = 1.0f;
    target->duration_ = duration_;
    target->last_ = -1.0f;
    target->current_ = 0.0f;
    target->position_ = 0.0f;
    target->elapsed_ = 0.0f;
    if (sound_) {
        target->sound_ = sound_;
        target->SetSoundTrackName(sound_->GetName());
    } else if (sound_name_) {
        target->SetSoundTrackName(sound_name_.get());
    }
    target->sound_duration_ = sound_duration_;
}
