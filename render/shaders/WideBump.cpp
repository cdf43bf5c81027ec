// The bump chain's 256-bit loops: over a batch of span records, and over one perspective span.
#include "render/shaders/WideBump.h"

#include <cstddef>
#include <new>

#include "render/shaders/WideBilinear.h"
#include "scene/materials/LightTables.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include "render/shaders/WideLanes.h"
#define TVX_WIDE_BUMP 1
#endif

namespace tvx::render {

namespace {

#if defined(TVX_WIDE_BUMP)

using namespace tvx::render::wide;

// One texture's 16.16 coordinates of eight neighbouring pixels and their step over eight pixels.
struct Lanes {
    __m256i u, v, du, dv;
};

// Lane j starts j steps on from the pair's first pixel (wrapping as j single steps do); `start`
// and `step` hold the coordinates in lanes 2 kPair and 2 kPair + 1. kImmediate broadcasts them by
// a 64-bit permute and in-lane shuffles, which need no index vectors: the AVX2-only build
// otherwise rebuilds those from general registers at every run.
template <int kPair, bool kImmediate>
TVX_AVX2 void spread(Lanes& l, __m256i start, __m256i step) {
    const __m256i j = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i u0, v0, du, dv;
    if constexpr (kImmediate) {
        const __m256i s = _mm256_permute4x64_epi64(start, kPair * 0x55);
        const __m256i d = _mm256_permute4x64_epi64(step, kPair * 0x55);
        u0 = _mm256_shuffle_epi32(s, 0x00);
        v0 = _mm256_shuffle_epi32(s, 0x55);
        du = _mm256_shuffle_epi32(d, 0x00);
        dv = _mm256_shuffle_epi32(d, 0x55);
    } else {
        const __m256i pick_u = _mm256_set1_epi32(2 * kPair), pick_v = _mm256_set1_epi32(2 * kPair + 1);
        u0 = _mm256_permutevar8x32_epi32(start, pick_u);
        v0 = _mm256_permutevar8x32_epi32(start, pick_v);
        du = _mm256_permutevar8x32_epi32(step, pick_u);
        dv = _mm256_permutevar8x32_epi32(step, pick_v);
    }
    l.u = _mm256_add_epi32(u0, _mm256_mullo_epi32(j, du));
    l.v = _mm256_add_epi32(v0, _mm256_mullo_epi32(j, dv));
    l.du = _mm256_slli_epi32(du, 3);
    l.dv = _mm256_slli_epi32(dv, 3);
}

// The byte shuffles of dot3_index and pair_mul_add8, which the AVX2-only build reads from where
// its constants are kept: taken as constants, they were loaded into registers at every run and
// spilled to the stack for want of registers.
template <bool kOpaque>
struct Shuffles {};

template <>
struct Shuffles<true> {
    __m256i xy, red, layer, base;
};

// The loop's broadcast constants. kOpaque hides their values from the compiler, so that the
// AVX2-only build makes them once per call and reads them from the stack where it has no register
// for them; knowing them, it rebuilds each from a general register at every run and loop entry.
template <bool kOpaque>
struct Constants : Shuffles<kOpaque> {
    // The AVX2-only build, which also picks from two rows by shift and blend (see pick16).
    static constexpr bool kFewRegisters = kOpaque;
    __m256i row8, row16, last_lane, bias_xy, bias_z, flip_z, top;
};

template <bool kOpaque>
TVX_AVX2 __m256i opaque(__m256i v) {
    if constexpr (kOpaque) asm("" : "+x"(v));
    return v;
}

// Bytes 0 and 1 of each pixel into the low bytes of its two 16-bit halves.
TVX_AVX2 __m256i xy_shuffle() {
    return _mm256_setr_epi8(0, -1, 1, -1, 4, -1, 5, -1, 8, -1, 9, -1, 12, -1, 13, -1, 0, -1, 1, -1, 4, -1, 5, -1, 8, -1,
                            9, -1, 12, -1, 13, -1);
}

// Byte 2 (red) alone into the low byte.
TVX_AVX2 __m256i red_shuffle() {
    return _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2, -1, -1, -1, 6, -1, -1, -1,
                            10, -1, -1, -1, 14, -1, -1, -1);
}

// A pair's layer bytes into the high bytes of 16-bit lanes, the top one's lane 0.
TVX_AVX2 __m256i layer_shuffle() {
    return _mm256_setr_epi8(-1, 0, -1, 1, -1, 2, -1, -1, -1, 8, -1, 9, -1, 10, -1, -1, -1, 0, -1, 1, -1, 2, -1, -1, -1,
                            8, -1, 9, -1, 10, -1, -1);
}

// A pair's base bytes into the low bytes of 16-bit lanes, the top one's lane 0.
TVX_AVX2 __m256i base_shuffle() {
    return _mm256_setr_epi8(4, -1, 5, -1, 6, -1, -1, -1, 12, -1, 13, -1, 14, -1, -1, -1, 4, -1, 5, -1, 6, -1, -1, -1,
                            12, -1, 13, -1, 14, -1, -1, -1);
}

template <bool kOpaque>
TVX_AVX2 Constants<kOpaque> constants() {
    Constants<kOpaque> k;
    k.row8 = opaque<kOpaque>(_mm256_set1_epi32(-8));
    k.row16 = opaque<kOpaque>(_mm256_set1_epi32(-16));
    k.last_lane = opaque<kOpaque>(_mm256_set1_epi32(7));
    k.bias_xy = opaque<kOpaque>(_mm256_set1_epi32(0x00800080));
    k.bias_z = opaque<kOpaque>(_mm256_set1_epi32(0x00000080));
    k.flip_z = opaque<kOpaque>(_mm256_set1_epi32(0x8000));
    k.top = opaque<kOpaque>(_mm256_set1_epi32(scene::tables::kCosineSteps));
    if constexpr (kOpaque) {
        k.xy = opaque<kOpaque>(xy_shuffle());
        k.red = opaque<kOpaque>(red_shuffle());
        k.layer = opaque<kOpaque>(layer_shuffle());
        k.base = opaque<kOpaque>(base_shuffle());
    }
    return k;
}

template <typename K>
TVX_AVX2 __m256i xy_of(const K& k) {
    if constexpr (K::kFewRegisters) return k.xy;
    else return xy_shuffle();
}

template <typename K>
TVX_AVX2 __m256i red_of(const K& k) {
    if constexpr (K::kFewRegisters) return k.red;
    else return red_shuffle();
}

template <typename K>
TVX_AVX2 __m256i layer_of(const K& k) {
    if constexpr (K::kFewRegisters) return k.layer;
    else return layer_shuffle();
}

template <typename K>
TVX_AVX2 __m256i base_of(const K& k) {
    if constexpr (K::kFewRegisters) return k.base;
    else return base_shuffle();
}

// The words of the sixteen in a (0-7) and b (8-15) at each lane's offset. kBlend picks from the
// two permutes by the offset's bit 3 moved to the sign: GCC's own lowering of the two-table shuffle
// without the 512-bit extensions masks and compares against a broadcast 8 and takes two more
// instructions and a register.
template <bool kBlend>
TVX_AVX2 __m256i pick16(__m256i a, __m256i b, __m256i offset) {
#if !defined(__clang__)
    if constexpr (!kBlend) {
        // One two-table permute where the 512-bit extensions' encodings are on.
        using Words = int __attribute__((vector_size(32)));
        return __m256i(__builtin_shuffle(Words(a), Words(b), Words(offset)));
    }
#endif
    const __m256 high = _mm256_castsi256_ps(_mm256_slli_epi32(offset, 28));
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(a, offset)),
                                                _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(b, offset)), high));
}

