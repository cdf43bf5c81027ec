// Value generators: small time-driven sources of one float per frame that the XYZ channels (and
// later the particle channels) step with the world time and read as a value or as the change
// since the previous step.
#pragma once

#include "anim/TimedControl.h"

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
    // Only a timed generator follows a duration.
    void SetDuration(float ms) override;
    void StretchDuration(float ms) override;
    // A hold at the end of the duration, added to it.
    void SetDeadTime(float ms);
    float GetDeadTime() const { return dead_time_; }

    // A new generator of the same kind and settings; the owner takes it.
    virtual CTvx_ValueGenerator* Clone() const = 0;
    // Generators are never written.
    virtual bool Save(CTvx_HunkFile*) { return true; }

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

private:
    float amount_ = 0.0f;
};
