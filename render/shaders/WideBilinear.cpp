// The 256-bit bilinear loop and the run-time choice of it.
#include "render/shaders/WideBilinear.h"

#include "scene/LightTables.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TVX_WIDE_BILINEAR 1
#endif

namespace tvx::render {

namespace {

#if defined(TVX_WIDE_BILINEAR)

bool processor_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

const bool kProcessorHasAvx2 = processor_has_avx2();
bool g_wide = kProcessorHasAvx2;

// min(255, a + floor(b c / 256)) per byte of eight pixels; the top bytes come out 0 (mul_add4 of
// two 128-bit halves).
__attribute__((target("avx2"))) inline __m256i mul_add8(__m256i b, __m256i c, __m256i a) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), _mm256_unpacklo_epi8(c, zero)), 8),
        _mm256_unpacklo_epi8(a, zero));
    const __m256i hi = _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), _mm256_unpackhi_epi8(c, zero)), 8),
        _mm256_unpackhi_epi8(a, zero));
    // Sums stay below 510, so the unsigned saturation of the pack is the min with 255.
    return _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00FFFFFF));
}

// Lane j of a group starts j steps of dx on from x (wrapping as j single steps do).
__attribute__((target("avx2"))) inline __m256i stepped(uint32_t x, uint32_t dx) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32(int32_t(x)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(dx))));
}

// A weight (below 2^16) in both 16-bit halves of its pixel's lane, so that the 32-bit unpacks give
// each texel byte of a pixel pair its weight, as the byte unpacks lay the texels out.
__attribute__((target("avx2"))) inline __m256i both_halves(__m256i w) {
    return _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
}

// The four texels of the low (pixels 0, 1 of each 128-bit half) or high (2, 3) pixel pairs
// weighted and summed per channel, shifted down by 8: the filtered channels. The sums stay below
// 65,536 (the weights sum to 256), so 16 bits hold them exactly.
template <bool kHigh>
__attribute__((target("avx2"))) inline __m256i weighted(__m256i t, __m256i w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bytes = kHigh ? _mm256_unpackhi_epi8(t, zero) : _mm256_unpacklo_epi8(t, zero);
    const __m256i weight = kHigh ? _mm256_unpackhi_epi32(w, w) : _mm256_unpacklo_epi32(w, w);
    return _mm256_mullo_epi16(bytes, weight);
}

template <bool kHigh>
__attribute__((target("avx2"))) inline __m256i filtered(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i w00,
                                                        __m256i w10, __m256i w01, __m256i w11) {
    const __m256i a = _mm256_add_epi16(weighted<kHigh>(t00, w00), weighted<kHigh>(t10, w10));
    const __m256i b = _mm256_add_epi16(weighted<kHigh>(t01, w01), weighted<kHigh>(t11, w11));
    return _mm256_srli_epi16(_mm256_add_epi16(a, b), 8);
}

