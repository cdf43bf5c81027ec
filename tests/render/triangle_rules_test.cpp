// The filler's shared set-up rules: worked values, and the same bits from every width.
#include "render/TriangleRules.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

namespace rules = tvx::render::rules;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A span end's column: trunc(x + 0.5) within 0..width, NaN as far left.
TEST(TriangleRules, ColumnLimitTruncatesTheCentreWithinTheFrame) {
    struct Case {
        const char* label;
        float x;
        int32_t column;
    } const cases[] = {
        {"inside, below a centre", 2.4f, 2},
        {"on a centre", 2.5f, 3},
        {"left edge's centre", -0.5f, 0},
        {"just left of the frame", -0.6f, 0},
        {"far left", -3.0f, 0},
        {"past the right edge", 7.6f, 8},
        {"last column", 7.4f, 7},
        {"NaN", kNaN, 0},
        {"infinity", kInf, 8},
        {"minus infinity", -kInf, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(int32_t(rules::column_limit(c.x, 8.0f)), c.column) << c.label;
}

TEST(TriangleRules, WorkedValues) {
    // Corners (0, 0), (4, 0), (0, 2): A = 8; the values 1, 9, 5 lie on 1 + 2x + 2y.
    const rules::PlaneLanes<float> p = rules::plane_lanes(0.0f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 9.0f, 5.0f);
    EXPECT_EQ(p.gx, 2.0f);
    EXPECT_EQ(p.gy, 2.0f);
    EXPECT_EQ(p.g0, 1.0f);
    EXPECT_EQ(rules::plane_at(p.gx, p.gy, p.g0, 4.0f, 0.0f), 9.0f);
    EXPECT_EQ(rules::doubled_area(4.0f, 0.0f, 0.0f, 2.0f), 8.0f);
    // The edge (0, 0) to (4, 2).
    const float slope = rules::edge_slope(0.0f, 0.0f, 4.0f, 2.0f);
    EXPECT_EQ(slope, 2.0f);
    EXPECT_EQ(rules::edge_intercept(0.0f, 0.0f, slope), 0.0f);
    EXPECT_EQ(rules::edge_x(0.0f, slope, 1.5f), 3.0f);
    // Column 3 of the row whose centre is 0.5: 2 * 3 + (1 + 4 * 0.5 + 0.5 * 2).
    EXPECT_EQ(rules::first_depth(2.0f, 4.0f, 1.0f, 3.0f, 0.5f), 10.0f);
    EXPECT_EQ(rules::first_position(3.0f, 2.25f), 1.25f);
    // Rows from the first centre 2.5 down to a half ending at 5.2: 5.2 - 2.5 + 1 truncates to 3.
    EXPECT_EQ(int32_t(rules::rows_to(5.2f, 2.5f)), 3);
    EXPECT_EQ(int32_t(rules::first_row_at(1.7f)), 2);
    // A line from (2, 1) to (6, 3) over a span from 1 to 9.
    EXPECT_EQ(rules::line_rise(1.0f, 3.0f, 2.0f, 6.0f), 0.5f);
    EXPECT_EQ(rules::line_scale(2.0f, 6.0f, 1.0f, 9.0f), 0.5f);
    // A perspective edge from y 1 (depth 2) to y 5 (depth 4): ratio 1/2, k = 4 / -0.5 = -8.
    const float ratio = rules::depth_ratio(2.0f, 4.0f);
    EXPECT_EQ(ratio, 0.5f);
    const float k = rules::correction_height(1.0f, 5.0f, ratio);
    EXPECT_EQ(k, -8.0f);
    EXPECT_EQ(rules::correction_c(1.0f, k), 9.0f);
    EXPECT_EQ(rules::correction_e(2.0f, k), -16.0f);
    EXPECT_EQ(rules::corrected_y(9.0f, -16.0f, 0.5f), 1.0f);
}

TEST(TriangleRules, CorrectionOnlyPastAThousandth) {
    struct Case {
        float ratio;
        bool corrects;
    } const cases[] = {{1.0f, false}, {1.0005f, false}, {0.9995f, false}, {1.002f, true},
                       {0.998f, true}, {0.5f, true},    {kNaN, false}};
    for (const Case& c : cases) EXPECT_EQ(bool(rules::ratio_corrects(c.ratio)), c.corrects) << c.ratio;
}

TEST(TriangleRules, DepthSpreadIsTheMagnitude) {
    // 1 - 2 / (root + 1): 0 for an even depth, 1/2 for a root of 3, -1/2 (so 1/2) for a third.
    EXPECT_EQ(rules::depth_spread(1.0f), 0.0f);
    EXPECT_EQ(rules::depth_spread(3.0f), 0.5f);
    EXPECT_EQ(rules::depth_spread(1.0f / 3.0f), 0.5f);
    // r = 8 at (longest edge's x 3.5 + 0.5, y 1) on the plane 1 + x + 3y, over a middle depth 1.
    EXPECT_EQ(rules::middle_ratio(1.0f, 3.0f, 1.0f, 2.5f, 1.0f, 1.0f, 1.0f), 8.0f);
}

#if defined(__SSE2__)
// Inputs of every kind the filler meets: ordinary values, zeros of both signs, halves, large and
// tiny magnitudes, infinities and NaN.
std::vector<float> awkward_values() {
    std::vector<float> v = {0.0f,   -0.0f,  0.5f,    -0.5f,  1.0f,    -1.0f,  2.5f,  7.49f,   639.5f, 1e-30f,
                            -1e-30f, 1e20f, -1e20f, 0x1p29f, 1.0005f, 0.999f, kInf, -kInf,   kNaN,   1234.567f};
    uint32_t seed = 12345;
    for (int i = 0; i < 44; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v.push_back(float(int32_t(seed >> 8) - (1 << 23)) / 4096.0f);
    }
    return v;
}

// The same bits, or both NaN: which of two NaN operands an operation passes on may differ with the
// operand order the compiler picks, and no NaN's bits reach a pixel (every use compares or
// truncates it).
bool same_bits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) || (std::isnan(a) && std::isnan(b));
}

