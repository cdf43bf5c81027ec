// Value generators: small time-driven sources of one float per frame that the XYZ channels, the
// particle channels and the particle-system node step with the world time and read as a value or
// as the change since the previous step.
#pragma once

#include "anim/generators/TimedControl.h"

#include <cstdint>

class CTvx_HunkFile;

namespace tvx::anim {
// Generator kinds.
constexpr uint8_t kGeneratorSine = 1;
constexpr uint8_t kGeneratorSquare = 2;
constexpr uint8_t kGeneratorTriangle = 3;
constexpr uint8_t kGeneratorRisingSaw = 4;
constexpr uint8_t kGeneratorFallingSaw = 5;
constexpr uint8_t kGeneratorStatic = 6;
constexpr uint8_t kGeneratorRandom = 8;
}  // namespace tvx::anim

class CTvx_ValueGenerator : public CTvx_TimedControl {
public:
    ~CTvx_ValueGenerator() override = default;

    // The generator itself changes nothing; each kind computes its output.
    void Update() override {}
    // Reset(false) starts the output over from 0; a soft reset (a wrap) keeps the last output, so
    // the first delta after a wrap is measured from the value before it.
    void Reset(bool soft) override;
    void HardReset() override;
    // A finished generator hands out no further change: its delta becomes 0 and its value stays,
    // so an owner that reads the delta every frame does not keep adding the last increment.
    bool SetTime(float t) override;
    // Only a timed generator follows a duration.
    void SetDuration(float ms) override;
    void StretchDuration(float ms) override;
    // A hold at the end of the duration, added to it.
    void SetDeadTime(float ms);
    float GetDeadTime() const { return dead_time_; }

    // A new generator of the same kind and settings; the owner takes it.
    virtual CTvx_ValueGenerator* Clone() const = 0;
    // The kind's records up to "END "; other tags are skipped. True unless the reader failed.
    virtual bool Load(CTvx_HunkFile* file) = 0;

    uint8_t GetType() const { return type_; }
    // The change of the last step (true) or the current value (false).
    float GetValue(bool delta) const { return delta ? delta_ : value_; }
    // The owner's slot the generator belongs to.
    uint32_t GetAxis() const { return axis_; }
    void SetAxis(uint32_t axis) { axis_ = axis; }
    bool GetTimed() const { return timed_; }
    void SetTimed(bool on) { timed_ = on; }

protected:
    // Zeroed output, timed, and already playing: a generator runs from the moment it exists.
    explicit CTvx_ValueGenerator(uint8_t type);
    // The base's part of every clone: the time base and the dead time.
    void CopyGenerator(CTvx_ValueGenerator* target) const;
    // One step's output: value := v, delta := v - last output, last output := v.
    void Emit(float v);
    // Value and delta both := v; the last output stays.
    void SetValueAndDelta(float v) { value_ = delta_ = v; }
    // The value stays and the step changes nothing.
    void HoldValue() { delta_ = 0.0f; }
    void set_type(uint8_t type) { type_ = type; }
    // The live part of the duration: the duration without the dead time.
    float live_duration() { return CTvx_TimedControl::GetDuration() - dead_time_; }

private:
    uint8_t type_;
    float last_output_ = 0.0f;
    float value_ = 0.0f;
    float delta_ = 0.0f;
    float dead_time_ = 0.0f;
    uint32_t axis_ = 0;
    bool timed_ = true;
};

// A static amount spread linearly over the duration (or handed out whole each step).
class CTvx_StaticValue : public CTvx_ValueGenerator {
public:
    // Amount 0, duration 0.
    CTvx_StaticValue();

    void Update() override;
    CTvx_ValueGenerator* Clone() const override;

    void SetAmount(float a) { amount_ = a; }
    float GetAmount() const { return amount_; }
    // "7450": axis, amount, and a duration stored in 64 bits that goes to SetDuration.
    bool Load(CTvx_HunkFile* file) override;

private:
    float amount_ = 0.0f;
};

// A waveform (sine, square, triangle, rising or falling saw) shaped by an attack, sustain and
// decay envelope.
class CTvx_PeriodicValue : public CTvx_ValueGenerator {
public:
    // A sine over one second: sustain 1000 ms at amplitude 0, period 1000 ms, gain 1.
    CTvx_PeriodicValue();

