// The world procedures of the catalogue run through the event engine: load-world, unload-world
// and hide/show-world actions on named sub-world definitions, including an unload that removes
// the very event whose action runs it.
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "scene/nodes/Node.h"
#include "support/interact/ActionRig.h"
#include "support/interact/EventRecords.h"
#include "support/world/SubWorldDownload.h"
#include "support/world/SubWorldFiles.h"
#include "support/world/WorldTwinScene.h"
#include "nodes/Movable.h"
#include "world/subworld/SubWorlds.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// The wrapped scene; with `unload_self` its block holds a manual event "Leave" whose action
// unloads the sub-world "Shop" that brought it.
Bytes shop_file(bool unload_self = false) {
    // The scene's records and the block with the event are built separately and joined at the end,
    // so both variants of the file carry the same scene.
    RecordList list;
    add_wrapped_scene_records(list);
    TaggedBlock block;
    if (unload_self) {
        // The order of the two actions is the point: the first unloads the sub-world that owns
        // this event, and the second exists only to show whether anything still runs afterwards.
        ActionList actions;
        actions.action(tag("7473"), ActionCommon{0, 1}, ActionBody().texts({"Shop"}).u8(0).u8(0).bytes());
        actions.action(tag("7442"), ActionCommon{0, 2}, ActionBody().texts({"after"}).bytes());
        EventList events(3);
        events.event(3, EventRecord().data(EventData().handle(1).trailer(1, 1, "Leave")).actions(actions.end()).end());
        block.record("72ES", events.end().bytes()).end();
    }
    return scene_file(list, block);
}

// Each test starts with one definition, "Shop", that has a URL but no instance. The world's list
// holds the definition; the fixture keeps only a pointer to it.
class SubWorldActions : public testing::Test {
protected:
    void SetUp() override {
        rig.world.setbaseurl("http://example.test/main.zo");
        // Makes the host accept download requests, without which no load would get as far as a
        // stream.
        rig.world.import_answer = true;
        shop = rig.world.getsubworlds()->Add();
        shop->SetName("Shop");
        shop->SetUrl("shop.zo");
    }
    // Filters the host's recorded calls down to import requests and answers their URLs in call
    // order.
    std::vector<std::string> requests() {
        std::vector<std::string> urls;
        for (const HostCall& c : rig.world.calls())
            if (c.op == "ImportZO") urls.push_back(c.texts.at(0));
        return urls;
    }
    // The load action of a world-step event, run once; then the stream.
    void load_by_action(bool unload_self = false) {
        // Running the frame only makes the request; the file arrives with the delivery that
        // follows. The event is switched off in between so that later frames in the test don't
        // load the sub-world again. The fatal check leaves only this helper, not the test that
        // called it.
        SWevent* go = rig.event(tvx::interact::kEventWorldStep, "Go");
        rig.action(go, 54, {"Shop"});
        rig.frame();
        go->setstatus(false);
        ASSERT_TRUE(deliver_subworld(rig.world, shop_file(unload_self)));
    }
    // Searches from the root and answers null once the node is gone, so tests look nodes up anew
    // instead of keeping pointers across an unload.
    SWnode* node(const char* name) { return rig.world.getrootnode()->findbyname(name); }

    ActionRig rig;
    CTvx_SubWorld* shop = nullptr;
};

TEST_F(SubWorldActions, LoadWorldAsksTheHostForTheNamedDefinition) {
    SWevent* go = rig.event(tvx::interact::kEventWorldStep, "Go");
    // The typed form of the helper is needed here to reach setrootname on the action.
    auto* load = rig.action<SWimportzoactionnode>(go, 54, {"Shop"});
    ASSERT_NE(load, nullptr);
    load->setrootname("nowhere");
    rig.frame();
    // The host gets the URL just as the definition holds it, not joined with the base URL.
    EXPECT_EQ(requests(), (std::vector<std::string>{"shop.zo"}));
    // Nothing has been delivered yet, so the download is still the current schedule and its root
    // name can be read, even though no such node exists.
    ASSERT_NE(rig.world.getsubworlds()->GetScheduler()->GetCurrentSchedule(), nullptr);
    EXPECT_STREQ(rig.world.getsubworlds()->GetScheduler()->GetCurrentSchedule()->GetRootName(), "nowhere");
}

// Load, unload and hide/show all look their definition up by name; run in one event, each has to
// pass over the missing one without a request.
TEST_F(SubWorldActions, AnUnknownNameDoesNothing) {
    SWevent* go = rig.event(tvx::interact::kEventWorldStep, "Go");
    rig.action(go, 54, {"Nothing"});
    rig.action(go, 55, {"Nothing"});
    rig.action(go, 56, {"Nothing"});
    rig.frame();
    EXPECT_TRUE(requests().empty());
}

TEST_F(SubWorldActions, HideAndShowFollowTheNodesHideFlag) {
    load_by_action();
    // The hide flag is checked on the engine's node behind the world's node, which is where the
    // action has to take effect.
    CTvx_Node* engine = static_cast<SWmovable*>(node("rig"))->getmesh();
    ASSERT_NE(engine, nullptr);
    SWevent* hide = rig.event(tvx::interact::kEventWorldStep, "Hide");
    auto* node56 = rig.action<SWhideunhidezoactionnode>(hide, 56, {"Shop"});
    ASSERT_NE(node56, nullptr);
    node56->hide = true;
    rig.arm_antialiasing();
    // Taken after the load, whose own brackets would otherwise be counted.
    const int brackets = rig.world.brackets();
    rig.frame();
    EXPECT_TRUE(engine->GetHiddenFlag());
    EXPECT_TRUE(rig.antialiasing_invalidated());
    node56->hide = false;
    // The event has already run; without the reset the changed flag would not be applied in the
    // next frame.
    hide->reset();
    rig.frame();
    EXPECT_FALSE(engine->GetHiddenFlag());
    EXPECT_EQ(rig.world.brackets(), brackets) << "hiding and showing take no bracket";
}

TEST_F(SubWorldActions, UnloadWorldTakesTheInstanceOut) {
    load_by_action();
    // Shows that the load really brought the node, so its absence later is the unload's doing.
    ASSERT_NE(node("rig"), nullptr);
    SWevent* leave = rig.event(tvx::interact::kEventWorldStep, "Leave");
    rig.action(leave, 55, {"Shop"});
    rig.arm_antialiasing();
    rig.frame();
    EXPECT_EQ(node("rig"), nullptr);
    // The instance goes but the definition stays, which is why shop can still be used here.
    EXPECT_EQ(shop->GetInstanceCount(), 0u);
    EXPECT_TRUE(rig.antialiasing_invalidated());
    // A depth of zero means that every bracket opened during the unload was closed again.
    EXPECT_EQ(rig.world.depth(), 0);
}

TEST_F(SubWorldActions, AnUnloadMayRemoveTheEventThatRunsIt) {
    // Under ASan: the merged event is deleted while its own action runs.
    load_by_action(true);
    // The event came with the sub-world's file and was merged into the world's events, so the
    // world finds it by name.
    SWevent* leave = rig.world.getevent("Leave");
    ASSERT_NE(leave, nullptr);
    leave->setsignal(nullptr);
    rig.messages();
    rig.frame(2);
    // The pointer taken above is dangling after the frames, so the check goes by name and must not
    // touch it.
    EXPECT_EQ(rig.world.getevent("Leave"), nullptr);
    EXPECT_EQ(node("rig"), nullptr);
    EXPECT_TRUE(rig.messages().empty()) << "the removed event's later action does not run";
}

}  // namespace
