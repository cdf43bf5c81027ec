// The per-window camera set-up of a drawing step: the depth range of the boxes in front of the
// camera, the engine camera's focal values and projection, the old-camera frame, the aspect
// guard, and a stereo window's two eyes.
#include "render/device/View.h"
#include "scene/nodes/Camera.h"
#include "scene/mesh/Mesh.h"
#include "scene/Object.h"
#include "render/overlay/RenderLayer.h"
#include "support/world/EventStandIns.h"
#include "support/fileformat/MathExpect.h"
#include "support/scene/MeshFixtures.h"
#include "support/anim/MotionScene.h"
#include "support/render/RecordingWindowManager.h"
#include "nodes/CameraNode.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tvxtest::rotation;
using tvxtest::TestClock;
using tvxtest::translation;
using tvxtest::WindowManagerSeam;
using tvxtest::window_record;

constexpr float kHalfTurn = 3.14159265f;

// A world whose window looks through a camera node bound to an engine camera; unit cubes are
// placed in the engine tree at the depths a case asks for.
class CameraSetup : public testing::Test {
protected:
    CameraSetup() {
        world.setinitialised();
        world.getobj()->AddNode(&engine);
        window = world.windows().newwindow(&record, false, 1);
        camera->setmesh(&engine);
        camera->add(world.getrootnode());
        window->setcamera(camera);
    }
    void cube_at(float x, float y, float z) {
        world.getobj()->AddNode(
            tvxtest::make_mesh(tvxtest::cube_corners(), {}, tvxtest::cube_faces(nullptr), translation(x, y, z)).release());
    }
    CTvx_View* view() const { return window->getview(); }
    bool scene_shown() const { return world.getobj()->GetSceneLayer()->GetVisible(); }

    TestClock clock{1000};
    WindowManagerSeam seam;
    SWworld world;
    // In the engine tree, which owns it.
    CTvx_OriginalCamera& engine = *new CTvx_OriginalCamera();
    Tvx_XWindow record = window_record(64, 48);
    SWwindow* window = nullptr;
    SWcameranode* camera = new SWcameranode();
};

struct DepthCase {
    const char* name;
    CTvx_Matrix (*camera)();
    std::vector<float> cube_z;  // unit cubes centred on (0, 0, z)
    bool applied;
    float focal_distance;  // (near + far) / 2
    float focal_range;     // far - near
};

// The camera at z = 10 looks down -z; a cube at z = 0 spans depths 9.5 to 10.5, so far is
// 10.5 x 1.001 = 10.5105 and near 9.5 x 0.95 = 9.025. A cube at z = 12 lies behind the eye (depths
// -2.5 to -1.5): near would be negative and is raised to far x 0.0001 = 0.00105105.
const DepthCase kDepthCases[] = {
    {"OneCubeInFront", [] { return translation(0, 0, 10); }, {0}, true, 9.76775f, 1.4855f},
    {"TurnedCameraBehindTheCube", [] { return translation(0, 0, -10) * rotation(kHalfTurn, 1); }, {0}, true, 9.76775f,
     1.4855f},
    {"ACubeBehindRaisesNear", [] { return translation(0, 0, 10); }, {0, 12}, true, 5.2557755f, 10.509449f},
    {"AllBehindAppliesNothing", [] { return translation(0, 0, 10); }, {20}, false, 1.0f, 50.0f},
    {"NoBoxesAppliesNothing", [] { return translation(0, 0, 10); }, {}, false, 1.0f, 50.0f},
};

class CameraSetupDepth : public CameraSetup, public testing::WithParamInterface<DepthCase> {};

