// The particle system's parameters, particle list and emission state.
#include "scene/ParticleSystem.h"

#include "fileformat/Bytes.h"
#include "fileformat/HunkFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Added to squared lengths before a square root, so a zero vector normalises to zero.
constexpr float kTinySquare = 1.17549435e-38f;

// Red falls from birth, green peaks a third into the life and blue two thirds in.
int32_t default_ramp_entry(int i) {
    // Channels are cut to whole numbers: entry 0 has red 255, green 0.3 * 45 = 13 and blue 0,
    // giving 0xFF0D00. From entry 26 on red is 0, and the green and blue peaks reach 76.
    const int32_t r = std::max(0, 255 - 10 * i);
    const int32_t g = int32_t(0.3 * std::max(0, 255 - 10 * std::abs(i - 21)));
    const int32_t b = int32_t(0.3 * std::max(0, 255 - 10 * std::abs(i - 42)));
    return r << 16 | g << 8 | b;
}

}  // namespace

TVX_CONTAINER_FACTORY(CTvx_ParticleSystem, "PSYS");

CTvx_ParticleSystem::CTvx_ParticleSystem() {
    AddID(tvx::fourcc("PSYS"));
    SetSaveable(true);
    // ramp_ has no initialiser of its own, so the table must be filled here.
    for (int i = 0; i < kRampSize; ++i) ramp_[i] = default_ramp_entry(i);
}

CTvx_ParticleSystem::~CTvx_ParticleSystem() { delete_particles(); }

void CTvx_ParticleSystem::delete_particles() {
    while (particles_) {
        // The head moves on before the delete, because next cannot be read from a freed particle.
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

// The list takes ownership and later frees with delete, so p must come from new and be in no list
// yet.
void CTvx_ParticleSystem::AddParticle(CTvx_Particle* p) {
    p->next = particles_;
    particles_ = p;
    ++live_;
}

void CTvx_ParticleSystem::KillParticles() {
    const float h = frame_step_;
    // link points at the pointer that leads to p, so the head and inner particles are unlinked the
    // same way.
    CTvx_Particle** link = &particles_;
    while (CTvx_Particle* p = *link) {
        p->age += h;
        // With a step of 0.5 and a ttl of 1.1 a particle survives at 0.5 and 1.0 and leaves at
        // 1.5. A negative age also removes it.
        if (p->age >= p->ttl || p->age < 0.0f || kill_request_) {
            *link = p->next;
            delete p;
            --live_;
        } else {
            link = &p->next;
        }
    }
    // A kill request empties the list in this one pass, so it ends here and spares particles added
    // later.
    if (!particles_) kill_request_ = 0;
}

void CTvx_ParticleSystem::SetAlpha(float v) {
    // Setting the same value again must not make the map stale.
    if (v == alpha_) return;
    alpha_ = v;
    map_stale_ = 1;
}

void CTvx_ParticleSystem::SetColors(const int32_t* colors) {
    // Null keeps the present ramp; otherwise colors must hold 64 entries.
    if (colors) std::copy(colors, colors + kRampSize, ramp_);
}

void CTvx_ParticleSystem::SetDownVector(const CTvx_Vector& v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + kTinySquare);
    down_ = CTvx_Vector(v.x / n, v.y / n, v.z / n);
}

bool CTvx_ParticleSystem::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    while (file->IsError() == 0) {
        const uint32_t tag = file->PeekType();
        // The error state is tested again because a failed peek leaves no tag to trust.
        if (file->IsError() != 0 || tag == tvx::fourcc("END ")) break;
        if (tag == tvx::fourcc("NODE")) {
            file->SkipType();
            CTvx_HunkFile sub(file);
            CTvx_Node::Load(&sub);
        } else if (tag == tvx::fourcc("PSYS")) {
            file->SkipType();
            CTvx_HunkFile sub(file);
            // The parameters end the record, so whatever follows them is left unread.
            read_parameters(sub);
            break;
        } else {
            file->SkipHunk();
        }
    }
    return true;
}

void CTvx_ParticleSystem::read_parameters(CTvx_HunkFile& file) {
    file.Get(ramp_, kRampSize);
    // The order here is the file order and must match the list in Save.
    float* const fields[] = {&ttl_,   &oscillate_delta_, &oscillate_amplitude_, &emit_angle1_, &emit_angle2_,
                             &speed_range_, &speed_, &particle_size_, &birth_rate_, &gravity_,
                             &spread_, &friction_};
    for (float* f : fields) file.Get(*f);
    // Alpha goes through SetAlpha, so that a loaded change marks the map stale.
    float alpha = alpha_;
    file.Get(alpha);
    SetAlpha(alpha);
    char* name = nullptr;
    file.Get(name);
    if (name) {
        texture_name_ = std::string(name);
        // The reader hands over a new[] array, freed once its text is copied.
        delete[] name;
    } else {
        texture_name_.reset();
    }
    file.Get(time_scale_);
}

bool CTvx_ParticleSystem::Save(CTvx_HunkFile* file) {
    if (!file) return false;
    // Strings are written as a 32-bit length and the bytes; a matrix is 16 floats.
    auto string_bytes = [](const char* s) { return int32_t(4 + (s ? std::strlen(s) : 0)); };
    file->Put(uint32_t(tvx::fourcc("NODE")));
    file->Put(int32_t(string_bytes(GetName()) + 16 * 4 + 4));
    CTvx_Node::Save(file);
    file->Put(uint32_t(tvx::fourcc("PSYS")));
    // The length precedes the body, so it is summed beforehand: 256 for the ramp, 52 for thirteen
    // floats, the name and 4 for the time scale, or 316 without a name. A new field must be added
    // here too.
    file->Put(int32_t(kRampSize * 4 + 13 * 4 + string_bytes(GetTextureName()) + 4));
    file->Put(ramp_, kRampSize);
    for (float f : {ttl_, oscillate_delta_, oscillate_amplitude_, emit_angle1_, emit_angle2_, speed_range_, speed_,
                    particle_size_, birth_rate_, gravity_, spread_, friction_, alpha_})
        file->Put(f);
    file->Put(GetTextureName());
    file->Put(time_scale_);
    return file->IsError() == 0;
}
