// Value texts under the process's numeric locale. When TVX_TEST_LC_NUMERIC names a locale, this
// whole binary runs under it (ctest runs the value and property suites so once more, with a
// comma as decimal separator); a locale that cannot be had fails the run.
#include "tests/interact/Samples.h"
#include "support/NumericLocale.h"

#include <cstdio>

namespace {

using namespace tvxtest;

TEST(NumericLocaleTexts, IgnoreTheProcessLocale) {
    if (NumericLocale::active()) {
        // The locale really is in force for the C library.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", 2.5);
        EXPECT_STREQ(buf, "2,5");
    }
    auto v = value_of(vec(1.5f, -2.25f, 3));
    EXPECT_TRUE(holds(content(*SWvalue::Create(1, v.get(), false)), text("1.5000,-2.2500,3.0000")));
    auto f = value_of(text("2.5"));
    EXPECT_TRUE(holds(content(*SWvalue::Create(8, f.get(), false)), 2.5f));
    auto back = value_of(text("1.5000,-2.2500,3.0000"));
    EXPECT_TRUE(holds(content(*SWvalue::Create(16, back.get(), false)), vec(1.5f, -2.25f, 3)));
    auto comma = value_of(text("2,5"));
    EXPECT_TRUE(holds(content(*SWvalue::Create(8, comma.get(), false)), 2.0f));
}

}  // namespace
