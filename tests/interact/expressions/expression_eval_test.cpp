// Evaluating expressions: values of every operand kind worked out by hand, a literal reading of
// the rank-by-rank, innermost-group-first reduction as a reference for random texts, 255 levels
// of parentheses, nothing made per run, and the world's budget charged for the compiled form.
#include "fuzz/support/ExpressionReference.h"
#include "interact/expressions/Expression.h"
#include "nodes/Node.h"
#include "scene/Object.h"
#include "scene/WorldBudget.h"
#include "support/AllocationCounter.h"
#include "support/OutputCapture.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace tvx::interact;
using Pool = tvx::scene::WorldBudget::Pool;

template <class T>
SWproperty2* add_property(SWproperties2& owner, const char* name, const T& v, int32_t kind) {
    auto* p = new SWproperty2(kind);
    p->setname(name);
    p->setinitialvalue(v);
    owner.add(&p);
    return p;
}

SWnode* add_node(SWnode* parent, const char* name) {
    auto* n = new SWnode();
    n->setname(name);
    n->add(parent);
    return n;
}

// The current value as the text conversions write it ("%d", "%f", "%.4f,...", "true").
std::string text_of(SWproperty2* p) {
    tvx::Text t;
    p->getcurvalue(t);
    return t ? std::string(t.get()) : std::string("<none>");
}

// Whether two properties hold the same kind and the same bits in their current values.
bool same_bits(SWproperty2* a, SWproperty2* b) { return tvxfuzz::same_current_bits(a, b); }

// The reduction as written, step by step and slowly: the fuzz target holds the engine to it too.
using tvxfuzz::reference_solve;

// Nodes a, b (integers n = 7, 2), Box (float Power 2.5, vector Pos (1, 2, 3)) and M holding one
// property of every kind: s "abc", t true, f false, i -7, zero 0, big INT32_MAX, half 0.5,
// q the identity quaternion, m the identity moved by (10, 0, 0), w the vector (4, 5, 6).
class EvalWorld : public ::testing::Test {
protected:
    void SetUp() override {
        SWnode* root = world.getrootnode();
        a_n = add_property(*add_node(root, "a"), "n", int32_t(7), kKindInteger);
        add_property(*add_node(root, "b"), "n", int32_t(2), kKindInteger);
        SWnode* box = add_node(root, "Box");
        add_property(*box, "Power", 2.5f, kKindFloat);
        add_property(*box, "Pos", CTvx_Vector(1, 2, 3), kKindVector);
        SWnode* m = add_node(root, "M");
        add_property(*m, "s", "abc", kKindString);
        add_property(*m, "t", true, kKindBool);
        add_property(*m, "f", false, kKindBool);
        add_property(*m, "i", int32_t(-7), kKindInteger);
        add_property(*m, "zero", int32_t(0), kKindInteger);
        add_property(*m, "big", int32_t(INT32_MAX), kKindInteger);
        add_property(*m, "half", 0.5f, kKindFloat);
        add_property(*m, "q", CTvx_Quaternion(), kKindQuaternion);
        CTvx_Matrix moved;
        moved.data()[3] = 10.0f;
        add_property(*m, "m", moved, kKindMatrix);
        add_property(*m, "w", CTvx_Vector(4, 5, 6), kKindVector);
    }

    std::unique_ptr<SWexpression> make(const std::string& text, int32_t* code = nullptr) {
        int32_t dummy = 0;
        return std::unique_ptr<SWexpression>(world.makeexpression(text.c_str(), code ? code : &dummy));
    }

    SWworld world;
    SWproperty2* a_n = nullptr;
};

struct HandCase {
    const char* name;
    const char* text;
    int32_t kind;
    const char* value;  // the result's current value as text
};

std::ostream& operator<<(std::ostream& o, const HandCase& c) { return o << c.name; }

