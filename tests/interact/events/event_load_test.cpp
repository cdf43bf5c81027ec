// Reading the events record: event kinds by tag and their trigger data, action records of every
// tag with their parameter parts, tails and the file-version thresholds, delay patches, the Java
// callback, the legacy timing conversion, and broken, truncated and hostile records.
#include "anim/channels/MotionChannel.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Events.h"
#include "interact/expressions/Expression.h"
#include "interact/Limits.h"
#include "interact/values/Property.h"
#include "media/Sound.h"
#include "scene/Object.h"
#include "scene/textures/TexPROC.h"
#include "support/anim/ChannelRecords.h"
#include "support/interact/EventRecords.h"
#include "support/interact/ExpressionRecords.h"
#include "support/fileformat/LoaderContainers.h"
#include "support/fileformat/MemoryReader.h"
#include "support/interact/PropertyRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/TextureRecords.h"
#include "support/fileformat/WorldFile.h"
#include "interact/input/Key.h"
#include "nodes/Node.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tvx::interact;
using namespace tvxtest;

// The string at a text parameter, in list order.
std::vector<std::string> texts(SWactionnode* a) {
    // A parameter whose content does not answer as kParamText gives null and is passed over, so
    // the result can be shorter than the parameter list.
    std::vector<std::string> out;
    for (SWlistnode* n = a->parameters.getfirst(); n; n = n->next)
        if (auto* t = static_cast<const char*>(static_cast<SWactionparameter_node*>(n)->getcontent(kParamText)))
            out.emplace_back(t);
    return out;
}

// A null list gives an empty vector, so this cannot tell a missing list from an empty one; a test
// that cares looks at the pointer itself. The cast to totest_node is unchecked, so pass just lists
// of that node type: hit targets, sound targets and the names of a load monitor.
std::vector<std::string> names(SWlist* list) {
    std::vector<std::string> out;
    for (SWlistnode* n = list ? list->getfirst() : nullptr; n; n = n->next)
        out.emplace_back(static_cast<totest_node*>(n)->name.get());
    return out;
}

// Fixture whose world holds two named nodes and two expressions, so that names and handles in a
// record have something to resolve to. load_actions() wraps an action list in one event, load()
// takes a whole event list, and both end in load_bytes(), which puts the size in front and runs
// the engine's reader. events() and actions() then collect what the world holds, for the tests to
// index.
class EventRecords : public ::testing::Test {
protected:
    // Prepares what the records refer to: "Door" and "Lamp" as scene nodes, the expression handles
    // 70 and 71, and file version 940, which lies above both thresholds probed further down (900
    // and 929). A test of another version calls ForceLoadFileVersion() again before it loads.
    void SetUp() override {
        for (const char* name : {"Door", "Lamp"}) {
            auto* n = new SWnode();
            n->setname(name);
            n->add(world.getrootnode());
        }
        ExpressionList exprs;
        exprs.entry(ExpressionEntry().body(70, "1+2", "Sum", 0).end())
            .entry(ExpressionEntry().body(71, "2*3", "Product", 0).end())
            .end();
        // The expressions are read as a sized record, just like the events in load_bytes(), so the
        // list is framed before it goes into the memory reader.
        ByteWriter framed;
        framed.block(exprs.bytes());
        MemoryReader r(framed.bytes());
        CTvx_HunkFile record(&r.hunk);
        // A fatal failure in SetUp() keeps googletest from running the test body, so a broken
        // expression list shows up here and not as puzzling handle mismatches later.
        ASSERT_TRUE(world.getexpressions()->Load(&record));
        world.ForceLoadFileVersion(940);
    }

    // Reads the payload as the interactivity block hands it over: a sized record.
    bool load(const EventList& list, std::string_view version = "0300") { return load_bytes(list.bytes(), version); }
    // The version picks the string form the hunk reads: "0100" means NUL-terminated strings, and
    // any other text passed here counts as "0300". It must agree with the version given to the
    // record builders, since they write strings by it. It has nothing to do with the world's file
    // version, which ForceLoadFileVersion() sets and which decides what fields a record has.
    bool load_bytes(std::span<const uint8_t> payload, std::string_view version = "0300") {
        ByteWriter framed;
        framed.block(payload);
        MemoryReader r(framed.bytes());
        r.hunk.SetVersion(version == "0100" ? tag("0100") : tag("0300"));
        CTvx_HunkFile record(&r.hunk);
        return world.events().Load(&record);
    }
    // One manual event holding the list; answers the load's result.
    bool load_actions(const ActionList& list, std::string_view version = "0300") {
        // The 100 is the stored next action id, which the numbering tests count from. The event
        // gets no data record, so it keeps its defaults and the action list is the one thing that
        // can make the load fail.
        return load(EventList(100, version).event(3, EventRecord(version).actions(list).end()).end(), version);
    }

    // Copies the chain in list order, so that tests can check its length and index it. The
    // pointers are borrowed from the world's list; call this after the load, not before.
    std::vector<SWevent*> events() const {
        std::vector<SWevent*> out;
        for (SWevent* e = world.events().getfirstevent(); e; e = e->getnext()) out.push_back(e);
        return out;
    }
    // Walks the first event's chain and no other. Without an event the result is empty, so a test
    // can assert on the size instead of running into a null pointer. Tests with several events
    // follow the other chains themselves.
    std::vector<SWactionnode*> actions() const {
        std::vector<SWactionnode*> out;
        if (SWevent* e = world.events().getfirstevent())
            for (SWactionnode* a = e->getfirstaction(); a; a = a->next) out.push_back(a);
        return out;
    }
    // The k-th action of the first event as a T. Null means either that k is past the end or that
    // the node is of another kind, so callers assert on the pointer before using it.
    template <class T>
    T* action(size_t k) const {
        auto all = actions();
        return k < all.size() ? dynamic_cast<T*>(all[k]) : nullptr;
    }

    // googletest builds a fixture object per test, so the forced version, the next action id and
    // the loaded events do not carry over from one test to the next.
    SWworld world;
};

// ---- events ----

TEST_F(EventRecords, EveryEventTagMakesItsKindWithHandleStatusAutoresetAndName) {
    // The kinds run from 0 to 7 and from 16 to 21; the numbers between are no event kinds, as the
    // next test shows with the tag "7314".
    const int32_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21};
    // The kind data each kind reads before the trailer, written empty.
    auto data_for = [](int32_t kind, uint32_t handle, uint8_t initial, uint8_t autoreset, std::string_view name) {
        // The reader takes these values by position: the handle first, then the data of the kind,
        // then the trailer. If a kind's data were left out here, the trailer's bytes would be
        // taken for trigger data.
        EventData d;
        d.handle(handle);
        switch (kind) {
            case 4: d.period(250); break;
            case 5: case 6: case 7: case 16: d.hit_targets(0, {}); break;
            case 17: d.sounds({}); break;
            case 18: d.property_test("Door.x", std::nullopt, 1.0f, 1, 0); break;
            case 19: case 20: d.keys(0, {}); break;
            case 21: d.load_monitor(0, 0, {}); break;
            // Kinds 0 to 3 have no trigger data, so their trailer follows the handle at once.
            default: break;
        }
        return d.trailer(initial, autoreset, name);
    };
    EventList list(0);
    for (int32_t k : kinds) {
        const std::string name = "E" + std::to_string(k);
        // Initial status and autoreset are written as opposites, so reading them in the wrong
        // order fails on each row: kind 5 stores 1 and 0, kind 6 stores 0 and 1. The handle is 500
        // plus the kind, which ties an event to its record.
        list.event(k, EventRecord().data(data_for(k, 500 + uint32_t(k), k % 2, (k + 1) % 2, name)).end());
    }
    ASSERT_TRUE(load(list.end()));
    auto all = events();
    // Fatal on purpose: the loop below uses an event's position as the index into kinds[], which a
    // surplus event would overrun.
    ASSERT_EQ(all.size(), std::size(kinds));
    for (size_t i = 0; i < all.size(); ++i) {
        const int32_t k = kinds[i];
        SCOPED_TRACE(k);
        EXPECT_EQ(all[i]->gettype(), k);
        EXPECT_EQ(all[i]->getid(), 500u + uint32_t(k));
        EXPECT_EQ(all[i]->getinitialstatus(), k % 2 == 1);
        EXPECT_EQ(all[i]->getautoreset(), (k + 1) % 2 == 1);
        EXPECT_STREQ(all[i]->getname(), ("E" + std::to_string(k)).c_str());
    }
}

