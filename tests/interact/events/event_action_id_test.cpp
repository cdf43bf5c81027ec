// The next action id at the edge of its range: a stored next id at the largest 32-bit value hands
// that id out once, then -1 (the id of a node outside any engine), and never overflows.
#include "fileformat/records/HunkFile.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Events.h"
#include "support/interact/EventRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace tvxtest;

bool load_events(SWworld& world, const EventList& list) {
    ByteWriter framed;
    framed.block(list.bytes());
    MemoryReader r(framed.bytes());
    CTvx_HunkFile record(&r.hunk);
    return world.events().Load(&record);
}

// A manual event with `actions` plain "Stop sound" actions, each storing its own id.
EventList stop_actions(int32_t next_id, int actions) {
    ActionList a;
    for (int k = 0; k < actions; ++k)
        a.action(tag("7406"), ActionCommon{0, 10 + k, -1, -1, -1, 0}, ActionBody().texts({}).bytes());
    a.end();
    return EventList(next_id).event(3, EventRecord().actions(a).end()).end();
}

TEST(NextActionId, RunsUpToTheLargestValueThenGivesNoId) {
    struct Case {
        int32_t stored;
        int actions;
        int32_t next_after;  // what the counter answers once the actions are read
        int32_t then;        // and the call after that
    };
    for (const Case c : {Case{INT_MAX - 3, 2, INT_MAX - 1, INT_MAX}, Case{INT_MAX - 1, 1, INT_MAX, -1},
                         Case{INT_MAX, 1, -1, -1}, Case{INT_MAX, 3, -1, -1}, Case{INT_MIN, 1, INT_MIN + 1, INT_MIN + 2}}) {
        SWworld world;
        ASSERT_TRUE(load_events(world, stop_actions(c.stored, c.actions))) << c.stored;
        // Every action keeps the id its record stores, whatever the counter gave it first.
        int k = 0;
        for (SWactionnode* a = world.events().getfirstevent()->getfirstaction(); a; a = a->next, ++k) EXPECT_EQ(a->id, 10 + k);
        EXPECT_EQ(k, c.actions);
        EXPECT_EQ(world.events().getnextactionid(), c.next_after) << c.stored;
        EXPECT_EQ(world.events().getnextactionid(), c.then) << c.stored;
    }
}

}  // namespace
