// Property arithmetic and comparison: the compose table over (left kind, right kind, operator),
// the comparison rules and the change test.
#include "tests/interact/Samples.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

using namespace tvxtest;

// Drives property arithmetic, comparison and change detection from tables: a row gives sample
// operands and the expected outcome, and a parameterised test turns the operands into properties,
// makes the call and compares. The tables are static objects built in the order they stand in the
// file, so the constants and matrices that rows copy have to be defined above them. A composed
// result comes back as a heap object through an out parameter, and the test takes it over at once
// in a unique_ptr. Plain tests beside the tables repeat the arithmetic and the change test through
// references.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const std::optional<Sample> kNone;

// A quarter turn about z: (0, 0, sin 45°, cos 45°).
const float kS = std::sqrt(0.5f);

// Only the translation of a default matrix is set. The rows that put (1,2,3) through
// translation(10,0,0) and expect (11,2,3) therefore also depend on a default matrix being the
// identity.
CTvx_Matrix translation(float x, float y, float z) {
    CTvx_Matrix m;
    m.settranslation(vec(x, y, z));
    return m;
}

// The operator is kept as a plain integer so that rows can hold values outside the valid range,
// such as -1 and 4. Sample is a variant, so the alternative stored in result also states which
// kind the composed property must have.
struct ComposeCase {
    const char* label;
    Sample left;
    Sample right;
    int32_t op;
    std::optional<Sample> result;  // its kind is the result's kind; nullopt: no result
    float tolerance = 0.0f;        // for vector results that go through a rotation matrix
};

::testing::AssertionResult holds_within(const Sample& got, const Sample& expected, float tolerance) {
    // The tolerance applies only when both samples hold a vector, which is alternative 4 of the
    // variant. Anything else goes to holds, so a result of the wrong kind still fails and the
    // std::get calls below cannot throw. If the alternatives of Sample are reordered, this 4 has
    // to follow.
    if (tolerance == 0.0f || expected.index() != 4 || got.index() != 4) return holds(got, expected);
    const auto &a = std::get<CTvx_Vector>(got), &b = std::get<CTvx_Vector>(expected);
    // Each component is checked by itself. A NaN difference makes its comparison false, so it ends
    // in the failure below and never passes as close enough.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << show(got) << ", expected " << show(expected);
}

// The sixteen numbers run row by row, with the translation in elements 3, 7 and 11. For the point
// (1,1,1) the first row gives 1 + 2 + 0 + 1 = 4, the second 1 + 2 = 3 and the third 2 + 3 = 5, as
// the row MatrixTimesVectorTransformsThePoint expects.
const CTvx_Matrix kA = mat({1, 2, 0, 1, 0, 1, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1});
// Swaps x and y and moves z by 5. It does not commute with kA, so the product row also fails if
// the operands are multiplied in the wrong order.
const CTvx_Matrix kB = mat({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1});
// kA * kB, worked out by hand: row i of A times column j of B.
const CTvx_Matrix kAB = mat({2, 1, 0, 1, 1, 0, 0, 2, 0, 0, 2, 13, 0, 0, 0, 1});

