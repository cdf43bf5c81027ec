// The eight-triangle set-up: the rules of the one-triangle set-up taken eight lanes at a time.
#include "render/raster/BatchSetUp.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include "render/Config.h"
#include "render/TriangleRules.h"
#include "render/shaders/FusedShortSpans.h"

namespace tvx::render {

namespace {

// Four values of eight triangles (a value a vector, a triangle a lane) as eight vectors of four,
// triangle t's at out[t].
__attribute__((target("avx2"), always_inline)) inline void store_turned(float (*out)[4], __m256 a, __m256 b, __m256 c,
                                                                         __m256 d) {
    const __m256 ab_lo = _mm256_unpacklo_ps(a, b), ab_hi = _mm256_unpackhi_ps(a, b);
    const __m256 cd_lo = _mm256_unpacklo_ps(c, d), cd_hi = _mm256_unpackhi_ps(c, d);
    const __m256 t0 = _mm256_shuffle_ps(ab_lo, cd_lo, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 t1 = _mm256_shuffle_ps(ab_lo, cd_lo, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 t2 = _mm256_shuffle_ps(ab_hi, cd_hi, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 t3 = _mm256_shuffle_ps(ab_hi, cd_hi, _MM_SHUFFLE(3, 2, 3, 2));
    _mm_store_ps(out[0], _mm256_castps256_ps128(t0));
    _mm_store_ps(out[1], _mm256_castps256_ps128(t1));
    _mm_store_ps(out[2], _mm256_castps256_ps128(t2));
    _mm_store_ps(out[3], _mm256_castps256_ps128(t3));
    _mm_store_ps(out[4], _mm256_extractf128_ps(t0, 1));
    _mm_store_ps(out[5], _mm256_extractf128_ps(t1, 1));
    _mm_store_ps(out[6], _mm256_extractf128_ps(t2, 1));
    _mm_store_ps(out[7], _mm256_extractf128_ps(t3, 1));
}

// An edge of eight triangles: whether each lane's is corrected for perspective, and its slope and
// intercept.
struct EightEdge {
    __m256 corrected, slope, intercept;
};

}  // namespace

template <bool kSubdivisions>
__attribute__((target("avx2"), noinline)) void set_up_eight(const EightInput& in, const uint32_t* const* p,
                                                            uint32_t present, EightSetUps& s) {
    const auto words = [p](int32_t w) __attribute__((always_inline, target("avx2"))) {
        return _mm256_castsi256_ps(_mm256_setr_epi32(int32_t(p[0][w]), int32_t(p[1][w]), int32_t(p[2][w]),
                                                     int32_t(p[3][w]), int32_t(p[4][w]), int32_t(p[5][w]),
                                                     int32_t(p[6][w]), int32_t(p[7][w])));
    };
    const __m256 half = _mm256_set1_ps(0.5f), zero = _mm256_setzero_ps();
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    __m256 X[3], Y[3], Z[3];
    __m256 usual = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
#pragma GCC unroll 3
    for (int32_t j = 0; j < 3; ++j) {
        const int32_t w = j * in.stride;
        X[j] = rules::screen(words(w), in.scale[0], in.shift[0]);
        Y[j] = rules::screen(words(w + 1), in.scale[1], in.shift[1]);
        Z[j] = rules::screen(words(w + 2), in.scale[2], in.shift[2]);
        const __m256 limit = _mm256_set1_ps(0x1p29f);
        usual = _mm256_and_ps(usual, _mm256_cmp_ps(_mm256_and_ps(X[j], magnitude), limit, _CMP_LT_OQ));
        usual = _mm256_and_ps(usual, _mm256_cmp_ps(_mm256_and_ps(Y[j], magnitude), limit, _CMP_LT_OQ));
        usual = _mm256_and_ps(usual, _mm256_cmp_ps(_mm256_sub_ps(Z[j], Z[j]), zero, _CMP_EQ_OQ));
    }
    const uint32_t usual_lanes = uint32_t(_mm256_movemask_ps(usual));
    s.single = present & ~usual_lanes;

    // The order index: 2 (Y0 < Y2) + 4 (Y1 < Y0) + 8 (Y2 < Y1). The order puts the least y on top
    // and the greatest at the bottom, ties included, so those are the values the rows start and
    // end at.
    const __m256i order = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(Y[0], Y[2], _CMP_LT_OQ)), _mm256_set1_epi32(2)),
                        _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(Y[1], Y[0], _CMP_LT_OQ)), _mm256_set1_epi32(4))),
        _mm256_and_si256(_mm256_castps_si256(_mm256_cmp_ps(Y[2], Y[1], _CMP_LT_OQ)), _mm256_set1_epi32(8)));
    const __m256 top_y = _mm256_min_ps(_mm256_min_ps(Y[0], Y[1]), Y[2]);
    const __m256 bottom_y = _mm256_max_ps(_mm256_max_ps(Y[0], Y[1]), Y[2]);
    // The first row's centre must lie above the bottom (within 2^29 the truncation needs no
    // saturation and the row no clamp).
    const __m256i first = _mm256_cvttps_epi32(rules::first_row_at(top_y));
    __m256 keep = _mm256_cmp_ps(rules::centre_of(_mm256_cvtepi32_ps(first)), bottom_y, _CMP_LE_OQ);

    // Columns trunc(x + 0.5) within 0..width, and the change-mask bits they cover.
    const __m256 x_min = _mm256_add_ps(_mm256_min_ps(_mm256_min_ps(X[0], X[1]), X[2]), half);
    const __m256 x_max = _mm256_add_ps(_mm256_max_ps(_mm256_max_ps(X[0], X[1]), X[2]), half);
    const __m256 most = _mm256_set1_ps(0x1p30f);
    const __m256i width = _mm256_set1_epi32(in.width);
    const __m256i left = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(x_min, zero), most)), width);
    const __m256i right = _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(x_max, zero), most)), width);
    keep = _mm256_and_ps(keep, _mm256_castsi256_ps(_mm256_cmpgt_epi32(right, left)));
    const __m128i shift = _mm_cvtsi32_si128(in.mask_shift);
    const __m256i last_bit = _mm256_set1_epi32(31), one = _mm256_set1_epi32(1);
    const __m256i lo = _mm256_min_epi32(_mm256_srl_epi32(left, shift), last_bit);
    const __m256i hi = _mm256_min_epi32(_mm256_srl_epi32(_mm256_sub_epi32(right, one), shift), last_bit);
    const __m256i up_to = _mm256_sub_epi32(_mm256_sllv_epi32(_mm256_set1_epi32(2), hi), one);
    const __m256i below = _mm256_sub_epi32(_mm256_sllv_epi32(one, lo), one);
    _mm256_store_si256(reinterpret_cast<__m256i*>(s.chunk_mask), _mm256_andnot_si256(below, up_to));

    // The area A from the corners' differences; a positive one has an inside.
    const __m256 dx1 = _mm256_sub_ps(X[1], X[0]), dx2 = _mm256_sub_ps(X[2], X[0]);
    const __m256 dy1 = _mm256_sub_ps(Y[1], Y[0]), dy2 = _mm256_sub_ps(Y[2], Y[0]);
    const __m256 a = rules::doubled_area(dx1, dy1, dx2, dy2);
    keep = _mm256_and_ps(keep, _mm256_cmp_ps(a, zero, _CMP_GT_OQ));
    const __m256 q[4] = {_mm256_div_ps(dy1, a), _mm256_div_ps(dy2, a), _mm256_div_ps(dx1, a), _mm256_div_ps(dx2, a)};