TEST_F(EventRecords, EventWithoutDataKeepsTheDefaultsAndUnknownTagsAreSkipped) {
    // Unknown tags appear at both levels, between events and inside one, and one of them has an
    // empty payload. Their records carry a size, so the reader can step over them and must find
    // the next record right after.
    EventList list(0);
    list.record(tag("7399"), Bytes{1, 2, 3})  // not an event tag at this level
        .event(2, EventRecord().record(tag("ZZZZ"), Bytes{9, 9}).end())
        .record(tag("7314"), Bytes{})
        .event(0, EventRecord().end())
        .end();
    ASSERT_TRUE(load(list));
    auto all = events();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]->gettype(), kEventWorldStep);
    // No data record was read for this event, so these are the values it was created with: active
    // at the start and resetting itself.
    EXPECT_TRUE(all[0]->getinitialstatus());
    EXPECT_TRUE(all[0]->getautoreset());
    EXPECT_EQ(all[1]->gettype(), kEventWorldStart);
}

TEST_F(EventRecords, ListsWithoutEndStopAtTheEndOfTheirPayload) {
    // Neither the event's sub-records nor the event list close with "END ".
    EventList list(0);
    list.event(4, EventRecord().data(EventData().handle(1).period(250).trailer(1, 1, "Tick")));
    ASSERT_TRUE(load(list));
    ASSERT_EQ(events().size(), 1u);
    // The period shows that the event's data were read and kept, not merely that the load ended
    // without an error.
    EXPECT_EQ(events()[0]->gettiming(), 250u);
}

TEST_F(EventRecords, NamesAreStoredUnchangedEvenWhenTheyClash) {
    EventList list(0);
    // Loading renames nothing to make names unique. A look-up by such a name answers the first
    // event in list order, so the order of the records decides which of the two it reaches.
    list.event(3, EventRecord().data(EventData().handle(1).trailer(1, 1, "Same")).end())
        .event(3, EventRecord().data(EventData().handle(2).trailer(1, 1, "Same")).end())
        .end();
    ASSERT_TRUE(load(list));
    EXPECT_STREQ(events()[0]->getname(), "Same");
    EXPECT_STREQ(events()[1]->getname(), "Same");
}

TEST_F(EventRecords, TriggerDataOfEachKind) {
    EventList list(0);
    list.event(5, EventRecord().data(EventData().handle(1).hit_targets(1, {"Door", "Ghost", "Lamp"}).trailer(1, 1, "C")).end())
        .event(16, EventRecord().data(EventData().handle(2).hit_targets(0, {"Lamp"}).trailer(1, 1, "M")).end())
        .event(17, EventRecord().data(EventData().handle(3).sounds({"Bell", "Horn"}).trailer(1, 1, "S")).end())
        .event(18, EventRecord().data(EventData().handle(4).property_test("Door.a", "Lamp.b", 0, 4, 1).trailer(1, 1, "P")).end())
        .event(18, EventRecord().data(EventData().handle(5).property_test("Door.a", std::nullopt, 2.5f, 2, 0).trailer(1, 1, "V")).end())
        .event(21, EventRecord().data(EventData().handle(6).load_monitor(tag("WAVE"), 77, {"a.zo", "b.zo"}).trailer(1, 1, "L")).end())
        .end();
    ASSERT_TRUE(load(list));
    auto e = events();
    ASSERT_EQ(e.size(), 6u);
    // Names not in the scene graph are dropped.
    EXPECT_EQ(names(e[0]->gethittargets()), (std::vector<std::string>{"Door", "Lamp"}));
    EXPECT_TRUE(e[0]->gethitsequence());
    EXPECT_EQ(names(e[1]->gethittargets()), (std::vector<std::string>{"Lamp"}));
    // Nothing here created sounds with these names, yet both are kept. Sound targets stay names at
    // load, unlike hit targets, which are matched against the scene graph.
    EXPECT_EQ(names(e[2]->getsoundtargets()), (std::vector<std::string>{"Bell", "Horn"}));
    EXPECT_EQ(e[3]->gettestoperator(), 4);
    EXPECT_TRUE(e[3]->gettesttype());
    // A test against a second property has no constant, and the getter answers null; code that
    // wants the value must check the pointer first. The next event names no second property and so
    // holds 2.5.
    EXPECT_EQ(e[3]->getvaluetotest(), nullptr);
    ASSERT_NE(e[4]->getvaluetotest(), nullptr);
    EXPECT_EQ(*e[4]->getvaluetotest(), 2.5f);
    EXPECT_EQ(e[4]->gettestoperator(), 2);
    EXPECT_FALSE(e[4]->gettesttype());
    ASSERT_NE(e[5]->getloadmonitor(), nullptr);
    EXPECT_EQ(e[5]->getloadmonitor()->getobjtype(), tag("WAVE"));
    // The load monitor is itself the list of its names, which is why it can be passed to names()
    // directly.
    EXPECT_EQ(names(e[5]->getloadmonitor()), (std::vector<std::string>{"a.zo", "b.zo"}));
}

TEST_F(EventRecords, KeyCodesBecomeKeysOfTheWorldsKeyboardAndUnknownCodesNone) {
    EventList list(0);
    list.event(19, EventRecord().data(EventData().handle(1).keys(1, {65, 258, 999}).trailer(1, 1, "Press")).end())
        .event(20, EventRecord().data(EventData().handle(2).keys(0, {32}).trailer(1, 1, "Release")).end())
        .end();
    ASSERT_TRUE(load(list));
    auto e = events();
    ASSERT_EQ(e.size(), 2u);
    std::vector<std::string> keys;
    for (SWlistnode* n = e[0]->getkeytargets()->getfirst(); n; n = n->next) {
        // An unknown code still makes a node, with a null key. The list thus keeps the length and
        // order of the record, which a press sequence depends on, and whoever walks it must allow
        // for the null.
        CTvx_Key* k = static_cast<keytotest_node*>(n)->key;
        keys.emplace_back(k ? k->GetName() : "(none)");
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "Arrow Up", "(none)"}));
    EXPECT_TRUE(e[0]->getpresssequence());
    ASSERT_NE(e[1]->getkeytargets(), nullptr);
    ASSERT_EQ(e[1]->getkeytargets()->getnumelements(), 1);
    EXPECT_STREQ(static_cast<keytotest_node*>(e[1]->getkeytargets()->getfirst())->key->GetName(), "Space");
    EXPECT_FALSE(e[1]->getpresssequence());
}

TEST_F(EventRecords, NegativeCountsListNothingAndTheRecordGoesOn) {
    EventList list(0);
    // The hit-target part is written by hand here: the sequence byte, then a count of -5 with no
    // names behind it. The trailer follows directly, so reading "Click" as the name proves that
    // the reader took the count and nothing more.
    list.event(6, EventRecord().data(EventData().handle(1).u8(0).i32(-5).trailer(1, 0, "Click")).end())
        .event(3, EventRecord()
                      .data(EventData().handle(2).trailer(1, 1, "Manual"))
                      .actions(ActionList().action(tag("7410"), ActionCommon{0, 1}, ActionBody().count(-1).bytes()).end())
                      .end())
        .end();
    ASSERT_TRUE(load(list));
    auto e = events();
    ASSERT_EQ(e.size(), 2u);
    // A count that lists nothing makes no list object at all: the getter answers null, not an
    // empty list.
    EXPECT_EQ(e[0]->gethittargets(), nullptr);
    EXPECT_STREQ(e[0]->getname(), "Click");
    EXPECT_FALSE(e[0]->getautoreset());
    // The action survives its count of -1 and just has no parameters. A negative count is no
    // failure, in contrast to the oversized counts among the broken cases below.
    ASSERT_NE(e[1]->getfirstaction(), nullptr);
    EXPECT_EQ(e[1]->getfirstaction()->parameters.getnumelements(), 0);
}

