// The XYZ channel: its generators, the settings it hands them, and the per-frame change it makes
// from their outputs.
#include "anim/channels/MotionXYZ.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"

#include <algorithm>
#include <cmath>

using tvx::anim::kChannelRotation;
using tvx::anim::kChannelScale;
using tvx::anim::kChannelTranslation;

namespace {

// The three rotation axes of each angle order, first to third.
constexpr int16_t kOrderAxes[tvx::anim::kLastAngleOrder + 1][3] = {
    {0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {0, 1, 0}, {1, 2, 1}, {2, 0, 2},
};

}  // namespace

CTvx_MotionXYZ::CTvx_MotionXYZ() : CTvx_MotionChannel(kChannelRotation) {
    for (auto& slot : slots_) slot = std::make_unique<CTvx_StaticValue>();
    CTvx_TimedControl::SetDuration(GetDuration());
}

CTvx_MotionXYZ::CTvx_MotionXYZ(uint8_t type) : CTvx_MotionXYZ() { ChangeType(type); }

CTvx_MotionXYZ::~CTvx_MotionXYZ() = default;

void CTvx_MotionXYZ::ChangeType(uint8_t type) {
    if (type == kChannelRotation || type == kChannelTranslation || type == kChannelScale)
        CTvx_MotionChannel::ChangeType(type);
}

void CTvx_MotionXYZ::SetAngleOrder(uint8_t order) {
    order_ = order;
    if (order > tvx::anim::kLastAngleOrder) return;
    std::copy(std::begin(kOrderAxes[order]), std::end(kOrderAxes[order]), axes_);
}

CTvx_ValueGenerator* CTvx_MotionXYZ::GetValue(int16_t slot) const {
    return slot >= 0 && slot < kSlots ? slots_[slot].get() : nullptr;
}

void CTvx_MotionXYZ::SetValue(CTvx_ValueGenerator* generator, int16_t slot) {
    if (slot < 0 || slot >= kSlots) return;
    slots_[slot].reset(generator);
    hand_settings(generator);
    CTvx_TimedControl::SetDuration(GetDuration());
}

void CTvx_MotionXYZ::hand_settings(CTvx_ValueGenerator* g) const {
    if (!g) return;
    g->SetLoop(GetLoop());
    g->SetRepeatCount(GetRepeatCount());
    g->SetOscillate(GetOscillate());
}

void CTvx_MotionXYZ::SynchEnvelopeParameters() {
    for (auto& g : slots_) hand_settings(g.get());
}

void CTvx_MotionXYZ::SetLoop(bool on) {
    for (auto& g : slots_)
        if (g) g->SetLoop(on);
    CTvx_MotionChannel::SetLoop(on);
}

void CTvx_MotionXYZ::SetRepeatCount(int32_t n) {
    for (auto& g : slots_)
        if (g) g->SetRepeatCount(n);
    CTvx_MotionChannel::SetRepeatCount(n);
}

void CTvx_MotionXYZ::SetOscillate(bool on) {
    for (auto& g : slots_)
        if (g) g->SetOscillate(on);
    CTvx_MotionChannel::SetOscillate(on);
}

float CTvx_MotionXYZ::GetDuration() {
    float d = 0.0f;
    for (auto& g : slots_)
        if (g) d = std::max(d, g->GetDuration());
    return d;
}

void CTvx_MotionXYZ::SetDuration(float ms) {
    for (auto& g : slots_)
        if (g) g->SetDuration(ms);
    CTvx_TimedControl::SetDuration(GetDuration());
}

void CTvx_MotionXYZ::StretchDuration(float x) {
    if (x < 0.0f) return;
    // The longest generator sets the channel's duration, so every share is at most 1.
    const float d = GetDuration();
    for (auto& g : slots_)
        if (g && g->GetDuration() > 0.0f) g->StretchDuration(x * g->GetDuration() / d);
    CTvx_TimedControl::SetDuration(x);
}

bool CTvx_MotionXYZ::SetTime(float t) {
    // The change is a step's own: a step that updates nothing (the clock has not moved since the
    // last one, which a millisecond clock does on a busy machine) must not compose the last
    // step's change a second time.
    SetTransforms(CTvx_Matrix(), CTvx_Matrix());
    for (auto& g : slots_)
        if (g) g->SetTime(t);
    return CTvx_MotionChannel::SetTime(t);
}

void CTvx_MotionXYZ::SeekTime(float t) {
    Reset(false);
    for (auto& g : slots_)
        if (g) g->SeekTime(t);
    CTvx_MotionChannel::SeekTime(t);
}

void CTvx_MotionXYZ::reset_scales() { std::fill(std::begin(previous_scale_), std::end(previous_scale_), 1.0f); }

void CTvx_MotionXYZ::Reset(bool soft) {
    if (!soft) reset_scales();
    for (auto& g : slots_)
        if (g) g->Reset(soft);
    CTvx_MotionChannel::Reset(soft);
}

void CTvx_MotionXYZ::HardReset() {
    for (auto& g : slots_) {
        if (!g) continue;
        g->HardReset();
        g->Play();
    }
    reset_scales();
    CTvx_MotionChannel::HardReset();
}

void CTvx_MotionXYZ::Update() {
    CTvx_Matrix out;
    if (!slots_[0] || !slots_[1] || !slots_[2]) {
        SetTransforms(out, out);
        return;
    }
    SetMoved(true);
    switch (GetType()) {
        case kChannelRotation:
            // The product applies the third rotation first to a column vector.
            out = CTvx_Matrix(slots_[0]->GetValue(true), axes_[0]) * CTvx_Matrix(slots_[1]->GetValue(true), axes_[1]) *
                  CTvx_Matrix(slots_[2]->GetValue(true), axes_[2]);
            break;
        case kChannelTranslation:
            out.settranslation(CTvx_Vector(slots_[0]->GetValue(true), slots_[1]->GetValue(true), slots_[2]->GetValue(true)));
            break;
        case kChannelScale:
            for (int i = 0; i < kSlots; ++i) {
                const float s = slots_[i]->GetValue(false);
                // A previous scale of 0 has no ratio to give (nor has an overflowing one): that
                // axis keeps its scale this step and the next ratio starts from the new value.
                const float ratio = s / previous_scale_[i];
                out(i, i) = previous_scale_[i] != 0.0f && std::isfinite(ratio) ? ratio : 1.0f;
                previous_scale_[i] = s;
            }
            break;
        default: break;
    }
    SetTransforms(out, out);
}

CTvx_MotionChannel* CTvx_MotionXYZ::Clone() {
    auto* c = new CTvx_MotionXYZ();
    Copy(c);
    // The order a record stores is the order the action's runs turn in.
    c->order_ = order_;
    std::copy(std::begin(axes_), std::end(axes_), c->axes_);
    for (int16_t i = 0; i < kSlots; ++i) c->SetValue(slots_[i] ? slots_[i]->Clone() : nullptr, i);
    return c;
}

void CTvx_MotionXYZ::load_generator(std::unique_ptr<CTvx_ValueGenerator> g, CTvx_HunkFile* record) {
    g->Load(record);
    // An axis outside the three slots adds no generator.
    const uint32_t axis = g->GetAxis();
    if (axis < uint32_t(kSlots)) SetValue(g.release(), int16_t(axis));
}

void CTvx_MotionXYZ::LoadTag(uint32_t tag, CTvx_HunkFile* record) {
    if (tag == tvx::fourcc("7443")) {
        uint8_t order = 0;
        record->Get(order);
        if (record->IsError() == 0) SetAngleOrder(order);
    } else if (tag == tvx::fourcc("7451")) {
        load_generator(std::make_unique<CTvx_PeriodicValue>(), record);
    } else if (tag == tvx::fourcc("7452")) {
        load_generator(std::make_unique<CTvx_StaticValue>(), record);
    } else if (tag == tvx::fourcc("7453")) {
        load_generator(std::make_unique<CTvx_RandomValue>(), record);
    }
    // "7454" names no generator kind: skipped with the unknown tags.
}

void CTvx_MotionXYZ::ConvertFrameTimings(float frame_ms) {
    float longest = 0.0f;
    for (int16_t slot = 0; slot < kSlots; ++slot) {
        CTvx_ValueGenerator* g = GetValue(slot);
        if (!g) continue;
        const float d = g->GetDuration();
        longest = std::max(longest, d);
        auto* s = g->GetType() == tvx::anim::kGeneratorStatic ? dynamic_cast<CTvx_StaticValue*>(g) : nullptr;
        if (!s || !(d < frame_ms)) continue;
        if (d > 0.0f) {
            // Whole frames in the duration: below one frame this is 0, as the worlds of that time
            // saw it.
            s->SetAmount(s->GetAmount() * float(tvx::ftoi(double(d) * 30.0 / 1000.0)));
        } else if (d == 0.0f && GetLoop()) {
            s->SetAmount(s->GetAmount() / 33.3f);
        }
    }
    for (int16_t slot = 0; slot < kSlots; ++slot)
        if (CTvx_ValueGenerator* g = GetValue(slot); g && g->GetDuration() < longest)
            g->SetDeadTime(longest - g->GetDuration());
}

TVX_MOTION_CHANNEL_CLASS(CTvx_MotionXYZ, tvx::anim::kChannelRotation);
TVX_MOTION_CHANNEL_CLASS(CTvx_MotionXYZ, tvx::anim::kChannelTranslation);
TVX_MOTION_CHANNEL_CLASS(CTvx_MotionXYZ, tvx::anim::kChannelScale);
