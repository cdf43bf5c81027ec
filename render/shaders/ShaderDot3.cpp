// The bump lighting stage.
#include "render/shaders/ShaderDot3.h"

#include "scene/materials/LightTables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tvx::render {

uint32_t dot3_byte(uint32_t a, uint32_t b) {
    const int32_t ax = int32_t(a & 0xFF) - 128, ay = int32_t((a >> 8) & 0xFF) - 128;
    const int32_t az = int32_t(a >> 16) - 32768;
    const int32_t bx = int32_t(b & 0xFF) - 128, by = int32_t((b >> 8) & 0xFF) - 128;
    const int32_t bz = int32_t((b >> 16) & 0xFF) - 128;
    // The x and y products carry a scale of 128 x 128 and z one of 32768 x 128, so the factor 256
    // aligns them. The sum's magnitude stays within 12582912, well inside 32 bits. For a =
    // 0xFFFF8080 and b = 0x00FF8080 only z counts: 32767 x 127 = 4161409, and m >> 8 is 16255.
    int32_t m = (ax * bx + ay * by) * 256 + az * bz;
    if (m < 0) m = 0;
    return uint32_t(ACosInv[scene::tables::acos_inv_index(m >> 8)] >> 8);
}

#if defined(__SSE2__)
__m128i dot3_indices4(__m128i av, __m128i bv) {
    const __m128i low = _mm_set1_epi32(0xFF), bias = _mm_set1_epi32(0x00800080);
    const __m128i limit = _mm_set1_epi32(tvx::scene::tables::kCosineSteps);
    // (x - 128, y - 128) as two signed 16-bit lanes per pixel, multiplied and summed in pairs.
    const __m128i axy = _mm_sub_epi16(_mm_or_si128(_mm_and_si128(av, low), _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(av, 8), low), 16)), bias);
    const __m128i bxy = _mm_sub_epi16(_mm_or_si128(_mm_and_si128(bv, low), _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(bv, 8), low), 16)), bias);
    // z: (a >> 16) - 32768 is the top half with its sign bit flipped; b's red - 128.
    const __m128i az = _mm_xor_si128(_mm_srli_epi32(av, 16), _mm_set1_epi32(0x8000));
    const __m128i bz = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bv, 16), low), _mm_set1_epi32(128));
    const __m128i bz16 = _mm_and_si128(bz, _mm_set1_epi32(0xFFFF));
    // The upper lane of az is 0 in each pixel, so the second pairwise sum is just az x bz; the
    // shift by 8 is the scalar form's factor 256.
    __m128i m = _mm_add_epi32(_mm_slli_epi32(_mm_madd_epi16(axy, bxy), 8), _mm_madd_epi16(az, bz16));
    // The comparison mask turns negative sums into 0, as the scalar branch does.
    m = _mm_and_si128(m, _mm_cmpgt_epi32(m, _mm_setzero_si128()));
    __m128i i = _mm_srai_epi32(m, 8);
    const __m128i over = _mm_cmpgt_epi32(i, limit);
    // Picks the smaller of i and limit by mask. dot3_n indexes the table directly with the result,
    // so without this bound an overlong vector would read past the end.
    return _mm_or_si128(_mm_andnot_si128(over, i), _mm_and_si128(over, limit));
}
#endif

}  // namespace tvx::render

namespace {

// Four pixels of the product at once; the table look-ups stay scalar.
void dot3_n(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t n) {
    int32_t k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= n; k += 4) {
        const __m128i i = tvx::render::dot3_indices4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k)));
        // The aligned store below requires this 16-byte alignment; the pixel inputs are loaded
        // unaligned and need none.
        alignas(16) uint32_t idx[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), i);
        // The multiplication repeats the byte without carries: 0x5A becomes 0x5A5A5A5A.
        for (int q = 0; q < 4; ++q) out[k + q] = uint32_t(ACosInv[idx[q]] >> 8) * 0x01010101u;
    }
#endif
    // Finishes the last one to three pixels, or the whole batch where there are no vectors.
    for (; k < n; ++k) out[k] = tvx::render::dot3_byte(a[k], b[k]) * 0x01010101u;
}

}  // namespace

void CTvx_ShaderDot3::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    using tvx::render::dot3_byte;
    if (!reference_ && scratch_only()) {
        dot3_n(buffer(0), buffer(1), buffer(2), pixels);
        return;
    }
    // Serves both the reference path and batches with a buffer outside scratch, always with the
    // scalar formula.
    tvx::render::for_each_run<3>(*binding_, spans, records, [](const tvx::render::RunView& run, uint32_t* const* p) {
        for (int32_t k = 0; k < run.pixels; ++k) {
            const uint32_t a = p[1][k], b = p[2][k];
            p[0][k] = dot3_byte(a, b) * 0x01010101u;
        }
    });
}

// Both vectors come from buffers written by earlier stages, so no vertex words or per-triangle
// setup are requested.
int32_t CTvx_ShaderDot3::GetDataSize(int32_t& words, int32_t& count) const {
    words = 0;
    count = 0;
    return 0;
}