const HandCase kHandCases[] = {
    // b.n * a.n = 14 first, then 7 + 14.
    {"MultiplyBeforeAdd", "a.n+b.n*a.n", kKindInteger, "21"},
    // 7 - 2 = 5 (integer), then 5 - 1.0: an integer left and a float right give a float.
    {"SubtractLeftToRightIntoFloat", "a.n-b.n-1", kKindFloat, "4.000000"},
    // 7 / 2 = 3 (integer division), then 3 + 0.5 as floats.
    {"IntegerDivisionThenFloat", "a.n/b.n+0.5", kKindFloat, "3.500000"},
    // "-" before "+": 7 - 2 = 5, then "abc" + 5; left to right would give "abc7".
    {"SubtractBeforeAddOnText", "M.s+a.n-b.n", kKindString, "abc5"},
    // A text left keeps itself under "*"; then + 1.0 appends "%f".
    {"TextTimesThenPlus", "M.s*2+1", kKindString, "abc1.000000"},
    {"TextPlusText", "M.s+M.s", kKindString, "abcabc"},
    {"TextPlusGroup", "M.s+(1+1)", kKindString, "abc2.000000"},
    // A float left reads a text right as its leading number: none, so 0.
    {"FloatPlusText", "1+M.s", kKindFloat, "1.000000"},
    // Vector times vector: the dot product 4 + 10 + 18 in x.
    {"DotProduct", "Box.Pos*M.w", kKindVector, "32.0000,0.0000,0.0000"},
    // Divided by the number 0 with IEEE division.
    {"VectorByZero", "Box.Pos/0", kKindVector, "inf,inf,inf"},
    // An integer minus a vector: w.x - 7 truncated, an integer.
    {"IntegerMinusVector", "a.n-Box.Pos", kKindInteger, "-6"},
    // A float plus a vector: 2.5 added to each component.
    {"FloatPlusVector", "Box.Power+Box.Pos", kKindVector, "3.5000,4.5000,5.5000"},
    {"IntegerTimesVector", "a.n*Box.Pos", kKindVector, "0.0000,0.0000,0.0000"},
    // A matrix moved by (10, 0, 0) applied to the point (1, 2, 3).
    {"MatrixTimesVector", "M.m*Box.Pos", kKindVector, "11.0000,2.0000,3.0000"},
    // A vector with a matrix right: the matrix's translation plus v (element 15 is 1).
    {"VectorPlusMatrix", "Box.Pos+M.m", kKindVector, "11.0000,2.0000,3.0000"},
    {"VectorDividedByMatrix", "Box.Pos/M.m", kKindVector, "11.0000,2.0000,3.0000"},
    // The identity quaternion rotates nothing.
    {"QuaternionTimesVector", "M.q*Box.Pos", kKindVector, "1.0000,2.0000,3.0000"},
    {"QuaternionPlusNumber", "M.q+1", kKindQuaternion, "0.0000,0.0000,0.0000,1.0000"},
    {"IntegerWithQuaternion", "a.n+M.q", kKindInteger, "0"},
    {"FloatWithMatrix", "Box.Power*M.m", kKindFloat, "0.000000"},
    {"BoolMinusItself", "M.t-M.t", kKindBool, "false"},
    {"BoolPlus", "M.f+M.t", kKindBool, "true"},
    // 0.5 read as a bool is true; true and not true.
    {"BoolMinusHalf", "M.t-M.half", kKindBool, "false"},
    {"IntegerWraps", "M.big+a.n", kKindInteger, "-2147483642"},
    {"IntegerDivisionTowardZero", "M.i/b.n", kKindInteger, "-3"},
    {"IntegerDivisionByZero", "a.n/M.zero", kKindInteger, "0"},
    {"FloatDivisionByZero", "1/0", kKindFloat, "0.000000"},
    {"IntegerByFloat", "a.n/2", kKindFloat, "3.500000"},
    {"GroupFirst", "(a.n+b.n)*b.n", kKindInteger, "18"},
    // 7 - 2 = 5, 5 * 2 = 10, 2 + 10 = 12, 7 * 12.
    {"NestedGroups", "a.n*(b.n+(a.n-b.n)*b.n)", kKindInteger, "84"},
    {"GroupOnTheRight", "2-(3-4)", kKindFloat, "3.000000"},
    {"DivideByGroup", "8/(2/2)", kKindFloat, "8.000000"},
    // "/" before "*": 2 / 0 gives 0 (integers), then 7 * 0.
    {"DivideBeforeMultiply", "a.n*b.n/M.zero", kKindInteger, "0"},
    // 1 - 2 = -1 first, then 7 + -1 and 6 + 0.5 (the "+" left to right).
    {"AddsLeftToRightAfterSubtract", "a.n+1-2+M.half", kKindFloat, "6.500000"},
    {"LoneNumber", "5", kKindFloat, "5.000000"},
    {"LoneReference", "Box.Pos", kKindVector, "1.0000,2.0000,3.0000"},
    {"LoneReferenceInGroups", "((M.s))", kKindString, "abc"},
    // A trailing operator applies to the number 0: an integer times a float is a float.
    {"TrailingOperator", "a.n*", kKindFloat, "0.000000"},
};

class HandWorked : public EvalWorld, public ::testing::WithParamInterface<HandCase> {};

