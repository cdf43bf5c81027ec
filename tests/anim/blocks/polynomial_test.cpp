// Cubic segments: the derived terms make the cubic pass through both knots whatever the
// coefficients, and two knots on one frame hold the first value.
#include "anim/blocks/Polynomial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The cubic minus the line through the knots vanishes at both, so it is
// (t - b)(t - e)(cubic t + quadratic + cubic (b + e)); at the middle frame m, (m - b)(m - e) is
// -((e - b) / 2)^2. `mid` is the value there, worked out that way.
struct SegmentCase {
    const char* label;
    int32_t b, e;
    float y0, y1, cubic, quadratic;
    float mid;
    float tolerance;
};

class PolynomialSegment : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(PolynomialSegment, PassesThroughBothKnotsAndCurvesBetween) {
    const SegmentCase& c = GetParam();
    const Polynomial p(c.b, c.e, c.y0, c.y1, c.cubic, c.quadratic);
    EXPECT_NEAR(p.at(c.b), c.y0, c.tolerance);
    EXPECT_NEAR(p.at(c.e), c.y1, c.tolerance);
    EXPECT_NEAR(p.at((c.b + c.e) / 2), c.mid, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Knots, PolynomialSegment,
    ::testing::Values(SegmentCase{"Straight", 0, 10, 1, 3, 0, 0, 2, 1e-6f},
                      // At 15: 0.5 - 25 (0.015 + 0.01 + 0.03).
                      SegmentCase{"BothCoefficients", 10, 20, 0, 1, 0.001f, 0.01f, -0.875f, 1e-4f},
                      // A shortcut to a line for one zero coefficient would give 9 at frame 20.
                      // At 15: 0.5 - 25 (0.015 + 0.03).
                      SegmentCase{"CubicOnly", 10, 20, 0, 1, 0.001f, 0, -0.625f, 1e-4f},
                      // At 15: 0.5 - 25 (0.01).
                      SegmentCase{"QuadraticOnly", 10, 20, 0, 1, 0, 0.01f, 0.25f, 1e-4f},
                      // At 5: 1.5 - 4 (-1.25 + 0.5 - 2.5).
                      SegmentCase{"Descending", 3, 7, 5, -2, -0.25f, 0.5f, 14.5f, 1e-4f}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PolynomialTerms, StraightSegmentOfTheFormat) {
    // Knots (0, 1) and (10, 3), no curvature: linear 0.2, constant 1, value 2 at frame 5.
    const Polynomial p(0, 10, 1, 3, 0, 0);
    EXPECT_FLOAT_EQ(p.linear, 0.2f);
    EXPECT_FLOAT_EQ(p.constant, 1.0f);
    EXPECT_NEAR(p.at(5), 2.0f, 1e-6f);
}

TEST(PolynomialTerms, CubicOnlySegmentTermsFromTheGeneralFormula) {
    // c1 = ((B^2 - E^2) c2 + (y1 - y0) + (B^3 - E^3) c3) / (E - B) with B 10, E 20, c3 0.001, c2 0:
    // (1 - 7) / 10 = -0.6; c0 = -B c1 - B^3 c3 = 6 - 1 = 5.
    const Polynomial p(10, 20, 0, 1, 0.001f, 0);
    EXPECT_NEAR(p.linear, -0.6f, 1e-6f);
    EXPECT_NEAR(p.constant, 5.0f, 1e-5f);
}

TEST(PolynomialTerms, KnotsOnOneFrameHoldTheFirstValue) {
    const Polynomial p(7, 7, 2.5f, 9.0f, 3.0f, 4.0f);
    for (int64_t t : {0, 7, 8, 100}) EXPECT_EQ(p.at(t), 2.5f) << t;
}

TEST(PolynomialTerms, FarFramesStayFinite) {
    const Polynomial p(0, 0x7FFFFFFF, 1.0f, 2.0f, 0.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(p.linear));
    EXPECT_NEAR(p.at(0), 1.0f, 1e-6f);
}

}  // namespace
