// The particle parameter channel: steps the fourteen value generators of a particle-system node
// with the world time and writes their values into the system's emission and motion parameters.
#pragma once

#include "anim/channels/MotionChannel.h"
#include "anim/ParticleSystemDummy.h"
#include "fileformat/WeakLink.h"

class CTvx_MotionParticles : public CTvx_MotionChannel {
public:
    // Free-running: it runs until it is removed.
    CTvx_MotionParticles();

    // The generators in slot order, then the channel itself.
    bool SetTime(float t) override;
    // Each generator's value into the parameter of its slot, in slot order.
    void Update() override;
    // Resets the generators with the channel, so a new start restarts their curves.
    void Reset(bool soft) override;

    // Copies the channel base only: a clone drives no system until it is given one.
    CTvx_MotionChannel* Clone() override;
    // Never stored in world files: reads nothing.
    bool Load(CTvx_HunkFile*) override { return true; }

    // The system driven; none once it is destroyed, and then the channel only keeps its time.
    CTvx_ParticleSystemDummy* GetParticleSystem() const { return system_.get(); }
    void SetParticleSystem(CTvx_ParticleSystemDummy* system) { system_.set(system); }

private:
    tvx::WeakLink<CTvx_ParticleSystemDummy> system_;
};

namespace tvx::anim {
// The first particle channel of the running list that drives `system`; none when there is none.
CTvx_MotionParticles* find_particle_channel(CTvx_MotionChannels* running, const CTvx_ParticleSystemDummy* system);
}  // namespace tvx::anim
