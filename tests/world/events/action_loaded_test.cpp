// Loaded actions do what their records say: an events record written by the test writer is read
// into a world with the real catalogue, and clicks then hide and show nodes, queue sounds and
// hand messages to the host through the procedures.
#include "fileformat/records/HunkFile.h"
#include "interact/events/Events.h"
#include "media/Sound.h"
#include "support/interact/ActionRig.h"
#include "support/interact/EventRecords.h"
#include "support/world/EventStandIns.h"
#include "support/media/ScriptedSoundPlayer.h"
#include "support/fileformat/MemoryReader.h"
#include "nodes/Movable.h"
#include "world/core/World.h"
#include "world/core/WorldEntries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// SetUp() makes two nested movables, load() reads a written events record into the world and
// click() drives it like a user. Because the hand is a child of the arm, the tests can tell an
// action on a subtree from one on a single node.
class LoadedActions : public ::testing::Test {
protected:
    void SetUp() override {
        arm = rig.movable("Arm");
        hand = rig.movable("Hand", arm);
        rig.world.ForceLoadFileVersion(940);
    }
    bool load(const EventList& list) {
        // The list is framed as a block before it is read back. The bytes, the reader and the
        // record all live until Load() returns.
        ByteWriter framed;
        framed.block(list.bytes());
        MemoryReader r(framed.bytes());
        CTvx_HunkFile record(&r.hunk);
        return rig.world.events().Load(&record);
    }
    void click(SWnode* node) {
        script_click(&rig.world, node, 2);
        rig.frame();
    }
    // A left click on the named target runs the actions.
    static EventRecord on_click(const char* target, const ActionList& actions) {
        return EventRecord().data(EventData().handle(1).hit_targets(0, {target}).trailer(1, 1, "Click")).actions(actions).end();
    }

    // Declared before the rig because members are destroyed in reverse order.
    ScriptedSoundPlayers script;  // outlives the world and its players
    ActionRig rig;
    SWmovable* arm = nullptr;
    SWmovable* hand = nullptr;
};

TEST_F(LoadedActions, AClickHidesTheClickedSubtreeAndAnotherShowsTheNodeAlone) {
    ActionList hide;
    // The byte after the name is the subtree flag: 1 here hides the hand along with the arm, while
    // 0 in the show action below leaves the hand as it was.
    hide.action(tag("7420"), ActionCommon{0, 1}, ActionBody().texts({"Arm"}).u8(1).bytes());
    ActionList show;
    show.action(tag("7421"), ActionCommon{0, 2}, ActionBody().texts({"Arm"}).u8(0).bytes());
    EventList list(0);
    list.event(5, on_click("Arm", hide.end())).event(5, on_click("Hand", show.end())).end();
    ASSERT_TRUE(load(list));
    rig.world.events().resetevents();

    click(arm);
    EXPECT_TRUE(arm->gethidestatus());
    EXPECT_TRUE(hand->gethidestatus());
    // The hand is hidden by now, yet the scripted click on it still runs its event.
    click(hand);
    EXPECT_FALSE(arm->gethidestatus());
    EXPECT_TRUE(hand->gethidestatus()) << "shown without its subtree";
}

TEST_F(LoadedActions, AClickPlaysAndStopsSoundsAndSendsTheMessage) {
    script.set_duration("bell.wav", 2000);
    auto* bell = new CTvx_Sound("Bell");
    bell->SetFilename("bell.wav");
    rig.world.getsounds()->Add(bell);
    ASSERT_TRUE(bell->Init());
    ActionList actions;
    // After the name come the loop flag, the number of times, the start and the end. The checks at
    // the end read the same four values back from the sound.
    actions.action(tag("7407"), ActionCommon{0, 1}, ActionBody().texts({"Bell"}).u8(1).i32(2).u32(100).u32(9000).bytes());
    // The name is in lower case while the sound is called "Bell", so the stop queue gets its entry
    // only if the lookup ignores case.
    actions.action(tag("7408"), ActionCommon{0, 2}, ActionBody().texts({"bell"}).bytes());
    actions.action(tag("7442"), ActionCommon{0, 3}, ActionBody().texts({"rang"}).bytes());
    EventList list(0);
    list.event(5, on_click("Arm", actions.end())).end();
    ASSERT_TRUE(load(list));
    rig.world.events().resetevents();

    click(arm);
    // One click fills both queues, because the play and the stop are requests that still wait
    // there after the frame.
    ASSERT_NE(rig.world.soundruntime().getplayqueue()->getfirst(), nullptr);
    EXPECT_EQ(static_cast<asyn_i_node*>(rig.world.soundruntime().getplayqueue()->getfirst())->sound, bell);
    EXPECT_EQ(static_cast<asyn_i_node*>(rig.world.soundruntime().getstopqueue()->getfirst())->sound, bell);
    EXPECT_TRUE(bell->GetLoop());
    EXPECT_EQ(bell->GetTimes(), 2);
    EXPECT_EQ(bell->GetStartPos(), 100u);
    // The record asks for an end of 9000, but the sound lasts 2000, so the end is cut to 2000. The
    // start of 100 lies inside and is kept.
    EXPECT_EQ(bell->GetEndPos(), 2000u);
    EXPECT_EQ(rig.messages(), std::vector<std::string>{"rang"});
}

}  // namespace
