// The arithmetic of a triangle's set-up and row walk that every form of the filler must give to the
// bit, written once for any width: a float (the reference walk), four floats (__m128) or eight
// (__m256). Each rule is one expression of GCC's vector operators, so every width takes the same
// IEEE operations in the same order, and each width gets its own instructions where it is inlined
// (the 256-bit ones inside the AVX2 functions that call it). A change to a rule is one edit here.
//
// Values of a lane each are `V` (float, __m128 or __m256); a value shared by every lane may be a
// plain float, which the operators spread over the lanes.
#pragma once

#include <type_traits>

// The rules are always inlined into their callers: no copy that passes a 256-bit value by value is
// ever called, so the note on that calling convention says nothing here. (GCC places the note at
// the end of the unit that instantiates a rule, so it is left off for the rest of the unit.)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace tvx::render::rules {

// 2^-122 keeps the rise of a one-point interpolation line finite.
constexpr float kTinyLength = 0x1p-122f;
// Edge ends whose depths differ by no more than this ratio need no perspective correction.
constexpr float kUncorrectedRatio = 0.001f;

template <class T>
using Lanes = std::remove_cvref_t<T>;

// A vertex coordinate mapped to the screen: the product, then the sum.
[[gnu::always_inline]] inline auto screen(const auto& v, const auto& scale, const auto& shift) {
    return v * scale + shift;
}

// A value's screen plane (value(x, y) = gx x + gy y + g0) through a0, a1, a2 at the corners, from
// the corners' gradients dy1 / A, dy2 / A, dx1 / A, dx2 / A and corner 0 at (x0, y0).
template <class V>
struct PlaneLanes {
    V gx, gy, g0;
};
template <class V, class G>
[[gnu::always_inline]] inline PlaneLanes<V> plane_lanes(const G& dy1_a, const G& dy2_a, const G& dx1_a,
                                                        const G& dx2_a, const G& x0, const G& y0, const V& a0,
                                                        const V& a1, const V& a2) {
    const V d1 = a1 - a0;
    const V d2 = a2 - a0;
    PlaneLanes<V> p;
    p.gx = d1 * dy2_a - dy1_a * d2;
    p.gy = d2 * dx1_a - d1 * dx2_a;
    p.g0 = a0 - p.gx * x0 - p.gy * y0;
    return p;
}

// A plane's value at (x, y).
[[gnu::always_inline]] inline auto plane_at(const auto& gx, const auto& gy, const auto& g0, const auto& x,
                                            const auto& y) {
    return gx * x + gy * y + g0;
}

// The doubled signed area from the corners' differences (positive: the winding that has an inside).
[[gnu::always_inline]] inline auto doubled_area(const auto& dx1, const auto& dy1, const auto& dx2, const auto& dy2) {
    return dx1 * dy2 - dx2 * dy1;
}

// An edge from corner a to corner b: its x at height y is intercept + slope y.
[[gnu::always_inline]] inline auto edge_slope(const auto& xa, const auto& ya, const auto& xb, const auto& yb) {
    return (xb - xa) / (yb - ya);
}
[[gnu::always_inline]] inline auto edge_intercept(const auto& xa, const auto& ya, const auto& slope) {
    return xa - slope * ya;
}
[[gnu::always_inline]] inline auto edge_x(const auto& intercept, const auto& slope, const auto& y) {
    return intercept + slope * y;
}

// A perspective edge's correction y' = c + e / q: the ratio of its ends' depths, whether it
// differs from 1 by more than kUncorrectedRatio (a bool, or a lane mask), and from it the height
// k with c = ya - k and e = za k.
[[gnu::always_inline]] inline auto depth_ratio(const auto& za, const auto& zb) { return za / zb; }
[[gnu::always_inline]] inline auto ratio_corrects(const auto& ratio) {
    const auto d = ratio - 1.0f;
    return (d > kUncorrectedRatio) | (d < -kUncorrectedRatio);
}
[[gnu::always_inline]] inline auto correction_height(const auto& ya, const auto& yb, const auto& ratio) {
    return (yb - ya) / (ratio - 1.0f);
}
[[gnu::always_inline]] inline auto correction_c(const auto& ya, const auto& k) { return ya - k; }
[[gnu::always_inline]] inline auto correction_e(const auto& za, const auto& k) { return za * k; }
// The corrected height of a point whose depth reciprocal is `inverse_q`.
[[gnu::always_inline]] inline auto corrected_y(const auto& c, const auto& e, const auto& inverse_q) {
    return c + e * inverse_q;
}

