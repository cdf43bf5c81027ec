// The 256-bit fused loops (point-sampled and bilinear, per pair and per batch) and the run-time
// choice of them.
#include "render/shaders/WideBilinear.h"

#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include "render/shaders/WideLanes.h"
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

// The 512-bit extensions the second build of the batch loops is compiled for (the library's check
// includes that the system saves their registers).
bool processor_has_evex() {
    __builtin_cpu_init();
    return kProcessorHasAvx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
}

const bool kProcessorHasEvex = processor_has_evex();

using namespace tvx::render::wide;

// The 16-bit weights (below 2^16, in the low halves of the pixels' lanes; the high halves are not
// read) of the low (pixels 0, 1 of each 128-bit half) or high (2, 3) pixel pair, each pixel's
// weight in both 16-bit halves of two lanes, as the byte unpacks lay out the texels of those pixels.
template <bool kHigh>
TVX_AVX2 __m256i pair_weights(__m256i w) {
    if constexpr (kHigh) {
        return _mm256_shuffle_epi8(w, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8, 9,
                                                       8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
    } else {
        return _mm256_shuffle_epi8(w, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1, 0,
                                                       1, 4, 5, 4, 5, 4, 5, 4, 5));
    }
}

// The four texels of the low (pixels 0, 1 of each 128-bit half) or high (2, 3) pixel pairs
// filtered per channel, each texel row's two texels with their bytes interleaved (`row0`, `row1`,
// as the byte unpacks of the left-hand and right-hand texels lay them out): each row's two texels
// weighted by gu and fu (`across`: gu in the low byte and fu in the high byte of each pixel's
// 16-bit weight) in one byte multiply that adds neighbours, then the rows weighted by 16 - fv and
// fv (`down`) as 16 row0 + fv (row1 - row0), shifted down by 8. The sum is that of the four texels
// times the BiMul weights gu gv, fu gv, gu fv and fu fv; it stays below 65,536 (the weights sum to
// 256), and the 16-bit lanes, which wrap, give it exactly even where the difference of the rows
// times fv does not fit them. A row's sum (at most 255 x 16) is no larger than a signed 16-bit
// lane takes.
template <bool kHigh>
TVX_AVX2 __m256i filtered(__m256i row0, __m256i row1, __m256i across, __m256i down) {
    const __m256i w = pair_weights<kHigh>(across);
    row0 = _mm256_maddubs_epi16(row0, w);
    row1 = _mm256_maddubs_epi16(row1, w);
    const __m256i rise = _mm256_mullo_epi16(_mm256_sub_epi16(row1, row0), pair_weights<kHigh>(down));
    const __m256i blended = _mm256_add_epi16(_mm256_slli_epi16(row0, 4), rise);
    return _mm256_srli_epi16(blended, 8);
}

// The (word, next word) pairs at eight lanes' indices from `base`, as pairs8_at lays them out, with
// the indices read back from memory rather than taken out of the vector.
TVX_AVX2 void pairs8_stored(const int* base, __m256i index, __m256i& p01, __m256i& p23) {
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    const auto pairs = [base, &at](int a, int b) {
        const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[a])));
        return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(base + at[b])));
    };
    p01 = _mm256_inserti128_si256(_mm256_castsi128_si256(pairs(0, 1)), pairs(4, 5), 1);
    p23 = _mm256_inserti128_si256(_mm256_castsi128_si256(pairs(2, 3)), pairs(6, 7), 1);
}

// A texture's addressing in vector lanes.
struct Texture8 {
    const int* texels;
    uint32_t row;  // the width
    __m256i u_mask, v_mask, width;
    __m128i v_shift;
};

TVX_AVX2 Texture8 texture8(const TexelAddress& t) {
    return {reinterpret_cast<const int*>(t.texels), t.width, _mm256_set1_epi32(int32_t(t.u_mask)),
            _mm256_set1_epi32(int32_t(t.v_mask)), _mm256_set1_epi32(int32_t(t.width)), _mm_cvtsi32_si128(t.v_shift)};
}

// The texels at eight lanes' 16.16 coordinates; every index is masked, so lanes past the end of a
// run read inside the texture.
TVX_AVX2 __m256i point8(const Texture8& t, __m256i u8, __m256i v8) {
    const __m256i index = _mm256_or_si256(_mm256_and_si256(_mm256_srai_epi32(u8, 16), t.u_mask),
                                          _mm256_and_si256(_mm256_sra_epi32(v8, t.v_shift), t.v_mask));
    return load8(t.texels, index);
}