template <bool kRamp, bool kTransparent>
__attribute__((target("avx2"))) int32_t wide_bilinear(const WideBilinearRun& r, uint32_t& g, uint32_t dg, uint32_t& u,
                                                     uint32_t du, uint32_t& v, uint32_t dv, uint32_t* out,
                                                     int32_t count) {
    const __m256i zero = _mm256_setzero_si256();
    // A group of eight moves on by eight steps.
    __m256i u8 = stepped(u, du), v8 = stepped(v, dv), g8 = stepped(g, dg);
    const __m256i du8 = _mm256_set1_epi32(int32_t(8 * du)), dv8 = _mm256_set1_epi32(int32_t(8 * dv));
    const __m256i dg8 = _mm256_set1_epi32(int32_t(8 * dg));
    // Everything the loop reads in locals: its pixel stores could otherwise alias the run's fields.
    const int* const layer_ramp = reinterpret_cast<const int*>(r.layer_ramp);
    const int* const base_ramp = reinterpret_cast<const int*>(r.base_ramp);
    const __m256i layer_colour = _mm256_set1_epi32(int32_t(r.layer_colour));
    const __m256i base_colour = _mm256_set1_epi32(int32_t(r.base_colour));
    const __m256i blend = _mm256_set1_epi32(int32_t(r.blend));
    const __m256i u_mask = _mm256_set1_epi32(int32_t(r.tex.u_mask)), v_mask = _mm256_set1_epi32(int32_t(r.tex.v_mask));
    const __m256i width = _mm256_set1_epi32(int32_t(r.tex.width));
    const __m128i v_shift = _mm_cvtsi32_si128(r.tex.v_shift);
    const __m256i one = _mm256_set1_epi32(1), fifteen = _mm256_set1_epi32(15), sixteen = _mm256_set1_epi32(16);
    const int* const texels = reinterpret_cast<const int*>(r.tex.texels);
    int32_t n = 0;
    for (; n < count; n += 8) {
        // The texel indices and subtexel weights of the 128-bit loop, lane by lane.
        const __m256i iu = _mm256_and_si256(_mm256_srai_epi32(u8, 16), u_mask);
        const __m256i iv = _mm256_and_si256(_mm256_sra_epi32(v8, v_shift), v_mask);
        const __m256i iu1 = _mm256_and_si256(_mm256_add_epi32(iu, one), u_mask);
        const __m256i iv1 = _mm256_and_si256(_mm256_add_epi32(iv, width), v_mask);
        const __m256i t00 = _mm256_i32gather_epi32(texels, _mm256_or_si256(iu, iv), 4);
        const __m256i t10 = _mm256_i32gather_epi32(texels, _mm256_or_si256(iu1, iv), 4);
        const __m256i t01 = _mm256_i32gather_epi32(texels, _mm256_or_si256(iu, iv1), 4);
        const __m256i t11 = _mm256_i32gather_epi32(texels, _mm256_or_si256(iu1, iv1), 4);
        const __m256i fu = _mm256_and_si256(_mm256_srli_epi32(u8, 12), fifteen);
        const __m256i fv = _mm256_and_si256(_mm256_srli_epi32(v8, 12), fifteen);
        const __m256i gu = _mm256_sub_epi32(sixteen, fu), gv = _mm256_sub_epi32(sixteen, fv);
        // Weights of t00, t10, t01, t11, as the BiMul table has them.
        const __m256i w00 = both_halves(_mm256_mullo_epi16(gu, gv)), w10 = both_halves(_mm256_mullo_epi16(fu, gv));
        const __m256i w01 = both_halves(_mm256_mullo_epi16(gu, fv)), w11 = both_halves(_mm256_mullo_epi16(fu, fv));
        const __m256i lo = filtered<false>(t00, t10, t01, t11, w00, w10, w01, w11);
        const __m256i hi = filtered<true>(t00, t10, t01, t11, w00, w10, w01, w11);
        __m256i layer, base;
        if constexpr (kRamp) {
            const __m256i idx =
                _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(g8, 16), zero), _mm256_set1_epi32(255));
            layer = _mm256_i32gather_epi32(layer_ramp, idx, 4);
            base = _mm256_i32gather_epi32(base_ramp, idx, 4);
            g8 = _mm256_add_epi32(g8, dg8);
        } else {
            layer = layer_colour;
            base = base_colour;
        }
        // The filtered channels times the layer colour plus the base colour, narrowed to bytes.
        const __m256i clo = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(lo, _mm256_unpacklo_epi8(layer, zero)), 8),
                                             _mm256_unpacklo_epi8(base, zero));
        const __m256i chi = _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(hi, _mm256_unpackhi_epi8(layer, zero)), 8),
                                             _mm256_unpackhi_epi8(base, zero));
        __m256i colour = _mm256_and_si256(_mm256_packus_epi16(clo, chi), _mm256_set1_epi32(0x00FFFFFF));
        if (n + 8 <= count) {
            __m256i* const target = reinterpret_cast<__m256i*>(out + n);
            if constexpr (kTransparent)
                colour = mul_add8(_mm256_loadu_si256(target), blend, colour);
            _mm256_storeu_si256(target, colour);
        } else {
            // The last few pixels: only their lanes are read and written (the texels and ramp
            // entries of the others lie inside their tables, as every index is masked or clamped).
            const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            int* const target = reinterpret_cast<int*>(out + n);
            if constexpr (kTransparent)
                colour = mul_add8(_mm256_maskload_epi32(target, keep), blend, colour);
            _mm256_maskstore_epi32(target, keep, colour);
        }
        u8 = _mm256_add_epi32(u8, du8);
        v8 = _mm256_add_epi32(v8, dv8);
    }
    u += uint32_t(count) * du;
    v += uint32_t(count) * dv;
    if constexpr (kRamp) g += uint32_t(count) * dg;
    return count;
}

