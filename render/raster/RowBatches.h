// The start values of a triangle's rows, four rows a vector (eight with AVX2): each row's span
// bounds, first depth and position, and a perspective row's record line, from the same rules as
// the one-row walk, lane by lane.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <immintrin.h>

#include "render/TriangleRules.h"
#include "render/shaders/WideLanes.h"

namespace tvx::render {

// span()'s row arithmetic for four rows at once, a row a lane, with span()'s operations in its
// order: the row centres, the edges' columns there, the span bounds trunc(x + 0.5) clamped to
// 0..width (NaN counting as far left: the maximum answers its second operand when the first is
// NaN), and the first depths.
struct FourRows {
    struct Lanes {
        __m128 centre, xl, xr;
        __m128i start, end;
        __m128 start_f, depth_start;
    };

    FourRows(float left_slope_, float left_intercept_, float right_slope_, float right_intercept_, __m128 width_,
             float dz_dx_, float dz_dy_, float z_origin_)
        : width(width_), left_slope(_mm_set1_ps(left_slope_)),
          left_intercept(_mm_set1_ps(left_intercept_)), right_slope(_mm_set1_ps(right_slope_)),
          right_intercept(_mm_set1_ps(right_intercept_)), dz_dx(_mm_set1_ps(dz_dx_)), dz_dy(_mm_set1_ps(dz_dy_)),
          z_origin(_mm_set1_ps(z_origin_)) {}

    __m128i column(__m128 x) const { return _mm_cvttps_epi32(rules::column_limit(x, width)); }

    // The rows r0..r0 + 3, a lane each; next() gives the four after them.
    static __m128i rows(int64_t r0) { return _mm_add_epi32(_mm_set1_epi32(int32_t(r0)), _mm_setr_epi32(0, 1, 2, 3)); }
    static __m128i next(__m128i rows) { return _mm_add_epi32(rows, _mm_set1_epi32(4)); }

