// Combining shaders: the per-channel formulas and their batch loops.
#include "render/shaders/ShaderCombine.h"

#include "render/shaders/PixelVectors.h"

namespace tvx::render {

// A full alpha still scales by 255/256: with b = 255 and alpha = 255 the product adds 65025 >> 8 =
// 254, not 255. An alpha of 0 leaves the colour bytes of a unchanged.
uint32_t scale_add(uint32_t b, uint32_t alpha, uint32_t a) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        uint32_t v = ((a >> s) & 0xFF) + ((((b >> s) & 0xFF) * alpha) >> 8);
        // The clamp must come before the shift, or a carry would spill into the next channel: a =
        // 200, b = 200, alpha = 128 gives 200 + 100 = 300, stored as 255.
        if (v > 255) v = 255;
        out |= v << s;
    }
    return out;
}

uint32_t multiply_round(uint32_t b, uint32_t c) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const uint32_t x = ((b >> s) & 0xFF) * ((c >> s) & 0xFF);
        uint32_t q = x >> 8;
        const uint32_t r = x & 0xFF;
        // The low byte r is the fraction in 256ths, so 128 is an exact tie and goes to the even
        // neighbour: x = 384 (1.5) becomes 2, while x = 640 (2.5) stays 2.
        if (r > 128 || (r == 128 && (q & 1) != 0)) ++q;
        if (q > 255) q = 255;
        out |= q << s;
    }
    return out;
}

// Combining stages take everything from their input buffers, so they ask for no vertex words, and
// the 0 returned does not request InitTriangle as the ramp stages do.
int32_t CombineShader::GetDataSize(int32_t& words, int32_t& count) const {
    words = 0;
    count = 0;
    return 0;
}

namespace {

#if defined(__SSE2__)
// The top byte of each pixel copied into its three colour bytes.
inline __m128i spread_alpha(__m128i s) {
    // The logical shift leaves zeros above the alpha, so the result's top byte is 0: 0x80123456
    // becomes 0x00808080.
    const __m128i a = _mm_srli_epi32(s, 24);
    return _mm_or_si128(a, _mm_or_si128(_mm_slli_epi32(a, 8), _mm_slli_epi32(a, 16)));
}
#endif

}  // namespace

void multiply_add_n(uint32_t* out, const uint32_t* const* in, int32_t n) {
    const uint32_t *b = in[0], *c = in[1], *a = in[2];
    int32_t k = 0;
#if defined(__SSE2__)
    // Whole groups of four go through the vectors and k carries on into the scalar loop: for n =
    // 10, pixels 0..7 are done here and 8 and 9 below. Both forms must agree exactly, or a pixel's
    // colour would depend on its place in the batch.
    for (; k + 4 <= n; k += 4) store4(out + k, mul_add4(load4(b + k), load4(c + k), load4(a + k)));
#endif
    for (; k < n; ++k) out[k] = multiply_add(b[k], c[k], a[k]);
}

// The constant takes the place of C, so the addend is the second input here, not the third.
void multiply_const_add_n(uint32_t* out, const uint32_t* const* in, uint32_t k_word, int32_t n) {
    const uint32_t *b = in[0], *a = in[1];
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(int32_t(k_word));
    for (; k + 4 <= n; k += 4) store4(out + k, mul_add4(load4(b + k), c, load4(a + k)));
#endif
    for (; k < n; ++k) out[k] = multiply_add(b[k], k_word, a[k]);
}

template <bool kInverse>
void alpha_blend_n(uint32_t* out, const uint32_t* const* in, int32_t n) {
    const uint32_t *s = in[0], *b = in[1], *a = in[2];
    int32_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
        __m128i sv = load4(s + k);
        // 255 - alpha is the complement of the top byte.
        if (kInverse) sv = _mm_xor_si128(sv, _mm_set1_epi32(-1));
        // The inversion flips all four bytes, but only the top one survives spread_alpha: an alpha
        // of 64 becomes 191.
        store4(out + k, mul_add4(load4(b + k), spread_alpha(sv), load4(a + k)));
    }
#endif
    for (; k < n; ++k) out[k] = scale_add(b[k], kInverse ? 255 - (s[k] >> 24) : s[k] >> 24, a[k]);
}

// The header only declares the template, so these instantiations provide the two forms that other
// source files can link to.
template void alpha_blend_n<false>(uint32_t*, const uint32_t* const*, int32_t);
template void alpha_blend_n<true>(uint32_t*, const uint32_t* const*, int32_t);