// One map's texels at the eight lanes' coordinates (every index masked into the map), whose
// coordinates then move on by eight pixels. A map drawn magnified, or not much minified, gives
// neighbouring pixels the same or nearby texels: when every lane's index lies within kRow (8 or
// 16) of the lower of the first and last lane's, a load of the kRow texels from there and a
// permute stand for eight loads.
template <int kRow>
struct Map {
    const int* texels;
    __m256i u_mask, v_mask;
    __m128i v_shift;
    // The last index at which kRow texels in a row still lie inside the map.
    __m256i last_row;

    template <typename K>
    TVX_AVX2 __m256i fetch(Lanes& l, const K& k) const {
        const __m256i index = _mm256_or_si256(_mm256_and_si256(_mm256_srai_epi32(l.u, 16), u_mask),
                                              _mm256_and_si256(_mm256_sra_epi32(l.v, v_shift), v_mask));
        l.u = _mm256_add_epi32(l.u, l.du);
        l.v = _mm256_add_epi32(l.v, l.dv);
        const __m256i ends = _mm256_min_epu32(_mm256_broadcastd_epi32(_mm256_castsi256_si128(index)),
                                              _mm256_permutevar8x32_epi32(index, k.last_lane));
        const __m256i from = _mm256_min_epu32(ends, last_row);
        const __m256i offset = _mm256_sub_epi32(index, from);
        if (_mm256_testz_si256(offset, kRow == 8 ? k.row8 : k.row16)) {
            const __m256i* const row =
                reinterpret_cast<const __m256i*>(texels + uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(from))));
            if constexpr (kRow == 8) return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(row), offset);
            else return pick16<K::kFewRegisters>(_mm256_loadu_si256(row), _mm256_loadu_si256(row + 1), offset);
        }
        return load8(texels, index);
    }
};