TEST_F(EventRecords, EventPropertiesComeFromTheirPropertyList) {
    EventList list(0);
    list.event(3, EventRecord()
                      .data(EventData().handle(1).trailer(1, 1, "Manual"))
                      .properties(simple_property_list(kStoredInteger, "Count", StoredValue::integer(7), 900))
                      .end())
        .end();
    ASSERT_TRUE(load(list));
    SWproperty2* p = events()[0]->findbyname("Count");
    ASSERT_NE(p, nullptr);
    // The handle comes from the record and is not replaced by a fresh one.
    EXPECT_EQ(p->gethandle(), 900u);
}

TEST_F(EventRecords, NulTerminatedStringsOfOldFiles) {
    // The version goes to the list, the record, the data and load() alike. Builders write strings
    // by it and the hunk reads them by it, so leaving one at its default would mix the two string
    // forms within one file.
    EventList list(0, "0100");
    list.event(5, EventRecord("0100").data(EventData("0100").handle(1).hit_targets(0, {"Door"}).trailer(1, 0, "Old")).end())
        .end();
    ASSERT_TRUE(load(list, "0100"));
    EXPECT_EQ(names(events()[0]->gethittargets()), (std::vector<std::string>{"Door"}));
    EXPECT_STREQ(events()[0]->getname(), "Old");
}

// ---- failures ----

struct BrokenCase {
    // Becomes part of the test's name, so googletest wants it unique and made of letters, digits
    // and underscores alone.
    const char* name;
    // A function and not finished bytes, so a payload is built when its own test runs and not
    // while the table of cases is set up. The case above the target cap writes more than
    // kMaxEventTargets names.
    std::function<Bytes()> event;  // one event record's sub-records
    // Decides the tag around the bytes and with it the trigger data the reader expects to find in
    // them.
    int32_t kind;
};

// googletest prints a failing parameter with this operator; without it, the struct would be shown
// as a dump of its raw bytes.
std::ostream& operator<<(std::ostream& o, const BrokenCase& c) { return o << c.name; }

class BrokenEvents : public EventRecords, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenEvents, FailTheBlockAndAreRemovedWhileEarlierEventsStay) {
    // The broken record stands between two good ones. A single event left, named "Before", shows
    // three things: what was read earlier stays, the broken event is not left half filled in the
    // list, and reading stops there, so "After" is not reached. A failed load is therefore not
    // rolled back to an empty list.
    EventList list(0);
    list.event(3, EventRecord().data(EventData().handle(1).trailer(1, 1, "Before")).end())
        .record(event_tag(GetParam().kind), GetParam().event())
        .event(3, EventRecord().data(EventData().handle(3).trailer(1, 1, "After")).end())
        .end();
    EXPECT_FALSE(load(list));
    auto all = events();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_STREQ(all[0]->getname(), "Before");
}

// This helper and the next one close the event's sub-records properly, so the data or actions
// inside are the one thing wrong with the record.
Bytes data_record(const EventData& d) { return EventRecord().data(d).end().bytes(); }
Bytes actions_record(const ActionList& a) { return EventRecord().actions(a).end().bytes(); }

