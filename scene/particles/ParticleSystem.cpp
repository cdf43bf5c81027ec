// The particle system: its record, texture binding, particle map, emission, ageing, drawing and
// motion, and the particle pool.
#include "scene/particles/ParticleSystem.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "scene/Limits.h"
#include "scene/RenderServices.h"
#include "scene/textures/Texture.h"
#include "scene/WorldRootServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// 2 pi / 2^31: a draw of rand() as an angle.
constexpr float kDrawToAngle = 2.9258429e-9f;
// 2^-31: a draw of rand() as a fraction of 1.
constexpr float kDrawToUnit = 4.6566129e-10f;
// 2^25 / 2 pi: radians to the wobble phase's fixed point.
constexpr float kAngleToPhase = 5340354.0f;
// Ramp position per lifetime: 63 entries of 256 steps.
constexpr float kRampSteps = 16128.0f;

// One full turn of cosine in 512 entries, filled once at start-up. move() finds its entry by
// masking with kCosineSize - 1, so the size has to stay a power of two.
struct CosineTable {
    float v[CTvx_ParticleSystem::kCosineSize];
    CosineTable() {
        for (int i = 0; i < CTvx_ParticleSystem::kCosineSize; ++i)
            v[i] = float(std::cos(double(float(i) * 6.283185f / float(CTvx_ParticleSystem::kCosineSize))));
    }
};
const CosineTable kCosine;

// The rotation part of m applied to v.
CTvx_Vector rotate(const CTvx_Matrix& m, const CTvx_Vector& v) {
    return CTvx_Vector(m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z, m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z,
                       m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z);
}

// m applied to the point v.
CTvx_Vector apply(const CTvx_Matrix& m, const CTvx_Vector& v) {
    const CTvx_Vector r = rotate(m, v);
    return CTvx_Vector(r.x + m(0, 3), r.y + m(1, 3), r.z + m(2, 3));
}

bool finite(const CTvx_Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Render asks this before drawing: an infinite bound would make the view tests meaningless.
bool box_finite(const CTvx_BoundBox& b) {
    for (float f : {b.minx, b.maxx, b.miny, b.maxy, b.minz, b.maxz})
        if (!std::isfinite(f)) return false;
    return true;
}

// Milliseconds of clock as seconds of particle time.
float particle_seconds(uint32_t ms, float time_scale) { return float(double(ms) * 0.001 * double(time_scale)); }

// One 8-bit channel of the blend of two ramp entries.
int32_t blend(int32_t a, int32_t b, int32_t w, int shift) {
    // The weights add up to 256, so the shift by 8 brings the sum back to 0..255. With channels
    // 200 and 100 and w = 64 the result is (200 * 192 + 100 * 64) >> 8 = 175.
    return (((a >> shift) & 255) * (256 - w) + ((b >> shift) & 255) * w) >> 8 << shift;
}

// Red falls from birth, green peaks a third into the life and blue two thirds in.
int32_t default_ramp_entry(int i) {
    // Each channel drops by 10 per entry from its peak and stops at 0; green and blue are then cut
    // to 0.3. Entry 0 has red 255, green int(0.3 * 45) = 13 and blue 0, and red is gone from entry
    // 26 on.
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
    // The ramp has no initialiser in the class, so it must be filled here before anything draws or
    // saves it.
    for (int i = 0; i < kRampSize; ++i) ramp_[i] = default_ramp_entry(i);
}

// The particles held are split between the live list and the free list, and both have to be
// emptied.
CTvx_ParticleSystem::~CTvx_ParticleSystem() {
    delete_particles();
    while (free_) {
        CTvx_Particle* p = free_;
        free_ = p->next;
        delete p;
    }
}

// Deletes the live particles outright instead of recycling them, and leaves held_ as it was. That
// suits the destructor, its only caller; elsewhere the deleted particles would still count towards
// the cap.
void CTvx_ParticleSystem::delete_particles() {
    while (particles_) {
        CTvx_Particle* p = particles_;
        particles_ = p->next;
        delete p;
    }
    live_ = 0;
}

// A recycled particle comes back with the values of its last life, so create_particles has to set
// every field. Null means the cap or the budget is reached.
CTvx_Particle* CTvx_ParticleSystem::acquire() {
    if (CTvx_Particle* p = free_) {
        free_ = p->next;
        return p;
    }
    if (held_ >= tvx::scene::kMaxLiveParticles) return nullptr;
    // Charged a block at a time; past the world's budget the system makes no more.
    if (uint64_t(held_ + 1) * sizeof(CTvx_Particle) > particle_share_.Amount() &&
        !particle_share_.Add(budget(), uint64_t(tvx::scene::kParticleChargeBlock) * sizeof(CTvx_Particle)))
        return nullptr;
    // Counted only once the cap and the budget have both allowed it. The count never falls,
    // because dead particles go to the free list and stay held.
    ++held_;
    return new CTvx_Particle();
}

void CTvx_ParticleSystem::release(CTvx_Particle* p) {
    p->next = free_;
    free_ = p;
}

// Taking the current pose as the previous one keeps the first batch from being spread along a path
// from wherever the emitter stood earlier.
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
    // The link is the pointer that leads to the current particle, so the head and a particle in
    // the middle are taken out in the same way.
    CTvx_Particle** link = &particles_;
    while (CTvx_Particle* p = *link) {
        p->age += h;
        // A lifetime that is not a finite number above 0, or an age that is not a number, would
        // keep a particle for ever: it ends now.
        const bool lifetime_ok = p->ttl > 0.0f && std::isfinite(p->ttl);
        // The age test is written as a negation because each comparison with a value that is not a
        // number is false; a negative age ends the particle too.
        if (!lifetime_ok || p->age >= p->ttl || !(p->age >= 0.0f) || kill_request_) {
            *link = p->next;
            // This overwrites p->next, so the particle must already be out of the live list.
            release(p);
            --live_;
        } else {
            link = &p->next;
        }
    }
    // A request empties the list in this same pass and is then cleared. One made while nothing is
    // alive is cleared by the next pass that finds the list empty, so it does not wait for later
    // batches.
    if (!particles_) kill_request_ = 0;
}