// A map of fewer than kRow texels is read from `small`, a copy of it padded to kRow words, so
// that a row from its first texel stays in bounds.
template <int kRow>
TVX_AVX2 Map<kRow> map_of(const TexelAddress& a, int (&small)[16]) {
    static_assert(kRow == 8 || kRow == 16);
    // Every index is at most the masks' bits together, which lie below the map's width x height.
    const uint32_t last = a.u_mask | a.v_mask;
    const int* texels = reinterpret_cast<const int*>(a.texels);
    const bool padded = last < uint32_t(kRow - 1);
    if (padded) {
        for (uint32_t i = 0; i < uint32_t(kRow); ++i) small[i] = i <= last ? texels[i] : 0;
        texels = small;
    }
    return {texels, _mm256_set1_epi32(int32_t(a.u_mask)), _mm256_set1_epi32(int32_t(a.v_mask)),
            _mm_cvtsi32_si128(a.v_shift), _mm256_set1_epi32(padded ? 0 : int32_t(last - uint32_t(kRow - 1)))};
}

// The light-angle table index of each lane's light texel a and normal texel b, as dot3_byte
// computes it before its table look-up: (x, y) of both as signed 16-bit pairs multiplied and
// summed, times 256, plus a's z (its top half less 32768) times b's z (red less 128); negative
// products count as 0, and the index stops at the table's last entry.
template <typename K>
TVX_AVX2 __m256i dot3_index(__m256i a, __m256i b, const K& k) {
    const __m256i xy = xy_of(k), red = red_of(k);
    const __m256i bias_xy = k.bias_xy, bias_z = k.bias_z;
    const __m256i axy = _mm256_sub_epi16(_mm256_shuffle_epi8(a, xy), bias_xy);
    const __m256i bxy = _mm256_sub_epi16(_mm256_shuffle_epi8(b, xy), bias_xy);
    // a's z less 32768 as a signed 16-bit low half (high half 0); b's red less 128 likewise.
    const __m256i az = _mm256_xor_si256(_mm256_srli_epi32(a, 16), k.flip_z);
    const __m256i bz = _mm256_sub_epi16(_mm256_shuffle_epi8(b, red), bias_z);
    const __m256i m = _mm256_add_epi32(_mm256_slli_epi32(_mm256_madd_epi16(axy, bxy), 8), _mm256_madd_epi16(az, bz));
    return _mm256_min_epi32(_mm256_srai_epi32(_mm256_max_epi32(m, _mm256_setzero_si256()), 8), k.top);
}

// The (layer colour, base colour) pairs of each lane's light-angle byte ACosInv[i] >> 8, both in
// one 8-byte load, pixels as pairs8_at lays them out: straight from the table by angle index when
// there is one, or else through the byte to the pair table, the addresses in general registers,
// never through a vector.
template <bool kByIndex>
TVX_AVX2 void angle_pairs(const int* pairs, __m256i index, __m256i& p01, __m256i& p23) {
    if constexpr (kByIndex) pairs8_at([pairs](uint32_t i) { return pairs + 2 * size_t(i); }, index, p01, p23);
    else pairs8_at([pairs](uint32_t i) { return pairs + 2 * size_t(ACosInv[i] >> 8); }, index, p01, p23);
}

