// Expressions: the compiler's codes, depths and values as one table, property references as one
// table, evaluation against live and dead properties, destinations, cleaning, copies, and the
// expression-list records.
#include "fileformat/io/Bytes.h"
#include "interact/expressions/Expression.h"
#include "fileformat/Handles.h"
#include "media/Sound.h"
#include "support/interact/ExpressionRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "nodes/Node.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace tvx::interact;
using namespace tvxtest;

// add receives the address of the local pointer, and p is returned only after that call. The
// caller gets a pointer for identity checks and later edits, not something to delete. After
// owner.remove(p) the pointer is dangling.
template <class T>
SWproperty2* add_property(SWproperties2& owner, const char* name, const T& v, int32_t kind) {
    auto* p = new SWproperty2(kind);
    p->setname(name);
    p->setinitialvalue(v);
    owner.add(&p);
    return p;
}

// The call runs from the child to its parent: n attaches itself under parent. Name the node first
// and then attach it, as here, so that it is found by that name from the root.
SWnode* add_node(SWnode* parent, const char* name) {
    auto* n = new SWnode();
    n->setname(name);
    n->add(parent);
    return n;
}

// The odd starting value makes a failed read visible: if getcurvalue left f alone, a comparison
// would see -12345 instead of an uninitialised float.
float current_float(SWproperty2* p) {
    float f = -12345.0f;
    p->getcurvalue(f);
    return f;
}

// A world with nodes a, b (integers n = 7, 2), Box (float Power, vector Pos, float Shared; a
// child Lid), and the sounds Bell (float Volume) and Box (float Shared).
class ExpressionWorld : public ::testing::Test {
protected:
    // Box exists both as a node and as a sound, and both own a Shared property, 1 on the node and
    // 9 on the sound. The reference tests need this clash. Lid hangs below Box rather than the
    // root, so finding it by name takes a search through the subtree.
    void SetUp() override {
        SWnode* root = world.getrootnode();
        a = add_node(root, "a");
        add_property(*a, "n", int32_t(7), kKindInteger);
        b = add_node(root, "b");
        add_property(*b, "n", int32_t(2), kKindInteger);
        box = add_node(root, "Box");
        power = add_property(*box, "Power", 2.5f, kKindFloat);
        add_property(*box, "Pos", CTvx_Vector(1, 2, 3), kKindVector);
        box_shared = add_property(*box, "Shared", 1.0f, kKindFloat);
        lid = add_node(box, "Lid");
        lid_angle = add_property(*lid, "Angle", 30.0f, kKindFloat);
        auto* bell = new CTvx_Sound("Bell");
        volume = add_property(*bell, "Volume", 0.5f, kKindFloat);
        world.getsounds()->Add(bell);
        auto* box_sound = new CTvx_Sound("Box");
        sound_shared = add_property(*box_sound, "Shared", 9.0f, kKindFloat);
        world.getsounds()->Add(box_sound);
    }

    // The result is the caller's to destroy, and is empty when the text does not compile. The code
    // is written through the pointer, so callers preset it to a value that shows whether it was
    // written.
    std::unique_ptr<SWexpression> make(const char* text, int32_t* code) {
        return std::unique_ptr<SWexpression>(world.makeexpression(text, code));
    }
    // Each solve hands back a new property that the caller owns. In current_float(solve(e).get())
    // the temporary lives until the full expression ends, so the float is copied out before its
    // property goes.
    std::unique_ptr<SWproperty2> solve(SWexpression* e) {
        return std::unique_ptr<SWproperty2>(world.solveexpression(e));
    }

    // Expressions made in a test are locals of its body and die before the fixture's members, so
    // none of them outlives the world it refers to.
    SWworld world;
    // Borrowed pointers into the world. A test that removes one of these properties must not read
    // through its pointer again.
    SWnode *a = nullptr, *b = nullptr, *box = nullptr, *lid = nullptr;
    SWproperty2 *power = nullptr, *box_shared = nullptr, *lid_angle = nullptr, *volume = nullptr,
                *sound_shared = nullptr;
};

struct CompileCase {
    const char* name;
    // A string rather than a literal, because the rows at the length and depth limits build their
    // text.
    std::string text;
    int32_t code;
    // The rows follow 4 plus the deepest level of parentheses: "2+3*4" has 4, "(2+3)*4" has 5, and
    // 256 levels give 260. Rows that fail to compile carry a 0 that is not compared.
    int32_t depth;                // when compiled
    std::optional<float> value;  // none: no result
};

