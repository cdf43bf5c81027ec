// The player's pointer operations on a current world, driven with explicit times: the busy cursor
// before the start, presses that queue clicks on objects that react to them and choose the
// cursor, releases, the trackball channels, the arcball drag and the mouse devices.
#include "anim/channels/MotionTrackball.h"
#include "support/plugin/PointerPage.h"
#include "support/TestNames.h"
#include "nodes/Movable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using namespace tvxtest;
using tvx::anim::kMouseLeft;
using tvx::anim::kMouseMiddle;
using tvx::anim::kMouseNone;
using tvx::anim::kMouseRight;

namespace {

using Codes = std::vector<int32_t>;
using Clicks = std::vector<std::vector<int32_t>>;

// ---- before the start ----

enum class First { Move, Press, Release };

struct BusyCase {
    const char* label;
    First first;
    bool aborted;
    int32_t cursor;
    // The last pointer state the first event leaves: only a press records it.
    int32_t last_x, last_y;
    double last_time;
};

void PrintTo(const BusyCase& c, std::ostream* out) { *out << c.label; }

class BeforeTheStart : public testing::TestWithParam<BusyCase> {};

TEST_P(BeforeTheStart, OnlyTheFirstPointerEventShowsTheBusyCursor) {
    const BusyCase& c = GetParam();
    PlayerPage page;
    TestPlayer& p = page.player();
    if (c.aborted) p.LoadAbortedSignal();
    ASSERT_EQ(p.IsLoadAborted(), c.aborted);
    switch (c.first) {
        case First::Move: p.SetMousePosition(5, 6, kMouseLeft, 0, 300.0); break;
        case First::Press: p.SetMouseButtonDown(5, 6, kMouseLeft, 0, 300.0); break;
        case First::Release: p.SetMouseButtonUp(5, 6, kMouseLeft, 300.0); break;
    }
    p.SetMouseButtonDown(7, 8, kMouseRight, 0, 400.0);
    p.SetMousePosition(9, 9, kMouseRight, 0, 500.0);
    p.SetMouseButtonUp(9, 9, kMouseRight, 600.0);
    ASSERT_EQ(p.bag().natives.size(), 1u);
    EXPECT_EQ(p.bag().natives[0].code, c.cursor);
    EXPECT_TRUE(p.bag().natives[0].show) << "the first event has been seen";
    EXPECT_TRUE(p.IsMouseSeen());
    EXPECT_EQ(p.GetMouseButtons(), kMouseNone);
    EXPECT_EQ(p.GetLastMouseX(), c.last_x);
    EXPECT_EQ(p.GetLastMouseY(), c.last_y);
    EXPECT_EQ(p.GetLastMouseTime(), c.last_time);
    EXPECT_EQ(page.world().getclickqueue()->getfirst(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Player, BeforeTheStart,
                         testing::Values(BusyCase{"Move", First::Move, false, RvxCursorBusy, 0, 0, 0.0},
                                         BusyCase{"Press", First::Press, false, RvxCursorBusy, 5, 6, 300.0},
                                         BusyCase{"Release", First::Release, false, RvxCursorBusy, 0, 0, 0.0},
                                         BusyCase{"MoveAfterAbort", First::Move, true, RvxCursorBusyAfterAbort, 0, 0, 0.0},
                                         BusyCase{"PressAfterAbort", First::Press, true, RvxCursorBusyAfterAbort, 5, 6,
                                                  300.0}),
                         NameByLabel());

// ---- presses and releases ----

enum class Place { On, Off, Empty };

struct PressCase {
    const char* label;
    Place place;
    int32_t button;
    bool feedback;     // the feedback flag of "on"
    bool off_enabled;  // the initial status of the left-click event on "off"
    const char* pressed;  // the node kept as pressed, or none
    int32_t press_cursor;
    Clicks clicks;  // (button, x, y), in queue order
    int32_t release_cursor;
};

void PrintTo(const PressCase& c, std::ostream* out) { *out << c.label; }

int32_t x_of(Place p) { return p == Place::On ? kOnX : p == Place::Off ? kOffX : kEmptyX; }
int32_t y_of(Place p) { return p == Place::On ? kOnY : p == Place::Off ? kOffY : kEmptyY; }

class PressAndRelease : public testing::TestWithParam<PressCase> {};

TEST_P(PressAndRelease, QueueClicksForReactingNodesAndChooseTheCursor) {
    const PressCase& c = GetParam();
    PointerWorldOptions options;
    options.off_enabled = c.off_enabled;
    PointerPage s(options);
    ASSERT_NE(s.mesh("on"), nullptr);
    s.mesh("on")->setinteractivityfeedbackstatus(c.feedback);
    const int32_t x = x_of(c.place), y = y_of(c.place);

    s.player().SetMouseButtonDown(x, y, buttons(c.button), 0, 2000.0);
    EXPECT_EQ(s.bag().codes(), Codes{c.press_cursor});
    SWnode* pressed = s.player().GetPressedNode();
    EXPECT_STREQ(pressed ? pressed->getname() : nullptr, c.pressed);
    EXPECT_EQ(s.player().GetMouseButtons(), c.button);
    EXPECT_EQ(s.take_clicks(), c.clicks);

    s.forget();
    s.player().SetMouseButtonUp(x, y, buttons(c.button), 2100.0);
    EXPECT_EQ(s.bag().codes(), Codes{c.release_cursor});
    EXPECT_EQ(s.player().GetPressedNode(), nullptr);
    EXPECT_EQ(s.player().GetMouseButtons(), kMouseNone);
    EXPECT_EQ(s.take_clicks(), Clicks{}) << "a release queues nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Player, PressAndRelease,
    testing::Values(
        PressCase{"LeftOnAReactingMesh", Place::On, kMouseLeft, true, true, "on", RvxCursorPointPress,
                  {{kMouseLeft, kOnX, kOnY}}, RvxCursorPoint},
        PressCase{"LeftOnAMeshWithoutFeedback", Place::On, kMouseLeft, false, true, "on", RvxCursorArrow,
                  {{kMouseLeft, kOnX, kOnY}}, RvxCursorPoint},
        PressCase{"RightOnAReactingMesh", Place::On, kMouseRight, true, true, "on", RvxCursorPointPress,
                  {{kMouseRight, kOnX, kOnY}}, RvxCursorPoint},
        PressCase{"MiddleOnAReactingMesh", Place::On, kMouseMiddle, true, true, "on", RvxCursorPointPress,
                  {{kMouseMiddle, kOnX, kOnY}}, RvxCursorPoint},
        // Three buttons in one press: one click each, left, then right, then middle.
        PressCase{"ThreeButtonsAtOnce", Place::On, 7, true, true, "on", RvxCursorPointPress,
                  {{kMouseLeft, kOnX, kOnY}, {kMouseRight, kOnX, kOnY}, {kMouseMiddle, kOnX, kOnY}}, RvxCursorPoint},
        PressCase{"RightAndMiddleAtOnce", Place::On, 5, true, true, "on", RvxCursorPointPress,
                  {{kMouseRight, kOnX, kOnY}, {kMouseMiddle, kOnX, kOnY}}, RvxCursorPoint},
        PressCase{"LeftOnAMeshWithAnEnabledEvent", Place::Off, kMouseLeft, true, true, "off", RvxCursorPointPress,
                  {{kMouseLeft, kOffX, kOffY}}, RvxCursorPoint},
        PressCase{"LeftOnAMeshWhoseEventIsOff", Place::Off, kMouseLeft, true, false, nullptr, RvxCursorArrow, {},
                  RvxCursorArrow},
        // "off" has no right-click event.
        PressCase{"RightOnAMeshWithoutARightEvent", Place::Off, kMouseRight, true, true, nullptr, RvxCursorArrow, {},
                  RvxCursorArrow},
        PressCase{"LeftOnEmptySpace", Place::Empty, kMouseLeft, true, true, nullptr, RvxCursorArrow, {},
                  RvxCursorArrow}),
    NameByLabel());

TEST(PointerPress, APressOfAButtonAlreadyHeldIsIgnoredUntilItsRelease) {
    PointerPage s;
    s.player().SetMouseButtonDown(kOnX, kOnY, kMouseLeft, 0, 2000.0);
    ASSERT_EQ(s.take_clicks().size(), 1u);
    s.forget();
    s.player().SetMouseButtonDown(kOffX, kOffY, kMouseLeft, 0, 2050.0);
    EXPECT_TRUE(s.bag().natives.empty());
    EXPECT_EQ(s.take_clicks(), Clicks{});
    EXPECT_EQ(s.player().GetLastMouseX(), kOnX) << "the ignored press records nothing";
    EXPECT_EQ(s.player().GetLastMouseTime(), 2000.0);
    EXPECT_STREQ(s.player().GetPressedNode()->getname(), "on");

    // Another button still counts, and so does left once released.
    s.player().SetMouseButtonDown(kOnX, kOnY, kMouseRight, 0, 2100.0);
    EXPECT_EQ(s.take_clicks(), (Clicks{{kMouseRight, kOnX, kOnY}}));
    EXPECT_EQ(s.player().GetMouseButtons(), 3);
    s.player().SetMouseButtonUp(kOnX, kOnY, kMouseLeft, 2200.0);
    EXPECT_EQ(s.player().GetMouseButtons(), kMouseRight);
    s.player().SetMouseButtonDown(kOffX, kOffY, kMouseLeft, 0, 2300.0);
    EXPECT_EQ(s.take_clicks(), (Clicks{{kMouseLeft, kOffX, kOffY}}));
}

TEST(PointerRelease, AReleaseOfNoHeldButtonDoesNothing) {
    PointerPage s;
    CTvx_MouseDevice* device = s.add_mouse_device();
    s.player().SetMouseButtonDown(kOnX, kOnY, kMouseRight, 0, 2000.0);
    s.forget();
    s.player().SetMouseButtonUp(kOffX, kOffY, kMouseLeft, 2100.0);
    EXPECT_TRUE(s.bag().natives.empty());
    EXPECT_EQ(s.player().GetMouseButtons(), kMouseRight);
    EXPECT_NE(s.player().GetPressedNode(), nullptr) << "the right press keeps its node";
    EXPECT_EQ(s.player().GetLastMouseX(), kOnX);
    EXPECT_EQ(s.player().GetLastMouseTime(), 2000.0);
    EXPECT_EQ(device->x, kOnX) << "the devices hear nothing either";
}

// The release keeps a node only when it reacts to the buttons released, whatever the press hit.
TEST(PointerRelease, TheCursorTellsWhetherTheNodeUnderTheReleaseReactsToIt) {
    struct Case {
        const char* label;
        int32_t press_x, press_y, button, release_x, release_y;
        int32_t cursor;
    };
    const Case cases[] = {
        {"PressedOnEmptyReleasedOnTheMesh", kEmptyX, kEmptyY, kMouseLeft, kOnX, kOnY, RvxCursorPoint},
        {"PressedOnTheMeshReleasedOnEmpty", kOnX, kOnY, kMouseLeft, kEmptyX, kEmptyY, RvxCursorArrow},
        {"RightReleasedOverAMeshWithoutARightEvent", kOnX, kOnY, kMouseRight, kOffX, kOffY, RvxCursorArrow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PointerPage s;
        s.player().SetMouseButtonDown(c.press_x, c.press_y, buttons(c.button), 0, 2000.0);
        s.forget();
        s.player().SetMouseButtonUp(c.release_x, c.release_y, buttons(c.button), 2100.0);
        EXPECT_EQ(s.bag().codes(), Codes{c.cursor});
        EXPECT_EQ(s.player().GetPressedNode(), nullptr);
        EXPECT_EQ(s.player().GetLastMouseX(), c.release_x);
        EXPECT_EQ(s.player().GetLastMouseY(), c.release_y);
        EXPECT_EQ(s.player().GetLastMouseTime(), 2100.0);
    }
}

TEST(PointerPress, WithoutAWindowNoNodeIsFound) {
    PointerPage s({}, false);
    ASSERT_EQ(s.player().GetCurrentWindow(), nullptr);
    auto* trackball = new CTvx_MotionTrackball();
    s.world().getmotionchannels()->add(trackball);
    s.player().SetMouseButtonDown(kOnX, kOnY, kMouseLeft, 0, 2000.0);
    EXPECT_EQ(s.bag().codes(), Codes{RvxCursorArrow});
    EXPECT_EQ(s.player().GetPressedNode(), nullptr);
    EXPECT_EQ(s.take_clicks(), Clicks{});
    EXPECT_EQ(trackball->GetPressX(), kOnX) << "the trackball still hears the left press";
    s.forget();
    s.player().SetMouseButtonUp(kOnX, kOnY, kMouseLeft, 2100.0);
    EXPECT_EQ(s.bag().codes(), Codes{RvxCursorArrow});
}

// A hotspot under the root takes the hit from the mesh that wears its texture. It reacts to a
// click like any node, but only meshes carry the feedback flag: the cursor stays the arrow.
TEST(PointerPress, AHotspotReactsButShowsNoPressFeedback) {
    PointerWorldOptions options;
    options.hotspot = true;
    PointerPage s(options);
    SWnode* spot = s.world().getrootnode()->findbyname("spot");
    ASSERT_NE(spot, nullptr);
    ASSERT_TRUE(spot->gettype() & tvx::nodes::kNodeHotspot);
    ASSERT_EQ(spot->getparent(), s.world().getrootnode());

    s.player().SetMouseButtonDown(kOffX, kOffY, kMouseLeft, 0, 2000.0);
    EXPECT_EQ(s.player().GetPressedNode(), spot);
    EXPECT_EQ(s.bag().codes(), Codes{RvxCursorArrow});
    EXPECT_EQ(s.take_clicks(), (Clicks{{kMouseLeft, kOffX, kOffY}}));
    s.forget();
    s.player().SetMouseButtonUp(kOffX, kOffY, kMouseLeft, 2010.0);
    EXPECT_EQ(s.bag().codes(), Codes{RvxCursorPoint}) << "the release tells only that the node reacts";
    s.forget();
    s.player().SetMousePosition(kOffX, kOffY, kMouseNone, 0, 2020.0);
    s.player().PostRenderWorld();
    EXPECT_EQ(s.bag().codes(), Codes{RvxCursorArrow});
}

// ---- the trackball channels ----

// A trackball that hears a release after a drag spins on: that is how a release shows.
struct TrackballPage : PointerPage {
    CTvx_MotionTrackball* trackball = new CTvx_MotionTrackball();
    TrackballPage() {
        world().getmotionchannels()->add(trackball);
        trackball->Play();
    }
    // A drag to the left with the given buttons held, away from any press position.
    void drag(int32_t held, double time) {
        player().SetMousePosition(40, 30, buttons(held), 0, time);
        player().SetMousePosition(20, 30, buttons(held), 0, time + 10.0);
    }
};

TEST(PointerTrackball, ALeftPressOnEmptySpaceStartsTheDragAndItsReleaseTheSpin) {
    TrackballPage s;
    s.player().SetMouseButtonDown(kEmptyX, kEmptyY, kMouseLeft, 0, 2000.0);
    EXPECT_EQ(s.trackball->GetPressX(), kEmptyX);
    EXPECT_EQ(s.trackball->GetPressY(), kEmptyY);
    EXPECT_TRUE(s.player().IsTrackballDrag());
    s.drag(kMouseLeft, 2010.0);
    EXPECT_FALSE(s.trackball->IsSpinning());
    s.player().SetMouseButtonUp(20, 30, kMouseLeft, 2030.0);
    EXPECT_TRUE(s.trackball->IsSpinning());
    EXPECT_FALSE(s.player().IsTrackballDrag());
}

TEST(PointerTrackball, OnlyAPressOfTheLeftButtonAloneReachesTheChannels) {
    for (const int32_t press : {int32_t(kMouseRight), int32_t(kMouseMiddle), 3}) {
        SCOPED_TRACE(press);
        TrackballPage s;
        s.player().SetMouseButtonDown(kEmptyX, kEmptyY, buttons(press), 0, 2000.0);
        EXPECT_EQ(s.trackball->GetPressX(), 0) << "no press heard";
    }
}

// The drag flag starts set: the first left release after the start reaches the channels even
// though they never heard its press; a later one without a heard press does not.
TEST(PointerTrackball, TheFirstLeftReleaseReachesTheChannelsWithoutTheirPress) {
    TrackballPage s;
    ASSERT_TRUE(s.player().IsTrackballDrag());
    s.player().SetMouseButtonDown(kEmptyX, kEmptyY, buttons(3), 0, 2000.0);
    s.drag(3, 2010.0);
    s.player().SetMouseButtonUp(20, 30, kMouseLeft, 2030.0);
    EXPECT_TRUE(s.trackball->IsSpinning());
    EXPECT_FALSE(s.player().IsTrackballDrag());

    s.player().SetMouseButtonUp(20, 30, kMouseRight, 2040.0);
    s.player().SetMouseButtonDown(kEmptyX, kEmptyY, kMouseLeft, 0, 2050.0);  // stops the spin
    ASSERT_FALSE(s.trackball->IsSpinning());
    s.player().SetMouseButtonUp(kEmptyX, kEmptyY, kMouseLeft, 2060.0);
    s.player().SetMouseButtonDown(kEmptyX, kEmptyY, buttons(3), 0, 2100.0);
    s.drag(3, 2110.0);
    s.player().SetMouseButtonUp(20, 30, kMouseLeft, 2130.0);
    EXPECT_FALSE(s.trackball->IsSpinning()) << "the flag was cleared by the release before";
}

// The player hands its pointer events to the world: a left press on a reacting mesh queues its
// click and starts the trackball's drag there, the drag and the release through the player turn
// the trackball and set it spinning, and the next drawn frame hits the queued click once.
TEST(PointerTrackball, APressDragAndReleaseReachTheWorldWhoseNextFrameHitsTheClickOnce) {
    TrackballPage s;
    SWnode* on = s.mesh("on");
    s.player().SetMouseButtonDown(kOnX, kOnY, kMouseLeft, 0, 2000.0);
    EXPECT_EQ(s.trackball->GetPressX(), kOnX);
    EXPECT_EQ(s.trackball->GetPressY(), kOnY);
    s.drag(kMouseLeft, 2010.0);
    s.player().SetMouseButtonUp(20, 30, kMouseLeft, 2030.0);
    EXPECT_TRUE(s.trackball->IsSpinning());
    EXPECT_EQ(s.world().gethit(), nullptr) << "no frame has been drawn since the press";

    s.world().step(true, false);
    EXPECT_EQ(s.world().events().gethitbutton(), kMouseLeft);
    EXPECT_EQ(s.world().gethit(), on);
    EXPECT_EQ(s.world().gethit(), nullptr);
    EXPECT_EQ(s.world().getclickqueue()->getfirst(), nullptr);
    s.world().step(true, false);
    EXPECT_EQ(s.world().gethit(), nullptr) << "the click was hit once";
}

// ---- pointer moves ----

TEST(PointerMove, StoresTheHoverPositionAndTheLastPointerState) {
    PointerPage s;
    s.player().SetMousePosition(17, 23, kMouseNone, 0, 2500.0);
    EXPECT_EQ(s.world().gethoverx(), 17);
    EXPECT_EQ(s.world().gethovery(), 23);
    EXPECT_EQ(s.player().GetLastMouseX(), 17);
    EXPECT_EQ(s.player().GetLastMouseY(), 23);
    EXPECT_EQ(s.player().GetLastMouseTime(), 2500.0);
    EXPECT_TRUE(s.player().IsMouseSeen());
    EXPECT_EQ(s.world().getlastmousewindow(), nullptr) << "no button, no drag";
    EXPECT_FALSE(s.world().getarcballmoved());
}

// The arcball drags with one button of the mask: left before right before middle. The default
// action maps left to the virtual sphere (a rotation), right to a push along z and middle to a
// pan in x and y, so the target's pending step shows which button dragged.
TEST(PointerMove, TheArcballDragsWithLeftThenRightThenMiddle) {
    enum class Step { Rotation, AlongZ, InPlane };
    struct Case {
        const char* label;
        int32_t held;
        Step step;
    };
    const Case cases[] = {
        {"Left", kMouseLeft, Step::Rotation},
        {"LeftAndRight", 3, Step::Rotation},
        {"LeftAndMiddle", 6, Step::Rotation},
        {"Right", kMouseRight, Step::AlongZ},
        {"RightAndMiddle", 5, Step::AlongZ},
        {"Middle", kMouseMiddle, Step::InPlane},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PointerPage s;
        auto* target = dynamic_cast<SWmovable*>(s.mesh("on"));
        ASSERT_NE(target, nullptr);
        s.world().setarcball(true);
        s.world().setarcballtarget(target);
        s.player().SetMousePosition(30, 30, kMouseNone, 0, 2000.0);
        s.player().SetMousePosition(20, 40, buttons(c.held), 0, 2010.0);
        EXPECT_EQ(s.world().getlastmousewindow(), s.window);
        EXPECT_TRUE(s.world().getarcballmoved());
        ASSERT_TRUE(target->getarcball());
        const CTvx_Matrix& m = target->getarcballmatrix();
        const bool turned = m(0, 0) != 1.0f || m(1, 1) != 1.0f;
        const bool moved_z = m(2, 3) != 0.0f;
        const bool moved_xy = m(0, 3) != 0.0f || m(1, 3) != 0.0f;
        EXPECT_EQ(turned, c.step == Step::Rotation);
        EXPECT_EQ(moved_z, c.step == Step::AlongZ);
        EXPECT_EQ(moved_xy, c.step == Step::InPlane);
    }
}

TEST(PointerMove, TheTrackballChannelsHearTheDragStep) {
    TrackballPage s;
    s.player().SetMousePosition(40, 30, kMouseMiddle, 0, 2000.0);
    const CTvx_Matrix before = s.trackball->GetStep();
    // dx = 40 - 20 = 20 pixels with the middle button: the default middle mode pans in x.
    s.player().SetMousePosition(20, 30, kMouseMiddle, 0, 2010.0);
    EXPECT_NE(s.trackball->GetStep()(0, 3), before(0, 3));
}

// Every mouse device takes the position and the buttons the player holds after each event.
TEST(PointerDevices, TakeThePositionAndTheHeldButtons) {
    PointerPage s;
    CTvx_MouseDevice* a = s.add_mouse_device();
    CTvx_MouseDevice* b = s.add_mouse_device();
    struct Step {
        const char* label;
        void (*act)(TestPlayer& p);
        int32_t x, y, buttons;
    };
    const Step steps[] = {
        {"Move", [](TestPlayer& p) { p.SetMousePosition(3, 4, kMouseNone, 0, 2000.0); }, 3, 4, 0},
        {"PressLeft", [](TestPlayer& p) { p.SetMouseButtonDown(5, 6, kMouseLeft, 0, 2010.0); }, 5, 6, 2},
        {"PressRight", [](TestPlayer& p) { p.SetMouseButtonDown(7, 8, kMouseRight, 0, 2020.0); }, 7, 8, 3},
        {"DragWithAStaleMask", [](TestPlayer& p) { p.SetMousePosition(9, 10, kMouseRight, 0, 2030.0); }, 9, 10, 3},
        {"ReleaseLeft", [](TestPlayer& p) { p.SetMouseButtonUp(11, 12, kMouseLeft, 2040.0); }, 11, 12, 1},
        {"ReleaseRight", [](TestPlayer& p) { p.SetMouseButtonUp(13, 14, kMouseRight, 2050.0); }, 13, 14, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        step.act(s.player());
        for (const CTvx_MouseDevice* d : {a, b}) {
            EXPECT_EQ(d->x, step.x);
            EXPECT_EQ(d->y, step.y);
            EXPECT_EQ(d->buttons, step.buttons);
        }
    }
}

// A position beyond the range of window pixels is pinned to it for the hit test, never wrapped
// onto a pixel of the window: 65536 + kOnX would wrap onto "on".
TEST(PointerPress, AFarPositionNeverWrapsOntoAPixel) {
    PointerPage s;
    s.player().SetMouseButtonDown(65536 + kOnX, 65536 + kOnY, kMouseLeft, 0, 2000.0);
    EXPECT_EQ(s.player().GetPressedNode(), nullptr);
    EXPECT_EQ(s.bag().codes(), Codes{RvxCursorArrow});
}

}  // namespace
