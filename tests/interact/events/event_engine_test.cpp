// The event engine's frame: triggers of every kind, delays, conditions, sequences, channel
// clones, key events, status timing, and removal while a pass runs.
#include "interact/actions/ActionNodes.h"
#include "interact/events/Events.h"
#include "interact/Limits.h"
#include "interact/values/Property.h"
#include "media/Sound.h"
#include "support/AllocationCounter.h"
#include "support/world/EventStandIns.h"
#include "support/TestNames.h"
#include "interact/input/Keyboard.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace tvx::interact;
using tvxtest::RecordingCatalogue;
using tvxtest::ScriptedChannel;
using Texts = std::vector<std::string>;

namespace {

// Kinds the tests run: one whose procedure gets the node, the sequence, the conditional test,
// a cloned channel kind and the Java callback's type.
constexpr int32_t kRecord = 40;
constexpr int32_t kOther = 21;
constexpr int32_t kSequence = 30;
constexpr int32_t kConditional = 25;
constexpr int32_t kChannelAction = 44;
constexpr int32_t kLoadUrl = 10;
// Actions holding a ScriptedChannel of this type pass each named node a clone of it.
// ActionsAskingForASharedChannelGetTheActionsOwn uses type 5 instead and gets the original pointer
// back.
constexpr uint8_t kClonedType = 2;

// Fixture of the engine tests: a world with three named movables, a clock that the tests advance
// by hand, and a catalogue that records each procedure call in order. A test builds events and
// actions with the helpers, sets a trigger, runs frame() and compares the recorded texts. The
// helpers do not move the clock, so several frames can share one time.
class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Door", "Lamp", "Box"}) {
            auto* n = new SWmovable();
            n->setname(name);
            n->add(world.getrootnode());
        }
        // The two nodes are looked up once and kept as pointers, so a test can still reach the
        // door after renaming it.
        door = static_cast<SWmovable*>(world.getrootnode()->findbyname("Door"));
        lamp = static_cast<SWmovable*>(world.getrootnode()->findbyname("Lamp"));
    }

    // An action node of the type, appended to the event, with one text parameter per text.
    SWactionnode* action(SWevent* e, int32_t type, std::vector<const char*> texts = {}) {
        SWactionnode* a = make_action_node(type);
        a->kind = catalogue.kind(type);
        // The id has to be set before any child is added, because child() copies it into the
        // child's parent field. The engine's own counter gives each node a different one.
        a->id = world.events().getnextactionid();
        for (const char* t : texts) a->addparameter(const_cast<char*>(t), kParamText, true);
        // Nodes attached to one event run in the order they were attached, so the order of
        // action() calls in a test is the order of the expected texts.
        e->attachaction(a);
        return a;
    }
    // Children sit in the same list of the event as their parent and are tied to it only by its
    // id. The member pointer chooses the link: sequenceparent, thenparent or elseparent.
    SWactionnode* child(SWevent* e, int32_t type, std::vector<const char*> texts, int32_t SWactionnode::*parent,
                        const SWactionnode* of) {
        SWactionnode* a = action(e, type, std::move(texts));
        a->*parent = of->id;
        return a;
    }
    SWevent* event(int32_t kind, bool autoreset = false) { return world.events().addevent(autoreset, kind); }
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.events().executeevents();
    }
    int32_t pending() const {
        int32_t n = 0;
        for (SWlistnode* p = world.events().getfirstpendingaction(); p; p = p->next) ++n;
        return n;
    }
    int32_t sequences() const {
        int32_t n = 0;
        for (SWlistnode* p = world.getfirstsequence(); p; p = p->next) ++n;
        return n;
    }

    tvxtest::TestClock clock{1000};
    // The order of these members matters: the catalogue takes the address of the world, so the
    // world is built before it and destroyed after it, and the clock outlives both.
    tvxtest::RecordingWorld world;
    RecordingCatalogue catalogue{&world};
    SWmovable* door = nullptr;
    SWmovable* lamp = nullptr;
};

