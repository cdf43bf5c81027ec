// The particle parameter channel: generator stepping and the parameter writes in slot order.
#include "anim/channels/MotionParticles.h"

#include "anim/generators/ValueGenerator.h"

namespace {

// The setter each generator slot feeds, in slot order. Plain functions rather than member pointers:
// gcc's sanitizer builds warn of an uninitialised half of a member pointer read from a table.
using Setter = void (*)(CTvx_ParticleSystem&, float);
constexpr Setter kSetters[CTvx_ParticleSystemDummy::kSlotCount] = {
    [](CTvx_ParticleSystem& s, float v) { s.SetOscillateDelta(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetOscillateAmplitude(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetEmitAngle1(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetEmitAngle2(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetSpeedRange(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetSpeed(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetTTL(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetParticleSize(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetBirthRate(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetGravity(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetSpread(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetFriction(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetAlpha(v); },
    [](CTvx_ParticleSystem& s, float v) { s.SetTimeScale(v); },
};

// Calls fn(slot, generator) for every generator of the system, in slot order.
template <class Fn>
void each_generator(CTvx_ParticleSystemDummy* system, Fn&& fn) {
    if (!system) return;
    for (int32_t slot = 0; slot < CTvx_ParticleSystemDummy::kSlotCount; ++slot)
        if (CTvx_ValueGenerator* g = system->GetGenerator(slot)) fn(slot, g);
}

}  // namespace

CTvx_MotionParticles::CTvx_MotionParticles() : CTvx_MotionChannel(tvx::anim::kChannelParticles) { SetInfinite(true); }

bool CTvx_MotionParticles::SetTime(float t) {
    each_generator(system_.get(), [t](int32_t, CTvx_ValueGenerator* g) { g->SetTime(t); });
    return CTvx_MotionChannel::SetTime(t);
}

void CTvx_MotionParticles::Update() {
    CTvx_ParticleSystemDummy* system = system_.get();
    if (!system) return;
    for (int32_t slot = 0; slot < CTvx_ParticleSystemDummy::kSlotCount; ++slot)
        if (CTvx_ValueGenerator* g = system->GetGenerator(slot)) kSetters[slot](*system, g->GetValue(false));
}

void CTvx_MotionParticles::Reset(bool soft) {
    each_generator(system_.get(), [soft](int32_t, CTvx_ValueGenerator* g) { g->Reset(soft); });
    CTvx_MotionChannel::Reset(soft);
}

CTvx_MotionChannel* CTvx_MotionParticles::Clone() {
    auto* c = new CTvx_MotionParticles();
    Copy(c);
    return c;
}

CTvx_MotionParticles* tvx::anim::find_particle_channel(CTvx_MotionChannels* running, const CTvx_ParticleSystemDummy* system) {
    if (!running) return nullptr;
    for (CTvx_MotionChannel* c = running->GetFirstMotion(); c; c = running->GetNextMotion(c))
        if (c->GetType() == kChannelParticles)
            if (auto* p = dynamic_cast<CTvx_MotionParticles*>(c); p && p->GetParticleSystem() == system) return p;
    return nullptr;
}

TVX_MOTION_CHANNEL_CLASS(CTvx_MotionParticles, tvx::anim::kChannelParticles);
