// The particle-system node ("PSDY"): a particle system as world files store it, movable, bound to
// its scene-graph twin, with one value generator per emission parameter so that emission can be
// animated over time.
#pragma once

#include "fileformat/WeakLink.h"
#include "scene/nodes/Movable.h"
#include "scene/particles/ParticleSystem.h"

#include <cstdint>

class CTvx_ParticleSystemDummy;
class CTvx_ValueGenerator;

// The head of a particle-system node's links (defined with the node): the particle channels that
// drive it hold it weakly.
tvx::WeakLinkBase** weak_link_head(CTvx_ParticleSystemDummy* system);

class CTvx_ParticleSystemDummy : public CTvx_ParticleSystem, public CTvx_Movable {
public:
    // The parameters each generator slot drives. The order differs from the parameter record's.
    enum Slot : int32_t {
        kOscillateDelta,
        kOscillateAmplitude,
        kEmitAngle1,
        kEmitAngle2,
        kSpeedRange,
        kSpeed,
        kTTL,
        kParticleSize,
        kBirthRate,
        kGravity,
        kSpread,
        kFriction,
        kAlpha,
        kTimeScale,
        kSlotCount
    };

    // The particle system's defaults and, in every slot, an untimed looping static generator
    // whose amount is that default.
    CTvx_ParticleSystemDummy();
    ~CTvx_ParticleSystemDummy() override;

    // "PSYS" (the whole particle body), "MMOV", the generator records "7451" (periodic), "7452"
    // (static, untimed) and "7453" (random), each replacing the generator of the slot its record
    // names, until "END "; then binds the twin. False when the reader failed.
    bool Load(CTvx_HunkFile* file) override;

    // Every generator loops.
    void SynchronizeParameters();
    // The generator of a slot (never null for 0 ... kSlotCount - 1), null outside.
    CTvx_ValueGenerator* GetGenerator(int32_t slot) const;
    // The particle system's current value of the slot's parameter (0 outside the slots).
    float GetParameter(int32_t slot) const;

    CTvx_Movable* getmovable() { return this; }

private:
    // Gives every static slot the particle system's current value of its parameter.
    void take_loaded_amounts();
    // Reads a generator record into `generator` and puts it in the slot it names, or deletes it.
    void load_generator(CTvx_ValueGenerator* generator, CTvx_HunkFile* file);

    CTvx_ValueGenerator* generators_[kSlotCount] = {};

    // ---- particle channel links ----
    friend tvx::WeakLinkBase** weak_link_head(CTvx_ParticleSystemDummy* system);
    tvx::WeakLinkBase* links_ = nullptr;
};

void* _TvxHiddenCTvx_ParticleSystemDummyFactory();
