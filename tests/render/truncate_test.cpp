// The renderer's float truncation: toward zero inside the int32 range, INT32_MIN for NaN and for
// every value outside it, exactly as the conversion rule the pictures were made with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "render/Truncate.h"

namespace {

struct TruncCase {
    const char* name;
    float value;
    int32_t expected;
};

const TruncCase kTruncCases[] = {
    {"Zero", 0.0f, 0},
    {"NegativeZero", -0.0f, 0},
    {"PositiveFractionTowardZero", 2.75f, 2},
    {"NegativeFractionTowardZero", -2.75f, -2},
    {"JustBelowOne", 0.99999994f, 0},
    {"JustAboveMinusOne", -0.99999994f, 0},
    {"SixteenDotSixteen", 12345.5f * 65536.0f, 809074688},
    // 2^31 - 128 is the largest float below 2^31.
    {"LargestFloatInRange", 2147483520.0f, 2147483520},
    {"TwoToThe31IsOutside", 2147483648.0f, INT32_MIN},
    {"MinusTwoToThe31", -2147483648.0f, INT32_MIN},
    {"BelowMinusTwoToThe31", -2147483904.0f, INT32_MIN},
    {"Huge", 1.0e30f, INT32_MIN},
    {"HugeNegative", -1.0e30f, INT32_MIN},
    {"Infinity", std::numeric_limits<float>::infinity(), INT32_MIN},
    {"MinusInfinity", -std::numeric_limits<float>::infinity(), INT32_MIN},
    {"NaN", std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
    {"NegativeNaN", -std::numeric_limits<float>::quiet_NaN(), INT32_MIN},
};

class Truncate : public testing::TestWithParam<TruncCase> {};

TEST_P(Truncate, FollowsTheConversionRule) {
    const TruncCase& c = GetParam();
    EXPECT_EQ(tvx::render::trunc_i32(c.value), c.expected);
    // The portable form answers the same.
    EXPECT_EQ(tvx::ftoi(c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Values, Truncate, testing::ValuesIn(kTruncCases),
                         [](const testing::TestParamInfo<TruncCase>& i) { return std::string(i.param.name); });

}  // namespace
