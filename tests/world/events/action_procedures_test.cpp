// The sound, connection, event, expression and cursor procedures of the action catalogue, run
// through the event engine with the real catalogue: what each hands the world and its host, the
// timing of the event actions, and parameters that name nothing or are no text.
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "interact/expressions/Expression.h"
#include "interact/values/Property.h"
#include "media/Sound.h"
#include "scene/sprites/SpriteBank.h"
#include "support/interact/ActionRig.h"
#include "support/world/EventStandIns.h"
#include "support/media/ScriptedSoundPlayer.h"
#include "world/events/ActionProcedures.h"
#include "interact/input/Keyboard.h"
#include "nodes/Node.h"
#include "world/core/WorldEntries.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tvx::interact;
using tvxtest::ActionRig;
using Texts = std::vector<std::string>;

// Action kind numbers as the catalogue stores them; they match the keys of the map below, so
// kConditional, 25, leads to expression_test and kExecute, 35, to expression_evaluate. A number
// changed here would make a test build a different action without failing to compile.
constexpr int32_t kPlaySound = 7, kStopSound = 8, kLoadUrl = 10, kTrigger = 11, kResetEvent = 12,
                  kActivate = 13, kDeactivate = 14, kToggle = 15, kLoadWorld = 20, kConditional = 25,
                  kExecute = 35, kSwap = 38, kCursor = 39, kMessage = 40, kBeep = 6;

// ---- the catalogue ----

TEST(ActionProcedureCatalogue, EachKindHoldsItsProcedureAndTheOthersNone) {
    using namespace tvx::world;
    // Maps a kind number to the procedure the engine must hold for it. Several kinds may share a
    // procedure: ten controller kinds lead to motion_transformcontroller, and 48 and 49 both to
    // particle_emission. A new kind with a procedure needs a row here and a higher count at the
    // end of the test.
    const std::map<int32_t, ActionProcedure> expected = {
        {34, &action_reset},
        {2, &motion_playsingle},
        {32, &motion_seekmotion},
        {3, &motion_stopsingle},
        {26, &motion_translate},
        {28, &motion_stoptranslate},
        {27, &motion_rotate},
        {29, &motion_stoprotate},
        {30, &motion_sequence},
        {31, &motion_stopsequence},
        {4, &motion_setarcball},
        {46, &motion_stopcontroller},
        {41, &motion_transformcontroller},
        {42, &motion_transformcontroller},
        {43, &motion_transformcontroller},
        {44, &motion_transformcontroller},
        {45, &motion_transformcontroller},
        {47, &motion_transformcontroller},
        {50, &motion_transformcontroller},
        {51, &motion_transformcontroller},
        {53, &motion_transformcontroller},
        {60, &motion_transformcontroller},
        {5, &camera_select},
        {37, &camera_gostereo},
        {6, &systembeep},
        {7, &playsound},
        {8, &stopsound},
        {10, &loadurl},
        {20, &loadtvx},
        {40, &sendmessagehost},
        {11, &event_signal},
        {12, &event_reset},
        {13, &event_activate},
        {14, &event_disactivate},
        {15, &event_toggle},
        {38, &event_swap},
        {19, &render_setbackgroundcolor},
        {21, &render_hideobject},
        {22, &render_unhideobject},
        {23, &render_bilinear},
        {58, &render_sethotspotalterego},
        {35, &expression_evaluate},
        {25, &expression_test},
        {39, &sprite_setcursor},
        {48, &particle_emission},
        {49, &particle_emission},
        {54, &loadzo},
        {55, &unloadzo},
        {56, &hideunhidezo},
    };
    SWworld world;
    int kinds = 0;
    // The walk goes from the catalogue to the map, group by group. A row whose kind has dropped
    // out of the catalogue is therefore never looked up; the count after the loop is what notices
    // it.
    for (SWactiongroup* g = world.getactions()->getfirst(); g; g = g->getnext())
        for (SWaction* a = g->getfirst(); a; a = a->getnext(), ++kinds) {
            const auto it = expected.find(a->gettype());
            // A kind without a row must have no procedure, so one that gains a procedure fails
            // here until it is listed. The action's name is printed to identify it.
            EXPECT_EQ(world.events().getprocedure(a->gettype()), it == expected.end() ? nullptr : it->second) << a->getname();
        }
    // Guards the loop itself: with an empty or shortened catalogue the checks above would pass for
    // want of anything to compare.
    EXPECT_EQ(kinds, 49);
}

