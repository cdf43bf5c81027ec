// The sample world of `./build.sh show` loads as the front end loads it, starts, and draws its
// boxes and panel over the background through the recording window manager.
#include "support/world/ClickableWorld.h"
#include "support/world/EventStandIns.h"
#include "support/render/RecordingWindowManager.h"
#include "support/world/SampleWorld.h"
#include "scene/nodes/Background.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace tvxtest;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

TEST(SampleWorld, LoadsStartsAndFillsMuchOfTheView) {
    TestClock clock{1000};
    WindowManagerSeam seam;
    SWworld world;
    Tvx_XWindow record = window_record(kWidth, kHeight);
    SWwindow* window = world.windows().newwindow(&record, false, 7);
    ASSERT_EQ(load_as_front_end(world, sample_world()), 0);
    for (const char* name : {"cam", "panel", "orange", "green", "violet"})
        EXPECT_NE(world.getrootnode()->findbyname(name), nullptr) << name;
    EXPECT_NE(window->getcamera(), nullptr) << "the world's camera shows in its window";

    world.setsimulationstatus(true, false);
    // The start event sets the background after the first frame is drawn; the blitter fills the
    // frame with it after the next one is copied, so the third frame shows it.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(world.step(true, true)) << i;
    EXPECT_TRUE(world.getsimulationstatus());
    auto* m = static_cast<RecordingWindowManager*>(window->getwindowsmanager());
    const uint32_t* picture = m->device().GetRBPtr();
    ASSERT_NE(picture, nullptr);
    const auto at = [&](int x, int y) { return picture[y * kWidth + x] & 0xFFFFFFu; };

    // The camera sees 4.14 units to each side per 10 units away, 0.75 of that up and down: the
    // panel's front face, 12.8 away, covers columns 8..56 and rows 8..40, so the corners show the
    // background; the orange box's front face, 9.1 away, is centred on (13, 29).
    // Without a blitter the background never fills the frame: the corners stay empty, and the
    // background is seen in the window manager's hands.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 47}, std::pair{63, 47}})
        EXPECT_EQ(at(x, y), 0u) << x << "," << y;
    const auto backgrounds = m->calls_of("SetBackground");
    ASSERT_FALSE(backgrounds.empty());
    const auto* background = static_cast<const CTvx_Background*>(backgrounds.back().p);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(uint32_t(background->GetColor()), kSampleBackground);
    EXPECT_EQ(background->GetTex(), nullptr);
    EXPECT_EQ(at(13, 29), 0xFF8040u) << "trunc(255 x (1, 0.5, 0.25) + 0.5)";
    int foreground = 0;
    for (int i = 0; i < kWidth * kHeight; ++i) foreground += (picture[i] & 0xFFFFFFu) != 0;
    EXPECT_GT(foreground, kWidth * kHeight / 2) << "the scene covers most of the view";
}

// A left click on the orange box changes the background: the click is hit-tested in the next
// drawn frame, its event's action runs by the frame after, and the windows take the colour.
TEST(SampleWorld, AClickOnTheOrangeBoxChangesTheBackground) {
    TestClock clock{1000};
    WindowManagerSeam seam;
    SWworld world;
    Tvx_XWindow record = window_record(kWidth, kHeight);
    SWwindow* window = world.windows().newwindow(&record, false, 7);
    ASSERT_EQ(load_as_front_end(world, sample_world()), 0);
    world.setsimulationstatus(true, false);
    for (int i = 0; i < 3; ++i) world.step(true, true);
    auto* m = static_cast<RecordingWindowManager*>(window->getwindowsmanager());
    const auto last_background = [&] {
        const auto calls = m->calls_of("SetBackground");
        return calls.empty() ? 0u : uint32_t(static_cast<const CTvx_Background*>(calls.back().p)->GetColor());
    };
    ASSERT_EQ(last_background(), kSampleBackground);

    world.mouseclick(tvx::anim::kMouseLeft, 40, 3);  // the background above the panel
    for (int i = 0; i < 3; ++i) world.step(true, true);
    EXPECT_EQ(last_background(), kSampleBackground);
    world.mouseclick(tvx::anim::kMouseLeft, 13, 29);  // the orange box's front face
    for (int i = 0; i < 3; ++i) world.step(true, true);
    EXPECT_EQ(last_background(), kSampleClickedBackground);
}

}  // namespace
