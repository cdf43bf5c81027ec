// A world window on a real X window: made with the engine root's own window manager, sized,
// drawn, resized with the window and deleted, without an X error or a leak.
#include <gtest/gtest.h>

#include "render/device/RenderDevice.h"
#include "render/device/View.h"
#include "render/display/WindowHandlerX11.h"
#include "render/display/WindowManagerX11.h"
#include "support/XTestDisplay.h"
#include "world/View.h"
#include "world/Window.h"
#include "world/World.h"

namespace {

using tvxtest::XTestDisplay;

// A failed ASSERT returns from this helper only, so the calling test carries on with its next
// statement.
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
    // Cleared after the native window exists, so the count checked at the end covers what follows
    // from here.
    XTestDisplay::reset_errors();
    Tvx_XWindow record = x.record(native, 64, 48);

    SWworld world;
    SWwindow* w = world.newwindow(&record, false, 1);
    CTvx_WindowManagerX11* m = w->getwindowsmanager();
    ASSERT_NE(m, nullptr);
    auto* handler = dynamic_cast<CTvx_WindowHandlerX11*>(m->GetWindowHandler());
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(m->GetRenderDevice()->GetView(), w->getview());

    world.resizewindow(w, 0, 0, false);
    EXPECT_EQ(handler->GetWidth(), 64);
    EXPECT_EQ(handler->GetHeight(), 48);
    // The shorter side is measured against the longer: 48 / 64 = 0.75.
    EXPECT_FLOAT_EQ(w->getview()->GetHeight(), 0.75f);
    {
        auto hold = x.hold(native);
        draw(m);
    }

    XResizeWindow(x.display(), native, 96, 128);
    // Xlib buffers requests; this waits until the server has processed the resize before the world
    // is told of it.
    XSync(x.display(), False);
    // The world was given this record by pointer, and the resize call below passes 0, 0, so the
    // record is brought into line with the native window first.
    record.width = 96;
    record.height = 128;
    world.resizewindow(w, 0, 0, false);
    EXPECT_EQ(handler->GetWidth(), 96);
    EXPECT_EQ(handler->GetHeight(), 128);
    // Now the width is the shorter side: 96 / 128 = 0.75.
    EXPECT_FLOAT_EQ(w->getview()->GetWidth(), 0.75f);
    {
        auto hold = x.hold(native);
        draw(m);
    }

    world.deletewindow(w);
    EXPECT_EQ(world.getfirstwindow(), nullptr);
    // X errors arrive asynchronously, so the round trip brings in those caused by the deletion
    // before they are counted.
    XSync(x.display(), False);
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

}  // namespace
