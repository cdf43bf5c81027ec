// The X11 player's frame loop, window record and blit lock, driven through the plug-in's entry
// points without an X server: the world's windows draw through the recording window manager, so
// that every drawn frame is one recorded blit, and under fixed-rate time every world step moves
// the world's clock by exactly one step of 1000 / 30 ms, drawn or not.
#include <gtest/gtest.h>

#include "plugin/player/Browser.h"
#include "plugin/player/HostWorld.h"
#include "plugin/browser/PluginEntry.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "render/display/XWindow.h"
#include "support/world/ClickableWorld.h"
#include "support/plugin/FakeBrowser.h"
#include "support/render/RecordingWindowManager.h"
#include "world/ui/Window.h"

#include <sys/time.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tvxtest;

namespace {

constexpr double kFixedStep = 1000.0 / 30.0;

// One instance made through NPP_New with fixed-rate time, its player given a window without a
// display, and the clickable world streamed in whole.
class UnixPlayer : public ::testing::Test {
protected:
    WindowManagerSeam seam;
    PluginLibraryScope library;
    NPP_t npp{};
    char type[32] = "application/x-Tarvex-object";
    NPWindow window = fake_window(1, 64, 48);
    FakeStream stream{"http://example.test/dir/world.zo"};

    void SetUp() override {
        char name[] = "FRAMESKIP", value[] = "0";
        char* argn[] = {name};
        char* argv[] = {value};
        ASSERT_EQ(NPP_New(type, &npp, NPMode_Embedded, 1, argn, argv, nullptr), NPErr_None);
        player().SetNPWindow(&window);
    }
    void TearDown() override { NPP_Destroy(&npp, nullptr); }

    CUnixNSPluginInstance& instance() { return *tvx::plugin::InstanceOf(&npp); }
    CUnixNSBrowser& player() { return *instance().GetUnixBrowser(); }
    TvxPWorld& world() { return *player().GetWorld(); }

