// The bump lighting stage: the dot product of a normal-lookup texel (the light direction) and a
// Dot3-map texel (the surface normal), as a light-angle byte in all four bytes.
#pragma once

#include "render/shaders/Shader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvx::render {

// a: X, Y biased by 128 in the low bytes and Z biased by 32768 in the top half; b: X, Y, Z biased
// by 128 in blue, green and red. Negative products give 0; products of longer than unit vectors
// read the table's last entry.
uint32_t dot3_byte(uint32_t a, uint32_t b);

#if defined(__SSE2__)
// The light-angle table indices of four pixels' products (dot3_byte before its table look-up):
// lane i is the index of a[i] and b[i].
__m128i dot3_indices4(__m128i a, __m128i b);
#endif

}  // namespace tvx::render

// [out, a, b].
class CTvx_ShaderDot3 : public CTvx_Shader {
public:
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records) override;
    int32_t GetDataSize(int32_t& words, int32_t& count) const override;
};
