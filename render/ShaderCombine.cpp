// Combining shaders: the per-channel formulas and their batch loops.
#include "render/ShaderCombine.h"

namespace tvx::render {

// Combines packed 32-bit pixels channel by channel for the span shaders. Each DoSpans hands a
// small per-pixel formula to CombineShader::combine, which fetches the inputs and stores the
// result. The formulas work on the three low bytes and leave the top byte zero, so an alpha held
// there does not pass through them.
uint32_t multiply_add(uint32_t b, uint32_t c, uint32_t a) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        uint32_t v = ((a >> s) & 0xFF) + ((((b >> s) & 0xFF) * ((c >> s) & 0xFF)) >> 8);
        if (v > 255) v = 255;
        out |= v << s;
    }
    return out;
}

// One weight of 0 to 255 serves all three channels. The shift divides by 256, so even weight 255
// turns 200 into 199 before a is added.
uint32_t scale_add(uint32_t b, uint32_t alpha, uint32_t a) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        uint32_t v = ((a >> s) & 0xFF) + ((((b >> s) & 0xFF) * alpha) >> 8);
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
        // Rounds to nearest, with ties going to the even value: a product of 128 gives 0, while
        // 384 gives 2.
        if (r > 128 || (r == 128 && (q & 1) != 0)) ++q;
        if (q > 255) q = 255;
        out |= q << s;
    }
    return out;
}

int32_t CombineShader::GetDataSize(int32_t& words, int32_t& count) const {
    words = 0;
    count = 0;
    return 0;
}

template <int Inputs, class Fn>
void CombineShader::combine(int32_t spans, int32_t pixels, const Union32* records, Fn fn) {
    // With scratch buffers alone the pixels lie packed, so one flat loop covers the batch and the
    // span records go unread. Otherwise each run supplies its own pointers.
    if (!reference_ && scratch_only()) {
        uint32_t* out = buffer(0);
        const uint32_t* in[Inputs];
        for (int32_t i = 0; i < Inputs; ++i) in[i] = buffer(i + 1);
        for (int32_t k = 0; k < pixels; ++k) {
            uint32_t v[Inputs];
            for (int32_t i = 0; i < Inputs; ++i) v[i] = in[i][k];
            out[k] = fn(v);
        }
        return;
    }
    for_each_run<Inputs + 1>(*binding_, spans, records, [&](const RunView& run, uint32_t* const* p) {
        for (int32_t k = 0; k < run.pixels; ++k) {
            // All inputs are read before the store, so the output may share a buffer with an
            // input.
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
    combine<3>(spans, pixels, records, [](const uint32_t* v) { return multiply_add(v[0], v[1], v[2]); });
}

void CTvx_ShaderMultiplyConstAdd::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    // Captured by value, so the loop does not go back to the member for each pixel.
    const uint32_t k = k_;
    combine<2>(spans, pixels, records, [k](const uint32_t* v) { return multiply_add(v[0], k, v[1]); });
}

void CTvx_ShaderAlphaBlend::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    // The first input's top byte weights the second input; the third is added unscaled, its sum
    // clamped at 255.
    combine<3>(spans, pixels, records, [](const uint32_t* v) { return scale_add(v[1], v[0] >> 24, v[2]); });
}

void CTvx_ShaderAlphaBlendInv::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    // The weight is reversed: a top byte of 0 gives 255, and 255 gives 0, leaving only the third
    // input.
    combine<3>(spans, pixels, records,
               [](const uint32_t* v) { return scale_add(v[1], 255 - (v[0] >> 24), v[2]); });
}

void CTvx_ShaderMultiply::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    combine<2>(spans, pixels, records, [](const uint32_t* v) { return multiply_round(v[0], v[1]); });
}

void CTvx_ShaderAdd::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    combine<1>(spans, pixels, records, [](const uint32_t* v) { return v[0]; });
}

int32_t CTvx_ShaderDummy::GetDataSize(int32_t& words, int32_t& count) const {
    words = 2;
    count = 0;
    return 0;
}
