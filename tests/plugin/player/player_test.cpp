// The player's load and start state machine driven pass by pass without X or a browser: the
// roads of a current and a version-1 world, the Java start, the world status watch, the load
// abort, and the pending word raised from another thread; the forwarding to the instance.
#include "fileformat/records/ContainerBase.h"
#include "plugin/player/Browser.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/plugin/PlayerPage.h"
#include "support/scene/SpriteFixtures.h"
#include "support/scene/SpriteRecords.h"
#include "support/TestNames.h"
#include "render/display/XWindow.h"
#include "world/resources/JavaClass.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tvxtest;

namespace {

using Log = std::vector<std::string>;
using Codes = std::vector<int32_t>;

// Passes of the frame loop until one answers 0 (at most `limit`), as one tick runs them.
Codes tick(TvxPBrowser& player, int limit = 10) {
    // The closing code is kept in the list, so an idle tick reads as one Nothing and a plain start
    // as Starting, Started, Nothing. The limit keeps a sequence that never settles from hanging
    // the test.
    Codes codes;
    for (int i = 0; i < limit; ++i) {
        codes.push_back(player.PreRenderWorld());
        // Shutdown has to end the loop as well as Nothing: it is answered again on every later
        // pass, so without this check the list would fill up to the limit.
        if (codes.back() == RvxStepNothing || codes.back() == RvxStepShutDown) break;
    }
    return codes;
}

bool load_classes(SWworld& world, const Bytes& payload) {
    SizedRecord r(payload);
    return world.LoadJavaClasses(&r.record);
}

// Writes the status straight onto the world's container, so a load failure can be staged without a
// broken file.
void set_status(TvxPWorld& world, int32_t status) { CTvx_ContainerBase::SetStatus(world.getobj(), status); }

// ---- roads ----

TEST(PlayerRoad, ACurrentWorldWithoutJavaStartsThenFinishesLoading) {
    PlayerPage page;
    TestPlayer& p = page.player();
    // Before any signal a pass has nothing to do, which shows that the steps below come from the
    // signals and not from the page's own setup.
    EXPECT_EQ(tick(p), Codes{RvxStepNothing});
    page.world().SimulationCanStart();
    EXPECT_EQ(tick(p), (Codes{RvxStepStarting, RvxStepStarted, RvxStepNothing}));
    EXPECT_TRUE(p.IsStarted());
    EXPECT_TRUE(p.IsJavaStart());
    EXPECT_TRUE(page.world().getsimulationstatus());
    // No start class: Java is not started by the start step.
    EXPECT_TRUE(page.engine().log.empty());
    EXPECT_EQ(page.instance.log, Log{"sceneloaded"});
    // The stream ends after the start here, so the load-finished step is free to run on the next
    // pass. The next test raises it too early on purpose.
    page.world().StreamComplete();
    EXPECT_EQ(tick(p), (Codes{RvxStepLoadFinished, RvxStepNothing}));
    EXPECT_EQ(page.instance.log, (Log{"sceneloaded", "loadfinished"}));
}

TEST(PlayerRoad, TheLoadFinishedStepWaitsForAPendingJavaStart) {
    PlayerPage page;
    TestPlayer& p = page.player();
    const JavaClassEntry classes[] = {{.name = "Main", .image = {1}}};
    ASSERT_TRUE(load_classes(page.world(), smjc_payload("Main", classes)));
    // Load finished is raised before the scene is even loaded. It has to stay pending through both
    // ticks that follow, until the start is complete.
    page.world().StreamComplete();
    page.world().SimulationCanStart();
    EXPECT_EQ(tick(p), (Codes{RvxStepJavaPending, RvxStepNothing}));
    EXPECT_EQ(page.engine().log, Log{"start Main"});
    // A further tick neither asks the engine for a second start nor moves on, because the player
    // is still waiting for the report.
    EXPECT_EQ(tick(p), Codes{RvxStepNothing});
    EXPECT_FALSE(p.IsStarted());
    EXPECT_TRUE(page.instance.log.empty());
    // This report releases the wait. The same tick then completes the start and goes straight on
    // to the load-finished step that was held back, so both signals arrive in order.
    page.engine().JavaStartupComplete(true);
    EXPECT_EQ(tick(p), (Codes{RvxStepStarted, RvxStepLoadFinished, RvxStepNothing}));
    EXPECT_EQ(page.instance.log, (Log{"sceneloaded", "loadfinished"}));
}

TEST(PlayerRoad, TheStartClassIsRewrittenWithSlashesInTheWorldsOwnCopy) {
    PlayerPage page;
    const JavaClassEntry classes[] = {{.name = "com\\demo\\Main", .image = {1}}};
    ASSERT_TRUE(load_classes(page.world(), smjc_payload("com\\demo\\Main", classes)));
    // With this answer the engine reports no pending start, so no completion call is needed for
    // the player to move on.
    page.engine().startup_answer = false;
    page.world().SimulationCanStart();
    // A start that is not pending goes on at once.
    EXPECT_EQ(tick(page.player()), (Codes{RvxStepStarting, RvxStepStarted, RvxStepNothing}));
    EXPECT_EQ(page.engine().log, Log{"start com/demo/Main"});
    // The name is changed in the world's own class entry and not just in the text handed to the
    // engine, so later readers of the entry see slashes too.
    EXPECT_STREQ(page.world().getjavastartupclass()->getname(), "com/demo/Main");
}

TEST(PlayerRoad, WithoutAnEngineAWorldWithAStartClassStartsWithoutJava) {
    // PlayerPage comes with an engine, so the pieces are put together by hand here. Locals are
    // destroyed in reverse order, which keeps the scope and the error manager alive until the
    // instance is gone.
    RecordingErrorManager errors;
    MachineScope scope(nullptr);
    RecordingInstance instance;
    instance.Init();
    const JavaClassEntry classes[] = {{.name = "Main", .image = {1}}};
    ASSERT_TRUE(load_classes(instance.player().world(), smjc_payload("Main", classes)));
    instance.player().world().SimulationCanStart();
    EXPECT_EQ(tick(instance.player()), (Codes{RvxStepStarting, RvxStepStarted, RvxStepNothing}));
}

TEST(PlayerRoad, AVersion1WorldTakesBothStepsTogetherAndNeverStartsTheSimulation) {
    PlayerPage page;
    TestPlayer& p = page.player();
    p.EnableVersion1();
    // Only the end of the stream is signalled. On this road it is enough for all three steps,
    // whereas a current world also needs SimulationCanStart before it starts.
    page.world().StreamComplete();
    EXPECT_EQ(tick(p), (Codes{RvxStepStarting, RvxStepStarted, RvxStepLoadFinished, RvxStepNothing}));
    EXPECT_TRUE(p.IsStarted());
    EXPECT_FALSE(p.IsJavaStart());
    EXPECT_FALSE(page.world().getsimulationstatus());
    // The player counts as started although the world was neither prepared nor set running, so
    // IsStarted alone does not prove that a simulation is active.
    EXPECT_FALSE(page.world().getprepared());
    EXPECT_TRUE(page.engine().log.empty());
    EXPECT_EQ(page.instance.log, (Log{"sceneloaded", "loadfinished"}));
}

TEST(PlayerRoad, Version1IsEnabledOncePerPlayer) {
    PlayerPage page;
    TestPlayer& p = page.player();
    // The flag serves as a marker. The first enabling clears it; it is then set again by hand, and
    // a second enabling that repeated the setup would clear it once more.
    p.GetBrowseInfo()->bilinearwanted = true;
    p.EnableVersion1();
    EXPECT_TRUE(p.IsVersion1());
    EXPECT_EQ(page.world().getrawfilebrowseinfo(), p.GetBrowseInfo());
    EXPECT_EQ(p.GetV1DefaultMode(), RvxV1Rotate);
    EXPECT_EQ(p.GetV1Mode(), RvxV1Rotate);
    EXPECT_FALSE(p.GetBrowseInfo()->bilinearwanted);
    p.GetBrowseInfo()->bilinearwanted = true;
    p.EnableVersion1();
    EXPECT_TRUE(p.GetBrowseInfo()->bilinearwanted);
    // A single cursor code after two calls shows that the cursor selection is not repeated either.
    EXPECT_EQ(p.bag().codes(), Codes{RvxCursorV1Rotate});
}

TEST(PlayerRoad, TheLoadFinishedStepOffersEverySpriteBankOnce) {
    PlayerPage page;
    const Bytes record = sprites_record({bank({bank_info("hand", 3), sprite_list({counted_sprite(16, 16, 3)})}),
                                         bank({bank_info("wait", 4), sprite_list({counted_sprite(8, 8, 2)})})});
    ASSERT_TRUE(load_record(record, [&](CTvx_HunkFile* f) { return page.world().getsprites()->Load(f); }));
    page.world().SimulationCanStart();
    page.world().StreamComplete();
    tick(page.player());
    // The second tick would offer the banks again if the step were repeated; the list below has to
    // hold each of the two banks once, in record order.
    tick(page.player());
    const CTvx_Sprites* banks = page.world().getsprites();
    EXPECT_EQ(page.player().bag().added,
              (std::vector<CTvx_SpriteBank*>{banks->Get("hand"), banks->Get("wait")}));
}

TEST(PlayerRoad, AScriptFailureIsShownAndTheStepGoesOn) {
    PlayerPage page;
    // Both page signals will throw, the one for the loaded scene and the one for the finished
    // load, which accounts for the two dialogs expected below.
    page.instance.signals_throw = Throw::kTarvex;
    page.world().SimulationCanStart();
    page.world().StreamComplete();
    EXPECT_EQ(tick(page.player()), (Codes{RvxStepStarting, RvxStepStarted, RvxStepLoadFinished, RvxStepNothing}));
    EXPECT_EQ(page.presented(), (Log{"PresentErrorDialog(exception)", "PresentErrorDialog(exception)"}));
}

// ---- the world status watch and the load abort ----

struct StatusCase {
    const char* label;
    int32_t status;
    bool aborts;
    const TarvexError* shown;  // the identity presented, null for none
};

class StatusWatch : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusWatch, AbortsOnceForAFailedLoad) {
    const StatusCase& c = GetParam();
    PlayerPage page;
    TestPlayer& p = page.player();
    // Java is running beforehand so that the teardown shows up in the engine's log and state.
    page.bring_engine_to(kJavaRunning);
    set_status(page.world(), c.status);
    Codes all;
    for (int pass = 0; pass < 5; ++pass) {
        const Codes codes = tick(p);
        all.insert(all.end(), codes.begin(), codes.end());
    }
    if (c.aborts) {
        // Five ticks give six codes. The first tick answers Aborted and then ShutDown, and each of
        // the other four stops at its first ShutDown.
        EXPECT_EQ(all, (Codes{RvxStepAborted, RvxStepShutDown, RvxStepShutDown, RvxStepShutDown, RvxStepShutDown,
                              RvxStepShutDown}));
        EXPECT_TRUE(page.world().soundruntime().getreleasesounds());
        // The final shutdown repeats on every pass and tears Java down once.
        EXPECT_EQ(page.engine().log, Log{"destroy"});
        EXPECT_EQ(page.engine().GetState(), kJavaDead);
        // Neither bit is cleared when it is taken, so an aborted player stays in shutdown for
        // good.
        EXPECT_EQ(p.GetPendingStates(), uint32_t(RvxStateLoadAborted | RvxStateShutDown));
    } else {
        // A status that does not abort leaves each of the five ticks at a single Nothing, with
        // Java untouched.
        EXPECT_EQ(all, Codes(5, RvxStepNothing));
        EXPECT_TRUE(page.engine().log.empty());
    }
    // Only the calls whose operation name begins with Present are collected, and their error
    // identities are compared by address. A status seen on every pass must still present its error
    // once.
    std::vector<const TarvexError*> shown;
    for (const auto& call : page.errors.calls)
        if (call.operation.rfind("Present", 0) == 0) shown.push_back(call.identity);
    EXPECT_EQ(shown, c.shown ? std::vector<const TarvexError*>{c.shown} : std::vector<const TarvexError*>{});
    // A failed status ends the load without a world, as a refused one does: the page's abort
    // script runs, once however many frames see the status. The statuses of a refused header
    // were the header check's to tell, and a load that goes on is no abort.
    EXPECT_EQ(page.instance.log, c.aborts ? Log{"loadaborted"} : Log{});
    EXPECT_EQ(p.IsLoadAborted(), c.aborts);
}

