// A world window on a real X window: made with the engine root's own window manager, sized,
// drawn, resized with the window and deleted, without an X error or a leak.
#include <gtest/gtest.h>

#include "render/device/RenderDevice.h"
#include "render/device/View.h"
#include "render/display/WindowHandlerX11.h"
#include "render/display/WindowManagerX11.h"
#include "support/render/XTestDisplay.h"
#include "world/ui/View.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

namespace {

using tvxtest::XTestDisplay;

void draw(CTvx_WindowManagerX11* m) {
    ASSERT_TRUE(m->Clear());
    ASSERT_TRUE(m->SceneBegin());
    ASSERT_TRUE(m->SceneEnd());
    ASSERT_TRUE(m->Blit());
}

TEST(WorldWindowX11, MadeSizedDrawnResizedAndDeleted) {
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(24);
    TVX_REQUIRE_VISUAL(screen >= 0, "no screen of depth 24");
    const Window native = x.create_window(screen, 64, 48);
    XTestDisplay::reset_errors();
    Tvx_XWindow record = x.record(native, 64, 48);

    SWworld world;
    SWwindow* w = world.windows().newwindow(&record, false, 1);
    CTvx_WindowManagerX11* m = w->getwindowsmanager();
    ASSERT_NE(m, nullptr);
    auto* handler = dynamic_cast<CTvx_WindowHandlerX11*>(m->GetWindowHandler());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(m->GetRenderDevice()->GetView(), w->getview());

    // The browser sizes the window and says so; the world follows the window's record and the
    // next frame is drawn at that size.
    const auto resize_and_draw = [&](int width, int height, float plane_width, float plane_height) {
        XResizeWindow(x.display(), native, unsigned(width), unsigned(height));
        XSync(x.display(), False);
        record.width = width;
        record.height = height;
        world.windows().resizewindow(w, 0, 0, false);
        EXPECT_EQ(handler->GetWidth(), width);
        EXPECT_EQ(handler->GetHeight(), height);
        EXPECT_FLOAT_EQ(w->getview()->GetWidth(), plane_width);
        EXPECT_FLOAT_EQ(w->getview()->GetHeight(), plane_height);
        auto hold = x.hold(native);
        draw(m);
    };
    resize_and_draw(64, 48, 1.0f, 0.75f);
    resize_and_draw(96, 128, 0.75f, 1.0f);

    world.windows().deletewindow(w);
    EXPECT_EQ(world.windows().getfirstwindow(), nullptr);
    XSync(x.display(), False);
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

}  // namespace
