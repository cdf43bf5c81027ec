// The particle system ("PSYS"): a scene node that emits point particles from its own pose, moves
// them under speed, gravity, friction and a sideways wobble, fades them through a colour ramp over
// their lifetime and draws each as a camera-facing textured square.
#pragma once

#include "fileformat/math/BoundBox.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"
#include "scene/nodes/Node.h"
#include "scene/textures/TextureLink.h"
#include "scene/WorldBudget.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tvx::scene {
// How the first refusal names the particle systems' shares, and what becomes of what is left out.
inline constexpr const char* kParticlesWhat = "particles";
inline constexpr const char* kParticlesLeftOut = "particle systems past it emit fewer particles or none";
}  // namespace tvx::scene

// One live particle, in world coordinates.
class CTvx_Particle {
public:
    virtual ~CTvx_Particle() = default;

    CTvx_Vector position{0.0f, 0.0f, 0.0f};
    float size = 0.0f;  // half side of its square
    float age = 0.0f;   // seconds of particle time
    CTvx_Particle* next = nullptr;
    CTvx_Vector velocity{0.0f, 0.0f, 0.0f};
    CTvx_Vector wobble{0.0f, 0.0f, 0.0f};
    int32_t phase = 0;       // 2^25 per full turn
    int32_t phase_step = 0;  // per second, same unit
    float spare = 1.0f;      // set at birth, never read
    float ttl = 0.0f;
};

class CTvx_Texture;

class CTvx_ParticleSystem : public CTvx_Node {
public:
    static constexpr int kRampSize = 64;
    static constexpr int kMapSide = 128;
    static constexpr int kCosineSize = 512;

    // The default parameters, stopped, without particles.
    CTvx_ParticleSystem();
    // Deletes every particle.
    ~CTvx_ParticleSystem() override;

    // The "PSYS" record: "NODE" and the parameter record, read until the parameters or "END ";
    // other tags are skipped. False only without a reader.
    bool Load(CTvx_HunkFile* file) override;
    // "NODE" and the parameters in the layout Load reads.
    bool Save(CTvx_HunkFile* file) override;
    // Texture binding: the system finds the world texture named like its texture name on its own
    // 1000 or 1006, and takes a texture of that name that loads, changes or arrives later.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    bool GetBoundBox(CTvx_BoundBox& box) override;
    CTvx_BoundBox* GetBoundBox() override { return &box_; }
    // Emits the particles due since the last emission and boxes the particles in node coordinates.
    void Transform() override;
    // Ages the particles by the device's time, draws the living into `transparent` and moves them.
    bool Render(tvx::scene::DrawTarget* device, tvx::scene::PolygonSink* opaque,
                tvx::scene::PolygonSink* transparent, const CTvx_Matrix& view) override;
    // Whether some part of the box may lie in the view volume of the frame matrix m (no plane has
    // all eight corners outside); whether all of it does.
    virtual bool TestBoundBox(const CTvx_Matrix& m, float z_min);
    virtual bool TestBoundBoxWholeInside(const CTvx_Matrix& m, float z_min);
    // Writes the 128 x 128 round particle map, faded by Alpha.
    void GenerateMap();
    CTvx_Texture* GetMap() const { return map_.get(); }

    // Begins emission from the node's current pose.
    void Start();
    // Ends emission; living particles live on.
    void Stop() { emitting_ = 0; }
    // Removes every particle at the next ageing pass.
    void Kill() { kill_request_ = 1; }
    // The ageing pass on its own: particles age by the last frame step and leave at the end of
    // their lifetime, or all at once on a kill request, which the empty list clears.
    void KillParticles();
    int32_t GetLiveParticleCount() const { return live_; }
    bool IsEmitting() const { return emitting_ != 0; }
    bool IsKillRequested() const { return kill_request_ != 0; }
    // The newest batch first.
    const CTvx_Particle* GetFirstParticle() const { return particles_; }
    const CTvx_Matrix& GetPreviousEmitterMatrix() const { return previous_emitter_; }

