// Test-only: when TVX_TEST_LC_NUMERIC names a locale, the whole test binary that includes this
// header runs under it as its numeric locale (ctest runs number-reading suites once more so, with
// a decimal comma); a locale that cannot be had fails the run.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace tvxtest {

class NumericLocale : public ::testing::Environment {
public:
    void SetUp() override {
        const char* name = std::getenv("TVX_TEST_LC_NUMERIC");
        if (!name) return;
        ASSERT_NE(std::setlocale(LC_NUMERIC, name), nullptr) << "numeric locale " << name << " is not available";
        ASSERT_STREQ(std::localeconv()->decimal_point, ",") << name << " does not use a decimal comma";
    }
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }

    // True when this run has a comma locale in force.
    static bool active() { return std::getenv("TVX_TEST_LC_NUMERIC") != nullptr; }
};

// One registration per program, however many test files include the header.
inline ::testing::Environment* const g_numeric_locale = ::testing::AddGlobalTestEnvironment(new NumericLocale);

}  // namespace tvxtest