#pragma GCC unroll 4
    for (int32_t i = 0; i < 4; ++i) _mm256_store_ps(s.gradient[i], q[i]);
    _mm256_store_ps(s.gradient[4], X[0]);
    _mm256_store_ps(s.gradient[5], Y[0]);
    s.walked = present & usual_lanes & uint32_t(_mm256_movemask_ps(keep));

    // Perspective: a bounding area past the threshold and a depth that varies (a negative zero
    // difference counts as varying, as the bit test does).
    const __m256 area = _mm256_mul_ps(_mm256_and_ps(_mm256_sub_ps(x_max, x_min), magnitude), _mm256_sub_ps(bottom_y, top_y));
    const __m256i flat = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_castps_si256(_mm256_sub_ps(Z[1], Z[0])), _mm256_setzero_si256()),
                                          _mm256_cmpeq_epi32(_mm256_castps_si256(_mm256_sub_ps(Z[2], Z[0])), _mm256_setzero_si256()));
    const __m256 perspective = _mm256_andnot_ps(_mm256_castsi256_ps(flat),
                                                _mm256_cmp_ps(area, _mm256_set1_ps(tvx::render::kPerspectiveArea), _CMP_GT_OQ));
    s.perspective = uint32_t(_mm256_movemask_ps(perspective));

    // The corners' ramp positions and texel coordinates, and the planes of depth, ramp position, u and v.
    __m256 g[3] = {zero, zero, zero}, u[3], v[3];