// ---- sound ----

constexpr uint32_t kBellFrames = 1000;

// Gives the sound tests a world with a single sound, "Bell", whose length of 1000 frames comes
// from the scripted player instead of a real audio file.
class SoundActions : public ::testing::Test {
protected:
    // The order matters: the duration is scripted under the file name before Init, and Init is
    // what brings it into the sound. The two assertions stop a test early if that failed, since
    // the expected ends are measured against this duration.
    void SetUp() override {
        script.set_duration("bell.wav", kBellFrames);
        // Handed to the world's sound list below; the fixture keeps a bare pointer for comparing
        // and does not delete it.
        bell = new CTvx_Sound("Bell");
        bell->SetFilename("bell.wav");
        rig.world.getsounds()->Add(bell);
        ASSERT_TRUE(bell->Init());
        ASSERT_EQ(bell->GetDuration(), kBellFrames);
    }
    // Lists the sounds waiting in a play or stop queue, in queue order and without removing them.
    // The cast is unchecked, so pass no list whose nodes are of another type than asyn_i_node.
    std::vector<CTvx_Sound*> queued(SWlist* queue) {
        std::vector<CTvx_Sound*> out;
        for (SWlistnode* n = queue->getfirst(); n; n = n->next) out.push_back(static_cast<asyn_i_node*>(n)->sound);
        return out;
    }

    // Members are destroyed in reverse order of declaration, so this must stay above rig.
    tvxtest::ScriptedSoundPlayers script;  // outlives the world and its players
    ActionRig rig;
    CTvx_Sound* bell = nullptr;
};

// One row of the end position table: start and end are what the node was loaded with, played_end
// is what the sound must receive. The label becomes part of the test name, so it has to be unique
// and hold only letters, digits and underscores.
struct PlayCase {
    const char* label;
    uint32_t start, end;
    uint32_t played_end;
};

class PlaySoundRun : public SoundActions, public ::testing::WithParamInterface<PlayCase> {};

// The world step event fires in the first frame and its action copies loop, times, start and end
// to the sound. An end past the duration is cut, 5000 to 1000, and an end at or before the start
// means the whole rest, so 600 to 300 also plays to 1000. The cut value goes to the sound alone;
// the node must not change.
TEST_P(PlaySoundRun, HandsTheSettingsOverAndCutsTheEndForThisRunOnly) {
    const PlayCase& c = GetParam();
    auto* play = rig.action<SWplaysoundactionnode>(rig.event(kEventWorldStep), kPlaySound, {"bell"});
    play->loop = true;
    play->times = 3;
    play->startposition = c.start;
    play->endposition = c.end;
    rig.frame();
    EXPECT_EQ(queued(rig.world.soundruntime().getplayqueue()), std::vector<CTvx_Sound*>{bell}) << "names ignore case";
    EXPECT_TRUE(bell->GetLoop());
    EXPECT_EQ(bell->GetTimes(), 3);
    EXPECT_EQ(bell->GetStartPos(), c.start);
    EXPECT_EQ(bell->GetEndPos(), c.played_end);
    EXPECT_EQ(play->endposition, c.end) << "the node keeps its loaded end";
}