// mul_add8 of the texels t with the layer and base colours of those pairs, widened straight from
// them: each layer byte into the high byte of a 16-bit lane and each base byte into the low one,
// the top bytes' lanes 0 (so the top byte of each result comes out 0).
template <typename K>
TVX_AVX2 __m256i pair_mul_add8(__m256i t, __m256i p01, __m256i p23, const K& k) {
    const __m256i layer = layer_of(k), base = base_of(k);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(t, zero), _mm256_shuffle_epi8(p01, layer)),
                                        _mm256_shuffle_epi8(p01, base));
    const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(t, zero), _mm256_shuffle_epi8(p23, layer)),
                                        _mm256_shuffle_epi8(p23, base));
    // Sums stay below 510, so the unsigned saturation of the pack is the min with 255.
    return _mm256_packus_epi16(lo, hi);
}

// What every run of a call reads: the loop's constants, the three maps, the colour pairs and the
// blend constant.
template <bool kFewRegisters>
struct Loop {
    Constants<kFewRegisters> held;
    Map<8> light, normal;
    Map<16> layer;
    const int* pairs;
    __m256i blend;
};

template <bool kByIndex, bool kFewRegisters>
TVX_AVX2 Loop<kFewRegisters> loop_of(const WideBumpBatch& s, int (&small)[3][16]) {
    return {constants<kFewRegisters>(),
            map_of<8>(s.maps[0], small[0]),
            map_of<8>(s.maps[1], small[1]),
            map_of<16>(s.maps[2], small[2]),
            reinterpret_cast<const int*>(kByIndex ? s.angle_pairs : s.pairs),
            _mm256_set1_epi32(int32_t(s.blend))};
}

// The six planes side by side: u and v of the light map, the normal map and the layer.
struct Planes6 {
    __m256 gx, gy, g0;
};

TVX_AVX2 Planes6 planes6(const WideBumpBatch& s) {
    return {_mm256_setr_ps(s.u[0].gx, s.v[0].gx, s.u[1].gx, s.v[1].gx, s.u[2].gx, s.v[2].gx, 0.0f, 0.0f),
            _mm256_setr_ps(s.u[0].gy, s.v[0].gy, s.u[1].gy, s.v[1].gy, s.u[2].gy, s.v[2].gy, 0.0f, 0.0f),
            _mm256_setr_ps(s.u[0].g0, s.v[0].g0, s.u[1].g0, s.v[1].g0, s.u[2].g0, s.v[2].g0, 0.0f, 0.0f)};
}

// The `count` pixels of one pair from `out`, whose first pixel takes the six coordinates of
// `start` and which move on by those of `step` a pixel.
template <bool kTransparent, bool kByIndex, bool kFewRegisters>
TVX_AVX2 void shade_run(const Loop<kFewRegisters>& loop, __m256i start, __m256i step, uint32_t* out, int32_t count) {
    const auto& held = loop.held;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    Lanes l0, l1, l2;
    spread<0, kFewRegisters>(l0, start, step);
    spread<1, kFewRegisters>(l1, start, step);
    spread<2, kFewRegisters>(l2, start, step);
    int32_t j = 0;
    // The colours of the last whole group stored.
    __m256i stored = _mm256_setzero_si256();
    // Two groups at a time, each stage of both side by side, so that the second group's texel
    // loads run while the first waits on its colour pairs.
    for (; j + 16 <= count; j += 16) {
        const __m256i a0 = loop.light.fetch(l0, held), b0 = loop.normal.fetch(l1, held);
        const __m256i t0 = loop.layer.fetch(l2, held);
        // The AVX2-only build reads the second group's map values and constants from memory again,
        // as operands, through an address the compiler cannot tell is the first group's: it would
        // otherwise hold the first group's in registers it has not got and spill them at every turn.
        const Loop<kFewRegisters>* second = &loop;
        if constexpr (kFewRegisters) asm("" : "+r"(second));
        const __m256i a1 = second->light.fetch(l0, second->held), b1 = second->normal.fetch(l1, second->held);
        const __m256i t1 = second->layer.fetch(l2, second->held);
        const __m256i i0 = dot3_index(a0, b0, held), i1 = dot3_index(a1, b1, second->held);
        __m256i p01, p23, q01, q23;
        angle_pairs<kByIndex>(loop.pairs, i0, p01, p23);
        angle_pairs<kByIndex>(loop.pairs, i1, q01, q23);
        __m256i c0 = pair_mul_add8(t0, p01, p23, held), c1 = pair_mul_add8(t1, q01, q23, second->held);
        __m256i* const target = reinterpret_cast<__m256i*>(out + j);
        if constexpr (kTransparent) {
            c0 = mul_add8(_mm256_loadu_si256(target), loop.blend, c0);
            c1 = mul_add8(_mm256_loadu_si256(target + 1), loop.blend, c1);
        }
        _mm256_storeu_si256(target, c0);
        _mm256_storeu_si256(target + 1, c1);
        stored = c1;
    }
    for (; j < count; j += 8) {
        const __m256i a = loop.light.fetch(l0, held), b = loop.normal.fetch(l1, held);
        const __m256i t = loop.layer.fetch(l2, held);
        __m256i p01, p23;
        angle_pairs<kByIndex>(loop.pairs, dot3_index(a, b, held), p01, p23);
        __m256i colour = pair_mul_add8(t, p01, p23, held);
        if (j + 8 <= count) {
            __m256i* const target = reinterpret_cast<__m256i*>(out + j);
            if constexpr (kTransparent) colour = mul_add8(_mm256_loadu_si256(target), loop.blend, colour);
            _mm256_storeu_si256(target, colour);
            stored = colour;
        } else if (kFewRegisters && j >= 8) {
            // The last few pixels after a whole group: the run's last eight in one plain store,
            // the first of them again as the group before stored them.
            if constexpr (kTransparent) {
                const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - j), lane);
                const __m256i under = _mm256_maskload_epi32(reinterpret_cast<const int*>(out + j), keep);
                colour = mul_add8(under, loop.blend, colour);
            }
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + count - 8), last_eight(colour, stored, count - j));
        } else {
            // The last few pixels: only their lanes are read and written (the other lanes'
            // texels lie inside their maps, as every index is masked).
            const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - j), lane);
            int* const target = reinterpret_cast<int*>(out + j);
            if constexpr (kTransparent) colour = mul_add8(_mm256_maskload_epi32(target, keep), loop.blend, colour);
            _mm256_maskstore_epi32(target, keep, colour);
        }
    }
}

