// Test-only page whose player has started the pointer world in a 64 x 64 window drawn by the
// recording window manager, with the page's base URL set so that relative links resolve.
#pragma once

#include "support/world/ClickableWorld.h"
#include "support/world/EventStandIns.h"
#include "support/plugin/PlayerPage.h"
#include "support/world/PointerWorld.h"
#include "support/render/RecordingWindowManager.h"
#include "nodes/CameraNode.h"
#include "anim/input/Devices.h"
#include "nodes/MeshNode.h"
#include "world/ui/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace tvxtest {

constexpr const char* kPointerPageUrl = "http://host/dir/page.html";

// Shorthand for button masks in calls.
constexpr tvx::anim::SWmousebutton buttons(int32_t mask) { return tvx::anim::SWmousebutton(mask); }

struct PointerPage {
    TestClock clock{1000};
    // Before the page: the world's windows go before their managers' seam.
    WindowManagerSeam seam;
    PlayerPage page;
    Tvx_XWindow record = window_record(kPointerWindowSize, kPointerWindowSize);
    SWwindow* window = nullptr;

    // With `with_window` false the player has no current window: the world has none on its
    // native record.
    explicit PointerPage(const PointerWorldOptions& options = {}, bool with_window = true) {
        page.instance.SetBaseURL(kPointerPageUrl);
        world().setbaseurl(kPointerPageUrl);
        if (with_window) {
            player().native = &record;
            window = world().SetNativeWnd(&record, false, 7);
        }
        EXPECT_EQ(load_as_front_end(world(), pointer_world(options)), 0);
        if (window) {
            auto* camera = static_cast<SWcameranode*>(world().getrootnode()->findbyname("cam"));
            EXPECT_NE(camera, nullptr);
            window->setcamera(camera);
        }
        // The load ends in the first frame, which tells the player that the scene can start;
        // the drawn frame also sizes the view that the hit test maps pixels onto.
        world().step(true, false);
        for (int i = 0; i < 10 && !player().IsStarted(); ++i) player().PreRenderWorld();
        EXPECT_TRUE(player().IsStarted());
        world().step(true, false);
        forget();
    }

    TestPlayer& player() { return page.player(); }
    TvxPWorld& world() { return page.world(); }
    RecordingCursorBag& bag() { return page.player().bag(); }
    std::vector<std::string>& requests() { return page.instance.log; }
    SWmeshnode* mesh(const char* name) {
        return dynamic_cast<SWmeshnode*>(world().getrootnode()->findbyname(name));
    }
    // A mouse device the world lists (and owns).
    CTvx_MouseDevice* add_mouse_device() {
        auto* device = new CTvx_MouseDevice();
        world().getdevices()->add(device);
        return device;
    }
    // The clicks queued and not yet handed out, in order, as (button, x, y); they are handed out.
    std::vector<std::vector<int32_t>> take_clicks() {
        std::vector<std::vector<int32_t>> out;
        while (TCheckHit* c = world().getclickqueue()->getnext()) {
            out.push_back({c->button, c->x, c->y});
            delete c;
        }
        world().getclickqueue()->removetaken();
        return out;
    }
    void forget() {
        bag().natives.clear();
        requests().clear();
    }
};

}  // namespace tvxtest