// The rows sit on both sides of the two limits: end equal to and beyond the duration, and end
// equal to and before the start. A start and end of 0 come out like any other equal pair, at the
// full duration.
INSTANTIATE_TEST_SUITE_P(Ends, PlaySoundRun,
                         ::testing::Values(PlayCase{"WholeSound", 0, 0, kBellFrames},
                                           PlayCase{"InsideTheSound", 100, 500, 500},
                                           PlayCase{"EndAtTheDuration", 0, kBellFrames, kBellFrames},
                                           PlayCase{"EndBeyondIsCut", 100, 5000, kBellFrames},
                                           PlayCase{"EndAtTheStartMeansToTheEnd", 600, 600, kBellFrames},
                                           PlayCase{"EndBeforeTheStartMeansToTheEnd", 600, 300, kBellFrames}),
                         [](const auto& info) { return std::string(info.param.label); });

// Shows that the cut is worked out afresh in each run. The loaded end of 800 fits into 1000
// frames, is cut to 400 for the short file, and is 800 again once the long file is back.
TEST_F(SoundActions, EachRunTakesTheDurationTheSoundHasThen) {
    script.set_duration("short.wav", 400);
    SWevent* e = rig.event(kEventWorldStep);
    auto* play = rig.action<SWplaysoundactionnode>(e, kPlaySound, {"Bell"});
    play->endposition = 800;
    rig.frame();
    EXPECT_EQ(bell->GetEndPos(), 800u);
    bell->SetFilename("short.wav");
    // Changing the file name is not enough; Init has to run again for the sound to take on the new
    // file's duration.
    ASSERT_TRUE(bell->Init());
    // A world step event that has fired stays quiet until it is reset, so without this the second
    // frame would leave the old end in place.
    e->reset();
    rig.frame();
    EXPECT_EQ(bell->GetEndPos(), 400u);
    EXPECT_EQ(play->endposition, 800u);
    bell->SetFilename("bell.wav");
    ASSERT_TRUE(bell->Init());
    e->reset();
    rig.frame();
    EXPECT_EQ(bell->GetEndPos(), 800u) << "a stale cut end would still be 400";
}

// One stop action carries a known and an unknown name: the known one is queued although its case
// differs, and the unknown one neither queues anything nor disturbs it.
TEST_F(SoundActions, StopQueuesTheNamedSoundAndUnknownNamesDoNothing) {
    SWevent* e = rig.event(kEventWorldStep);
    rig.action(e, kStopSound, {"BELL", "Gong"});
    rig.action(e, kPlaySound, {"Gong"});
    rig.action(e, kBeep);
    rig.frame();
    EXPECT_EQ(queued(rig.world.soundruntime().getstopqueue()), std::vector<CTvx_Sound*>{bell});
    EXPECT_TRUE(queued(rig.world.soundruntime().getplayqueue()).empty());
    EXPECT_TRUE(rig.world.calls().empty()) << "the beep does nothing";
}

// The actions are set up while Bell still exists and the list is emptied before the frame, so the
// name has to be looked up at run time and the search has to cope with an empty list.
TEST_F(SoundActions, AWorldWhoseSoundsAreGoneFindsNothing) {
    SWevent* e = rig.event(kEventWorldStep);
    rig.action(e, kPlaySound, {"Bell"});
    rig.action(e, kStopSound, {"Bell"});
    rig.world.getsounds()->Vacuum();  // as the frame step releases them
    // The sound went with the list, so the fixture's pointer would dangle from here on.
    bell = nullptr;
    ASSERT_EQ(rig.world.getsounds()->GetFirst(), nullptr);
    rig.frame();
    EXPECT_TRUE(queued(rig.world.soundruntime().getplayqueue()).empty());
    EXPECT_TRUE(queued(rig.world.soundruntime().getstopqueue()).empty());
}

// ---- connection ----

std::string taken(tvx::Text text) { return text ? std::string(text.get()) : std::string("(none)"); }