TEST(EventKindNames, NamesHiddenKindsAndChanges) {
    SWevents engine;
    EXPECT_EQ(engine.getregisterednum(), 22);
    EXPECT_STREQ(engine.geteventstring(0), "World start");
    EXPECT_STREQ(engine.geteventstring(7), "Middle mouse click on object");
    EXPECT_STREQ(engine.geteventstring(16), "Object's motion completion");
    EXPECT_STREQ(engine.geteventstring(20), "Keyboard's key release");
    // A hidden kind is registered but answers null like an unknown one. Unhiding 18 below brings
    // back its name, and hiding 0 takes away a name that was there at the start.
    for (int32_t hidden : {8, 9, 10, 11, 12, 13, 14, 15, 18, 21}) EXPECT_EQ(engine.geteventstring(hidden), nullptr) << hidden;
    // Valid kinds run from 0 to 21, so -1 and 22 are the nearest values outside on each side.
    EXPECT_EQ(engine.geteventstring(-1), nullptr);
    EXPECT_EQ(engine.geteventstring(22), nullptr);
    engine.setename(3, "By hand");
    engine.setehide(18, false);
    engine.setehide(0, true);
    EXPECT_STREQ(engine.geteventstring(3), "By hand");
    EXPECT_STREQ(engine.geteventstring(18), "Property changes");
    EXPECT_EQ(engine.geteventstring(0), nullptr);
    // 40 and -3 lie outside the 22 kinds. The two calls only have to return, as nothing is checked
    // after them.
    engine.setename(40, "ignored");
    engine.setehide(-3, true);
}

// One trigger serves one world start event: the first takes it and clears it, so "second" does not
// run although its event is of the same kind.
TEST_F(Engine, OnlyTheFirstWorldStartEventTakesTheTrigger) {
    action(event(kEventWorldStart), kRecord, {"first"});
    action(event(kEventWorldStart), kRecord, {"second"});
    action(event(kEventWorldStop), kRecord, {"stop"});
    frame();
    EXPECT_TRUE(catalogue.texts().empty());
    world.events().setstarttrigger(true);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"first"}));
    EXPECT_FALSE(world.events().getstarttrigger());
    // The stop trigger stays set: the step clears it, not the engine.
    world.events().setstoppending(true);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"first", "stop"}));
    EXPECT_TRUE(world.events().getstoppending());
}

// Both events run in the first frame, in the order they were added. Without autoreset an event is
// spent after that, so frames two and three add only "every".
TEST_F(Engine, WorldStepFiresOnceOrEveryFrameWithAutoreset) {
    action(event(kEventWorldStep, false), kRecord, {"once"});
    action(event(kEventWorldStep, true), kRecord, {"every"});
    frame(3);
    EXPECT_EQ(catalogue.texts(), (Texts{"once", "every", "every", "every"}));
}

TEST_F(Engine, TimerFiresWhenItsPeriodHasPassed) {
    SWevent* repeating = event(kEventTimer, true);
    SWevent* single = event(kEventTimer, false);
    repeating->settiming(1000);
    single->settiming(1000);
    world.events().resetevents();  // both start their period at 1000
    action(repeating, kRecord, {"r"});
    action(single, kRecord, {"s"});
    // 1999 is one millisecond short of 1000 + 1000, which pins the period to its exact end rather
    // than to some later frame.
    clock.advance(999);
    frame();
    EXPECT_TRUE(catalogue.texts().empty());
    clock.advance(1);  // 2000
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"r", "s"}));
    // The repeating timer re-arms at its next turn (2000 + 100) and fires 1000 ms later.
    clock.advance(100);
    frame();
    // 3099 is one short of 2100 + 1000, so the count stays at 2, and 3100 adds only "r": the
    // single timer has no autoreset and stays spent.
    clock.advance(999);
    frame();
    EXPECT_EQ(catalogue.texts().size(), 2u);
    clock.advance(1);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"r", "s", "r"}));
}

struct ClickCase {
    const char* label;
    bool in_order;
    std::vector<const char*> clicks;
    std::vector<int32_t> fires;  // after which clicks (0-based) the event fired
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.label; }

