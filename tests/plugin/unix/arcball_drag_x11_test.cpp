// A drag through the X layer turns a world's trackball as far as the pointer went, whether the
// host sends every motion or its widget asks for motion hints, which the server answers with one
// motion event until the plug-in asks where the pointer is; and moves with no button held, which
// a widget that asks for all pointer motion passes on, turn nothing after it.
#include <gtest/gtest.h>

#include "nodes/Movable.h"
#include "plugin/player/HostWorld.h"
#include "support/anim/ChannelRecords.h"
#include "support/world/ClickableWorld.h"
#include "support/plugin/HostedPlugin.h"
#include "support/fileformat/MathExpect.h"
#include "support/anim/MotionRecords.h"
#include "support/anim/TrackballRecords.h"
#include "world/core/World.h"

#include <cmath>
#include <string>

using namespace tvxtest;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The drag: from the window's empty top-left corner, three steps of 10 pixels down.
constexpr int kX = 2, kFromY = 2, kStep = 10, kSteps = 3;
// Ticks between the steps, so that each step is a motion of its own.
constexpr uint64_t kTicksPerStep = 3;

// A move holds the left button unless told otherwise.
tvx::host::ScriptCommand pointer(tvx::host::ScriptVerb verb, int x, int y, unsigned held = Button1Mask) {
    tvx::host::ScriptCommand c;
    c.verb = verb;
    c.button = 1;
    c.x = x;
    c.y = y;
    c.buttons = verb == tvx::host::ScriptVerb::MovePointer ? held : 0;
    return c;
}

// Hosts the trackball world (the left button turns about x by dy / 1000 turns, and stops with the
// release), waits until it runs, clicks the triangle so that its trackball starts, and presses and
// drags the pointer kSteps steps down without letting go. Answers the triangle, or null after a
// failure that the test has been told of.
SWmovable* start_drag(HostedPlugin& h) {
    TrackballParams params;
    params.modes = {0, 6, 7};
    params.spin_enabled = 0;
    const Bytes ball = ChannelRecord().record(tag("7443"), trackball_params_body(params)).end().bytes();
    // The hint run moves the server's own pointer, and any run's window takes the motion of a
    // pointer that another test moves: each runs on a server of its own.
    h.headless = true;
    if (h.start(animated_world(AnimatedAction::kArcball, 0, mebk_payload({}), ball)) != tvx::host::kExitSuccess) {
        ADD_FAILURE() << "the host did not start";
        return nullptr;
    }
    if (!h.turn_until([&] { return h.running(); })) {
        ADD_FAILURE() << "the world did not start";
        return nullptr;
    }
    auto* tri = dynamic_cast<SWmovable*>(h.player()->GetWorld()->getrootnode()->findbyname("tri"));
    if (!tri) {
        ADD_FAILURE() << "no triangle";
        return nullptr;
    }
    tvx::host::HostBrowser& host = h.host();
    host.run_command(pointer(tvx::host::ScriptVerb::PressButton, 32, 24));
    host.run_command(pointer(tvx::host::ScriptVerb::ReleaseButton, 32, 24));
    bool ticked = h.ticks(20);
    host.run_command(pointer(tvx::host::ScriptVerb::PressButton, kX, kFromY));
    ticked = h.ticks(kTicksPerStep) && ticked;
    for (int i = 1; i <= kSteps; ++i) {
        host.run_command(pointer(tvx::host::ScriptVerb::MovePointer, kX, kFromY + i * kStep));
        ticked = h.ticks(kTicksPerStep) && ticked;
    }
    if (!ticked) {
        ADD_FAILURE() << "the host stopped ticking";
        return nullptr;
    }
    return tri;
}

class ArcballDragX11 : public ::testing::TestWithParam<bool> {};

