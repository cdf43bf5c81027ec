// The value generators' shared time handling, the static generator's ramp, and the records of
// the three kinds.
#include "anim/ValueGenerator.h"

#include "fileformat/Bytes.h"
#include "fileformat/HunkFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Times stored in 64 bits are kept in 32: values beyond the float range become infinities, as
// the hardware rounds them (a plain conversion leaves that case undefined).
float narrow(double v) {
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
    return narrow(v);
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

// Periods shorter than a millisecond would make a waveform's angle reduction run without end.
float at_least_one_ms(float period) { return period < 1.0f ? 1.0f : period; }

// The record walk every kind shares: each "7450" and "7463" record is read by the kind from its
// own sub-reader, other tags are skipped whole, "END " ends the walk. False when the reader failed.
template <class Read7450, class Read7463>
bool read_records(CTvx_HunkFile* file, Read7450&& read_7450, Read7463&& read_7463) {
    if (!file) return false;
    while (file->IsError() == 0) {
        const uint32_t tag = file->PeekType();
        if (file->IsError() != 0 || tag == tvx::fourcc("END ")) break;
        if (tag == tvx::fourcc("7450") || tag == tvx::fourcc("7463")) {
            file->SkipType();
            CTvx_HunkFile sub(file);
            if (tag == tvx::fourcc("7450"))
                read_7450(sub);
            else
                read_7463(sub);
        } else {
            file->SkipHunk();
        }
    }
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
    const float live = d - GetDeadTime();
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