// Engine is already a gtest Test, so the parameter comes in through WithParamInterface.
// TestWithParam would add a second Test base.
class ClickTargets : public Engine, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTargets, FireOnTheRightClicks) {
    for (const char* name : {"A", "B", "C"}) {
        auto* n = new SWnode();
        n->setname(name);
        n->add(world.getrootnode());
    }
    SWevent* e = event(kEventLeftClickObject, true);
    // A and B are the targets. C exists as a node but is not a target, so clicking it stands for a
    // click on the wrong object.
    e->addhittarget("A");
    e->addhittarget("B");
    e->sethitsequence(GetParam().in_order);
    SWactionnode* a = action(e, kRecord);
    // With this flag the action receives the clicked node's name as its text, which is how the
    // loop below checks which click it ran for.
    a->applytohit = true;
    std::vector<int32_t> fired;
    for (size_t i = 0; i < GetParam().clicks.size(); ++i) {
        tvxtest::script_click(&world, world.getrootnode()->findbyname(GetParam().clicks[i]), 2);
        // The number of recorded calls before and after the frame tells whether this one click
        // fired the event, and its index is then kept for the comparison with the expected list.
        const size_t before = catalogue.calls.size();
        frame();
        if (catalogue.calls.size() > before) {
            fired.push_back(int32_t(i));
            EXPECT_EQ(catalogue.calls.back().text, GetParam().clicks[i]);
        }
        EXPECT_EQ(world.events().geteventhitnode(), nullptr) << "one click per pass";
    }
    EXPECT_EQ(fired, GetParam().fires);
}

// In order, a wrong click drops the progress. In A C A B the C does so, the next A starts again
// and the B at index 3 completes the pair. In A A B the second A is the wrong click and does not
// count as a new start, so the B completes nothing. In any order each click on a target fires by
// itself: C gives nothing, B and A fire at 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Engine, ClickTargets,
    ::testing::Values(ClickCase{"in order A B", true, {"A", "B"}, {1}},
                      ClickCase{"in order A C A B", true, {"A", "C", "A", "B"}, {3}},
                      ClickCase{"in order A A B", true, {"A", "A", "B"}, {}},
                      ClickCase{"in order twice round", true, {"A", "B", "A", "B"}, {1, 3}},
                      ClickCase{"any order", false, {"C", "B", "A"}, {1, 2}}),
    tvxtest::NameByLabel());

TEST_F(Engine, ClickWithoutTargetsNeedsItsButton) {
    SWevent* left = event(kEventLeftClickObject, true);
    SWevent* right = event(kEventRightClickObject, true);
    action(left, kRecord)->applytohit = true;
    action(right, kRecord)->applytohit = true;
    // Another event's action in the same pass gets the click's text too.
    action(event(kEventWorldStep, true), kRecord)->applytohit = true;
    tvxtest::script_click(&world, door, 1);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"Door", "Door"}));
    EXPECT_EQ(right->gethit(), door);
    EXPECT_EQ(left->gethit(), nullptr);
    catalogue.calls.clear();
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"<none>"}));
}

TEST_F(Engine, DelayedActionKeepsItsOwnCopyOfTheClickedName) {
    SWevent* e = event(kEventLeftClickObject, true);
    SWactionnode* a = action(e, kRecord);
    a->applytohit = true;
    a->SetTimeDisplacement(500);
    tvxtest::script_click(&world, door, 2);
    frame();
    EXPECT_EQ(pending(), 1);
    // The rename falls between queueing and running. The text is still "Door" at 1500, so the
    // queued action holds the name itself and does not read it from the node when due.
    door->setname("Renamed");
    clock.advance(499);
    frame();
    EXPECT_TRUE(catalogue.calls.empty());
    clock.advance(1);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"Door"}));
    EXPECT_EQ(pending(), 0);
}

TEST_F(Engine, SequenceChildrenAreDelayedTooAndStopClearsWhatWaits) {
    SWevent* e = event(kEventWorldStart, true);
    SWactionnode* seq = action(e, kSequence);
    // The child is delayed but has no wait flag, so it does not hold the sequence: "quick" runs in
    // the starting frame while "slow" sits in the pending list beside "dropped".
    child(e, kRecord, {"slow"}, &SWactionnode::sequenceparent, seq)->SetTimeDisplacement(500);
    child(e, kRecord, {"quick"}, &SWactionnode::sequenceparent, seq);
    action(e, kRecord, {"dropped"})->SetTimeDisplacement(500);
    world.events().setstarttrigger(true);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"quick"}));
    EXPECT_EQ(pending(), 2);
    clock.advance(500);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"quick", "slow", "dropped"}));
    // Due actions run once: they are not delayed again.
    clock.advance(1000);
    frame();
    EXPECT_EQ(catalogue.texts().size(), 3u);

    // The event has autoreset, so a second trigger runs it again: "quick" is recorded at once and
    // two new actions wait. Cleaning the list discards those two, and a further 1000 ms brings
    // neither of them.
    world.events().setstarttrigger(true);
    frame();
    EXPECT_EQ(pending(), 2);
    world.events().cleanpendingactions();
    EXPECT_EQ(pending(), 0);
    clock.advance(1000);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"quick", "slow", "dropped", "quick"}));
}

