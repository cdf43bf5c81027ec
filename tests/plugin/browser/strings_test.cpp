// The front end's string helpers and checked conversions: the 32-bit ranges at their edges, signs,
// non-numbers and non-finite texts, short and self-assigned sources, and the bounded formatter.
#include "plugin/browser/Strings.h"
#include "support/NumericLocale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Every case: the text, whether the conversion succeeds, and the value stored when it does.
template <class T>
struct Conversion {
    const char* label;
    const char* text;
    bool ok;
    // Read only when ok is true. A refused row's value is a placeholder 0, because the tests then
    // expect their own sentinel in the output.
    T value;
};

// Turns a row's label into the last part of its test name. GoogleTest takes only letters, digits
// and underscores there and wants each name once per suite, so a new row needs a label of that
// form. The type is spelled out at each use, as in label<double>, to pick the instance.
template <class T>
std::string label(const ::testing::TestParamInfo<Conversion<T>>& info) {
    return info.param.label;
}

// Start values that no row expects as a result, so an output left alone can be told from one that
// was set to 0 or to a converted number.
constexpr uint32_t kUntouchedU = 0xDEADBEEFu;
constexpr int32_t kUntouchedS = -12345;

using Unsigned = Conversion<uint32_t>;

class Hex : public ::testing::TestWithParam<Unsigned> {};
TEST_P(Hex, Converts) {
    // Both halves matter: the answer says whether the text was in range, and on a refusal the
    // output must keep what the caller had in it.
    uint32_t out = kUntouchedU;
    EXPECT_EQ(HexStrToULong(GetParam().text, out), GetParam().ok);
    EXPECT_EQ(out, GetParam().ok ? GetParam().value : kUntouchedU);
}
// A minus sign negates modulo 2^32, so -FFFFFFFF becomes 2^32 - 0xFFFFFFFF = 1. The range is
// judged on the digits before that: -100000000 is refused although it would wrap to 0. Text
// without a usable digit is no failure but a success with 0, and conversion ends at the first
// character that is no hex digit.
INSTANTIATE_TEST_SUITE_P(Strings, Hex,
                         ::testing::Values(Unsigned{"Lower", "ff", true, 0xFF}, Unsigned{"Prefixed", "0xFF", true, 0xFF},
                                           Unsigned{"Blanks", " \t1A", true, 0x1A},
                                           Unsigned{"Largest", "FFFFFFFF", true, 0xFFFFFFFFu},
                                           Unsigned{"BeyondRange", "100000000", false, 0},
                                           Unsigned{"FarBeyondRange", "123456789abcdef0123", false, 0},
                                           Unsigned{"MinusOne", "-1", true, 0xFFFFFFFFu},
                                           Unsigned{"MinusLargest", "-FFFFFFFF", true, 1},
                                           Unsigned{"MinusBeyondRange", "-100000000", false, 0},
                                           Unsigned{"Empty", "", true, 0}, Unsigned{"NotANumber", "zz", true, 0},
                                           Unsigned{"PrefixWithoutDigits", "0x", true, 0},
                                           Unsigned{"StopsAtNonDigit", "12g", true, 0x12},
                                           Unsigned{"Plus", "+10", true, 0x10}),
                         label<uint32_t>);

class DecUnsigned : public ::testing::TestWithParam<Unsigned> {};
TEST_P(DecUnsigned, Converts) {
    uint32_t out = kUntouchedU;
    EXPECT_EQ(DecStrToULong(GetParam().text, out), GetParam().ok);
    EXPECT_EQ(out, GetParam().ok ? GetParam().value : kUntouchedU);
}
// The same sign rule as for hex: -4294967295 wraps to 1, while one more is refused. The 23-digit
// row overflows even a 64-bit intermediate, which must still end in a refusal and not in a wrapped
// or clamped value. In 0x10 only the leading 0 counts, as x ends the number.
INSTANTIATE_TEST_SUITE_P(Strings, DecUnsigned,
                         ::testing::Values(Unsigned{"Largest", "4294967295", true, 0xFFFFFFFFu},
                                           Unsigned{"BeyondRange", "4294967296", false, 0},
                                           Unsigned{"BeyondSixtyFourBits", "99999999999999999999999", false, 0},
                                           Unsigned{"MinusOne", "-1", true, 0xFFFFFFFFu},
                                           Unsigned{"MinusLargest", "-4294967295", true, 1},
                                           Unsigned{"MinusBeyondRange", "-4294967296", false, 0},
                                           Unsigned{"LeadingZeros", "007", true, 7},
                                           Unsigned{"BlanksAndTail", " \n42x", true, 42},
                                           Unsigned{"NotANumber", "abc", true, 0},
                                           Unsigned{"HexIsNotDecimal", "0x10", true, 0}),
                         label<uint32_t>);