// Lets the test framework print a failing row by its name instead of dumping the struct.
std::ostream& operator<<(std::ostream& o, const CompileCase& c) { return o << c.name; }

// nested(2) gives "((1))", so levels is the exact count of open groups around the number.
std::string nested(int levels) { return std::string(size_t(levels), '(') + "1" + std::string(size_t(levels), ')'); }

// Division binds tighter than multiplication, which only integers reveal: b.n*a.n/b.n is 2*(7/2) =
// 2*3 = 6, whereas left to right it would be 14/2 = 7. The limits come in pairs, the last accepted
// and the first refused: 256 and 257 levels, and tokens of 255 and 256 characters. Empty text
// compiles but has no result, while a trailing operator takes 0 as its right side, so "5*" is 0.
const CompileCase kCompileCases[] = {
    {"RankMultiplyFirst", "2+3*4", kExprOk, 4, 14.0f},
    {"DivideBeforeMultiply", "2*6/3", kExprOk, 4, 4.0f},
    {"DivideLeftToRight", "8/2/2", kExprOk, 4, 2.0f},
    {"SubtractLeftToRight", "10-2-3", kExprOk, 4, 5.0f},
    {"IntegerDivisionFirst", "b.n*a.n/b.n", kExprOk, 4, 6.0f},
    {"TrailingOperatorAppliesToZero", "1+", kExprOk, 4, 1.0f},
    {"TrailingMultiplyByZero", "5*", kExprOk, 4, 0.0f},
    {"ThreeParentheses", "(((1)))", kExprOk, 7, 1.0f},
    {"GroupFirst", "(2+3)*4", kExprOk, 5, 20.0f},
    {"SiblingGroups", "(1+1)*(2+1)", kExprOk, 5, 6.0f},
    {"NestedGroups", "2*(3+(4-1)*2)", kExprOk, 6, 18.0f},
    {"Fraction", "1.5+0.25", kExprOk, 4, 1.75f},
    {"PointWithoutDecimals", "2.+1", kExprOk, 4, 3.0f},
    {"Reference", "Box.Power*2", kExprOk, 4, 5.0f},
    {"SoundReference", "sound:Bell.Volume+1", kExprOk, 4, 1.5f},
    {"Empty", "", kExprOk, 4, std::nullopt},
    {"DeepestAllowed", nested(256), kExprOk, 260, 1.0f},
    {"LongestToken", std::string(254, '0') + "7", kExprOk, 4, 7.0f},
    {"TooDeep", nested(257), kExprSyntax, 0, std::nullopt},
    {"TokenTooLong", std::string(255, '0') + "7", kExprSyntax, 0, std::nullopt},
    {"UnaryMinus", "-1", kExprSyntax, 0, std::nullopt},
    {"AdjacentGroups", "(1)(2)", kExprSyntax, 0, std::nullopt},
    {"BlankInNumber", "1 +2", kExprSyntax, 0, std::nullopt},
    {"LetterAfterDigit", "3x", kExprSyntax, 0, std::nullopt},
    {"LeadingPoint", ".5", kExprSyntax, 0, std::nullopt},
    {"TwoPoints", "1.2.3", kExprSyntax, 0, std::nullopt},
    {"UnclosedGroup", "(1+2", kExprSyntax, 0, std::nullopt},
    {"UnopenedGroup", "1+2)", kExprSyntax, 0, std::nullopt},
    {"ReferenceWithoutPoint", "a", kExprSyntax, 0, std::nullopt},
    {"ReferenceWithTwoPoints", "a.b.c", kExprSyntax, 0, std::nullopt},
    {"EmptyGroup", "()", kExprSyntax, 0, std::nullopt},
    {"TwoOperators", "1+*2", kExprSyntax, 0, std::nullopt},
    {"OperandAfterGroup", "(1)2", kExprSyntax, 0, std::nullopt},
    {"UnknownPrefix", "Light:Lamp.Power", kExprBadPrefix, 0, std::nullopt},
    {"UnknownNode", "Ghost.Color+1", kExprNoObject, 0, std::nullopt},
    {"UnknownProperty", "1+Box.Color", kExprNoProperty, 0, std::nullopt},
};

