// Texture shaders: 16.16 texel coordinates interpolated from the vertices' (u, v), stepped in
// integers and wrapped by masks; point sampling and a 4 x 4-subtexel bilinear filter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "render/shaders/PixelVectors.h"
#include "render/shaders/Shader.h"

class CTvx_Texture;

namespace tvx::render {

constexpr std::array<std::array<uint16_t, 4>, 256> make_bimul() {
    std::array<std::array<uint16_t, 4>, 256> t{};
    for (int fu = 0; fu < 16; ++fu)
        for (int fv = 0; fv < 16; ++fv)
            t[size_t(fu * 16 + fv)] = {uint16_t((16 - fu) * (16 - fv)), uint16_t(fu * (16 - fv)),
                                       uint16_t((16 - fu) * fv), uint16_t(fu * fv)};
    return t;
}

}  // namespace tvx::render

// Weights of texels (u, v), (u + 1, v), (u, v + 1), (u + 1, v + 1) for the subtexel position
// fu x 16 + fv; every entry sums to 256.
inline constexpr std::array<std::array<uint16_t, 4>, 256> BiMul = tvx::render::make_bimul();

#if defined(__SSE2__)
namespace tvx::render {

// BiMul as 16-bit lanes: for each subtexel position the weights of (t00, t10) and of (t01, t11),
// each repeated over a texel's four bytes.
struct BiMulLanes {
    __m128i first[256];
    __m128i second[256];
    BiMulLanes();
};
const BiMulLanes& bimul_lanes();

}  // namespace tvx::render
#endif

namespace tvx::render {

// Where the texels of 16.16 coordinates lie: the wrap masks of a texture with power-of-two
// addressing (arithmetic shifts, so coordinates wrap both ways).
struct TexelAddress {
    const uint32_t* texels;
    uint32_t width;
    uint32_t u_mask;
    uint32_t v_mask;
    int32_t v_shift;

    uint32_t point(uint32_t u, uint32_t v) const {
        return texels[(uint32_t(int32_t(u) >> 16) & u_mask) | (uint32_t(int32_t(v) >> v_shift) & v_mask)];
    }
#if defined(__SSE2__)
    // The bilinear filter of texels t00, t10, t01, t11 with the BiMul row w, before its last step:
    // 16-bit lanes holding per byte w00 t00 + w01 t01 in the low half and w10 t10 + w11 t11 in the
    // high half. The two halves added and shifted right by 8 give the filtered channels (every
    // partial sum and the total stay below 65,536 because the weights sum to 256).
    static __m128i weigh(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t w, const BiMulLanes& lanes) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i a = _mm_unpacklo_epi8(words2(t00, t10), zero);
        const __m128i b = _mm_unpacklo_epi8(words2(t01, t11), zero);
        return _mm_add_epi16(_mm_mullo_epi16(a, lanes.first[w]), _mm_mullo_epi16(b, lanes.second[w]));
    }
    // weigh() of the texels t00, t10 = row0[0], row0[1] and t01, t11 = row1[0], row1[1].
    static __m128i weigh_pairs(const uint32_t* row0, const uint32_t* row1, uint32_t w, const BiMulLanes& lanes) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0)), zero);
        const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1)), zero);
        return _mm_add_epi16(_mm_mullo_epi16(a, lanes.first[w]), _mm_mullo_epi16(b, lanes.second[w]));
    }
    // The same at 16.16 coordinates (u, v).
    __m128i bilinear_terms(uint32_t u, uint32_t v, const BiMulLanes& lanes) const {
        const uint32_t iu = uint32_t(int32_t(u) >> 16) & u_mask;
        const uint32_t iv = uint32_t(int32_t(v) >> v_shift) & v_mask;
        const uint32_t iu1 = (iu + 1) & u_mask;
        const uint32_t iv1 = (iv + width) & v_mask;
        return weigh(texels[iu | iv], texels[iu1 | iv], texels[iu | iv1], texels[iu1 | iv1],
                     ((u >> 12) & 15) * 16 + ((v >> 12) & 15), lanes);
    }
    // The four texel indices (t00, t10, t01, t11) and the BiMul row of four pixels at once, the
    // pixels' coordinates in the lanes of u and v; the same integer steps as bilinear_terms.
    void bilinear_indices4(__m128i u, __m128i v, __m128i (&index)[4], __m128i& row) const {
        const __m128i um = _mm_set1_epi32(int32_t(u_mask));
        const __m128i vm = _mm_set1_epi32(int32_t(v_mask));
        const __m128i iu = _mm_and_si128(_mm_srai_epi32(u, 16), um);
        const __m128i iv = _mm_and_si128(_mm_sra_epi32(v, _mm_cvtsi32_si128(v_shift)), vm);
        const __m128i iu1 = _mm_and_si128(_mm_add_epi32(iu, _mm_set1_epi32(1)), um);
        const __m128i iv1 = _mm_and_si128(_mm_add_epi32(iv, _mm_set1_epi32(int32_t(width))), vm);
        index[0] = _mm_or_si128(iu, iv);
        index[1] = _mm_or_si128(iu1, iv);
        index[2] = _mm_or_si128(iu, iv1);
        index[3] = _mm_or_si128(iu1, iv1);
        const __m128i f = _mm_set1_epi32(15);
        row = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(u, 12), f), 4), _mm_and_si128(_mm_srli_epi32(v, 12), f));
    }
