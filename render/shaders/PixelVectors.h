// Four-pixel integer vector helpers shared by the stage loops and the fused chains (baseline
// x86-64 has 128-bit integer vectors; other machines take the scalar loops).
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace tvx::render {

inline __m128i load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The low 64 bits of a vector to and from two 32-bit words (the low word first): one move on
// x86-64; a 32-bit target has no 64-bit general register and moves the words one by one.
inline __m128i words2(uint32_t low, uint32_t high) {
#if defined(__x86_64__)
    return _mm_cvtsi64_si128(int64_t(uint64_t(high) << 32 | low));
#else
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(low)), _mm_cvtsi32_si128(int32_t(high)));
#endif
}
inline uint64_t low64(__m128i v) {
#if defined(__x86_64__)
    return uint64_t(_mm_cvtsi128_si64(v));
#else
    return uint64_t(uint32_t(_mm_cvtsi128_si32(v))) | uint64_t(uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 4)))) << 32;
#endif
}
inline void store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// min(255, a + floor(b c / 256)) per colour byte of two pixels widened to 16-bit lanes; the lanes
// of the top bytes carry no meaning.
inline __m128i mul_add2_wide(__m128i b, __m128i c, __m128i a) {
    return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(b, c), 8), a);
}

// min(255, a + floor(b c / 256)) per byte of four pixels; the top bytes come out 0.
inline __m128i mul_add4(__m128i b, __m128i c, __m128i a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = mul_add2_wide(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(a, zero));
    const __m128i hi = mul_add2_wide(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(a, zero));
    // Sums stay below 510, so the unsigned saturation of the pack is the min with 255.
    return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(0x00FFFFFF));
}

// mul_add4 for one pixel: the same per-byte formula in one vector step instead of three scalar
// ones.
inline uint32_t mul_add1(uint32_t b, uint32_t c, uint32_t a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i r = mul_add2_wide(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(b)), zero),
                                    _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(c)), zero),
                                    _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(a)), zero));
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, zero))) & 0x00FFFFFFu;
}

// The bytes of c in 16-bit lanes shifted up by 8, and the bytes of a in 16-bit lanes, as
// mul_add1_wide takes them; the lanes of the top bytes are 0.
inline __m128i widen_high(uint32_t c) {
    return _mm_slli_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(c & 0x00FFFFFFu)), _mm_setzero_si128()), 8);
}
inline __m128i widen(uint32_t a) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(a & 0x00FFFFFFu)), _mm_setzero_si128());
}

// mul_add1(b, c, a) with c and a widened ahead (widen_high, widen): the high half of the product
// of b's byte and c's byte shifted up by 8 is floor(b c / 256), so one multiply does the product
// and its shift, and the zero top lanes leave the top byte 0.
inline uint32_t mul_add1_wide(uint32_t b, __m128i c_high, __m128i a) {
    const __m128i bw = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(b)), _mm_setzero_si128());
    const __m128i r = _mm_add_epi16(_mm_mulhi_epu16(bw, c_high), a);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
}

}  // namespace tvx::render

#endif
