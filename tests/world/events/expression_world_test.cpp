// Worlds whose world-step event runs an expression: the compiled expression is charged to the
// world's budget by the bytes of its text, one that does not fit is refused with one line and
// its actions change nothing, and a run makes nothing once the first run has made its working
// memory.
#include "interact/events/Events.h"
#include "scene/Object.h"
#include "scene/WorldBudget.h"
#include "support/AllocationCounter.h"
#include "support/OutputCapture.h"
#include "support/world/ClickableWorld.h"
#include "support/world/ExpressionWorlds.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace tvxtest;
using Pool = tvx::scene::WorldBudget::Pool;

struct Loaded {
    std::unique_ptr<SWworld> world = std::make_unique<SWworld>();
    std::shared_ptr<tvx::scene::WorldBudget> budget;
    int32_t status = -1;
    std::string said;
};

Loaded load(const Bytes& file, uint64_t memory) {
    Loaded l;
    l.budget = std::make_shared<tvx::scene::WorldBudget>(memory, 1, 1);
    l.world->getobj()->SetBudget(l.budget);
    tvxtest::OutputCapture out(tvxtest::OutputCapture::kStdout);
    l.status = load_as_front_end(*l.world, file);
    l.said = out.take();
    l.world->events().resetevents();
    return l;
}

float total(SWworld& world) {
    SWnode* rig = world.getrootnode()->findbyname(kExpressionNode);
    SWproperty2* p = rig ? rig->SWproperties2::findbyname(kExpressionTotal) : nullptr;
    float v = -1.0f;
    if (p) p->getcurvalue(v);
    return v;
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ExpressionWorld, ALongPlusOneChainIsChargedByItsTextAndRuns) {
    // 20,000 "+1": 40,001 characters, two 8-byte tokens a "+1".
    const std::string text = plus_one_chain(20000);
    Loaded l = load(expression_step_world(text), 64u << 20);
    ASSERT_EQ(l.status, 0);
    ASSERT_EQ(total(*l.world), 0.0f);
    l.world->events().executeevents();
    EXPECT_EQ(total(*l.world), 20000.0f);
    // The world's whole charge holds the expression's, working memory of the first run included.
    const uint64_t base = l.budget->Used(Pool::kMemory);
    SWexpressionnode* entry = l.world->getexpressions()->findbyhandle(kExpressionHandle);
    ASSERT_TRUE(entry && entry->expression);
    const uint64_t charged = entry->expression->charged();
    EXPECT_GE(charged, uint64_t(40001) * sizeof(SWexpr));
    EXPECT_LE(charged, 10 * text.size());
    EXPECT_LE(charged, base);
    EXPECT_EQ(count_of(l.said, "budget"), 0u) << l.said;

    // Later frames run it again without making anything.
    tvxtest::AllocationCounter counter;
    l.world->events().executeevents();
    l.world->events().executeevents();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(total(*l.world), 20000.0f);
}

TEST(ExpressionWorld, AnExpressionPastTheBudgetIsRefusedWithOneLineAndDoesNothing) {
    // The same chain in a pool of 128 KiB: its 40,001 characters need more than that reserved.
    Loaded l = load(expression_step_world(plus_one_chain(20000)), 128u << 10);
    ASSERT_EQ(l.status, 0);
    EXPECT_EQ(count_of(l.said, "expressions passed its memory budget"), 1u) << l.said;
    SWexpressionnode* entry = l.world->getexpressions()->findbyhandle(kExpressionHandle);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->expression, nullptr);
    for (int frame = 0; frame < 3; ++frame) l.world->events().executeevents();
    EXPECT_EQ(total(*l.world), 0.0f);
}

TEST(ExpressionWorld, DeepExpressionRunByManyActionsEachFrame) {
    // 255 levels worth 256, run by 200 actions: each stores 256 again.
    Loaded l = load(expression_step_world(nested_ones(255), 200), 64u << 20);
    ASSERT_EQ(l.status, 0);
    l.world->events().executeevents();
    EXPECT_EQ(total(*l.world), 256.0f);
    tvxtest::AllocationCounter counter;
    l.world->events().executeevents();
    EXPECT_EQ(counter.count(), 0u);
}

TEST(ExpressionWorld, EachRunReadsThePropertyTheRunBeforeItStored) {
    // Three actions a frame each store rig.total + 1: the second reads what the first stored.
    Loaded l = load(expression_step_world("rig.total+1", 3), 64u << 20);
    ASSERT_EQ(l.status, 0);
    l.world->events().executeevents();
    EXPECT_EQ(total(*l.world), 3.0f);
    tvxtest::AllocationCounter counter;
    l.world->events().executeevents();
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(total(*l.world), 6.0f);
}

}  // namespace
