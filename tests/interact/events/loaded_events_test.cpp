// Loaded events run: events read from an events record fire in the engine as their records say
// (clicks on listed objects, keys of the keyboard, delays from patches, sequences and Java
// callbacks), and records that would recurse or wait forever do neither.
#include "fileformat/records/HunkFile.h"
#include "interact/events/Events.h"
#include "interact/Limits.h"
#include "support/interact/EventRecords.h"
#include "support/world/EventStandIns.h"
#include "support/fileformat/MemoryReader.h"
#include "nodes/Node.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

class LoadedEvents : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Door", "Lamp"}) {
            auto* n = new SWnode();
            n->setname(name);
            n->add(world.getrootnode());
        }
        world.ForceLoadFileVersion(940);
    }
    bool load(const EventList& list) {
        ByteWriter framed;
        framed.block(list.bytes());
        MemoryReader r(framed.bytes());
        CTvx_HunkFile record(&r.hunk);
        return world.events().Load(&record);
    }
    void start() {
        world.events().resetevents();
        world.events().setstarttrigger(true);
    }
    SWnode* node(const char* name) { return world.getrootnode()->findbyname(name); }

    TestClock clock{1000};
    RecordingWorld world;
    RecordingCatalogue catalogue{&world};
};

// "Trigger event" (kind 11) names its parameter: a text the recording procedure keeps.
ActionList trigger(int32_t id, std::string_view text) {
    ActionList a;
    a.action(tag("7410"), ActionCommon{0, id}, ActionBody().texts({text}).bytes());
    return a;
}

TEST_F(LoadedEvents, AClickOnAListedObjectRunsTheActionsOfItsEvent) {
    EventList list(0);
    list.event(5, EventRecord()
                      .data(EventData().handle(1).hit_targets(0, {"Door"}).trailer(1, 1, "Click"))
                      .actions(trigger(1, "opened").end())
                      .end())
        .end();
    ASSERT_TRUE(load(list));
    start();
    script_click(&world, node("Lamp"), 2);
    world.events().executeevents();
    EXPECT_TRUE(catalogue.texts().empty());
    script_click(&world, node("Door"), 2);
    world.events().executeevents();
    EXPECT_EQ(catalogue.texts(), (std::vector<std::string>{"opened"}));
}

TEST_F(LoadedEvents, AKeyEventFiresForItsKeyCode) {
    EventList list(0);
    list.event(19, EventRecord()
                       .data(EventData().handle(1).keys(0, {65}).trailer(1, 1, "Press A"))
                       .actions(trigger(1, "pressed").end())
                       .end())
        .end();
    ASSERT_TRUE(load(list));
    start();
    script_press(&world, 66);
    world.events().executeevents();
    EXPECT_TRUE(catalogue.texts().empty());
    script_press(&world, 65);
    world.events().executeevents();
    EXPECT_EQ(catalogue.texts(), (std::vector<std::string>{"pressed"}));
}

TEST_F(LoadedEvents, APatchedDelayHoldsTheActionBackAndANegativeOneNeverRuns) {
    ActionList a = trigger(1, "late");
    a.delay_patch({500.0});
    a.action(tag("7410"), ActionCommon{0, 2}, ActionBody().texts({"never"}).bytes()).delay_patch({-1.0}).end();
    ASSERT_TRUE(load(EventList(0).event(0, EventRecord().actions(a).end()).end()));
    start();
    world.events().executeevents();
    EXPECT_TRUE(catalogue.texts().empty());
    clock.advance(499);
    world.events().executeevents();
    EXPECT_TRUE(catalogue.texts().empty());
    clock.advance(1);
    world.events().executeevents();
    EXPECT_EQ(catalogue.texts(), (std::vector<std::string>{"late"}));
    clock.advance(100000);
    world.events().executeevents();
    EXPECT_EQ(catalogue.texts(), (std::vector<std::string>{"late"}));
    EXPECT_EQ(world.events().getfirstpendingaction(), nullptr);
}

TEST_F(LoadedEvents, ASequenceRunsItsChildrenAndTheJavaCallbackReachesTheHost) {
    ActionList a;
    a.action(tag("7429"), ActionCommon{0, 10}, ActionBody().u8(0).bytes())
        .action(tag("7410"), ActionCommon{0, 11, -1, -1, 10, 0}, ActionBody().texts({"first"}).bytes())
        .java_callback(ActionCommon{0, 12, -1, -1, 10, 0}, "Host", "ring")
        .action(tag("7410"), ActionCommon{0, 13, -1, -1, 10, 0}, ActionBody().texts({"second"}).bytes())
        .end();
    ASSERT_TRUE(load(EventList(0).event(0, EventRecord().actions(a).end()).end()));
    start();
    world.events().executeevents();
    EXPECT_EQ(catalogue.texts(), (std::vector<std::string>{"first", "second"}));
    ASSERT_EQ(world.javacalls.size(), 1u);
    EXPECT_EQ(world.javacalls[0].javaclass, "Host");
    EXPECT_EQ(world.javacalls[0].method, "ring");
}