    void stream_world() {
        const Bytes file = clickable_world();
        uint16_t stype = 0;
        ASSERT_EQ(NPP_NewStream(&npp, type, &stream.stream, 0, &stype), NPErr_None);
        ASSERT_EQ(NPP_Write(&npp, &stream.stream, 0, int32_t(file.size()), const_cast<uint8_t*>(file.data())),
                  int32_t(file.size()));
        ASSERT_EQ(NPP_DestroyStream(&npp, &stream.stream, NPReason_Done), NPErr_None);
    }
    size_t blits() const {
        size_t n = 0;
        for (const RecordingWindowManager* m : seam.live()) n += m->calls_of("Blit").size();
        return n;
    }
    // World steps taken by one tick (drawn or not), counted on the fixed-rate clock.
    int steps_of(bool fullredraw = false) {
        const double before = world().getnow();
        player().HandleUpdate(fullredraw);
        return int(std::lround((world().getnow() - before) / kFixedStep));
    }
    // Ticks until the world runs and no state is pending (at most `limit`).
    bool tick_until_running(int limit = 20) {
        for (int i = 0; i < limit; ++i) {
            player().HandleUpdate(false);
            if (player().IsStarted() && player().GetPendingStates() == 0 && world().getsimulationstatus()) return true;
        }
        return false;
    }
};

TEST_F(UnixPlayer, ATickStepsTheWorldOncePerPendingStateAndOnceMore) {
    stream_world();
    ASSERT_TRUE(tick_until_running());
    ASSERT_GT(player().GetFrame(), 0);

    // Nothing pending: one pass, one drawn frame.
    size_t before = blits();
    EXPECT_EQ(steps_of(), 1);
    EXPECT_EQ(blits() - before, 1u);

    // The load-finished step of a started world: its own pass, then the final one.
    player().SetNextState(RvxStateLoadFinished);
    before = blits();
    EXPECT_EQ(steps_of(), 2);
    EXPECT_EQ(blits() - before, 2u);
}

TEST_F(UnixPlayer, AnAbortStepsTheWorldOnceWithoutDrawingThenTheLoopEndsAtOnce) {
    stream_world();
    ASSERT_TRUE(tick_until_running());
    player().SetNextState(RvxStateLoadAborted);
    const int32_t frames = player().GetFrame();
    size_t before = blits();
    // Code 8 steps without drawing; the shutdown code 9 that follows ends the loop.
    EXPECT_EQ(steps_of(), 1);
    EXPECT_EQ(blits(), before);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(steps_of(), 0) << "code 9 returns at once";
    // An expose asks for a redraw, but the loop still ends before any step.
    EXPECT_EQ(steps_of(true), 0);
    EXPECT_EQ(blits(), before);
    EXPECT_EQ(player().GetFrame(), frames);
}

TEST_F(UnixPlayer, WhileTheBlitLockIsHeldOnlyTheLoaderAdvances) {
    // The stream ends before the browser shows the window, so the world waits for a tick.
    player().SetNPWindow(nullptr);
    stream_world();
    player().LockBlitterFromJava();
    player().LockBlitterFromJava();
    EXPECT_TRUE(player().BlitterIsLockedFromJava());
    player().SetNPWindow(&window);
    ASSERT_EQ(world().getrootnode()->findbyname("tri"), nullptr) << "not unpacked before a tick";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(steps_of(), 0);
    EXPECT_NE(world().getrootnode()->findbyname("tri"), nullptr) << "the loader advanced";
    EXPECT_EQ(blits(), 0u);
    EXPECT_EQ(player().GetFrame(), 0);
    EXPECT_EQ(player().GetPendingStates() & RvxStateReadyToRun, 0u) << "the state machine did not move";

    player().UnlockBlitterFromJava();
    EXPECT_TRUE(player().BlitterIsLockedFromJava()) << "locked twice";
    EXPECT_EQ(steps_of(), 0);
    player().UnlockBlitterFromJava();
    EXPECT_FALSE(player().BlitterIsLockedFromJava());
    EXPECT_TRUE(tick_until_running());
    EXPECT_GT(blits(), 0u);
}

TEST_F(UnixPlayer, AFrozenPictureIsDrawnAgainForAnExposeOnly) {
    stream_world();
    ASSERT_TRUE(tick_until_running());
    // After the page's settings, which the stream applied.
    world().windows().SetAntiAliasingIdleTime(0.0);
    // A still scene freezes after the idle time and three more frames.
    int ticks = 0;
    size_t last = blits();
    for (int still = 0; still < 3 && ticks < 40; ++ticks) {
        player().HandleUpdate(false);
        still = blits() == last ? still + 1 : 0;
        last = blits();
    }
    ASSERT_LT(ticks, 40) << "the picture never froze";
    // The ticks still step the world: its clock moves, nothing is drawn.
    EXPECT_EQ(steps_of(), 1);
    EXPECT_EQ(blits(), last);
    EXPECT_EQ(steps_of(true), 1);
    EXPECT_EQ(blits(), last + 1) << "an expose draws the frozen picture once";
    EXPECT_EQ(steps_of(), 1);
    EXPECT_EQ(blits(), last + 1);
}

TEST_F(UnixPlayer, WithoutABrowserWindowTheWorldIsNotStepped) {
    player().SetNPWindow(nullptr);
    stream_world();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(steps_of(), 0);
    EXPECT_EQ(world().getrootnode()->findbyname("tri"), nullptr) << "nor unpacked";
}

// ---- the native window record ----

struct HandOver {
    const char* label;
    uintptr_t id;
    uint32_t width, height;
    bool record;       // a record exists afterwards
    int32_t made;      // world windows made by this hand-over (window managers made with them)
};

TEST_F(UnixPlayer, HandOversMakeResizeAndDeleteTheRecordAndTheWorldsWindow) {
    const HandOver steps[] = {
        {"unchanged", 1, 64, 48, true, 0},
        {"resized", 1, 80, 60, true, 0},
        {"no X window", 0, 80, 60, false, 0},
        {"a new window", 2, 80, 60, true, 1},
        {"another X window of the same size", 3, 80, 60, true, 0},
    };
    Tvx_XWindow* record = player().GetNativeWindow();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->window, 1u);
    EXPECT_EQ(record->width, 64);
    EXPECT_EQ(record->height, 48);
    EXPECT_EQ(record->display, nullptr);
    ASSERT_NE(player().GetCurrentWindow(), nullptr);
    EXPECT_EQ(player().GetCurrentWindow()->getwindowhandle(), record);
    EXPECT_EQ(seam.made(), 1);

