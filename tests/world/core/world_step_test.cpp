// The world's frame step over two recorded windows: the clocks, the gate of a loading world, the
// sound queues, drawing and presenting with change counters, failed scenes and frozen pictures,
// the end of a load and a pending stop.
#include "fileformat/io/Bytes.h"
#include "media/Sound.h"
#include "scene/Object.h"
#include "scene/mesh/CloneManager.h"
#include "support/world/EventStandIns.h"
#include "support/world/RecordingHostWorld.h"
#include "support/render/RecordingWindowManager.h"
#include "support/media/ScriptedSoundPlayer.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using tvxtest::RecordingHostWorld;
using tvxtest::RecordingWindowManager;
using tvxtest::ScriptedSoundPlayers;
using tvxtest::TestClock;
using tvxtest::WindowManagerSeam;
using tvxtest::window_record;

// Runs a world on a test clock, with scripted sound players and window managers that record the
// calls made on them, so a test reads a step's effect from call names, counts and order. The
// shared fixture builds two windows and raises the initialised flag; settle() gets the first
// sizing out of the way, and freeze() goes on to a finished picture. Loading tests build their own
// world without that flag. Callbacks are plain functions that write to globals, which need
// resetting before use. The two arguments of step() ask for drawing and for drawing even a frozen
// picture.
RecordingWindowManager* recording(SWwindow* w) { return static_cast<RecordingWindowManager*>(w->getwindowsmanager()); }

// The size is narrowed to int so that it compares with the plain int counts the tests expect.
int count(const RecordingWindowManager* m, const char* op) { return int(m->calls_of(op).size()); }

// What the draw callback heard, in order.
std::vector<CTvx_View*> g_drawn_views;
// The callback carries no data pointer, so the views go to a global; the fixture's constructor and
// clear() empty it between uses.
void record_view(CTvx_View* view) { g_drawn_views.push_back(view); }

// Two windows of an initialised world: "first" 64 x 48, "second" 32 x 32.
class WorldStep : public testing::Test {
protected:
    WorldStep() {
        first = world.windows().newwindow(&first_record, false, 1);
        second = world.windows().newwindow(&second_record, false, 1);
        // Without this flag a step would stop after setting the device clocks, and the tests below
        // would see no drawing, sounds or callbacks.
        world.setinitialised();
        g_drawn_views.clear();
    }
    // The windows sized by a first drawing step, the recordings cleared.
    void settle() {
        // The first drawing step asks for SetRenderSize on both windows. Once it is past, a
        // SetRenderSize in a later recording comes from the step under test.
        world.step(true, false);
        clear();
    }
    // Empties the recordings alone; change counters, sizes and the anti-aliasing state of the
    // windows stay as they are.
    void clear() {
        recording(first)->calls.clear();
        recording(second)->calls.clear();
        g_drawn_views.clear();
        world.clear();
    }
    // The picture finished and frozen: render freeze on, the high level reached, no frames left.
    void freeze() {
        // Settling first matters because the freeze has to hold for windows that already have
        // their size.
        settle();
        world.SetEnableRenderFreeze(true);
        world.windows().SetAntiAliasing(2);
        world.windows().SetAntiAliasing(0);
        // A fatal assertion in a helper returns from the helper and not from the test, so the
        // calling test would still run on after a failure here.
        ASSERT_TRUE(world.windows().isantialiasingfrozen(true, false, false));
        clear();
    }
    // How many times each window presented since the last clear.
    std::vector<int> blits() const { return {count(recording(first), "Blit"), count(recording(second), "Blit")}; }

    // The clock, seam and player script are declared before the world, so they exist when it is
    // constructed and outlive it on destruction.
    TestClock clock{1000};
    WindowManagerSeam seam;
    ScriptedSoundPlayers script;
    RecordingHostWorld world;
    Tvx_XWindow first_record = window_record(64, 48);
    Tvx_XWindow second_record = window_record(32, 32);
    SWwindow* first = nullptr;
    SWwindow* second = nullptr;
};

using Counts = std::vector<int>;

// ---- time ----