#pragma GCC unroll 3
    for (int32_t j = 0; j < 3; ++j) {
        const int32_t w = j * in.vertex_stride;
        if (in.ramp) g[j] = tvx::render::ramp_positions8(words(in.ramp_word + w));
        u[j] = _mm256_mul_ps(words(in.uv_word + w), _mm256_set1_ps(in.u_scale));
        v[j] = _mm256_mul_ps(words(in.uv_word + w + 1), _mm256_set1_ps(in.v_scale));
    }
    const auto pz = rules::plane_lanes(q[0], q[1], q[2], q[3], X[0], Y[0], Z[0], Z[1], Z[2]);
    const auto pg = rules::plane_lanes(q[0], q[1], q[2], q[3], X[0], Y[0], g[0], g[1], g[2]);
    const auto pu = rules::plane_lanes(q[0], q[1], q[2], q[3], X[0], Y[0], u[0], u[1], u[2]);
    const auto pv = rules::plane_lanes(q[0], q[1], q[2], q[3], X[0], Y[0], v[0], v[1], v[2]);
    // A level line's step of each value, and its truncation (set_planes()).
    const __m256 su = _mm256_add_ps(pu.gx, _mm256_mul_ps(pu.gy, zero));
    const __m256 sv = _mm256_add_ps(pv.gx, _mm256_mul_ps(pv.gy, zero));
    const __m256 sg = _mm256_add_ps(pg.gx, _mm256_mul_ps(pg.gy, zero));
    const __m256 sz = _mm256_add_ps(pz.gx, _mm256_mul_ps(pz.gy, zero));
    store_turned(s.gx, pu.gx, pv.gx, pg.gx, pz.gx);
    store_turned(s.gy, pu.gy, pv.gy, pg.gy, pz.gy);
    store_turned(s.g0, pu.g0, pv.g0, pg.g0, pz.g0);
    store_turned(s.step, su, sv, sg, sz);
    store_turned(s.steps, _mm256_castsi256_ps(_mm256_cvttps_epi32(su)), _mm256_castsi256_ps(_mm256_cvttps_epi32(sv)),
                 _mm256_castsi256_ps(_mm256_cvttps_epi32(sg)), _mm256_castsi256_ps(_mm256_cvttps_epi32(sz)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(s.dz), _mm256_cvttps_epi32(pz.gx));

    // The walk's edges from the corners the order tables pick, and the two halves' rows (walk()).
    const __m256i half_k = _mm256_srli_epi32(order, 1);
    const auto pick = [&](const int32_t* table, const __m256* value) __attribute__((always_inline, target("avx2"))) {
        const __m256i corner = _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(table)), half_k);
        const __m256 one_of = _mm256_castsi256_ps(_mm256_cmpeq_epi32(corner, _mm256_set1_epi32(1)));
        const __m256 two_of = _mm256_castsi256_ps(_mm256_cmpeq_epi32(corner, _mm256_set1_epi32(2)));
        return _mm256_blendv_ps(_mm256_blendv_ps(value[0], value[1], one_of), value[2], two_of);
    };
    const __m256 xt = pick(in.order[0], X), yt = pick(in.order[0], Y), zt = pick(in.order[0], Z);
    const __m256 xb = pick(in.order[1], X), yb = pick(in.order[1], Y), zb = pick(in.order[1], Z);
    const __m256 xm = pick(in.order[2], X), ym = pick(in.order[2], Y), zm = pick(in.order[2], Z);
    // make_edge(): the slope and intercept, and for a perspective triangle the correction where
    // the ends' depths differ by more than a thousandth.
    const __m256 one_f = _mm256_set1_ps(1.0f);
    const auto edge = [&](__m256 xa, __m256 ya, __m256 za, __m256 xb_, __m256 yb_, __m256 zb_, float (*out)[4])
        __attribute__((always_inline, target("avx2"))) {
        const __m256 slope = rules::edge_slope(xa, ya, xb_, yb_);
        const __m256 intercept = rules::edge_intercept(xa, ya, slope);
        const __m256 ratio = rules::depth_ratio(za, zb_);
        const __m256 corrected = _mm256_and_ps(perspective, _mm256_castsi256_ps((__m256i)rules::ratio_corrects(ratio)));
        const __m256 k = rules::correction_height(ya, yb_, ratio);
        store_turned(out, slope, intercept, _mm256_and_ps(corrected, rules::correction_c(ya, k)),
                     _mm256_and_ps(corrected, rules::correction_e(za, k)));
        return EightEdge{corrected, slope, intercept};
    };
    const EightEdge longest = edge(xt, yt, zt, xb, yb, zb, s.longest);
    const __m256 upper = edge(xt, yt, zt, xm, ym, zm, s.upper).corrected;
    const __m256 lower = edge(xm, ym, zm, xb, yb, zb, s.lower).corrected;
    // set_subdivision(): the depth ratio across the triangle at the middle corner's height, and
    // from it every how many pixels the perspective spans are divided (lanes that are not
    // perspective triangles get values nobody reads; a ratio that is negative or NaN gives 100000,
    // as the scalar form does).
    if (kSubdivisions || s.perspective != 0) {
        const __m256 r = rules::middle_ratio(pz.gx, pz.gy, pz.g0, longest.intercept, longest.slope, ym, zm);
        const __m256 d = rules::depth_spread(_mm256_sqrt_ps(r));
        const __m256i n = _mm256_blendv_epi8(
            _mm256_set1_epi32(rules::kFlatSubdivision), _mm256_cvttps_epi32(_mm256_div_ps(one_f, d)),
            _mm256_castps_si256(_mm256_cmp_ps(d, _mm256_set1_ps(rules::kFlatSpread), _CMP_GT_OQ)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(s.subdivision),
                           _mm256_max_epi32(n, _mm256_set1_epi32(tvx::render::kMinSubdivision)));
    }
    _mm256_store_si256(reinterpret_cast<__m256i*>(s.corrected),
                       _mm256_or_si256(_mm256_and_si256(_mm256_castps_si256(longest.corrected), _mm256_set1_epi32(1)),
                                       _mm256_or_si256(_mm256_and_si256(_mm256_castps_si256(upper), _mm256_set1_epi32(2)),
                                                       _mm256_and_si256(_mm256_castps_si256(lower), _mm256_set1_epi32(4)))));
    s.parity = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(
        _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(in.order[3])), half_k),
        _mm256_setzero_si256()))));
    const __m256 centre = rules::centre_of(_mm256_cvtepi32_ps(first));
    const __m256i upper_rows = _mm256_and_si256(_mm256_cvttps_epi32(rules::rows_to(ym, centre)),
                                                _mm256_castps_si256(_mm256_cmp_ps(centre, ym, _CMP_LE_OQ)));
    const __m256i middle_row = _mm256_add_epi32(first, upper_rows);
    const __m256 middle_centre = rules::centre_of(_mm256_cvtepi32_ps(middle_row));
    const __m256i lower_rows = _mm256_and_si256(_mm256_cvttps_epi32(rules::rows_to(yb, middle_centre)),
                                                _mm256_castps_si256(_mm256_cmp_ps(middle_centre, yb, _CMP_LE_OQ)));
    store_turned(reinterpret_cast<float(*)[4]>(s.rows), _mm256_castsi256_ps(first), _mm256_castsi256_ps(upper_rows),
                 _mm256_castsi256_ps(middle_row), _mm256_castsi256_ps(lower_rows));
}

template __attribute__((target("avx2"))) void set_up_eight<false>(const EightInput&, const uint32_t* const*, uint32_t,
                                                                  EightSetUps&);
template __attribute__((target("avx2"))) void set_up_eight<true>(const EightInput&, const uint32_t* const*, uint32_t,
                                                                 EightSetUps&);

}  // namespace tvx::render

#endif