// Operator codes are 0 add, 1 subtract, 2 multiply, 3 divide. The right operand is converted where
// it has to be: " 12abc" counts as 12, so 5 plus it is 17, and "1,1" counts as (1,1,0), so (1,2,3)
// plus it is (2,3,3). The left kind does not always decide the result's kind: 7 divided by 2.0 is
// the float 3.5, and a matrix times a vector is a vector. In the element 15 row, 1 * 2 + 1 = 3, 2
// * 2 + 1 = 5 and 3 * 2 + 1 = 7.
const ComposeCase kCompose[] = {
    // string left
    {"TextPlusFloat", text("abc"), 2.5f, 0, text("abc2.500000")},
    {"TextTimesFloatIsCopy", text("abc"), 2.5f, 2, text("abc")},
    {"TextMinusTextIsCopy", text("abc"), text("x"), 1, text("abc")},
    {"TextDividedIsCopy", text("abc"), int32_t(2), 3, text("abc")},
    {"TextPlusVector", text("v="), vec(1, 2, 3), 0, text("v=1.0000,2.0000,3.0000")},
    {"TextPlusBool", text(""), true, 0, text("true")},
    {"NoTextPlusNoText", no_text(), no_text(), 0, text("")},
    {"NoTextTimesIsEmpty", no_text(), int32_t(1), 2, text("")},
    {"TextPlusNoText", text("a"), no_text(), 0, text("a")},
    // integer left
    {"IntegerPlusText", int32_t(5), text(" 12abc"), 0, int32_t(17)},
    {"IntegerPlusBool", int32_t(5), true, 0, int32_t(6)},
    {"IntegerSumWraps", int32_t(INT32_MAX), int32_t(1), 0, int32_t(INT32_MIN)},
    {"IntegerDifferenceWraps", int32_t(INT32_MIN), int32_t(1), 1, int32_t(INT32_MAX)},
    {"IntegerProductWraps", int32_t(65536), int32_t(65536), 2, int32_t(0)},
    {"IntegerProductWrapsNegative", int32_t(INT32_MAX), int32_t(2), 2, int32_t(-2)},
    {"IntegerDivideTruncates", int32_t(7), int32_t(-2), 3, int32_t(-3)},
    {"IntegerDivideByZero", int32_t(7), int32_t(0), 3, int32_t(0)},
    {"SmallestIntegerDividedByMinus1Wraps", int32_t(INT32_MIN), int32_t(-1), 3, int32_t(INT32_MIN)},
    {"IntegerDividedByFloat", int32_t(7), 2.0f, 3, 3.5f},
    {"IntegerDividedByFloatZero", int32_t(7), 0.0f, 3, 0.0f},
    {"IntegerMinusFloat", int32_t(1), 0.25f, 1, 0.75f},
    {"IntegerPlusVector", int32_t(5), vec(8, 1, 1), 0, vec(13, 6, 6)},
    {"IntegerMinusVector", int32_t(5), vec(8, 1, 1), 1, int32_t(3)},
    {"IntegerMinusVectorTruncates", int32_t(5), vec(2.5f, 1, 1), 1, int32_t(-2)},
    {"IntegerTimesVector", int32_t(5), vec(8, 1, 1), 2, vec(0, 0, 0)},
    {"IntegerDividedByVector", int32_t(5), vec(8, 1, 1), 3, int32_t(0)},
    {"IntegerPlusQuaternion", int32_t(5), quat(1, 2, 3, 4), 0, int32_t(0)},
    {"IntegerTimesMatrix", int32_t(5), kA, 2, int32_t(0)},
    // bool left
    {"FalsePlusTrue", false, true, 0, true},
    {"TrueMinusTrue", true, true, 1, false},
    {"TrueMinusFalse", true, false, 1, true},
    {"TrueTimesFalse", true, false, 2, false},
    {"TrueDividedByTrue", true, true, 3, true},
    {"TruePlusTextTrue", false, text("TRUE"), 0, true},
    {"TrueTimesInteger", true, int32_t(2), 2, true},
    // float left
    {"FloatPlusInteger", 1.5f, int32_t(2), 0, 3.5f},
    {"FloatTimesBool", 1.5f, true, 2, 1.5f},
    {"FloatMinusText", 1.5f, text("0.25"), 1, 1.25f},
    {"FloatDividedByZero", 1.5f, 0.0f, 3, 0.0f},
    {"FloatDivided", 3.0f, 4.0f, 3, 0.75f},
    {"FloatPlusVector", 0.5f, vec(1, 2, 3), 0, vec(1.5f, 2.5f, 3.5f)},
    {"FloatMinusVector", 0.5f, vec(1, 2, 3), 1, 0.5f},
    {"FloatTimesVector", 0.5f, vec(1, 2, 3), 2, vec(0, 0, 0)},
    {"FloatDividedByVector", 0.5f, vec(1, 2, 3), 3, 0.0f},
    {"FloatPlusMatrix", 0.5f, kA, 0, 0.0f},
    // vector left
    {"VectorPlusVector", vec(1, 2, 3), vec(4, 5, 6), 0, vec(5, 7, 9)},
    {"VectorMinusVector", vec(1, 2, 3), vec(4, 5, 6), 1, vec(-3, -3, -3)},
    {"VectorTimesVectorIsDotInX", vec(1, 2, 3), vec(4, 5, 6), 2, vec(32, 0, 0)},
    {"VectorDividedByVector", vec(1, 2, 3), vec(4, 5, 6), 3, vec(0, 0, 0)},
    {"VectorPlusText", vec(1, 2, 3), text("1,1"), 0, vec(2, 3, 3)},
    {"VectorPlusInteger", vec(1, 2, 3), int32_t(2), 0, vec(3, 4, 5)},
    {"VectorMinusBool", vec(1, 2, 3), true, 1, vec(0, 1, 2)},
    {"VectorTimesFloat", vec(1, 2, 3), 0.5f, 2, vec(0.5f, 1, 1.5f)},
    {"VectorDividedByFloat", vec(1, 2, 3), 2.0f, 3, vec(0.5f, 1, 1.5f)},
    {"VectorDividedByZeroIsIEEE", vec(1, -2, 0), 0.0f, 3, vec(kInf, -kInf, kNaN)},
    {"VectorWithMatrixAdd", vec(1, 2, 3), translation(10, 0, 0), 0, vec(11, 2, 3)},
    {"VectorWithMatrixSubtract", vec(1, 2, 3), translation(10, 0, 0), 1, vec(11, 2, 3)},
    {"VectorWithMatrixMultiply", vec(1, 2, 3), translation(10, 0, 0), 2, vec(11, 2, 3)},
    {"VectorWithMatrixDivide", vec(1, 2, 3), translation(10, 0, 0), 3, vec(11, 2, 3)},
    {"VectorWithMatrixScalesByElement15", vec(1, 2, 3), mat({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 2}), 0,
     vec(3, 5, 7)},
    {"VectorWithQuaternionScalesBySquaredNorm", vec(1, 2, 3), quat(0, 0, 0, 2), 1, vec(4, 8, 12)},
    // quaternion left
    {"QuaternionTimesQuaternion", quat(0, 0, kS, kS), quat(0, 0, kS, kS), 2,
     quat(0, 0, kS * kS + kS * kS, kS * kS - kS * kS)},
    {"QuaternionHamiltonOrder", quat(1, 0, 0, 0), quat(0, 1, 0, 0), 2, quat(0, 0, 1, 0)},
    {"QuaternionHamiltonOrderReversed", quat(0, 1, 0, 0), quat(1, 0, 0, 0), 2, quat(0, 0, -1, 0)},
    {"QuaternionPlusQuaternion", quat(1, 2, 3, 4), quat(1, 2, 3, 4), 0, CTvx_Quaternion()},
    {"QuaternionTimesText", quat(1, 0, 0, 0), text("0,1,0,0"), 2, quat(0, 0, 1, 0)},
    {"QuaternionTimesMatrix", quat(1, 0, 0, 0), mat({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}), 2,
     quat(0, 0, 0, -1)},
    {"QuaternionTimesVectorRotates", quat(0, 0, kS, kS), vec(1, 0, 0), 2, vec(0, 1, 0), 1e-6f},
    {"QuaternionPlusVector", quat(0, 0, kS, kS), vec(1, 0, 0), 0, vec(0, 0, 0)},
    {"QuaternionTimesFloat", quat(1, 2, 3, 4), 2.0f, 2, CTvx_Quaternion()},
    // matrix left
    {"MatrixTimesMatrix", kA, kB, 2, kAB},
    {"MatrixPlusMatrix", kA, kB, 0, CTvx_Matrix()},
    {"MatrixTimesQuaternion", translation(1, 2, 3), quat(1, 0, 0, 0), 2,
     mat({1, 0, 0, 1, 0, -1, 0, 2, 0, 0, -1, 3, 0, 0, 0, 1})},
    {"MatrixTimesVectorTransformsThePoint", kA, vec(1, 1, 1), 2, vec(4, 3, 5)},
    {"MatrixMinusVector", kA, vec(1, 1, 1), 1, vec(0, 0, 0)},
    {"MatrixTimesInteger", kA, int32_t(3), 2, CTvx_Matrix()},
    // no result
    {"OperatorBelowRange", int32_t(1), int32_t(2), -1, kNone},
    {"OperatorAboveRange", vec(1, 2, 3), vec(1, 2, 3), 4, kNone},
};