TEST_F(LoadedEvents, CyclicParentIdsNeitherRecurseNorHang) {
    // Ids come from the file: a conditional that shares its id with its own then-child, which
    // is thereby its own child too; and two sequences each the child of the other.
    ActionList a;
    a.action(tag("7424"), ActionCommon{0, 7}, ActionBody().u32(0).u32(0).f32(1).u8(1).u8(0).bytes())
        .action(tag("7424"), ActionCommon{0, 7, 7, -1, -1, 0}, ActionBody().u32(0).u32(0).f32(1).u8(1).u8(0).bytes())
        .action(tag("7429"), ActionCommon{0, 1, -1, -1, 2, 0}, ActionBody().u8(1).bytes())
        .action(tag("7429"), ActionCommon{0, 2, -1, -1, 1, 0}, ActionBody().u8(1).bytes())
        .action(tag("7410"), ActionCommon{0, 4}, ActionBody().texts({"after"}).bytes())
        .end();
    ASSERT_TRUE(load(EventList(0).event(0, EventRecord().actions(a).end()).end()));
    catalogue.condition = true;
    start();
    for (int pass = 0; pass < 3; ++pass) {
        world.events().executeevents();
        clock.advance(40);
    }
    // The conditionals' own calls are bounded by the nesting cap; the action after them runs.
    const std::vector<std::string> t = catalogue.texts();
    EXPECT_EQ(std::count(t.begin(), t.end(), "after"), 1);
    EXPECT_LE(t.size(), 200u);
}

// A conditional test record that compares nothing: its result is the recording catalogue's.
Bytes conditional_body() { return ActionBody().u32(0).u32(0).f32(1).u8(1).u8(0).bytes(); }

TEST_F(LoadedEvents, CyclicWaitingSequencesStayWithinTheRunningCap) {
    // The started sequence (id 2, looping) waits behind a looping sequence with id 1, which waits
    // behind a copy of sequence 2, and so on as deep as nesting allows: one start makes a chain
    // of 65 running sequences, and at every step each looping one starts a chain of 64 again.
    ActionList a;
    a.action(tag("7429"), ActionCommon{0, 1, -1, -1, 2, 1}, ActionBody().u8(1).bytes())
        .action(tag("7429"), ActionCommon{0, 2, -1, -1, 1, 1}, ActionBody().u8(0).bytes())
        .action(tag("7429"), ActionCommon{0, 2}, ActionBody().u8(1).bytes())
        .end();
    ASSERT_TRUE(load(EventList(0).event(0, EventRecord().actions(a).end()).end()));
    start();
    int32_t most = 0;
    for (int pass = 0; pass < 6; ++pass) {
        world.events().executeevents();
        clock.advance(40);
        int32_t running = 0;
        for (SWlistnode* s = world.getfirstsequence(); s; s = s->next) ++running;
        // Stops at the first pass past the cap: without it the count grows about thirty-fold a pass.
        ASSERT_LE(running, tvx::interact::kMaxRunningSequences) << "pass " << pass;
        most = std::max(most, running);
    }
    EXPECT_GT(most, 65);
}

TEST_F(LoadedEvents, DelayedConditionalFanOutStaysWithinThePendingCap) {
    // A delayed conditional whose 24 delayed else-children carry its id: each child that comes
    // due queues the 23 others again, so the waiting list multiplies by 23 a pass.
    ActionList a;
    a.action(tag("7424"), ActionCommon{0, 5}, conditional_body()).delay_patch({1.0});
    for (int i = 0; i < 24; ++i)
        a.action(tag("7424"), ActionCommon{0, 5, -1, 5, -1, 0}, conditional_body()).delay_patch({1.0});
    a.end();
    ASSERT_TRUE(load(EventList(0).event(0, EventRecord().actions(a).end()).end()));
    catalogue.condition = false;
    start();
    int32_t most = 0;
    for (int pass = 0; pass < 6; ++pass) {
        world.events().executeevents();
        clock.advance(1);
        int32_t waiting = 0;
        for (SWlistnode* p = world.events().getfirstpendingaction(); p; p = p->next) ++waiting;
        ASSERT_LE(waiting, tvx::interact::kMaxPendingActions) << "pass " << pass;
        most = std::max(most, waiting);
    }
    // 1, 24, 552, 12696 waiting after the first four passes; the fifth fills the list.
    EXPECT_GT(most, 12696);
    world.events().cleanpendingactions();
    EXPECT_EQ(world.events().getfirstpendingaction(), nullptr);
}

TEST_F(LoadedEvents, FanOutOfManyTopLevelConditionalsStaysWithinThePassBudget) {
    // Three then-children share the id of the conditionals that start them, so each runs the
    // other two at every level: a binary tree that only the nested budget stops. Twenty top-level
    // conditionals with that id, run by a world-step event every pass, each reach that budget.
    ActionList a;
    for (int i = 0; i < 20; ++i) a.action(tag("7424"), ActionCommon{0, 5}, conditional_body());
    for (int i = 0; i < 3; ++i) a.action(tag("7424"), ActionCommon{0, 5, 5, -1, -1, 0}, conditional_body());
    a.end();
    ASSERT_TRUE(load(EventList(0).event(2, EventRecord().actions(a).end()).end()));
    catalogue.condition = true;
    start();
    for (int pass = 0; pass < 2; ++pass) {
        catalogue.calls.clear();
        world.events().executeevents();
        EXPECT_LE(catalogue.calls.size(), size_t(tvx::interact::kMaxPassRuns)) << "pass " << pass;
        // More than a few top-level runs' worth, in every pass: the budget is each pass's own.
        EXPECT_GT(catalogue.calls.size(), size_t(4 * tvx::interact::kMaxNestedRuns)) << "pass " << pass;
    }
}

}  // namespace