// The centre of pixel row (or column) `index`, and what the first row's index truncates: the
// topmost corner's y moved to the next centre.
[[gnu::always_inline]] inline auto centre_of(const auto& index) { return index + 0.5f; }
[[gnu::always_inline]] inline auto first_row_at(const auto& top_y) { return top_y + 0.5f; }
// What a half's row count truncates, for a first centre at or above the half's end.
[[gnu::always_inline]] inline auto rows_to(const auto& end_y, const auto& centre) { return end_y - centre + 1.0f; }

// The column an edge's x at a row puts a span's end at, before truncation: x + 0.5 within 0 and
// the frame's width (NaN counts as far left). Truncating it gives trunc(x + 0.5) clamped to
// 0..width for every x.
template <class V>
[[gnu::always_inline]] inline V column_limit(const V& x, const V& width) {
    const V a = x + 0.5f;
    // The zero is kept out of the compiler's sight: against a known zero it makes the maximum a
    // compare and a mask (two instructions in the row loops) instead of one maximum, which gives
    // the same lanes (NaN included: the maximum answers its second operand).
    V zero{};
#if !defined(__clang__)
    // (Clang checks the register's width against the function's own target, not its caller's,
    // and refuses a 256-bit one outside AVX code: there the zero stays in sight.)
    asm("" : "+x"(zero));
#endif
    const V b = a > zero ? a : zero;
    return b < width ? b : width;
}

// The depth of a span's first pixel (column `start`, of the row whose centre is `centre`) from
// the triangle's depth plane, and that pixel's distance from the span's left end xl.
[[gnu::always_inline]] inline auto first_depth(const auto& gx, const auto& gy, const auto& g0, const auto& start,
                                               const auto& centre) {
    return gx * start + (g0 + gy * centre + 0.5f * gx);
}
[[gnu::always_inline]] inline auto first_position(const auto& start, const auto& xl) { return start + 0.5f - xl; }

// A perspective span's interpolation line from its ends moved along their edges (xl', yl) and
// (xr', yr): its rise along x, and the scale from the span's length xr - xl to the line's.
[[gnu::always_inline]] inline auto line_rise(const auto& yl, const auto& yr, const auto& xlc, const auto& xrc) {
    return (yr - yl) / ((xrc - xlc) + kTinyLength);
}
[[gnu::always_inline]] inline auto line_scale(const auto& xlc, const auto& xrc, const auto& xl, const auto& xr) {
    return (xrc - xlc) / (xr - xl);
}

// A perspective triangle's subdivision: the ratio r of the depths across the triangle at its
// middle corner's height (the longest edge's x there, moved to the pixel centre), and from the
// root of r how far apart in pixels the spans are divided: 1 / |1 - 2 / (sqrt(r) + 1)|, taken
// only where the spread is above kFlatSpread (else kFlatSubdivision).
constexpr float kFlatSpread = 0.00001f;
constexpr int kFlatSubdivision = 100000;
[[gnu::always_inline]] inline auto middle_ratio(const auto& gx, const auto& gy, const auto& g0,
                                                const auto& longest_intercept, const auto& longest_slope,
                                                const auto& y_mid, const auto& z_mid) {
    return plane_at(gx, gy, g0, edge_x(longest_intercept, longest_slope, y_mid) + 0.5f, y_mid) / z_mid;
}
template <class V>
[[gnu::always_inline]] inline V depth_spread(const V& root_ratio) {
    const V d = 1.0f - 2.0f / (root_ratio + 1.0f);
    return d < V{} ? -d : d;
}

}  // namespace tvx::render::rules