// Only -1, -13 and -14 let the load go on. Of the rest, -11 and -12 have errors of their own, and
// -7 stands for the remaining failures, which share the generic error.
INSTANTIATE_TEST_SUITE_P(Player, StatusWatch,
                         ::testing::Values(StatusCase{"NewerMinorVersion", -1, false, nullptr},
                                           StatusCase{"NewerMajorVersion", -13, false, nullptr},
                                           StatusCase{"NotAWorldFile", -14, false, nullptr},
                                           StatusCase{"OutOfMemory", -11, true, &TvxErr_FatallyOutOfMemory},
                                           StatusCase{"ReadError", -12, true, &TvxErr_ZoReadError},
                                           StatusCase{"AnyOtherFailure", -7, true, &TvxErr_Generic}),
                         NameByLabel());

TEST(PlayerAbort, AnAbortAfterTheStartStopsTheRunningWorld) {
    PlayerPage page;
    TestPlayer& p = page.player();
    page.world().SimulationCanStart();
    tick(p);
    ASSERT_TRUE(p.IsStarted());
    // The state is raised directly, without the abort signal, so this covers what the frame step
    // alone does to a world that is already running.
    p.SetNextState(RvxStateLoadAborted);
    EXPECT_EQ(tick(p), (Codes{RvxStepAborted, RvxStepShutDown}));
    EXPECT_FALSE(page.world().getprepared());
    EXPECT_FALSE(p.IsStarted());
    EXPECT_FALSE(p.IsMouseSeen());
}