// Chooses among three routes that must give the same pixels: the kernel over the whole batch, the
// kernel per run, or fn per pixel when reference_ is set.
template <int Inputs, class Fn, class Kernel>
void CombineShader::combine(int32_t spans, int32_t pixels, const Union32* records, Fn fn, Kernel kernel) {
    // With scratch buffers alone the batch is one packed array per buffer, so span boundaries and
    // records don't matter.
    if (!reference_ && scratch_only()) {
        const uint32_t* in[Inputs];
        // Buffer 0 is the output, so input i sits at moniker position i + 1.
        for (int32_t i = 0; i < Inputs; ++i) in[i] = buffer(i + 1);
        kernel(buffer(0), in, pixels);
        return;
    }
    if (!reference_) {
        // Otherwise the kernel is called once per run, with pointers that for_each_run supplies
        // for that run's pixels.
        for_each_run<Inputs + 1>(*binding_, spans, records, [&](const RunView& run, uint32_t* const* p) {
            const uint32_t* in[Inputs];
            for (int32_t i = 0; i < Inputs; ++i) in[i] = p[i + 1];
            kernel(p[0], in, run.pixels);
        });
        return;
    }
    for_each_run<Inputs + 1>(*binding_, spans, records, [&](const RunView& run, uint32_t* const* p) {
        for (int32_t k = 0; k < run.pixels; ++k) {
            // All inputs are read before the output is written, so a stage may write to the same
            // buffer it reads from.
            uint32_t v[Inputs];
            for (int32_t i = 0; i < Inputs; ++i) v[i] = p[i + 1][k];
            p[0][k] = fn(v);
        }
    });
}

}  // namespace tvx::render

using tvx::render::multiply_add;
using tvx::render::multiply_round;
using tvx::render::scale_add;

void CTvx_ShaderMultiplyAdd::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    combine<3>(
        spans, pixels, records, [](const uint32_t* v) { return multiply_add(v[0], v[1], v[2]); },
        [](uint32_t* out, const uint32_t* const* in, int32_t n) { tvx::render::multiply_add_n(out, in, n); });
}

void CTvx_ShaderMultiplyConstAdd::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    // The lambdas capture this copy by value, so the loops don't reach back through the object for
    // the constant.
    const uint32_t k = k_;
    combine<2>(
        spans, pixels, records, [k](const uint32_t* v) { return multiply_add(v[0], k, v[1]); },
        [k](uint32_t* out, const uint32_t* const* in, int32_t n) { tvx::render::multiply_const_add_n(out, in, k, n); });
}

void CTvx_ShaderAlphaBlend::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    // Input 0 supplies only its top byte; inputs 1 and 2 are the scaled colour and the addend,
    // hence the changed argument order.
    combine<3>(
        spans, pixels, records, [](const uint32_t* v) { return scale_add(v[1], v[0] >> 24, v[2]); },
        [](uint32_t* out, const uint32_t* const* in, int32_t n) { tvx::render::alpha_blend_n<false>(out, in, n); });
}

void CTvx_ShaderAlphaBlendInv::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    combine<3>(
        spans, pixels, records, [](const uint32_t* v) { return scale_add(v[1], 255 - (v[0] >> 24), v[2]); },
        [](uint32_t* out, const uint32_t* const* in, int32_t n) { tvx::render::alpha_blend_n<true>(out, in, n); });
}

void CTvx_ShaderMultiply::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    combine<2>(
        spans, pixels, records, [](const uint32_t* v) { return multiply_round(v[0], v[1]); },
        [](uint32_t* out, const uint32_t* const* in, int32_t n) {
            // Uses the reference formula itself, so there is no separate vector form to keep in
            // step.
            for (int32_t k = 0; k < n; ++k) out[k] = multiply_round(in[0][k], in[1][k]);
        });
}

void CTvx_ShaderAdd::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    combine<1>(
        spans, pixels, records, [](const uint32_t* v) { return v[0]; },
        [](uint32_t* out, const uint32_t* const* in, int32_t n) {
            // Copies the whole word, top byte included, whereas the multiply and blend stages
            // clear it.
            for (int32_t k = 0; k < n; ++k) out[k] = in[0][k];
        });
}

int32_t CTvx_ShaderDummy::GetDataSize(int32_t& words, int32_t& count) const {
    // The words must be reported even though DoSpans is empty, since this count is the stage's
    // whole effect.
    words = 2;
    count = 0;
    return 0;
}