TEST(ConnectionActions, UrlsAndWorldsGoToTheirMailboxes) {
    ActionRig rig;
    // The base address is set to show that it plays no part at this point: the mailbox must give
    // back "next.html" as written, not joined to the base.
    rig.world.setbaseurl("http://example.org/pages/index.html");
    SWevent* e = rig.event(kEventWorldStep);
    rig.action(e, kLoadUrl, {"next.html", "_blank"});
    rig.action(e, kLoadWorld, {"other.zo"});
    rig.frame();
    EXPECT_EQ(taken(rig.world.geturltoload()), "next.html");
    EXPECT_EQ(taken(rig.world.geturltarget()), "_blank");
    EXPECT_EQ(taken(rig.world.gettvxtoload()), "other.zo");

    // Without a target the URL goes alone; without parameters nothing is asked.
    SWevent* f = rig.event(kEventWorldStep);
    rig.action(f, kLoadUrl, {"alone.html"});
    // Runs after the action with "alone.html", so it also proves that a load without parameters
    // does not wipe a URL already asked for.
    rig.action(f, kLoadUrl);
    rig.action(f, kLoadWorld);
    rig.frame();
    EXPECT_EQ(taken(rig.world.geturltoload()), "alone.html");
    EXPECT_EQ(taken(rig.world.geturltarget()), "(none)");
    // A leftover from the first round would show here as "other.zo".
    EXPECT_EQ(taken(rig.world.gettvxtoload()), "(none)");
}

// Gives Box an integer Count whose initial value, 41, differs from its current one, 42, so a
// message of "42" proves which of the two was sent.
class MessageActions : public ::testing::Test {
protected:
    void SetUp() override {
        SWproperty2* count = ActionRig::property(rig.node("Box"), "Count", kKindInteger);
        count->setinitialvalue(int32_t(41));
        count->setcurvalue(int32_t(42));
    }
    // Adds a message action to the event. With reference false the text is sent literally; with
    // true it is read as a node and property name and the property's value is sent.
    SWmessagetohostactionnode* message(SWevent* e, const char* text, bool reference) {
        auto* m = rig.action<SWmessagetohostactionnode>(e, kMessage, {text});
        m->isreference = reference;
        return m;
    }
    ActionRig rig;
};

// Six actions give three messages: the literal text, then the value twice, as the "node:" prefix
// changes nothing. A missing property, a missing node and a text that is no reference send
// nothing, not even an empty message.
TEST_F(MessageActions, TextsGoAsTheyStandAndReferencesAsTheCurrentValue) {
    SWevent* e = rig.event(kEventWorldStep);
    message(e, "Box.Count", false);
    message(e, "Box.Count", true);
    message(e, "node:Box.Count", true);
    message(e, "Box.Missing", true);
    message(e, "Nobody.Count", true);
    message(e, "no reference", true);
    rig.frame();
    EXPECT_EQ(rig.messages(), (Texts{"Box.Count", "42", "42"}));
}

// With applytohit the action works on what the event hands on instead of a parameter of its own. A
// click hands on the object's name, which is text and can be sent; a key press hands on a key,
// which must not be read as a string. The second half shows that the same kind of action does send
// after a click.
TEST_F(MessageActions, AKeyHandedOnAsTheClickedObjectIsNoText) {
    rig.action(rig.event(kEventKeyPress), kMessage)->applytohit = true;
    rig.action(rig.event(kEventLeftClickObject), kMessage)->applytohit = true;
    tvxtest::script_press(&rig.world, 'a');
    rig.frame();
    EXPECT_TRUE(rig.messages().empty());
    tvxtest::script_click(&rig.world, rig.node("Lamp"), 2);
    rig.frame();
    EXPECT_EQ(rig.messages(), Texts{"Lamp"});
}

// ---- events ----

class EventActions : public ::testing::Test {
protected:
    ActionRig rig;
};