// The bilinear filter at eight lanes' coordinates, with the texel indices and subtexel weights of
// the 128-bit loop: the filtered channels of the low and high pixel pairs in 16-bit lanes.
TVX_AVX2 void bilinear8(const Texture8& t, __m256i u8, __m256i v8, __m256i& lo, __m256i& hi) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i iu = _mm256_and_si256(_mm256_srai_epi32(u8, 16), t.u_mask);
    const __m256i iv = _mm256_and_si256(_mm256_sra_epi32(v8, t.v_shift), t.v_mask);
    const __m256i iu1 = _mm256_and_si256(_mm256_add_epi32(iu, one), t.u_mask);
    const __m256i iv1 = _mm256_and_si256(_mm256_add_epi32(iv, t.width), t.v_mask);
    __m256i row0_lo, row0_hi, row1_lo, row1_hi;
    const __m256i all = _mm256_set1_epi32(-1);
    if (_mm256_testc_si256(_mm256_cmpeq_epi32(iu1, _mm256_add_epi32(iu, one)), all)) {
        // Every pixel's right-hand texels are the words straight behind its left-hand ones (no
        // wrap to the row's start, nor inside a row whose width is not a power of two): each pair
        // comes in one 8-byte load, and where the lower row also lies a width on (no wrap to the
        // first row), both rows' pairs come from the same lane indices. A byte shuffle in each
        // 128-bit half interleaves the two words of each pixel as the unpacks would.
        const __m256i interleave = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2,
                                                    6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
        const __m256i index = _mm256_or_si256(iu, iv);
        const int* const texels = t.texels;
        pairs8_stored(texels, index, row0_lo, row0_hi);
        if (_mm256_testc_si256(_mm256_cmpeq_epi32(iv1, _mm256_add_epi32(iv, t.width)), all))
            pairs8_stored(texels + t.row, index, row1_lo, row1_hi);
        else pairs8_stored(texels, _mm256_or_si256(iu, iv1), row1_lo, row1_hi);
        row0_lo = _mm256_shuffle_epi8(row0_lo, interleave);
        row0_hi = _mm256_shuffle_epi8(row0_hi, interleave);
        row1_lo = _mm256_shuffle_epi8(row1_lo, interleave);
        row1_hi = _mm256_shuffle_epi8(row1_hi, interleave);
    } else {
        const __m256i t00 = load8(t.texels, _mm256_or_si256(iu, iv));
        const __m256i t10 = load8(t.texels, _mm256_or_si256(iu1, iv));
        const __m256i t01 = load8(t.texels, _mm256_or_si256(iu, iv1));
        const __m256i t11 = load8(t.texels, _mm256_or_si256(iu1, iv1));
        row0_lo = _mm256_unpacklo_epi8(t00, t10);
        row0_hi = _mm256_unpackhi_epi8(t00, t10);
        row1_lo = _mm256_unpacklo_epi8(t01, t11);
        row1_hi = _mm256_unpackhi_epi8(t01, t11);
    }
    // The weights in the low 16 bits of each lane, the only ones pair_weights reads: a 16-bit shift
    // leaves bits 12 to 15 of the coordinate there with no mask.
    const __m256i sixteen = _mm256_set1_epi16(16);
    const __m256i fu = _mm256_srli_epi16(u8, 12), fv = _mm256_srli_epi16(v8, 12);
    const __m256i gu = _mm256_sub_epi16(sixteen, fu);
    // gu in the low byte and fu in the high byte of each pixel's 16-bit weight.
    const __m256i across = _mm256_or_si256(gu, _mm256_slli_epi16(fu, 8));
    lo = filtered<false>(row0_lo, row1_lo, across, fv);
    hi = filtered<true>(row0_hi, row1_hi, across, fv);
}

// The colour source of eight pixels widened to 16-bit lanes as RampPairs holds it: the layer's
// bytes shifted up by 8 and the base's bytes, for pixels 0, 1 | 4, 5 (`lo`) and 2, 3 | 6, 7 (`hi`),
// the order in which the byte unpacks lay out a vector's pixels; the top lanes are 0.
struct Colours8 {
    __m256i layer_lo, layer_hi, base_lo, base_hi;
};