// Every row runs on its own freshly built world, so a row cannot affect the next one.
class Compile : public ExpressionWorld, public ::testing::WithParamInterface<CompileCase> {};

TEST_P(Compile, CodeDepthAndValue) {
    const CompileCase& c = GetParam();
    int32_t code = -1;
    auto e = make(c.text.c_str(), &code);
    EXPECT_EQ(code, c.code);
    // An expression must come back exactly when the code is kExprOk. The check is fatal because
    // the lines below rely on it.
    ASSERT_EQ(e != nullptr, c.code == kExprOk);
    // Refused texts are done here: they have no expression whose depth or value could be read.
    if (!e) return;
    EXPECT_EQ(e->getmaxdepth(), c.depth);
    auto result = solve(e.get());
    // Fatal as well, since the value check dereferences both the result and the optional.
    ASSERT_EQ(result != nullptr, c.value.has_value());
    if (c.value) {
        EXPECT_FLOAT_EQ(current_float(result.get()), *c.value);
    }
}

// The framework accepts only letters, digits and underscores in these names and wants them unique
// within the suite, so a new row needs a name that fits.
INSTANTIATE_TEST_SUITE_P(Texts, Compile, ::testing::ValuesIn(kCompileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Null text is not the same as empty text. Empty text compiles and sets the code to kExprOk,
// whereas null returns before either output is written. The 77 and 88 must survive, so a caller
// that may pass null has to initialise its code first.
TEST_F(ExpressionWorld, NoTextGivesNoneWithoutTouchingTheCode) {
    int32_t code = 77, unused = 88;
    EXPECT_EQ(world.makeexpression(nullptr, &code, &unused), nullptr);
    EXPECT_EQ(code, 77);
    EXPECT_EQ(unused, 88);
}

// Tokens keep the order of the text: operand, operator, operand. A reference yields the very
// property of the node through getoperand. A number lives in its token instead, so getoperand is
// null there and isnumber tells the two apart.
TEST_F(ExpressionWorld, NumbersAreTheExpressionsOwnAndReferencesAreTheLiveProperties) {
    int32_t code = -1;
    auto e = make("Box.Power+3", &code);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->getnumelements(), 3);
    EXPECT_EQ(e->gettoken(0).gettype(), TEXPR_OPERAND);
    EXPECT_EQ(e->getoperand(0), power);
    EXPECT_FALSE(e->gettoken(0).isnumber());
    EXPECT_EQ(e->gettoken(1).gettype(), TEXPR_OPERATOR);
    EXPECT_EQ(e->gettoken(1).value, 1);
    EXPECT_EQ(e->gettoken(1).getop(), TEXPR_ADD);
    EXPECT_EQ(e->gettoken(2).gettype(), TEXPR_OPERAND);
    EXPECT_TRUE(e->gettoken(2).isnumber());
    EXPECT_EQ(e->gettoken(2).getnumber(), 3.0f);
    EXPECT_EQ(e->getoperand(2), nullptr);
    // Solving reads the property as it is now.
    power->setcurvalue(10.0f);
    EXPECT_FLOAT_EQ(current_float(solve(e.get()).get()), 13.0f);
}

// 7/2 must give the integer 3, not 3.5. The type check also catches a failed compile, because
// solving a null expression yields a float.
TEST_F(ExpressionWorld, IntegerOperandsStayIntegers) {
    int32_t code = -1;
    auto e = make("a.n/b.n", &code);
    auto r = solve(e.get());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->gettype(), kKindInteger);
    int32_t v = 0;
    r->getcurvalue(v);
    EXPECT_EQ(v, 3);
}

// Having no expression still gives a real property holding 0. That differs from an expression
// whose operand has died, which gives null.
TEST_F(ExpressionWorld, MissingOrInconsistentExpressionSolvesToFloatZero) {
    auto r = solve(nullptr);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->gettype(), kKindFloat);
    EXPECT_FLOAT_EQ(current_float(r.get()), 0.0f);
}