INSTANTIATE_TEST_SUITE_P(
    Records, BrokenEvents,
    ::testing::Values(
        BrokenCase{"DataWithoutTrailer", [] { return data_record(EventData().handle(1)); }, 3},
        BrokenCase{"TimerCutInItsPeriod",
                   [] { return EventRecord().data(EventData().handle(1).u8(1).u8(0)).end().bytes(); }, 4},
        BrokenCase{"HostileHitTargetCount",
                   [] { return data_record(EventData().handle(1).u8(0).i32(0x7FFFFFFF).trailer(1, 1, "X")); }, 5},
        BrokenCase{"HitTargetCountAboveTheCapThoughItsBytesAreThere",
                   [] {
                       // The count is one above the cap, and the loop, running from 0 to
                       // kMaxEventTargets inclusive, writes exactly that many empty names. A check
                       // of the count against the bytes left would let this pass; it takes the cap
                       // to refuse it. Both numbers come from the constant, so the case follows if
                       // the cap changes.
                       EventData d;
                       d.handle(1).u8(0).i32(tvx::interact::kMaxEventTargets + 1);
                       for (int32_t i = 0; i <= tvx::interact::kMaxEventTargets; ++i) d.i32(0);  // empty names
                       return data_record(d.trailer(1, 1, "X"));
                   },
                   7},
        BrokenCase{"HostileSoundCount", [] { return data_record(EventData().handle(1).i32(1 << 30).trailer(1, 1, "X")); }, 17},
        BrokenCase{"HostileKeyCount",
                   [] { return data_record(EventData().handle(1).u8(0).i32(0x40000000).trailer(1, 1, "X")); }, 19},
        BrokenCase{"KeyCountBeyondItsCodes",
                   [] { return data_record(EventData().handle(1).u8(0).i32(3).i32(65).i32(66)); }, 20},
        BrokenCase{"HostileLoadMonitorCount",
                   [] { return data_record(EventData().handle(1).i32(0).i32(0).i32(0x7FFFFFF0).trailer(1, 1, "X")); }, 21},
        BrokenCase{"TruncatedActionRecord",
                   [] {
                       // The last argument limits how many bytes of the record are written, which
                       // leaves too few for even the fields that every action starts with.
                       ActionList a;
                       a.action(tag("7429"), ActionCommon{0, 5}, {}, 3);  // sequence: 3 of its 18 bytes
                       return actions_record(a.end());
                   },
                   3},
        BrokenCase{"ActionWithHostileTextCount",
                   [] {
                       // The count is the largest signed 32-bit number and no text follows. A list
                       // reserved from it before any check would ask for room for about two
                       // billion entries.
                       ActionList a;
                       a.action(tag("7420"), ActionCommon{0, 5}, ActionBody().count(0x7FFFFFFF).bytes());
                       return actions_record(a.end());
                   },
                   3},
        BrokenCase{"ActionWithHostileExpressionCount",
                   [] {
                       // The record promises 100 handles and holds one. That one, 70, belongs to a
                       // loaded expression, so the failure must come from the count; an unknown
                       // handle would merely be dropped.
                       ActionList a;
                       a.action(tag("7435"), ActionCommon{0, 5}, ActionBody().count(100).u32(70).bytes());
                       return actions_record(a.end());
                   },
                   3},
        BrokenCase{"StopChannelWithHostileIdCount",
                   [] {
                       // The empty text list and the flag byte are what a well-formed stop-channel
                       // record has in front of its ids, so the reader gets as far as the count
                       // before it fails.
                       ActionList a;
                       a.action(tag("7455"), ActionCommon{0, 5}, ActionBody().texts({}).u8(0).count(1 << 29).bytes());
                       return actions_record(a.end());
                   },
                   3},
        BrokenCase{"JavaCallbackCutInItsNames",
                   [] {
                       // The limit of 21 bytes falls within the class and method names: the common
                       // fields are whole and it is a string that runs out of data.
                       ActionList a;
                       a.java_callback(ActionCommon{0, 5}, "Cls", "method", 21);
                       return actions_record(a.end());
                   },
                   3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventRecords, MissingNextActionIdFailsTheBlock) {
    // Two bytes cannot hold the next action id that opens the event list, so the load fails before
    // the first event record and leaves the world without events.
    EXPECT_FALSE(load_bytes(Bytes{1, 2}));
    EXPECT_EQ(world.events().getfirstevent(), nullptr);
}

// ---- action records ----

struct TagCase {
    const char* tag;
    // Not derived from the tag's digits: "7408" makes kind 8 but "7409" kind 10. Several tags may
    // share a kind; "7404", "7432" and "7441" all make kind 4, and the last two differ in the tail
    // they read.
    int32_t kind;  // -1: skipped
};

std::ostream& operator<<(std::ostream& o, const TagCase& c) { return o << c.tag; }

class ActionTags : public EventRecords, public ::testing::WithParamInterface<TagCase> {};

// A body that satisfies every kind's parameter part and tail: enough zero bytes, then a channel
// record's "END " for the channel kinds (read after an empty text list).
Bytes generous_body(int32_t kind) {
    ActionBody b;
    // These kinds read a text list and then a channel record, which needs its closing "END ";
    // plain zeros would not finish it. Kinds 46, 48 and 49 lie among them but are served by the
    // zeros further down.
    const bool channel = (kind >= 41 && kind <= 45) || kind == 47 || (kind >= 50 && kind <= 53) || kind >= 59;
    if (channel) return b.texts({}).raw(Bytes{'E', 'N', 'D', ' '}).bytes();
    // At the fixture's version 940 a background is a list of sub-records, so an empty list with
    // its end is the smallest valid body.
    if (kind == 19) return BackgroundRecords().end().bytes();
    // A zero count is an empty list, a zero length an empty string and a zero flag false, so one
    // run of zeros suits all the remaining kinds. Bytes that a kind does not read are passed over
    // with the rest of its record.
    Bytes zeros(120, 0);
    if (kind == 54) {
        // Root name, word, two bytes, identity placement.
        b.texts({}).str("root").u32(0).u8(0).u8(0);
        // Indices 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix, so its corner is one as
        // well.
        for (int i = 0; i < 16; ++i) b.f32(i % 5 == 0 ? 1.0f : 0.0f);
        return b.bytes();
    }
    return b.raw(zeros).bytes();
}

TEST_P(ActionTags, MakeTheirKindOrAreSkipped) {
    const TagCase& c = GetParam();
    // The table keeps tags as text for readable test names; here the four characters become one
    // little-endian word, with the first character in the lowest byte.
    const uint32_t code = tvx::load_le32(reinterpret_cast<const uint8_t*>(c.tag));
    // The sequence action with id 42 is the witness: it loads correctly only if the record before
    // it was consumed or skipped to its exact end. For a skipped tag it is the one action left,
    // which tells "skipped" from "failed".
    ActionList a;
    a.action(code, ActionCommon{0, 41}, generous_body(c.kind))
        .action(tag("7429"), ActionCommon{0, 42}, ActionBody().u8(1).bytes())
        .end();
    ASSERT_TRUE(load_actions(a));
    auto all = actions();
    if (c.kind < 0) {
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0]->id, 42);
        return;
    }
    ASSERT_EQ(all.size(), 2u);
    ASSERT_NE(all[0]->kind, nullptr);
    EXPECT_EQ(all[0]->kind->gettype(), c.kind);
    EXPECT_EQ(all[0]->id, 41);
    EXPECT_EQ(all[1]->id, 42);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ActionTags,
    ::testing::Values(TagCase{"7400", -1}, TagCase{"7401", -1}, TagCase{"7402", 2}, TagCase{"7403", 3},
                      TagCase{"7404", 4}, TagCase{"7405", 5}, TagCase{"7406", 6}, TagCase{"7407", 7},
                      TagCase{"7408", 8}, TagCase{"7409", 10}, TagCase{"7410", 11}, TagCase{"7411", 12},
                      TagCase{"7412", 13}, TagCase{"7413", 14}, TagCase{"7414", 15}, TagCase{"7418", 19},
                      TagCase{"7419", 20}, TagCase{"7420", 21}, TagCase{"7421", 22}, TagCase{"7422", 23},
                      TagCase{"7423", -1}, TagCase{"7424", 25}, TagCase{"7425", 26}, TagCase{"7426", 27},
                      TagCase{"7427", 28}, TagCase{"7428", 29}, TagCase{"7429", 30}, TagCase{"7430", 31},
                      TagCase{"7431", 32}, TagCase{"7432", 4}, TagCase{"7433", -1}, TagCase{"7434", 34},
                      TagCase{"7435", 35}, TagCase{"7437", 34}, TagCase{"7438", 37}, TagCase{"7439", 38},
                      TagCase{"7440", 39}, TagCase{"7441", 4}, TagCase{"7442", 40}, TagCase{"7445", 41},
                      TagCase{"7446", 42}, TagCase{"7447", 43}, TagCase{"7448", 44}, TagCase{"7449", 45},
                      TagCase{"7455", 46}, TagCase{"7456", 47}, TagCase{"7459", 48}, TagCase{"7460", 49},
                      TagCase{"7461", 50}, TagCase{"7462", 51}, TagCase{"7464", 37}, TagCase{"7465", -1},
                      TagCase{"7470", 53}, TagCase{"7471", 54}, TagCase{"7473", 55}, TagCase{"7474", 56},
                      TagCase{"7482", -1}, TagCase{"7483", 58}, TagCase{"7484", -1}, TagCase{"7485", 60},
                      TagCase{"7487", 40}, TagCase{"7416", -1}, TagCase{"7499", -1}, TagCase{"XXXX", -1}),
    [](const auto& info) { return std::string("Tag") + info.param.tag; });

TEST_F(EventRecords, CommonPartAndNumbering) {
    // In order: apply to hit, id, then, else and sequence parent, and wait. The ids 7, 3, 4 and 5
    // all differ, so two fields read in the wrong order would show.
    ActionList a;
    a.action(tag("7429"), ActionCommon{1, 7, 3, 4, 5, 1}, ActionBody().u8(0).bytes())
        .action(tag("7406"), ActionCommon{0, 8, -1, -1, -1, 0}, ActionBody().texts({}).bytes())
        .end();
    ASSERT_TRUE(load_actions(a));
    auto* s = action<SWsequenceactionnode>(0);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->applytohit);
    EXPECT_EQ(s->id, 7);
    EXPECT_EQ(s->thenparent, 3);
    EXPECT_EQ(s->elseparent, 4);
    EXPECT_EQ(s->sequenceparent, 5);
    EXPECT_TRUE(s->wait);
    EXPECT_EQ(actions()[1]->id, 8);
    // Each of the two nodes took a number from the stored next id (100) before its stored id.
    EXPECT_EQ(world.events().getnextactionid(), 102);
}

TEST_F(EventRecords, ParameterParts) {
    ActionList a;
    // Texts: the empty ones are dropped.
    a.action(tag("7410"), ActionCommon{0, 1}, ActionBody().texts({"One", "", std::nullopt, "Two"}).bytes())
        // Expressions: only handles of loaded expressions bind.
        .action(tag("7435"), ActionCommon{0, 2}, ActionBody().handles({71, 99, 70}).bytes())
        // A byte.
        .action(tag("7422"), ActionCommon{0, 3}, ActionBody().u8(0xA5).bytes())
        // The sprite bank handle, in the node's one word parameter.
        .action(tag("7440"), ActionCommon{0, 4}, ActionBody().u32(0xCAFEF00D).bytes())
        // Kind 6 has no parameter part: a text list written for it is not read.
        .action(tag("7406"), ActionCommon{0, 5}, ActionBody().texts({"Beep"}).bytes())
        .action(tag("7406"), ActionCommon{0, 6}, {})
        .end();
    ASSERT_TRUE(load_actions(a));
    auto all = actions();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(texts(all[0]), (std::vector<std::string>{"One", "Two"}));

    std::vector<uint32_t> handles;
    for (SWlistnode* n = all[1]->parameters.getfirst(); n; n = n->next) {
        auto* p = static_cast<SWactionparameter_node*>(n);
        // The parameter points at the world's own expression and does not own it. Handles are
        // bound while the action is read, so the expressions have to be loaded before the events,
        // as SetUp() does.
        EXPECT_EQ(p->gettype(), kParamBorrowed);
        EXPECT_FALSE(p->getowned());
        handles.push_back(static_cast<SWexpressionnode*>(p->getcontent())->handle);
    }
    EXPECT_EQ(handles, (std::vector<uint32_t>{71, 70}));

    // getcontent() is asked for a type and returns an untyped pointer, so the cast has to agree
    // with the constant passed. The null check catches a parameter of another type before it is
    // dereferenced.
    auto* byte = static_cast<uint8_t*>(all[2]->getfirstparameter()->getcontent(kParamByte));
    ASSERT_NE(byte, nullptr);
    EXPECT_EQ(*byte, 0xA5);
    EXPECT_EQ(all[3]->parameters.getnumelements(), 1);
    auto* word = static_cast<uint32_t*>(all[3]->getfirstparameter()->getcontent(kParamWord));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(*word, 0xCAFEF00Du);
    // The list left unread did not disturb what follows: the sixth action, with an empty body, is
    // among the six counted above.
    EXPECT_EQ(all[4]->parameters.getnumelements(), 0);
}