TEST_P(CameraSetupDepth, FramesTheBoxesInFrontOfTheCamera) {
    const DepthCase& c = GetParam();
    camera->settransform(c.camera());
    for (float z : c.cube_z) cube_at(0, 0, z);
    const CTvx_Vector untouched(7, 7, 7);
    view()->SetViewReferencePoint(untouched);
    world.step(true, false);
    EXPECT_EQ(scene_shown(), c.applied);
    EXPECT_NEAR(engine.GetFocalDistance(), c.focal_distance, 1e-4f);
    EXPECT_NEAR(engine.GetFocalRange(), c.focal_range, 1e-4f);
    if (c.applied) {
        // The view's reference point lies the focal distance ahead of the eye.
        const CTvx_Vector eye = c.camera().gettranslation();
        const CTvx_Vector ahead = tvxtest::apply_point(c.camera(), CTvx_Vector(0, 0, -1));
        const float f = c.focal_distance;
        const CTvx_Vector expected(eye.x + (ahead.x - eye.x) * f, eye.y + (ahead.y - eye.y) * f,
                                   eye.z + (ahead.z - eye.z) * f);
        EXPECT_TRUE(tvxtest::vector_near(view()->GetViewReferencePoint(), expected, 1e-3f));
    } else {
        EXPECT_TRUE(tvxtest::vector_near(view()->GetViewReferencePoint(), untouched, 0.0f)) << "the view keeps its projection";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraSetupDepth, testing::ValuesIn(kDepthCases),
                         [](const testing::TestParamInfo<DepthCase>& i) { return std::string(i.param.name); });

TEST_F(CameraSetup, WithoutAnEngineCameraNothingIsAppliedAndTheSceneLayerIsHidden) {
    camera->setmesh(nullptr);
    camera->settransform(translation(0, 0, 10));
    cube_at(0, 0, 0);
    world.step(true, false);
    EXPECT_FALSE(scene_shown());
    EXPECT_EQ(engine.GetFocalRange(), 50.0f);
    camera->setmesh(&engine);
}

TEST_F(CameraSetup, AnOldCameraIsSetUpFromAFrameMovedBackByItsProjectionDistance) {
    world.setoldcameracompatibility(true);
    engine.SetPDist(2.0f);
    camera->settransform(translation(0, 0, 10));
    cube_at(0, 0, 0);
    world.step(true, false);
    EXPECT_NEAR(engine.GetFocalDistance(), 2.0f + 9.76775f, 1e-4f);
    EXPECT_NEAR(engine.GetFocalRange(), 1.4855f, 1e-4f);
    // From (0, 0, 12) the focal distance 11.76775 ahead is the same point as without the
    // compatibility: 10 - 9.76775.
    EXPECT_TRUE(tvxtest::vector_near(view()->GetViewReferencePoint(), CTvx_Vector(0, 0, 0.23225f), 1e-3f));
}

struct AspectCase {
    const char* name;
    int32_t width, height;
    float height_over_width;  // of the view's window on the projection plane
};

// The field of view spans the larger side: 64 x 48 gives a plane 0.75 as high as wide; 48 x 64
// one 0.75 as wide as high; a window without height is taken as square.
const AspectCase kAspectCases[] = {
    {"Wide", 64, 48, 0.75f},
    {"Tall", 48, 64, 1.0f / 0.75f},
    {"NoHeight", 64, 0, 1.0f},
};

class CameraSetupAspect : public testing::TestWithParam<AspectCase> {};

TEST_P(CameraSetupAspect, ComesFromTheWindowsRectangleInFloatingPoint) {
    const AspectCase& c = GetParam();
    TestClock clock{1000};
    WindowManagerSeam seam;
    SWworld world;
    world.setinitialised();
    auto* engine = new CTvx_OriginalCamera();
    world.getobj()->AddNode(engine);
    Tvx_XWindow record = window_record(c.width, c.height);
    SWwindow* window = world.windows().newwindow(&record, false, 1);
    auto* camera = new SWcameranode();
    camera->setmesh(engine);
    camera->settransform(translation(0, 0, 10));
    camera->add(world.getrootnode());
    window->setcamera(camera);
    world.getobj()->AddNode(
        tvxtest::make_mesh(tvxtest::cube_corners(), {}, tvxtest::cube_faces(nullptr), CTvx_Matrix()).release());
    world.step(true, false);
    EXPECT_NEAR(window->getview()->GetHeight() / window->getview()->GetWidth(), c.height_over_width, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraSetupAspect, testing::ValuesIn(kAspectCases),
                         [](const testing::TestParamInfo<AspectCase>& i) { return std::string(i.param.name); });

TEST_F(CameraSetup, AStereoWindowDrawsBothEyesAndSwitchesTheModeOnce) {
    camera->settransform(translation(0, 0, 10));
    camera->setstereo(true);
    cube_at(0, 0, 0);
    auto* m = static_cast<tvxtest::RecordingWindowManager*>(window->getwindowsmanager());
    world.step(true, false);
    m->calls.clear();
    world.step(true, true);
    std::vector<std::string> ops;
    for (const auto& call : m->calls) ops.push_back(std::string(call.op) + (call.op == std::string("SetDestination") ? std::to_string(call.a) : ""));
    const std::vector<std::string> expected = {"Clear",           "SetDestination0", "SceneBegin", "SceneEnd",
                                               "SetDestination1", "SceneBegin",      "SceneEnd",   "Blit"};
    EXPECT_EQ(ops, expected);
    EXPECT_TRUE(camera->getstereoapplied());
}

struct StereoCase {
    const char* name;
    float cube_z;
    float eye_distance;
    float half;         // e x tan(fov / 2) x front x (1 + 0.01 / e) x aspect / 0.28, aspect 1 (wide)
    float first_focal;  // (near + far) / 2
};

// Worked out from the rule with fov 0.7853976 and e 0.06: a cube at z = 0 lies wholly in front
// (front 9.5); one around the eye (depths -0.5 to 0.5) leaves front at far / 4 = 0.125, with far
// 0.5005 and near raised to 0.00005005.
const StereoCase kStereoCases[] = {
    {"FrontOfTheNearestBoxInFront", 0.0f, 0.06f, 0.98375643f, 9.76775f},
    {"QuarterOfFarWhenNoBoxIsWhollyInFront", 10.0f, 0.06f, 0.012944164f, 0.250275f},
    {"NoEyeDistance", 0.0f, 1.1754944e-38f, 0.0f, 9.76775f},
};

class CameraSetupStereo : public CameraSetup, public testing::WithParamInterface<StereoCase> {};

TEST_P(CameraSetupStereo, IsWorkedOutOnceAfterAStart) {
    const StereoCase& c = GetParam();
    // A start resets every property, the transform included, to its initial value.
    camera->settransforminitialvalue(translation(0, 0, 10));
    cube_at(0, 0, c.cube_z);
    engine.SetEyeDistance(c.eye_distance);
    world.step(true, false);
    EXPECT_EQ(engine.GetHalfVirtualEyeDistance(), 0.0f) << "nothing before a start";
    world.setsimulationstatus(true, false);
    world.step(true, false);
    EXPECT_NEAR(engine.GetHalfVirtualEyeDistance(), c.half, c.half * 1e-5f);
    EXPECT_NEAR(engine.GetFirstFocalDistance(), c.first_focal, 1e-4f);
    EXPECT_NEAR(engine.GetTangentIPDV_FirstFocDist(), c.half / c.first_focal, 1e-6f);
    engine.SetEyeDistance(0.5f);
    world.step(true, true);
    EXPECT_NEAR(engine.GetHalfVirtualEyeDistance(), c.half, c.half * 1e-5f) << "not again until the next start";
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraSetupStereo, testing::ValuesIn(kStereoCases),
                         [](const testing::TestParamInfo<StereoCase>& i) { return std::string(i.param.name); });

TEST_F(CameraSetup, OnlyTheFirstWindowThatAppliesACameraReinitialisesStereo) {
    // A start resets every property, the transform included, to its initial value.
    camera->settransforminitialvalue(translation(0, 0, 10));
    cube_at(0, 0, 0);
    auto& other_engine = *new CTvx_OriginalCamera();
    world.getobj()->AddNode(&other_engine);
    auto* other = new SWcameranode();
    other->setmesh(&other_engine);
    other->settransforminitialvalue(translation(0, 0, 10));
    other->add(world.getrootnode());
    Tvx_XWindow other_record = window_record(64, 48);
    world.windows().newwindow(&other_record, false, 1)->setcamera(other);
    world.setsimulationstatus(true, false);
    world.step(true, false);
    EXPECT_GT(engine.GetHalfVirtualEyeDistance(), 0.0f);
    EXPECT_EQ(other_engine.GetHalfVirtualEyeDistance(), 0.0f);
    EXPECT_NEAR(other_engine.GetFocalRange(), 1.4855f, 1e-4f) << "the rest of the set-up still runs";
}

}  // namespace
