// The anti-aliasing bookkeeping of a world: the mode switch, the per-frame evaluation against the
// test clock, the invalidation, and the frozen test of the drawing step, as the supersampling the
// windows' recording managers were asked for shows it.
#include "support/world/EventStandIns.h"
#include "support/render/RecordingWindowManager.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tvxtest::RecordingWindowManager;
using tvxtest::TestClock;
using tvxtest::WindowManagerSeam;
using tvxtest::window_record;

// Drives the anti-aliasing state of a world's windows by hand and reads it back through getters
// and through the supersampling levels sent to a recording manager. A still scene starts a wait on
// the test clock; once the idle time is over the level goes from 1 to 2, and after three counted
// frames drawing freezes. A changed frame or an invalidation undoes this. Evaluating a frame and
// counting a drawn one are separate calls, so a test has to make both to reach the frozen state.
class WorldAntialiasing : public testing::Test {
protected:
    void SetUp() override {
        // The last argument decides about the manager: 1 gives this window one, while the 0 used
        // for the next window gives none.
        window = world.windows().newwindow(&record, false, 1);
        // A window without a manager is kept and skipped by every level change.
        world.windows().newwindow(&record, false, 0);
        manager = static_cast<RecordingWindowManager*>(window->getwindowsmanager());
        // Drops whatever was logged while the window was made, so that levels() reports only what
        // the test causes.
        manager->calls.clear();
    }
    // The flag has to be set before the evaluation that reads it. No drawn frame is counted here,
    // so the countdown does not run down by itself.
    void frame(bool still) {
        world.windows().setsceneunchanged(still);
        world.windows().EvaluateAntialiasing();
    }
    // The supersampling levels asked for since the last look, and forgets them.
    std::vector<int32_t> levels() {
        // Both axes must ask for the same level. Because a look empties the log, a bare call to
        // levels() serves to discard earlier requests.
        std::vector<int32_t> out;
        for (const auto& c : manager->calls_of("SetSuperSampling")) {
            EXPECT_EQ(c.a, c.b);
            out.push_back(c.a);
        }
        manager->calls.clear();
        return out;
    }
    // Asks with render freeze on, the simulation running and no forced drawing, so the answer
    // depends on the level and the countdown.
    bool frozen() const { return world.windows().isantialiasingfrozen(true, true, false); }

    // Stands before the world so that the test clock is already there when the world is made. Time
    // moves only through advance().
    TestClock clock{1000};
    WindowManagerSeam seam;
    SWworld world;
    Tvx_XWindow record = window_record(64, 48);
    SWwindow* window = nullptr;
    RecordingWindowManager* manager = nullptr;
};

using Levels = std::vector<int32_t>;

TEST_F(WorldAntialiasing, DefaultsAreIdleModeMovingWithCountdownThree) {
    EXPECT_EQ(world.windows().GetAntiAliasing(), 0);
    EXPECT_TRUE(world.windows().getantialiasingidlemode());
    EXPECT_FALSE(world.windows().getantialiasinghighreached());
    EXPECT_FALSE(world.windows().getantialiasingwaiting());
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 3);
    EXPECT_EQ(world.windows().GetAntiAliasingIdleTime(), 1000.0);
}

TEST_F(WorldAntialiasing, AStillSceneRefinesAfterTheIdleTimeThenFreezesAfterThreeFrames) {
    // The wait begins at 1000. At 1999 only 999 ms have passed and nothing happens; at 2000 the
    // full 1000 ms are reached, which is enough.
    frame(true);
    EXPECT_TRUE(world.windows().getantialiasingwaiting());
    clock.advance(999);
    frame(true);
    EXPECT_FALSE(world.windows().getantialiasinghighreached());
    EXPECT_EQ(levels(), Levels{});
    clock.advance(1);
    frame(true);
    EXPECT_TRUE(world.windows().getantialiasinghighreached());
    EXPECT_FALSE(world.windows().getantialiasingwaiting());
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 3);
    EXPECT_EQ(levels(), Levels{2});
    // However long the scene stays still, the level is not asked for a second time.
    clock.advance(5000);
    frame(true);
    EXPECT_EQ(levels(), Levels{}) << "refined once";
    // The countdown runs 3, 2, 1, 0, and the test is made before each count: three frames are
    // still drawn at the high level, and only then does drawing stop.
    for (int drawn = 0; drawn < 3; ++drawn) {
        EXPECT_FALSE(frozen()) << "drawn " << drawn;
        world.windows().countantialiasingframe(true);
    }
    EXPECT_TRUE(frozen());
    world.windows().countantialiasingframe(true);
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 0) << "never below 0";
    // A single changed frame undoes everything at once: level 1, a full countdown and no freeze.
    frame(false);
    EXPECT_FALSE(world.windows().getantialiasinghighreached());
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 3);
    EXPECT_EQ(levels(), Levels{1});
    EXPECT_FALSE(frozen());
}

