// Combining shaders: per-channel multiply-adds, blends and copies between span buffers, and the
// stage that only consumes vertex data.
#pragma once

#include "render/shaders/Shader.h"

namespace tvx::render {

// Per channel (blue, green, red) min(255, A + floor(B x C / 256)); the top byte is 0.
inline uint32_t multiply_add(uint32_t b, uint32_t c, uint32_t a) {
    uint32_t x0 = (a & 0xFF) + (((b & 0xFF) * (c & 0xFF)) >> 8);
    uint32_t x1 = ((a >> 8) & 0xFF) + ((((b >> 8) & 0xFF) * ((c >> 8) & 0xFF)) >> 8);
    uint32_t x2 = ((a >> 16) & 0xFF) + ((((b >> 16) & 0xFF) * ((c >> 16) & 0xFF)) >> 8);
    x0 = x0 > 255 ? 255 : x0;
    x1 = x1 > 255 ? 255 : x1;
    x2 = x2 > 255 ? 255 : x2;
    return x0 | x1 << 8 | x2 << 16;
}
// The same with one 8-bit factor for all three channels.
uint32_t scale_add(uint32_t b, uint32_t alpha, uint32_t a);
// Per channel B x C / 256 rounded to the nearest integer, ties to even.
uint32_t multiply_round(uint32_t b, uint32_t c);

// A stage of `Inputs` inputs and one output whose per-pixel result depends only on them.
class CombineShader : public CTvx_Shader {
public:
    int32_t GetDataSize(int32_t& words, int32_t& count) const override;

protected:
    // `fn` is the per-pixel formula of the reference path; `kernel(out, in, n)` does n pixels of
    // contiguous buffers at once on the specialised path.
    template <int Inputs, class Fn, class Kernel>
    void combine(int32_t spans, int32_t pixels, const Union32* records, Fn fn, Kernel kernel);
};

// Contiguous-buffer kernels with the formulas above, four pixels at a time where the machine has
// 128-bit integer vectors. `in` holds the inputs in moniker order.
void multiply_add_n(uint32_t* out, const uint32_t* const* in, int32_t n);
void multiply_const_add_n(uint32_t* out, const uint32_t* const* in, uint32_t k, int32_t n);
template <bool kInverse>
void alpha_blend_n(uint32_t* out, const uint32_t* const* in, int32_t n);

}  // namespace tvx::render

// [out, B, C, A]: per channel out = min(255, A + floor(B x C / 256)).
class CTvx_ShaderMultiplyAdd : public tvx::render::CombineShader {
public:
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
};

// [out, B, A]: per channel out = min(255, A + floor(B x k / 256)), k the constant's matching byte.
class CTvx_ShaderMultiplyConstAdd : public tvx::render::CombineShader {
public:
    void SetConstant(uint32_t k) { k_ = k; }
    uint32_t GetConstant() const { return k_; }
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;

private:
    uint32_t k_ = 0;
};

// [out, S, B, A]: per channel out = min(255, A + floor(B x alpha / 256)), alpha = S >> 24.
class CTvx_ShaderAlphaBlend : public tvx::render::CombineShader {
public:
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
};

// [out, S, B, A]: as the alpha blend with alpha = 255 - (S >> 24).
class CTvx_ShaderAlphaBlendInv : public tvx::render::CombineShader {
public:
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
};

// [out, B, C]: per channel B x C / 256 rounded to nearest, ties to even.
class CTvx_ShaderMultiply : public tvx::render::CombineShader {
public:
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
};

// [out, in]: a copy.
class CTvx_ShaderAdd : public tvx::render::CombineShader {
public:
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
};

// []: consumes two words of vertex data (the zero pair of bump vertices) and shades nothing.
class CTvx_ShaderDummy : public CTvx_Shader {
public:
    void DoSpans(int32_t, int32_t, const Union32*) override {}
    int32_t GetDataSize(int32_t& words, int32_t& count) const override;
};