#endif
};

}  // namespace tvx::render

class CTvx_ShaderTexture : public CTvx_Shader {
public:
    virtual void SetupTexture(CTvx_Texture* texture) = 0;
};

// [out]: out <- the texel word (alpha byte included) at the wrapped integer coordinates.
class CTvx_ShaderTexture32 : public CTvx_ShaderTexture {
public:
    CTvx_ShaderTexture32();
    // A texture without texels, with a side of 0 or a side above 65,536 is sampled as one zero
    // texel. Other sides address with the largest power of two not above them.
    void SetupTexture(CTvx_Texture* texture) override;
    void InitTriangle(const CTvx_TriGradientCalc& g, const uint32_t* values) override;
    int32_t GetDataSize(int32_t& words, int32_t& count) const override;
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;

    // For loops that fuse this stage with others: the point sample at 16.16 coordinates (u, v).
    uint32_t point(uint32_t u, uint32_t v) const { return address().point(u, v); }
    // The texel addressing as a value, which loops keep in registers while they store pixels.
    tvx::render::TexelAddress address() const { return {texels_, width_, u_mask_, v_mask_, v_shift_}; }
#if defined(__SSE2__)
    __m128i bilinear_terms(uint32_t u, uint32_t v, const tvx::render::BiMulLanes& lanes) const {
        return address().bilinear_terms(u, v, lanes);
    }
#endif
    const tvx::render::Plane& u_plane() const { return u_; }
    // The factors that turn a vertex's texture coordinates into 16.16 texel coordinates.
    float u_scale() const { return u_scale_; }
    float v_scale() const { return v_scale_; }
    const tvx::render::Plane& v_plane() const { return v_; }

protected:
    // Texel coordinates of the vertices shifted by `bias` (the bilinear form centres its filter).
    void init_planes(const CTvx_TriGradientCalc& g, const uint32_t* values, float bias);
    template <bool kBilinear, bool kFast>
    void sample(int32_t spans, const Union32* records);

    const uint32_t* texels_;
    uint32_t width_ = 1;
    uint32_t u_mask_ = 0;
    uint32_t v_mask_ = 0;
    int32_t v_shift_ = 16;
    float u_scale_ = 65536.0f;
    float v_scale_ = 65536.0f;
    tvx::render::Plane u_{};
    tvx::render::Plane v_{};
};

// [out]: the four neighbouring texels weighted by the subtexel position; alpha from the first.
class CTvx_ShaderTexture32bilinear : public CTvx_ShaderTexture32 {
public:
    CTvx_ShaderTexture32bilinear() = default;
    void InitTriangle(const CTvx_TriGradientCalc& g, const uint32_t* values) override;
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
};
