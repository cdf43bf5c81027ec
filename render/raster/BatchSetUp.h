// The eight-triangle set-up of a run of triangles on processors with AVX2: every value the
// one-triangle set-up gives a triangle, eight triangles side by side, a triangle a lane.
#pragma once

#include <cstdint>

namespace tvx::render {

#if defined(__x86_64__) && defined(__GNUC__)
// What set_up_eight() reads besides the triangles: the mapping to the screen, the frame's width
// and change-mask shift, the corners' spacing, and where the chain's stages read a vertex's cosine
// and texel coordinates (and their scales).
struct EightInput {
    const float* scale;
    const float* shift;
    int32_t width;
    int32_t mask_shift;
    int32_t stride;
    int32_t ramp_word;
    int32_t uv_word;
    int32_t vertex_stride;
    float u_scale;
    float v_scale;
    bool ramp;
    // The order tables by k / 2: the top, bottom and middle corners, and the parity.
    const int32_t (*order)[8];
};

// set_up_eight()'s values, a triangle an entry (or a bit of the masks).
struct EightSetUps {
    // dy1 / A, dy2 / A, dx1 / A, dx2 / A, and corner 0's x and y.
    alignas(32) float gradient[6][8];
    alignas(32) uint32_t chunk_mask[8];
    // The small walk's planes and level steps, lanes u, v, ramp position, depth, and the depth's
    // integer step.
    alignas(16) float gx[8][4];
    alignas(16) float gy[8][4];
    alignas(16) float g0[8][4];
    alignas(16) float step[8][4];
    alignas(16) float steps[8][4];
    alignas(32) int32_t dz[8];
    // The walk: the first row, the upper half's row count, the lower half's first row and count;
    // the longest edge and the upper and lower halves' other edges (slope, intercept, and the
    // perspective correction's c and e), which edges of a perspective triangle are corrected
    // (bits 0, 1, 2 of an entry), the perspective subdivision, and the parity.
    alignas(16) int32_t rows[8][4];
    alignas(16) float longest[8][4];
    alignas(16) float upper[8][4];
    alignas(16) float lower[8][4];
    alignas(32) int32_t corrected[8];
    alignas(32) int32_t subdivision[8];
    uint32_t parity;
    // Triangles walked from these values, of them the perspective ones, and the triangles that the
    // one-triangle set-up takes instead.
    uint32_t walked;
    uint32_t perspective;
    uint32_t single;
};

// The set-up of the triangles at p[0..7] (those of `present`; the other lanes repeat one of them)
// side by side, a triangle a lane, for processors with AVX2: render_triangle()'s corners, order,
// first row, columns, area, gradients and choice of walk, and the small walk's corner values and
// planes (FusedShortSpans::corners(), planes4_of(), set_planes()), each value with the same
// operations in the same order as one triangle at a time, so with the same bits. Triangles with a
// corner 2^29 or more from the screen's origin, or at infinity or NaN, are left to the
// one-triangle set-up, whose saturating conversions they need. The perspective subdivisions are
// worked out for every batch with kSubdivisions, else only for a batch with a perspective triangle:
// unasked, they interleave with the rest of the set-up, while behind the test they wait for it.
// (The declaration carries the definition's target: with another, GCC would take it for a second
// version of the function.)
template <bool kSubdivisions>
__attribute__((target("avx2"), noinline)) void set_up_eight(const EightInput& in, const uint32_t* const* p,
                                                            uint32_t present, EightSetUps& s);

extern template __attribute__((target("avx2"))) void set_up_eight<false>(const EightInput&, const uint32_t* const*,
                                                                         uint32_t, EightSetUps&);
extern template __attribute__((target("avx2"))) void set_up_eight<true>(const EightInput&, const uint32_t* const*,
                                                                        uint32_t, EightSetUps&);
#endif

}  // namespace tvx::render
