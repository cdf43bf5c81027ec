// Gouraud shaders: a 16.16 position into 256-entry colour ramps, interpolated from the vertices'
// diffuse cosines and stepped in integers along each run.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/Truncate.h"
#include "render/shaders/Shader.h"
#include "render/shaders/WideLanes.h"
#include "scene/materials/LightTables.h"

namespace tvx::render {

// The first two ramps side by side in 16-bit lanes, as the fused loops multiply with them: entry i
// of `layer` holds the bytes of layer[i] each shifted up by 8 (so that a high-half multiply by a
// widened byte gives the floor of their product over 256), entry i of `base` the bytes of base[i];
// the lanes of the top bytes are 0. `base` follows `layer` directly, so one pointer reaches both.
// `both` holds the same entries side by side, layer i at 2i and base i at 2i + 1, so that the
// 256-bit loops read an entry's two colours in one 16-byte load.
struct RampPairs {
    alignas(16) uint64_t layer[kRampEntries];
    uint64_t base[kRampEntries];
    alignas(16) uint64_t both[2 * kRampEntries];
};

// A zero ramp for stages handed no table, so that a missing table reads black.
extern const uint32_t kBlackRamp[kRampEntries];

// Ramps of up to three outputs read at one interpolated ramp position.
class RampShader : public CTvx_Shader {
public:
    void InitTriangle(const CTvx_TriGradientCalc& g, const uint32_t* values) override;
    int32_t GetDataSize(int32_t& words, int32_t& count) const override;

    // For loops that fuse this stage with the ones after it.
    const Plane& plane() const { return plane_; }
    const uint32_t* ramp(int32_t output) const { return ramps_[output]; }
    int32_t outputs() const { return outputs_; }
    // Ramps 0 and 1 as RampPairs, built on the first call after the ramps were set: a group of
    // triangles sets its ramps once, and a ramp's contents may change between groups in place.
    const RampPairs& pairs() const {
        if (pairs_stale_) build_pairs();
        return pairs_;
    }

protected:
    explicit RampShader(int32_t outputs) : outputs_(outputs) {}
    void set_ramp(int32_t output, const uint32_t* ramp);
    void shade(int32_t spans, const Union32* records);

private:
    template <int N, bool kFast>
    void shade_n(int32_t spans, const Union32* records);
    void build_pairs() const;

    const uint32_t* ramps_[3] = {kBlackRamp, kBlackRamp, kBlackRamp};
    mutable RampPairs pairs_{};
    mutable bool pairs_stale_ = true;
    Plane plane_{};
    int32_t outputs_;
};

// The widening of a light-angle table entry to a ramp position: the table's 16-bit entry scaled to
// 0..256 in 16.16, and half an entry.
constexpr float kRampPositionScale = 256.001953125f;
constexpr float kRampPositionHalf = 128.0f;

// The ramp position of a diffuse cosine c: the light-angle table at trunc(c x kCosineSteps), widened
// to 16.16 with half an entry added. A cosine of 1 lands on (or, after float rounding, just at) the
// end of the ramp; the shaders read entry 255 there.
inline float ramp_position(float cosine) {
    return float(ACosInv[scene::tables::acos_inv_index(trunc_i32(cosine * scene::tables::kCosineScale))]) *
               kRampPositionScale +
           kRampPositionHalf;
}

#if defined(__SSE2__)
// ramp_position of lanes 0..2 (lane 3 answers 0), each with the scalar form's operations: the
// vector truncation also answers the most negative integer for NaN and overflow, and a saturating
// pack to 16 bits keeps every index on its side of the table's ends before the clamp.
inline __m128 ramp_positions3(__m128 cosines) {
    __m128i i = _mm_cvttps_epi32(_mm_mul_ps(cosines, _mm_set1_ps(scene::tables::kCosineScale)));
    i = _mm_packs_epi32(i, i);
    i = _mm_min_epi16(_mm_max_epi16(i, _mm_setzero_si128()), _mm_set1_epi16(int16_t(scene::tables::kCosineSteps)));
    const __m128i a = _mm_setr_epi32(ACosInv[_mm_extract_epi16(i, 0)], ACosInv[_mm_extract_epi16(i, 1)],
                                     ACosInv[_mm_extract_epi16(i, 2)], 0);
    return _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(a), _mm_set1_ps(kRampPositionScale)), _mm_set1_ps(kRampPositionHalf));
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// ramp_position of eight lanes, for processors with AVX2: the truncation's most negative integer
// (NaN, overflow) and every other index below the table clamp to its first entry, those above it
// to its last, as the scalar form's clamp does.
TVX_AVX2 __m256 ramp_positions8(__m256 cosines) {
    const __m256i index = _mm256_min_epi32(
        _mm256_max_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(cosines, _mm256_set1_ps(scene::tables::kCosineScale))),
                         _mm256_setzero_si256()),
        _mm256_set1_epi32(scene::tables::kCosineSteps));
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    const __m256i entry = _mm256_setr_epi32(ACosInv[at[0]], ACosInv[at[1]], ACosInv[at[2]], ACosInv[at[3]],
                                            ACosInv[at[4]], ACosInv[at[5]], ACosInv[at[6]], ACosInv[at[7]]);
    return _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(entry), _mm256_set1_ps(kRampPositionScale)),
                         _mm256_set1_ps(kRampPositionHalf));
}
#endif

// A ramp index from a 16.16 position; positions that interpolation pushes beyond either end read
// the end entries.
// The entry of a position's integer part i (|i| < 2^15): outside 0..255, ~i >> 24 (unsigned) is 0
// for i < 0 and 255 for i > 255, so one compare and no constants held in registers.
inline uint32_t ramp_entry(int32_t i) {
    static_assert(kRampEntries == 256);
    return uint32_t(i) > uint32_t(kRampEntries - 1) ? uint32_t(~i) >> 24 : uint32_t(i);
}
inline uint32_t ramp_index(int32_t g) { return ramp_entry(g >> 16); }

}  // namespace tvx::render

// [out]: out <- base[g >> 16].
class CTvx_ShaderGouraud1 : public tvx::render::RampShader {
public:
    CTvx_ShaderGouraud1() : RampShader(1) {}
    void Init(const uint32_t* base) { set_ramp(0, base); }
    using CTvx_Shader::Init;
    void DoSpans(int32_t spans, int32_t, const Union32* records) override { shade(spans, records); }
};

// [o0, o1]: o0 <- layer0, o1 <- base, at the same position.
class CTvx_ShaderGouraud2 : public tvx::render::RampShader {
public:
    CTvx_ShaderGouraud2() : RampShader(2) {}
    void Init(const uint32_t* base, const uint32_t* layer0) {
        set_ramp(0, layer0);
        set_ramp(1, base);
    }
    using CTvx_Shader::Init;
    void DoSpans(int32_t spans, int32_t, const Union32* records) override { shade(spans, records); }
};

// [o0, o1, o2]: o0 <- layer0, o1 <- base, o2 <- layer1.
class CTvx_ShaderGouraud3 : public tvx::render::RampShader {
public:
    CTvx_ShaderGouraud3() : RampShader(3) {}
    void Init(const uint32_t* base, const uint32_t* layer0, const uint32_t* layer1) {
        set_ramp(0, layer0);
        set_ramp(1, base);
        set_ramp(2, layer1);
    }
    using CTvx_Shader::Init;
    void DoSpans(int32_t spans, int32_t, const Union32* records) override { shade(spans, records); }
};