// Only marks the map; Render rebuilds it on its next call. An unchanged value returns early and
// spares rewriting 128 x 128 texels.
void CTvx_ParticleSystem::SetAlpha(float v) {
    if (v == alpha_) return;
    alpha_ = v;
    map_stale_ = 1;
}

// The caller must supply kRampSize entries, since no length is passed; null leaves the ramp
// unchanged.
void CTvx_ParticleSystem::SetColors(const int32_t* colors) {
    if (colors) std::copy(colors, colors + kRampSize, ramp_);
}

void CTvx_ParticleSystem::SetDownVector(const CTvx_Vector& v) { down_ = normalised(v); }

bool CTvx_ParticleSystem::Load(CTvx_HunkFile* file) {
    // The callback returns true to go on to the next record and false to stop.
    if (!file) return false;
    // The parameters end the list: what follows them is left unread.
    tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == tvx::fourcc("NODE") || tag == tvx::fourcc("PSYS"); },
        [this](uint32_t tag, CTvx_HunkFile& sub) {
            if (tag == tvx::fourcc("NODE")) {
                CTvx_Node::Load(&sub);
                return true;
            }
            read_parameters(sub);
            return false;
        });
    return true;
}

void CTvx_ParticleSystem::read_parameters(CTvx_HunkFile& file) {
    file.Get(ramp_, kRampSize);
    // The order of this list is the file layout and has to match the loop in Save.
    float* const fields[] = {&ttl_,   &oscillate_delta_, &oscillate_amplitude_, &emit_angle1_, &emit_angle2_,
                             &speed_range_, &speed_, &particle_size_, &birth_rate_, &gravity_,
                             &spread_, &friction_};
    for (float* f : fields) file.Get(*f);
    // Read through a local so that SetAlpha sees the difference and marks the map stale.
    float alpha = alpha_;
    file.Get(alpha);
    SetAlpha(alpha);
    char* name = nullptr;
    file.Get(name);
    // The reader hands over an array that is freed here after copying. Only the name is stored;
    // the search for the texture is left to MessageHandler.
    if (name) {
        texture_name_ = std::string(name);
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
    // The size goes out ahead of the body, so it must equal what CTvx_Node::Save writes: the name,
    // a matrix and four bytes more.
    file->Put(int32_t(string_bytes(GetName()) + 16 * 4 + 4));
    CTvx_Node::Save(file);
    file->Put(uint32_t(tvx::fourcc("PSYS")));
    // Ramp, 13 floats, texture name and time scale. For a five-letter name that is 256 + 52 + 9 +
    // 4 = 321 bytes; without a name it is 316. A new field has to be added here, in the writes
    // below and in read_parameters.
    file->Put(int32_t(kRampSize * 4 + 13 * 4 + string_bytes(GetTextureName()) + 4));
    file->Put(ramp_, kRampSize);
    for (float f : {ttl_, oscillate_delta_, oscillate_amplitude_, emit_angle1_, emit_angle2_, speed_range_, speed_,
                    particle_size_, birth_rate_, gravity_, spread_, friction_, alpha_})
        file->Put(f);
    file->Put(GetTextureName());
    file->Put(time_scale_);
    return file->IsError() == 0;
}

// ---- texture binding and the particle map ----

void CTvx_ParticleSystem::SetTextureName(const char* name) {
    if (!name) return;
    texture_name_ = std::string(name);
    // Sending itself the loaded message runs the same search and subscriptions as a real load.
    MessageHandler(tvx::kMsgLoaded, 0, nullptr, this);
}

void CTvx_ParticleSystem::offer(CTvx_Container* c) {
    // The ID test comes before the cast below, which is only valid for a texture. A texture that
    // fails a test leaves the present binding as it was.
    if (!texture_name_ || !c || !c->HasID(tvx::fourcc("TXTB"))) return;
    auto* t = static_cast<CTvx_Texture*>(c);
    const char* name = t->GetName();
    if (name && std::strcmp(name, texture_name_->c_str()) == 0 && t->Get32Bit()) texture_.set(t);
}

int32_t CTvx_ParticleSystem::MessageHandler(int32_t message, int32_t, void*, CTvx_Container* sender) {
    if (message != tvx::kMsgLoaded && message != tvx::kMsgTextureChanged && message != tvx::kMsgAttached) return 0;
    // A message from the system itself starts a search of the whole tree; one from another sender
    // only offers that sender as a candidate.
    if (sender == this && message != tvx::kMsgTextureChanged) {
        if (texture_name_ && GetBase()) {
            const uint32_t group_id = tvx::fourcc("TXTR");
            const uint32_t texture_id = tvx::fourcc("TXTB");
            for (CTvx_Container* g = GetBase()->GetChild(group_id); g; g = g->GetNext(group_id))
                for (CTvx_Container* t = g->GetChild(texture_id); t; t = t->GetNext(texture_id)) offer(t);
        }
        // Subscriptions are never merged by the tree: dropping the earlier ones first keeps one
        // set however often the name is set or the system relinked.
        UnSubscribeAll();
        Subscribe(tvx::kMsgLoaded, tvx::fourcc("PSYS"));
        Subscribe(tvx::kMsgLoaded, tvx::fourcc("TXTB"));
        Subscribe(tvx::kMsgAttached, tvx::fourcc("TXTB"));
        Subscribe(tvx::kMsgTextureChanged, tvx::fourcc("TXTB"));
        return 0;
    }
    offer(sender);
    return 0;
}

std::shared_ptr<tvx::scene::WorldBudget> CTvx_ParticleSystem::budget() const {
    const tvx::scene::WorldRootServices* root = tvx::scene::world_root_of(this);
    return root ? root->GetBudget() : nullptr;
}

void CTvx_ParticleSystem::GenerateMap() {
    // Cleared before the budget is asked, so a refused map is not tried again on each frame, only
    // after the opacity changes.
    map_stale_ = 0;
    // A map past the world's budget is never made: the system then shows nothing (see Render).
    if (!map_ && !map_share_.Add(budget(), uint64_t(kMapSide) * kMapSide * sizeof(uint32_t))) return;
    // An existing map is rewritten in place, so the budget is charged only for the first one.
    uint32_t* texels = map_ ? map_->Get32Bit() : new uint32_t[size_t(kMapSide) * kMapSide];
    if (!texels) return;
    for (int i = 0; i < kMapSide; ++i) {
        const float b = float(i - 64) / 64.0f;
        for (int j = 0; j < kMapSide; ++j) {
            const float a = float(j - 64) / 64.0f;
            // Brightness falls with the square of the distance from the centre at 64, 64 and is 0
            // from radius 1 outwards. At i = 64, j = 96, a is 0.5 and v is 0.75, giving grey 191,
            // and alpha 191 too when alpha_ is 1.
            const float v = 1.0f - a * a - b * b;
            uint32_t texel = 0;
            if (v > 0.0f) {
                const uint32_t g = uint32_t(tvx::ftoi(255.0f * v));
                // Alpha outside 0..1 would spill into the grey bytes; not a number gives 0.
                const float alpha = 255.0f * v * alpha_;
                const uint32_t a8 = alpha >= 255.0f ? 255u : alpha > 0.0f ? uint32_t(tvx::ftoi(alpha)) : 0u;
                texel = a8 << 24 | g << 16 | g << 8 | g;
            }
            texels[i * kMapSide + j] = texel;
        }
    }
    if (map_)
        map_->Invalidate();
    else
        map_ = std::make_unique<CTvx_Texture>(kMapSide, kMapSide, texels);
}

// ---- emission and the bound box ----

void CTvx_ParticleSystem::create_particles() {
    // The clock is the time of the last Render, so emission advances only between rendered frames.
    const uint32_t now = current_render_;
    // Zero means that no emission time is set yet: this pass only records the clock and emits
    // nothing.
    if (last_emission_ == 0) {
        last_emission_ = now;
    } else {
        // A clock that ran backwards would make the unsigned difference below wrap to a huge time.
        // The test against 3000 guards the subtraction under it in the same way.
        if (last_emission_ > now) last_emission_ = now;
        // At most three seconds of backlog are made up.
        if (now > 3000) last_emission_ = std::max(last_emission_, now - 3000);
    }
    float dt = particle_seconds(now - last_emission_, time_scale_);
    int32_t n = 0;
    if (emitting_) {
        // Particles born more than one lifetime ago would be dead already. After a pause of 8
        // seconds the backlog is first cut to 3 seconds and then, with the default lifetime, to
        // 1.1: 275 particles at 250 per second, if there is room.
        dt = std::min(dt, ttl_);
        const double due = double(dt) * double(birth_rate_);
        const int32_t room = tvx::scene::kMaxLiveParticles - live_;
        // The negated test also turns a value that is not a number into 0, and comparing as double
        // before converting keeps a huge count from overflowing the integer.
        n = !(due > 0.0) ? 0 : due >= double(room) ? room : tvx::ftoi(due);
    } else {
        // Forgetting the time while stopped means a restart does not make up for the pause.
        last_emission_ = 0;
    }
    const CTvx_Matrix& world = GetTransformMatrix();
    if (now == last_emission_) previous_emitter_ = world;
    // Returning before last_emission_ moves lets fractions add up. At 10 particles per second and
    // 16 ms frames, 0.16 is due after one frame, and the first particle appears after seven, when
    // 1.12 is due.
    if (n <= 0) return;

    const float m = 1.0f / float(n);
    const CTvx_Vector c = world.gettranslation();
    const CTvx_Vector prev = previous_emitter_.gettranslation();
    // The way back towards the previous position, divided among the batch. With four particles the
    // offsets are 0, 1/4, 1/2 and 3/4 of it, so none repeats the previous pose, where the last
    // batch began.
    const CTvx_Vector step((prev.x - c.x) * m, (prev.y - c.y) * m, (prev.z - c.z) * m);
    if (emitting_) last_emission_ = now;

    float f = 0.0f;
    CTvx_Vector offset(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < n; ++i, f += m, offset = CTvx_Vector(offset.x + step.x, offset.y + step.y, offset.z + step.z)) {
        CTvx_Particle* p = acquire();
        // The emission time has already moved on, so the rest of a batch cut short here is not
        // made up later.
        if (!p) break;
        p->next = nullptr;
        // The first particle is born now and later ones are older, in step with their offset: for
        // dt = 0.1 and n = 4 the ages are 0, 0.025, 0.05 and 0.075.
        const float age = dt * float(i) * m;
        p->age = age;
        // Nine draws, in this order.
        const float phi = float(std::rand()) * kDrawToAngle;
        const float theta = emit_angle1_ + float(std::rand()) * kDrawToUnit * (emit_angle2_ - emit_angle1_);
        // Between speed_ - speed_range_ and speed_ + speed_range_; the defaults give 0.9 to 8.1.
        const float speed = speed_ + speed_range_ * (2.0f * float(std::rand()) * kDrawToUnit - 1.0f);
        float spread[3];
        for (float& sv : spread) sv = spread_ * (2.0f * float(std::rand()) * kDrawToUnit - 1.0f);
        const float omega = float(std::rand()) * kDrawToAngle;
        const float phase_angle = float(std::rand()) * kDrawToAngle;
        const float phase_unit = float(std::rand()) * kDrawToUnit;

        const float sin_theta = std::sin(theta);
        // The direction leans by theta from the node's own y axis and is turned by phi around it,
        // so the two emit angles bound a cone or a ring.
        const CTvx_Vector local(speed * std::sin(phi) * sin_theta, speed * std::cos(theta),
                                speed * std::cos(phi) * sin_theta);
        const CTvx_Vector rc = rotate(world, local);
        const CTvx_Vector dc = normalised(rc);
        const CTvx_Vector dp = normalised(rotate(previous_emitter_, local));
        // The length is taken after the rotation, so a scale in the node's matrix also scales the
        // speed.
        const float length = std::sqrt(rc.x * rc.x + rc.y * rc.y + rc.z * rc.z);
        // Older particles of the batch leave closer to the previous orientation and position.
        CTvx_Vector v((f * dp.x + (1.0f - f) * dc.x) * length, (f * dp.y + (1.0f - f) * dc.y) * length,
                      (f * dp.z + (1.0f - f) * dc.z) * length);
        // The spread is measured in node coordinates under the current pose, while the offset
        // along the path is added in world coordinates.
        const CTvx_Vector start = apply(world, CTvx_Vector(spread[0], spread[1], spread[2]));
        CTvx_Vector pos(start.x + offset.x, start.y + offset.y, start.z + offset.z);
        // Half of gravity times age is the mean falling speed over that age, so the move below
        // covers gravity * age * age / 2. At age 0.1 and gravity 1 that is a speed of 0.05 and a
        // drop of 0.005.
        const float fall = 0.5f * age * gravity_;
        v = CTvx_Vector(v.x + fall * down_.x, v.y + fall * down_.y, v.z + fall * down_.z);
        pos = CTvx_Vector(pos.x + age * v.x, pos.y + age * v.y, pos.z + age * v.z);
        p->position = pos;
        p->velocity = v;
        // A random horizontal direction in world coordinates; the wobble never pushes along y.
        p->wobble = CTvx_Vector(oscillate_amplitude_ * std::cos(omega), 0.0f, oscillate_amplitude_ * std::sin(omega));
        p->phase = tvx::ftoi(phase_angle * kAngleToPhase);
        // The rate lies between half of oscillate_delta_ and all of it, so neighbouring particles
        // drift out of step.
        p->phase_step = tvx::ftoi((phase_unit * oscillate_delta_ + oscillate_delta_) * 0.5f * kAngleToPhase);
        p->size = particle_size_;
        p->spare = 1.0f;
        // Copied at birth: a later SetTTL changes only particles still to come.
        p->ttl = ttl_;
        AddParticle(p);
    }
    previous_emitter_ = world;
}

void CTvx_ParticleSystem::Transform() {
    // Emission comes first so that the box below also holds the newborn particles.
    create_particles();
    box_.Reset();
    for (const CTvx_Particle* p = particles_; p; p = p->next) {
        // The box value stands first on purpose: with a position that is not a number, std::min
        // and std::max return their first argument and the box stays as it was.
        box_.minx = std::min(box_.minx, p->position.x);
        box_.maxx = std::max(box_.maxx, p->position.x);
        box_.miny = std::min(box_.miny, p->position.y);
        box_.maxy = std::max(box_.maxy, p->position.y);
        box_.minz = std::min(box_.minz, p->position.z);
        box_.maxz = std::max(box_.maxz, p->position.z);
    }
    // A corner of the square lies about 1.41 sizes from its centre, so three sizes cover it
    // however the camera is turned.
    const float w = 3.0f * particle_size_;
    if (!box_.IsEmpty()) {
        box_.minx -= w, box_.maxx += w;
        box_.miny -= w, box_.maxy += w;
        box_.minz -= w, box_.maxz += w;
    } else {
        box_.minx = box_.miny = box_.minz = -w;
        box_.maxx = box_.maxy = box_.maxz = w;
    }
    const CTvx_Matrix& world = GetTransformMatrix();
    // The positions are in world coordinates, but the box is kept in the node's, hence the
    // inverse.
    box_ = box_.Transform(world.Inv());
    box_.CreateVerts();
    box_.TransformVerts(world);
}

bool CTvx_ParticleSystem::GetBoundBox(CTvx_BoundBox& box) {
    box = box_;
    return true;
}

namespace {

// The clip code of the box tests for the corner c under the frame matrix m.
uint32_t box_code(const CTvx_Matrix& m, const CTvx_Vector& c, float z_min) {
    // Visible points have negative z, with x and y between z and -z and z between -1 and z_min.
    // Each bit marks one side of that volume: a point at (0.8, 0, -0.5) with z_min = -0.01 gets
    // code 2, because 0.8 > 0.5.
    const CTvx_Vector t = apply(m, c);
    uint32_t code = 0;
    if (t.z > t.x) code |= 1;
    if (t.x > -t.z) code |= 2;
    if (t.z > t.y) code |= 4;
    if (t.y > -t.z) code |= 8;
    if (t.z > z_min) code |= 16;
    if (t.z < -1.0f) code |= 32;
    return code;
}

}  // namespace

bool CTvx_ParticleSystem::TestBoundBox(const CTvx_Matrix& m, float z_min) {
    // A bit survives only if every corner is outside the same plane. A box near an edge of the
    // view can therefore pass without being visible, but it is not rejected for straddling a
    // plane.
    uint32_t all = 0x3F;
    for (const CTvx_Vector& c : box_.verts) all &= box_code(m, c, z_min);
    return all == 0;
}

bool CTvx_ParticleSystem::TestBoundBoxWholeInside(const CTvx_Matrix& m, float z_min) {
    // One corner beyond one plane is enough to fail.
    uint32_t any = 0;
    for (const CTvx_Vector& c : box_.verts) any |= box_code(m, c, z_min);
    return any == 0;
}

// ---- drawing and motion ----

struct CTvx_ParticleSystem::DrawFrame {
    tvx::scene::DrawTarget* device;
    tvx::scene::PolygonSink* list;
    bool clip;  // false on the inside path
    const CTvx_Matrix* view;
    // The camera's x and y axes in world coordinates at unit length, worked out once per frame for
    // all squares.
    CTvx_Vector right, up;
    CTvx_Texture* texture;
    float z_min;
};

void CTvx_ParticleSystem::draw(DrawFrame& f, const CTvx_Particle& p) const {
    const CTvx_Matrix& view = *f.view;
    if (f.clip) {
        // Only the centre's depth is tested, and only when clipping; on the inside path the whole
        // box has passed already.
        const float z = apply(view, p.position).z;
        if (!(z > -1.0f && z < f.z_min)) return;
    }
    const float s = p.size;
    const CTvx_Vector r(s * f.right.x, s * f.right.y, s * f.right.z);
    const CTvx_Vector u(s * f.up.x, s * f.up.y, s * f.up.z);
    const CTvx_Vector& c = p.position;
    // The corners run round the square: upper left, upper right, lower right, lower left.
    const CTvx_Vector corners[4] = {{c.x - r.x + u.x, c.y - r.y + u.y, c.z - r.z + u.z},
                                    {c.x + r.x + u.x, c.y + r.y + u.y, c.z + r.z + u.z},
                                    {c.x + r.x - u.x, c.y + r.y - u.y, c.z + r.z - u.z},
                                    {c.x - r.x - u.x, c.y - r.y - u.y, c.z - r.z - u.z}};
    tvx::scene::ParticleQuad quad;
    for (int k = 0; k < 4; ++k) {
        const CTvx_Vector t = apply(view, corners[k]);
        // Both coordinates are divided by z, and 1/z is kept as the third. The point (0.1, 0.2,
        // -0.5) becomes (-0.2, -0.4, -2). A z of 0 gives a value that is not finite, which the
        // next test catches.
        quad.corners[k] = CTvx_Vector(t.x / t.z, t.y / t.z, 1.0f / t.z);
        // A corner that is not finite would reach the filler: the particle is not drawn.
        if (!finite(quad.corners[k])) return;
    }
    if (!f.texture && !f.clip) return;

    // k over the lifetime picks two neighbouring ramp entries and the blend between them.
    const int32_t k = tvx::ftoi(p.age * kRampSteps / p.ttl);
    const int32_t w = k & 255;
    // The upper limit is the last entry but one, because j + 1 is read as well.
    const int32_t j = std::clamp(k >> 8, 0, kRampSize - 2);
    const int32_t a = ramp_[j];
    const int32_t b = ramp_[j + 1];
    quad.colour = uint32_t(blend(a, b, w, 16) | blend(a, b, w, 8) | blend(a, b, w, 0));
    quad.texture = f.texture;
    tvx::scene::render_services().DrawParticle(f.device, f.list, quad, f.clip);
}

// Friction is the share of velocity kept per second, so the power makes the loss independent of
// the frame rate: at 0.5, two steps of half a second keep 0.707 each, 0.5 together.
void CTvx_ParticleSystem::move(float h) {
    // A friction of 0 keeps nothing after any time.
    const float keep = std::pow(friction_, h);
    const CTvx_Vector fall(down_.x * gravity_ * h, down_.y * gravity_ * h, down_.z * gravity_ * h);
    for (CTvx_Particle* p = particles_; p; p = p->next) {
        // The position moves with the velocity from before this step; gravity, friction and wobble
        // take effect on the next one.
        p->position = CTvx_Vector(p->position.x + p->velocity.x * h, p->position.y + p->velocity.y * h,
                                  p->position.z + p->velocity.z * h);
        // The phase wraps: its arithmetic is unsigned, and the table index is bits 16 to 24.
        const float step = float(p->phase_step) * h;
        // The wobble adds the change of the cosine over one step, not the cosine itself, so over a
        // full swing the pushes largely cancel out. A quarter turn is 2^23, which the shift by 16
        // makes table entry 128.
        const uint32_t before = uint32_t(tvx::ftoi(float(p->phase) - step));
        const float d = kCosine.v[(uint32_t(p->phase) >> 16) & (kCosineSize - 1)] -
                        kCosine.v[(before >> 16) & (kCosineSize - 1)];
        p->velocity = CTvx_Vector(keep * p->velocity.x + fall.x + p->wobble.x * d,
                                  keep * p->velocity.y + fall.y + p->wobble.y * d,
                                  keep * p->velocity.z + fall.z + p->wobble.z * d);
        // Wrapping at 2^32 does not disturb the angle, because a full turn of 2^25 divides it
        // evenly.
        p->phase = int32_t(uint32_t(p->phase) + uint32_t(tvx::ftoi(step)));
    }
}

bool CTvx_ParticleSystem::Render(tvx::scene::DrawTarget* device, tvx::scene::PolygonSink*,
                                 tvx::scene::PolygonSink* transparent, const CTvx_Matrix& view) {
    if (map_stale_) GenerateMap();
    if (!device) return true;
    const tvx::scene::DeviceFrame frame = tvx::scene::render_services().GetDeviceFrame(device);
    previous_render_ = current_render_;
    current_render_ = frame.time;
    // The first frame has no predecessor; treating it as its own gives a step of 0 instead of the
    // whole clock.
    if (previous_render_ == 0) previous_render_ = current_render_;
    const float h = particle_seconds(current_render_ - previous_render_, time_scale_);
    frame_step_ = h;
    // Needs frame_step_ from the line above, and must come before drawing, which divides by each
    // particle's lifetime.
    KillParticles();

    // These conditions stop only the drawing; a hidden system still ages and moves its particles.
    if (particles_ && !GetHiddenFlag() && transparent && box_finite(box_)) {
        const CTvx_Matrix camera = view.Inv();
        DrawFrame f;
        f.device = device;
        f.list = transparent;
        f.view = &view;
        // The first two columns of the inverse view are the camera's axes in world coordinates,
        // which makes the squares face the viewer.
        f.right = normalised(CTvx_Vector(camera(0, 0), camera(1, 0), camera(2, 0)));
        f.up = normalised(CTvx_Vector(camera(0, 1), camera(1, 1), camera(2, 1)));
        f.texture = texture_.get() ? texture_.get() : map_.get();
        f.z_min = frame.z_clip_near;
        // The box corners are in node coordinates and need the node's matrix too; the particles
        // are in world coordinates and use the view alone.
        const CTvx_Matrix m = view * GetTransformMatrix();
        if (TestBoundBox(m, f.z_min)) {
            const bool inside = TestBoundBoxWholeInside(m, f.z_min);
            // A box wholly inside is drawn without clipping, and one partly inside only if the
            // device can clip; otherwise the system is left out for this frame.
            f.clip = !inside && frame.can_clip;
            // Without a texture or a map (one past the budget) nothing is drawn.
            if (f.texture && (inside || f.clip))
                for (const CTvx_Particle* p = particles_; p; p = p->next) draw(f, *p);
        }
    }
    // Moving after drawing means the squares are drawn at the same positions the box was built
    // from.
    move(h);
    return true;
}