// Events take their turn in the order they were made. Acting stands in the middle, so After still
// gets its turn in the first pass, while Before has had its own and waits for the second. "AFTER"
// is found despite its case and "nobody" is skipped.
TEST_F(EventActions, TriggerRunsAnEventAfterTheActingOneInTheSamePassAndOneBeforeItInTheNext) {
    SWevent* before = rig.event(kEventManual, "Before", false);
    rig.marker(before, "before");
    SWevent* acting = rig.event(kEventWorldStep, "Acting");
    rig.action(acting, kTrigger, {"before", "AFTER", "nobody"});
    SWevent* after = rig.event(kEventManual, "After", false);
    rig.marker(after, "after");
    rig.frame();
    EXPECT_EQ(rig.messages(), Texts{"after"}) << "an inactive event runs when triggered";
    // The trigger is kept on the event until its next turn; this is the pending state that makes
    // it run in the second frame.
    EXPECT_TRUE(before->getexternal());
    rig.frame();
    EXPECT_EQ(rig.messages(), Texts{"before"});
    // A trigger is used up by one run, and it leaves the status alone: both events are still
    // inactive afterwards.
    rig.frame();
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_FALSE(before->getstatus());
    EXPECT_FALSE(after->getstatus());
}

TEST_F(EventActions, ResetLetsAFiredEventFireAgain) {
    SWevent* once = rig.event(kEventWorldStep, "Once");
    rig.marker(once, "once");
    SWevent* resetter = rig.event(kEventManual, "Resetter", false);
    rig.action(resetter, kResetEvent, {"once"});
    // Two frames but one message: the event fires in the first and its signal, still set, holds it
    // back in the second.
    rig.frame(2);
    EXPECT_EQ(rig.messages(), Texts{"once"});
    EXPECT_TRUE(once->getsignal());
    // Sets the resetter off by hand, although it is inactive. It comes after Once in the order, so
    // Once is passed over in this frame with its signal still set, is then reset, and fires in the
    // next.
    resetter->setsignal(nullptr);
    rig.frame();
    EXPECT_FALSE(once->getsignal()) << "reset after the event's turn in this pass";
    EXPECT_TRUE(rig.messages().empty());
    rig.frame();
    EXPECT_EQ(rig.messages(), Texts{"once"});
}

// Both targets stand after Acting, so a change that acted at once would let them run in this very
// pass. Other is switched on and then off again by the later action, and so ends inactive; Target
// runs one frame later.
TEST_F(EventActions, ActivationTakesEffectAtTheEndOfThePassAndTheLastChangeWins) {
    SWevent* acting = rig.event(kEventWorldStep, "Acting");
    rig.action(acting, kActivate, {"Target", "Other"});
    rig.action(acting, kDeactivate, {"Other"});
    SWevent* target = rig.event(kEventWorldStep, "Target", false);
    rig.marker(target, "target");
    SWevent* other = rig.event(kEventWorldStep, "Other", false);
    rig.marker(other, "other");
    rig.frame();
    EXPECT_TRUE(rig.messages().empty()) << "still inactive during the pass";
    EXPECT_TRUE(target->getstatus());
    EXPECT_FALSE(other->getstatus());
    rig.frame();
    EXPECT_EQ(rig.messages(), Texts{"target"});
}

// The marker follows the deactivation within the same event, so it would be lost if the status
// were changed or checked between two actions.
TEST_F(EventActions, DeactivationLetsTheEventsOwnActionsOfThisPassRun) {
    SWevent* acting = rig.event(kEventWorldStep, "Acting");
    rig.action(acting, kDeactivate, {"Acting"});
    rig.marker(acting, "still");
    rig.frame();
    EXPECT_EQ(rig.messages(), Texts{"still"});
    EXPECT_FALSE(acting->getstatus());
}

// A row says how many toggles act on Target, its status beforehand, and whether it must run in the
// pass in which it is toggled.
struct ToggleCase {
    const char* label;
    int toggles;
    bool active_before;
    bool runs_this_pass;
};