// Removing the property after compiling must not leave the expression with a dangling operand:
// solve notices the loss and returns null. Passing that null on to storedest is allowed and writes
// nothing, so Power keeps its initial 2.5.
TEST_F(ExpressionWorld, DeadOperandGivesNoResultAndLeavesTheDestination) {
    int32_t code = -1;
    auto e = make("Lid.Angle*2", &code);
    ASSERT_TRUE(e);
    e->setdest(power);
    lid->remove(lid_angle);
    auto r = solve(e.get());
    EXPECT_EQ(r, nullptr);
    e->storedest(r.get());
    EXPECT_FLOAT_EQ(current_float(power), 2.5f);
}

// 2.5*2 is the float 5, written into an integer property that held 7. The store has to convert to
// the destination's type and move the 7 into the previous value.
TEST_F(ExpressionWorld, StoreDestConvertsAndKeepsThePreviousValue) {
    int32_t code = -1;
    auto e = make("Box.Power*2", &code);
    // The qualified name picks the property lookup. A plain findbyname on a node searches for
    // nodes, as the lookups from the root do.
    e->setdest(a->SWproperties2::findbyname("n"));
    auto r = solve(e.get());
    e->storedest(r.get());
    int32_t now = 0, before = 0;
    SWproperty2* n = a->SWproperties2::findbyname("n");
    n->getcurvalue(now);
    n->getprevvalue()->getvalue(before, 0);
    EXPECT_EQ(now, 5);
    EXPECT_EQ(before, 7);
}

// The destination is kept as text as well as a pointer. When the property dies, getdest answers
// null rather than a stale pointer. Once a property with the same name exists again, the text
// leads to the new one without another call to setdeststring.
TEST_F(ExpressionWorld, DestinationTextResolvesOnNeedAndAgainAfterItsPropertyDies) {
    int32_t code = -1;
    auto e = make("1+1", &code);
    e->setdeststring("Lid.Angle");
    EXPECT_EQ(e->getdest(), lid_angle);
    lid->remove(lid_angle);
    // With no Angle on Lid the text resolves to nothing. This failed lookup must not discard the
    // text, because the next getdest needs it.
    EXPECT_EQ(e->getdest(), nullptr);
    SWproperty2* again = add_property(*lid, "Angle", 1.0f, kKindFloat);
    EXPECT_EQ(e->getdest(), again);
    auto r = solve(e.get());
    e->storedest(r.get());
    EXPECT_FLOAT_EQ(current_float(again), 2.0f);
}

// The destination carries over to the copy, but name and source do not, so code that copies an
// expression has to set those again if it needs them.
TEST_F(ExpressionWorld, CopyOwnsClonedOperandsAndKeepsTheDestination) {
    int32_t code = -1;
    auto e = make("Box.Power+1", &code);
    e->setname("name");
    e->setsource("Box.Power+1");
    e->setdest(volume);
    SWexpression copy(e.get());
    EXPECT_EQ(copy.getdest(), volume);
    EXPECT_EQ(copy.getname(), nullptr);
    EXPECT_EQ(copy.getsource(), nullptr);
    EXPECT_EQ(copy.getnumelements(), 3);
    // The copy's operand is a snapshot: later changes of the node do not reach it.
    power->setcurvalue(7.0f);
    EXPECT_FLOAT_EQ(current_float(solve(&copy).get()), 3.5f);
    EXPECT_FLOAT_EQ(current_float(solve(e.get()).get()), 8.0f);
    // The copy must not borrow operands or tokens from the original. Destroying the original first
    // would expose any sharing when the copy is solved again.
    e.reset();
    EXPECT_FLOAT_EQ(current_float(solve(&copy).get()), 3.5f);
}

struct ReferenceCase {
    const char* name;
    std::string text;
    int32_t code;
    const char* owner;  // "node:X", "sound:X" or none
    // The word "long" stands for the 300-character name, which the test swaps in before it looks
    // the property up.
    const char* property;
};

std::ostream& operator<<(std::ostream& o, const ReferenceCase& c) { return o << c.name; }

// Longer than the 255 characters within which the point must appear, to show that this limit does
// not apply to the property name after it.
std::string long_name() { return std::string(300, 'p'); }