// Every rule with arguments drawn from `values` (argument i of lane l is values[(l * 7 + i * 13 + r)
// % n] for round r), as floats, as four lanes and as eight: lane l of each vector form must hold
// the float form's bits.
template <class Check>
void for_lanes(const std::vector<float>& values, Check check) {
    const size_t n = values.size();
    for (size_t r = 0; r < n; ++r) {
        float in[6][8];
        for (int i = 0; i < 6; ++i)
            for (int l = 0; l < 8; ++l) in[i][l] = values[(size_t(l) * 7 + size_t(i) * 13 + r) % n];
        check(in);
    }
}

// The rules of float results, one function for every width.
struct RuleSet {
    template <class V>
    [[gnu::always_inline]] static void apply(const V* a, V* out) {
        const V w = a[5] < V{} ? -a[5] : a[5];
        out[0] = rules::screen(a[0], a[1], a[2]);
        out[1] = rules::edge_slope(a[0], a[1], a[2], a[3]);
        out[2] = rules::edge_intercept(a[0], a[1], a[2]);
        out[3] = rules::edge_x(a[0], a[1], a[2]);
        out[4] = rules::correction_height(a[0], a[1], a[2]);
        out[5] = rules::corrected_y(a[0], a[1], a[2]);
        out[6] = rules::column_limit(a[0], w);
        out[7] = rules::first_depth(a[0], a[1], a[2], a[3], a[4]);
        out[8] = rules::first_position(a[0], a[1]);
        out[9] = rules::line_rise(a[0], a[1], a[2], a[3]);
        out[10] = rules::line_scale(a[0], a[1], a[2], a[3]);
        out[11] = rules::middle_ratio(a[0], a[1], a[2], a[3], a[4], a[5], a[1]);
        out[12] = rules::depth_spread(a[0]);
        out[13] = rules::rows_to(a[0], a[1]);
        out[14] = rules::doubled_area(a[0], a[1], a[2], a[3]);
        const rules::PlaneLanes<V> p = rules::plane_lanes(a[0], a[1], a[2], a[3], a[4], a[5], a[1], a[3], a[5]);
        out[15] = p.gx;
        out[16] = p.gy;
        out[17] = p.g0;
    }
    static constexpr int kResults = 18;
};

TEST(TriangleRules, FourLanesGiveTheFloatBits) {
    for_lanes(awkward_values(), [](const float (&in)[6][8]) {
        __m128 a[6], out[RuleSet::kResults];
        for (int i = 0; i < 6; ++i) a[i] = _mm_loadu_ps(in[i]);
        RuleSet::apply(a, out);
        for (int l = 0; l < 4; ++l) {
            float s[6], expected[RuleSet::kResults];
            for (int i = 0; i < 6; ++i) s[i] = in[i][l];
            RuleSet::apply(s, expected);
            for (int k = 0; k < RuleSet::kResults; ++k) {
                alignas(16) float lanes[4];
                _mm_store_ps(lanes, out[k]);
                ASSERT_TRUE(same_bits(lanes[l], expected[k])) << "rule " << k << " lane " << l;
            }
        }
    });
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void eight_lanes(const float (&in)[6][8], float (*out)[8]) {
    __m256 a[6], r[RuleSet::kResults];
    for (int i = 0; i < 6; ++i) a[i] = _mm256_loadu_ps(in[i]);
    RuleSet::apply(a, r);
    for (int k = 0; k < RuleSet::kResults; ++k) _mm256_storeu_ps(out[k], r[k]);
}

TEST(TriangleRules, EightLanesGiveTheFloatBits) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2";
    for_lanes(awkward_values(), [](const float (&in)[6][8]) {
        float out[RuleSet::kResults][8];
        eight_lanes(in, out);
        for (int l = 0; l < 8; ++l) {
            float s[6], expected[RuleSet::kResults];
            for (int i = 0; i < 6; ++i) s[i] = in[i][l];
            RuleSet::apply(s, expected);
            for (int k = 0; k < RuleSet::kResults; ++k)
                ASSERT_TRUE(same_bits(out[k][l], expected[k])) << "rule " << k << " lane " << l;
        }
    });
}
#endif
#endif

}  // namespace