    Lanes at(__m128i rows) const {
        Lanes r;
        r.centre = rules::centre_of(_mm_cvtepi32_ps(rows));
        r.xl = rules::edge_x(left_intercept, left_slope, r.centre);
        r.xr = rules::edge_x(right_intercept, right_slope, r.centre);
        r.start = column(r.xl);
        r.end = column(r.xr);
        r.start_f = _mm_cvtepi32_ps(r.start);
        r.depth_start = rules::first_depth(dz_dx, dz_dy, z_origin, r.start_f, r.centre);
        return r;
    }

    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 width, left_slope, left_intercept, right_slope, right_intercept, dz_dx, dz_dy, z_origin;
};

// write_perspective's line for four rows at once, each lane with the same IEEE operations in the
// same order: the ends moved along the edges to where the depth puts them, the line's start and
// rise, and the scale from the span's length to the line's.
struct FourLines {
    __m128 x, y, slope, scale;
};

template <class Edge>
[[gnu::always_inline]] inline FourLines four_lines(const FourRows::Lanes& r, const Edge& left, const Edge& right,
                                                   float dz_dx, float dz_dy, float z_origin) {
    const auto moved = [&](const Edge& edge, __m128 x) {
        if (!edge.corrected) return r.centre;
        return rules::corrected_y(edge.c, edge.e, 1.0f / rules::plane_at(dz_dx, dz_dy, z_origin, x, r.centre));
    };
    const __m128 yl = moved(left, r.xl), yr = moved(right, r.xr);
    const __m128 xlc = rules::edge_x(left.intercept, left.slope, yl);
    const __m128 xrc = rules::edge_x(right.intercept, right.slope, yr);
    return {xlc, yl, rules::line_rise(yl, yr, xlc, xrc), rules::line_scale(xlc, xrc, r.xl, r.xr)};
}

// The span starts of up to Small::kRows rows of a triangle, worked out before their pixels are drawn.
template <class Small>
struct RowBatch {
    static constexpr int32_t kRows = Small::kRows;
    alignas(16) int32_t starts[kRows];
    alignas(16) int32_t counts[kRows];
    alignas(16) int32_t depths[kRows];
    alignas(16) float positions[kRows];
    // What a long span's general path takes: its line's left end and its first depth.
    alignas(16) float lefts[kRows];
    alignas(16) float rights[kRows];
    alignas(16) float depth_floats[kRows];
    // A perspective span's line as the record writer would give it: start, rise and scale.
    alignas(16) float line_x[kRows];
    alignas(16) float line_y[kRows];
    alignas(16) float line_slope[kRows];
    alignas(16) float line_scale[kRows];
    typename Small::Rows rows;
    // A perspective span's first run as the one-pass loop starts it.
    typename Small::Lines lines;
};

// walk_rows_small()'s values of the four rows `rows` (entries k..k + 3 of `b`): span()'s row
// arithmetic, and the chain's row starts or, with kPerspective, the rows' lines and their starts.
template <bool kPerspective, class Small, class Edge>
[[gnu::always_inline]] inline void four_rows(RowBatch<Small>& b, const Small& shade,
                                             const typename Small::LinePlanes& planes, const FourRows& four,
                                             const Edge& left, const Edge& right, float dz_dx, float dz_dy,
                                             float z_origin, __m128i rows, int32_t k) {
    const FourRows::Lanes r = four.at(rows);
    const __m128 pos = rules::first_position(r.start_f, r.xl);
    _mm_store_si128(reinterpret_cast<__m128i*>(b.starts + k), r.start);
    _mm_store_si128(reinterpret_cast<__m128i*>(b.counts + k), _mm_sub_epi32(r.end, r.start));
    _mm_store_si128(reinterpret_cast<__m128i*>(b.depths + k), _mm_cvttps_epi32(r.depth_start));
    _mm_store_ps(b.positions + k, pos);
    _mm_store_ps(b.lefts + k, r.xl);
    _mm_store_ps(b.depth_floats + k, r.depth_start);
    if constexpr (kPerspective) {
        _mm_store_ps(b.rights + k, r.xr);
        const FourLines line = four_lines(r, left, right, dz_dx, dz_dy, z_origin);
        _mm_store_ps(b.line_x + k, line.x);
        _mm_store_ps(b.line_y + k, line.y);
        _mm_store_ps(b.line_slope + k, line.slope);
        _mm_store_ps(b.line_scale + k, line.scale);
        Small::lines(b.lines, k, planes, line.x, line.y, line.slope, line.scale, pos);
    } else {
        (void)planes;
        shade.rows(b.rows, k, r.xl, r.centre, pos);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// walk_rows_small()'s values of rows r0..r0 + n - 1 (FourRows::at, four_lines and the chain's
// row or line starts) eight rows at a time, for processors with AVX2: the same operations lane by
// lane, so the same bits in every value the four-row steps give.
template <bool kPerspective, class Small, class Edge>
__attribute__((target("avx2"), noinline)) void eight_rows(RowBatch<Small>& b, const Small& shade,
                                                          const typename Small::LinePlanes& planes,
                                                          const FourRows& four, const Edge& left, const Edge& right,
                                                          float dz_dx, float dz_dy, float z_origin, int64_t r0,
                                                          int32_t n) {
    static_assert(RowBatch<Small>::kRows % 8 == 0);
    const __m256 width = _mm256_set_m128(four.width, four.width);
    const __m256 left_slope = _mm256_set1_ps(left.slope), left_intercept = _mm256_set1_ps(left.intercept);
    const __m256 right_slope = _mm256_set1_ps(right.slope), right_intercept = _mm256_set1_ps(right.intercept);
    const __m256 gx = _mm256_set1_ps(dz_dx), gy = _mm256_set1_ps(dz_dy), g0 = _mm256_set1_ps(z_origin);
    __m256i rows = _mm256_add_epi32(_mm256_set1_epi32(int32_t(r0)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int32_t k = 0;
    for (; n - k > 4; k += 8, rows = _mm256_add_epi32(rows, _mm256_set1_epi32(8))) {
        const __m256 centre = rules::centre_of(_mm256_cvtepi32_ps(rows));
        const __m256 xl = rules::edge_x(left_intercept, left_slope, centre);
        const __m256 xr = rules::edge_x(right_intercept, right_slope, centre);
        const __m256i start = _mm256_cvttps_epi32(rules::column_limit(xl, width));
        const __m256i end = _mm256_cvttps_epi32(rules::column_limit(xr, width));
        const __m256 start_f = _mm256_cvtepi32_ps(start);
        const __m256 depth_start = rules::first_depth(gx, gy, g0, start_f, centre);
        const __m256 pos = rules::first_position(start_f, xl);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.starts + k), start);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.counts + k), _mm256_sub_epi32(end, start));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.depths + k), _mm256_cvttps_epi32(depth_start));
        _mm256_storeu_ps(b.positions + k, pos);
        _mm256_storeu_ps(b.lefts + k, xl);
        _mm256_storeu_ps(b.depth_floats + k, depth_start);
        if constexpr (kPerspective) {
            _mm256_storeu_ps(b.rights + k, xr);
            // four_lines(), eight rows.
            __m256 yl = centre, yr = centre;
            if (left.corrected)
                yl = rules::corrected_y(left.c, left.e, 1.0f / rules::plane_at(gx, gy, g0, xl, centre));
            if (right.corrected)
                yr = rules::corrected_y(right.c, right.e, 1.0f / rules::plane_at(gx, gy, g0, xr, centre));
            const __m256 xlc = rules::edge_x(left_intercept, left_slope, yl);
            const __m256 xrc = rules::edge_x(right_intercept, right_slope, yr);
            const __m256 slope = rules::line_rise(yl, yr, xlc, xrc);
            const __m256 scale = rules::line_scale(xlc, xrc, xl, xr);
            _mm256_storeu_ps(b.line_x + k, xlc);
            _mm256_storeu_ps(b.line_y + k, yl);
            _mm256_storeu_ps(b.line_slope + k, slope);
            _mm256_storeu_ps(b.line_scale + k, scale);
            Small::lines8(b.lines, k, planes, xlc, yl, slope, scale, pos);
        } else {
            (void)planes;
            shade.rows8(b.rows, k, xl, centre, pos);
        }
    }
    // Four rows or fewer left: four lanes are enough (a half of 9 or 12 rows, common in triangles
    // of 17-24 px, would otherwise work out 16).
    if (k < n)
        four_rows<kPerspective>(b, shade, planes, four, left, right, dz_dx, dz_dy, z_origin,
                                _mm256_castsi256_si128(rows), k);
}
#endif

}  // namespace tvx::render

#endif