// One row per kind whose record ends in a tail of its own: the action, its body, and what the
// loaded node must hold. The rows are read from one list, so a tail read too short or too long
// also shows in the rows after it.
struct TailCase {
    const char* label;
    uint32_t tag;
    // What comes after the common fields: the parameter part first, if the kind has one, then the
    // tail, in the order the reader takes them.
    Bytes body;
    // Runs once all rows are loaded. It has to return when as() answers null, because a failed
    // expectation does not stop the code after it.
    std::function<void(SWactionnode*)> check;
};

// The loaded node as the kind the row expects; a failure (and null) when it is another.
template <class T>
T* as(SWactionnode* a) {
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one. Hence the mild form here and the null test in each row.
    T* t = dynamic_cast<T*>(a);
    EXPECT_NE(t, nullptr) << "another kind of node";
    return t;
}

// The fractions in the bodies, such as 1.5, 0.25 and -2.5, are exact in binary, so the checks may
// compare them with EXPECT_EQ. A row's position gives its action id, so rows can be added at any
// place.
std::vector<TailCase> tail_cases() {
    return {
        {"legacy play", tag("7402"),
         ActionBody().texts({"Door"}).u8(1).u8(1).u8(0).i32(3).u8(1).u8(1).u8(0).u32(9).i32(10).i32(-1).u8(6).u8(1)
             .f64(1.5).f64(0.25).bytes(),
         [](SWactionnode* a) {
             // Each run of three flag bytes in this tail is 1, 1, 0. A read shifted by one byte
             // therefore shows in the last flag of the run and in the number behind it.
             auto* play = as<SWplayactionnode>(a);
             if (!play) return;
             EXPECT_EQ(texts(play), (std::vector<std::string>{"Door"}));
             EXPECT_TRUE(play->repeat);
             EXPECT_TRUE(play->legacya);
             EXPECT_FALSE(play->legacyb);
             EXPECT_EQ(play->repeatcount, 3);
             EXPECT_TRUE(play->legacyc);
             EXPECT_TRUE(play->fromcurrent);
             EXPECT_FALSE(play->subtree);
             EXPECT_EQ(play->submotion, 9u);
             EXPECT_EQ(play->startframe, 10);
             EXPECT_EQ(play->endframe, -1);
             EXPECT_EQ(play->morphmask, 6);
             EXPECT_TRUE(play->useretarget);
             EXPECT_EQ(play->retargettime, 1.5);
             EXPECT_EQ(play->morphtime, 0.25);
         }},
        {"arcball variant 1", tag("7432"), ActionBody().texts({}).u8(1).u8(2).u8(4).bytes(),
         [](SWactionnode* a) {
             auto* arc = as<SWarcballactionnode>(a);
             if (!arc) return;
             EXPECT_EQ(std::vector<int>(arc->buttonmodes, arc->buttonmodes + 3), (std::vector<int>{1, 2, 4}));
             EXPECT_EQ(arc->speeds[0], 100.0f);  // variant 1 has no speeds
         }},
        {"arcball variant 2", tag("7441"),
         ActionBody().texts({}).u8(5).u8(6).u8(7).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).bytes(),
         [](SWactionnode* a) {
             auto* arc = as<SWarcballactionnode>(a);
             if (!arc) return;
             EXPECT_EQ(std::vector<int>(arc->buttonmodes, arc->buttonmodes + 3), (std::vector<int>{5, 6, 7}));
             EXPECT_EQ(std::vector<float>(arc->speeds, arc->speeds + 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
         }},
        {"play sound", tag("7407"), ActionBody().texts({"Bell"}).u8(1).i32(4).u32(100).u32(200).bytes(),
         [](SWactionnode* a) {
             auto* sound = as<SWplaysoundactionnode>(a);
             if (!sound) return;
             EXPECT_TRUE(sound->loop);
             EXPECT_EQ(sound->times, 4);
             EXPECT_EQ(sound->startposition, 100u);
             EXPECT_EQ(sound->endposition, 200u);
         }},
        {"conditional on a property", tag("7424"), ActionBody().u32(11).u32(12).u8(8).u8(1).bytes(),
         [](SWactionnode* a) {
             // The second handle decides the layout. Here it is 12, so the operator and the flag
             // follow at once; in the next row it is 0, and a float to compare with stands before
             // them. Reading the float in the wrong case would shift the rest of the record by
             // four bytes.
             auto* cmp = as<SWconditionalactionnode>(a);
             if (!cmp) return;
             EXPECT_EQ(cmp->totesthandle, 11u);
             EXPECT_EQ(cmp->tocomparehandle, 12u);
             EXPECT_FALSE(cmp->valuetotest.has_value());
             EXPECT_EQ(cmp->testoperator, 8);
             EXPECT_TRUE(cmp->onlywhenchanged);
         }},
        {"conditional on a value", tag("7424"), ActionBody().u32(11).u32(0).f32(-2.5f).u8(2).u8(0).bytes(),
         [](SWactionnode* a) {
             auto* val = as<SWconditionalactionnode>(a);
             if (!val) return;
             EXPECT_EQ(val->tocomparehandle, 0u);
             // Fatal, since the next line dereferences the optional, which is undefined when it is
             // empty.
             ASSERT_TRUE(val->valuetotest.has_value());
             EXPECT_EQ(*val->valuetotest, -2.5f);
             EXPECT_EQ(val->testoperator, 2);
             EXPECT_FALSE(val->onlywhenchanged);
         }},
        {"legacy jump-to", tag("7431"), ActionBody().texts({}).u8(0).u32(3).i32(12).u8(2).f64(0.5).bytes(),
         [](SWactionnode* a) {
             auto* seek = as<SWseekactionnode>(a);
             if (!seek) return;
             EXPECT_FALSE(seek->subtree);
             EXPECT_EQ(seek->submotion, 3u);
             EXPECT_EQ(seek->keyframe, 12);
             EXPECT_EQ(seek->morphmask, 2);
             EXPECT_EQ(seek->morphtime, 0.5);
         }},
        {"legacy full reset", tag("7434"), ActionBody().texts({}).u8(0).bytes(),
         [](SWactionnode* a) {
             // "7434" and "7437" both make a reset node. The older record has the subtree byte
             // alone, which legacyfull marks; the newer one adds a byte each for rotation and
             // translation and leaves legacyfull off.
             auto* full = as<SWresetactionnode>(a);
             if (!full) return;
             EXPECT_TRUE(full->legacyfull);
             EXPECT_FALSE(full->subtree);
         }},
        {"explicit reset", tag("7437"), ActionBody().texts({}).u8(1).u8(0).u8(1).bytes(),
         [](SWactionnode* a) {
             auto* partial = as<SWresetactionnode>(a);
             if (!partial) return;
             EXPECT_FALSE(partial->legacyfull);
             EXPECT_TRUE(partial->subtree);
             EXPECT_FALSE(partial->resetrotation);
             EXPECT_TRUE(partial->resettranslation);
         }},
        {"stereo without the disparity pair", tag("7438"), ActionBody().texts({}).u8(3).u8(0).bytes(),
         [](SWactionnode* a) {
             auto* st = as<SWstereocameraactionnode>(a);
             if (!st) return;
             EXPECT_EQ(st->stereotype, 3);
             EXPECT_FALSE(st->on);
             EXPECT_EQ(st->gradient, 1.0f / 6.0f);  // the default stays
         }},
        {"stereo with the disparity pair", tag("7464"), ActionBody().texts({}).u8(2).u8(1).f32(0.5f).f32(2.0f).bytes(),
         [](SWactionnode* a) {
             auto* st = as<SWstereocameraactionnode>(a);
             if (!st) return;
             EXPECT_EQ(st->stereotype, 2);
             EXPECT_TRUE(st->on);
             EXPECT_EQ(st->gradient, 0.5f);
             EXPECT_EQ(st->offset, 2.0f);
         }},
        {"message to host, variant 0", tag("7442"), ActionBody().texts({"Hi"}).bytes(),
         [](SWactionnode* a) {
             // This variant stores no flag, so isreference stays false; the other tag of the same
             // kind has one byte more for it.
             if (auto* msg = as<SWmessagetohostactionnode>(a)) { EXPECT_FALSE(msg->isreference); }
         }},
        {"message to host, variant 1", tag("7487"), ActionBody().texts({"Obj.p"}).u8(1).bytes(),
         [](SWactionnode* a) {
             if (auto* msg = as<SWmessagetohostactionnode>(a)) { EXPECT_TRUE(msg->isreference); }
         }},
        {"stop channel, duplicates listed once", tag("7455"), ActionBody().texts({}).u8(1).ids({5, 7, 5, 9, 7}).bytes(),
         [](SWactionnode* a) {
             auto* stop = as<SWstoptransformactionnode>(a);
             if (!stop) return;
             EXPECT_TRUE(stop->stopall);
             // The first occurrence of an id keeps its place and later ones are dropped: 5, 7, 5,
             // 9, 7 becomes 5, 7, 9.
             std::vector<int32_t> ids;
             for (SWlistnode* n = stop->ids.getfirst(); n; n = n->next) ids.push_back(static_cast<SWstannode*>(n)->id);
             EXPECT_EQ(ids, (std::vector<int32_t>{5, 7, 9}));
         }},
        {"start particles", tag("7459"), ActionBody().texts({"Fire"}).u8(0).f64(3.0).bytes(),
         [](SWactionnode* a) {
             auto* particles = as<SWparticlesactionnode>(a);
             if (!particles) return;
             EXPECT_FALSE(particles->start);
             EXPECT_EQ(particles->unused, 3.0);
         }},
        {"unload world", tag("7473"), ActionBody().texts({}).u8(1).u8(0).bytes(),
         [](SWactionnode* a) {
             auto* unload = as<SWunloadzoactionnode>(a);
             if (!unload) return;
             EXPECT_TRUE(unload->first);
             EXPECT_FALSE(unload->second);
         }},
        {"hide/unhide world", tag("7474"), ActionBody().texts({}).u8(0).u8(1).u8(0).bytes(),
         [](SWactionnode* a) {
             auto* hideworld = as<SWhideunhidezoactionnode>(a);
             if (!hideworld) return;
             EXPECT_FALSE(hideworld->hide);
             EXPECT_TRUE(hideworld->first);
             EXPECT_FALSE(hideworld->second);
         }},
        {"alter ego", tag("7483"), ActionBody().texts({}).u8(0).bytes(),
         [](SWactionnode* a) {
             if (auto* alter = as<SWsetalteregoactionnode>(a)) { EXPECT_EQ(alter->mode, 0); }
         }},
        {"sequence", tag("7429"), ActionBody().u8(1).bytes(),
         [](SWactionnode* a) {
             if (auto* seq = as<SWsequenceactionnode>(a)) { EXPECT_TRUE(seq->loop); }
         }},
    };
}

TEST_F(EventRecords, TailsOfTheKinds) {
    const std::vector<TailCase> cases = tail_cases();
    ActionList a;
    for (size_t k = 0; k < cases.size(); ++k) a.action(cases[k].tag, ActionCommon{0, int32_t(k + 1)}, cases[k].body);
    a.end();
    ASSERT_TRUE(load_actions(a));
    const std::vector<SWactionnode*> loaded = actions();
    // Not fatal, so that the rows which did load are still checked; the loop reports the missing
    // ones by their label.
    EXPECT_EQ(loaded.size(), cases.size());
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].label);
        if (k >= loaded.size()) {
            ADD_FAILURE() << "not loaded";
            continue;
        }
        cases[k].check(loaded[k]);
    }
}