TEST(PlayerAbort, TheAbortSignalRunsTheScriptUnlessASubWorldIsLoading) {
    PlayerPage page;
    // In sub-world mode the main world is already there, so the signal must neither mark the
    // player as aborted nor run the page's script.
    page.instance.SetStreamMode(NSStreamSubWorld);
    page.player().LoadAbortedSignal();
    EXPECT_FALSE(page.player().IsLoadAborted());
    EXPECT_TRUE(page.instance.log.empty());
    page.instance.SetStreamMode(NSStreamReplaceWorld);
    page.player().LoadAbortedSignal();
    EXPECT_TRUE(page.player().IsLoadAborted());
    EXPECT_EQ(page.instance.log, Log{"loadaborted"});
    // The signal raises no state itself.
    EXPECT_EQ(page.player().GetPendingStates(), 0u);
}

TEST(PlayerStates, PriorityOrder) {
    PlayerPage page;
    TestPlayer& p = page.player();
    // Three bits go in with one call and come out one per call in a fixed priority, not in the
    // order in which they were raised.
    p.SetNextState(RvxStateLoadFinished | RvxStateReadyToRun | RvxStateSceneLoaded);
    EXPECT_EQ(p.GetNextState(), uint32_t(RvxStateSceneLoaded));
    EXPECT_EQ(p.GetNextState(), uint32_t(RvxStateReadyToRun));
    // Load finished stays pending until the player has started.
    EXPECT_EQ(p.GetNextState(), uint32_t(RvxStateNone));
    EXPECT_EQ(p.GetPendingStates(), uint32_t(RvxStateLoadFinished));
    p.SetNextState(RvxStateLoadAborted);
    EXPECT_EQ(p.GetNextState(), uint32_t(RvxStateLoadAborted));
    // Unlike the scene-loaded and ready-to-run bits, the abort bit survives being taken and hides
    // the load-finished bit still pending below it. Only shutdown, raised next, ranks above it.
    EXPECT_EQ(p.GetNextState(), uint32_t(RvxStateLoadAborted));
    p.SetNextState(RvxStateShutDown);
    EXPECT_EQ(p.GetNextState(), uint32_t(RvxStateShutDown));
    EXPECT_EQ(p.GetNextState(), uint32_t(RvxStateShutDown));
}