// The colour source: the ramp pairs read at ramp position g (its integer part clamped to the
// ramp) or two constant colours.
struct Source8 {
    const uint64_t* pairs;  // RampPairs::both: each entry's layer and base side by side
    Colours8 constant;
};

TVX_AVX2 Source8 source8(const RampPairs* pairs, uint32_t layer, uint32_t base) {
    const __m128i zero = _mm_setzero_si128();
    const __m256i l = _mm256_broadcastq_epi64(
        _mm_slli_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(layer & 0x00FFFFFFu)), zero), 8));
    const __m256i b = _mm256_broadcastq_epi64(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(base & 0x00FFFFFFu)), zero));
    return {pairs != nullptr ? pairs->both : nullptr, {l, l, b, b}};
}

// The (layer, base) entries of the interleaved ramp pairs at byte offsets a | b (16 bytes an entry).
TVX_AVX2 __m256i entries2(const uint64_t* both, uint32_t a, uint32_t b) {
    const char* const bytes = reinterpret_cast<const char*>(both);
    const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + a));
    const __m128i second = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + b));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
}

template <bool kRamp>
TVX_AVX2 Colours8 colours8(const Source8& s, __m256i g8) {
    if constexpr (kRamp) {
        // Byte offsets of the entries, scaled in one vector shift rather than per address.
        const __m256i entry = _mm256_slli_epi32(
            _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(g8, 16), _mm256_setzero_si256()),
                             _mm256_set1_epi32(kRampEntries - 1)),
            4);
        const __m128i lo = _mm256_castsi256_si128(entry), hi = _mm256_extracti128_si256(entry, 1);
        const uint64_t e01 = uint64_t(_mm_cvtsi128_si64(lo)), e23 = uint64_t(_mm_extract_epi64(lo, 1));
        const uint64_t e45 = uint64_t(_mm_cvtsi128_si64(hi)), e67 = uint64_t(_mm_extract_epi64(hi, 1));
        const uint32_t e[8] = {uint32_t(e01), uint32_t(e01 >> 32), uint32_t(e23), uint32_t(e23 >> 32),
                               uint32_t(e45), uint32_t(e45 >> 32), uint32_t(e67), uint32_t(e67 >> 32)};
        const __m256i e04 = entries2(s.pairs, e[0], e[4]), e15 = entries2(s.pairs, e[1], e[5]);
        const __m256i e26 = entries2(s.pairs, e[2], e[6]), e37 = entries2(s.pairs, e[3], e[7]);
        return {_mm256_unpacklo_epi64(e04, e15), _mm256_unpacklo_epi64(e26, e37), _mm256_unpackhi_epi64(e04, e15),
                _mm256_unpackhi_epi64(e26, e37)};
    } else {
        (void)g8;
        return s.constant;
    }
}

// Channels in 16-bit lanes (pixels as Colours8 lays them out) times the layer colour plus the base
// colour, narrowed to bytes: sums below 510 saturate to 255 in the pack, and the top bytes come
// out 0.
TVX_AVX2 __m256i combine8(__m256i lo, __m256i hi, const Colours8& c) {
    return _mm256_packus_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(lo, c.layer_lo), c.base_lo),
                               _mm256_add_epi16(_mm256_mulhi_epu16(hi, c.layer_hi), c.base_hi));
}

// Lane `lane` of x in every lane.
template <int kLane>
TVX_AVX2 __m256i lane8(__m128i x) {
    return _mm256_broadcastd_epi32(_mm_shuffle_epi32(x, _MM_SHUFFLE(kLane, kLane, kLane, kLane)));
}

// Writes the eight pixels at `out` (blended over the frame when transparent), or only the first
// `left` of them when fewer than eight are left.
template <bool kTransparent>
TVX_AVX2 void store8(uint32_t* out, int32_t left, __m256i colour, __m256i blend) {
    if (left >= 8) {
        __m256i* const target = reinterpret_cast<__m256i*>(out);
        if constexpr (kTransparent) colour = mul_add8(_mm256_loadu_si256(target), blend, colour);
        _mm256_storeu_si256(target, colour);
    } else {
        const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(left), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        int* const target = reinterpret_cast<int*>(out);
        if constexpr (kTransparent) colour = mul_add8(_mm256_maskload_epi32(target, keep), blend, colour);
        _mm256_maskstore_epi32(target, keep, colour);
    }
}