TEST_F(EventRecords, LoadWorldUsesItsPlacementOnlyWhenTheCornerIsOne) {
    // The two records differ in the sixteenth float alone, so nothing else can explain a different
    // outcome.
    auto body = [](float corner) {
        ActionBody b;
        b.texts({"http://x/y.zo"}).str("Root").u32(5).u8(0).u8(1);
        // Row by row: a translation (7, 8, 9) in the last column, then the corner.
        const float m[16] = {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, corner};
        for (float f : m) b.f32(f);
        return b.bytes();
    };
    ActionList a;
    a.action(tag("7471"), ActionCommon{0, 1}, body(1.0f)).action(tag("7471"), ActionCommon{0, 2}, body(0.0f)).end();
    ASSERT_TRUE(load_actions(a));
    auto* used = action<SWimportzoactionnode>(0);
    auto* unused = action<SWimportzoactionnode>(1);
    ASSERT_TRUE(used && unused);
    EXPECT_EQ(texts(used), (std::vector<std::string>{"http://x/y.zo"}));
    EXPECT_STREQ(used->getrootname(), "Root");
    EXPECT_EQ(used->word, 5u);
    EXPECT_EQ(used->bytes[0], 0);
    EXPECT_EQ(used->bytes[1], 1);
    EXPECT_TRUE(used->useplacement);
    EXPECT_EQ(used->placement(0, 3), 7.0f);
    EXPECT_EQ(used->placement(2, 3), 9.0f);
    // The matrix is kept even when it is not to be used, with its corner put right: the record
    // held 0 at (3, 3) and the node holds 1, while the translation 8 stands as read. useplacement,
    // not the matrix, tells whether to apply it.
    EXPECT_FALSE(unused->useplacement);
    EXPECT_EQ(unused->placement(3, 3), 1.0f);
    EXPECT_EQ(unused->placement(1, 3), 8.0f);
}

TEST_F(EventRecords, ChannelActionsReadTheirChannelRecordAndTakeTheStoredId) {
    ChannelBase base;
    base.loop = 1;
    base.repeat = 4;
    ChannelRecord channel;
    // The "QQQQ" record is unknown to the channel reader and has to be stepped over within the
    // channel, just as unknown tags are among the events.
    channel.base(base).record(tag("QQQQ"), Bytes{1, 2, 3}).end();
    ActionList a;
    a.action(tag("7448"), ActionCommon{0, 33}, ActionBody().texts({"Door"}).raw(channel.bytes()).bytes()).end();
    ASSERT_TRUE(load_actions(a));
    auto* t = action<SWtransformactionnode>(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(texts(t), (std::vector<std::string>{"Door"}));
    ASSERT_NE(tvx::anim::motion_channel(t->GetChannel()), nullptr);
    EXPECT_TRUE(tvx::anim::motion_channel(t->GetChannel())->GetLoop());
    EXPECT_EQ(tvx::anim::motion_channel(t->GetChannel())->GetRepeatCount(), 4);
    // The id is not in the channel record; it is the 33 of the action's common part. A node is
    // first numbered from the next action id and gets its stored id afterwards, so the channel has
    // to receive the stored one too or it would go on reporting the first.
    EXPECT_EQ(tvx::anim::motion_channel(t->GetChannel())->GetActionID(), 33);
}

// ---- version thresholds ----

struct VersionCase {
    const char* name;
    uint32_t version;
    bool subtree;        // the hide record's subtree byte was read
    size_t stop_ids;     // ids the stop-sequence record listed
};

std::ostream& operator<<(std::ostream& o, const VersionCase& c) { return o << c.name; }

class VersionThresholds : public EventRecords, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionThresholds, HideSubtreeAndStopSequenceIdsFromNineHundred) {
    // Replaces the 940 from SetUp(). It has to happen before the load, because the version decides
    // which fields are read from a record.
    world.ForceLoadFileVersion(GetParam().version);
    ActionList a;
    // The fields are in the records either way: an older reader leaves them unread.
    a.action(tag("7420"), ActionCommon{0, 1}, ActionBody().texts({"Door"}).u8(1).bytes())
        .action(tag("7430"), ActionCommon{0, 2}, ActionBody().ids({4, 6}).bytes())
        .end();
    ASSERT_TRUE(load_actions(a));
    auto* hide = action<SWhideunhideactionnode>(0);
    auto* stop = action<SWstopsequenceactionnode>(1);
    ASSERT_TRUE(hide && stop);
    // At 899 the subtree byte is in the record with the value 1, yet the field stays false, and
    // the two stop ids are not listed either. At 900 both are read, so the threshold itself counts
    // as new.
    EXPECT_EQ(hide->subtree, GetParam().subtree);
    EXPECT_EQ(size_t(stop->ids.getnumelements()), GetParam().stop_ids);
}