class EventToggle : public EventActions, public ::testing::WithParamInterface<ToggleCase> {};

// Unlike activation and deactivation, a toggle does not wait for the end of the pass. Target
// stands after Acting, so its marker shows in the same frame which status it had when its turn
// came.
TEST_P(EventToggle, ActsAtOnce) {
    const ToggleCase& c = GetParam();
    SWevent* acting = rig.event(kEventWorldStep, "Acting");
    for (int i = 0; i < c.toggles; ++i) rig.action(acting, kToggle, {"Target"});
    SWevent* target = rig.event(kEventWorldStep, "Target", c.active_before);
    rig.marker(target, "target");
    rig.frame();
    // An odd number of toggles flips the status and an even number restores it: starting active,
    // one toggle gives true != true, so off; two give true != false, so still on.
    EXPECT_EQ(target->getstatus(), c.active_before != (c.toggles % 2 == 1));
    EXPECT_EQ(rig.messages(), c.runs_this_pass ? Texts{"target"} : Texts{});
}

INSTANTIATE_TEST_SUITE_P(Cases, EventToggle,
                         ::testing::Values(ToggleCase{"OnceOn", 1, false, true},
                                           ToggleCase{"OnceOff", 1, true, false},
                                           ToggleCase{"TwiceLeavesItOn", 2, true, true},
                                           ToggleCase{"TwiceLeavesItOff", 2, false, false}),
                         [](const auto& info) { return std::string(info.param.label); });

// Swap works between the acting event and the one it names. Named stands before Acting, so its
// turn has passed when it comes on, and its marker is due in the second frame.
TEST_F(EventActions, SwapExchangesTheStatusesAndResetsTheOneThatComesOn) {
    SWevent* named = rig.event(kEventWorldStep, "Named", false);
    rig.marker(named, "named");
    named->setsignal(nullptr);  // fired before: only a reset lets it fire again
    // setsignal by itself can set off even an inactive event, as the reset test relies on.
    // Clearing the external mark leaves Named as merely fired, so that its later run is owed to
    // the swap.
    named->clearexternal();
    SWevent* acting = rig.event(kEventWorldStep, "Acting");
    rig.action(acting, kSwap, {"named"});
    rig.frame();
    EXPECT_FALSE(acting->getstatus());
    EXPECT_TRUE(named->getstatus());
    EXPECT_FALSE(named->getsignal()) << "reset as it came on";
    rig.frame();
    EXPECT_EQ(rig.messages(), Texts{"named"});
}

// ---- expressions ----

class ExpressionActions : public ::testing::Test {
protected:
    // Provides the numbers the expected results are built on: Power 1, Count 7 and Limit 5.
    // Setting the initial value is enough here, as the current value then reads the same.
    void SetUp() override {
        SWnode* box = rig.node("Box");
        power = ActionRig::property(box, "Power", kKindFloat);
        power->setinitialvalue(1.0f);
        count = ActionRig::property(box, "Count", kKindInteger);
        count->setinitialvalue(int32_t(7));
        limit = ActionRig::property(box, "Limit", kKindInteger);
        limit->setinitialvalue(int32_t(5));
    }
    // Compiles the text, names the property that takes the result, and enters the expression in
    // the world's list. Actions take the returned list entry, not the expression. Text that does
    // not compile fails the test with its code and gives null.
    SWexpressionnode* expression(const char* text, const char* destination) {
        int32_t code = -1;
        SWexpression* e = rig.world.makeexpression(text, &code);
        EXPECT_NE(e, nullptr) << text << " code " << code;
        if (!e) return nullptr;
        e->setdeststring(destination);
        return rig.world.getexpressions()->add(e);
    }
    template <class T>
    T current(SWproperty2* p) {
        // Starts from zero, so a read that stores nothing does not compare an uninitialised value.
        T v{};
        p->getcurvalue(v);
        return v;
    }

