// One-pass loop of the bump chain with one point-sampled texture layer: the light-direction look-up,
// the surface normal, their light-angle byte, the two colour tables at that byte and the layer's
// texel multiplied and added straight into the frame (then blended, when transparent), with each
// stage's own positions, steps and arithmetic, so frames come out as the stage-by-stage run makes
// them.
#pragma once

#include <cstdint>

#include "render/shaders/Shader.h"
#include "render/shaders/WideBump.h"

namespace tvx::render {

class LookupShader;

class FusedBump {
public:
    // Recognises [T [1], Dummy, T [2], Dot3 [2,1,2], AlphaLut2 [1,2,2], T [3], MA [0,3,1,2]] and its
    // transparent form [..., MA [1,3,1,2], MCA [0,0,1]], every texture point-sampled.
    void Detect(CTvx_Shader* const* stages, const CTvx_ShadePixelBuffer* const* bindings, int32_t count);
    bool Active() const { return active_; }
    // Runs the batch of `pixels` visible pixels; false when it is not this chain.
    bool Run(int32_t spans, int32_t pixels, const Union32* records) const;

    // The chain as the 256-bit loops take it, with its stages' planes of the current triangle, for
    // spans shaded one at a time: its colour pairs by angle index hold until the pixels drawn with
    // them are counted.
    void DescribeWide(WideBumpBatch& batch) const;
    // Counts `pixels` drawn with such a description towards the light-angle tables.
    void CountSpanPixels(int32_t pixels) const;

private:
    // The description for the next `pixels` pixels (the loops' choice of colour pairs counts them).
    void describe_wide(WideBumpBatch& batch, int32_t pixels) const;
    template <bool kTransparent>
    void run(int32_t spans, int32_t pixels, const Union32* records) const;

    bool active_ = false;
    bool transparent_ = false;
    const CTvx_Shader* light_ = nullptr;    // the light-direction look-up map
    const CTvx_Shader* normal_ = nullptr;   // the surface normals
    LookupShader* lookup_ = nullptr;        // the two colour tables
    const CTvx_Shader* texture_ = nullptr;  // the layer
    const CTvx_Shader* blend_ = nullptr;
    const CTvx_ShadePixelBuffer* frame_binding_ = nullptr;
};

}  // namespace tvx::render