TEST_P(HandWorked, ValueAndKind) {
    const HandCase& c = GetParam();
    int32_t code = -1;
    auto e = make(c.text, &code);
    ASSERT_EQ(code, kExprOk);
    ASSERT_TRUE(e);
    std::unique_ptr<SWproperty2> r(world.solveexpression(e.get()));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->gettype(), c.kind);
    EXPECT_EQ(text_of(r.get()), c.value);
    // The same again: nothing of one run stays in the next.
    std::unique_ptr<SWproperty2> again(world.solveexpression(e.get()));
    ASSERT_TRUE(again);
    EXPECT_EQ(text_of(again.get()), c.value);
}

INSTANTIATE_TEST_SUITE_P(Texts, HandWorked, ::testing::ValuesIn(kHandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A result carries what a copy of the last operand carries: a number its value in all three
// values, a property its own initial value, a composition its kind's default initial value.
TEST_F(EvalWorld, ResultInitialValuesFollowTheLastOperand) {
    struct Case {
        const char* text;
        const char* initial;
    };
    a_n->setcurvalue(int32_t(9));
    for (const Case& c : {Case{"5", "5.000000"}, Case{"a.n", "7"}, Case{"a.n+1", "0.000000"}, Case{"a.n*b.n", "0"}}) {
        SCOPED_TRACE(c.text);
        auto e = make(c.text);
        std::unique_ptr<SWproperty2> r(world.solveexpression(e.get()));
        ASSERT_TRUE(r);
        tvx::Text t;
        r->getinitialvalue(t);
        EXPECT_STREQ(t.get(), c.initial);
    }
}

// Random texts over every kind of operand, with groups, against the reference reduction, bit
// for bit.
TEST_F(EvalWorld, RandomTextsMatchTheReferenceReduction) {
    const char* operands[] = {"a.n", "b.n", "Box.Power", "Box.Pos", "M.s", "M.t", "M.f", "M.i", "M.zero",
                              "M.big", "M.half", "M.q", "M.m", "M.w", "3", "0", "2.5", "7", "0.1"};
    const char ops[] = {'+', '-', '*', '/'};
    std::mt19937 rng(97);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    std::function<std::string(int)> text = [&](int depth) {
        std::string s;
        const int terms = 1 + pick(5);
        for (int k = 0; k < terms; ++k) {
            if (k) s += ops[pick(4)];
            if (depth < 4 && pick(4) == 0)
                s += "(" + text(depth + 1) + ")";
            else
                s += operands[pick(int(std::size(operands)))];
        }
        return s;
    };
    int compared = 0;
    for (int k = 0; k < 3000; ++k) {
        const std::string t = text(0);
        SCOPED_TRACE(t);
        int32_t code = -1;
        auto e = make(t, &code);
        ASSERT_EQ(code, kExprOk);
        std::unique_ptr<SWproperty2> ours(world.solveexpression(e.get()));
        std::unique_ptr<SWproperty2> theirs = reference_solve(*e);
        ASSERT_EQ(ours != nullptr, theirs != nullptr);
        if (!ours) continue;
        EXPECT_TRUE(same_bits(ours.get(), theirs.get())) << text_of(ours.get()) << " against " << text_of(theirs.get());
        ++compared;
    }
    EXPECT_EQ(compared, 3000);
}

TEST_F(EvalWorld, TwoHundredFiftyFiveLevelsDeep) {
    // "(1+(1+(...(1)...)))": 255 ones added to the innermost 1.
    std::string text;
    for (int k = 0; k < 255; ++k) text += "(1+";
    text += "1" + std::string(255, ')');
    int32_t code = -1;
    auto e = make(text, &code);
    ASSERT_EQ(code, kExprOk);
    EXPECT_EQ(e->getmaxdepth(), 4 + 255);
    std::unique_ptr<SWproperty2> r(world.solveexpression(e.get()));
    ASSERT_TRUE(r);
    EXPECT_EQ(text_of(r.get()), "256.000000");

    // Deep on the left: "((((8/2)/2)...)/2)" halves 8 three times, then times 1 the rest of the
    // way; the innermost group goes first whatever the depth.
    std::string left(255, '(');
    left += "8";
    for (int k = 0; k < 255; ++k) left += k < 3 ? "/2)" : "*a.n/a.n)";
    auto halves = make(left, &code);
    ASSERT_EQ(code, kExprOk);
    std::unique_ptr<SWproperty2> h(world.solveexpression(halves.get()));
    ASSERT_TRUE(h);
    EXPECT_EQ(text_of(h.get()), "1.000000");
}

// Once the first run has made its working properties, a run makes nothing and copies no
// operand: the properties it reads keep their values.
TEST_F(EvalWorld, RunsAfterTheFirstMakeNothing) {
    for (const char* text : {"a.n+b.n*2-Box.Power", "(Box.Pos+M.w)*M.m/(1+M.half)", "M.t+M.f-M.t", "M.q*Box.Pos+1"}) {
        SCOPED_TRACE(text);
        auto e = make(text);
        ASSERT_TRUE(e);
        SWproperty2* first = e->solve();
        ASSERT_TRUE(first);
        const std::string value = text_of(first);
        tvxtest::AllocationCounter counter;
        for (int run = 0; run < 100; ++run) ASSERT_EQ(e->solve(), first);
        EXPECT_EQ(counter.count(), 0u);
        EXPECT_EQ(text_of(first), value);
    }
    int32_t n = 0;
    a_n->getcurvalue(n);
    EXPECT_EQ(n, 7);
}

// An expression of numbers only has one value: later runs answer it without composing again,
// and one with a property still reads the property as it is at each run.
TEST_F(EvalWorld, NumbersOnlyAnswerTheirValueAgainAndPropertiesAreReadEachRun) {
    auto numbers = make("(2+3)*4-1/2");
    auto mixed = make("(2+3)*a.n");
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        a_n->setcurvalue(int32_t(run));
        // 1/2 = 0.5 first; 5 * 4 = 20; 20 - 0.5.
        std::unique_ptr<SWproperty2> r(world.solveexpression(numbers.get()));
        ASSERT_TRUE(r);
        EXPECT_EQ(text_of(r.get()), "19.500000");
        tvx::Text initial;
        r->getinitialvalue(initial);
        EXPECT_STREQ(initial.get(), "0.000000");
        std::unique_ptr<SWproperty2> m(world.solveexpression(mixed.get()));
        ASSERT_TRUE(m);
        EXPECT_EQ(text_of(m.get()), std::to_string(5 * run) + ".000000");
    }
    auto lone = make("((7))");
    for (int run = 0; run < 2; ++run) {
        std::unique_ptr<SWproperty2> r(world.solveexpression(lone.get()));
        ASSERT_TRUE(r);
        tvx::Text initial;
        r->getinitialvalue(initial);
        EXPECT_STREQ(initial.get(), "7.000000");
    }
}

// Storing through an "Execute expression" run reads the working result; storing a property into
// itself keeps its value and moves the old one into the previous value.
TEST_F(EvalWorld, StoringALoneReferenceIntoItself) {
    auto e = make("a.n");
    e->setdest(a_n);
    a_n->setcurvalue(int32_t(9));
    e->storedest(e->solve());
    int32_t now = 0, before = 0;
    a_n->getcurvalue(now);
    a_n->getprevvalue()->getvalue(before, 0);
    EXPECT_EQ(now, 9);
    EXPECT_EQ(before, 9);
}

// The compiled form of "0+1+1+...": 8 bytes a token, two tokens a "+1", so about 8 bytes of the
// budget a byte of text, given back when the expression goes; past the budget the text is
// refused with one line.
TEST(ExpressionBudget, ChargedPerByteOfTextAndRefusedPastTheBudget) {
    std::string text = "0";
    for (int k = 0; k < 50000; ++k) text += "+1";
    struct Case {
        const char* label;
        uint64_t pool;
        bool fits;
    };
    for (const Case& c : {Case{"Fits", 4u << 20, true}, Case{"Past", 64u << 10, false}}) {
        SCOPED_TRACE(c.label);
        SWworld world;
        const auto budget = std::make_shared<tvx::scene::WorldBudget>(c.pool, 1, 1);
        world.getobj()->SetBudget(budget);
        int32_t code = -1;
        std::string said;
        std::unique_ptr<SWexpression> e;
        {
            tvxtest::OutputCapture out(tvxtest::OutputCapture::kStdout);
            e.reset(world.makeexpression(text.c_str(), &code));
            said = out.take();
        }
        if (!c.fits) {
            EXPECT_EQ(e, nullptr);
            EXPECT_EQ(code, kExprTooLarge);
            EXPECT_EQ(said, "Tarvex: the world's expressions passed its memory budget; actions of expressions left out do nothing\n");
            EXPECT_EQ(budget->Used(Pool::kMemory), 0u);
            continue;
        }
        ASSERT_TRUE(e);
        EXPECT_EQ(said, "");
        const uint64_t used = budget->Used(Pool::kMemory);
        // The tokens themselves, and at most 10 bytes a byte of text with the working memory.
        EXPECT_GE(used, uint64_t(e->getnumelements()) * sizeof(SWexpr));
        EXPECT_EQ(e->getnumelements(), 100001);
        EXPECT_LE(used, 10 * text.size());
        std::unique_ptr<SWproperty2> r(world.solveexpression(e.get()));
        ASSERT_TRUE(r);
        EXPECT_EQ(text_of(r.get()), "50000.000000");
        e.reset();
        EXPECT_EQ(budget->Used(Pool::kMemory), 0u);
    }
}

}  // namespace