TEST_F(WorldAntialiasing, WithoutRenderFreezeTheCountdownStandsAndNothingFreezes) {
    frame(true);
    clock.advance(1000);
    frame(true);
    ASSERT_TRUE(world.windows().getantialiasinghighreached());
    // False means that render freeze is off; such frames are not counted, so the countdown stays
    // at 3 however many are drawn.
    for (int i = 0; i < 5; ++i) world.windows().countantialiasingframe(false);
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 3);
    EXPECT_FALSE(world.windows().isantialiasingfrozen(false, true, false));
}

TEST_F(WorldAntialiasing, AChangedFrameWhileWaitingRestartsTheWholeIdlePeriod) {
    // Waiting from 1000, broken off at 1500, waiting again from 1600. At 2500 only 900 ms of the
    // new period have passed, though 1500 ms since the first still frame; the level rises at 2600.
    frame(true);
    clock.advance(500);
    frame(false);
    EXPECT_FALSE(world.windows().getantialiasingwaiting());
    // No request to go back to level 1, since the level had not been raised yet.
    EXPECT_EQ(levels(), Levels{});
    clock.advance(100);
    frame(true);  // waiting from here
    clock.advance(900);
    frame(true);
    EXPECT_FALSE(world.windows().getantialiasinghighreached()) << "900 ms of the new period";
    clock.advance(100);
    frame(true);
    EXPECT_TRUE(world.windows().getantialiasinghighreached());
}

TEST_F(WorldAntialiasing, TheIdleTimeIsTheHostsToSet) {
    // In milliseconds, like the clock: 250 replaces the default of 1000.
    world.windows().SetAntiAliasingIdleTime(250.0);
    frame(true);
    clock.advance(250);
    frame(true);
    EXPECT_TRUE(world.windows().getantialiasinghighreached());
}

TEST_F(WorldAntialiasing, FixedModeTwoKeepsTheHighLevelButStillFreezesAndThaws) {
    // A fixed mode asks for its level at once, without waiting for a still scene.
    world.windows().SetAntiAliasing(2);
    EXPECT_EQ(levels(), Levels{2});
    frame(true);
    clock.advance(1000);
    frame(true);
    EXPECT_TRUE(world.windows().getantialiasinghighreached()) << "the picture counts as finished";
    for (int i = 0; i < 3; ++i) world.windows().countantialiasingframe(true);
    EXPECT_TRUE(frozen());
    frame(false);
    EXPECT_FALSE(frozen());
    // The empty list below covers both the changed frame and this call, as the log was last
    // emptied right after the mode was set.
    world.windows().InvalidateAntialiasing(false);
    EXPECT_EQ(levels(), Levels{}) << "the level never changes in a fixed mode";
}

struct SwitchCase {
    const char* name;
    // The mode in force before the switch; the result depends on it as well as on the new mode.
    int16_t previous;
    int16_t mode;
    // after one still frame under the previous mode, then the switch:
    bool idle_mode, high, waiting;
    // Frames still to be drawn before a freeze. It is 0 only when the high level is taken over as
    // a finished picture.
    int16_t countdown;
    Levels levels;  // asked for by the switch
};

class WorldAntialiasingSwitch : public WorldAntialiasing, public testing::WithParamInterface<SwitchCase> {};

TEST_P(WorldAntialiasingSwitch, TheTableOfModes) {
    const SwitchCase& c = GetParam();
    world.windows().SetAntiAliasing(c.previous);
    // Puts the world into waiting whatever the previous mode, so the waiting column shows whether
    // the switch itself ended the wait.
    frame(true);
    ASSERT_TRUE(world.windows().getantialiasingwaiting());
    // Throws away the request made by setting the previous mode.
    levels();
    world.windows().SetAntiAliasing(c.mode);
    EXPECT_EQ(world.windows().GetAntiAliasing(), c.mode);
    EXPECT_EQ(world.windows().getantialiasingidlemode(), c.idle_mode);
    EXPECT_EQ(world.windows().getantialiasinghighreached(), c.high);
    EXPECT_EQ(world.windows().getantialiasingwaiting(), c.waiting);
    EXPECT_EQ(world.windows().getantialiasingcountdown(), c.countdown);
    EXPECT_EQ(levels(), c.levels);
}

