// One-pass loops for the most common chains: the colour source, the texture and the multiply-add
// (and the transparency blend) computed straight into the frame, point-sampled on batches of short
// runs and bilinear on every batch, and span by span for the filler's short affine spans (with the
// depth test in the same pass where point-sampled), with the stages' own state and arithmetic.
// Frames come out as the stage-by-stage run makes them; only the scratch buffers, which nothing
// reads after a batch, are left untouched.
#pragma once

#include <cstdint>

#include "render/Config.h"
#include "render/shaders/Shader.h"
#include "render/shaders/WideBilinear.h"

class CTvx_ShaderManager;

namespace tvx::render {

// One span's depth test as a fused loop runs it: the depth words of its pixels, and the first
// pixel's depth and the step (both truncated to integers as the depth test does).
struct DepthSpan {
    // Tested only (transparent), tested and written (opaque), or neither.
    enum class Mode { Test, TestUpdate, Ignore };
    int32_t* depth;
    float start;
    float step;
    int32_t count;
};

class FusedChain {
public:
    // Recognises the chain [Gouraud2 or Constant2 [2,3], T or B [1], MA [0,1,2,3]] and its transparent
    // form [..., MA [1,1,2,3], MCA [0,0,1]]; anything else stays unfused.
    void Detect(CTvx_Shader* const* stages, const CTvx_ShadePixelBuffer* const* bindings, int32_t count);
    bool Active() const { return kind_ != Kind::None; }
    // Runs the batch; false when this batch should go stage by stage instead.
    bool Run(int32_t spans, int32_t pixels, const Union32* records) const;
    // Whether a span of `count` pixels of an affine triangle is best shaded as soon as its depth
    // test is done, with no record in between (every run where the loops are vectors, else short
    // runs).
    bool ShadesSpan(int32_t count) const {
#if defined(__SSE2__)
        (void)count;
        return kind_ != Kind::None;
#else
        return kind_ != Kind::None && (bilinear_ || count < kShortRun);
#endif
    }
    // Shades the visible runs of one affine span as its record would: `row` is the frame at the
    // span's first pixel `start`, the interpolation line runs level through (xl, centre), and the
    // run list is the depth test's. Answers the visible pixel count.
    int32_t ShadeAffineSpan(uint32_t* row, int32_t start, float xl, float centre, const int32_t* runs,
                            int32_t run_count) const;
    // The depth test of one affine span and the shading of its visible runs in one pass, with the
    // depth results, pixels and positions of the two-pass form; answers the visible pixel count.
    using TestedSpan = int32_t (*)(const FusedChain& chain, const DepthSpan& depth, uint32_t* row, int32_t start,
                                   float xl, float centre);
    // The one-pass loop of this chain for spans of depth mode `mode` (point-sampled chains; null
    // for the others). Best for spans shorter than kShortRun.
    TestedSpan TestedSpanFor(DepthSpan::Mode mode) const;

    // The chain as the 256-bit loops take it, with its stages' planes of the current triangle.
    void DescribeWide(WideChainBatch& batch) const;

    // The recognised chain's stages and form, for loops that take its state once per triangle.
    bool IsRamp() const { return kind_ == Kind::Ramp; }
    bool IsTransparent() const { return transparent_; }
    bool IsBilinear() const { return bilinear_; }
    const CTvx_Shader* GetSource() const { return source_; }
    const CTvx_Shader* GetTexture() const { return texture_; }
    const CTvx_Shader* GetBlend() const { return blend_; }

private:
    enum class Kind { None, Ramp, Constant };
    // The whole batch through the 256-bit loop; false when those are off.
    bool run_wide(int32_t spans, const Union32* records) const;
    template <bool kRamp, bool kTransparent>
    void run(int32_t spans, const Union32* records) const;
    // The bilinear form, four pixels at a time through 128-bit vectors, for runs of any length.
    template <bool kRamp, bool kTransparent>
    void run_bilinear(int32_t spans, const Union32* records) const;
    template <bool kRamp, bool kTransparent, DepthSpan::Mode kMode>
    static int32_t tested_span(const FusedChain& chain, const DepthSpan& depth, uint32_t* row, int32_t start, float xl,
                               float centre);
    template <bool kRamp, bool kTransparent, bool kBilinear>
    int32_t affine_span(uint32_t* row, int32_t start, float xl, float centre, const int32_t* runs,
                        int32_t run_count) const;

    Kind kind_ = Kind::None;
    bool transparent_ = false;
    bool bilinear_ = false;
    CTvx_Shader* source_ = nullptr;
    CTvx_Shader* texture_ = nullptr;
    CTvx_Shader* blend_ = nullptr;
    const CTvx_ShadePixelBuffer* frame_binding_ = nullptr;
};

}  // namespace tvx::render