using Signed = Conversion<int32_t>;
class DecSigned : public ::testing::TestWithParam<Signed> {};
TEST_P(DecSigned, Converts) {
    int32_t out = kUntouchedS;
    EXPECT_EQ(DecStrToLong(GetParam().text, out), GetParam().ok);
    EXPECT_EQ(out, GetParam().ok ? GetParam().value : kUntouchedS);
}
// The signed range is lopsided: 2147483648 is refused, yet the same digits after a minus sign are
// INT32_MIN and accepted. A fraction is dropped at the point, not rounded, so 12.7 gives 12.
INSTANTIATE_TEST_SUITE_P(Strings, DecSigned,
                         ::testing::Values(Signed{"Largest", "2147483647", true, 2147483647},
                                           Signed{"BeyondLargest", "2147483648", false, 0},
                                           Signed{"Smallest", "-2147483648", true, INT32_MIN},
                                           Signed{"BeyondSmallest", "-2147483649", false, 0},
                                           Signed{"BeyondSixtyFourBits", "-99999999999999999999", false, 0},
                                           Signed{"NoDigits", "none", true, 0}, Signed{"MinusZero", "-0", true, 0},
                                           Signed{"Fraction", "12.7", true, 12}, Signed{"Plus", "+5", true, 5}),
                         label<int32_t>);

using Floating = Conversion<double>;
class DecDouble : public ::testing::TestWithParam<Floating> {};
// One table serves both functions, since the double version must store just what the float version
// does, widened. The sentinel -777 is exact in both types, so comparing it with == is sound.
TEST_P(DecDouble, ConvertsThroughSinglePrecision) {
    double out = -777.0;
    EXPECT_EQ(DecStrToDouble(GetParam().text, out), GetParam().ok);
    EXPECT_EQ(out, GetParam().ok ? GetParam().value : -777.0);
    float f = -777.0f;
    EXPECT_EQ(DecStrToFloat(GetParam().text, f), GetParam().ok);
    EXPECT_EQ(f, GetParam().ok ? float(GetParam().value) : -777.0f);
}
// The range is that of a float even for the double result: 1e39 is a finite double but above
// FLT_MAX, about 3.4e38, so it is refused. Spelled-out nan and inf are refused too, whereas abc
// holds no number at all and succeeds with 0.
INSTANTIATE_TEST_SUITE_P(
    Strings, DecDouble,
    ::testing::Values(Floating{"Exact", "1.5", true, 1.5}, Floating{"Negative", "-2.5", true, -2.5},
                      // 0.1 is not exact in either precision: the stored double is the float's value.
                      Floating{"RoundedToSingle", "0.1", true, double(0.1f)},
                      Floating{"LargestFloat", "3.40282346e38", true, double(FLT_MAX)},
                      Floating{"InfiniteAsFloat", "1e39", false, 0}, Floating{"InfiniteAsDouble", "1e400", false, 0},
                      Floating{"Nan", "nan", false, 0}, Floating{"Inf", "inf", false, 0},
                      Floating{"MinusInfinity", "-infinity", false, 0}, Floating{"NotANumber", "abc", true, 0},
                      Floating{"Empty", "", true, 0}, Floating{"CommaEndsTheNumber", "1,5", true, 1.0},
                      Floating{"Exponent", "2.5e2", true, 250.0}),
    label<double>);