    // The waveform under its envelope at the current time position.
    void Update() override;
    // A full reset (soft false) also leaves the sustain, so an infinite envelope starts over.
    void Reset(bool soft) override;
    void HardReset() override;
    // The duration follows the phase times: a duration of its own is ignored.
    void SetDuration(float) override {}
    // The longest phase becomes x and the others keep their shares (the total is not x); x = 0
    // empties the phases and keeps the duration. Acts whatever the timed flag says.
    void StretchDuration(float x) override;

    CTvx_ValueGenerator* Clone() const override;
    // "7450" (the waveform, envelope, offset, periods and phase) and "7463" (the two flags). A
    // period below 1 ms is raised to 1 ms.
    bool Load(CTvx_HunkFile* file) override;

    // Phase times: each sets the duration to the three phases plus the dead time.
    void SetAttackTime(float ms);
    void SetSustainTime(float ms);
    void SetDecayTime(float ms);
    void SetAttackAmplitude(float v) { attack_amplitude_ = v; }
    void SetSustainAmplitude(float v) { sustain_amplitude_ = v; }
    void SetDecayAmplitude(float v) { decay_amplitude_ = v; }
    void SetAmplitudeGain(float v) { gain_ = v; }
    void SetAmplitudeOffset(float v) { offset_ = v; }
    // Raised to 1 ms; with the damping lock the other period follows.
    void SetPeriod(float ms);
    void SetFinalPeriod(float ms);
    // Clamped to -180 ... 180 degrees.
    void SetPhase(float degrees);
    // Absolute and positive-only exclude each other: setting one clears the other.
    void SetAbsolute(bool on);
    void SetPositive(bool on);
    void SetInfinite(bool on) { infinite_ = on; }
    void SetDampingLock(bool on) { damping_lock_ = on; }
    // Only the waveforms 1 to 5.
    void ChangeType(uint8_t type);
    // 0 attack, 1 sustain, 2 decay for a time position t.
    int32_t QueryDomain(float t) const;
    // The gain times the largest amplitude's magnitude plus the offset's.
    float GetMaxAmplitude() const;

    float GetAttackTime() const { return attack_time_; }
    float GetAttackAmplitude() const { return attack_amplitude_; }
    float GetSustainTime() const { return sustain_time_; }
    float GetSustainAmplitude() const { return sustain_amplitude_; }
    float GetDecayTime() const { return decay_time_; }
    float GetDecayAmplitude() const { return decay_amplitude_; }
    float GetAmplitudeGain() const { return gain_; }
    float GetAmplitudeOffset() const { return offset_; }
    float GetPeriod() const { return period_; }
    float GetFinalPeriod() const { return final_period_; }
    float GetPhase() const { return phase_; }
    bool GetAbsolute() const { return absolute_ != 0; }
    bool GetPositive() const { return positive_ != 0; }
    bool GetDampingLock() const { return damping_lock_ != 0; }
    bool GetInfinite() const { return infinite_ != 0; }
    bool GetSustainReached() const { return sustain_reached_ != 0; }

private:
    float attack_time_ = 0.0f;
    float attack_amplitude_ = 0.0f;
    float sustain_time_ = 1000.0f;
    float sustain_amplitude_ = 0.0f;
    float decay_time_ = 0.0f;
    float decay_amplitude_ = 0.0f;
    float gain_ = 1.0f;
    float offset_ = 0.0f;
    float period_ = 1000.0f;
    float final_period_ = 1000.0f;
    float phase_ = 0.0f;
    uint8_t absolute_ = 0;
    uint8_t positive_ = 0;
    uint8_t damping_lock_ = 1;
    uint8_t infinite_ = 0;
    uint8_t sustain_reached_ = 0;

    void sum_phases();
    // The envelope factor at the time a: attack, sustain or decay.
    float envelope(float a);
};

// A uniform random value between a minimum and a maximum, drawn from the C library's generator.
class CTvx_RandomValue : public CTvx_ValueGenerator {
public:
    // Minimum -1, maximum 1, duration 0.
    CTvx_RandomValue();

    // A new draw every step while the live part of the duration lasts.
    void Update() override;
    // Every reset, a wrap's too, re-seeds the process-wide C library generator with 0, so runs
    // that reset in the same order repeat the same numbers.
    void Reset(bool soft) override;

    CTvx_ValueGenerator* Clone() const override;
    // "7450" (axis, a range centred on 0, duration) and "7463" (axis, minimum, maximum, duration).
    bool Load(CTvx_HunkFile* file) override;

    float GetMinimum() const { return minimum_; }
    float GetMaximum() const { return maximum_; }

private:
    float minimum_ = -1.0f;
    float maximum_ = 1.0f;
};