template <bool kTransparent, bool kByIndex, bool kFewRegisters>
TVX_AVX2 void wide_bump_spans(const WideBumpBatch& s, int32_t spans, const Union32* rec, uint32_t* const frame) {
    int small[3][16];
    const Loop<kFewRegisters> loop = loop_of<kByIndex, kFewRegisters>(s, small);
    const Planes6 p = planes6(s);
    for (int32_t k = 0; k < spans; ++k) {
        // The record's line: each plane's value at its start and change per unit along it, as
        // SpanLine computes them.
        const __m256 x = _mm256_set1_ps(rec[3].f()), y = _mm256_set1_ps(rec[4].f()), slope = _mm256_set1_ps(rec[5].f());
        const __m256 e = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(p.gx, x), _mm256_mul_ps(p.gy, y)), p.g0);
        const __m256 f = _mm256_add_ps(p.gx, _mm256_mul_ps(p.gy, slope));
        uint32_t* out = frame + rec[2].u;
        int32_t w = kSpanHeaderWords;
        while (rec[w].u != kSpanEnd) {
            out -= rec[w].i();  // past the hidden pixels before the run
            __m256i start = _mm256_cvttps_epi32(_mm256_add_ps(e, _mm256_mul_ps(f, _mm256_set1_ps(rec[w + 1].f()))));
            w += 2;
            for (; rec[w].i() > 0; w += 2) {
                const int32_t count = rec[w].i();
                const __m256i step = _mm256_cvttps_epi32(_mm256_mul_ps(f, _mm256_set1_ps(rec[w + 1].f())));
                shade_run<kTransparent, kByIndex, kFewRegisters>(loop, start, step, out, count);
                out += count;
                start = _mm256_add_epi32(start, _mm256_mullo_epi32(step, _mm256_set1_epi32(count)));
            }
        }
        rec += rec[1].i();
    }
}

// A triangle's values as the span loop reads them, laid out once for all its spans in the
// caller's keeping: the loop reads each from there where it needs it (a pixel store might change
// it, as far as the compiler knows), rather than making them all at every span and keeping them
// on the stack.
template <bool kFewRegisters>
struct SpanLanes {
    Loop<kFewRegisters> loop;
    Planes6 planes;
    // The maps of fewer than kRow texels, padded (see map_of).
    int small[3][16];
};