struct DelayCase {
    const char* label;
    double delay;
};

void PrintTo(const DelayCase& c, std::ostream* os) { *os << c.label; }

class UnreachableDelay : public Engine, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(UnreachableDelay, IsNeitherRunNorQueued) {
    SWactionnode* a = action(event(kEventWorldStep, true), kRecord, {"x"});
    a->delay = GetParam().delay;  // as a patch record stores it, unclamped
    for (int i = 0; i < 5; ++i) {
        frame();
        // Before the fifth frame the clock has been moved on by 4 x 2147483647 = 8589934588 ms,
        // more than the largest finite delay in the cases. A missing call is therefore not just a
        // matter of too little time.
        clock.advance(0x7FFFFFFF);
    }
    EXPECT_TRUE(catalogue.calls.empty());
    EXPECT_EQ(pending(), 0);
}

// 4294967296 is 2 to the power 32, one more than an unsigned 32-bit millisecond count can hold.
INSTANTIATE_TEST_SUITE_P(Engine, UnreachableDelay,
                         ::testing::Values(DelayCase{"negative", -5.0}, DelayCase{"not a number", std::nan("")},
                                           DelayCase{"beyond the clock", 4294967296.0},
                                           DelayCase{"infinite", std::numeric_limits<double>::infinity()}),
                         tvxtest::NameByLabel());

TEST_F(Engine, ConditionRunsThenOrElseChildrenAndClearsItsResult) {
    SWevent* e = event(kEventWorldStep, true);
    SWactionnode* test = action(e, kConditional);
    child(e, kRecord, {"then"}, &SWactionnode::thenparent, test);
    child(e, kRecord, {"else"}, &SWactionnode::elseparent, test);
    catalogue.condition = true;
    frame();
    // The condition was true in this frame and "then" ran, yet the flag reads false by the end of
    // the pass. The next frame has to ask again and takes the else child.
    EXPECT_FALSE(static_cast<SWconditionalactionnode*>(test)->result);
    catalogue.condition = false;
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"<none>", "then", "<none>", "else"}));
    EXPECT_EQ(catalogue.calls[0].argument, test);
}

// The starting frame gives two rounds of two children, 4 calls, and the next frame one more round,
// 6 in total. The sequence stays in the world's list because it loops.
TEST_F(Engine, LoopingSequenceWithoutWaitRunsTwiceInItsFirstFrame) {
    SWevent* e = event(kEventWorldStart);
    auto* seq = static_cast<SWsequenceactionnode*>(action(e, kSequence));
    seq->loop = true;
    child(e, kRecord, {"1"}, &SWactionnode::sequenceparent, seq);
    child(e, kRecord, {"2"}, &SWactionnode::sequenceparent, seq);
    world.events().setstarttrigger(true);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"1", "2", "1", "2"}));
    frame();
    EXPECT_EQ(catalogue.texts().size(), 6u);
    EXPECT_EQ(sequences(), 1);
}