// Prefixes and sound names ignore case, but node names do not: "sound:bELL.Volume" resolves and
// "box.Power" does not. A name shared by a node and a sound fails without a prefix, with
// kExprNoProperty. A sound that lacks the property reports kExprNoObject, where a node in the same
// position reports kExprNoProperty. In the row with 255 leading characters the point is the 256th,
// one too late.
const ReferenceCase kReferenceCases[] = {
    {"NodeWithoutPrefix", "Box.Power", kExprOk, "node:Box", "Power"},
    {"NodePrefix", "node:Box.Transform", kExprNoProperty, nullptr, nullptr},
    {"NodePrefixAnyCase", "NoDe:Box.Power", kExprOk, "node:Box", "Power"},
    {"SoundPrefixCapitals", "SOUND:Bell.Volume", kExprOk, "sound:Bell", "Volume"},
    {"SoundNameIgnoresCase", "sound:bELL.Volume", kExprOk, "sound:Bell", "Volume"},
    {"SoundWithoutPrefixIsNotFound", "Bell.Volume", kExprNoObject, nullptr, nullptr},
    {"SoundLacksProperty", "sound:Bell.Pitch", kExprNoObject, nullptr, nullptr},
    {"NoSuchSound", "sound:Gong.Volume", kExprNoObject, nullptr, nullptr},
    {"SoundAndNodeShareWithoutPrefix", "Box.Shared", kExprNoProperty, nullptr, nullptr},
    {"SoundAndNodeShareNodePrefix", "node:Box.Shared", kExprOk, "node:Box", "Shared"},
    {"SoundAndNodeShareSoundPrefix", "sound:box.Shared", kExprOk, "sound:Box", "Shared"},
    {"NodeNameIsExact", "box.Power", kExprNoObject, nullptr, nullptr},
    {"NodeInSubtree", "Lid.Angle", kExprOk, "node:Lid", "Angle"},
    {"NodeName", "Box.Name", kExprOk, "node:Box", "Name"},
    {"UnknownPrefix", "Light:Lamp.Power", kExprBadPrefix, nullptr, nullptr},
    {"UnknownNode", "Ghost.Color", kExprNoObject, nullptr, nullptr},
    {"MissingProperty", "Box.Color", kExprNoProperty, nullptr, nullptr},
    {"Empty", "", kExprSyntax, nullptr, nullptr},
    {"NoPoint", "Box", kExprSyntax, nullptr, nullptr},
    {"PointBeyondFirst255", std::string(255, 'x') + ".Power", kExprSyntax, nullptr, nullptr},
    {"LongPropertyName", "Box." + long_name(), kExprOk, "node:Box", "long"},
};