TEST_F(WorldStep, TheWorldTimeIsTheWorldClockAndTheDevicesTakeItInWholeMilliseconds) {
    // The clock goes from 1000 to 2234, yet the expected time is 1234: world time counts from
    // where the clock stood at the start and is not the raw reading.
    clock.advance(1234);
    // A step that does not draw is enough, as the device clocks are set either way.
    world.step(false, false);
    EXPECT_EQ(world.getnow(), 1234.0);
    EXPECT_EQ(recording(first)->device().GetTime(), 1234u);
    EXPECT_EQ(recording(second)->device().GetTime(), 1234u);
}

// Each step adds 1000 / 30 ms, a fraction that double cannot hold exactly, hence the tolerance.
// The clock meanwhile moves 15 * 1 + 15 * 500 = 7515 ms, which must not show. Drawing in every
// third step must not matter either.
TEST_F(WorldStep, InFixedRateModeThirtyStepsMakeOneSecondWhateverTheClockDid) {
    world.SetUnrestrained(true, 0.0);  // keeps the default 30 frames per second
    for (int i = 0; i < 30; ++i) {
        clock.advance(i % 2 ? 500 : 1);
        world.step(i % 3 == 0, false);
    }
    EXPECT_NEAR(world.getnow(), 1000.0, 1e-9);
}

// One fixed rate, a number of steps and the 32-bit time expected on the device. At 4 frames per
// second a step is 250 ms, so three steps give 750.
struct DeviceTimeCase {
    const char* name;
    double fps;
    int steps;
    uint32_t device_time;
};

// 2^-20 frames per second is a fixed step of 1000 * 2^20 = 1048576000 ms; five of them are
// 5242880000 ms, which is 947912704 past 2^32. A rate of 1e-310 makes the step infinite.
const DeviceTimeCase kDeviceTimeCases[] = {
    {"FourPerSecond", 4.0, 3, 750u},
    {"WrapsModulo2To32", 1.0 / 1048576.0, 5, 947912704u},
    {"NotFiniteIsZero", 1e-310, 1, 0u},
};

// Adds the case parameter to the two-window fixture, so each case starts with a new world at time
// zero.
class WorldStepDeviceTime : public WorldStep, public testing::WithParamInterface<DeviceTimeCase> {};

TEST_P(WorldStepDeviceTime, IsTheWorldTimeWrappedToThirtyTwoBits) {
    const DeviceTimeCase& c = GetParam();
    world.SetUnrestrained(true, c.fps);
    // The time adds up in the world as a double and is cut to 32 bits on its way to the device;
    // wrapping therefore shows after the fifth step and does not disturb the sum.
    for (int i = 0; i < c.steps; ++i) world.step(false, false);
    EXPECT_EQ(recording(first)->device().GetTime(), c.device_time);
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, WorldStepDeviceTime, testing::ValuesIn(kDeviceTimeCases),
                         [](const testing::TestParamInfo<DeviceTimeCase>& i) { return std::string(i.param.name); });

// ---- a world that is still loading ----

int g_loop_calls = 0;
// Holds the pointer from the latest call, so a test can check that its own data came through
// unchanged.
void* g_loop_data = nullptr;
void count_loop(void* data) {
    ++g_loop_calls;
    g_loop_data = data;
}

// Builds its own world because the fixture's is already initialised. The step asks for everything,
// drawing and forcing included, to show that the gate comes before both.
TEST(WorldStepLoading, AWorldNotInitialisedSetsItsDeviceClocksAndDoesNothingElse) {
    TestClock clock{1000};
    WindowManagerSeam seam;
    ScriptedSoundPlayers script;
    RecordingHostWorld world;
    ASSERT_FALSE(world.getinitialised());
    Tvx_XWindow record = window_record(64, 48);
    SWwindow* w = world.windows().newwindow(&record, false, 1);
    // Drops whatever creating the window recorded, so an empty list afterwards speaks for the step
    // alone.
    recording(w)->calls.clear();
    auto* sound = new CTvx_Sound("a.wav");
    sound->SetFilename("a.wav");
    world.getsounds()->Add(sound);
    // Queues the sound without preparing it; the queue is worked by step(), and here it must still
    // hold the sound after a gated step.
    world.soundruntime().asyninit(sound);
    g_loop_calls = 0;
    world.setloopcallback(&count_loop, nullptr);
    clock.advance(300);

    EXPECT_FALSE(world.step(true, true));
    EXPECT_EQ(recording(w)->device().GetTime(), 300u);
    EXPECT_TRUE(recording(w)->calls.empty()) << "nothing drawn or resized";
    EXPECT_FALSE(sound->IsInitialised());
    EXPECT_NE(world.soundruntime().getinitqueue()->getfirst(), nullptr);
    EXPECT_EQ(g_loop_calls, 0);
    EXPECT_EQ(world.getfps(), 0);

    // The counterpart check: with the flag raised, one step that does not even draw readies the
    // same sound and calls the same callback, so it was the gate that held them back.
    world.setinitialised();
    world.step(false, false);
    EXPECT_TRUE(sound->IsInitialised());
    EXPECT_EQ(g_loop_calls, 1);
}

