// The depth test and shading of a small triangle's short affine spans in one pass, on the
// point-sampled fused chains: the triangle's ramp and texel-coordinate planes sit in the lanes of
// one vector, so that a span's start values take a few vector steps instead of a scalar line per
// plane, and the chain's state is read once per triangle instead of once per span. Positions,
// steps and pixels are those of the two-pass form.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "render/Truncate.h"
#include "render/shaders/FusedChain.h"
#include "render/shaders/PixelVectors.h"
#include "render/shaders/ShaderCombine.h"
#include "render/shaders/ShaderConstant.h"
#include "render/shaders/ShaderGouraud.h"
#include "render/shaders/ShaderTexture.h"

namespace tvx::render {

// Lane-wise plane_of: lane i of the result is plane_of(g, a0[i], a1[i], a2[i]) to the bit, since
// every lane takes the same IEEE operations in the same order.
struct Planes4 {
    __m128 gx;
    __m128 gy;
    __m128 g0;
};

inline Planes4 planes4_of(const CTvx_TriGradientCalc& g, __m128 a0, __m128 a1, __m128 a2) {
    const __m128 d1 = _mm_sub_ps(a1, a0);
    const __m128 d2 = _mm_sub_ps(a2, a0);
    Planes4 p;
    p.gx = _mm_sub_ps(_mm_mul_ps(d1, _mm_set1_ps(g.dy2_a)), _mm_mul_ps(_mm_set1_ps(g.dy1_a), d2));
    p.gy = _mm_sub_ps(_mm_mul_ps(d2, _mm_set1_ps(g.dx1_a)), _mm_mul_ps(d1, _mm_set1_ps(g.dx2_a)));
    p.g0 = _mm_sub_ps(_mm_sub_ps(a0, _mm_mul_ps(p.gx, _mm_set1_ps(g.x0))), _mm_mul_ps(p.gy, _mm_set1_ps(g.y0)));
    return p;
}

// Lane i of a 32-bit integer vector.
template <int kLane>
inline int32_t lane(__m128i v) {
    return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(kLane, kLane, kLane, kLane)));
}

template <bool kRamp, bool kTransparent, DepthSpan::Mode kMode>
class FusedShortSpans {
public:
    // Lanes: 0 depth, 1 ramp position, 2 u, 3 v.
    explicit FusedShortSpans(const FusedChain& chain)
        : texture_(static_cast<const CTvx_ShaderTexture32*>(chain.GetTexture())),
          tex_(texture_->address()),
          k_(kTransparent ? static_cast<const CTvx_ShaderMultiplyConstAdd*>(chain.GetBlend())->GetConstant() : 0) {
        if constexpr (kRamp) {
            const auto* ramp = static_cast<const RampShader*>(chain.GetSource());
            layer_ramp_ = ramp->ramp(0);
            base_ramp_ = ramp->ramp(1);
        } else {
            const auto* c = static_cast<const CTvx_ShaderConstant2*>(chain.GetSource());
            layer_colour_ = c->output(0);
            base_colour_ = c->output(1);
        }
    }

    // The values of vertex k as the stages' own triangle set-up takes them: its depth, the ramp
    // position of its cosine (read at `ramp_words`) and its texel coordinates (read at `uv_words`),
    // with vertices `stride` words apart.
    __m128 vertex(float depth, const uint32_t* ramp_words, const uint32_t* uv_words, int32_t stride, int32_t k) const {
        const float g = kRamp ? ramp_position(vertex_float(ramp_words, k * stride)) : 0.0f;
        // The point-sampling stage's coordinates carry no filter bias.
        constexpr float kBias = 0.0f;
        const float u = vertex_float(uv_words, k * stride) * texture_->u_scale() - kBias;
        const float v = vertex_float(uv_words, k * stride + 1) * texture_->v_scale() - kBias;
        return _mm_setr_ps(depth, g, u, v);
    }

    // Takes the triangle's planes; a short span's line runs level (slope 0), so the per-unit
    // change of each value along it and the integer steps of a unit pair are the triangle's.
    void set_planes(const Planes4& p, float depth_step) {
        planes_ = p;
        step_ = _mm_add_ps(p.gx, _mm_mul_ps(p.gy, _mm_setzero_ps()));
        const __m128i steps = _mm_cvttps_epi32(_mm_mul_ps(step_, _mm_set1_ps(1.0f)));
        dg_ = uint32_t(lane<1>(steps));
        du_ = uint32_t(lane<2>(steps));
        dv_ = uint32_t(lane<3>(steps));
        dz_ = uint32_t(trunc_i32(depth_step));
    }

    // Tests the `n` depth words from `depth` against depths from trunc(depth_start) on, and shades
    // the visible runs into `out`; the interpolation line runs level through (xl, centre) and the
    // first pixel lies at `pos` along it. Answers the visible pixel count.
    int32_t span(int32_t* depth, float depth_start, int32_t n, uint32_t* out, float xl, float centre, float pos) const {
        uint32_t z = uint32_t(trunc_i32(depth_start));
        const uint32_t dz = dz_;
        const auto visible = [&](int32_t k) { return kMode == DepthSpan::Mode::Ignore || int32_t(z) > depth[k]; };
        const __m128 start = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(planes_.gx, _mm_set1_ps(xl)), _mm_mul_ps(planes_.gy, _mm_set1_ps(centre))), planes_.g0);
        int32_t k = 0, shown = 0;
        while (true) {
            const int32_t begin = k;
            if (k < n && visible(k)) {
                // Each visible run starts from its own position along the line.
                const __m128i at = _mm_cvttps_epi32(_mm_add_ps(start, _mm_mul_ps(step_, _mm_set1_ps(pos))));
                uint32_t g = kRamp ? uint32_t(lane<1>(at)) : 0;
                uint32_t u = uint32_t(lane<2>(at));
                uint32_t v = uint32_t(lane<3>(at));
                do {
                    if constexpr (kMode == DepthSpan::Mode::TestUpdate) depth[k] = int32_t(z);
                    out[k] = pixel(g, u, v, out[k]);
                    g += dg_;
                    u += du_;
                    v += dv_;
                    z += dz;
                    ++k;
                } while (k < n && visible(k));
                shown += k - begin;
            }
            pos += float(k - begin);
            if (k >= n) break;
            const int32_t hidden = k;
            while (k < n && !visible(k)) {
                z += dz;
                ++k;
            }
            pos += float(k - hidden);
            if (k >= n) break;
        }
        return shown;
    }

private:
    // The texel at (u, v) times the layer colour plus the base colour at ramp position g, blended
    // over `under` when transparent.
    uint32_t pixel(uint32_t g, uint32_t u, uint32_t v, uint32_t under) const {
        uint32_t layer, base;
        if constexpr (kRamp) {
            const uint32_t idx = ramp_index(int32_t(g));
            layer = layer_ramp_[idx];
            base = base_ramp_[idx];
        } else {
            layer = layer_colour_;
            base = base_colour_;
        }
        const uint32_t colour = mul_add1(tex_.point(u, v), layer, base);
        return kTransparent ? mul_add1(under, k_, colour) : colour;
    }

    const CTvx_ShaderTexture32* texture_;
    TexelAddress tex_;
    uint32_t k_;
    const uint32_t* layer_ramp_ = nullptr;
    const uint32_t* base_ramp_ = nullptr;
    uint32_t layer_colour_ = 0;
    uint32_t base_colour_ = 0;
    Planes4 planes_{};
    __m128 step_{};
    uint32_t dg_ = 0, du_ = 0, dv_ = 0, dz_ = 0;
};

}  // namespace tvx::render

#endif
