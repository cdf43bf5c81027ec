// The duration of a timed motion from Java: at once, or a whole number of milliseconds, for
// every double.
#include "plugin/java/JavaDuration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using tvx::plugin::natives::java_duration;

// Converting a double outside the range of uint32_t is undefined in C++, so the limits have to be
// handled before the cast. Large values stop at the highest count and do not wrap.
TEST(JavaDuration, IsDefinedForEveryDouble) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // The flag and the count are separate answers: 0.9 and 0 both give 0 ms, but only 0.9 is
    // timed. NaN counts as timed although it is not greater than zero. 4294967295.5 is exact in a
    // double, so it really tests the cut just below 2^32.
    const struct {
        const char* label;
        double in;
        bool timed;
        uint32_t ms;
    } cases[] = {
        {"zero acts at once", 0.0, false, 0},
        {"minus zero acts at once", -0.0, false, 0},
        {"a negative value acts at once", -1.5, false, 0},
        {"minus infinity acts at once", -inf, false, 0},
        {"the smallest positive value is timed, 0 ms", std::numeric_limits<double>::denorm_min(), true, 0},
        {"0.9 is timed, 0 ms", 0.9, true, 0},
        {"1 is 1 ms", 1.0, true, 1},
        {"a fraction is cut", 1999.99, true, 1999},
        {"NaN is timed, 0 ms", nan, true, 0},
        {"the largest count", 4294967295.0, true, 0xFFFFFFFFu},
        {"just below 2^32 is cut", 4294967295.5, true, 0xFFFFFFFFu},
        {"2^32 is the largest count", 4294967296.0, true, 0xFFFFFFFFu},
        {"far above", 1e300, true, 0xFFFFFFFFu},
        {"infinity", inf, true, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto d = java_duration(c.in);
        EXPECT_EQ(d.timed, c.timed);
        EXPECT_EQ(d.ms, c.ms);
    }
}

}  // namespace