// 899 and 900 stand on either side of the threshold; 940 is the version the other tests of the
// fixture use.
INSTANTIATE_TEST_SUITE_P(Versions, VersionThresholds,
                         ::testing::Values(VersionCase{"V899", 899, false, 0}, VersionCase{"V900", 900, true, 2},
                                           VersionCase{"V940", 940, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventRecords, BackgroundIsOneColourWordUpToVersion929) {
    // 929 is the last version with a single colour word; the next test takes 930, the first with
    // sub-records.
    world.ForceLoadFileVersion(929);
    ActionList a;
    a.action(tag("7418"), ActionCommon{0, 1}, background_colour(0x00FF3300)).end();
    ASSERT_TRUE(load_actions(a));
    auto* bg = action<SWsetbackgroundactionnode>(0);
    ASSERT_NE(bg, nullptr);
    // The word is laid out as 0x00RRGGBB, so its FF is the red part and 255 / 255 gives 1.
    EXPECT_FLOAT_EQ(bg->color[0], 1.0f);
    EXPECT_FLOAT_EQ(bg->color[1], 0.2f);  // 0x33 = 51 = 255 / 5
    EXPECT_FLOAT_EQ(bg->color[2], 0.0f);
    // A lone colour word has no room for a mode, so the node ends up with 1; the sub-record form
    // in the next test stores its own, 3.
    EXPECT_EQ(bg->mode, 1u);
}

TEST_F(EventRecords, BackgroundIsSubRecordsAboveVersion929) {
    world.ForceLoadFileVersion(930);
    const Bytes params = linear_parameters(rgb(255, 0, 0), rgb(0, 0, 255), 0, 0.0f, 0.5f, false);
    const Bytes texture = cipr_record({cipr_header("Sky", 4, 2), blender_hunk("7478", &params)});
    BackgroundRecords data;
    // Texture name and procedural texture are separate sub-records, and the node keeps both:
    // "Clouds" as a name, "Sky" as a texture it holds. The unknown record stands before the
    // colour, so the colour comes out right only if that record was skipped.
    data.texture_name("Clouds").procedural(texture).record(tag("XXXX"), Bytes{1}).colour(0x000066FF, 3).end();
    ActionList a;
    a.action(tag("7418"), ActionCommon{0, 1}, data.bytes()).end();
    ASSERT_TRUE(load_actions(a));
    auto* bg = action<SWsetbackgroundactionnode>(0);
    ASSERT_NE(bg, nullptr);
    EXPECT_STREQ(bg->GetTextureName(), "Clouds");
    ASSERT_NE(bg->GetOwnedTexture(), nullptr);
    EXPECT_STREQ(bg->GetOwnedTexture()->GetName(), "Sky");
    EXPECT_EQ(bg->GetOwnedTexture()->GetWidth(), 4u);
    EXPECT_FLOAT_EQ(bg->color[0], 0.0f);
    EXPECT_FLOAT_EQ(bg->color[1], 0.4f);  // 0x66 = 102 = 2 * 51
    EXPECT_FLOAT_EQ(bg->color[2], 1.0f);
    EXPECT_EQ(bg->mode, 3u);
}

TEST_F(EventRecords, AProceduralBackgroundThatFailsToLoadFailsItsEvent) {
    world.ForceLoadFileVersion(930);
    // The texture's record ends inside the size word of its own first sub-record.
    ByteWriter texture;
    texture.tag("CIPR").u16(5);
    BackgroundRecords data;
    data.procedural(texture.bytes()).end();
    ActionList a;
    a.action(tag("7418"), ActionCommon{0, 1}, data.bytes()).end();
    // The failure inside the texture travels up through the action and its event to the whole
    // block. The event is removed; the action is not kept with its texture missing.
    EXPECT_FALSE(load_actions(a));
    EXPECT_EQ(world.events().getfirstevent(), nullptr);
}

TEST_F(EventRecords, GetLoadFileVersionIsZeroWithoutALoadedFileAndTakesAForcedValue) {
    // A world of its own, because the fixture's already has a version forced on it.
    SWworld fresh;
    EXPECT_EQ(fresh.GetLoadFileVersion(), 0u);
    fresh.ForceLoadFileVersion(501);
    EXPECT_EQ(fresh.GetLoadFileVersion(), 501u);
}

TEST(LoadFileVersion, IsTheHeaderDigitsReadAsADecimalNumber) {
    // The loader compares the digits little-endian ("0501" counts as later than "0940"); the
    // world's number does not.
    struct Case {
        // The leading zero does not make the digits octal: "0501" has to give 501, not 321.
        const char* digits;
        uint32_t want;
    };
    for (const Case& c : {Case{"0940", 940}, Case{"0501", 501}, Case{"0300", 300}}) {
        SCOPED_TRACE(c.digits);
        SWworld w;
        RecordList list;
        list.end();
        WorldFileOptions o;
        o.version = c.digits;
        // The digits go in twice, into the header that world_file() writes and to the loader call.
        // The record list holds nothing but its end, so the world can take its number from the
        // header alone.
        load_bytes(*w.getobj(), world_file(list.bytes(), o), Via::Pipe, c.digits);
        EXPECT_EQ(w.GetLoadFileVersion(), c.want);
        // Cached once worked out; a forced value replaces it.
        w.ForceLoadFileVersion(929);
        EXPECT_EQ(w.GetLoadFileVersion(), 929u);
    }
}

// ---- delay patches and the Java callback ----

TEST_F(EventRecords, DelayPatchesReachTheNodeReadLastInTheirOwnList) {
    ActionList first;
    first.delay_patch({500.0})  // no node yet: nothing to patch
        .action(tag("7406"), ActionCommon{0, 1}, ActionBody().bytes())
        .action(tag("7406"), ActionCommon{0, 2}, ActionBody().bytes())
        .delay_patch({250.0, -40.0})  // the last "7458" holds
        .end();
    // Both lists feed the same event, but the node to patch is forgotten between them. Otherwise
    // 999 would land on action 2, which has to end with -40. The skipped action leaves nothing to
    // patch either, so the 10 is dropped as well.
    ActionList second;
    second.delay_patch({999.0})  // the first list's node is not this list's
        .action(tag("7423"), ActionCommon{0, 3}, ActionBody().u32(70).bytes())  // kind 24: skipped
        .delay_patch({10.0})
        .end();
    // A patch payload put together by hand. An unknown sub-record holding 77 comes first, so a
    // delay of 1.25 shows that the reader goes by the tag "7458" and not by position.
    ByteWriter odd;
    odd.sized(tag("ABCD"), std::nullopt, [&] { odd.f64(77.0); });
    odd.sized(tag("7458"), std::nullopt, [&] { odd.f64(1.25); });
    odd.tag("END ");
    ActionList third;
    third.action(tag("7406"), ActionCommon{0, 4}, ActionBody().bytes()).delay_patch_raw(odd.bytes()).end();
    ASSERT_TRUE(load(EventList(0)
                         .event(3, EventRecord().actions(first).actions(second).end())
                         .event(3, EventRecord().actions(third).end())
                         .end()));
    auto e = events();
    ASSERT_EQ(e.size(), 2u);
    SWactionnode* a1 = e[0]->getfirstaction();
    ASSERT_NE(a1, nullptr);
    SWactionnode* a2 = a1->next;
    ASSERT_NE(a2, nullptr);
    // The chain ends after two nodes, so the "7423" record in the second list made none.
    EXPECT_EQ(a2->next, nullptr);
    // Action 1 was no longer the node read last when the patch came, so it keeps its initial delay
    // of 0.
    EXPECT_EQ(a1->delay, 0.0);
    // Stored as read, negative included.
    EXPECT_EQ(a2->delay, -40.0);
    EXPECT_EQ(e[1]->getfirstaction()->delay, 1.25);
}

TEST_F(EventRecords, JavaCallbackHasAPrivateKindWithItsNames) {
    ActionList a;
    a.java_callback(ActionCommon{1, 12, 2, -1, 4, 1}, "com.example.Handler", "onClick").delay_patch({75.0}).end();
    ASSERT_TRUE(load_actions(a));
    auto* j = action<SWjavacallbackactionnode>(0);
    ASSERT_NE(j, nullptr);
    ASSERT_NE(j->kind, nullptr);
    // No row of the tag table makes kind 16; a Java callback comes from a record form of its own.
    EXPECT_EQ(j->kind->gettype(), 16);
    EXPECT_STREQ(j->kind->getname(), "Java callback");
    // Class and method names sit on the kind, not on the node. That is why each callback needs its
    // own kind: with a shared one, a second callback would replace the names of the first.
    EXPECT_STREQ(j->kind->getjavaclass(), "com.example.Handler");
    EXPECT_STREQ(j->kind->getjavamethod(), "onClick");
    EXPECT_TRUE(j->applytohit);
    EXPECT_EQ(j->id, 12);
    EXPECT_EQ(j->thenparent, 2);
    EXPECT_EQ(j->sequenceparent, 4);
    EXPECT_TRUE(j->wait);
    // The node's world pointer leads to the event list inside the world, not to the SWworld
    // itself.
    EXPECT_EQ(j->world, &world.events());
    // It is the node read last, and it took no number from the engine (the stored next id is 100).
    EXPECT_EQ(j->delay, 75.0);
    EXPECT_EQ(world.events().getnextactionid(), 100);
}

TEST_F(EventRecords, CyclicParentIdsAreStoredAsRead) {
    ActionList a;
    // Actions 1 and 2 name each other as sequence parent, and action 3 is its own parent in all
    // three roles. The loader neither refuses nor mends such ids, so code that climbs from parent
    // to parent cannot rely on reaching an end.
    a.action(tag("7429"), ActionCommon{0, 1, -1, -1, 2, 0}, ActionBody().u8(0).bytes())
        .action(tag("7429"), ActionCommon{0, 2, -1, -1, 1, 0}, ActionBody().u8(0).bytes())
        .action(tag("7406"), ActionCommon{0, 3, 3, 3, 3, 0}, {})
        .end();
    ASSERT_TRUE(load_actions(a));
    auto all = actions();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->sequenceparent, 2);
    EXPECT_EQ(all[1]->sequenceparent, 1);
    EXPECT_EQ(all[2]->thenparent, 3);
}

// ---- legacy timings ----

struct TranslationCase {
    const char* name;
    uint32_t period;
    // Decides the outcome at period 0: a repeating movement keeps the 0 and is turned into a step
    // per frame, a single one gets the period 33 and keeps its vector.
    uint8_t repeat;
    // Stands for the whole vector: the record holds (x, 2x, -x), and the result is expected in the
    // same proportion, so a component left unscaled or swapped is noticed.
    float x;
    // The border lies between 33 and 34 because of the integer division: 33 * 30 / 1000 is 990 /
    // 1000, or 0 frames, while 34 * 30 / 1000 is 1020 / 1000, or 1. From 34 on, period and vector
    // are left alone.
    uint32_t want_period;
    float want_x;
};

std::ostream& operator<<(std::ostream& o, const TranslationCase& c) { return o << c.name; }

class LegacyTranslation : public EventRecords, public ::testing::WithParamInterface<TranslationCase> {};

TEST_P(LegacyTranslation, ConvertsAfterTheEventIsRead) {
    const TranslationCase& c = GetParam();
    ActionList a;
    a.action(tag("7425"), ActionCommon{0, 1}, ActionBody().texts({"Door"}).f32(c.x).f32(2 * c.x).f32(-c.x).u32(c.period).u8(c.repeat).bytes())
        .end();
    ASSERT_TRUE(load_actions(a));
    auto* t = action<SWtranslateactionnode>(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->period, c.want_period);
    // The tolerance is tight enough to tell two frame lengths apart. For the repeating period 0,
    // 6.66 / 33.3 gives the expected 0.2, whereas 6.66 * 30 / 1000 would give 0.1998 and fail.
    EXPECT_NEAR(t->vector.x, c.want_x, 1e-6);
    EXPECT_NEAR(t->vector.y, 2 * c.want_x, 1e-6);
    EXPECT_NEAR(t->vector.z, -c.want_x, 1e-6);
    EXPECT_EQ(t->repeat, c.repeat != 0);
}

// Below one frame (33.33 ms) a positive period keeps (period * 30 / 1000) whole frames, which is
// 0 for every such period: the movement is lost, as old worlds saw it.
INSTANTIATE_TEST_SUITE_P(
    Periods, LegacyTranslation,
    ::testing::Values(TranslationCase{"Period20LosesItsMovement", 20, 0, 3.0f, 20, 0.0f},
                      TranslationCase{"Period33LosesItsMovement", 33, 1, 3.0f, 33, 0.0f},
                      TranslationCase{"Period1LosesItsMovement", 1, 0, 3.0f, 1, 0.0f},
                      TranslationCase{"Period0RepeatingIsPerFrame", 0, 1, 6.66f, 0, 0.2f},
                      TranslationCase{"Period0OnceBecomes33", 0, 0, 3.0f, 33, 3.0f},
                      TranslationCase{"Period34Unchanged", 34, 0, 3.0f, 34, 3.0f},
                      TranslationCase{"Period1000Unchanged", 1000, 1, 3.0f, 1000, 3.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventRecords, LegacyRotationGetsPeriod33OnlyWhenZeroAndNotRepeating) {
    struct Case {
        uint32_t period;
        uint8_t repeat;
        uint32_t want;
    };
    // The third case is the contrast with translations: a period of 20 leaves a rotation as it is,
    // though a movement of that period is lost.
    const Case cases[] = {{0, 0, 33}, {0, 1, 0}, {20, 0, 20}, {500, 0, 500}};
    ActionList a;
    int32_t id = 0;
    for (const Case& c : cases)
        a.action(tag("7426"), ActionCommon{0, ++id}, ActionBody().texts({}).f32(0).f32(0).f32(0.6f).f32(0.8f).u32(c.period).u8(c.repeat).bytes());
    ASSERT_TRUE(load_actions(a.end()));
    // Records become actions in the order they were written, so k indexes both the cases and the
    // loaded nodes.
    for (size_t k = 0; k < std::size(cases); ++k) {
        auto* r = action<SWrotateactionnode>(k);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->period, cases[k].want) << k;
        // The conversion touches the period and not the quaternion. The stored (0, 0, 0.6, 0.8)
        // already has unit length, as 0.36 + 0.64 = 1.
        EXPECT_EQ(r->rotation.z, 0.6f);
        EXPECT_EQ(r->rotation.w, 0.8f);
    }
}

}  // namespace
