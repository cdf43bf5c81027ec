// The runtime Java machine and engine over the real runtime: the machine choice, the state
// machine's edge cases with a recording peer, the third strings of world events, page scripts, a
// final shutdown, and engine calls from two threads at once.
#include "support/jvm/JvmFixture.h"

#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "plugin/browser/ErrorManager.h"
#include "plugin/java/engine/JavaHandles.h"
#include "support/world/EventStandIns.h"
#include "nodes/Movable.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tvxtest;
using Log = std::vector<std::string>;

// The factory both installs below receive. A null environment still ends with the dummy machine,
// so passing this factory does not by itself mean that a real machine gets made.
std::unique_ptr<CJavaMachine> make_machine(JRIEnv* env) { return std::make_unique<CNSJavaMachine>(env, peer_of); }

// The identities the error manager was asked to present as errors, in order.
std::vector<const TarvexError*> presented_errors(const RecordingErrorManager& m) {
    // A presentation's own record is not used for the identity: it is taken from the call just
    // before, if that was GetErrorString. So GetErrorString(X) followed by the dialog gives {X},
    // and a dialog with no such call before it gives {nullptr}. The null entry keeps the count of
    // presentations right while making a comparison of identities fail.
    std::vector<const TarvexError*> out;
    for (size_t i = 0; i < m.calls.size(); ++i)
        if (m.calls[i].operation == "PresentErrorDialog(exception)")
            out.push_back(i > 0 && m.calls[i - 1].operation == "GetErrorString" ? m.calls[i - 1].identity : nullptr);
    return out;
}

// The peer's lines only (the host's own lines left out).
Log peer_lines() {
    Log out;
    // rfind with position 0 can match only at the start of the line, so a host line that merely
    // contains "peer " further in is left out.
    for (const std::string& l : java_log())
        if (l.rfind("peer ", 0) == 0) out.push_back(l);
    return out;
}

// Three installs in a row on the one global JavaMachine, each depending on what the step before
// left there: a dummy, then a real machine after a reset, then a refusal because that machine
// still exists.
TEST(JavaMachineChoice, NoEnvironmentDummyARealMachineAndAMachineThatExists) {
    RecordingErrorManager errors;
    MachineScope scope(nullptr);
    // Null is returned although the global is set: the dummy is found through JavaMachine, not
    // through the return value.
    EXPECT_EQ(InstallJavaMachine(nullptr, make_machine), nullptr);
    auto* dummy = dynamic_cast<TvxPDummyJavaMachine*>(JavaMachine);
    ASSERT_NE(dummy, nullptr);
    EXPECT_STREQ(dummy->GetReason(), "");
    // An install keeps a machine that already exists, as the last install below shows, so the
    // dummy has to be deleted and the pointer cleared before a real machine can take its place.
    delete JavaMachine;
    JavaMachine = nullptr;

    CJavaMachine* made = InstallJavaMachine(jri(), make_machine);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, JavaMachine);
    auto* real = dynamic_cast<CNSJavaMachine*>(made);
    ASSERT_NE(real, nullptr);
    EXPECT_NE(real->GetPluginClass(), 0u);
    const NSJavaIds& ids = real->GetIds();
    for (jref c : {ids.materialdata, ids.rgb, ids.mousedata, ids.vector3, ids.matrix4x4, ids.backreport})
        EXPECT_NE(c, 0u);
    EXPECT_EQ(InstallJavaMachine(jri(), make_machine), nullptr) << "a machine that exists is kept";
    EXPECT_EQ(JavaMachine, made);
    // The machine belongs to whoever clears the global. Nulling the pointer with the delete keeps
    // later code from reaching a destroyed machine.
    delete JavaMachine;
    JavaMachine = nullptr;
    EXPECT_EQ(take_java_exception(), "");
}

TEST(JavaMachine, TheMachineWithoutAnEnvironmentIsOff) {
    RecordingErrorManager errors;
    // A plain try block instead of a throw assertion, because the exception's type is not enough:
    // the identity is compared by address, so it must be the TvxErr_NSJavaOff object itself.
    try {
        CNSJavaMachine machine(nullptr, peer_of);
        FAIL() << "made without an environment";
    } catch (const TarvexErrException<TarvexErrUnspecified>& e) {
        EXPECT_EQ(&e.identity(), &TvxErr_NSJavaOff);
    }
}

// ---- starts ----

struct StartCase {
    const char* label;
    int start_mode;
    bool enabled;
    bool throw_init;
    const char* startclass;
    // True says that the start class was handed to the peer, not that it came up: with kStartFails
    // the answer is true while the state is already kJavaDead. A null start class answers false
    // and yet leaves the engine running.
    bool answer;          // of ExecuteJavaStartup
    int32_t state;        // right after it
    Log peer;             // what the peer saw
    // Set where Java itself could not be brought up or the class name could not be passed. A start
    // class that reports its own failure makes the engine dead without any presentation.
    bool presented;       // one error presentation
};

class JavaStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(JavaStart, AnswersStatesAndPeerCalls) {
    const StartCase& c = GetParam();
    JavaPage page;
    // The settings must be in place before the startup call, because init, javaEnabled and start
    // all reach the peer within that call.
    set_peer_setting("startMode", "I", c.start_mode);
    set_peer_setting("enabled", "Z", c.enabled);
    set_peer_setting("throwFromInit", "Z", c.throw_init);
    EXPECT_EQ(page.engine().ExecuteJavaStartup(c.startclass), c.answer);
    EXPECT_EQ(page.engine().GetState(), c.state);
    EXPECT_EQ(peer_lines(), c.peer);
    EXPECT_EQ(presented_errors(page.errors).size(), c.presented ? 1u : 0u);
    // Holds for the failing rows too: an exception thrown by init must not stay pending in the
    // environment, where it would disturb the next Java call.
    EXPECT_EQ(take_java_exception(), "");
}

// The peer logs show how far each start gets: init, then javaEnabled, then start, cut off at the
// step that fails. The name with the byte 0xFF, which modified UTF-8 never contains, fails before
// init, hence its empty log. The labels become test name suffixes, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Engine, JavaStart,
    ::testing::Values(
        StartCase{"reported_at_once", kStartOk, true, false, "page/Starter", true, kJavaRunning,
                  {"peer init", "peer javaEnabled", "peer start page/Starter"}, false},
        StartCase{"failure_reported_at_once", kStartFails, true, false, "page/Starter", true, kJavaDead,
                  {"peer init", "peer javaEnabled", "peer start page/Starter"}, false},
        StartCase{"never_reported", kStartNever, true, false, "page/Starter", true, kJavaStarting,
                  {"peer init", "peer javaEnabled", "peer start page/Starter"}, false},
        StartCase{"no_start_class", kStartNever, true, false, nullptr, false, kJavaRunning,
                  {"peer init", "peer javaEnabled"}, false},
        StartCase{"java_disabled", kStartOk, false, false, "page/Starter", false, kJavaDead,
                  {"peer init", "peer javaEnabled"}, true},
        StartCase{"init_throws", kStartOk, true, true, "page/Starter", false, kJavaDead, {"peer init"}, true},
        StartCase{"class_name_not_modified_utf8", kStartOk, true, false, "bad\xFF", false, kJavaDead, {}, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(JavaEngine, AStartReportedFromAnotherThreadCompletesThePendingStart) {
    JavaPage page;
    set_peer_setting("startMode", "I", kStartFromThread);
    EXPECT_TRUE(page.engine().ExecuteJavaStartup("page/Starter"));
    // The report comes from another thread, so the state may be read only after this line has
    // appeared; before it the engine could still be starting.
    ASSERT_TRUE(wait_for_java_log("peer reported"));
    EXPECT_EQ(page.engine().GetState(), kJavaRunning);
    EXPECT_NE(page.instance->player().GetPendingStates() & RvxStateReadyToRun, 0u);
}

TEST(JavaEngine, TheStartReceivesAHandleThatNamesTheEngineUntilItIsGone) {
    // Declared outside the block so that the number outlives the page and can be looked up again
    // once the engine is destroyed.
    uint32_t handle = 0;
    {
        JavaPage page;
        set_peer_setting("startMode", "I", kStartNever);
        page.engine().ExecuteJavaStartup("page/Starter");
        handle = page.engine().GetHandle();
        EXPECT_NE(handle, 0u);
        EXPECT_EQ(FindJavaEngine(handle), &page.engine());
        EXPECT_EQ(FindJavaEngine(handle + 1), nullptr);
    }
    // The lookup must give null for a handle whose engine is gone, as a late caller holding the
    // number would otherwise get a dangling pointer.
    EXPECT_EQ(FindJavaEngine(handle), nullptr);
}

TEST(JavaEngine, AStartFailureIsPresentedAsTheRightError) {
    struct {
        const char* label;
        bool enabled;
        bool throw_init;
        const TarvexError* error;
    } const cases[] = {
        {"javaEnabled false", false, false, &TvxErr_GenericJava},
        {"init throws", true, true, &TvxErr_GenericJavaException},
    };
    for (const auto& c : cases) {
        JavaPage page;
        set_peer_setting("enabled", "Z", c.enabled);
        set_peer_setting("throwFromInit", "Z", c.throw_init);
        page.engine().ExecuteJavaStartup("page/Starter");
        // Comparing whole vectors checks the count as well as the identity: a second presentation
        // would fail here too.
        EXPECT_EQ(presented_errors(page.errors), std::vector<const TarvexError*>{c.error}) << c.label;
        // Dead for good: no event reaches Java.
        clear_java_log();
        page.engine().ExecuteJavaEvent("page/Starter", "onClick", "x");
        EXPECT_EQ(peer_lines(), Log{}) << c.label;
    }
}

// ---- events, scripts, shutdown ----

TEST(JavaEngine, AWorldWithoutAStartClassStartsJavaAtItsFirstEventAndDeliversIt) {
    JavaPage page;
    // The null third string arrives at the peer as an empty one, which is why the expected event
    // line ends right after its last bar.
    page.engine().ExecuteJavaEvent("page/Starter", "onClick", static_cast<const char*>(nullptr));
    EXPECT_EQ(peer_lines(), (Log{"peer init", "peer javaEnabled", "peer event page/Starter|onClick|"}));
    EXPECT_EQ(page.engine().GetState(), kJavaRunning);
    EXPECT_NE(magic_env.load(), 0u);
    EXPECT_EQ(magic_inside.load(), 0);
}

TEST(JavaEngine, AFailedEventShutsTheEngineDownForGoodCallingDestroyOnce) {
    JavaPage page;
    // Starting without a class leaves the engine running, so the death seen below can come only
    // from the event that throws.
    page.engine().ExecuteJavaStartup(nullptr);
    set_peer_setting("throwFromEvent", "Z", 1);
    clear_java_log();
    page.engine().ExecuteJavaEvent("page/Starter", "onClick", "a");
    // The failure of "a" has already called destroy and left the engine dead, so neither this
    // event nor the final shutdown after it adds a line.
    page.engine().ExecuteJavaEvent("page/Starter", "onClick", "b");
    page.engine().ShutdownJavaEngine(true);
    EXPECT_EQ(peer_lines(), (Log{"peer event page/Starter|onClick|a", "peer destroy"}));
    EXPECT_EQ(page.engine().GetState(), kJavaDead);
    EXPECT_EQ(presented_errors(page.errors), std::vector<const TarvexError*>{&TvxErr_GenericJavaException});
}

TEST(JavaEngine, ANonFinalShutdownOfADeadEngineMakesItIdleWithoutDestroy) {
    JavaPage page;
    // Nothing was started, so this only makes the engine dead. The non-final shutdown below then
    // takes it from dead to idle, without a word to the peer.
    page.engine().ShutdownJavaEngine(true);
    clear_java_log();
    page.engine().ShutdownJavaEngine(false);
    EXPECT_EQ(page.engine().GetState(), kJavaIdle);
    EXPECT_EQ(peer_lines(), Log{});
}

// The world's end is asked of the peer once, whatever state the engine has reached once its start
// class was handed over: a start that failed may have left threads of the world's classes running
// (a static initialiser's), and so may one that never reported. An engine whose start never got
// as far as its class (Java refused after init), or that had none, has nothing to end.
TEST(JavaEngine, AFinalShutdownEndsWhatEveryStartReachedOnce) {
    const struct {
        const char* label;
        int start_mode;
        bool enabled;
        const char* startclass;  // null: no start at all
        int32_t state;           // after the start
        Log peer;                // what the peer sees of two final shutdowns
    } cases[] = {
        {"started", kStartOk, true, "page/Starter", kJavaRunning, {"peer destroy"}},
        {"start never reported", kStartNever, true, "page/Starter", kJavaStarting, {"peer destroy"}},
        {"start reported failed", kStartFails, true, "page/Starter", kJavaDead, {"peer destroy"}},
        {"java disabled", kStartOk, false, "page/Starter", kJavaDead, {}},
        {"never started", kStartOk, true, nullptr, kJavaIdle, {}},
    };
    for (const auto& c : cases) {
        JavaPage page;
        set_peer_setting("startMode", "I", c.start_mode);
        set_peer_setting("enabled", "Z", c.enabled);
        if (c.startclass) page.engine().ExecuteJavaStartup(c.startclass);
        EXPECT_EQ(page.engine().GetState(), c.state) << c.label;
        // Drops the lines of the start, so that the expected log holds only what the two shutdowns
        // cause.
        clear_java_log();
        page.engine().ShutdownJavaEngine(true);
        // The second call must find nothing left to end: a repeated destroy would show up as a
        // second line.
        page.engine().ShutdownJavaEngine(true);
        EXPECT_EQ(peer_lines(), c.peer) << c.label;
        EXPECT_EQ(page.engine().GetState(), kJavaDead) << c.label;
    }
}

TEST(JavaEngine, ScriptsReachThePeerInEveryStateAndFailuresPassToTheCaller) {
    JavaPage page;
    page.engine().ExecuteJavaScript("alert(1)");  // idle: the peer is fetched, nothing started
    page.engine().ShutdownJavaEngine(true);
    // A dead engine refuses events but still passes scripts on.
    page.engine().ExecuteJavaScript("after");
    EXPECT_EQ(peer_lines(), (Log{"peer script alert(1)", "peer script after"}));
    try {
        // 0xC0 opens a two-byte sequence, but the text ends there, so it is malformed. Unlike a
        // failed event, which is presented as an error, this failure is thrown to the caller.
        page.engine().ExecuteJavaScript("bad\xC0");
        FAIL() << "a script text that is no modified UTF-8 is no string";
    } catch (const TarvexErrException<TarvexErrUnspecified>& e) {
        EXPECT_EQ(&e.identity(), &TvxErr_GenericJavaException);
    }
    EXPECT_EQ(take_java_exception(), "");
}

TEST(JavaEngine, WithoutAPeerForTheInstanceTheStartFails) {
    JavaPage page;
    JRIEnv* env = jri();
    env->functions->DisposeGlobalRef(env, page.peer);
    // A disposed global reference must not be used again, so the page's copy is cleared together
    // with it; zero then stands for an instance that has no peer.
    page.peer = 0;
    EXPECT_FALSE(page.engine().ExecuteJavaStartup("page/Starter"));
    EXPECT_EQ(page.engine().GetState(), kJavaDead);
    // The plain Java error, not the exception one, since no Java code ran that could have thrown.
    EXPECT_EQ(presented_errors(page.errors), std::vector<const TarvexError*>{&TvxErr_GenericJava});
}

TEST(JavaEngine, DestroyingThePlayerShutsJavaDownOnce) {
    {
        JavaPage page;
        page.engine().ExecuteJavaStartup(nullptr);
        clear_java_log();
        page.engine().ShutdownJavaEngine(true);
        // Destroying the instance would shut Java down by itself; after the explicit final
        // shutdown it must not call destroy a second time.
        page.instance.reset();
    }
    EXPECT_EQ(peer_lines(), Log{"peer destroy"});
}

// ---- the third string of a world event, through Java ----

TEST(JavaEngine, WorldEventsSendTheirThirdStringThroughJava) {
    using namespace tvx::interact;
    JavaPage page;
    TvxPWorld& world = page.instance->player().world();
    auto* door = new SWmovable();
    door->setname("Door");
    door->add(world.getrootnode());
    page.engine().ExecuteJavaStartup(nullptr);
    // Both events get the same class and method, so only the third string tells the deliveries
    // apart in the log.
    for (int32_t kind : {kEventKeyPress, kEventLeftClickObject}) {
        SWevent* e = world.events().addevent(false, kind);
        auto* call = new SWjavacallbackactionnode("page/Starter", "onClick");
        call->id = world.events().getnextactionid();
        e->attachaction(call);
    }
    clear_java_log();
    script_press(&world, 'a');
    script_press(&world, 257);  // Page Up
    // One pass delivers both key presses in the order they were made: 'a' as its character, 257 as
    // decimal digits. The click below sends the name of the clicked object instead.
    world.events().executeevents();
    script_click(&world, door, 2);
    world.events().executeevents();
    EXPECT_EQ(peer_lines(), (Log{"peer event page/Starter|onClick|a", "peer event page/Starter|onClick|257",
                                 "peer event page/Starter|onClick|Door"}));
}

// ---- two threads ----

TEST(JavaEngine, EngineCallsFromAJavaThreadAndTheGuiThreadAreSerialized) {
    JavaPage page;
    // Java is started before the second thread exists, so neither thread's first event has to
    // start it, and the lines of that start are cleared away.
    page.engine().ExecuteJavaStartup(nullptr);
    clear_java_log();
    TvxPBrowser& player = page.instance->player();
    constexpr int kCalls = 200;
    std::thread java_thread([&] {
        for (int i = 0; i < kCalls; ++i) player.ExecuteJavaEvent("page/Starter", "slow", "java");
    });
    for (int i = 0; i < kCalls; ++i) player.ExecuteJavaEvent("page/Starter", "slow", "gui");
    // The log is complete only after the join; read earlier, it could miss calls the other thread
    // is still making.
    java_thread.join();
    const Log lines = peer_lines();
    // 200 calls from each thread make 400 lines. A lost call would leave fewer, and an overlap
    // line, which also begins with "peer ", would be kept by the filter and found by the loop.
    EXPECT_EQ(lines.size(), size_t(2 * kCalls));
    for (const std::string& l : lines) ASSERT_NE(l, "peer overlap");
}

}  // namespace
