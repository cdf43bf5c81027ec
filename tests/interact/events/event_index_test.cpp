// The event list's look-ups by event name, event handle and action id, followed through every
// change of the list: the first match in list order, names without regard to ASCII case, and
// ids that repeat, move, leave and come back.
#include "interact/actions/Action.h"
#include "interact/events/Event.h"
#include "interact/events/Events.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using tvx::interact::kEventManual;

// A plain action node with the id at the end of the event's chain.
SWactionnode* action(SWevent* e, int32_t id) {
    SWactionnode* a = e->addaction(nullptr);
    a->id = id;
    return a;
}

TEST(EventIndex, ANameFindsTheFirstEventInListOrderRegardlessOfAsciiCase) {
    SWevents list;
    SWevent* a = list.addevent(kEventManual);
    SWevent* b = list.addevent(kEventManual);
    SWevent* c = list.addevent(kEventManual);
    SWevent* d = list.addevent(kEventManual);
    a->setname("Door");
    b->setname("door");
    c->setname("Gate");
    d->setname("T\xC3\xBCr");  // "Tür" in UTF-8

    struct Step {
        const char* label;
        std::function<void()> change;
        std::vector<std::pair<const char*, SWevent*>> finds;
    };
    const std::vector<Step> steps = {
        {"as made", [] {},
         {{"DOOR", a}, {"door", a}, {"Door", a}, {"gATE", c}, {"T\xC3\xBCR", d}, {"T\xC3\x9CR", nullptr},
          {"Doo", nullptr}, {"Doors", nullptr}, {"", nullptr}}},
        // The first namesake renamed: the second one answers; the new name finds it.
        {"first renamed", [&] { a->setname("Porch"); }, {{"door", b}, {"PORCH", a}}},
        // Renamed back, it is still first in the list.
        {"renamed back", [&] { a->setname("DOOR"); }, {{"door", a}, {"porch", nullptr}}},
        // Taken out and appended again: now last of the namesakes.
        {"moved to the end", [&] { list.disconnectevent(a); list.addevent(a); }, {{"door", b}}},
        // An event without a name is found by no text.
        {"name dropped", [&] { b->setname(nullptr); }, {{"door", a}, {"", nullptr}}},
        {"removed", [&] { list.removeevent(a); }, {{"door", nullptr}, {"gate", c}}},
        // An event of a list on its own is not found through this one.
        {"taken out", [&] { list.disconnectevent(c); }, {{"gate", nullptr}}},
    };
    for (const Step& step : steps) {
        step.change();
        for (const auto& [name, expected] : step.finds)
            EXPECT_EQ(list.getevent(name), expected) << step.label << ": " << name;
    }
    list.addevent(c);
    EXPECT_EQ(list.getevent("GATE"), c) << "put back";
    EXPECT_EQ(list.getevent(nullptr), nullptr);
}

TEST(EventIndex, AHandleFindsTheFirstEventWithIt) {
    SWevents list;
    SWevent* a = list.addevent(kEventManual);
    SWevent* b = list.addevent(kEventManual);
    EXPECT_NE(a->getid(), b->getid()) << "fresh handles differ";
    EXPECT_EQ(list.geteventbyid(b->getid()), b);
    b->setid(40);
    EXPECT_EQ(list.geteventbyid(40), b);
    a->setid(40);
    EXPECT_EQ(list.geteventbyid(40), a) << "the earlier of two events with one handle";
    list.disconnectevent(a);
    EXPECT_EQ(list.geteventbyid(40), b);
    delete a;
    list.removeevent(b);
    EXPECT_EQ(list.geteventbyid(40), nullptr);
}

TEST(EventIndex, AnIdFindsTheFirstActionOfTheFirstEventHoldingIt) {
    SWevents list;
    SWevent* e1 = list.addevent(kEventManual);
    SWevent* e2 = list.addevent(kEventManual);
    SWactionnode* a = action(e1, 5);
    SWactionnode* b = action(e1, 7);
    SWactionnode* c = action(e2, 5);
    SWactionnode* d = action(e2, 9);
    EXPECT_EQ(list.findactionbyid(5), a) << "events in list order";
    EXPECT_EQ(list.findactionbyid(9), d);

    // A node put at the head of the first event's chain with an id the event holds already.
    SWactionnode* x = e1->addaction(nullptr);
    e1->cutaction(x);
    x->id = 7;
    e1->attachaction(x, nullptr);
    EXPECT_EQ(list.findactionbyid(7), x) << "the chain's order within an event";

    a->id = 11;
    EXPECT_EQ(list.findactionbyid(5), c) << "renumbered away";
    EXPECT_EQ(list.findactionbyid(11), a) << "renumbered to";

    e1->removeaction(x);
    EXPECT_EQ(list.findactionbyid(7), b) << "removed from its event";

    e1->cutaction(b);
    EXPECT_EQ(list.findactionbyid(7), nullptr) << "cut out of its event";
    b->id = 9;
    e1->attachaction(b);
    EXPECT_EQ(list.findactionbyid(9), b) << "attached again with a new id, in the earlier event";

    // The whole first event out of the list and back at its end.
    list.disconnectevent(e1);
    EXPECT_EQ(list.findactionbyid(11), nullptr);
    EXPECT_EQ(list.findactionbyid(9), d);
    e1->addaction(nullptr)->id = 5;  // changed while out of the list
    list.addevent(e1);
    EXPECT_EQ(list.findactionbyid(9), d) << "the second event now comes first";
    EXPECT_EQ(list.findactionbyid(5), c);
    EXPECT_EQ(list.findactionbyid(11), a);

    list.removeevent(e2);
    EXPECT_EQ(list.findactionbyid(5), e1->getlastaction()) << "the node numbered while out of the list";
    EXPECT_EQ(list.findactionbyid(9), b);
    EXPECT_FALSE(list.hasactionid(3));
    EXPECT_TRUE(list.hasactionid(11));
}

TEST(EventIndex, TheFirstFreeIdFollowsTheIdsTheActionsHold) {
    SWevents list;
    SWevent* e = list.addevent(kEventManual);
    std::vector<SWactionnode*> nodes;
    for (int32_t id : {1, 2, 3, 5, 5, 0, -1}) nodes.push_back(action(e, id));

    struct Case {
        const char* label;
        std::function<void()> change;
        uint32_t from;
        std::optional<uint32_t> expected;
    };
    const std::vector<Case> cases = {
        // Held: 0, 1, 2, 3, 5 (twice) and -1, which is the largest value taken unsigned.
        {"below the gap", [] {}, 1, 4},
        {"past the gap", [] {}, 5, 6},
        {"zero counts from one", [] {}, 0, 4},
        {"the largest value is held", [] {}, UINT32_MAX, std::nullopt},
        {"one of two fives goes", [&] { e->removeaction(nodes[3]); }, 5, 6},
        {"the other five goes", [&] { e->removeaction(nodes[4]); }, 5, 5},
        {"two renumbered", [&] { nodes[1]->id = 4; }, 1, 2},
        {"the largest value freed", [&] { e->removeaction(nodes[6]); }, UINT32_MAX, UINT32_MAX},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(list.firstfreeactionid(c.from), c.expected) << c.label;
    }
}

}  // namespace