// The colours of the eight pixels at the lanes' ramp positions and coordinates.
template <bool kRamp, bool kBilinear>
TVX_AVX2 __m256i colour8(const Texture8& t, const Source8& s, __m256i g8, __m256i u8, __m256i v8) {
    // The bilinear colours are looked up after the texels, so the four vectors they take are not
    // held across the filter (in the 16-register build they would go to the stack and back).
    if constexpr (kBilinear) {
        __m256i lo, hi;
        bilinear8(t, u8, v8, lo, hi);
        return combine8(lo, hi, colours8<kRamp>(s, g8));
    } else {
        const Colours8 c = colours8<kRamp>(s, g8);
        const __m256i texels = point8(t, u8, v8), zero = _mm256_setzero_si256();
        return combine8(_mm256_unpacklo_epi8(texels, zero), _mm256_unpackhi_epi8(texels, zero), c);
    }
}

// The pixels of one pair eight at a time, from the lanes' ramp positions and coordinates, which
// move by the lanes 0, 1 and 2 of `step` a pixel (and by eight times that, dg8, du8 and dv8, a
// group).
template <bool kRamp, bool kTransparent, bool kBilinear>
TVX_AVX2 void shade_pair(const Texture8& t, const Source8& s, __m256i blend, __m256i g8, __m256i dg8, __m256i u8,
                         __m256i du8, __m256i v8, __m256i dv8, __m128i step, uint32_t* out, int32_t count) {
    int32_t j = 0;
    for (; j + 8 <= count; j += 8) {
        store8<kTransparent>(out + j, 8, colour8<kRamp, kBilinear>(t, s, g8, u8, v8), blend);
        if constexpr (kRamp) g8 = _mm256_add_epi32(g8, dg8);
        u8 = _mm256_add_epi32(u8, du8);
        v8 = _mm256_add_epi32(v8, dv8);
    }
    if (j == count) return;
    if (!kTransparent && j > 0) {
        // The last few pixels of an opaque run of more than eight: the group of the eight that end
        // it, whose first lanes the group before wrote already with the same colours, so that a
        // plain store stands for a masked one, which costs several on some processors.
        const __m128i behind = _mm_mullo_epi32(step, _mm_set1_epi32(j + 8 - count));
        if constexpr (kRamp) g8 = _mm256_sub_epi32(g8, lane8<0>(behind));
        u8 = _mm256_sub_epi32(u8, lane8<1>(behind));
        v8 = _mm256_sub_epi32(v8, lane8<2>(behind));
        store8<kTransparent>(out + count - 8, 8, colour8<kRamp, kBilinear>(t, s, g8, u8, v8), blend);
    } else {
        store8<kTransparent>(out + j, count - j, colour8<kRamp, kBilinear>(t, s, g8, u8, v8), blend);
    }
}

template <bool kRamp, bool kTransparent, bool kBilinear>
__attribute__((target("avx2"))) void wide_pair(const WideBilinearRun& r, uint32_t& g, uint32_t dg, uint32_t& u,
                                              uint32_t du, uint32_t& v, uint32_t dv, uint32_t* out, int32_t count) {
    const __m256i u8 = stepped(u, du), v8 = stepped(v, dv), g8 = stepped(g, dg);
    const Texture8 t = texture8(r.tex);
    const Source8 s = source8(r.pairs, r.layer_colour, r.base_colour);
    shade_pair<kRamp, kTransparent, kBilinear>(t, s, _mm256_set1_epi32(int32_t(r.blend)), g8,
                                               _mm256_set1_epi32(int32_t(8 * dg)), u8,
                                               _mm256_set1_epi32(int32_t(8 * du)), v8,
                                               _mm256_set1_epi32(int32_t(8 * dv)),
                                               _mm_setr_epi32(int32_t(dg), int32_t(du), int32_t(dv), 0), out, count);
    u += uint32_t(count) * du;
    v += uint32_t(count) * dv;
    if constexpr (kRamp) g += uint32_t(count) * dg;
}

template <bool kRamp, bool kTransparent>
__attribute__((target("avx2"))) int32_t wide_bilinear(const WideBilinearRun& r, uint32_t& g, uint32_t dg, uint32_t& u,
                                                     uint32_t du, uint32_t& v, uint32_t dv, uint32_t* out,
                                                     int32_t count) {
    wide_pair<kRamp, kTransparent, true>(r, g, dg, u, du, v, dv, out, count);
    return count;
}