TEST_P(ArcballDragX11, TurnsTheTrackballAsFarAsThePointerWent) {
    TVX_REQUIRE_HOST_DISPLAY();
    HostedPlugin h;
    h.motion_hints = GetParam();
    SWmovable* tri = start_drag(h);
    ASSERT_NE(tri, nullptr);
    tvx::host::HostBrowser& host = h.host();
    host.run_command(pointer(tvx::host::ScriptVerb::ReleaseButton, kX, kFromY + kSteps * kStep));
    ASSERT_TRUE(h.ticks(10));

    // 30 pixels are 0.03 turns about x: the node's y axis leans by that angle out of the plane.
    const double angle = kTwoPi * kSteps * kStep / 1000.0;
    const CTvx_Vector y = apply_point(tri->gettransform(), CTvx_Vector(0, 1, 0));
    EXPECT_NEAR(y.x, 0.0, 1e-4);
    EXPECT_NEAR(y.y, std::cos(angle), 1e-4);
    EXPECT_NEAR(std::fabs(y.z), std::sin(angle), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Delivery, ArcballDragX11, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "MotionHints" : "PlainMotion"); });

// How the drag ends before the pointer moves on with no button held.
enum class DragEnd {
    kReleaseInside,   // released where the drag ended
    kReleaseOutside,  // released beyond the window's right edge: the grab brings it all the same
    kReleaseNotSeen,  // let go where this handler never heard of it: the next motion's state tells
};

struct NoButtonCase {
    const char* label;
    bool hints;
    DragEnd end;
};

class NoButtonMovesX11 : public ::testing::TestWithParam<NoButtonCase> {};

// A widget that asks for all pointer motion hands the plug-in's handler every motion, also with
// no button held: after the drag, such moves turn nothing, however the drag ended.
TEST_P(NoButtonMovesX11, TurnNothingAfterADrag) {
    TVX_REQUIRE_HOST_DISPLAY();
    const NoButtonCase& c = GetParam();
    HostedPlugin h;
    h.motion_hints = c.hints;
    h.widget_motion_all = true;
    SWmovable* tri = start_drag(h);
    ASSERT_NE(tri, nullptr);
    tvx::host::HostBrowser& host = h.host();
    const int end_y = kFromY + kSteps * kStep;
    if (c.end == DragEnd::kReleaseInside) host.run_command(pointer(tvx::host::ScriptVerb::ReleaseButton, kX, end_y));
    if (c.end == DragEnd::kReleaseOutside) host.run_command(pointer(tvx::host::ScriptVerb::ReleaseButton, 200, end_y));
    ASSERT_TRUE(h.ticks(10));

    // The drag turned the node by its 30 pixels: 0.03 turns about x.
    const CTvx_Matrix dragged = tri->gettransform();
    const CTvx_Vector y = apply_point(dragged, CTvx_Vector(0, 1, 0));
    ASSERT_NEAR(std::fabs(y.z), std::sin(kTwoPi * kSteps * kStep / 1000.0), 1e-4);

    // Back up the way the drag came, and across, with no button held.
    for (int i = kSteps - 1; i >= 0; --i) {
        host.run_command(pointer(tvx::host::ScriptVerb::MovePointer, kX, kFromY + i * kStep, 0));
        ASSERT_TRUE(h.ticks(kTicksPerStep));
    }
    host.run_command(pointer(tvx::host::ScriptVerb::MovePointer, kX + 40, kFromY, 0));
    ASSERT_TRUE(h.ticks(10));
    const CTvx_Matrix after = tri->gettransform();
    for (int row = 1; row <= 4; ++row)
        for (int col = 1; col <= 4; ++col)
            EXPECT_EQ(after.GetValue(row, col), dragged.GetValue(row, col)) << row << "," << col;
    EXPECT_EQ(h.player()->GetMouseButtons(), 0) << "no button is left held";
}

const NoButtonCase kNoButtonCases[] = {
    {"PlainMotionReleasedInside", false, DragEnd::kReleaseInside},
    {"PlainMotionReleasedOutside", false, DragEnd::kReleaseOutside},
    {"PlainMotionReleaseNotSeen", false, DragEnd::kReleaseNotSeen},
    // The server's own pointer stays on its screen, which the window fills: its release is inside.
    {"MotionHintsReleasedInside", true, DragEnd::kReleaseInside},
};

INSTANTIATE_TEST_SUITE_P(Cases, NoButtonMovesX11, ::testing::ValuesIn(kNoButtonCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