// Two tests share this fixture, so both ways of passing the right operand run over the same table.
class Compose : public ::testing::TestWithParam<ComposeCase> {};

// Checks the whole state of the composed property and not just its value, so a result that carried
// over a name, handle, flags or old values from an operand would fail.
TEST_P(Compose, Result) {
    const auto& c = GetParam();
    auto left = property_of(c.left);
    auto right = property_of(c.right);
    // Starts as a non-null dummy address, so the null check for out-of-range operators passes only
    // if compose itself writes null. Starting from nullptr would hide a compose that left the
    // pointer alone.
    SWproperty2* out = reinterpret_cast<SWproperty2*>(uintptr_t(1));
    left->compose(right.get(), &out, TEXPR_OP(c.op));
    // Takes ownership before the first check, because ASSERT_NE can leave the test early and the
    // result must still be freed.
    std::unique_ptr<SWproperty2> owned(out);
    if (!c.result) {
        EXPECT_EQ(out, nullptr);
        return;
    }
    ASSERT_NE(out, nullptr);
    // The kind is checked by itself, because a right number in the wrong kind is also an error: 7
    // divided by 2.0 has to come back as kind 8, not 2.
    EXPECT_EQ(out->gettype(), kind_of(*c.result));
    EXPECT_TRUE(holds_within(current(*out), *c.result, c.tolerance));
    // Only the current value holds the result; the result is a fresh, unnamed property.
    EXPECT_TRUE(holds(initial(*out), default_of(out->gettype())));
    // Initial and previous stay at the kind's default. A compose that stored its result with
    // setinitialvalue would fill all three values and fail here.
    EXPECT_TRUE(holds(previous(*out), default_of(out->gettype())));
    // 14 is the flag value of a newly made property, whatever flags the operands have.
    EXPECT_EQ(out->getflags(), 14);
    EXPECT_EQ(out->getname(), nullptr);
    EXPECT_EQ(out->gethandle(), 0u);
}

