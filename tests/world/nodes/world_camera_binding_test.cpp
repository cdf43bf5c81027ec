// Cameras read from their records bind through the real world: each is listed once in the
// world's camera list, and the first window, when there is one, ends up looking through the last
// camera bound, with every window asked to redraw; without a window nothing else happens.
#include "render/device/View.h"
#include "scene/nodes/Camera.h"
#include "scene/Object.h"
#include "support/scene/MeshFixture.h"
#include "support/nodes/MovableRecords.h"
#include "support/render/RecordingWindowManager.h"
#include "support/world/WorldTwinScene.h"
#include "nodes/CameraNode.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace tvxtest;

// One run of the fixture. The version appears twice because the world takes it as a number and the
// record loader as digits, so both must agree with the layout that payload builds.
struct CameraBindCase {
    const char* name;
    std::function<Bytes(int32_t id, const char* node_name, const Matrix16& m)> payload;
    uint32_t version;
    const char* version_digits;
    bool window;
};

Bytes old_camera(int32_t id, const char* n, const Matrix16& m) { return cmra_old_payload(id, 0, n, m); }
Bytes camera501(int32_t id, const char* n, const Matrix16& m) {
    return cmra_payload(node_record(n, m, 0), movable_record(id, 0), std::nullopt);
}

const CameraBindCase kCameraBindCases[] = {
    {"Camera500WithoutWindow", old_camera, 500, "0500", false},
    {"Camera500WithWindow", old_camera, 500, "0500", true},
    {"Camera501WithoutWindow", camera501, 501, "0501", false},
    {"Camera501WithWindow", camera501, 501, "0501", true},
};

class WorldCameraBinding : public testing::TestWithParam<CameraBindCase> {
protected:
    // Declared before the world, so it is constructed first and destroyed last: the world and its
    // windows never outlive it.
    WindowManagerSeam seam;
    SWworld world;
    Tvx_XWindow record = window_record(320, 240);
    SWwindow* first = nullptr;
    SWwindow* second = nullptr;

    // The version and the windows must be in place before a test loads its first camera, since
    // binding happens during the load. In the cases without a window, first and second stay null.
    void SetUp() override {
        world.ForceLoadFileVersion(GetParam().version);
        if (GetParam().window) {
            first = world.windows().newwindow(&record, false, 1);
            second = world.windows().newwindow(&record, false, 1);
        }
    }
    // The node joins the world's object before its record is read, so the read can bind it there.
    // A failed read is only an EXPECT, because ASSERT cannot be used in a function that returns a
    // value. The result is null when the twin is not a camera node, so callers check it before
    // use.
    SWcameranode* load(int32_t id, const char* name) {
        auto* c = new CTvx_OriginalCamera;
        world.getobj()->AddNode(c);
        EXPECT_TRUE(load_record(*c, GetParam().payload(id, name, translation16(0, 0, -10)), GetParam().version_digits));
        return dynamic_cast<SWcameranode*>(world_twin_of(c));
    }
};

TEST_P(WorldCameraBinding, EachCameraIsListedOnceAndTheFirstWindowTakesTheLast) {
    SWcameranode* a = load(1, "one");
    SWcameranode* b = load(2, "two");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(world.windows().getfirstcamera(), a);
    EXPECT_EQ(world.windows().getnextcamera(a), b);
    EXPECT_EQ(world.windows().getnextcamera(b), nullptr);
    EXPECT_EQ(a->getparent(), world.getrootnode());
    EXPECT_EQ(world.windows().findcamerabyname("two"), b);
    // Both window pointers are null here, so the checks below must not run.
    if (!GetParam().window) {
        EXPECT_EQ(world.windows().getfirstwindow(), nullptr);
        return;
    }
    EXPECT_EQ(first->getcamera(), b);
    EXPECT_FLOAT_EQ(first->getview()->GetFarClipPlane(), b->getyon());
    EXPECT_EQ(second->getcamera(), nullptr) << "only the first window takes the camera";
    // Each camera: one change for the new camera of the first window, one refresh of every window.
    EXPECT_EQ(first->getchanges(), 4);
    // Two cameras make 2 * (1 + 1) = 4 changes on the first window, but 2 * 1 = 2 here, where only
    // the refreshes count.
    EXPECT_EQ(second->getchanges(), 2);
}

TEST_P(WorldCameraBinding, RemovingTheBoundCameraDestroysItsEngineCameraAndFreesTheWindow) {
    SWcameranode* a = load(1, "one");
    SWcameranode* b = load(2, "two");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->getmesh(), nullptr);
    // b was loaded last, so it is the camera the first window holds. From here on b is no longer
    // dereferenced; the engine cameras are looked up by name instead.
    world.windows().removecamera(b);
    EXPECT_EQ(world.windows().getfirstcamera(), a);
    EXPECT_EQ(world.windows().getnextcamera(a), nullptr);
    EXPECT_EQ(world.getobj()->GetNode(const_cast<char*>("two")), nullptr);
    EXPECT_NE(world.getobj()->GetNode(const_cast<char*>("one")), nullptr);
    if (GetParam().window) {
        // The window is left without a camera; it does not fall back to a, which is still listed.
        EXPECT_EQ(first->getcamera(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorldCameraBinding, testing::ValuesIn(kCameraBindCases),
                         [](const testing::TestParamInfo<CameraBindCase>& i) { return std::string(i.param.name); });

// Covers a node that is not a camera, the root, and then null. The change count of 0 shows that
// neither call even asks for a redraw.
TEST(WorldCameraSeam, ASetWindowCameraOfNoCameraChangesNothing) {
    WindowManagerSeam seam;
    SWworld world;
    tvx::scene::TwinHost& host = world.twinbinder();
    Tvx_XWindow record = window_record(10, 10);
    SWwindow* w = world.windows().newwindow(&record, false, 1);
    host.setwindowcamera(world.getrootnode());
    host.setwindowcamera(nullptr);
    EXPECT_EQ(w->getcamera(), nullptr);
    EXPECT_EQ(w->getchanges(), 0);
}

}  // namespace