    ActionRig rig;
    SWproperty2 *power = nullptr, *count = nullptr, *limit = nullptr;
};

// Count becomes 7*3 = 21 first, then Power becomes 21+1 = 22; with the old Count it would be 8.
// The last parameter is an entry holding null, which must be passed over.
TEST_F(ExpressionActions, EachExpressionParameterStoresItsResultInOrder) {
    SWexpressionnode* first = expression("Box.Count*3", "Box.Count");
    SWexpressionnode* second = expression("Box.Count+1", "Box.Power");
    SWexpressionnode* empty = rig.world.getexpressions()->add(nullptr);  // an entry without its expression
    SWactionnode* run = rig.action(rig.event(kEventWorldStep), kExecute);
    // The parameters are borrowed pointers: the entries belong to the world's expression list, and
    // the action must not free them.
    for (SWexpressionnode* e : {first, second, empty}) run->addparameter(e, kParamBorrowed, false);
    rig.frame();
    EXPECT_EQ(current<int32_t>(count), 21);
    EXPECT_FLOAT_EQ(current<float>(power), 22.0f) << "the second sees the first's result";
}

// An expression parameter is a pointer, whereas a click hands on a name as text. With applytohit
// set, neither that text nor the action's own expression may be evaluated: Count stays 7, where a
// run would make it 21.
TEST_F(ExpressionActions, AClickedNameNeverStandsInForAnExpression) {
    SWexpressionnode* e = expression("Box.Count*3", "Box.Count");
    SWactionnode* run = rig.action(rig.event(kEventLeftClickObject), kExecute);
    run->addparameter(e, kParamBorrowed, false);
    run->applytohit = true;
    tvxtest::script_click(&rig.world, rig.world.getrootnode()->findbyname("Box"), 2);
    rig.frame();
    EXPECT_EQ(current<int32_t>(count), 7);
}

// A row of the comparison table. If both a property and a value are given, the property decides: 7
// against Limit 5 is not equal even though the value 7 would be. Operators are bits and can be
// joined, so less-or-equal is two of them, and 0xFF sets them all to show that without anything to
// compare with the test still fails.
struct TestCase {
    const char* label;
    bool compare_property;  // against Limit (5)
    std::optional<float> value;
    uint8_t op;
    bool only_when_changed;
    bool changed;  // Count moves from 7 to 7 or from 6 to 7 before the pass
    const char* runs;
};

class ConditionalTest : public ExpressionActions, public ::testing::WithParamInterface<TestCase> {};

// The test action and both markers belong to one event; the markers' parent ids decide which of
// them runs, so exactly one message must come out.
TEST_P(ConditionalTest, TheResultChoosesThenOrElse) {
    const TestCase& c = GetParam();
    SWevent* e = rig.event(kEventWorldStep);
    auto* test = rig.action<SWconditionalactionnode>(e, kConditional);
    test->setproptotest(count);
    if (c.compare_property) test->setproptocomparewith(limit);
    test->valuetotest = c.value;
    test->testoperator = c.op;
    test->onlywhenchanged = c.only_when_changed;
    // Ties the marker to the test's successful branch through the test's id; the next one takes
    // the failing branch in the same way.
    rig.marker(e, "then")->thenparent = test->id;
    rig.marker(e, "else")->elseparent = test->id;
    // Two writes stage the change: 6 then 7 counts as changed, 7 then 7 does not. The value under
    // test is 7 either way, so the two only-on-change rows differ in nothing else.
    count->setcurvalue(int32_t(c.changed ? 6 : 7));
    count->setcurvalue(int32_t(7));
    rig.frame();
    EXPECT_EQ(rig.messages(), Texts{c.runs});
    // Holds for the "then" rows too: the outcome must not linger on the node after the pass.
    EXPECT_FALSE(test->result);
}