template <bool kRamp, bool kTransparent>
__attribute__((target("avx2"))) void wide_point(const WideBilinearRun& r, uint32_t& g, uint32_t dg, uint32_t& u,
                                               uint32_t du, uint32_t& v, uint32_t dv, uint32_t* out, int32_t count) {
    wide_pair<kRamp, kTransparent, false>(r, g, dg, u, du, v, dv, out, count);
}

// The ramp, u and v planes in lanes 0, 1 and 2, as the batch loops evaluate them along a line.
struct Planes3 {
    __m128 gx, gy, g0;
};

TVX_AVX2 Planes3 planes3(const WideChainBatch& b) {
    return {_mm_setr_ps(b.g.gx, b.u.gx, b.v.gx, 0.0f), _mm_setr_ps(b.g.gy, b.u.gy, b.v.gy, 0.0f),
            _mm_setr_ps(b.g.g0, b.u.g0, b.v.g0, 0.0f)};
}

// The pixels of one pair whose first pixel takes the integer ramp position, u and v in lanes 0, 1
// and 2 of `start`, which move on by those of `step` a pixel.
template <bool kRamp, bool kTransparent, bool kBilinear>
TVX_AVX2 void shade_stepped(const Texture8& t, const Source8& s, __m256i blend, __m128i start, __m128i step,
                            uint32_t* out, int32_t count) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i dg = lane8<0>(step), du = lane8<1>(step), dv = lane8<2>(step);
    __m256i g8 = _mm256_add_epi32(lane8<0>(start), _mm256_mullo_epi32(lanes, dg));
    __m256i u8 = _mm256_add_epi32(lane8<1>(start), _mm256_mullo_epi32(lanes, du));
    __m256i v8 = _mm256_add_epi32(lane8<2>(start), _mm256_mullo_epi32(lanes, dv));
    shade_pair<kRamp, kTransparent, kBilinear>(t, s, blend, g8, _mm256_slli_epi32(dg, 3), u8, _mm256_slli_epi32(du, 3),
                                               v8, _mm256_slli_epi32(dv, 3), step, out, count);
}

// Every visible run of a batch of span records: the ramp and texture planes evaluated side by side
// along each record's line, as SpanLine does one at a time; each run's start positions and each
// pair's steps from one vector conversion.
template <bool kRamp, bool kTransparent, bool kBilinear>
TVX_AVX2 void wide_chain_spans(const WideChainBatch& b, int32_t spans, const Union32* rec, uint32_t* const frame) {
    const Planes3 p = planes3(b);
    const Texture8 t = texture8(b.tex);
    const Source8 s = source8(b.pairs, b.layer_colour, b.base_colour);
    const __m256i blend = _mm256_set1_epi32(int32_t(b.blend));
    for (int32_t k = 0; k < spans; ++k) {
        const __m128 e = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.gx, _mm_set1_ps(rec[3].f())), _mm_mul_ps(p.gy, _mm_set1_ps(rec[4].f()))), p.g0);
        const __m128 f = _mm_add_ps(p.gx, _mm_mul_ps(p.gy, _mm_set1_ps(rec[5].f())));
        uint32_t* out = frame + rec[2].u;
        int32_t w = kSpanHeaderWords;
        while (rec[w].u != kSpanEnd) {
            out -= rec[w].i();  // past the hidden pixels before the run
            __m128i start = _mm_cvttps_epi32(_mm_add_ps(e, _mm_mul_ps(f, _mm_set1_ps(rec[w + 1].f()))));
            w += 2;
            for (; rec[w].i() > 0; w += 2) {
                const int32_t count = rec[w].i();
                const __m128i step = _mm_cvttps_epi32(_mm_mul_ps(f, _mm_set1_ps(rec[w + 1].f())));
                shade_stepped<kRamp, kTransparent, kBilinear>(t, s, blend, start, step, out, count);
                out += count;
                start = _mm_add_epi32(start, _mm_mullo_epi32(step, _mm_set1_epi32(count)));
            }
        }
        rec += rec[1].i();
    }
}