// Java's thread reports a start finished (0x4) whenever the GUI thread has taken the last one,
// while the GUI thread raises, takes and clears other bits of the same word. A lost report would
// leave one report raised but never taken. The run is bounded in time, not in reports, so that a
// loaded machine only makes it shorter.
TEST(PlayerStates, NoBitRaisedFromAnotherThreadIsLost) {
    PlayerPage page;
    TestPlayer& p = page.player();
    std::atomic<int> raised{0};
    std::atomic<int> taken{0};
    std::atomic<bool> stop{false};
    std::thread java([&] {
        while (!stop) {
            // At most one report is outstanding at a time. Raising a bit that is already set would
            // merge two reports into one, and the counts could then differ without any loss.
            if (taken.load() == raised.load()) {
                p.SetNextState(RvxStateReadyToRun);
                // Counting after raising is harmless: the other thread may take the report first,
                // making taken one ahead for a moment, but this thread compares the two only after
                // its own count has caught up.
                raised.fetch_add(1);
            } else {
                std::this_thread::yield();
            }
        }
    });
    const auto take_all = [&] {
        // The loop ends although load finished is still pending, since a player that has not
        // started is answered None for it.
        for (uint32_t s = p.GetNextState(); s != RvxStateNone; s = p.GetNextState())
            if (s == RvxStateReadyToRun) taken.fetch_add(1);
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < deadline) {
        p.SetNextState(RvxStateSceneLoaded);
        p.SetNextState(RvxStateLoadFinished);
        take_all();
    }
    stop = true;
    java.join();
    // A report may be raised between the last drain and the stop, so one more drain is needed
    // after the join, when no new report can arrive.
    take_all();
    // Guards against an empty run, in which equal counts of zero would prove nothing.
    EXPECT_GT(raised.load(), 0);
    EXPECT_EQ(taken.load(), raised.load());
    // The word has to end with exactly this bit: the other two kinds were taken, and this one was
    // raised again and again but never consumed.
    EXPECT_EQ(p.GetPendingStates(), uint32_t(RvxStateLoadFinished));
}