TEST_F(Engine, SequenceWaitsBehindItsBlockingChildUntilTheChannelEnds) {
    SWevent* e = event(kEventWorldStart);
    SWactionnode* seq = action(e, kSequence);
    SWactionnode* move = child(e, kChannelAction, {"Door"}, &SWactionnode::sequenceparent, seq);
    static_cast<SWtransformactionnode*>(move)->SetController(new ScriptedChannel(kClonedType));
    // The wait flag is what makes the sequence stop here. Over three frames the channel action is
    // called once and "after" is held back.
    move->wait = true;
    child(e, kRecord, {"after"}, &SWactionnode::sequenceparent, seq);
    world.events().setstarttrigger(true);
    frame(3);
    ASSERT_EQ(catalogue.calls.size(), 1u);
    EXPECT_EQ(catalogue.calls[0].type, kChannelAction);
    auto* clone = static_cast<CTvx_MotionChannel*>(catalogue.calls[0].argument);
    SWrunningsequence* running = world.getfirstsequence();
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(clone->GetRunningSequence(), running);
    EXPECT_EQ(running->GetCurrent(), move);
    EXPECT_TRUE(running->IsBlocked());
    // Ending the clone releases the sequence, but "after" runs only when the next frame steps it.
    ScriptedChannel::finish(&world, clone);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"Door", "after"}));
    // Nothing is left waiting, so the sequence ends at the next step and leaves no pointer.
    frame();
    EXPECT_EQ(sequences(), 0);
    EXPECT_EQ(move->sequence, nullptr);
}

TEST_F(Engine, FinishedSequenceLeavesNoPointerInTheChannelsThatStillRun) {
    SWevent* e = event(kEventWorldStart);
    SWactionnode* seq = action(e, kSequence);
    SWactionnode* move = child(e, kChannelAction, {"Door"}, &SWactionnode::sequenceparent, seq);
    static_cast<SWtransformactionnode*>(move)->SetController(new ScriptedChannel(kClonedType));
    // Not a wait child: the sequence ends at once while the clone it started goes on.
    world.events().setstarttrigger(true);
    frame();
    ASSERT_EQ(catalogue.calls.size(), 1u);
    auto* clone = static_cast<CTvx_MotionChannel*>(catalogue.calls[0].argument);
    EXPECT_EQ(sequences(), 0);
    EXPECT_EQ(clone->GetRunningSequence(), nullptr);
    ScriptedChannel::finish(&world, clone);  // would unblock a freed sequence
}

TEST_F(Engine, EachNamedNodeGetsAChannelOfItsOwn) {
    SWevent* e = event(kEventWorldStart);
    SWactionnode* move = action(e, kChannelAction, {"Door", "Nowhere", "Lamp"});
    static_cast<SWtransformactionnode*>(move)->SetController(new ScriptedChannel(kClonedType));
    // Taken after the action's own channel exists, so the difference measured below counts only
    // the clones: one for Door and one for Lamp.
    const int32_t before = ScriptedChannel::alive;
    world.events().setstarttrigger(true);
    frame();
    // The unknown name leads to a procedure call too, with its own clone, so there are three calls
    // for two nodes found. That is why index 2 belongs to Lamp.
    ASSERT_EQ(catalogue.calls.size(), 3u);
    EXPECT_NE(catalogue.calls[0].argument, catalogue.calls[2].argument);
    EXPECT_NE(door->getcontroller(static_cast<CTvx_MotionChannel*>(catalogue.calls[0].argument)), nullptr);
    EXPECT_NE(lamp->getcontroller(static_cast<CTvx_MotionChannel*>(catalogue.calls[2].argument)), nullptr);
    // The clone for the name that found no node was attached to nothing and is gone.
    EXPECT_EQ(ScriptedChannel::alive, before + 2);
    EXPECT_EQ(world.getmotionchannels()->getnumelements(), 2);
}

TEST_F(Engine, ActionsAskingForASharedChannelGetTheActionsOwn) {
    SWevent* e = event(kEventWorldStart);
    SWactionnode* move = action(e, kChannelAction, {"Door"});
    auto* own = new ScriptedChannel(5);
    static_cast<SWtransformactionnode*>(move)->SetController(own);
    world.events().setstarttrigger(true);
    frame();
    ASSERT_EQ(catalogue.calls.size(), 1u);
    EXPECT_EQ(catalogue.calls[0].argument, own);
}

