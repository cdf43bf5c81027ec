// The world's event runtime: the world's events run with it as their host, which answers from the
// world's parts and hands a Java-callback action's call on to the host's world.
#include "world/events/EventRuntime.h"

#include "interact/events/Event.h"
#include "interact/expressions/Expression.h"
#include "nodes/Node.h"
#include "support/world/RecordingHostWorld.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(EventRuntime, TheWorldsEventsRunWithTheRuntimeAsTheirHost) {
    tvxtest::RecordingHostWorld world;
    auto* door = new SWnode();
    door->setname("Door");
    door->add(world.getrootnode());
    SWevent* knock = world.events().addevent(false, tvx::interact::kEventManual);

    // An event of the world reaches the runtime, which answers from the world's parts.
    ASSERT_EQ(knock->getparent(), static_cast<SWevents*>(&world.events()));
    SWeventhost* host = knock->getparent()->gethost();
    ASSERT_EQ(host, static_cast<SWeventhost*>(&world.events()));
    EXPECT_EQ(host->getrootnode(), world.getrootnode());
    EXPECT_EQ(host->findeventnode("Door"), door);
    EXPECT_EQ(host->getactions(), world.getactions());
    EXPECT_EQ(host->getexpressions(), world.getexpressions());
    EXPECT_EQ(host->getkeyboard(), world.getkeyboard());
    world.ForceLoadFileVersion(940);
    EXPECT_EQ(host->GetLoadFileVersion(), 940u);
    // An expression the world compiles compiles again, and resolves its target, through it.
    int32_t error = -1;
    std::unique_ptr<SWexpression> sum(world.makeexpression("1+2", &error));
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(error, tvx::interact::kExprOk);
    EXPECT_EQ(sum->getworld(), host);

    // The node a click hit, named for the click triggers.
    host->seteventhitnode(door);
    EXPECT_EQ(world.events().geteventhitnode(), door);
    EXPECT_STREQ(host->geteventhitname(), "Door");
    host->seteventhitnode(nullptr);
    EXPECT_EQ(host->geteventhitname(), nullptr);

    // The engine's Java call reaches the host's world with the event and the texts as given.
    world.clear();
    SWevents& list = world.events();
    list.ExecuteJavaMethod(knock, "Demo", "run", "now");
    ASSERT_EQ(world.ops(), std::vector<std::string>{"ExecuteJavaMethod"});
    EXPECT_EQ(world.calls()[0].texts, (std::vector<std::string>{"Demo", "run", "now"}));
    ASSERT_FALSE(world.calls()[0].objects.empty());
    EXPECT_EQ(world.calls()[0].objects[0], knock);
}

}  // namespace