class Reference : public ExpressionWorld, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(Reference, Resolves) {
    const ReferenceCase& c = GetParam();
    // Added for every row, before the lookup, so the row with the long name finds something to
    // resolve to.
    add_property(*box, long_name().c_str(), 4.0f, kKindFloat);
    int32_t code = -1;
    SWproperty2* p = world.getpropertyfromstring(c.text.c_str(), &code);
    EXPECT_EQ(code, c.code);
    // Rows without an owner expect failure: the code was compared above, and only the null result
    // is left to check.
    if (!c.owner) {
        EXPECT_EQ(p, nullptr);
        return;
    }
    const std::string owner(c.owner);
    // Nodes and sounds are both handled through their property list, so one comparison serves
    // both. The offsets 5 and 6 below skip "node:" and "sound:".
    SWproperties2* list = nullptr;
    if (owner.starts_with("node:"))
        list = world.getrootnode()->findbyname(owner.c_str() + 5);
    else
        list = world.getsounds()->FindByName(owner.c_str() + 6);
    ASSERT_NE(list, nullptr);
    const std::string prop = std::string(c.property) == "long" ? long_name() : c.property;
    // The expected property is looked up directly on its owner and compared by address, so a
    // property of the same name on another owner does not pass. The next check rules out two nulls
    // agreeing.
    EXPECT_EQ(p, list->findbyname(prop.c_str()));
    EXPECT_NE(p, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Texts, Reference, ::testing::ValuesIn(kReferenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// While the sounds exist, plain "Box.Shared" is refused as ambiguous. After Vacuum the same text
// resolves to the node's property, so the clash is judged at each lookup and not remembered. The
// fixture's sound pointers are not used after the release.
TEST_F(ExpressionWorld, NoSoundIsFoundOnceTheSoundsAreReleased) {
    world.getsounds()->Vacuum();
    int32_t code = -1;
    EXPECT_EQ(world.getpropertyfromstring("sound:Bell.Volume", &code), nullptr);
    EXPECT_EQ(code, kExprNoObject);
    // The node property no sound shadows any more.
    EXPECT_EQ(world.getpropertyfromstring("Box.Shared", &code), box_shared);
    EXPECT_EQ(code, kExprOk);
}

TEST_F(ExpressionWorld, PropertiesByHandleNodesBeforeSounds) {
    EXPECT_EQ(world.getpropertyfromhandle(lid_angle->gethandle()), lid_angle);
    EXPECT_EQ(world.getpropertyfromhandle(volume->gethandle()), volume);
    EXPECT_EQ(world.getpropertyfromhandle(0xFFFFFFF0u), nullptr);
    // Forces two properties to share one handle. The node's must win, which fixes the order of the
    // search.
    sound_shared->sethandle(power->gethandle());
    EXPECT_EQ(world.getpropertyfromhandle(power->gethandle()), power);
}

struct CleanCase {
    const char* name;
    const char* source;
    const char* cleaned;
    // Tokens left in the expression after cleaning. Compilation stops at a syntax error but keeps
    // what it had gathered: "2*()" leaves the 2, the operator and the opening parenthesis, which
    // makes 3.
    int32_t tokens;
};

std::ostream& operator<<(std::ostream& o, const CleanCase& c) { return o << c.name; }

const CleanCase kCleanCases[] = {
    {"NothingToCut", "Box.Power+1", "Box.Power+1", 3},
    {"CutAtEnd", "1+Ghost.Power", "1+", 3},                // the trailing operator then applies to 0
    {"CutInMiddleThenOperatorIsMisplaced", "Ghost.x+1", "+1", 0},  // cut, then "+" is a syntax error
    {"CutInsideGroup", "2*(Ghost.x)", "2*()", 3},          // cut, then ")" is a syntax error
    {"SyntaxErrorKeepsTheRest", "1+Ghost.x.y+2", "1+Ghost.x.y+2", 2},
};

class Clean : public ExpressionWorld, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(Clean, CutsUnresolvedReferences) {
    const CleanCase& c = GetParam();
    SWexpression e(&world.events());
    // Gives the expression a token beforehand. The row that expects 0 tokens passes only if
    // cleaning throws old tokens away before it compiles again.
    e.AddExpr(TEXPR_OPERAND, 0);
    e.setsource(c.source);
    world.checkcleanexpression(&e);
    // Cleaning rewrites the expression's own source, so the cut text is read back from there.
    EXPECT_STREQ(e.getsource(), c.cleaned);
    EXPECT_EQ(e.getnumelements(), c.tokens);
}

INSTANTIATE_TEST_SUITE_P(Texts, Clean, ::testing::ValuesIn(kCleanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads an expression-list payload as the interactivity block hands it over: a sized record.
void load(SWexpressions& list, const Bytes& payload, std::string_view version = "0300") {
    ByteWriter framed;
    framed.block(payload);
    MemoryReader r(framed.bytes());
    // The four version characters are packed into one little-endian word, so version must have at
    // least four of them.
    r.hunk.SetVersion(tvx::load_le32(reinterpret_cast<const uint8_t*>(version.data())));
    CTvx_HunkFile sub(&r.hunk);
    list.Load(&sub);
}

class ExpressionRecordsLoad : public ExpressionWorld, public ::testing::WithParamInterface<const char*> {};

// Unknown records, both inside an entry and between entries, must be skipped without losing their
// neighbours. Every entry yields a node, even if its text does not compile or it has no body, so
// five entries give a count of 5.
TEST_P(ExpressionRecordsLoad, EntriesWithAndWithoutExpressions) {
    const std::string_view v = GetParam();
    ExpressionList list(v);
    list.entry(ExpressionEntry(v).record(tag("XXXX"), Bytes{1, 2}).body(40, "Box.Power*2", "Double", power->gethandle()).end())
        .record(tag("ZZZZ"), Bytes{9})
        .entry(ExpressionEntry(v).body(41, "1+(", "Broken", power->gethandle()).end())
        .entry(ExpressionEntry(v).end())
        .entry(ExpressionEntry(v).body(43, "2", "NoDestination", 0).end())
        .entry(ExpressionEntry(v).body(44, "3", "UnknownDestination", 0xFFFFFFF0u).end())
        .end();
    SWexpressions& exprs = *world.getexpressions();
    load(exprs, list.bytes(), v);
    ASSERT_EQ(exprs.getnumelements(), 5);

    SWexpressionnode* e = exprs.findbyhandle(40);
    ASSERT_TRUE(e && e->expression);
    EXPECT_STREQ(e->expression->getname(), "Double");
    EXPECT_STREQ(e->expression->getsource(), "Box.Power*2");
    EXPECT_EQ(e->expression->getdest(), power);
    EXPECT_EQ(exprs.findbyname("Double"), e);
    auto r = solve(e->expression.get());
    e->expression->storedest(r.get());
    EXPECT_FLOAT_EQ(current_float(power), 5.0f);

    // "1+(" fails to compile. The entry keeps its handle, but the name belongs to the expression,
    // so without one "Broken" cannot be found.
    SWexpressionnode* broken = exprs.findbyhandle(41);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->expression, nullptr);
    EXPECT_EQ(exprs.findbyname("Broken"), nullptr);

    // This entry had no body and therefore has neither name nor handle to search by. It is reached
    // through its predecessor, which also shows that the order of the records is kept.
    auto* empty = static_cast<SWexpressionnode*>(broken->next);
    EXPECT_EQ(empty->handle, 0u);
    EXPECT_EQ(empty->expression, nullptr);

    // A destination handle of 0 and one that matches no property both leave the destination null.
    // The expression itself is still loaded and found.
    EXPECT_EQ(exprs.findbyhandle(43)->expression->getdest(), nullptr);
    EXPECT_EQ(exprs.findbyhandle(44)->expression->getdest(), nullptr);
    EXPECT_EQ(exprs.findbyname("NoDestination"), exprs.findbyhandle(43));
}

TEST_P(ExpressionRecordsLoad, TruncatedRecordsEndTheirEntry) {
    const std::string_view v = GetParam();
    // A body cut after its handle and text: the text compiles, no name or destination is read.
    ByteWriter cut(v);
    cut.u32(50).str("1+2");
    // The first entry holds a second, complete body with handle 51, which must not be read after
    // the cut one. The next entry, 52, must load normally. The last entry's record announces 200
    // bytes and supplies one, and the 9 passed with it is the length of those raw bytes.
    ExpressionList list(v);
    list.entry(ExpressionEntry(v).record(tag("7ESB"), cut.bytes()).body(51, "4", "Later", 0).end())
        .entry(ExpressionEntry(v).body(52, "5", "Fine", 0).end())
        .entry(ExpressionEntry(v).raw(Bytes{'7', 'E', 'S', 'B', 200, 0, 0, 0, 1}), 9);
    SWexpressions& exprs = *world.getexpressions();
    load(exprs, list.bytes(), v);
    // The entry with the overlong record still counts, so damage inside an entry does not remove
    // its node from the list.
    ASSERT_EQ(exprs.getnumelements(), 3);
    SWexpressionnode* first = exprs.getfirstentry();
    EXPECT_EQ(first->handle, 50u);
    ASSERT_TRUE(first->expression);
    EXPECT_EQ(first->expression->getname(), nullptr);
    EXPECT_NE(exprs.findbyhandle(52), nullptr);
    EXPECT_EQ(exprs.findbyhandle(51), nullptr);
}

// The second character of the version tells the two string forms apart and names the run: '3' in
// "0300", '1' in "0100".
INSTANTIATE_TEST_SUITE_P(StringForms, ExpressionRecordsLoad, ::testing::Values("0300", "0100"),
                         [](const auto& info) { return std::string(info.param[1] == '3' ? "Prefixed" : "Terminated"); });

// An entry may be added without an expression and still gets a handle. The second handle is only
// required to be larger, not the next number. The search by name has to pass one unnamed
// expression and one missing expression.
TEST_F(ExpressionWorld, AddDrawsFreshHandles) {
    SWexpressions& exprs = *world.getexpressions();
    SWexpressionnode* one = exprs.add(new SWexpression(&world.events()));
    SWexpressionnode* two = exprs.add(nullptr);
    EXPECT_NE(one->handle, 0u);
    EXPECT_GT(two->handle, one->handle);
    EXPECT_EQ(exprs.findbyhandle(two->handle), two);
    EXPECT_EQ(exprs.findbyname("x"), nullptr);
}

}  // namespace
