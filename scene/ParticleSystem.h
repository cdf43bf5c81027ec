// The particle system ("PSYS"): a scene node that emits point particles from its own pose and
// fades them through a colour ramp over their lifetime. This form holds its parameters, its
// particle list and its emission state; emitting, ageing and drawing come with its records.
#pragma once

#include "fileformat/Matrix.h"
#include "fileformat/Vector.h"
#include "scene/Node.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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
    float ttl = 0.0f;
};

class CTvx_ParticleSystem : public CTvx_Node {
public:
    static constexpr int kRampSize = 64;

    // The default parameters, stopped, without particles.
    CTvx_ParticleSystem();
    // Deletes every particle.
    ~CTvx_ParticleSystem() override;

    // The "PSYS" record: "NODE" and the parameter record, read until the parameters or "END ";
    // other tags are skipped. False only without a reader.
    bool Load(CTvx_HunkFile* file) override;
    // "NODE" and the parameters in the layout Load reads.
    bool Save(CTvx_HunkFile* file) override;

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
    CTvx_Node* GetGroundNode() const { return ground_; }
    void SetGroundNode(CTvx_Node* node) { ground_ = node; }
    // The particle time of the current frame, in seconds.
    float GetFrameStep() const { return frame_step_; }

protected:
    // Takes a new particle at the head of the list (the newest batch comes first) and counts it.
    void AddParticle(CTvx_Particle* p);

private:
    void delete_particles();
    void read_parameters(CTvx_HunkFile& file);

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
};
