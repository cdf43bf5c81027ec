// A written world through the real loader into a running world: a camera looks at a triangle
// whose left-click event triggers an action; the frame step draws it into the software device,
// hit-tests the click queued through mouseclick, tells the host and runs the event.
#include "render/device/RenderDeviceSoft.h"
#include "scene/nodes/Node.h"
#include "support/world/ClickableWorld.h"
#include "support/world/EventStandIns.h"
#include "support/world/RecordingHostWorld.h"
#include "support/render/RecordingWindowManager.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

constexpr int kSize = 64;

TEST(WorldEndToEnd, AClickOnTheDrawnTriangleReachesTheHostAndFiresItsEvent) {
    TestClock clock{1000};
    WindowManagerSeam seam;
    RecordingHostWorld world;
    RecordingCatalogue catalogue{&world};
    Tvx_XWindow record = window_record(kSize, kSize);
    SWwindow* window = world.windows().newwindow(&record, false, 1);

    ASSERT_EQ(load_as_front_end(world, clickable_world()), 0);
    auto* camera = static_cast<SWcameranode*>(world.getrootnode()->findbyname("cam"));
    SWnode* triangle = world.getrootnode()->findbyname("tri");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(triangle, nullptr);
    window->setcamera(camera);
    world.setsimulationstatus(true, false);

    EXPECT_TRUE(world.step(true, false));
    EXPECT_EQ(world.getclonemanager(), nullptr) << "the load ended in the first step";
    auto* m = static_cast<RecordingWindowManager*>(window->getwindowsmanager());
    const uint32_t* picture = m->device().GetRBPtr();
    ASSERT_NE(picture, nullptr);
    const uint32_t corner = picture[0];
    const uint32_t middle = picture[(kSize / 2) * kSize + kSize / 2];
    EXPECT_EQ(middle & 0xFFFFFFu, kClickableTriangleColour);
    EXPECT_NE(corner & 0xFFFFFFu, kClickableTriangleColour) << "the background around it";
    EXPECT_TRUE(catalogue.texts().empty());

    world.clear();
    world.mouseclick(tvx::anim::kMouseLeft, 2, 2);  // beside the triangle
    world.step(true, false);
    EXPECT_TRUE(catalogue.texts().empty());
    EXPECT_EQ(world.events().gethitbutton(), tvx::anim::kMouseLeft);
    for (const HostCall& c : world.calls()) EXPECT_NE(c.op, "NotifyObjectHit");

    world.mouseclick(tvx::anim::kMouseLeft, kSize / 2, kSize / 2);
    world.step(true, false);
    std::vector<const HostCall*> hits;
    for (const HostCall& c : world.calls())
        if (c.op == "NotifyObjectHit") hits.push_back(&c);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->objects, (std::vector<const void*>{triangle}));
    EXPECT_EQ(hits[0]->numbers, (std::vector<int64_t>{tvx::anim::kMouseLeft}));
    EXPECT_EQ(catalogue.texts(), (std::vector<std::string>{"hit"}));
    EXPECT_EQ(world.gethit(), triangle);
}

// The world's own catalogue carries the stored action out: a click on the triangle, queued through
// either mouse entry, hides it, and the next drawn frame shows the background where it was.
TEST(WorldEndToEnd, AClickRunsTheStoredHideActionAndTheTriangleLeavesThePicture) {
    struct Case {
        const char* label;
        void (*click)(SWworld& world, short x, short y);
    };
    const Case cases[] = {
        {"mouseclick", [](SWworld& w, short x, short y) { w.mouseclick(tvx::anim::kMouseLeft, x, y); }},
        {"MouseClick",
         [](SWworld& w, short x, short y) { w.MouseClick(x, y, tvx::anim::kMouseLeft, tvx::anim::kMouseLeft); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestClock clock{1000};
        WindowManagerSeam seam;
        RecordingHostWorld world;
        Tvx_XWindow record = window_record(kSize, kSize);
        SWwindow* window = world.windows().newwindow(&record, false, 1);
        ASSERT_EQ(load_as_front_end(world, clickable_world(ClickAction::kHide)), 0);
        auto* camera = static_cast<SWcameranode*>(world.getrootnode()->findbyname("cam"));
        auto* triangle = static_cast<SWmovable*>(world.getrootnode()->findbyname("tri"));
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(triangle, nullptr);
        ASSERT_NE(triangle->getmesh(), nullptr);
        window->setcamera(camera);
        world.setsimulationstatus(true, false);
        ASSERT_TRUE(world.step(true, false));
        auto* m = static_cast<RecordingWindowManager*>(window->getwindowsmanager());
        const size_t middle = size_t(kSize / 2) * kSize + kSize / 2;
        ASSERT_EQ(m->device().GetRBPtr()[middle] & 0xFFFFFFu, kClickableTriangleColour);
        EXPECT_FALSE(triangle->getmesh()->GetHiddenFlag());

        c.click(world, kSize / 2, kSize / 2);
        world.step(true, false);
        // The recording manager paints no background: the last frame starts from a cleared buffer.
        std::fill_n(m->device().GetRBPtr(), size_t(kSize) * kSize, 0u);
        EXPECT_TRUE(world.step(true, false));
        EXPECT_TRUE(triangle->getmesh()->GetHiddenFlag());
        EXPECT_TRUE(triangle->gethidestatus());
        EXPECT_EQ(m->device().GetRBPtr()[middle], 0u);
    }
}

}  // namespace