    for (const HandOver& s : steps) {
        SCOPED_TRACE(s.label);
        const int32_t made = seam.made();
        RecordingWindowManager* manager = seam.last();
        const auto calls = manager ? manager->calls.size() : 0;
        // The browser's record lives on: the player keeps a pointer to it.
        window = fake_window(s.id, s.width, s.height);
        player().SetNPWindow(&window);
        EXPECT_EQ(seam.made() - made, s.made);
        Tvx_XWindow* now = player().GetNativeWindow();
        ASSERT_EQ(now != nullptr, s.record);
        int windows = 0;
        for (SWwindow* x = world().windows().getfirstwindow(); x; x = world().windows().getnextwindow(x)) ++windows;
        EXPECT_EQ(windows, s.record ? 1 : 0);
        if (!s.record) continue;
        EXPECT_EQ(now->window, s.id);
        EXPECT_EQ(now->width, int32_t(s.width));
        EXPECT_EQ(now->height, int32_t(s.height));
        SWwindow* current = player().GetCurrentWindow();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->getwindowhandle(), now);
        if (s.made == 0 && s.id == 1 && s.width == 64) {
            EXPECT_EQ(manager->calls.size(), calls) << "an unchanged hand-over touches nothing";
        }
        if (s.made == 0 && s.width == 80 && s.id == 1) {
            const auto sizes = manager->calls_of("SetRenderSize");
            ASSERT_FALSE(sizes.empty());
            EXPECT_EQ(sizes.back().a, 80);
            EXPECT_EQ(sizes.back().b, 60);
        }
    }
}

TEST(UnixPlayerClock, IsTheWallClockInMillisecondsAsA32BitCount) {
    timeval before{}, after{};
    gettimeofday(&before, nullptr);
    const double ms = CUnixNSBrowser::GetSysTimeMilliSecs();
    gettimeofday(&after, nullptr);
    // seconds x 1000 + microseconds / 1000, modulo 2^32.
    const auto count = [](const timeval& t) {
        return double(uint32_t(uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_usec) / 1000u));
    };
    EXPECT_EQ(ms, std::floor(ms));
    EXPECT_LT(ms, 4294967296.0);
    // Unless the count wrapped in between, it lies between the two readings.
    if (count(before) <= count(after)) {
        EXPECT_GE(ms, count(before));
        EXPECT_LE(ms, count(after));
    }
}

// ---- the entry point ----

// A window without platform data, or none at all, takes the window away: the player keeps no
// window the browser may free, and its native window record stays for the window given back.
TEST_F(UnixPlayer, SetWindowAnswersTheGuardsAndAWindowWithoutPlatformDataTakesTheWindowAway) {
    EXPECT_EQ(library.plugin.setwindow, &NPP_SetWindow);
    EXPECT_EQ(NPP_SetWindow(nullptr, &window), NPErr_InvalidInstance);
    NPP_t none{};
    EXPECT_EQ(NPP_SetWindow(&none, &window), NPErr_InvalidInstance);

    Tvx_XWindow* record = player().GetNativeWindow();
    NPWindow bare = fake_window(5, 10, 10);
    EXPECT_EQ(NPP_SetWindow(&npp, &bare), NPErr_None);
    EXPECT_EQ(NPP_SetWindow(&npp, nullptr), NPErr_None);
    EXPECT_EQ(player().GetNativeWindow(), record);
    EXPECT_EQ(record->window, 1u);
    EXPECT_EQ(player().GetNPWindow(), nullptr);
    EXPECT_EQ(instance().GetNPWindow(), nullptr);
    EXPECT_FALSE(instance().HasTimer());

    tvx::plugin::ForgetInstance(&npp);
    EXPECT_EQ(NPP_SetWindow(&npp, &bare), NPErr_InvalidInstance);
}

}  // namespace