// The visible runs of one span, whose stretches `next_change` finds (see visible_runs): each run's
// values and steps come as the batch loop takes them from the span's record.
template <bool kRamp, bool kTransparent, bool kBilinear, class NextChange>
TVX_AVX2 int32_t line_runs(const WideChainBatch& b, const WideLineSpan& span, NextChange next_change) {
    const Planes3 p = planes3(b);
    const __m128 e = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.gx, _mm_set1_ps(span.x)), _mm_mul_ps(p.gy, _mm_set1_ps(span.y))), p.g0);
    const __m128 f = _mm_add_ps(p.gx, _mm_mul_ps(p.gy, _mm_set1_ps(span.slope)));
    const __m128i step = _mm_cvttps_epi32(_mm_mul_ps(f, _mm_set1_ps(span.scale)));
    const Texture8 t = texture8(b.tex);
    const Source8 s = source8(b.pairs, b.layer_colour, b.base_colour);
    const __m256i blend = _mm256_set1_epi32(int32_t(b.blend));
    const auto shade = [&](int32_t at, int32_t run, float pos) __attribute__((target("avx2"), always_inline)) {
        const __m128i start = _mm_cvttps_epi32(_mm_add_ps(e, _mm_mul_ps(f, _mm_set1_ps(pos * span.scale))));
        shade_stepped<kRamp, kTransparent, kBilinear>(t, s, blend, start, step, span.out + at, run);
    };
    return visible_runs(span.count, span.pos, next_change, shade);
}

// One span's depth test and its visible runs' pixels: the runs are the stretches of ones of the
// test's mask, one word for spans of up to 64 pixels, a word per 64 pixels for longer ones (kLong).
template <bool kLong, bool kRamp, bool kTransparent, bool kBilinear, bool kTest, bool kUpdate>
TVX_AVX2 int32_t line_span(const WideChainBatch& b, const WideLineSpan& span) {
    const auto runs = [&](auto changes) __attribute__((target("avx2"), always_inline)) {
        return line_runs<kRamp, kTransparent, kBilinear>(b, span, changes);
    };
    return tested_span<kTest, kUpdate, kLong, kLineSpanPixels>(span, runs);
}

// The span loops built for AVX2 alone and with the 512-bit extensions' registers, as the batch
// loop; spans of more than 64 pixels in a function of their own, which keeps the shorter ones'
// values in registers.
template <bool kRamp, bool kTransparent, bool kBilinear, bool kTest, bool kUpdate>
__attribute__((target("avx2"), noinline)) int32_t long_line_span_avx2(const WideChainBatch& b, const WideLineSpan& span) {
    return line_span<true, kRamp, kTransparent, kBilinear, kTest, kUpdate>(b, span);
}

template <bool kRamp, bool kTransparent, bool kBilinear, bool kTest, bool kUpdate>
__attribute__((target("avx2"))) int32_t line_span_avx2(const WideChainBatch& b, const WideLineSpan& span) {
    if (span.count > 64) return long_line_span_avx2<kRamp, kTransparent, kBilinear, kTest, kUpdate>(b, span);
    return line_span<false, kRamp, kTransparent, kBilinear, kTest, kUpdate>(b, span);
}

template <bool kRamp, bool kTransparent, bool kBilinear, bool kTest, bool kUpdate>
__attribute__((target(TVX_EVEX_TARGET), noinline)) int32_t long_line_span_evex(const WideChainBatch& b,
                                                                              const WideLineSpan& span) {
    return line_span<true, kRamp, kTransparent, kBilinear, kTest, kUpdate>(b, span);
}

template <bool kRamp, bool kTransparent, bool kBilinear, bool kTest, bool kUpdate>
__attribute__((target(TVX_EVEX_TARGET))) int32_t line_span_evex(const WideChainBatch& b, const WideLineSpan& span) {
    if (span.count > 64) return long_line_span_evex<kRamp, kTransparent, kBilinear, kTest, kUpdate>(b, span);
    return line_span<false, kRamp, kTransparent, kBilinear, kTest, kUpdate>(b, span);
}

template <bool kTest, bool kUpdate>
WideLineSpanLoop line_span_for(const WideChainBatch& b) {
    const auto pick = [&]<bool kRamp, bool kTransparent>() -> WideLineSpanLoop {
        const auto form = [&]<bool kBilinear>() -> WideLineSpanLoop {
            if (detail::g_wide_registers) return &line_span_evex<kRamp, kTransparent, kBilinear, kTest, kUpdate>;
            return &line_span_avx2<kRamp, kTransparent, kBilinear, kTest, kUpdate>;
        };
        return b.bilinear ? form.template operator()<true>() : form.template operator()<false>();
    };
    if (b.pairs != nullptr)
        return b.transparent ? pick.template operator()<true, true>() : pick.template operator()<true, false>();
    return b.transparent ? pick.template operator()<false, true>() : pick.template operator()<false, false>();
}