TEST_P(Compose, ByValueRightOperandGivesTheSame) {
    const auto& c = GetParam();
    // Rows without a result are left to the test above, which is the one that starts from a
    // non-null pointer. From here on a missing result is a failure.
    if (!c.result) return;
    auto left = property_of(c.left);
    auto right = property_of(c.right);
    SWproperty2* out = nullptr;
    left->compose(*right, &out, TEXPR_OP(c.op));
    std::unique_ptr<SWproperty2> owned(out);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(holds_within(current(*out), *c.result, c.tolerance));
}

// The label becomes part of the test's name, so it must be unique within its table and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Table, Compose, ::testing::ValuesIn(kCompose),
                         [](const auto& info) { return std::string(info.param.label); });

// The left operand is an integer view of element 1 of a vector whose current value has moved away
// from its initial one. Current gives 7 * 2 = 14, while reading the initial value would give 2 * 2
// = 4.
TEST(ComposeOperands, AreCurrentValuesReadThroughReferences) {
    auto v = property_of(vec(1, 2, 3));
    v->setcurvalue(vec(1, 7, 3));
    SWproperty2 y(2, v.get(), 1);
    auto two = property_of(int32_t(2));
    SWproperty2* out = nullptr;
    y.compose(two.get(), &out, TEXPR_MULTIPLY);
    std::unique_ptr<SWproperty2> owned(out);
    EXPECT_TRUE(holds(current(*out), int32_t(14)));
}

// The expected answer is a set of bits: 1 equal, 2 different, 4 greater, 8 less. Greater is
// therefore 2 + 4 = 6 and less is 2 + 8 = 10. Kinds without an order, bool and matrix, answer only
// 1 or 2.
struct RelationCase {
    const char* label;
    Sample left;
    Sample right;
    int bits;
};

// The left kind decides how the two are compared: integer 2 equals 2.9 because the float is
// truncated first. Vectors and quaternions compare by length, so (0,0,-3) with length 3 is greater
// than (1,1,1) with about 1.73. A NaN on either side answers 10, the same as less. The byte 0xc3
// is 195 when unsigned and so sorts after "a", which is 97; as a signed char it would sort before
// it.
const RelationCase kRelations[] = {
    {"TextEqual", text("abc"), text("abc"), 1},
    {"TextGreater", text("abd"), text("abc"), 6},
    {"TextLess", text("ab"), text("abc"), 10},
    {"TextBytesAreUnsigned", text("\xc3"), text("a"), 6},
    {"NoTextEqualsEmpty", no_text(), text(""), 1},
    {"TextAgainstInteger", text("12"), int32_t(12), 1},
    {"IntegerGreater", int32_t(3), int32_t(-3), 6},
    {"IntegerLessSigned", int32_t(INT32_MIN), int32_t(0), 10},
    {"IntegerEqualFloatTruncated", int32_t(2), 2.9f, 1},
    {"FloatEqual", 1.5f, text("1.5"), 1},
    {"FloatGreater", 2.0f, 1.0f, 6},
    {"FloatNaNLeft", kNaN, 1.0f, 10},
    {"FloatNaNRight", 1.0f, kNaN, 10},
    {"VectorsOfTheSameLengthAreEqual", vec(3, 0, 0), vec(0, 3, 0), 1},
    {"VectorShorter", vec(1, 0, 0), vec(0, 2, 0), 10},
    {"VectorLonger", vec(0, 0, -3), vec(1, 1, 1), 6},
    {"QuaternionNorms", quat(0, 0, 0, 2), quat(1, 1, 1, 1), 1},
    {"QuaternionLess", CTvx_Quaternion(), quat(1, 1, 1, 1), 10},
    {"BoolsDifferent", true, false, 2},
    {"BoolsEqual", true, int32_t(5), 1},
    {"MatricesDifferent", translation(1, 0, 0), CTvx_Matrix(), 2},
    {"MatricesDifferentOtherWay", CTvx_Matrix(), translation(1, 0, 0), 2},
    {"MatricesEqual", kA, kA, 1},
};

