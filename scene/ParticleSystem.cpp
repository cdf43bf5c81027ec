// The particle system's parameters, particle list and emission state.
#include "scene/ParticleSystem.h"

#include "fileformat/Bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Added to squared lengths before a square root, so a zero vector normalises to zero.
constexpr float kTinySquare = 1.17549435e-38f;

// Red falls from birth, green peaks a third into the life and blue two thirds in.
int32_t default_ramp_entry(int i) {
    const int32_t r = std::max(0, 255 - 10 * i);
    const int32_t g = int32_t(0.3 * std::max(0, 255 - 10 * std::abs(i - 21)));
    const int32_t b = int32_t(0.3 * std::max(0, 255 - 10 * std::abs(i - 42)));
    return r << 16 | g << 8 | b;
}

}  // namespace

CTvx_ParticleSystem::CTvx_ParticleSystem() {
    AddID(tvx::fourcc("PSYS"));
    SetSaveable(true);
    for (int i = 0; i < kRampSize; ++i) ramp_[i] = default_ramp_entry(i);
}

CTvx_ParticleSystem::~CTvx_ParticleSystem() { delete_particles(); }

void CTvx_ParticleSystem::delete_particles() {
    while (particles_) {
        CTvx_Particle* p = particles_;
        particles_ = p->next;
        delete p;
    }
    live_ = 0;
}

void CTvx_ParticleSystem::Start() {
    emitting_ = 1;
    previous_emitter_ = GetTransformMatrix();
}

void CTvx_ParticleSystem::AddParticle(CTvx_Particle* p) {
    p->next = particles_;
    particles_ = p;
    ++live_;
}

void CTvx_ParticleSystem::KillParticles() {
    const float h = frame_step_;
    CTvx_Particle** link = &particles_;
    while (CTvx_Particle* p = *link) {
        p->age += h;
        if (p->age >= p->ttl || p->age < 0.0f || kill_request_) {
            *link = p->next;
            delete p;
            --live_;
        } else {
            link = &p->next;
        }
    }
    if (!particles_) kill_request_ = 0;
}

void CTvx_ParticleSystem::SetAlpha(float v) {
    if (v == alpha_) return;
    alpha_ = v;
    map_stale_ = 1;
}

void CTvx_ParticleSystem::SetColors(const int32_t* colors) {
    if (colors) std::copy(colors, colors + kRampSize, ramp_);
}

void CTvx_ParticleSystem::SetDownVector(const CTvx_Vector& v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + kTinySquare);
    down_ = CTvx_Vector(v.x / n, v.y / n, v.z / n);
}
