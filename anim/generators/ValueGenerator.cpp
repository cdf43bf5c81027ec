// The value generators' shared time handling, the three kinds' updates (waveform under an
// envelope, static ramp, random draw) and their records.
#include "anim/generators/ValueGenerator.h"

#include "anim/channels/MotionChannel.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The angle constants as the waveforms have always used them: single-precision values.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

// A double result kept in a float, as the hardware rounds it: beyond the float range it becomes an
// infinity (a plain conversion leaves that case undefined).
float to_float(double v) {
    if (v > double(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    if (v < -double(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    return float(v);
}

float get_f32(CTvx_HunkFile& file) {
    float v = 0.0f;
    file.Get(v);
    return v;
}

float get_f64(CTvx_HunkFile& file) {
    double v = 0.0;
    file.Get(v);
    return tvx::anim::record_float(v);
}

uint8_t get_u8(CTvx_HunkFile& file) {
    uint8_t v = 0;
    file.Get(v);
    return v;
}

uint32_t get_u32(CTvx_HunkFile& file) {
    uint32_t v = 0;
    file.Get(v);
    return v;
}

// The waveform of the type at an angle (the reduced one, or a negative one early in a period).
float waveform(uint8_t type, float angle) {
    switch (type) {
        case tvx::anim::kGeneratorSine: return std::sin(angle);
        case tvx::anim::kGeneratorSquare:
            if (angle == 0.0f || angle == kPi || angle == kTwoPi) return 0.0f;
            if (angle < kPi) return 1.0f;
            if (angle > kPi) return -1.0f;
            return 0.0f;  // not a number
        case tvx::anim::kGeneratorTriangle: {
            const float x = angle <= kPi ? angle : angle - kPi;
            float w;
            if (x == 0.0f || x == kPi) w = 0.0f;
            else if (x <= kHalfPi) w = x / kHalfPi;
            else if (x < kPi) w = 1.0f - (x - kHalfPi) / kHalfPi;
            else w = 0.0f;
            return angle > kPi ? -w : w;
        }
        case tvx::anim::kGeneratorRisingSaw: return angle / kTwoPi;
        case tvx::anim::kGeneratorFallingSaw: return 1.0f - angle / kTwoPi;
        default: return 0.0f;
    }
}

// Periods shorter than a millisecond would make a waveform's angle reduction run without end.
float at_least_one_ms(float period) { return period < 1.0f ? 1.0f : period; }

// The records every kind shares: each "7450" and "7463" record is read by the kind from its own
// sub-reader, other tags are skipped whole, "END " ends the list. False when the reader is not
// clean after it, its own end reached included.
template <class Read7450, class Read7463>
bool read_records(CTvx_HunkFile* file, Read7450&& read_7450, Read7463&& read_7463) {
    if (!file) return false;
    tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == tvx::fourcc("7450") || tag == tvx::fourcc("7463"); },
        [&](uint32_t tag, CTvx_HunkFile& sub) {
            if (tag == tvx::fourcc("7450"))
                read_7450(sub);
            else
                read_7463(sub);
            return true;
        });
    return file->IsError() == 0;
}

}  // namespace

CTvx_ValueGenerator::CTvx_ValueGenerator(uint8_t type) : type_(type) { Play(); }

void CTvx_ValueGenerator::Reset(bool soft) {
    if (!soft) last_output_ = value_ = delta_ = 0.0f;
    CTvx_TimedControl::Reset(soft);
}

void CTvx_ValueGenerator::HardReset() {
    CTvx_TimedControl::HardReset();
    last_output_ = value_ = delta_ = 0.0f;
}

bool CTvx_ValueGenerator::SetTime(float t) {
    if (IsDoomed()) {
        delta_ = 0.0f;
        return false;
    }
    return CTvx_TimedControl::SetTime(t);
}

void CTvx_ValueGenerator::SetDuration(float ms) {
    if (timed_) CTvx_TimedControl::SetDuration(ms);
}

void CTvx_ValueGenerator::StretchDuration(float ms) {
    if (timed_) CTvx_TimedControl::SetDuration(ms);
}

void CTvx_ValueGenerator::SetDeadTime(float ms) {
    if (!timed_) return;
    CTvx_TimedControl::SetDuration(ms + CTvx_TimedControl::GetDuration());
    dead_time_ = ms;
}

void CTvx_ValueGenerator::CopyGenerator(CTvx_ValueGenerator* target) const {
    Copy(target);
    target->dead_time_ = dead_time_;
}

void CTvx_ValueGenerator::Emit(float v) {
    value_ = v;
    delta_ = v - last_output_;
    last_output_ = v;
}

CTvx_StaticValue::CTvx_StaticValue() : CTvx_ValueGenerator(tvx::anim::kGeneratorStatic) {
    CTvx_ValueGenerator::SetDuration(0.0f);
}

CTvx_ValueGenerator* CTvx_StaticValue::Clone() const {
    auto* c = new CTvx_StaticValue();
    CopyGenerator(c);
    c->amount_ = amount_;
    return c;
}

void CTvx_StaticValue::Update() {
    const float a = amount_;
    if (a == 0.0f) return;
    if (!GetTimed()) {
        SetValueAndDelta(a);
        return;
    }
    const float d = CTvx_TimedControl::GetDuration();
    if (d == 0.0f) {
        SetValueAndDelta(a * GetDirection());
        return;
    }
    const float live = live_duration();
    const float t = std::min(GetTimePosition(), live);
    float v;
    if ((!GetLoop() && GetRepeatCount() <= 1) || GetOscillate()) {
        // A plain ramp from 0 to the amount, then held through the dead time.
        v = live > 0.0f ? a * t / live : a;
    } else if (GetLoop()) {
        // Each completed cycle adds the whole amount, so a looping move keeps going.
        const float e = GetCurrentTime();
        const float cycles = std::floor(e / d);
        const float within = e - cycles * d;
        v = within >= live ? cycles * a + a : cycles * a + a * within / live;
    } else {
        // Counts from a record span the whole 32-bit range; their difference does not fit it.
        const float done = float(int64_t(GetRepeatCount()) - int64_t(GetRemainingPlays()));
        v = live > 0.0f ? done * a + a * t / live : done * a + a * t;
    }
    Emit(v);
}

bool CTvx_StaticValue::Load(CTvx_HunkFile* file) {
    return read_records(
        file,
        [this](CTvx_HunkFile& r) {
            SetAxis(get_u32(r));
            amount_ = get_f32(r);
            SetDuration(get_f64(r));
        },
        [](CTvx_HunkFile&) {});
}

CTvx_PeriodicValue::CTvx_PeriodicValue() : CTvx_ValueGenerator(tvx::anim::kGeneratorSine) {
    CTvx_ValueGenerator::SetDuration(1000.0f);
}

void CTvx_PeriodicValue::Update() {
    const float live = live_duration();
    const float a = std::min(GetTimePosition(), live);
    // A sweep changes the period used for the whole elapsed time; the phase is not integrated.
    float p = period_;
    if (period_ != final_period_) {
        const float sweep = final_period_ - period_;
        p = period_ + (live > 0.0f ? sweep * a / live : sweep * a);
    }
    float angle = to_float(double(kTwoPi) * double(a) / double(p)) + phase_ * kPi / 180.0f;
    // One remainder instead of repeated subtraction: a subtraction loop never ends once the angle
    // is large against a turn. Below 0 (a negative phase early in the period) stays as it is.
    if (angle >= kTwoPi) angle = std::fmod(angle, kTwoPi);

    float w = waveform(GetType(), angle);
    if (absolute_) w = std::fabs(w);
    else if (positive_ && w < 0.0f) w = 0.0f;

    const float e = envelope(a);
    Emit((w * e + offset_) * gain_);
}

float CTvx_PeriodicValue::envelope(float a) {
    // An infinite envelope stays in its sustain once it got there.
    if (infinite_ && sustain_reached_) return sustain_amplitude_;
    if (a <= attack_time_) {
        if (attack_time_ > 0.0f) return attack_amplitude_ + (sustain_amplitude_ - attack_amplitude_) * a / attack_time_;
        return attack_amplitude_ != 0.0f ? attack_amplitude_ : sustain_amplitude_;
    }
    if (a <= attack_time_ + sustain_time_) {
        if (infinite_) sustain_reached_ = 1;
        return sustain_amplitude_;
    }
    if (decay_time_ > 0.0f)
        return decay_amplitude_ + (sustain_amplitude_ - decay_amplitude_) * (decay_time_ - (a - attack_time_ - sustain_time_)) / decay_time_;
    return decay_amplitude_ != 0.0f ? decay_amplitude_ : sustain_amplitude_;
}

void CTvx_PeriodicValue::Reset(bool soft) {
    CTvx_ValueGenerator::Reset(soft);
    if (!soft) sustain_reached_ = 0;
}

void CTvx_PeriodicValue::HardReset() {
    CTvx_ValueGenerator::HardReset();
    sustain_reached_ = 0;
}

void CTvx_PeriodicValue::sum_phases() {
    CTvx_TimedControl::SetDuration(attack_time_ + sustain_time_ + decay_time_ + GetDeadTime());
}

void CTvx_PeriodicValue::StretchDuration(float x) {
    if (x == 0.0f) {
        attack_time_ = sustain_time_ = decay_time_ = 0.0f;
        return;
    }
    const float m = std::max({attack_time_, sustain_time_, decay_time_});
    // Without a phase above 0 there is nothing to scale.
    if (m > 0.0f) {
        const float k = x / m;
        for (float* phase : {&attack_time_, &sustain_time_, &decay_time_})
            if (*phase > 0.0f) *phase *= k;
    }
    sum_phases();
}

void CTvx_PeriodicValue::SetAttackTime(float ms) {
    attack_time_ = ms;
    sum_phases();
}

void CTvx_PeriodicValue::SetSustainTime(float ms) {
    sustain_time_ = ms;
    sum_phases();
}

void CTvx_PeriodicValue::SetDecayTime(float ms) {
    decay_time_ = ms;
    sum_phases();
}

void CTvx_PeriodicValue::SetPeriod(float ms) {
    period_ = at_least_one_ms(ms);
    if (damping_lock_) final_period_ = period_;
}

void CTvx_PeriodicValue::SetFinalPeriod(float ms) {
    final_period_ = at_least_one_ms(ms);
    if (damping_lock_) period_ = final_period_;
}

void CTvx_PeriodicValue::SetPhase(float degrees) { phase_ = std::clamp(degrees, -180.0f, 180.0f); }

void CTvx_PeriodicValue::SetAbsolute(bool on) {
    absolute_ = on;
    if (on) positive_ = 0;
}

void CTvx_PeriodicValue::SetPositive(bool on) {
    positive_ = on;
    if (on) absolute_ = 0;
}

void CTvx_PeriodicValue::ChangeType(uint8_t type) {
    if (type >= tvx::anim::kGeneratorSine && type <= tvx::anim::kGeneratorFallingSaw) set_type(type);
}

int32_t CTvx_PeriodicValue::QueryDomain(float t) const {
    if (t <= attack_time_) return 0;
    return t <= attack_time_ + sustain_time_ ? 1 : 2;
}

float CTvx_PeriodicValue::GetMaxAmplitude() const {
    const float peak = std::max({std::fabs(attack_amplitude_), std::fabs(sustain_amplitude_), std::fabs(decay_amplitude_)});
    return gain_ * (peak + std::fabs(offset_));
}

CTvx_ValueGenerator* CTvx_PeriodicValue::Clone() const {
    auto* c = new CTvx_PeriodicValue();
    CopyGenerator(c);
    c->attack_time_ = attack_time_;
    c->attack_amplitude_ = attack_amplitude_;
    c->sustain_time_ = sustain_time_;
    c->sustain_amplitude_ = sustain_amplitude_;
    c->decay_time_ = decay_time_;
    c->decay_amplitude_ = decay_amplitude_;
    c->gain_ = gain_;
    c->offset_ = offset_;
    c->period_ = period_;
    c->final_period_ = final_period_;
    c->phase_ = phase_;
    c->absolute_ = absolute_;
    c->positive_ = positive_;
    c->damping_lock_ = damping_lock_;
    c->infinite_ = infinite_;
    c->set_type(GetType());
    return c;
}

bool CTvx_PeriodicValue::Load(CTvx_HunkFile* file) {
    return read_records(
        file,
        [this](CTvx_HunkFile& r) {
            SetAxis(get_u32(r));
            // Only waveforms: a record naming the static or random kind would make owners take this
            // generator for one of those; such a type draws nothing, like any unknown waveform.
            const uint8_t type = get_u8(r);
            set_type(type == tvx::anim::kGeneratorStatic || type == tvx::anim::kGeneratorRandom ? 0 : type);
            attack_time_ = get_f64(r);
            attack_amplitude_ = get_f32(r);
            sustain_time_ = get_f64(r);
            sustain_amplitude_ = get_f32(r);
            decay_time_ = get_f64(r);
            decay_amplitude_ = get_f32(r);
            offset_ = get_f32(r);
            period_ = at_least_one_ms(get_f32(r));
            final_period_ = at_least_one_ms(get_f32(r));
            phase_ = get_f32(r);
            absolute_ = get_u8(r);
            damping_lock_ = get_u8(r);
            // The duration follows the phase times, whatever the timed flag says.
            CTvx_TimedControl::SetDuration(attack_time_ + sustain_time_ + decay_time_);
        },
        [this](CTvx_HunkFile& r) {
            positive_ = get_u8(r);
            infinite_ = get_u8(r);
        });
}

CTvx_RandomValue::CTvx_RandomValue() : CTvx_ValueGenerator(tvx::anim::kGeneratorRandom) {
    CTvx_ValueGenerator::SetDuration(0.0f);
}

CTvx_ValueGenerator* CTvx_RandomValue::Clone() const {
    auto* c = new CTvx_RandomValue();
    CopyGenerator(c);
    c->minimum_ = minimum_;
    c->maximum_ = maximum_;
    return c;
}

void CTvx_RandomValue::Update() {
    if (minimum_ == maximum_) {
        SetValueAndDelta(minimum_);
        return;
    }
    // Through the dead time the last draw is held.
    if (live_duration() < GetTimePosition()) {
        HoldValue();
        return;
    }
    const float low = std::min(minimum_, maximum_);
    const float range = std::fabs(maximum_ - minimum_);
    // rand() answers 0 ... 2^31 - 1.
    SetValueAndDelta(to_float(double(low) + double(std::rand()) * double(range) * 0x1p-31));
}

void CTvx_RandomValue::Reset(bool soft) {
    std::srand(0);
    CTvx_ValueGenerator::Reset(soft);
}

bool CTvx_RandomValue::Load(CTvx_HunkFile* file) {
    return read_records(
        file,
        [this](CTvx_HunkFile& r) {
            SetAxis(get_u32(r));
            const float range = get_f32(r);
            minimum_ = -range / 2.0f;
            maximum_ = range / 2.0f;
            SetDuration(get_f32(r));
        },
        [this](CTvx_HunkFile& r) {
            SetAxis(get_u32(r));
            minimum_ = get_f32(r);
            maximum_ = get_f32(r);
            SetDuration(get_f32(r));
        });
}