// The point-sampled pixels of one pair eight at a time: the texel at each lane's wrapped
// coordinates times the layer colour plus the base colour at its ramp entry, as the scalar loop
// computes them; the last few pixels through masked loads and stores. Moves g, u and v on past
// the `count` pixels.
template <bool kRamp, bool kTransparent>
__attribute__((target("avx2"))) void wide_point(const WideBilinearRun& r, uint32_t& g, uint32_t dg, uint32_t& u,
                                               uint32_t du, uint32_t& v, uint32_t dv, uint32_t* out, int32_t count) {
    __m256i u8 = stepped(u, du), v8 = stepped(v, dv), g8 = stepped(g, dg);
    const __m256i du8 = _mm256_set1_epi32(int32_t(8 * du)), dv8 = _mm256_set1_epi32(int32_t(8 * dv));
    const __m256i dg8 = _mm256_set1_epi32(int32_t(8 * dg));
    const int* const layer_ramp = reinterpret_cast<const int*>(r.layer_ramp);
    const int* const base_ramp = reinterpret_cast<const int*>(r.base_ramp);
    const __m256i layer_colour = _mm256_set1_epi32(int32_t(r.layer_colour));
    const __m256i base_colour = _mm256_set1_epi32(int32_t(r.base_colour));
    const __m256i blend = _mm256_set1_epi32(int32_t(r.blend));
    const __m256i u_mask = _mm256_set1_epi32(int32_t(r.tex.u_mask)), v_mask = _mm256_set1_epi32(int32_t(r.tex.v_mask));
    const __m128i v_shift = _mm_cvtsi32_si128(r.tex.v_shift);
    const __m256i zero = _mm256_setzero_si256(), last_entry = _mm256_set1_epi32(255);
    const int* const texels = reinterpret_cast<const int*>(r.tex.texels);
    for (int32_t j = 0; j < count; j += 8) {
        // Every lane's index is masked or clamped, so the lanes past the end read inside the tables.
        const __m256i index = _mm256_or_si256(_mm256_and_si256(_mm256_srai_epi32(u8, 16), u_mask),
                                              _mm256_and_si256(_mm256_sra_epi32(v8, v_shift), v_mask));
        const __m256i t = _mm256_i32gather_epi32(texels, index, 4);
        __m256i layer = layer_colour, base = base_colour;
        if constexpr (kRamp) {
            const __m256i entry = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(g8, 16), zero), last_entry);
            layer = _mm256_i32gather_epi32(layer_ramp, entry, 4);
            base = _mm256_i32gather_epi32(base_ramp, entry, 4);
            g8 = _mm256_add_epi32(g8, dg8);
        }
        __m256i colour = mul_add8(t, layer, base);
        if (j + 8 <= count) {
            __m256i* const target = reinterpret_cast<__m256i*>(out + j);
            if constexpr (kTransparent) colour = mul_add8(_mm256_loadu_si256(target), blend, colour);
            _mm256_storeu_si256(target, colour);
        } else {
            const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - j), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
            int* const target = reinterpret_cast<int*>(out + j);
            if constexpr (kTransparent) colour = mul_add8(_mm256_maskload_epi32(target, keep), blend, colour);
            _mm256_maskstore_epi32(target, keep, colour);
        }
        u8 = _mm256_add_epi32(u8, du8);
        v8 = _mm256_add_epi32(v8, dv8);
    }
    u += uint32_t(count) * du;
    v += uint32_t(count) * dv;
    if constexpr (kRamp) g += uint32_t(count) * dg;
}

#endif

}  // namespace

int32_t WidePoint(const WideBilinearRun& run, uint32_t& g, uint32_t dg, uint32_t& u, uint32_t du, uint32_t& v,
                  uint32_t dv, uint32_t* out, int32_t count) {
#if defined(TVX_WIDE_BILINEAR)
    if (!g_wide || count <= 0) return 0;
    if (run.layer_ramp != nullptr) {
        if (run.transparent) wide_point<true, true>(run, g, dg, u, du, v, dv, out, count);
        else wide_point<true, false>(run, g, dg, u, du, v, dv, out, count);
    } else {
        if (run.transparent) wide_point<false, true>(run, g, dg, u, du, v, dv, out, count);
        else wide_point<false, false>(run, g, dg, u, du, v, dv, out, count);
    }
    return count;
#else
    (void)run;
    (void)g;
    (void)dg;
    (void)u;
    (void)du;
    (void)v;
    (void)dv;
    (void)out;
    (void)count;
    return 0;
#endif
}

bool WideVectors() {
#if defined(TVX_WIDE_BILINEAR)
    return g_wide;
#else
    return false;
#endif
}

void SetWideVectors(bool on) {
#if defined(TVX_WIDE_BILINEAR)
    g_wide = on && kProcessorHasAvx2;
#else
    (void)on;
#endif
}

int32_t WideBilinear(const WideBilinearRun& run, uint32_t& g, uint32_t dg, uint32_t& u, uint32_t du, uint32_t& v,
                     uint32_t dv, uint32_t* out, int32_t count) {
#if defined(TVX_WIDE_BILINEAR)
    if (!g_wide || count <= 0) return 0;
    const bool ramp = run.layer_ramp != nullptr;
    if (ramp) {
        return run.transparent ? wide_bilinear<true, true>(run, g, dg, u, du, v, dv, out, count)
                               : wide_bilinear<true, false>(run, g, dg, u, du, v, dv, out, count);
    }
    return run.transparent ? wide_bilinear<false, true>(run, g, dg, u, du, v, dv, out, count)
                           : wide_bilinear<false, false>(run, g, dg, u, du, v, dv, out, count);
#else
    (void)run;
    (void)g;
    (void)dg;
    (void)u;
    (void)du;
    (void)v;
    (void)dv;
    (void)out;
    (void)count;
    return 0;
#endif
}

}  // namespace tvx::render
