// The Java engine's states: starts, events, scripts and shutdowns with the hooks' answers and
// failures, the start report from another thread, the dummy machine and engine, the machine
// choice, and the third text a world event sends to Java.
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "support/world/EventStandIns.h"
#include "support/interact/InteractivityRecords.h"
#include "support/plugin/PlayerPage.h"
#include "support/TestNames.h"
#include "plugin/browser/Strings.h"
#include "interact/input/Keyboard.h"
#include "nodes/Movable.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace tvxtest;

namespace {

using Log = std::vector<std::string>;

// ---- starts ----

struct StartCase {
    // Goes through NameByLabel into the test's name, so gtest needs it unique and made of letters
    // and digits, without spaces.
    const char* label;
    // What the startup hook is set to answer. True means that Java will report later, which leaves
    // the engine in kJavaStarting; false means that no report is due, and the engine is in
    // kJavaRunning at once. A hook that throws gives no answer, so the value then has no effect.
    bool answer;
    Throw throws;
    bool started;  // the answer of ExecuteJavaStartup
    int32_t state;
    int presented;  // error presentations
};

class JavaStart : public ::testing::TestWithParam<StartCase> {};

// Sets the hook's answer and failure, starts once, then checks the answer or exception, the state
// and the dialogs. The checks after the switch hold for the throwing cases too: an exception that
// leaves ExecuteJavaStartup must still leave the engine dead.
TEST_P(JavaStart, AnswersAndState) {
    const StartCase& c = GetParam();
    PlayerPage page;
    RecordingJavaEngine& e = page.engine();
    e.startup_answer = c.answer;
    e.startup_throws = c.throws;
    switch (c.throws) {
    case Throw::kStd:
        EXPECT_THROW(e.ExecuteJavaStartup("Main"), std::runtime_error);
        break;
    case Throw::kBadAlloc:
        EXPECT_THROW(e.ExecuteJavaStartup("Main"), std::bad_alloc);
        break;
    // Throw::kTarvex takes this branch as well: the engine catches that failure itself, shows it
    // and answers false, so the caller sees no exception.
    default:
        EXPECT_EQ(e.ExecuteJavaStartup("Main"), c.started);
        break;
    }
    // Exactly one entry also shows that a failed start is not followed by a "destroy".
    EXPECT_EQ(e.log, Log{"start Main"});
    EXPECT_EQ(e.GetState(), c.state);
    EXPECT_EQ(page.presented().size(), size_t(c.presented));
    // Nothing is raised by the start itself: a pending start waits for Java's report.
    EXPECT_EQ(page.player().GetPendingStates(), 0u);
}

// A worked case: with ProgramFailureIsShown the hook throws the program's own exception, so the
// start answers false, the state goes to kJavaDead and one dialog appears. With
// OtherFailurePassesOn the state is the same, but the exception reaches the caller and nothing is
// presented.
INSTANTIATE_TEST_SUITE_P(
    Engine, JavaStart,
    ::testing::Values(StartCase{"PendingUntilJavaReports", true, Throw::kNothing, true, kJavaStarting, 0},
                      StartCase{"StartedWithoutReport", false, Throw::kNothing, false, kJavaRunning, 0},
                      StartCase{"ProgramFailureIsShown", true, Throw::kTarvex, false, kJavaDead, 1},
                      StartCase{"OtherFailurePassesOn", true, Throw::kStd, false, kJavaDead, 0},
                      StartCase{"OutOfMemoryPassesOn", true, Throw::kBadAlloc, false, kJavaDead, 0}),
    NameByLabel());

// In the other three states a start is refused before the hook is reached: the log stays empty and
// the state is unchanged. A dead engine therefore cannot be revived by starting it again.
TEST(JavaEngine, StartsOnlyWhenIdle) {
    for (const int32_t state : {kJavaStarting, kJavaRunning, kJavaDead}) {
        PlayerPage page;
        page.bring_engine_to(state);
        EXPECT_FALSE(page.engine().ExecuteJavaStartup("Main")) << state;
        EXPECT_TRUE(page.engine().log.empty()) << state;
        EXPECT_EQ(page.engine().GetState(), state);
    }
}

// ---- events ----

struct EventCase {
    const char* label;
    int32_t from;
    bool startup_answer;  // what the start without class answers
    // The hook calls in their order. A dash stands for a null text, so "start -" is the start
    // without a class.
    Log log;
    int32_t state;
};

class JavaEvent : public ::testing::TestWithParam<EventCase> {};

// The idle engine is the exception to plain delivery: it first starts itself without a class and
// then delivers. In the pending and dead states the event is dropped without a dialog.
TEST_P(JavaEvent, IsDeliveredOnlyWhileRunning) {
    const EventCase& c = GetParam();
    PlayerPage page;
    page.bring_engine_to(c.from);
    page.engine().startup_answer = c.startup_answer;
    page.engine().ExecuteJavaEvent("Demo", "run", "hi");
    EXPECT_EQ(page.engine().log, c.log);
    EXPECT_EQ(page.engine().GetState(), c.state);
    EXPECT_TRUE(page.errors.calls.empty());
}

// The two idle cases differ only in the hook's answer. In an explicit start, true would leave the
// engine in kJavaStarting; here both answers end in kJavaRunning, since no class was named and the
// event must go out right after the start.
INSTANTIATE_TEST_SUITE_P(
    Engine, JavaEvent,
    ::testing::Values(
        EventCase{"IdleStartsWithoutClassThenDelivers", kJavaIdle, false, {"start -", "event Demo|run|hi"}, kJavaRunning},
        EventCase{"IdleRunsWhateverTheStartAnswers", kJavaIdle, true, {"start -", "event Demo|run|hi"}, kJavaRunning},
        EventCase{"PendingStartHoldsEvents", kJavaStarting, true, {}, kJavaStarting},
        EventCase{"Running", kJavaRunning, true, {"event Demo|run|hi"}, kJavaRunning},
        EventCase{"DeadIsDeaf", kJavaDead, true, {}, kJavaDead}),
    NameByLabel());

// An event that fails with the program's own exception costs the engine its life: the hook
// "destroy" runs, the state becomes kJavaDead and one dialog is shown, while the caller sees no
// exception.
TEST(JavaEngine, AFailedEventShutsTheEngineDownForGoodThenShowsTheFailure) {
    PlayerPage page;
    page.bring_engine_to(kJavaRunning);
    page.engine().event_throws = Throw::kTarvex;
    // The cast picks the overload that takes a text; the method also has one that takes an SWevent
    // pointer.
    page.engine().ExecuteJavaEvent("Demo", "run", static_cast<const char*>(nullptr));
    EXPECT_EQ(page.engine().log, (Log{"event Demo|run|-", "destroy"}));
    EXPECT_EQ(page.engine().GetState(), kJavaDead);
    EXPECT_EQ(page.presented(), Log{"PresentErrorDialog(exception)"});
    page.engine().ExecuteJavaEvent("Demo", "run", static_cast<const char*>(nullptr));
    // Still the two entries from before: the dead engine neither delivers the second event nor is
    // destroyed again.
    EXPECT_EQ(page.engine().log.size(), 2u);
}

// The event is lost with the start: the log has no "event" entry. Unlike a failed event, a failed
// start leaves nothing to tear down, so there is no "destroy" either.
TEST(JavaEngine, AFailedStartWithoutClassLeavesTheEngineDeadAndShowsOnce) {
    PlayerPage page;
    page.engine().startup_throws = Throw::kTarvex;
    page.engine().ExecuteJavaEvent("Demo", "run", "x");
    EXPECT_EQ(page.engine().log, Log{"start -"});
    EXPECT_EQ(page.engine().GetState(), kJavaDead);
    EXPECT_EQ(page.presented(), Log{"PresentErrorDialog(exception)"});
}

TEST(JavaEngine, OtherEventFailuresPassOn) {
    PlayerPage page;
    page.bring_engine_to(kJavaRunning);
    page.engine().event_throws = Throw::kStd;
    EXPECT_THROW(page.engine().ExecuteJavaEvent("Demo", "run", "x"), std::runtime_error);
    page.engine().event_throws = Throw::kBadAlloc;
    // The second throw proves that the first one left the engine running, since a dead engine
    // would have dropped this event without calling the hook.
    EXPECT_THROW(page.engine().ExecuteJavaEvent("Demo", "run", "x"), std::bad_alloc);
    EXPECT_TRUE(page.errors.calls.empty());
}

// ---- scripts ----

TEST(JavaEngine, ScriptsAreForwardedInEveryStateAndTheirFailuresPassOn) {
    // Scripts bypass the state machine: they neither start an idle engine nor wait for a pending
    // start, and a dead engine still passes them to the hook.
    for (const int32_t state : {kJavaIdle, kJavaStarting, kJavaRunning, kJavaDead}) {
        PlayerPage page;
        page.bring_engine_to(state);
        page.engine().ExecuteJavaScript("go()");
        EXPECT_EQ(page.engine().log, Log{"script go()"}) << state;
        EXPECT_EQ(page.engine().GetState(), state);
        page.engine().script_throws = Throw::kTarvex;
        // Unlike starts and events, scripts do not have the program's own exception caught and
        // shown; the caller must handle it.
        EXPECT_THROW(page.engine().ExecuteJavaScript("go()"), TarvexException);
        EXPECT_TRUE(page.errors.calls.empty());
    }
}

// ---- shutdowns ----

struct ShutdownCase {
    const char* label;
    int32_t from;
    // Decides the state afterwards: kJavaDead when true, kJavaIdle when false, whatever the state
    // was before.
    bool final;
    // True only from kJavaStarting and kJavaRunning, the states in which a start has gone through
    // and there is something to tear down.
    bool destroys;
    int32_t after;
};

class JavaShutdown : public ::testing::TestWithParam<ShutdownCase> {};

TEST_P(JavaShutdown, TearsDownOnlyWhatRuns) {
    const ShutdownCase& c = GetParam();
    PlayerPage page;
    page.bring_engine_to(c.from);
    page.engine().ShutdownJavaEngine(c.final);
    EXPECT_EQ(page.engine().log, c.destroys ? Log{"destroy"} : Log{});
    EXPECT_EQ(page.engine().GetState(), c.after);
}

// DeadBackToIdle is the way out of kJavaDead: a shutdown that is not final calls no hook but
// resets the state, after which a new start is accepted.
INSTANTIATE_TEST_SUITE_P(Engine, JavaShutdown,
                         ::testing::Values(ShutdownCase{"IdleFinal", kJavaIdle, true, false, kJavaDead},
                                           ShutdownCase{"IdleNotFinal", kJavaIdle, false, false, kJavaIdle},
                                           ShutdownCase{"StartingFinal", kJavaStarting, true, true, kJavaDead},
                                           ShutdownCase{"RunningNotFinal", kJavaRunning, false, true, kJavaIdle},
                                           ShutdownCase{"DeadBackToIdle", kJavaDead, false, false, kJavaIdle},
                                           ShutdownCase{"DeadStaysDead", kJavaDead, true, false, kJavaDead}),
                         NameByLabel());

// ---- the start report ----

TEST(JavaEngine, TheStartReportActsOnlyOnAPendingStart) {
    const struct {
        const char* label;
        int32_t from;
        bool ok;
        int32_t after;
        // Whether the player gets RvxStateReadyToRun. A failed start raises it as well, so that
        // the player goes on without Java instead of waiting for a report that has already come.
        bool raised;
    } cases[] = {
        {"finished", kJavaStarting, true, kJavaRunning, true},
        {"failed", kJavaStarting, false, kJavaDead, true},
        {"idle", kJavaIdle, true, kJavaIdle, false},
        {"running", kJavaRunning, false, kJavaRunning, false},
        {"after the final shutdown", kJavaDead, true, kJavaDead, false},
    };
    // In the last three cases no start is pending, so the report must change neither the engine
    // nor the player. The "running" case reports a failure, which would otherwise kill a working
    // engine.
    for (const auto& c : cases) {
        PlayerPage page;
        page.bring_engine_to(c.from);
        page.engine().JavaStartupComplete(c.ok);
        EXPECT_EQ(page.engine().GetState(), c.after) << c.label;
        EXPECT_EQ(page.player().GetPendingStates(), c.raised ? uint32_t(RvxStateReadyToRun) : 0u) << c.label;
    }
}

// Java may still report after the player has given up on it. The final shutdown has moved the
// state from kJavaStarting to kJavaDead, and the late success must not bring the engine back.
TEST(JavaEngine, AReportThatComesAfterTheShutdownOfAPendingStartIsIgnored) {
    PlayerPage page;
    page.bring_engine_to(kJavaStarting);
    page.engine().ShutdownJavaEngine(true);
    page.engine().JavaStartupComplete(true);
    EXPECT_EQ(page.engine().GetState(), kJavaDead);
    EXPECT_EQ(page.player().GetPendingStates(), 0u);
}

TEST(JavaEngine, TheStartReportArrivesFromAJavaThread) {
    PlayerPage page;
    page.bring_engine_to(kJavaStarting);
    std::thread java([&] { page.engine().JavaStartupComplete(true); });
    // The join comes before the checks, so the state is read only after the other thread has
    // written it.
    java.join();
    EXPECT_EQ(page.engine().GetState(), kJavaRunning);
    EXPECT_EQ(page.player().GetNextState(), uint32_t(RvxStateReadyToRun));
}

// ---- machines ----

TEST(JavaMachine, MakesEnginesOnceLoadedAndDestroysThemShutDown) {
    RecordingErrorManager errors;
    RecordingJavaMachine machine;
    MachineScope scope(&machine);
    {
        RecordingInstance a, b;
        a.Init();
        b.Init();
        // Two instances were initialised, but a machine that has loaded is not loaded again.
        EXPECT_EQ(machine.loads, 1);
        EXPECT_EQ(machine.GetEngineCount(), 2);
        a.player().engine()->ExecuteJavaStartup("Main");
        EXPECT_EQ(a.player().engine()->log, Log{"start Main"});
    }
    EXPECT_EQ(machine.GetEngineCount(), 0);
}

TEST(JavaMachine, AMachineThatDoesNotLoadGivesNoEngineAndTheWorldStartsWithoutJava) {
    RecordingErrorManager errors;
    RecordingJavaMachine machine;
    machine.load_answer = false;
    MachineScope scope(&machine);
    RecordingInstance a, b;
    a.Init();
    b.Init();
    // A failed load is not remembered: each instance's Init tries again, hence two loads for two
    // instances.
    EXPECT_EQ(machine.loads, 2);
    EXPECT_EQ(a.player().GetJavaEngine(), nullptr);
    // With no engine the player answers false, as an engine does that owes no report, and the two
    // calls below must simply return.
    EXPECT_FALSE(a.player().ExecuteJavaStartup("Main"));
    a.player().ExecuteJavaEvent("Demo", "run", "x");
    a.player().ExecuteJavaScript("go()");
}

TEST(JavaMachine, NoMachineNoEngine) {
    RecordingErrorManager errors;
    MachineScope scope(nullptr);
    RecordingInstance a;
    a.Init();
    EXPECT_EQ(a.player().GetJavaEngine(), nullptr);
}

// Engine a is first used by a start and engine b by a script, so either kind of first use has to
// show the reason.
TEST(DummyJava, EachEngineShowsTheMachinesReasonOnceAtItsFirstUse) {
    RecordingErrorManager errors;
    TvxPDummyJavaMachine machine("Java is switched off");
    MachineScope scope(&machine);
    RecordingInstance a, b;
    a.Init();
    b.Init();
    // The start answers false: the state machine goes on as without Java.
    EXPECT_FALSE(a.player().ExecuteJavaStartup("Main"));
    EXPECT_EQ(a.player().GetJavaEngine()->GetState(), kJavaRunning);
    a.player().ExecuteJavaEvent("Demo", "run", "x");
    a.player().ExecuteJavaEvent("Demo", "run", "x");
    b.player().ExecuteJavaScript("go()");
    b.player().ExecuteJavaEvent("Demo", "run", "x");
    EXPECT_EQ(static_cast<TvxPDummyJavaEngine*>(a.player().GetJavaEngine())->GetMachine(), &machine);
    // Five uses make two dialogs: three calls on a and two on b, with one dialog for each engine.
    ASSERT_EQ(errors.calls.size(), 2u);
    for (const auto& c : errors.calls) {
        EXPECT_EQ(c.operation, "PresentWarningDialog");
        EXPECT_EQ(c.text, "Java is switched off");
    }
}

// The 700 characters exceed the buffer, which keeps kJavaReasonSize - 1 of them and leaves the
// last place for the terminating null.
TEST(DummyJava, TheReasonIsCutToItsBuffer) {
    const std::string longer(700, 'r');
    TvxPDummyJavaMachine machine(longer.c_str());
    EXPECT_EQ(std::string(machine.GetReason()), longer.substr(0, tvx::plugin::kJavaReasonSize - 1));
    EXPECT_STREQ(TvxPDummyJavaMachine().GetReason(), "");
}

// The machine choice of the library start.
std::unique_ptr<CJavaMachine> make_recording(JRIEnv*) { return std::make_unique<RecordingJavaMachine>(); }
// Stands for a runtime whose Java classes cannot be bound. InstallJavaMachine catches this kind
// and installs a dummy machine that carries the reason.
std::unique_ptr<CJavaMachine> fail_unbound(JRIEnv*) {
    throw TarvexErrException<TarvexErrUnspecified>(TvxErr_OurJavaClassMissing);
}
// A failure of a foreign type must not leave InstallJavaMachine either, but it ends with no
// machine at all, not even a dummy.
std::unique_ptr<CJavaMachine> fail_other(JRIEnv*) { throw std::runtime_error("broken"); }

TEST(JavaMachineChoice, DummyRuntimeOrNone) {
    // Any non-null environment will do: the makers never look into it.
    JRIEnv* const env = reinterpret_cast<JRIEnv*>(uintptr_t(0x1000));
    const struct {
        const char* label;
        JRIEnv* env;
        JavaMachineMaker maker;
        bool runtime;                // the runtime machine was made and answered
        const char* dummy_reason;    // null: no dummy machine
    } cases[] = {
        {"no Java environment", nullptr, make_recording, false, ""},
        {"no runtime built in", env, nullptr, false, ""},
        {"runtime", env, make_recording, true, nullptr},
        {"Java cannot be bound", env, fail_unbound, false, "error: "},
        {"any other failure", env, fail_other, false, nullptr},
    };
    for (const auto& c : cases) {
        RecordingErrorManager errors;
        MachineScope scope(nullptr);
        CJavaMachine* made = InstallJavaMachine(c.env, c.maker);
        // Takes over whatever was installed, so that each round frees its machine, even when the
        // ASSERT below leaves the test early.
        std::unique_ptr<CJavaMachine> installed(JavaMachine);
        // Only a runtime machine is answered. A dummy is found in JavaMachine alone, and the
        // caller gets null for it.
        EXPECT_EQ(made != nullptr, c.runtime) << c.label;
        if (c.runtime) {
            EXPECT_EQ(made, installed.get()) << c.label;
        }
        auto* dummy = dynamic_cast<TvxPDummyJavaMachine*>(installed.get());
        if (c.dummy_reason) {
            ASSERT_NE(dummy, nullptr) << c.label;
            EXPECT_STREQ(dummy->GetReason(), c.dummy_reason) << c.label;
        } else {
            EXPECT_EQ(dummy, nullptr) << c.label;
        }
        if (!c.runtime && !c.dummy_reason) {
            EXPECT_EQ(installed, nullptr) << c.label;
        }
    }
}

// The same null arguments install a dummy when there is no machine yet. Here the existing one
// stays, and the null answer says that nothing was made.
TEST(JavaMachineChoice, AMachineThatExistsIsKept) {
    RecordingJavaMachine existing;
    MachineScope scope(&existing);
    EXPECT_EQ(InstallJavaMachine(nullptr, nullptr), nullptr);
    EXPECT_EQ(JavaMachine, &existing);
}

// ---- the third text of a world event ----

class WorldEventText : public ::testing::Test {
protected:
    void SetUp() override {
        auto* door = new SWmovable();
        door->setname("Door");
        door->add(world().getrootnode());
        // The engine must run before the events fire; an idle one would put "start -" into the log
        // ahead of the expected entry.
        page.bring_engine_to(kJavaRunning);
    }
    TvxPWorld& world() { return page.world(); }
    // An event of the kind whose only action calls Java.
    SWevent* java_event(int32_t kind) {
        SWevent* e = world().events().addevent(false, kind);
        auto* call = new SWjavacallbackactionnode("Demo", "run");
        call->id = world().events().getnextactionid();
        e->attachaction(call);
        return e;
    }
    PlayerPage page;
};

TEST_F(WorldEventText, ClicksSendTheHitNodesName) {
    using namespace tvx::interact;
    const struct {
        int32_t kind;
        int32_t button;
    } clicks[] = {{kEventLeftClickObject, 2}, {kEventRightClickObject, 1}, {kEventMiddleClickObject, 4}};
    for (const auto& c : clicks) {
        SWevent* e = java_event(c.kind);
        script_click(&world(), world().getrootnode()->findbyname("Door"), c.button);
        // The scripted click only leaves input behind; the event's action runs here, and the node
        // that was hit supplies the third text.
        world().events().executeevents();
        EXPECT_EQ(page.engine().log, Log{"event Demo|run|Door"}) << c.kind;
        page.engine().log.clear();
        // The event goes before the next kind is tried, so each round has a single event that can
        // call Java.
        world().events().removeevent(e);
    }
}

TEST_F(WorldEventText, KeysSendTheirTextAndOtherKindsNone) {
    using namespace tvx::interact;
    java_event(kEventKeyPress);
    script_press(&world(), 'a');
    script_press(&world(), 257);  // Page Up
    world().events().executeevents();
    // One pass handles both presses in their order. A character key is sent as itself, while a key
    // code such as 257 is sent as its decimal digits.
    EXPECT_EQ(page.engine().log, (Log{"event Demo|run|a", "event Demo|run|257"}));
    page.engine().log.clear();

    java_event(kEventKeyRelease);
    script_release(&world(), 261);  // left arrow
    world().events().executeevents();
    EXPECT_EQ(page.engine().log, Log{"event Demo|run|261"});
    page.engine().log.clear();

    // The two key events are still in the world but have no new input, so the single entry comes
    // from the step event, which has no text to send.
    java_event(kEventWorldStep);
    world().events().executeevents();
    EXPECT_EQ(page.engine().log, Log{"event Demo|run|-"});
}

TEST_F(WorldEventText, AManualEventSendsItsParameterAndThePlayersMessageIsFreed) {
    SWevent* e = java_event(tvx::interact::kEventManual);
    // AddMessage gets a copy made by strnew because the player takes the text over; the test
    // itself never frees it.
    page.player().AddMessage(strnew("open door"));
    page.player().AddMessage(strnew("other"));
    e->setsignal("open door");
    world().events().executeevents();
    EXPECT_EQ(page.engine().log, Log{"event Demo|run|open door"});
    // Two messages went in, and the one equal to the event's parameter is gone once the event has
    // been sent. The other must survive.
    EXPECT_EQ(page.player().GetMessageCount(), 1);
    EXPECT_STREQ(page.player().FindMessage("other"), "other");
}

TEST(JavaEventText, NoEventSendsNoText) {
    PlayerPage page;
    page.bring_engine_to(kJavaRunning);
    // The qualified call runs the base class's overload for events. Without an event it hands a
    // null text to the hook and answers null, but the callback is still made.
    EXPECT_EQ(page.engine().CRvxJavaEngine::ExecuteJavaEvent("Demo", "run", static_cast<SWevent*>(nullptr)), nullptr);
    EXPECT_EQ(page.engine().log, Log{"event Demo|run|-"});
}

}  // namespace