// Count is 7: against Limit 5 it is greater and different; against a value of 7 equal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionalTest,
    ::testing::Values(TestCase{"GreaterThanTheProperty", true, std::nullopt, kRelationGreater, false, false, "then"},
                      TestCase{"NotLessThanTheProperty", true, std::nullopt, kRelationLess, false, false, "else"},
                      TestCase{"PropertyBeforeValue", true, 7.0f, kRelationEqual, false, false, "else"},
                      TestCase{"EqualToTheValue", false, 7.0f, kRelationEqual, false, false, "then"},
                      TestCase{"DifferentFromTheValue", false, 8.0f, kRelationDifferent, false, false, "then"},
                      TestCase{"LessOrEqualFailing", false, 6.0f, kRelationLess | kRelationEqual, false, false,
                               "else"},
                      TestCase{"NothingToCompareWith", false, std::nullopt, 0xFF, false, false, "else"},
                      TestCase{"UnchangedWhenOnlyOnChange", false, 7.0f, kRelationEqual, true, false, "else"},
                      TestCase{"ChangedWhenOnlyOnChange", false, 7.0f, kRelationEqual, true, true, "then"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ExpressionActions, ATestWithoutItsPropertyTakesTheElseBranch) {
    SWevent* e = rig.event(kEventWorldStep);
    auto* test = rig.action<SWconditionalactionnode>(e, kConditional);
    test->totesthandle = 0xDEAD;  // no property has it
    // Gives the test something to compare with, so that the missing property is the one reason
    // left for taking the else branch.
    test->valuetotest = 7.0f;
    rig.marker(e, "then")->thenparent = test->id;
    rig.marker(e, "else")->elseparent = test->id;
    rig.frame();
    EXPECT_EQ(rig.messages(), Texts{"else"});
}

// ---- cursors ----

TEST(CursorActions, TheBankOfTheHandleOrNoneWithoutAParameter) {
    ActionRig rig;
    CTvx_SpriteBank* first = rig.world.getsprites()->CreateNewSprite();
    CTvx_SpriteBank* second = rig.world.getsprites()->CreateNewSprite();
    // With equal handles, finding the second bank below would not prove that the handle was used.
    ASSERT_NE(first->GetHandle(), second->GetHandle());
    SWevent* e = rig.event(kEventWorldStep);
    // A new node holds handle 0, which no bank has.
    SWactionnode* set = rig.action(e, kCursor);
    uint32_t handle = second->GetHandle();
    set->addparameter(&handle, kParamWord, true);
    // Larger than either handle, so it matches neither bank.
    uint32_t unknown = first->GetHandle() + second->GetHandle() + 100;
    set->addparameter(&unknown, kParamWord, true);
    // This action loses the value of its sole parameter, which is a different case from an unknown
    // handle: the cursor call is still made, but with no bank.
    rig.action(e, kCursor)->getfirstparameter()->wipe();
    rig.frame();
    ASSERT_EQ(rig.world.ops(), (Texts{"SetSpriteCursor", "SetSpriteCursor"})) << "an unknown handle does nothing";
    // The two calls come in action order: the bank found by its handle, then null for the wiped
    // parameter.
    EXPECT_EQ(rig.world.calls()[0].objects, std::vector<const void*>{second});
    EXPECT_EQ(rig.world.calls()[1].objects, std::vector<const void*>{nullptr});
}

TEST(CursorActions, AClickedNameIsNoHandle) {
    ActionRig rig;
    // The clicked name "A" is one character and its terminator, too short to be read as a handle.
    // The action must treat it as no parameter and pass null, not read beyond the two bytes.
    rig.action(rig.event(kEventLeftClickObject), kCursor)->applytohit = true;
    tvxtest::script_click(&rig.world, rig.node("A"), 2);  // two bytes, where a handle takes four
    rig.frame();
    ASSERT_EQ(rig.world.ops(), Texts{"SetSpriteCursor"});
    EXPECT_EQ(rig.world.calls()[0].objects, std::vector<const void*>{nullptr});
}

}  // namespace
