// The conversions between the seven value kinds: one table over (source, target, channel), each
// row checked in both directions (written into a target value, and read from a source value).
#include "tests/interact/Samples.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

namespace {

using namespace tvxtest;

// NaN is unequal to itself, so the rows that expect it depend on how holds() compares values; a
// plain == would fail them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A matrix whose elements are their own index plus 0.5 (none is 0 or 1), to see which one changed.
CTvx_Matrix counting() {
    std::array<float, 16> e{};
    // The elements run from 0.5 to 15.5. All of them are exact in a float, so they can be compared
    // exactly and print as clean four-decimal texts.
    for (int i = 0; i < 16; ++i) e[size_t(i)] = float(i) + 0.5f;
    return mat(e);
}

// Gives the expected matrix after a scalar write through one channel: the chosen element holds v
// and the other fifteen keep their counting values. For example counting_with(7, 7) has 7 where
// counting() has 7.5, so even a write of the element's own index shows. The index goes straight
// into data(), so it must be 0 to 15.
CTvx_Matrix counting_with(int index, float v) {
    CTvx_Matrix m = counting();
    m.data()[index] = v;
    return m;
}

// One row serves three tests: a typed write, a typed read and a value-to-value transfer. The kinds
// are not stored separately but follow from the type each Sample holds, which is why the literals
// are spelled int32_t(5), 5.0f or true. Changing a literal's type moves the row to another pair of
// kinds.
struct Case {
    // Becomes part of the test's name, so it must be unique in the table and use only letters,
    // digits and underscores, or GoogleTest rejects the suite.
    const char* label;
    Sample source;
    // Picks one component when a scalar meets a vector, quaternion or matrix. A channel outside
    // the composite's range means its first component: 5 or -1 on a vector is x, 4 on a quaternion
    // is x, 16 on a matrix is element 0. Between two scalars, between two composites and with
    // texts the rows expect it to have no effect.
    int32_t channel;
    // Where a row expects new content, this differs from after, so a conversion that does nothing
    // cannot pass. For a scalar going into a composite it also supplies the components that must
    // survive: 7 into (1, 2, 3) through channel 1 gives (1, 7, 3).
    Sample before;  // the target's content before the write (its kind is the target kind)
    // The answer expected from the typed write and the typed read. It is false just for vector to
    // quaternion and quaternion to vector, and there after repeats before, because a refusal must
    // leave the target alone.
    bool accepted;
    // Expected texts have six decimals for a float and four for each component of a composite. A
    // float is written with all its digits, so 1e30f shows its exact binary value rather than a
    // rounded 1 followed by zeros.
    Sample after;
};

// Number texts are read from the front, and reading stops at the first character that does not
// fit: " \t-42xyz" gives -42, and "0x10" gives integer 0 because it stops at the x, while the
// float reader accepts the hex form "0x1p3" as 8. Lists need the comma directly after a number, so
// "1 ,2,3" gives (1, 0, 0). Components that are not reached become 0, but a string without text
// gives the default quaternion or matrix instead. Integers too large for the type saturate when
// they come from text, yet a float out of range or NaN becomes INT32_MIN.
const Case kCases[] = {
    // string source
    {"TextToText", text("abc"), 0, text("old"), true, text("abc")},
    {"TextToIntegerLeading", text(" \t-42xyz"), 0, int32_t(5), true, int32_t(-42)},
    {"TextToIntegerPlusSign", text("+7"), 3, int32_t(5), true, int32_t(7)},
    {"TextToIntegerHexPrefixIsZero", text("0x10"), 0, int32_t(5), true, int32_t(0)},
    {"TextToIntegerNone", text("abc"), 0, int32_t(5), true, int32_t(0)},
    {"TextToIntegerSaturatesHigh", text("99999999999"), 0, int32_t(5), true, int32_t(INT32_MAX)},
    {"TextToIntegerSaturatesLow", text("-99999999999"), 0, int32_t(5), true, int32_t(INT32_MIN)},
    {"TextToIntegerDecimalStops", text("12.9"), 0, int32_t(5), true, int32_t(12)},
    {"TextTrueUpperCase", text("TRUE"), 0, false, true, true},
    {"TextTrueMixedCase", text("tRuE"), 0, false, true, true},
    {"TextYesIsFalse", text("yes"), 0, true, true, false},
    {"TextOneIsFalse", text("1"), 0, true, true, false},
    {"TextTrueWithBlankIsFalse", text("true "), 0, true, true, false},
    {"TextToFloatExponent", text("  2.5e1x"), 0, 1.0f, true, 25.0f},
    {"TextToFloatCommaStops", text("1,5"), 0, 9.0f, true, 1.0f},
    {"TextToFloatHexForm", text("0x1p3"), 0, 9.0f, true, 8.0f},
    {"TextToFloatInfinity", text("-inf"), 0, 9.0f, true, -kInf},
    {"TextToFloatNone", text("x1"), 0, 9.0f, true, 0.0f},
    {"TextToFloatLeadingPoint", text("\n.5"), 0, 9.0f, true, 0.5f},
    {"TextToFloatNaN", text("nan"), 0, 9.0f, true, kNaN},
    {"TextToFloatDanglingExponent", text("1e"), 0, 9.0f, true, 1.0f},
    {"TextToFloatBeyondFloatRange", text("1e39"), 0, 9.0f, true, kInf},
    {"TextToVectorShort", text("4,5"), 2, vec(7, 8, 9), true, vec(4, 5, 0)},
    {"TextToVectorBlanksBeforeNumbers", text(" 1, 2,\t3"), 0, vec(7, 8, 9), true, vec(1, 2, 3)},
    {"TextToVectorBlankBeforeCommaStops", text("1 ,2,3"), 0, vec(7, 8, 9), true, vec(1, 0, 0)},
    {"TextToVectorEmpty", text(""), 0, vec(7, 8, 9), true, vec(0, 0, 0)},
    {"TextToQuaternion", text("1,2,3,4"), 0, CTvx_Quaternion(), true, quat(1, 2, 3, 4)},
    {"TextToQuaternionShort", text("1,2"), 0, CTvx_Quaternion(), true, quat(1, 2, 0, 0)},
    {"TextToMatrixIdentityText",
     text("1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,0.0000,"
          "1.0000"),
     0, counting(), true, CTvx_Matrix()},
    {"TextToMatrixShortGivesZeros", text("1,2"), 0, counting(), true,
     mat({1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    // a string value without text
    {"NoTextToText", no_text(), 0, text("kept"), true, text("kept")},
    {"NoTextToInteger", no_text(), 0, int32_t(5), true, int32_t(0)},
    {"NoTextToBool", no_text(), 0, true, true, false},
    {"NoTextToFloat", no_text(), 0, 9.0f, true, 0.0f},
    {"NoTextToVector", no_text(), 0, vec(7, 8, 9), true, vec(0, 0, 0)},
    {"NoTextToQuaternion", no_text(), 0, quat(1, 2, 3, 4), true, CTvx_Quaternion()},
    {"NoTextToMatrix", no_text(), 0, counting(), true, CTvx_Matrix()},
    // integer source
    {"IntegerToText", int32_t(-3), 0, text("old"), true, text("-3")},
    {"SmallestIntegerToText", int32_t(INT32_MIN), 0, no_text(), true, text("-2147483648")},
    {"IntegerToInteger", int32_t(7), 5, int32_t(1), true, int32_t(7)},
    {"IntegerToBool", int32_t(-7), 0, false, true, true},
    {"IntegerZeroToBool", int32_t(0), 0, true, true, false},
    {"IntegerToFloatRounds", int32_t(16777217), 0, 0.0f, true, 16777216.0f},
    {"IntegerToVectorChannel1IsY", int32_t(7), 1, vec(1, 2, 3), true, vec(1, 7, 3)},
    {"IntegerToVectorChannel2IsZ", int32_t(7), 2, vec(1, 2, 3), true, vec(1, 2, 7)},
    {"IntegerToVectorChannel5IsX", int32_t(7), 5, vec(1, 2, 3), true, vec(7, 2, 3)},
    {"IntegerToVectorChannelMinus1IsX", int32_t(7), -1, vec(1, 2, 3), true, vec(7, 2, 3)},
    {"IntegerToQuaternionChannel3IsW", int32_t(7), 3, quat(1, 2, 3, 4), true, quat(1, 2, 3, 7)},
    {"IntegerToQuaternionChannel4IsX", int32_t(7), 4, quat(1, 2, 3, 4), true, quat(7, 2, 3, 4)},
    {"IntegerToMatrixChannel7", int32_t(7), 7, counting(), true, counting_with(7, 7)},
    {"IntegerToMatrixChannel16IsElement0", int32_t(7), 16, counting(), true, counting_with(0, 7)},
    // bool source
    {"TrueToText", true, 0, no_text(), true, text("true")},
    {"FalseToText", false, 0, text("x"), true, text("false")},
    {"TrueToInteger", true, 0, int32_t(5), true, int32_t(1)},
    {"FalseToInteger", false, 0, int32_t(5), true, int32_t(0)},
    {"TrueToFloat", true, 0, 5.0f, true, 1.0f},
    {"FalseToFloat", false, 0, 5.0f, true, 0.0f},
    {"BoolToBool", true, 3, false, true, true},
    {"TrueToVectorChannel2", true, 2, vec(5, 5, 5), true, vec(5, 5, 1)},
    {"FalseToQuaternionChannel1", false, 1, quat(5, 5, 5, 5), true, quat(5, 0, 5, 5)},
    {"TrueToMatrixChannel11", true, 11, counting(), true, counting_with(11, 1)},
    // float source
    {"FloatToText", 2.5f, 0, no_text(), true, text("2.500000")},
    {"NegativeFloatToText", -0.125f, 0, no_text(), true, text("-0.125000")},
    {"TenthToText", 0.1f, 0, no_text(), true, text("0.100000")},
    {"LargeFloatToTextAllDigits", 1e30f, 0, no_text(), true, text("1000000015047466219876688855040.000000")},
    {"LargestFloatToText", FLT_MAX, 0, no_text(), true, text("340282346638528859811704183484516925440.000000")},
    {"InfinityToText", -kInf, 0, no_text(), true, text("-inf")},
    {"NaNToText", kNaN, 0, no_text(), true, text("nan")},
    {"FloatTruncatesPositive", 2.9f, 0, int32_t(0), true, int32_t(2)},
    {"FloatTruncatesNegative", -2.9f, 0, int32_t(0), true, int32_t(-2)},
    {"FloatNaNToInteger", kNaN, 0, int32_t(0), true, int32_t(INT32_MIN)},
    {"FloatBeyondRangeToInteger", 3e9f, 0, int32_t(0), true, int32_t(INT32_MIN)},
    {"FloatSmallestIntegerToInteger", -2147483648.0f, 0, int32_t(0), true, int32_t(INT32_MIN)},
    {"FloatHalfToBool", 0.5f, 0, false, true, true},
    {"FloatZeroToBool", 0.0f, 0, true, true, false},
    {"FloatNegativeZeroToBool", -0.0f, 0, true, true, false},
    {"FloatNaNToBoolIsTrue", kNaN, 0, false, true, true},
    {"FloatToFloat", 1.25f, 9, 0.0f, true, 1.25f},
    {"FloatToVectorChannel0", 1.5f, 0, vec(1, 2, 3), true, vec(1.5f, 2, 3)},
    {"FloatToQuaternionChannel3IsW", -2.0f, 3, quat(1, 2, 3, 4), true, quat(1, 2, 3, -2)},
    {"FloatToMatrixChannel7IsTranslationY", 1.5f, 7, counting(), true, counting_with(7, 1.5f)},
    {"FloatToMatrixChannel16IsElement0", 1.5f, 16, counting(), true, counting_with(0, 1.5f)},
    {"FloatToMatrixChannelNegativeIsElement0", 1.5f, -3, counting(), true, counting_with(0, 1.5f)},
    // vector source
    {"VectorToText", vec(1, 2, 3), 1, no_text(), true, text("1.0000,2.0000,3.0000")},
    {"VectorToTextRounds", vec(-0.5f, 1e-5f, 2.71828f), 0, no_text(), true, text("-0.5000,0.0000,2.7183")},
    {"VectorChannel1ToInteger", vec(1, 2.9f, 3), 1, int32_t(0), true, int32_t(2)},
    {"VectorChannel7ToIntegerIsX", vec(-1.9f, 2, 3), 7, int32_t(0), true, int32_t(-1)},
    {"VectorChannel1ToBool", vec(1, 0, 0), 1, true, true, false},
    {"VectorChannel2ToFloat", vec(1, 2, 3), 2, 0.0f, true, 3.0f},
    {"VectorToVector", vec(1, 2, 3), 2, vec(0, 0, 0), true, vec(1, 2, 3)},
    {"VectorToQuaternionRefused", vec(1, 2, 3), 0, quat(1, 2, 3, 4), false, quat(1, 2, 3, 4)},
    {"VectorToMatrixSetsTranslationOnly", vec(-1, -2, -3), 0, counting(), true,
     mat({0.5f, 1.5f, 2.5f, -1, 4.5f, 5.5f, 6.5f, -2, 8.5f, 9.5f, 10.5f, -3, 12.5f, 13.5f, 14.5f, 15.5f})},
    // quaternion source
    {"QuaternionToText", quat(1, 2, 3, 4), 0, no_text(), true, text("1.0000,2.0000,3.0000,4.0000")},
    {"QuaternionChannel3ToInteger", quat(1, 2, 3, 4), 3, int32_t(0), true, int32_t(4)},
    {"QuaternionChannel9ToFloatIsX", quat(1, 2, 3, 4), 9, 0.0f, true, 1.0f},
    {"QuaternionChannel2ToBool", quat(1, 2, 0, 4), 2, true, true, false},
    {"QuaternionToVectorRefused", quat(1, 2, 3, 4), 0, vec(7, 8, 9), false, vec(7, 8, 9)},
    {"QuaternionToQuaternion", quat(1, 2, 3, 4), 0, CTvx_Quaternion(), true, quat(1, 2, 3, 4)},
    {"HalfTurnAboutXToMatrix", quat(1, 0, 0, 0), 0, counting(), true,
     mat({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1})},
    // matrix source
    {"MatrixToText", counting(), 0, no_text(), true,
     text("0.5000,1.5000,2.5000,3.5000,4.5000,5.5000,6.5000,7.5000,8.5000,9.5000,10.5000,11.5000,12.5000,13.5000,"
          "14.5000,15.5000")},
    {"IdentityToText", CTvx_Matrix(), 0, no_text(), true,
     text("1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,0.0000,1.0000,0.0000,0.0000,0.0000,0.0000,"
          "1.0000")},
    {"MatrixChannel7ToIntegerTruncates", counting(), 7, int32_t(0), true, int32_t(7)},
    {"MatrixChannel16ToFloatIsElement0", counting(), 16, 0.0f, true, 0.5f},
    {"MatrixChannel3ToBool", counting(), 3, false, true, true},
    {"MatrixToVectorIsTranslation", counting(), 5, vec(0, 0, 0), true, vec(3.5f, 7.5f, 11.5f)},
    {"HalfTurnMatrixToQuaternion", mat({1, 0, 0, 9, 0, -1, 0, 9, 0, 0, -1, 9, 0, 0, 0, 1}), 0, CTvx_Quaternion(), true,
     quat(1, 0, 0, 0)},
    {"MatrixToMatrix", counting(), 3, CTvx_Matrix(), true, counting()},
};

// Carries no state of its own; each test builds fresh values from its row, so the tests do not
// depend on their order.
class Conversion : public ::testing::TestWithParam<Case> {};

// Writes the bare source sample into a value of the target kind, so the conversion runs on the
// target's side with no source value object involved.
TEST_P(Conversion, WritingTheSourceIntoATargetValue) {
    const Case& c = GetParam();
    auto target = value_of(c.before);
    // These rows describe reading a string value that has no text, which is not the same as
    // writing a null text. NoTextToInteger expects 0 when read, but the write is refused and
    // leaves the 5, so accepted and after cannot be used here.
    if (same(c.source, no_text())) {
        // Writing "no text" itself empties a string value and is refused by every other kind.
        const bool string_target = kind_of(c.before) == 1;
        // The flag doubles as the expected answer: true for a string target, false for the other
        // six kinds.
        EXPECT_EQ(set_sample(*target, c.source, c.channel), string_target);
        EXPECT_TRUE(holds(content(*target), string_target ? no_text() : c.before));
        return;
    }
    EXPECT_EQ(set_sample(*target, c.source, c.channel), c.accepted);
    EXPECT_TRUE(holds(content(*target), c.after));
}

// The opposite direction: the source is a real value object and the target just a sample, so the
// conversion runs on the source's side and must agree with the write for the same row.
TEST_P(Conversion, ReadingASourceValueAsTheTargetKind) {
    const Case& c = GetParam();
    auto source = value_of(c.source);
    // Starting from before does two jobs. It selects the kind to read as, and it provides the
    // components a scalar read must keep: integer 7 read into (1, 2, 3) through channel 1 changes
    // y alone.
    Sample out = c.before;
    EXPECT_EQ(get_sample(*source, out, c.channel), c.accepted);
    EXPECT_TRUE(holds(out, c.after));
}

// The value operations: the target asks the source to read itself through the channel, and
// answers true whatever the conversion gave.
TEST_P(Conversion, ValueIntoValue) {
    const Case& c = GetParam();
    auto source = value_of(c.source);
    auto target = value_of(c.before);
    // The expected answer is true even for the two refused rows, so accepted is not consulted. A
    // refusal shows only in the content check below, where the target must still hold its old
    // components.
    EXPECT_TRUE(target->setvalue(source.get(), c.channel));
    EXPECT_TRUE(holds(content(*target), c.after));

    // getvalue(SWvalue&) writes the source into the target through the channel; a string
    // source always passes channel 0, which text conversions ignore anyway.
    auto target2 = value_of(c.before);
    // Runs on a second, untouched target. The first one already holds the expected content and
    // would pass even if this call wrote nothing.
    EXPECT_TRUE(source->getvalue(*target2, c.channel));
    EXPECT_TRUE(holds(content(*target2), c.after));
}

// Each row runs once per TEST_P above, and the lambda names the run after its label, so a failure
// points to the row rather than to an index.
INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

// Every pair of kinds is covered by the table at least once in some row.
TEST(ValueConversionTable, CoversEveryPairOfKinds) {
    // Indexed by source kind first, then target kind. The refused pairs count as covered too,
    // since they have rows of their own.
    bool seen[7][7] = {};
    // Kinds are single bits, so the number of trailing zeros gives a dense index: 1 becomes 0, 16
    // becomes 4 and 64 becomes 6. A kind of 0 would give 32 and a kind above 64 at least 7, both
    // outside the array, so samples must hold one of the seven kinds.
    auto index = [](int32_t k) { return std::countr_zero(uint32_t(k)); };
    for (const Case& c : kCases) seen[index(kind_of(c.source))][index(kind_of(c.before))] = true;
    // The shifts in the message turn the indexes back into kind bits, so a missing pair is
    // reported as, say, source kind 16, target kind 32.
    for (int s = 0; s < 7; ++s)
        for (int t = 0; t < 7; ++t) EXPECT_TRUE(seen[s][t]) << "source kind " << (1 << s) << ", target kind " << (1 << t);
}

}  // namespace