TEST_F(Engine, JavaCallbackAndLoadUrlArguments) {
    SWevent* e = event(kEventWorldStart);
    // This node is built directly because it takes a class and a method name. Its call arrives in
    // the world's javacalls and not in the catalogue, which holds only the URL call below.
    auto* java = new SWjavacallbackactionnode("Demo", "run");
    java->id = world.events().getnextactionid();
    e->attachaction(java);
    action(e, kLoadUrl, {"http://x/", "_blank", "third"});
    world.events().setstarttrigger(true);
    frame();
    ASSERT_EQ(world.javacalls.size(), 1u);
    EXPECT_EQ(world.javacalls[0].javaclass, "Demo");
    EXPECT_EQ(world.javacalls[0].method, "run");
    EXPECT_TRUE(world.javacalls[0].parameter_null);
    EXPECT_EQ(world.javacalls[0].event, e);
    // The three texts make one call here, not one for each name as with nodes: the first becomes
    // the text, the second the argument, and "third" adds no call.
    ASSERT_EQ(catalogue.calls.size(), 1u);
    EXPECT_EQ(catalogue.calls[0].text, "http://x/");
    EXPECT_STREQ(static_cast<const char*>(catalogue.calls[0].argument), "_blank");
}

// One event can fire several times in a pass, once for each queued key, even without autoreset.
// The press event runs for a and b and remembers b, the last one. The pass empties the queue, so a
// second frame adds nothing.
TEST_F(Engine, KeysWithoutTargetsFireOncePerKeyPressesBeforeReleases) {
    SWevent* down = event(kEventKeyPress);
    SWevent* up = event(kEventKeyRelease);
    action(down, kRecord)->applytohit = true;
    action(up, kOther)->applytohit = true;
    tvxtest::script_press(&world, 'a');
    tvxtest::script_press(&world, 'b');
    tvxtest::script_release(&world, 'a');
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"<key a>", "<key b>", "<key a>"}));
    EXPECT_EQ(catalogue.calls[2].type, kOther);
    EXPECT_EQ(down->getkeypressed(), world.getkeyboard()->Get('b'));
    EXPECT_EQ(up->getkeyreleased(), world.getkeyboard()->Get('a'));
    EXPECT_EQ(world.events().getkeyqueue()->GetFirst(), nullptr);
    frame();
    EXPECT_EQ(catalogue.calls.size(), 3u);
}

TEST_F(Engine, KeyTargetsMatchByIdentityAndTheInOrderFlagNeverFires) {
    CTvx_Keyboard* keys = world.getkeyboard();
    SWevent* targeted = event(kEventKeyPress);
    targeted->addkeytarget(keys->Get('x'));
    targeted->addkeytarget(nullptr);
    // The key is listed twice on purpose: one press of x fires once for each entry that matches,
    // giving two texts. The null entry matches nothing, and y matches no entry.
    targeted->addkeytarget(keys->Get('x'));
    action(targeted, kRecord)->applytohit = true;
    SWevent* in_order = event(kEventKeyPress);
    in_order->addkeytarget(keys->Get('x'));
    in_order->setpresssequence(true);
    action(in_order, kOther);
    tvxtest::script_press(&world, 'y');
    tvxtest::script_press(&world, 'x');
    tvxtest::script_press(&world, 127);  // no such key: never queued
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"<key x>", "<key x>"}));
}

TEST_F(Engine, KeysQueuedWhileStoppedFireInTheFirstFrame) {
    action(event(kEventKeyPress), kRecord)->applytohit = true;
    tvxtest::script_press(&world, 262);
    EXPECT_TRUE(catalogue.calls.empty());
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"<key F1>"}));
}

// One waiting completion on any target is enough. With Door at 1 and Lamp at 2, the first frame
// fires once and leaves 0 and 1, the second fires for Lamp alone and leaves 0 and 0, and the third
// finds nothing.
TEST_F(Engine, MotionCompletionTakesOneFromEveryTarget) {
    SWevent* e = event(kEventMotionCompletion, true);
    e->addhittarget("Door");
    e->addhittarget("Lamp");
    action(e, kRecord, {"done"});
    door->setcompletion(1);
    lamp->setcompletion(2);
    frame();
    EXPECT_EQ(door->getcompletion(), 0);
    EXPECT_EQ(lamp->getcompletion(), 1);
    frame();
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"done", "done"}));
    EXPECT_EQ(lamp->getcompletion(), 0);
}

TEST_F(Engine, SoundCompletionFiresOncePerMarkedEnd) {
    auto* bell = new CTvx_Sound("Bell");
    world.getsounds()->Add(bell);
    SWevent* e = event(kEventSoundCompletion, true);
    // The target is matched to the sound "Bell" without regard to case, and a target naming no
    // sound is passed over. Firing clears the mark, so the third frame stays silent.
    e->addsoundtarget("bell");
    e->addsoundtarget("Missing");
    action(e, kRecord, {"rang"});
    frame();
    bell->MarkCompletion();
    frame();
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"rang"}));
    EXPECT_FALSE(bell->GetCompletion());
}

