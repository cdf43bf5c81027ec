// The fused point-sampled and bilinear loops eight pixels at a time through 256-bit vectors, per
// pair and over whole batches of span records, on processors that have them (checked at run
// time): the same positions, texel indices, weights and colour arithmetic as the 128-bit loops,
// which stay for every other processor.
#pragma once

#include <cstdint>

#include "render/shaders/Shader.h"
#include "render/shaders/ShaderGouraud.h"
#include "render/shaders/ShaderTexture.h"

namespace tvx::render {

// What the loop reads: the texture, the colour source (the ramp pairs read at the ramp position, or
// two constant colours when there are none) and, for transparent chains, the blend constant.
struct WideBilinearRun {
    TexelAddress tex;
    const RampPairs* pairs;
    uint32_t layer_colour;
    uint32_t base_colour;
    uint32_t blend;
    bool transparent;
};

namespace detail {
// Set while the 256-bit loops run; read inline, as the depth test asks once per span.
extern bool g_wide_vectors;
// Set while the batch loops run their build for the 512-bit extensions' registers.
extern bool g_wide_registers;
}  // namespace detail

// Whether the 256-bit loops run: the processor has AVX2 and they have not been turned off.
inline bool WideVectors() { return detail::g_wide_vectors; }
// Turns the 256-bit loops off, or back on where the processor has them (tests compare both).
void SetWideVectors(bool on);
// Whether the batch loops run their build that uses the 32 vector registers of the 512-bit
// extensions (the same arithmetic, fewer values kept on the stack): the processor has them and
// they have not been turned off.
inline bool WideRegisters() { return detail::g_wide_registers; }
// Turns that build off, or back on where the processor has the extensions (tests run both).
void SetWideRegisters(bool on);

// Shades the `count` pixels at `out` (none when the 256-bit loops are off), from the 16.16 texel
// coordinates (u, v) and ramp position g stepping by du, dv and dg per pixel; moves u, v and g on
// past them and answers how many it shaded.
int32_t WideBilinear(const WideBilinearRun& run, uint32_t& g, uint32_t dg, uint32_t& u, uint32_t du, uint32_t& v,
                     uint32_t dv, uint32_t* out, int32_t count);

// The point-sampled form: shades the `count` pixels (none when the 256-bit loops are off), moves
// u, v and g on past them and answers how many it shaded.
int32_t WidePoint(const WideBilinearRun& run, uint32_t& g, uint32_t dg, uint32_t& u, uint32_t du, uint32_t& v,
                  uint32_t dv, uint32_t* out, int32_t count);

// A whole batch of span records of the fused chain: the texture and its planes, the ramp plane and
// colour source (the ramp pairs, or constant colours when there are none), the blend constant, and
// whether the texture is sampled bilinearly.
struct WideChainBatch {
    TexelAddress tex;
    Plane g;
    Plane u;
    Plane v;
    const RampPairs* pairs;
    uint32_t layer_colour;
    uint32_t base_colour;
    uint32_t blend;
    bool transparent;
    bool bilinear;
};

// Shades every visible run of `spans` records into the frame whose first pixel is at `frame`, eight
// pixels at a time; false (and nothing drawn) when the 256-bit loops are off.
bool WideChainSpans(const WideChainBatch& batch, int32_t spans, const Union32* records, uint32_t* frame);

// One span of a perspective triangle whose record would hold one pair per visible run, for the
// batch chain: its depth words and pixels, the first pixel's depth and the step
// (both truncated), its length (1 to kLineSpanPixels), and its interpolation line as the record
// writer gives it: start (x, y), rise `slope`, the scale from the span's length to the line's, and
// the first pixel's position from the line's left end.
struct WideLineSpan {
    int32_t* depth;
    uint32_t* out;
    uint32_t z;
    uint32_t dz;
    int32_t count;
    float x;
    float y;
    float slope;
    float scale;
    float pos;
};

// The longest span a WideLineSpanLoop takes (a multiple of 64): the spans of triangles a quarter of
// a 1280-pixel frame wide, whose depth mask it keeps on the stack.
constexpr int32_t kLineSpanPixels = 320;

// Tests and shades one such span in one call, with the depth results, positions and pixels of the
// depth test, the record and the batch loop; answers the visible pixel count.
using WideLineSpanLoop = int32_t (*)(const WideChainBatch& batch, const WideLineSpan& span);

// The loop for the chain `batch` of the given depth mode (tested, and written when opaque; or
// neither), or null when the 256-bit loops are off.
WideLineSpanLoop WideLineSpanFor(const WideChainBatch& batch, bool test, bool update);

}  // namespace tvx::render
