// The value generators' shared time handling and the static generator's ramp.
#include "anim/ValueGenerator.h"

#include <algorithm>
#include <cmath>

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