class Relationship : public ::testing::TestWithParam<RelationCase> {};

// The bits are compared exactly, so an extra bit fails as well as a missing one, and the pointer
// and object overloads must agree.
TEST_P(Relationship, Bits) {
    const auto& c = GetParam();
    auto left = property_of(c.left);
    auto right = property_of(c.right);
    EXPECT_EQ(left->relationship(right.get()), c.bits);
    EXPECT_EQ(left->relationship(*right), c.bits);
}

INSTANTIATE_TEST_SUITE_P(Table, Relationship, ::testing::ValuesIn(kRelations),
                         [](const auto& info) { return std::string(info.param.label); });

// Before is what the property starts with, and after is written over it as the new current value.
struct ChangeCase {
    const char* label;
    Sample before;
    Sample after;
    bool changed;
};

// Values are compared as numbers, not as bit patterns: NaN differs from itself, so a NaN component
// always counts as a change, while 0.0 and -0.0 are the same. Missing text and empty text also
// count as the same.
const ChangeCase kChanges[] = {
    {"FloatSame", 1.0f, 1.0f, false},
    {"FloatDifferent", 1.0f, 2.0f, true},
    {"FloatNaNAlwaysChanged", kNaN, kNaN, true},
    {"FloatZeroSigns", 0.0f, -0.0f, false},
    {"IntegerSame", int32_t(4), int32_t(4), false},
    {"IntegerDifferent", int32_t(4), int32_t(5), true},
    {"BoolDifferent", true, false, true},
    {"TextSame", text("a"), text("a"), false},
    {"TextDifferent", text("a"), text("b"), true},
    {"NoTextAndEmptyAreTheSame", no_text(), text(""), false},
    {"VectorZ", vec(1, 2, 3), vec(1, 2, 4), true},
    {"VectorNaNComponent", vec(kNaN, 2, 3), vec(kNaN, 2, 3), true},
    {"QuaternionW", quat(0, 0, 0, 1), quat(0, 0, 0, 1), false},
    {"QuaternionWDifferent", quat(0, 0, 0, 1), quat(0, 0, 0, -1), true},
    {"MatrixSame", kA, kA, false},
    {"MatrixElement11", kA, translation(1, 2, 3), true},
};

class ChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeTest, CurrentAgainstPrevious) {
    const auto& c = GetParam();
    auto p = property_of(c.before);
    auto next = property_of(c.after);
    // Moves the starting value into previous and makes after the current value, so ischanged has
    // exactly the row's two samples to compare.
    p->setcurvalue(next.get());
    EXPECT_EQ(p->ischanged(), c.changed);
}

INSTANTIATE_TEST_SUITE_P(Table, ChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ChangeTestReference, TestsTheWholeReferencedValue) {
    // A reference onto channel 0 of a vector reports a change of y.
    auto v = property_of(vec(1, 2, 3));
    // Channel 0 stays at 1 throughout while y goes from 2 to 5. A test of only the viewed channel
    // would report no change.
    SWproperty2 x(8, v.get(), 0);
    EXPECT_FALSE(x.ischanged());
    v->setcurvalue(vec(1, 5, 3));
    EXPECT_TRUE(x.ischanged());
    // A reference onto a reference: the change is still found in v, two steps away, so the change
    // test has to follow the chain to its end.
    SWproperty2 chained(16, &x, -1);
    EXPECT_TRUE(chained.ischanged());
}

}  // namespace