// Modes 0, 1 and 2 set the state. Any other number is only remembered as the mode: no level is
// asked for, and idle mode and waiting stay as they were. Going from 2 to 0 sends nothing either,
// because the windows already have level 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorldAntialiasingSwitch,
    testing::Values(SwitchCase{"IdleToIdleKeepsWaiting", 0, 0, true, false, true, 3, {}},
                    SwitchCase{"NormalToIdleWaitsFromScratch", 1, 0, true, false, false, 3, {}},
                    SwitchCase{"HighToIdleCountsThePictureAsDone", 2, 0, true, true, false, 0, {}},
                    SwitchCase{"IdleToNormal", 0, 1, false, false, false, 3, {1}},
                    SwitchCase{"HighToNormal", 2, 1, false, false, false, 3, {1}},
                    SwitchCase{"IdleToHigh", 0, 2, false, false, false, 3, {2}},
                    SwitchCase{"OtherAfterIdleActsAsIdle", 0, 7, true, false, true, 3, {}},
                    SwitchCase{"OtherAfterNormalActsAsNormal", 1, -1, false, false, true, 3, {}},
                    SwitchCase{"OtherAfterHighActsAsHigh", 2, 5, false, false, true, 3, {}}),
    [](const testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

TEST_F(WorldAntialiasing, AfterAnOtherModeIdleModeIsNotASwitchFromAFixedLevel) {
    world.windows().SetAntiAliasing(2);
    // Behaves like 2 in the windows but is stored as 9. The next switch looks at the stored
    // number, so the high level is not taken over as finished.
    world.windows().SetAntiAliasing(9);
    levels();
    world.windows().SetAntiAliasing(0);
    EXPECT_FALSE(world.windows().getantialiasinghighreached()) << "the previous mode was 9, not 2";
    EXPECT_TRUE(world.windows().getantialiasingidlemode());
}

TEST_F(WorldAntialiasing, FromHighToIdleTheWindowsStayHighAndFrozenUntilAChange) {
    world.windows().SetAntiAliasing(2);
    world.windows().SetAntiAliasing(0);
    EXPECT_EQ(manager->supersampling_x(), 2);
    EXPECT_TRUE(frozen());
    // A still frame does not start a new wait here, because the picture already counts as
    // finished.
    frame(true);
    EXPECT_TRUE(frozen());
    levels();
    frame(false);
    EXPECT_FALSE(frozen());
    EXPECT_EQ(levels(), Levels{1});
}

TEST_F(WorldAntialiasing, InvalidatingNowDrawsExactlyOneMoreFrame) {
    // Going from 2 to 0 is the short way to a frozen state: countdown 0 without letting any time
    // pass.
    world.windows().SetAntiAliasing(2);
    world.windows().SetAntiAliasing(0);
    ASSERT_TRUE(frozen());
    // With true the level stays high and the countdown becomes 1, so one counted frame is enough
    // to freeze again.
    world.windows().InvalidateAntialiasing(true);
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 1);
    EXPECT_TRUE(world.windows().getantialiasinghighreached());
    EXPECT_FALSE(frozen());
    world.windows().countantialiasingframe(true);
    EXPECT_TRUE(frozen());
}

TEST_F(WorldAntialiasing, InvalidatingFullyDropsTheLevelIdlenessRaised) {
    frame(true);
    clock.advance(1000);
    frame(true);
    // Brings the countdown down to 2, so that its return to 3 after the invalidation can be seen.
    world.windows().countantialiasingframe(true);
    levels();
    world.windows().InvalidateAntialiasing(false);
    EXPECT_EQ(levels(), Levels{1});
    EXPECT_FALSE(world.windows().getantialiasinghighreached());
    EXPECT_EQ(world.windows().getantialiasingcountdown(), 3);
    // The level is already back at 1, so a repeated invalidation must not send it again.
    world.windows().InvalidateAntialiasing(false);
    EXPECT_EQ(levels(), Levels{}) << "nothing was raised";
}

TEST_F(WorldAntialiasing, InvalidatingWhileWaitingStartsTheIdlePeriodAgain) {
    // Waiting from 1000, invalidated at 1600. The still frame at 2200 starts a new period instead
    // of ending the old one, although 1200 ms have passed since the first; the level rises at
    // 3200.
    frame(true);
    clock.advance(600);
    world.windows().InvalidateAntialiasing(false);
    EXPECT_FALSE(world.windows().getantialiasingwaiting());
    clock.advance(600);
    frame(true);
    EXPECT_TRUE(world.windows().getantialiasingwaiting());
    clock.advance(999);
    frame(true);
    EXPECT_FALSE(world.windows().getantialiasinghighreached());
    clock.advance(1);
    frame(true);
    EXPECT_TRUE(world.windows().getantialiasinghighreached()) << "the period ends, it does not hang";
}

TEST_F(WorldAntialiasing, TheFrozenTestWeighsForceSimulationAndDebugClock) {
    // Leaves the countdown at 0, so the cases below differ only in the arguments and the debug
    // count.
    world.windows().SetAntiAliasing(2);
    world.windows().SetAntiAliasing(0);
    struct Case {
        bool freeze, running, forced;
        int32_t debug;
        bool frozen;
    };
    // Columns: freeze, running, forced, debug count, expected answer. Forced drawing or a missing
    // render freeze prevents the frozen state. A debug count of 1 does so only while the
    // simulation is stopped; with the simulation running it changes nothing.
    const Case cases[] = {
        {true, true, false, 0, true},   {true, false, false, 0, true},  {false, true, false, 0, false},
        {true, true, true, 0, false},   {true, false, false, 1, false}, {true, true, false, 1, true},
    };
    for (const Case& c : cases) {
        while (world.getdebugcount() < c.debug) world.debug_enter();
        while (world.getdebugcount() > c.debug) world.debug_exit();
        EXPECT_EQ(world.windows().isantialiasingfrozen(c.freeze, c.running, c.forced), c.frozen)
            << "freeze " << c.freeze << ", running " << c.running << ", forced " << c.forced << ", debug " << c.debug;
    }
}

}  // namespace