    float GetTTL() const { return ttl_; }
    void SetTTL(float v) { ttl_ = v; }
    float GetOscillateDelta() const { return oscillate_delta_; }
    void SetOscillateDelta(float v) { oscillate_delta_ = v; }
    float GetOscillateAmplitude() const { return oscillate_amplitude_; }
    void SetOscillateAmplitude(float v) { oscillate_amplitude_ = v; }
    float GetEmitAngle1() const { return emit_angle1_; }
    void SetEmitAngle1(float v) { emit_angle1_ = v; }
    float GetEmitAngle2() const { return emit_angle2_; }
    void SetEmitAngle2(float v) { emit_angle2_ = v; }
    float GetSpeedRange() const { return speed_range_; }
    void SetSpeedRange(float v) { speed_range_ = v; }
    float GetSpeed() const { return speed_; }
    void SetSpeed(float v) { speed_ = v; }
    float GetParticleSize() const { return particle_size_; }
    void SetParticleSize(float v) { particle_size_ = v; }
    float GetBirthRate() const { return birth_rate_; }
    void SetBirthRate(float v) { birth_rate_ = v; }
    float GetGravity() const { return gravity_; }
    void SetGravity(float v) { gravity_ = v; }
    float GetSpread() const { return spread_; }
    void SetSpread(float v) { spread_ = v; }
    float GetFriction() const { return friction_; }
    void SetFriction(float v) { friction_ = v; }
    // The factor from wall-clock time to particle time.
    float GetTimeScale() const { return time_scale_; }
    void SetTimeScale(float v) { time_scale_ = v; }
    float GetAlpha() const { return alpha_; }
    // A changed opacity makes the generated particle map stale.
    void SetAlpha(float v);
    bool IsMapStale() const { return map_stale_ != 0; }
    // 64 colours 0x00RRGGBB, birth first.
    const int32_t* GetColors() const { return ramp_; }
    void SetColors(const int32_t* colors);
    CTvx_Vector GetDownVector() const { return down_; }
    // Stored normalised.
    void SetDownVector(const CTvx_Vector& v);
    const char* GetTextureName() const { return texture_name_ ? texture_name_->c_str() : nullptr; }
    // Stores a copy and looks the texture up again; null is ignored.
    void SetTextureName(const char* name);
    // The world texture drawn instead of the particle map (not owned; cleared when it is deleted).
    CTvx_Texture* GetTexture() const { return texture_.get(); }
    void SetTexture(CTvx_Texture* texture) { texture_.set(texture); }
    CTvx_Node* GetGroundNode() const { return ground_; }
    void SetGroundNode(CTvx_Node* node) { ground_ = node; }
    // The particle time of the current frame, in seconds.
    float GetFrameStep() const { return frame_step_; }

protected:
    // Takes a new particle at the head of the list (the newest batch comes first) and counts it.
    void AddParticle(CTvx_Particle* p);

private:
    struct DrawFrame;

    void delete_particles();
    void read_parameters(CTvx_HunkFile& file);
    // Emission: the particles due since the last emission, spread over the path of the emitter.
    void create_particles();
    // A particle from the pool (a recycled one first), or null at the cap.
    CTvx_Particle* acquire();
    void release(CTvx_Particle* p);
    void offer(CTvx_Container* texture);
    // The budget of the world whose tree holds the system, or none.
    std::shared_ptr<tvx::scene::WorldBudget> budget() const;
    void draw(DrawFrame& f, const CTvx_Particle& p) const;
    void move(float h);

    int32_t ramp_[kRampSize];
    float ttl_ = 1.1f;
    float oscillate_delta_ = 1.25664f;
    float oscillate_amplitude_ = 0.03f;
    float emit_angle1_ = 0.0f;
    float emit_angle2_ = 0.2616667f;
    float speed_range_ = 3.6000001f;
    float speed_ = 4.5f;
    float particle_size_ = 0.15f;
    float birth_rate_ = 250.0f;
    float gravity_ = 1.0f;
    float spread_ = 0.07f;
    float friction_ = 1.0f;
    float alpha_ = 0.0f;
    float time_scale_ = 1.0f;

    CTvx_Matrix previous_emitter_;
    CTvx_Particle* particles_ = nullptr;
    int32_t live_ = 0;
    CTvx_Vector down_{0.0f, -1.0f, 0.0f};
    uint8_t emitting_ = 0;
    uint8_t kill_request_ = 0;
    float frame_step_ = 0.0f;
    uint8_t map_stale_ = 1;
    CTvx_Node* ground_ = nullptr;
    std::optional<std::string> texture_name_;

    CTvx_BoundBox box_;
    uint32_t previous_render_ = 0;
    uint32_t current_render_ = 0;
    uint32_t last_emission_ = 0;
    std::unique_ptr<CTvx_Texture> map_;
    tvx::scene::TextureLink texture_;
    // Recycled particles and how many particles the system holds in all (live and recycled).
    CTvx_Particle* free_ = nullptr;
    int32_t held_ = 0;
    // The world budget's shares of the particle map and of the particles held.
    tvx::scene::BudgetShare map_share_{tvx::scene::WorldBudget::Pool::kMemory, tvx::scene::kParticlesWhat,
                                       tvx::scene::kParticlesLeftOut};
    tvx::scene::BudgetShare particle_share_{tvx::scene::WorldBudget::Pool::kMemory, tvx::scene::kParticlesWhat,
                                            tvx::scene::kParticlesLeftOut};
};

void* _TvxHiddenCTvx_ParticleSystemFactory();