// While its file arrives, a world shows the progress bar that the front end drives on its engine
// object: a picture whenever the bar changes or the window asks for one, none before a bar was
// ever shown, and none once the file's load has begun.
TEST(WorldStepLoading, AnArrivingFileShowsItsProgressBarWhenItChanges) {
    TestClock clock{1000};
    WindowManagerSeam seam;
    ScriptedSoundPlayers script;
    RecordingHostWorld world;
    Tvx_XWindow record = window_record(64, 48);
    SWwindow* w = world.windows().newwindow(&record, false, 1);
    CTvx_Object* object = world.getobj();
    ASSERT_NE(object, nullptr);
    // One stage of a running sequence. The action is a function pointer, so its lambda cannot
    // capture and gets the world and window as arguments.
    struct Step {
        const char* what;
        void (*before)(SWworld&, SWwindow*);
        bool render;
        bool presented;
    };
    // The order counts, as each stage starts from the state the one before left. The bar's change
    // is measured from the value last drawn, not last set: after 0.5 is drawn, 0.5 + 1/2048 is
    // skipped, and 0.5 + 1/1024 draws although it lies just 1/2048 above the value set before it.
    const Step steps[] = {
        {"no bar yet: the window keeps what it has", [](SWworld&, SWwindow*) {}, true, false},
        {"a window's request before any bar", [](SWworld&, SWwindow* win) { win->refresh(); }, true, false},
        {"a quarter has come", [](SWworld& wd, SWwindow*) { wd.getobj()->SetCustomProgress(true, 0.25f); }, true, true},
        {"nothing changed", [](SWworld&, SWwindow*) {}, true, false},
        {"half, in a step that does not draw", [](SWworld& wd, SWwindow*) { wd.getobj()->SetCustomProgress(true, 0.5f); },
         false, false},
        {"half, drawn at the next drawing step", [](SWworld&, SWwindow*) {}, true, true},
        {"the window asks again", [](SWworld&, SWwindow* win) { win->refresh(); }, true, true},
        // The least step that draws again is 1/1024 of the bar.
        {"half and 1/2048 more", [](SWworld& wd, SWwindow*) { wd.getobj()->SetCustomProgress(true, 0.5f + 1.0f / 2048); },
         true, false},
        {"half and 1/1024 more", [](SWworld& wd, SWwindow*) { wd.getobj()->SetCustomProgress(true, 0.5f + 1.0f / 1024); },
         true, true},
        {"the bar taken away: one picture without it", [](SWworld& wd, SWwindow*) { wd.getobj()->SetCustomProgress(false, 0.0f); },
         true, true},
        {"still no bar", [](SWworld&, SWwindow*) {}, true, false},
        {"the load begins", [](SWworld& wd, SWwindow*) {
             // The load must begin before the bar is set: 0.75 is a change that would have been
             // drawn a moment earlier, so its absence shows that the load ended the bar's
             // pictures.
             wd.begindownload(tvx::fourcc("0940"));
             wd.getobj()->SetCustomProgress(true, 0.75f);
         },
         true, false},
        {"a request after the load began", [](SWworld&, SWwindow* win) { win->refresh(); }, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Cleared per stage, so the counts below are 0 or 1 for this step and do not add up.
        recording(w)->calls.clear();
        s.before(world, w);
        // The return value has to agree with the recorded Blit: true when a picture was presented,
        // false otherwise.
        EXPECT_EQ(world.step(s.render, false), s.presented);
        EXPECT_EQ(count(recording(w), "Blit"), s.presented ? 1 : 0);
        EXPECT_EQ(count(recording(w), "SceneBegin"), s.presented ? 1 : 0);
    }
    EXPECT_FALSE(world.getinitialised()) << "the bar draws nothing of the world";
}

// One step draws and one does not, so two calls mean that the callback does not depend on drawing.
TEST_F(WorldStep, TheLoopCallbackHearsItsDataOnceAStep) {
    int data = 0;
    g_loop_calls = 0;
    world.setloopcallback(&count_loop, &data);
    world.step(false, false);
    world.step(true, false);
    EXPECT_EQ(g_loop_calls, 2);
    EXPECT_EQ(g_loop_data, &data);
}

// ---- sounds ----

TEST_F(WorldStep, SoundsWaitBehindOneThatNeverGetsReadyWhileTheOthersPlay) {
    // The three sounds enter the initialising queue in this order, which decides who waits: the
    // first gets through, the second blocks and the third stays behind it.
    std::vector<CTvx_Sound*> sounds;
    for (const char* f : {"a.wav", "never.wav", "c.wav"}) {
        auto* s = new CTvx_Sound(f);
        s->SetFilename(f);
        world.getsounds()->Add(s);
        sounds.push_back(s);
        world.soundruntime().asyninit(s);
    }
    // Has to come before the first step, since that is when the queue is worked.
    script.set_ready("never.wav", false);
    world.soundruntime().asynplaysound(sounds[0]);
    for (int i = 0; i < 3; ++i) world.step(i == 1, false);
    EXPECT_TRUE(sounds[0]->IsPlaying());
    EXPECT_FALSE(sounds[1]->IsInitialised());
    EXPECT_FALSE(sounds[2]->IsInitialised()) << "waits behind the sound that is not ready";
    int polls = 0;
    // The comparison yields 0 or 1, so the sum counts matching log lines. Three polls in three
    // steps mean that the sound is already polled in the step that starts it.
    for (const std::string& line : script.log()) polls += line == "step a.wav";
    EXPECT_EQ(polls, 3) << "one poll of the playing sound per step";
}

// ---- drawing and presenting ----

TEST_F(WorldStep, ADrawingStepDrawsAndPresentsEveryWindowInOrder) {
    // Not settle(): this test wants the first drawing step itself, with its SetRenderSize, and
    // drops just what creating the windows recorded.
    clear();
    world.setdrawcallback(&record_view);
    EXPECT_TRUE(world.step(true, false));
    for (SWwindow* w : {first, second}) {
        const auto* m = recording(w);
        std::vector<std::string> ops;
        for (const auto& c : m->calls) ops.push_back(c.op);
        // The first step sizes the window, then draws the single eye and presents it.
        const std::vector<std::string> expected = {"SetRenderSize", "Clear",    "SetDestination",
                                                   "SceneBegin",    "SceneEnd", "Blit"};
        EXPECT_EQ(ops, expected);
    }
    // One entry per window, in the order the windows were created.
    EXPECT_EQ(g_drawn_views, (std::vector<CTvx_View*>{first->getview(), second->getview()}));
    EXPECT_EQ(first->getswview()->getwidth(), 64);
    EXPECT_EQ(second->getswview()->getheight(), 32);
}

TEST_F(WorldStep, AStepThatDoesNotDrawTouchesNoWindow) {
    settle();
    // Forcing is asked for but drawing is not; the force argument has no effect by itself.
    EXPECT_FALSE(world.step(false, true));
    EXPECT_TRUE(recording(first)->calls.empty());
    EXPECT_TRUE(recording(second)->calls.empty());
}

TEST_F(WorldStep, ADisabledWindowIsLeftOut) {
    settle();
    first->enable(false);
    // Still true, because the second window presents; one presented window is enough for the
    // result.
    EXPECT_TRUE(world.step(true, false));
    EXPECT_EQ(blits(), (Counts{0, 1}));
    EXPECT_TRUE(recording(first)->calls.empty());
}

TEST_F(WorldStep, AFailedSceneStopsPresentingForTheRestOfTheStepAndResizesTheFirstWindowNext) {
    // With both windows sized beforehand, a SetRenderSize further down can only come from the
    // resize that the failure forces.
    settle();
    world.setdrawcallback(&record_view);
    recording(first)->scene_begin_fails = true;
    // Nothing was presented, so the result is false, although the second window's scene did begin.
    EXPECT_FALSE(world.step(true, false));
    EXPECT_EQ(blits(), (Counts{0, 0}));
    EXPECT_EQ(count(recording(second), "SceneBegin"), 1) << "the second window is still drawn";
    EXPECT_EQ(count(recording(first), "SceneEnd"), 0) << "no end for a scene that did not begin";
    // The draw callback stays silent for both windows here, unlike with a frozen picture, where it
    // is called though nothing is drawn.
    EXPECT_TRUE(g_drawn_views.empty());
    EXPECT_TRUE(recording(second)->calls_of("SetRenderSize").empty()) << "not resized in the failing step";

    recording(first)->scene_begin_fails = false;
    clear();
    EXPECT_TRUE(world.step(true, false));
    EXPECT_EQ(recording(first)->calls_of("SetRenderSize"), (std::vector<tvxtest::WindowManagerCall>{{"SetRenderSize", 64, 48}}))
        << "the same size again: only a forced resize asks for it";
    EXPECT_TRUE(recording(second)->calls_of("SetRenderSize").empty());
    EXPECT_EQ(blits(), (Counts{1, 1}));
}

// The first window comes earlier in the step and has presented by the time the second fails, so a
// failure works forwards and not backwards.
TEST_F(WorldStep, AFailingSecondWindowStillLetsTheFirstPresent) {
    settle();
    recording(second)->scene_begin_fails = true;
    EXPECT_TRUE(world.step(true, false));
    EXPECT_EQ(blits(), (Counts{1, 0}));
}

TEST_F(WorldStep, AFrozenPictureIsNotDrawnButTheDrawCallbackStillHearsEachWindow) {
    freeze();
    world.setdrawcallback(&record_view);
    // False means that nothing was presented, even though the callback below was called for both
    // windows.
    EXPECT_FALSE(world.step(true, false));
    EXPECT_EQ(count(recording(first), "Clear") + count(recording(second), "Clear"), 0);
    EXPECT_EQ(blits(), (Counts{0, 0}));
    EXPECT_EQ(g_drawn_views, (std::vector<CTvx_View*>{first->getview(), second->getview()}));
}

TEST_F(WorldStep, AForcedStepDrawsAFrozenPicture) {
    freeze();
    // Forcing draws once and leaves the anti-aliasing state alone, so the next plain step would
    // find the picture frozen again.
    EXPECT_TRUE(world.step(true, true));
    EXPECT_EQ(blits(), (Counts{1, 1}));
    EXPECT_TRUE(world.windows().isantialiasingfrozen(true, false, false)) << "still finished afterwards";
}

// Which window gets how many change requests, and the presents expected in each following step;
// the length of the list sets how many steps are run.
struct ChangeCase {
    const char* name;
    int window;   // 0 first, 1 second
    int changes;  // raised before the steps
    std::vector<Counts> blits;  // per step: presents of the first and the second window
};

// A drawing step uses up one change. Two on the first window run 2, 1, 0, so both windows present
// in two steps and rest in the third. One on the second window lasts a single step and never
// reaches back to the first.
const ChangeCase kChangeCases[] = {
    {"TwoOnTheFirstWindowForceBothForTwoSteps", 0, 2, {{1, 1}, {1, 1}, {0, 0}}},
    {"OneOnTheSecondWindowLeavesTheFirstFrozen", 1, 1, {{0, 1}, {0, 0}}},
};

class WorldStepChanges : public WorldStep, public testing::WithParamInterface<ChangeCase> {};

TEST_P(WorldStepChanges, ForceTheirWindowAndTheWindowsAfterIt) {
    const ChangeCase& c = GetParam();
    freeze();
    SWwindow* w = c.window == 0 ? first : second;
    for (int i = 0; i < c.changes; ++i) w->refresh();
    for (size_t s = 0; s < c.blits.size(); ++s) {
        // The counts must belong to one step, so the recordings are emptied before each.
        clear();
        world.step(true, false);
        EXPECT_EQ(blits(), c.blits[s]) << "step " << s;
        // SetRedraw goes with a used-up change: with two changes it is recorded in steps 0 and 1
        // and no longer in step 2.
        EXPECT_EQ(count(recording(w), "SetRedraw"), s < size_t(c.changes) ? 1 : 0) << "step " << s;
    }
    EXPECT_EQ(w->getchanges(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldStepChanges, testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& i) { return std::string(i.param.name); });

// ---- the end of a load ----

struct LoadEndCase {
    const char* name;
    // Per step: whether the clone manager is shaken / doomed before it, and whether it draws.
    struct Step {
        bool shake;
        bool doom;
        bool render;
    };
    // Run in order on one world. A closing step with neither mark set shows that the host's signal
    // is not repeated once the load has ended.
    std::vector<Step> steps;
    bool manager_left;    // the clone manager still there
    int can_start_calls;  // SimulationCanStart heard
};

// Shaking alone keeps the manager and sends no signal; dooming removes it and brings the one
// signal. Both marks in a step that does not draw have no effect yet.
const LoadEndCase kLoadEndCases[] = {
    {"ShakenThenDoomed", {{true, false, true}, {false, true, true}, {false, false, true}}, false, 1},
    {"BothInOneStep", {{true, true, true}, {false, false, true}}, false, 1},
    {"ShakenOnly", {{true, false, true}}, true, 0},
    {"NotInAStepThatDoesNotDraw", {{true, true, false}}, true, 0},
};

class WorldStepLoadEnd : public WorldStep, public testing::WithParamInterface<LoadEndCase> {};

TEST_P(WorldStepLoadEnd, FinishesInTwoPhasesAndSignalsTheHostOnce) {
    const LoadEndCase& c = GetParam();
    // Beginning a load is what gives the world its clone manager; the assertion below relies on
    // it.
    world.begindownload(0);
    // The loaders raise the flag as soon as the file's interactivity block arrives.
    world.setinitialised();
    CTvx_CloneManager* clones = world.getclonemanager();
    ASSERT_NE(clones, nullptr);
    for (const auto& s : c.steps) {
        if (s.shake) clones->Shake();
        if (s.doom) clones->Doom();
        world.step(s.render, false);
    }
    // Checked after the last step, so the table states the end result and not the step in which
    // the manager went.
    EXPECT_EQ(world.getclonemanager() != nullptr, c.manager_left);
    EXPECT_TRUE(world.getinitialised());
    int calls = 0;
    for (const std::string& op : world.ops()) calls += op == "SimulationCanStart";
    EXPECT_EQ(calls, c.can_start_calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldStepLoadEnd, testing::ValuesIn(kLoadEndCases),
                         [](const testing::TestParamInfo<LoadEndCase>& i) { return std::string(i.param.name); });

// ---- the running simulation ----

TEST_F(WorldStep, AStopCompletesOnlyInTheNextDrawingStepAndStopsTheSounds) {
    auto* s = new CTvx_Sound("a.wav");
    s->SetFilename("a.wav");
    world.getsounds()->Add(s);
    world.setsimulationstatus(true, false);
    world.soundruntime().asynplaysound(s);
    // The play request waits in a queue, and a step without drawing is enough to start the sound.
    world.step(false, false);
    ASSERT_TRUE(s->IsPlaying());
    world.setsimulationstatus(false, false);
    // Two steps rather than one, to show that the stop stays pending for as long as nothing is
    // drawn.
    for (int i = 0; i < 2; ++i) {
        world.step(false, false);
        EXPECT_TRUE(world.getsimulationstatus()) << "a step that does not draw leaves the stop pending";
        EXPECT_TRUE(world.events().getstoppending());
        EXPECT_TRUE(s->IsPlaying());
    }
    world.step(true, false);
    EXPECT_FALSE(world.getsimulationstatus());
    EXPECT_FALSE(world.events().getstoppending());
    EXPECT_FALSE(world.events().getstarttrigger());
    EXPECT_FALSE(s->IsPlaying());
}

// No step runs between the three calls, so the stop is still pending when the second start arrives
// and withdraws it. The drawing step, which would have completed the stop, then finds nothing to
// do.
TEST_F(WorldStep, AStartDuringAPendingStopKeepsRunning) {
    world.setsimulationstatus(true, false);
    world.setsimulationstatus(false, false);
    world.setsimulationstatus(true, false);
    world.step(true, false);
    EXPECT_TRUE(world.getsimulationstatus());
    EXPECT_FALSE(world.events().getstoppending());
}

TEST_F(WorldStep, ReleasingTheSoundsEmptiesTheListAndTheQueuesButKeepsTheList) {
    std::vector<CTvx_Sound*> sounds;
    for (const char* f : {"a.wav", "b.wav"}) {
        auto* s = new CTvx_Sound(f);
        s->SetFilename(f);
        world.getsounds()->Add(s);
        sounds.push_back(s);
    }
    world.setsimulationstatus(true, false);
    world.soundruntime().asynplaysound(sounds[0]);
    // Gets the first sound playing, so the release meets a playing sound as well as one that is
    // merely in the list.
    world.step(true, false);
    // The second argument asks for the sounds to be released along with the stop.
    world.setsimulationstatus(false, true);
    world.step(false, false);  // the release does not wait for the stop to complete
    CTvx_Sounds* list = world.getsounds();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetFirst(), nullptr);
    EXPECT_EQ(list->GetFirstPlaying(), nullptr);
    for (SWlist* q : {world.soundruntime().getinitqueue(), world.soundruntime().getplayqueue(), world.soundruntime().getstopqueue(), world.soundruntime().getremovequeue()})
        EXPECT_EQ(q->getfirst(), nullptr);
    EXPECT_EQ(script.player("a.wav"), nullptr) << "stopped and destroyed";

    // The stop itself still needs a drawing step; the sounds were already gone before it.
    world.step(true, false);
    ASSERT_FALSE(world.getsimulationstatus());

    // The list serves sounds that come afterwards.
    script.clear_log();
    auto* later = new CTvx_Sound("c.wav");
    later->SetFilename("c.wav");
    list->Add(later);
    // If the release request were still standing, the next step would take this sound away too.
    world.soundruntime().asynplaysound(later);
    world.step(true, false);
    EXPECT_EQ(world.getsounds(), list);
    EXPECT_EQ(list->GetFirst(), later);
    EXPECT_TRUE(later->IsPlaying()) << "released once, not at every step";
}

TEST_F(WorldStep, TheHoverTestRunsWhileRunningAtMostOncePerInterval) {
    // Counts and then empties the world's record, so each check covers just the steps since the
    // previous one.
    auto hovers = [&] {
        int n = 0;
        for (const std::string& op : world.ops()) n += op == "SetInteractiveCursor";
        world.clear();
        return n;
    };
    world.step(true, false);
    // More than a full interval, so the zero that follows is due to the simulation not running and
    // not to the time.
    clock.advance(100);
    world.step(true, false);
    EXPECT_EQ(hovers(), 0) << "not running";
    world.setsimulationstatus(true, false);
    world.step(true, false);
    EXPECT_EQ(hovers(), 0) << "the interval starts with the simulation";
    // 65 ms is one short of the interval; the further millisecond below makes 66 and the test
    // runs.
    clock.advance(65);
    world.step(true, false);
    EXPECT_EQ(hovers(), 0);
    clock.advance(1);
    world.step(true, false);
    EXPECT_EQ(hovers(), 1) << "66 ms";
    world.step(false, false);
    clock.advance(66);
    world.step(false, false);
    EXPECT_EQ(hovers(), 0) << "not in steps that do not draw";
    // No time has passed since the last step: the interval had run out during a step that did not
    // draw, and the hover test stays due until one does.
    world.step(true, false);
    EXPECT_EQ(hovers(), 1);
    clock.advance(66);
    // The interval has run out again, so it is the pending stop that holds the hover test back in
    // this drawing step.
    world.setsimulationstatus(false, false);
    world.step(true, false);
    EXPECT_EQ(hovers(), 0) << "not while a stop is pending";
}

// Starting takes the shake and a drawing step: the first step does not draw and starts nothing,
// the second does. Dooming, which removes the manager, is not needed for it.
TEST_F(WorldStep, AnAutoplayWorldStartsWhenItsClonesAreResolved) {
    world.setautoplay(true);
    world.begindownload(0);
    world.setinitialised();
    world.getclonemanager()->Shake();
    world.step(false, false);
    EXPECT_FALSE(world.getsimulationstatus());
    world.step(true, false);
    EXPECT_TRUE(world.getsimulationstatus());
    EXPECT_TRUE(world.getclonemanager() != nullptr) << "not doomed yet";
}

}  // namespace