template <bool kFewRegisters>
constexpr bool kLanesFit =
    sizeof(SpanLanes<kFewRegisters>) <= sizeof(WideBumpLanes) && alignof(SpanLanes<kFewRegisters>) <= alignof(WideBumpLanes);
static_assert(kLanesFit<true> && kLanesFit<false>);

template <bool kFewRegisters>
TVX_AVX2 const SpanLanes<kFewRegisters>& span_lanes(const WideBumpLanes& l) {
    return *std::launder(reinterpret_cast<const SpanLanes<kFewRegisters>*>(l.bytes));
}

template <bool kByIndex, bool kFewRegisters>
TVX_AVX2 void lay_out(const WideBumpBatch& s, WideBumpLanes& l) {
    auto* const lanes = new (l.bytes) SpanLanes<kFewRegisters>;
    lanes->loop = loop_of<kByIndex, kFewRegisters>(s, lanes->small);
    lanes->planes = planes6(s);
}

// The visible runs of one span along its own line, whose stretches `next_change` finds: each run's
// start coordinates and its step come as the batch loop takes them from the span's record, which
// holds one pair per run.
template <bool kTransparent, bool kByIndex, bool kFewRegisters, class NextChange>
TVX_AVX2 int32_t bump_line_runs(const WideBumpLanes& l, const WideLineSpan& span, NextChange next_change) {
    const SpanLanes<kFewRegisters>& lanes = span_lanes<kFewRegisters>(l);
    const Planes6& p = lanes.planes;
    const __m256 e = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(p.gx, _mm256_set1_ps(span.x)), _mm256_mul_ps(p.gy, _mm256_set1_ps(span.y))), p.g0);
    const __m256 f = _mm256_add_ps(p.gx, _mm256_mul_ps(p.gy, _mm256_set1_ps(span.slope)));
    const float scale = span.scale;
    const __m256i step = _mm256_cvttps_epi32(_mm256_mul_ps(f, _mm256_set1_ps(scale)));
    uint32_t* const out = span.out;
    const auto shade = [&](int32_t at, int32_t run, float pos) __attribute__((target("avx2"), always_inline)) {
        const __m256i start = _mm256_cvttps_epi32(_mm256_add_ps(e, _mm256_mul_ps(f, _mm256_set1_ps(pos * scale))));
        shade_run<kTransparent, kByIndex, kFewRegisters>(lanes.loop, start, step, out + at, run);
    };
    return visible_runs(span.count, span.pos, next_change, shade);
}

// One span's depth test and its visible runs' pixels: the runs are the stretches of ones of the
// test's mask, one word for spans of up to 64 pixels, a word per 64 pixels for longer ones (kLong).
template <bool kLong, bool kTransparent, bool kByIndex, bool kFewRegisters, bool kTest, bool kUpdate>
TVX_AVX2 int32_t bump_line_span(const WideBumpLanes& l, const WideLineSpan& span) {
    const auto runs = [&](auto changes) __attribute__((target("avx2"), always_inline)) {
        return bump_line_runs<kTransparent, kByIndex, kFewRegisters>(l, span, changes);
    };
    return tested_span<kTest, kUpdate, kLong, kLineSpanPixels>(span, runs);
}

// The loop built twice: for AVX2 alone, and with the 32 vector registers of the 512-bit
// extensions, where its constants and coordinates stay in registers rather than on the stack.
template <bool kTransparent, bool kByIndex>
__attribute__((target("avx2"))) void wide_bump_avx2(const WideBumpBatch& s, int32_t spans, const Union32* rec,
                                                   uint32_t* frame) {
    wide_bump_spans<kTransparent, kByIndex, true>(s, spans, rec, frame);
}

template <bool kTransparent, bool kByIndex>
__attribute__((target(TVX_EVEX_TARGET))) void wide_bump_evex(const WideBumpBatch& s, int32_t spans, const Union32* rec,
                                                            uint32_t* frame) {
    wide_bump_spans<kTransparent, kByIndex, false>(s, spans, rec, frame);
}

template <bool kTransparent, bool kByIndex>
void wide_bump(const WideBumpBatch& s, int32_t spans, const Union32* rec, uint32_t* frame) {
    if (WideRegisters()) wide_bump_evex<kTransparent, kByIndex>(s, spans, rec, frame);
    else wide_bump_avx2<kTransparent, kByIndex>(s, spans, rec, frame);
}

