// A written world stepped into a real X window: the frame step sizes the window, frames the
// camera, draws the triangle with the engine root's own window manager and presents it, and the
// window's key pixels read back as the material and the view set them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "render/display/WindowManagerX11.h"
#include "support/world/ClickableWorld.h"
#include "support/render/XTestDisplay.h"
#include "nodes/CameraNode.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

namespace {

using tvxtest::XTestDisplay;

// The size of the test server's screens.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

TEST(WorldStepX11, AWrittenWorldIsSteppedIntoAWindowAndPresented) {
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(24);
    TVX_REQUIRE_VISUAL(screen >= 0, "no screen of depth 24");
    const Window native = x.create_window(screen, kWidth, kHeight);
    XTestDisplay::reset_errors();
    Tvx_XWindow record = x.record(native, kWidth, kHeight);

    SWworld world;
    SWwindow* window = world.windows().newwindow(&record, false, 1);
    ASSERT_NE(window->getwindowsmanager(), nullptr);
    ASSERT_EQ(tvxtest::load_as_front_end(world, tvxtest::clickable_world()), 0);
    auto* camera = static_cast<SWcameranode*>(world.getrootnode()->findbyname("cam"));
    ASSERT_NE(camera, nullptr);
    window->setcamera(camera);

    std::vector<unsigned long> pixels;
    {
        auto hold = x.hold(native);
        // The background reaches the window from the frame after the first.
        EXPECT_TRUE(world.step(true, false));
        EXPECT_TRUE(world.step(true, true));
        pixels = x.read_pixels(native, kWidth, kHeight);
    }
    ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
    const auto at = [&](int px, int py) { return pixels[size_t(py * kWidth + px)] & 0xFFFFFFu; };
    // The view spans 4.14 units to each side at the triangle and 0.75 of that up and down, so
    // the middle row is covered from column 13 to 51 and the bottom row nearly whole; the top
    // corners and the middle row's ends are not.
    for (const auto& [px, py] : {std::pair{32, 24}, std::pair{16, 24}, std::pair{48, 24}, std::pair{32, 46}})
        EXPECT_EQ(at(px, py), tvxtest::kClickableTriangleColour) << px << "," << py;
    for (const auto& [px, py] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{2, 24}, std::pair{61, 24}})
        EXPECT_NE(at(px, py), tvxtest::kClickableTriangleColour) << px << "," << py;
    EXPECT_EQ(at(0, 0), at(63, 0)) << "one background";
    XSync(x.display(), False);
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

}  // namespace