// The batch loop built twice: for AVX2 alone, and with the 32 vector registers of the 512-bit
// extensions, where its constants and coordinates stay in registers rather than on the stack.
template <bool kRamp, bool kTransparent, bool kBilinear>
__attribute__((target("avx2"))) void chain_avx2(const WideChainBatch& b, int32_t spans, const Union32* rec,
                                               uint32_t* frame) {
    wide_chain_spans<kRamp, kTransparent, kBilinear>(b, spans, rec, frame);
}

template <bool kRamp, bool kTransparent, bool kBilinear>
__attribute__((target(TVX_EVEX_TARGET))) void chain_evex(const WideChainBatch& b, int32_t spans, const Union32* rec,
                                                        uint32_t* frame) {
    wide_chain_spans<kRamp, kTransparent, kBilinear>(b, spans, rec, frame);
}

template <bool kRamp, bool kTransparent, bool kBilinear>
void wide_chain(const WideChainBatch& b, int32_t spans, const Union32* rec, uint32_t* frame) {
    if (detail::g_wide_registers) chain_evex<kRamp, kTransparent, kBilinear>(b, spans, rec, frame);
    else chain_avx2<kRamp, kTransparent, kBilinear>(b, spans, rec, frame);
}

#undef TVX_AVX2

#endif

}  // namespace

int32_t WidePoint(const WideBilinearRun& run, uint32_t& g, uint32_t dg, uint32_t& u, uint32_t du, uint32_t& v,
                  uint32_t dv, uint32_t* out, int32_t count) {
#if defined(TVX_WIDE_BILINEAR)
    if (!detail::g_wide_vectors || count <= 0) return 0;
    if (run.pairs != nullptr) {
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

WideLineSpanLoop WideLineSpanFor(const WideChainBatch& batch, bool test, bool update) {
#if defined(TVX_WIDE_BILINEAR)
    if (!detail::g_wide_vectors) return nullptr;
    if (!test) return line_span_for<false, false>(batch);
    return update ? line_span_for<true, true>(batch) : line_span_for<true, false>(batch);
#else
    (void)batch;
    (void)test;
    (void)update;
    return nullptr;
#endif
}

bool WideChainSpans(const WideChainBatch& batch, int32_t spans, const Union32* records, uint32_t* frame) {
#if defined(TVX_WIDE_BILINEAR)
    if (!detail::g_wide_vectors) return false;
    const bool ramp = batch.pairs != nullptr;
    auto run = [&]<bool kBilinear>() {
        if (ramp) {
            if (batch.transparent) wide_chain<true, true, kBilinear>(batch, spans, records, frame);
            else wide_chain<true, false, kBilinear>(batch, spans, records, frame);
        } else {
            if (batch.transparent) wide_chain<false, true, kBilinear>(batch, spans, records, frame);
            else wide_chain<false, false, kBilinear>(batch, spans, records, frame);
        }
    };
    if (batch.bilinear) run.template operator()<true>();
    else run.template operator()<false>();
    return true;
#else
    (void)batch;
    (void)spans;
    (void)records;
    (void)frame;
    return false;
#endif
}

#if defined(TVX_WIDE_BILINEAR)
bool detail::g_wide_vectors = kProcessorHasAvx2;
bool detail::g_wide_registers = kProcessorHasEvex;
#else
bool detail::g_wide_vectors = false;
bool detail::g_wide_registers = false;
#endif

void SetWideVectors(bool on) {
#if defined(TVX_WIDE_BILINEAR)
    detail::g_wide_vectors = on && kProcessorHasAvx2;
#else
    (void)on;
#endif
}

void SetWideRegisters(bool on) {
#if defined(TVX_WIDE_BILINEAR)
    detail::g_wide_registers = on && kProcessorHasEvex;
#else
    (void)on;
#endif
}

int32_t WideBilinear(const WideBilinearRun& run, uint32_t& g, uint32_t dg, uint32_t& u, uint32_t du, uint32_t& v,
                     uint32_t dv, uint32_t* out, int32_t count) {
#if defined(TVX_WIDE_BILINEAR)
    if (!detail::g_wide_vectors || count <= 0) return 0;
    const bool ramp = run.pairs != nullptr;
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