template <bool kTransparent>
void wide_bump(const WideBumpBatch& s, int32_t spans, const Union32* rec, uint32_t* frame) {
    if (s.angle_pairs != nullptr) wide_bump<kTransparent, true>(s, spans, rec, frame);
    else wide_bump<kTransparent, false>(s, spans, rec, frame);
}

// The span loops in the same two builds; spans of more than 64 pixels in a function of their own,
// which keeps the shorter ones' values in registers.
template <bool kTransparent, bool kByIndex, bool kTest, bool kUpdate>
__attribute__((target("avx2"), noinline)) int32_t long_bump_line_avx2(const WideBumpLanes& l, const WideLineSpan& span) {
    return bump_line_span<true, kTransparent, kByIndex, true, kTest, kUpdate>(l, span);
}

template <bool kTransparent, bool kByIndex, bool kTest, bool kUpdate>
__attribute__((target("avx2"))) int32_t bump_line_avx2(const WideBumpLanes& l, const WideLineSpan& span) {
    if (span.count > 64) return long_bump_line_avx2<kTransparent, kByIndex, kTest, kUpdate>(l, span);
    return bump_line_span<false, kTransparent, kByIndex, true, kTest, kUpdate>(l, span);
}

template <bool kTransparent, bool kByIndex, bool kTest, bool kUpdate>
__attribute__((target(TVX_EVEX_TARGET), noinline)) int32_t long_bump_line_evex(const WideBumpLanes& l,
                                                                              const WideLineSpan& span) {
    return bump_line_span<true, kTransparent, kByIndex, false, kTest, kUpdate>(l, span);
}

template <bool kTransparent, bool kByIndex, bool kTest, bool kUpdate>
__attribute__((target(TVX_EVEX_TARGET))) int32_t bump_line_evex(const WideBumpLanes& l, const WideLineSpan& span) {
    if (span.count > 64) return long_bump_line_evex<kTransparent, kByIndex, kTest, kUpdate>(l, span);
    return bump_line_span<false, kTransparent, kByIndex, false, kTest, kUpdate>(l, span);
}

template <bool kByIndex, bool kFewRegisters>
__attribute__((target("avx2"))) void lay_out_lanes(const WideBumpBatch& s, WideBumpLanes& l) {
    lay_out<kByIndex, kFewRegisters>(s, l);
}

template <bool kTest, bool kUpdate>
WideBumpLineLoop bump_line_for(const WideBumpBatch& s, WideBumpLanes& l) {
    const auto pick = [&]<bool kTransparent, bool kByIndex>() -> WideBumpLineLoop {
        if (WideRegisters()) {
            lay_out_lanes<kByIndex, false>(s, l);
            return &bump_line_evex<kTransparent, kByIndex, kTest, kUpdate>;
        }
        lay_out_lanes<kByIndex, true>(s, l);
        return &bump_line_avx2<kTransparent, kByIndex, kTest, kUpdate>;
    };
    if (s.angle_pairs != nullptr)
        return s.transparent ? pick.template operator()<true, true>() : pick.template operator()<false, true>();
    return s.transparent ? pick.template operator()<true, false>() : pick.template operator()<false, false>();
}

#undef TVX_AVX2

#endif

}  // namespace

WideBumpLineLoop WideBumpLineFor(const WideBumpBatch& batch, bool test, bool update, WideBumpLanes& lanes) {
#if defined(TVX_WIDE_BUMP)
    if (!WideVectors()) return nullptr;
    if (!test) return bump_line_for<false, false>(batch, lanes);
    return update ? bump_line_for<true, true>(batch, lanes) : bump_line_for<true, false>(batch, lanes);
#else
    (void)batch;
    (void)lanes;
    (void)test;
    (void)update;
    return nullptr;
#endif
}

bool WideBumpSpans(const WideBumpBatch& batch, int32_t spans, const Union32* records, uint32_t* frame) {
#if defined(TVX_WIDE_BUMP)
    if (!WideVectors()) return false;
    if (batch.transparent) wide_bump<true>(batch, spans, records, frame);
    else wide_bump<false>(batch, spans, records, frame);
    return true;
#else
    (void)batch;
    (void)spans;
    (void)records;
    (void)frame;
    return false;
#endif
}

}  // namespace tvx::render