TEST_F(Engine, PropertyValueTestFiresOnAChangeThatHolds) {
    SWproperty2 watched(kKindFloat);
    watched.setinitialvalue(1.0f);
    SWevent* e = event(kEventPropertyChange, true);
    // The event watches the property by address, so the setcurvalue calls below reach it. Setting
    // the initial value does not count as a change.
    e->setpropertytotest(&watched);
    const float five = 5.0f;
    e->setvaluetotest(&five);
    e->settestoperator(kRelationEqual);
    action(e, kRecord, {"five"});
    frame();                     // unchanged
    watched.setcurvalue(4.0f);   // changed, not equal
    frame();
    watched.setcurvalue(5.0f);   // changed and equal
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"five"}));
}

TEST_F(Engine, StatusChangesWaitForTheEndOfThePass) {
    SWevent* first = event(kEventWorldStep, true);
    SWevent* second = event(kEventWorldStep, true);
    action(first, kRecord, {"a"});
    action(first, kRecord, {"b"});
    action(second, kRecord, {"c"});
    // The mark is set before the frame, yet a and b still run in it. The status takes effect when
    // the pass ends, so the second frame runs only c.
    first->markstatus(false);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"a", "b", "c"}));
    EXPECT_FALSE(first->getstatus());
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"a", "b", "c", "c"}));
    // An external signal runs even an inactive event, once.
    first->setsignal(nullptr);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"a", "b", "c", "c", "a", "b", "c"}));
    EXPECT_FALSE(first->getexternal());
}

// A procedure that removes the event it runs for, as unloading a sub-world removes its events.
SWworld* g_running = nullptr;

bool remove_own_event(tvx::world::ActionContext&, const tvx::interact::ActionCall& call) {
    // The world comes through g_running, so a test must set it before the first frame that can run
    // this procedure, or the call goes through a null pointer.
    g_running->events().removeevent(call.event);
    return true;
}

TEST_F(Engine, EventRemovedByItsOwnActionStopsAndThePassGoesOn) {
    SWaction* unload = catalogue.kind(55);
    g_running = &world;
    world.events().setprocedure(unload->gettype(), &remove_own_event);
    SWevent* doomed = event(kEventWorldStep, true);
    action(doomed, kRecord, {"before"});
    SWactionnode* delayed = action(doomed, kRecord, {"later"});
    // This action comes before the removing one, so it is already in the pending list when its
    // event is removed.
    delayed->SetTimeDisplacement(10);
    action(doomed, 55);
    action(doomed, kRecord, {"after"});
    action(event(kEventWorldStep, true), kRecord, {"next event"});
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"before", "next event"}));
    EXPECT_EQ(world.events().getfirstevent()->getnext(), nullptr);
    // The delayed action of the removed event went with it.
    EXPECT_EQ(pending(), 0);
    // 20 ms is past the 10 ms delay, so "later" would appear now if its queue entry had survived
    // the event.
    clock.advance(20);
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"before", "next event", "next event"}));
}

// A procedure that takes its event out and destroys it itself, as a merge that fails might.
bool take_out_and_destroy(tvx::world::ActionContext&, const tvx::interact::ActionCall& call) {
    // The event has to leave the engine's list before it is deleted, otherwise the list would keep
    // a pointer to freed memory. After the delete the running pass may not touch the event or its
    // remaining actions.
    g_running->events().disconnectevent(call.event);
    delete call.event;
    return true;
}

TEST_F(Engine, EventTakenOutAndDestroyedByItsCallerMidPass) {
    g_running = &world;
    world.events().setprocedure(56, &take_out_and_destroy);
    SWevent* doomed = event(kEventKeyPress);
    action(doomed, 56);
    action(doomed, kRecord, {"after"});
    action(event(kEventKeyPress), kRecord, {"other"});
    // Two keys are queued so that the pass still has work after q has destroyed the first event.
    // "other" runs for both q and r, and "after" for neither.
    tvxtest::script_press(&world, 'q');
    tvxtest::script_press(&world, 'r');
    frame();
    EXPECT_EQ(catalogue.texts(), (Texts{"other", "other"}));
    ASSERT_NE(world.events().getfirstevent(), nullptr);
    EXPECT_EQ(world.events().getfirstevent()->getnext(), nullptr);
}

