// The XYZ channel: turns, moves or scales a node along three generated curves, one generator per
// axis (or per angle of its angle order).
#pragma once

#include "anim/channels/MotionChannel.h"
#include "anim/generators/ValueGenerator.h"

#include <cstdint>
#include <memory>

namespace tvx::anim {
// Angle orders above this are stored but leave the axes as they were.
constexpr uint8_t kLastAngleOrder = 8;
}  // namespace tvx::anim

class CTvx_MotionXYZ : public CTvx_MotionChannel {
public:
    static constexpr int kSlots = 3;

    // A rotation channel with three static generators of amount 0.
    CTvx_MotionXYZ();
    // The same with the given type (rotation, translation or scale; others keep rotation).
    explicit CTvx_MotionXYZ(uint8_t type);
    ~CTvx_MotionXYZ() override;

    // Accepts rotation, translation and scale; any other type changes nothing.
    void ChangeType(uint8_t type);

    void SetAngleOrder(uint8_t order);
    uint8_t GetAngleOrder() const { return order_; }
    // The rotation axis (0 x, 1 y, 2 z) of slot 0, 1 or 2 under the angle order.
    int16_t GetAxis(int slot) const { return slot >= 0 && slot < kSlots ? axes_[slot] : int16_t(-1); }

    // The generator of slot 0, 1 or 2; none for any other slot (or an emptied one).
    CTvx_ValueGenerator* GetValue(int16_t slot) const;
    // The channel takes the generator (none empties the slot) and deletes the one it replaces; it
    // hands the generator its loop, repeat count and oscillate. Any other slot changes nothing
    // and leaves the generator with the caller.
    void SetValue(CTvx_ValueGenerator* generator, int16_t slot);
    // The channel's loop, repeat count and oscillate to all three generators.
    void SynchEnvelopeParameters();

    // The channel's settings go to its generators first, then to its own time base.
    void SetLoop(bool on) override;
    void SetRepeatCount(int32_t n) override;
    void SetOscillate(bool on) override;
    // The longest generator duration: the channel ends with its longest curve.
    float GetDuration() override;
    void SetDuration(float ms) override;
    // Each generator keeps its share of the channel's duration; the channel's becomes x.
    void StretchDuration(float x) override;
    // Steps the generators, then the channel itself.
    bool SetTime(float t) override;
    // Starts everything over and seeks the generators and the channel to t, so the next output
    // is the whole change from the start of the curves to t.
    void SeekTime(float t) override;
    void Reset(bool soft) override;
    void HardReset() override;
    void Update() override;

    // Copies the channel base, the angle order with its axes, and a clone of each generator.
    CTvx_MotionChannel* Clone() override;
    // "7443" (angle order) and the generator records "7451" (periodic), "7452" (static) and "7453"
    // (random), each stored in the slot its axis names; "7454" and other tags are skipped.
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }
    // Worlds of older animation versions stored the generators per frame: a static amount of a
    // generator shorter than a frame is a per-frame amount, and every generator is held at its
    // end until the longest one ends.
    void ConvertFrameTimings(float frame_ms) override;

protected:
    void LoadTag(uint32_t tag, CTvx_HunkFile* record) override;

private:
    void reset_scales();
    // The channel's loop, repeat count and oscillate to one generator (none: nothing).
    void hand_settings(CTvx_ValueGenerator* g) const;
    // Reads a generator record into `g` and stores it in the slot of its axis, or deletes it.
    void load_generator(std::unique_ptr<CTvx_ValueGenerator> g, CTvx_HunkFile* record);

    int16_t axes_[kSlots] = {0, 1, 2};
    uint8_t order_ = 0;
    float previous_scale_[kSlots] = {1.0f, 1.0f, 1.0f};
    std::unique_ptr<CTvx_ValueGenerator> slots_[kSlots];
};

namespace tvx::anim {
// A movable's rotation or translation channel (none stays none): the simulation's preparation sets
// only XYZ channels there.
inline CTvx_MotionXYZ* xyz_channel(SWcontroller* controller) { return static_cast<CTvx_MotionXYZ*>(controller); }
}  // namespace tvx::anim