// ---- forwarding ----

TEST(PlayerRequests, GoToTheInstanceAbsoluteAndChecked) {
    PlayerPage page;
    TestPlayer& p = page.player();
    page.instance.SetBaseURL("http://host/dir/index.html");
    p.OpenLink("page.html", "_blank");
    p.OpenFullScreen("/full.html");
    p.OpenTarvex("../w.zo");
    EXPECT_TRUE(p.OpenSubWorld("sub.zo"));
    // Refused by the URL check: nothing reaches the browser.
    p.OpenLink("javascript:alert(1)", "_self");
    // A mail address is refused for a sub-world and the refusal comes back as false, with no entry
    // in the log.
    EXPECT_FALSE(p.OpenSubWorld("mailto:someone@host"));
    p.OpenTarvex(nullptr);
    page.instance.subworld_answer = false;
    // The request does reach the instance and is logged; false is the instance's own answer passed
    // back.
    EXPECT_FALSE(p.OpenSubWorld("other.zo"));
    p.SetStatusText("loading");
    p.GetUpgrade();
    EXPECT_EQ(page.instance.log, (Log{"link http://host/dir/page.html _blank", "fullscreen http://host/full.html",
                                      "tarvex http://host/w.zo", "subworld http://host/dir/sub.zo",
                                      "subworld http://host/dir/other.zo", "status loading", "upgrade"}));
}

// The sanitizer run finds an absolute URL that a failing request leaves behind.
TEST(PlayerRequests, TheAbsoluteUrlIsFreedWhenTheInstanceFails) {
    PlayerPage page;
    TestPlayer& p = page.player();
    page.instance.SetBaseURL("http://host/");
    // Unlike links asked for by Java, these direct requests let the exception through to the
    // caller, so the URL has to be released while the stack unwinds.
    page.instance.requests_throw = Throw::kStd;
    EXPECT_THROW(p.OpenLink("a.html", "_self"), std::runtime_error);
    EXPECT_THROW(p.OpenFullScreen("a.html"), std::runtime_error);
    EXPECT_THROW(p.OpenTarvex("a.zo"), std::runtime_error);
    page.instance.requests_throw = Throw::kBadAlloc;
    EXPECT_THROW(p.OpenSubWorld("a.zo"), std::bad_alloc);
    // Four entries prove that each call got as far as the instance, so the absolute URL already
    // existed when the exception was thrown.
    EXPECT_EQ(page.instance.log.size(), 4u);
}

TEST(PlayerCursors, CarryTheMouseSeenFlagOrForce) {
    PlayerPage page;
    TestPlayer& p = page.player();
    p.SelectNativeCursor(RvxCursorBusy);
    p.ForceSetNativeCursor(RvxCursorArrow);
    p.SelectSpriteCursor(nullptr);
    ASSERT_EQ(p.bag().natives.size(), 2u);
    // No mouse has been seen on this fresh page, so the ordinary selection carries false, while
    // the forced one carries true regardless.
    EXPECT_FALSE(p.bag().natives[0].show);
    EXPECT_TRUE(p.bag().natives[1].show);
    EXPECT_TRUE(p.bag().natives[1].force);
    EXPECT_EQ(p.bag().sprites.size(), 1u);
}

TEST(PlayerWindow, TheCurrentWindowIsTheOneOnTheNativeRecordAndIsCached) {
    PlayerPage page;
    TestPlayer& p = page.player();
    Tvx_XWindow first{48, 64, nullptr, 1}, second{48, 64, nullptr, 2};
    EXPECT_EQ(p.GetCurrentWindow(), nullptr);
    SWwindow* a = page.world().SetNativeWnd(&first, false, 0);
    SWwindow* b = page.world().SetNativeWnd(&second, false, 0);
    p.native = &second;
    // The earlier null answer was not kept: with a native record set, the next call finds its
    // window without an invalidation in between.
    EXPECT_EQ(p.GetCurrentWindow(), b);
    p.native = &first;
    // The cached window is still answered after the native record has changed, so whoever changes
    // the record must invalidate before the new window is seen.
    EXPECT_EQ(p.GetCurrentWindow(), b);
    p.InvalidateCurrentWindow();
    EXPECT_EQ(p.GetCurrentWindow(), a);
}

}  // namespace