TEST(Strings, ConversionsIgnoreTheProcessNumericLocale) {
    // Run once more by ctest under a decimal-comma locale: the point still separates the fraction.
    double d = 0;
    ASSERT_TRUE(DecStrToDouble("2.5", d));
    EXPECT_EQ(d, 2.5);
    // The formatter of the C library follows the numeric locale, so a printed comma proves that
    // the locale is really set. Without this check the conversion above could pass under the plain
    // C locale and show nothing.
    if (tvxtest::NumericLocale::active()) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.1f", 2.5);
        EXPECT_STREQ(buf, "2,5") << "the comma locale is not in force";
    }
}

// A source that ends exactly at its terminator on the heap, so that reading past it is caught.
std::unique_ptr<char[]> heap_text(const char* s) {
    auto p = std::make_unique<char[]>(std::strlen(s) + 1);
    std::memcpy(p.get(), s, std::strlen(s) + 1);
    return p;
}

TEST(Strings, CopiesReplaceTheOldTextAndSurviveSelfAssignment) {
    char* held = strnew("first");
    mstrcopy(held, "second");
    EXPECT_STREQ(held, "second");
    // Source and destination are the same block here. A copy that released the old text before
    // duplicating the source would read freed memory.
    mstrcopy(held, held);
    EXPECT_STREQ(held, "second");
    ReplaceString(held, held);
    EXPECT_STREQ(held, "second");
    // The order of the arguments is the reverse of mstrcopy: the source comes first and the
    // pointer to be replaced second.
    ReplaceString("third", held);
    EXPECT_STREQ(held, "third");
    // A null source sets the pointer to null, not to an empty string, and strnew answers null in
    // the same way.
    mstrcopy(held, nullptr);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(strnew(nullptr), nullptr);
}

TEST(Strings, BoundedCopyCutsAndNeverReadsPastAShortSource) {
    // Starting from null covers the first copy, where there is no old text to replace.
    char* held = nullptr;
    auto longer = heap_text("abcdefgh");
    mstrncopy(held, longer.get(), 3);
    EXPECT_STREQ(held, "abc");

    auto shorter = heap_text("ab");
    mstrncopy(held, shorter.get(), 10);
    EXPECT_STREQ(held, "ab");
    // The count leaves out the terminator: with a count of 10 the block holds at least 11 bytes,
    // and everything after the two letters, index 2 to 10, is zeroed.
    for (int i = 2; i <= 10; ++i) EXPECT_EQ(held[i], '\0') << i;

    // Self-assignment again, this time with a cut: "ab" is both the old text and the source, and
    // one character of it must survive.
    mstrncopy(held, held, 1);
    EXPECT_STREQ(held, "a");
    mstrncopy(held, nullptr, 4);
    EXPECT_EQ(held, nullptr);
}

TEST(Strings, UpperCaseCopyKeepsToTheSize) {
    char buf[8];
    // The filler shows which bytes a call wrote; one that is still '#' was not touched.
    std::memset(buf, '#', sizeof buf);
    // Size 0 writes nothing, not even a terminator.
    StrNCpyToUpper(buf, "abc", 0);
    EXPECT_EQ(buf[0], '#');
    // Unlike the count of mstrncopy, this size includes the terminator: 3 leaves room for two
    // letters, so "abc" becomes "AB", the zero lands at index 2 and index 3 keeps its filler.
    EXPECT_EQ(StrNCpyToUpper(buf, "abc", 3), buf);
    EXPECT_STREQ(buf, "AB");
    EXPECT_EQ(buf[3], '#');
    // Bytes of 0x80 and above are taken unsigned; the C locale leaves them as they are.
    StrNCpyToUpper(buf, "\xE9z-1", sizeof buf);
    EXPECT_STREQ(buf, "\xE9Z-1");
}

TEST(Strings, FormatterKeepsToTheBuffer) {
    char buf[8];
    std::memset(buf, '#', sizeof buf);
    my_snprintf(buf, 0, "%d", 5);
    EXPECT_EQ(buf[0], '#');
    // Of the four bytes three go to digits and one to the terminator: 12345 is cut to "123" with
    // the zero at index 3, and index 4 stays as it was.
    my_snprintf(buf, 4, "%d", 12345);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(buf[4], '#');
    my_snprintf(buf, sizeof buf, "%s-%d", "ab", 7);
    EXPECT_STREQ(buf, "ab-7");
}

}  // namespace