TEST_F(Engine, RemovingAnEventDropsItsPendingActionsAndSequences) {
    SWevent* e = event(kEventWorldStart);
    action(e, kRecord, {"late"})->SetTimeDisplacement(100);
    SWactionnode* seq = action(e, kSequence);
    SWactionnode* move = child(e, kChannelAction, {"Door"}, &SWactionnode::sequenceparent, seq);
    static_cast<SWtransformactionnode*>(move)->SetController(new ScriptedChannel(kClonedType));
    move->wait = true;
    world.events().setstarttrigger(true);
    frame();
    EXPECT_EQ(pending(), 1);
    EXPECT_EQ(sequences(), 1);
    // The delayed action has not run, so the last recorded call is the channel action and its
    // argument is the clone. The clone survives the removal of the event and must lose its link to
    // the sequence.
    auto* clone = static_cast<CTvx_MotionChannel*>(catalogue.calls.back().argument);
    world.events().removeevent(e);
    EXPECT_EQ(pending(), 0);
    EXPECT_EQ(sequences(), 0);
    EXPECT_EQ(clone->GetRunningSequence(), nullptr);
    clock.advance(200);
    frame();
    EXPECT_EQ(catalogue.calls.size(), 1u);
}

TEST_F(Engine, CyclicParentsAreBounded) {
    SWevent* e = event(kEventWorldStep, true);
    // Sequences: s2 is a child of s1, and four more nodes carry s2's id as their own while being
    // its children, so every level fans out five ways.
    SWactionnode* s1 = action(e, kSequence);
    SWactionnode* s2 = child(e, kSequence, {}, &SWactionnode::sequenceparent, s1);
    // Overwriting the id breaks the usual one id per node, so each of the four look-alikes finds
    // all of s2's children, itself included, as its own.
    for (int i = 0; i < 4; ++i) child(e, kSequence, {}, &SWactionnode::sequenceparent, s2)->id = s2->id;
    child(e, kRecord, {"leaf"}, &SWactionnode::sequenceparent, s2);
    // Conditions: two then-children of c1 that both carry c1's id run each other.
    SWactionnode* c1 = action(e, kConditional);
    for (int i = 0; i < 2; ++i) child(e, kConditional, {}, &SWactionnode::thenparent, c1)->id = c1->id;
    catalogue.condition = true;
    frame(2);
    size_t leaves = 0, tests = 0;
    for (const tvxtest::ProcedureCall& c : catalogue.calls) (c.type == kRecord ? leaves : tests) += 1;
    // Without this lower bound the limit below would also hold if no leaf ran at all.
    EXPECT_GT(leaves, 0u);
    EXPECT_LE(leaves, 2u * tvx::interact::kMaxNestedRuns);
    // Each frame: c1, then from each look-alike at depth 1 a chain through the other down to the
    // deepest level allowed (64 runs each).
    EXPECT_EQ(tests, 2u * (1 + 2 * tvx::interact::kMaxActionNesting));
    EXPECT_EQ(sequences(), 0);
}

TEST_F(Engine, IdlePassAllocatesNothing) {
    // This makes 150 events that are checked in each pass but have no reason to fire: the clock
    // stands still, and no click or key is scripted.
    for (int i = 0; i < 50; ++i) {
        SWevent* timer = event(kEventTimer, true);
        timer->settiming(100000);
        action(timer, kRecord, {"t"});
        SWevent* click = event(kEventLeftClickObject, true);
        for (const char* t : {"Door", "Lamp", "Box", "Door"}) click->addhittarget(t);
        action(click, kRecord, {"c"});
        action(event(kEventKeyPress), kRecord, {"k"});
    }
    world.events().resetevents();
    // These two frames run before the counter exists, so whatever a first pass may need to
    // allocate once is not counted.
    frame(2);
    tvxtest::AllocationCounter counter;
    frame(3);
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(catalogue.calls.empty());
}

}  // namespace
