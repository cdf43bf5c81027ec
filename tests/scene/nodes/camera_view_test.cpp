// The camera's view set-ups: the current skeleton with its five eye models, the legacy skeleton,
// and the depth fit. Expected views are worked out from the set-up rules by hand.
#include "render/device/CameraView.h"
#include "render/device/View.h"
#include "scene/nodes/Camera.h"
#include "scene/mesh/MovableMesh.h"
#include "support/scene/MeshFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace {

constexpr float kQuarterPi = float(std::numbers::pi / 4);
constexpr float kHalfPi = float(std::numbers::pi / 2);

using Setup = tvx::render::view::CameraModel;

struct Expected {
    CTvx_Vector vrp;
    CTvx_Vector prp;
    float plane;
    float umin, umax, vmin, vmax;
    float near, far;
};

struct ViewCase {
    const char* name;
    Setup setup;
    float fov, focal, range, half_eye, tangent, first_focal, aspect;
    int32_t eye;
    CTvx_Matrix camera;
    Expected e;
};

CTvx_Matrix turned_and_moved() {
    // A quarter turn about y (camera x along world -z, camera -z along world -x), then (1, 2, 3).
    CTvx_Matrix m;
    m.SetRow(1, 0, 0, 1, 1);
    m.SetRow(2, 0, 1, 0, 2);
    m.SetRow(3, -1, 0, 0, 3);
    return m;
}

void expect_vec(const CTvx_Vector& got, const CTvx_Vector& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

class CameraView : public testing::TestWithParam<ViewCase> {};

TEST_P(CameraView, SetUpGivesTheWorkedView) {
    const ViewCase& k = GetParam();
    CTvx_OriginalCamera cam;
    cam.setfov(k.fov);
    cam.SetFocalDistance(k.focal);
    cam.SetFocalRange(k.range);
    cam.SetHalfVirtualEyeDistance(k.half_eye);
    cam.SetTangentIPDV_FirstFocDist(k.tangent);
    cam.SetFirstFocalDistance(k.first_focal);
    CTvx_View view;
    view.SetUminUmax(-7, 7);  // the legacy set-ups leave the window as it was
    view.SetVminVmax(-3, 3);
    tvx::render::view::apply_camera(k.setup, cam.GetLens(), k.camera, &view, k.aspect, k.eye);
    expect_vec(view.GetViewReferencePoint(), k.e.vrp, "reference point");
    expect_vec(view.GetProjectionReferencePoint(), k.e.prp, "projection reference point");
    const bool turned = k.camera(0, 0) == 0.0f;
    expect_vec(view.GetViewPlaneNormal(), turned ? CTvx_Vector(1, 0, 0) : CTvx_Vector(0, 0, 1), "normal");
    expect_vec(view.GetViewUpVector(), CTvx_Vector(0, 1, 0), "up");
    EXPECT_NEAR(view.GetPlaneDistance(), k.e.plane, 1e-5f);
    float umin, umax, vmin, vmax;
    view.GetUminUmax(umin, umax);
    view.GetVminVmax(vmin, vmax);
    EXPECT_NEAR(umin, k.e.umin, 1e-5f);
    EXPECT_NEAR(umax, k.e.umax, 1e-5f);
    EXPECT_NEAR(vmin, k.e.vmin, 1e-5f);
    EXPECT_NEAR(vmax, k.e.vmax, 1e-5f);
    EXPECT_NEAR(view.GetNearClipPlane(), k.e.near, 1e-5f);
    EXPECT_NEAR(view.GetFarClipPlane(), k.e.far, 1e-5f);
}

using M = tvx::render::view::CameraModel;
const CTvx_Matrix kI;

// f 10, r 4, fov pi/2: b = 2 * 10 * tan(pi/4) = 20; aspect 2 gives 20 x 10, aspect 0.5 10 x 20;
// far 10 + 2 = 12, near 10 - 2 = 8. Stereo: h 0.1, k 0.01, so the eye offset is 0.1 and the
// window shifts by f * eye * k = 0.1 against it.
INSTANTIATE_TEST_SUITE_P(
    Setups, CameraView,
    testing::Values(
        ViewCase{"ParalMonoWide", M::Paral, kHalfPi, 10, 4, 0, 0, 1, 2, 0, kI,
                 {{0, 0, -10}, {0, 0, 10}, 10, -10, 10, -5, 5, 8, 12}},
        ViewCase{"ParalMonoTall", M::Paral, kHalfPi, 10, 4, 0, 0, 1, 0.5f, 0, kI,
                 {{0, 0, -10}, {0, 0, 10}, 10, -5, 5, -10, 10, 8, 12}},
        // A range beyond twice the focal distance: near = 10 * 0.000001.
        ViewCase{"ParalHugeRange", M::Paral, kHalfPi, 10, 30, 0, 0, 1, 2, 0, kI,
                 {{0, 0, -10}, {0, 0, 10}, 10, -10, 10, -5, 5, 0.00001f, 25}},
        ViewCase{"ParalLeftEye", M::Paral, kHalfPi, 10, 4, 0.1f, 0.01f, 1, 2, -1, kI,
                 {{-0.1f, 0, -10}, {0, 0, 10}, 10, -9.9f, 10.1f, -5, 5, 8, 12}},
        ViewCase{"ParalRightEye", M::Paral, kHalfPi, 10, 4, 0.1f, 0.01f, 1, 2, 1, kI,
                 {{0.1f, 0, -10}, {0, 0, 10}, 10, -10.1f, 9.9f, -5, 5, 8, 12}},
        // Turned camera: forward is world -x, the eye offset (camera x) world -z.
        ViewCase{"ParalTurnedRightEye", M::Paral, kHalfPi, 10, 4, 0.1f, 0.01f, 1, 2, 1,
                 turned_and_moved(), {{-9, 2, 2.9f}, {0, 0, 10}, 10, -10.1f, 9.9f, -5, 5, 8, 12}},
        // Projection reference point moved by eye * eye distance / 2 = 0.03.
        ViewCase{"PlainRightEye", M::Plain, kHalfPi, 10, 4, 0.1f, 0.01f, 1, 2, 1, kI,
                 {{0, 0, -10}, {0.03f, 0, 10}, 10, -10, 10, -5, 5, 8, 12}},
        ViewCase{"ScaleRightEye", M::Scale, kHalfPi, 10, 4, 0.1f, 0.01f, 1, 2, 1, kI,
                 {{0, 0, -10}, {0.1f, 0, 10}, 10, -10, 10, -5, 5, 8, 12}},
        // Eye offset -1 * 0.01 * (10 - 4) = -0.06; reference x 1 * 0.01 * 10 = 0.1.
        ViewCase{"ConvRightEye", M::Conv, kHalfPi, 10, 4, 0.1f, 0.01f, 4, 2, 1, kI,
                 {{-0.06f, 0, -10}, {0.1f, 0, 10}, 10, -10, 10, -5, 5, 8, 12}},
        ViewCase{"ConvMono", M::Conv, kHalfPi, 10, 4, 0.1f, 0.01f, 4, 2, 0, kI,
                 {{0, 0, -10}, {0, 0, 10}, 10, -10, 10, -5, 5, 8, 12}},
        // D = first focal distance 4: b = 8, window shifted by eye * h; clips still from f.
        ViewCase{"FixedRightEye", M::Fixed, kHalfPi, 10, 4, 0.1f, 0.01f, 4, 2, 1, kI,
                 {{0.1f, 0, -4}, {0, 0, 4}, 4, -4.1f, 3.9f, -2, 2, 8, 12}},
        // Legacy: p = 1 / tan(pi/4) = 1; the window stays 14 x 6; q = 0.9 gives near 7.2.
        ViewCase{"OldPlainRightEye", M::OldPlain, kQuarterPi, 10, 4, 0.1f, 0.01f, 4, 2, 1, kI,
                 {{0, 0, 0}, {0.03f, 0, 1}, 1, -7, 7, -3, 3, 7.2f, 12}},
        ViewCase{"OldScaleRightEye", M::OldScale, kQuarterPi, 10, 4, 0.1f, 0.01f, 4, 2, 1, kI,
                 {{0, 0, 0}, {0.1f, 0, 1}, 1, -7, 7, -3, 3, 7.2f, 12}},
        // The clip distances are set while the fresh view's reference point is at z = 1, then
        // the point is reset to 0 and the plane distance moves both by 1: near 8 - 1, far 12 - 1.
        ViewCase{"OldParalLeftEye", M::OldParal, kQuarterPi, 10, 4, 0.1f, 0.01f, 4, 2, -1, kI,
                 {{0, 0, 0}, {-0.1f, 0, 1}, 1, -7, 7, -3, 3, 7, 11}},
        // Reference point moved by -1 * 0.01 * (1 - 4) = 0.03; projection x 0.01 * 1.
        ViewCase{"OldConvRightEye", M::OldConv, kQuarterPi, 10, 4, 0.1f, 0.01f, 4, 2, 1, kI,
                 {{0.03f, 0, 0}, {0.01f, 0, 1}, 1, -7, 7, -3, 3, 8, 12}},
        ViewCase{"OldPlainTurned", M::OldPlain, kQuarterPi, 10, 4, 0.1f, 0.01f, 4, 2, 0,
                 turned_and_moved(), {{1, 2, 3}, {0, 0, 1}, 1, -7, 7, -3, 3, 7.2f, 12}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CameraViewOld, KeepsTheProjectionReferencePointsOtherComponents) {
    CTvx_OriginalCamera cam;
    cam.setfov(kQuarterPi);
    cam.SetFocalDistance(10);
    cam.SetFocalRange(4);
    CTvx_View view;
    view.SetProjectionReferencePoint(CTvx_Vector(0.5f, 0.25f, 3));
    tvx::render::view::apply_camera(M::OldPlain, cam.GetLens(), CTvx_Matrix(), &view, 1, 1);
    const CTvx_Vector p = view.GetProjectionReferencePoint();
    EXPECT_NEAR(p.x, 0.03f, 1e-6f);
    EXPECT_EQ(p.y, 0.25f);
    EXPECT_EQ(p.z, 1.0f);
    EXPECT_NEAR(view.GetNearClipPlane(), 7.2f, 1e-5f);
}

// ---- depth fit ----

struct FitCase {
    const char* name;
    std::vector<std::pair<float, float>> boxes;  // z ranges of cube meshes on the axis
    bool changes;
    float focal, range, near, far;
};

class CameraUpdate : public testing::TestWithParam<FitCase> {};

TEST_P(CameraUpdate, FocusFollowsTheDepthsOfTheMeshBoxes) {
    const FitCase& k = GetParam();
    tvxtest::MeshWorld w;
    for (const auto& [z0, z1] : k.boxes) {
        auto* m = new CTvx_MovableMesh;
        w.root.AddNode(m);
        const CTvx_Vector v[2] = {{-1, -1, z0}, {1, 1, z1}};
        ASSERT_TRUE(m->SetVertices(v, 2));
        m->CreateBoundBox();
    }
    if (CTvx_Node* first = w.root.GetNode()) first->TransformRecurse(CTvx_Matrix());
    CTvx_OriginalCamera cam;
    cam.setfov(kHalfPi);
    CTvx_View view;
    view.SetUminUmax(-7, 7);
    tvx::render::view::fit_camera(cam, CTvx_Matrix(), &w.root, &view, 1.0f);
    if (!k.changes) {
        EXPECT_EQ(cam.GetFocalDistance(), 1.0f);
        EXPECT_EQ(cam.GetFocalRange(), 50.0f);
        EXPECT_EQ(view.GetWidth(), 14.0f);
        return;
    }
    EXPECT_NEAR(cam.GetFocalDistance(), k.focal, 1e-5f);
    EXPECT_NEAR(cam.GetFocalRange(), k.range, 1e-5f);
    EXPECT_NEAR(view.GetNearClipPlane(), k.near, 1e-5f);
    EXPECT_NEAR(view.GetFarClipPlane(), k.far, 1e-5f);
    // Mono window from the new focal distance: b = 2 f tan(pi/4).
    EXPECT_NEAR(view.GetWidth(), 2 * k.focal, 1e-4f);
    EXPECT_NEAR(view.GetViewReferencePoint().z, -k.focal, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, CameraUpdate,
    testing::Values(FitCase{"FiveToFifteenInFront", {{-5, -15}}, true, 10, 10, 4.5f, 15},
                    FitCase{"TwoBoxes", {{-5, -6}, {-14, -15}}, true, 10, 10, 4.5f, 15},
                    FitCase{"NoMeshes", {}, false, 0, 0, 0, 0},
                    FitCase{"AllBehind", {{5, 15}}, false, 0, 0, 0, 0},
                    // A corner at the eye: near is raised to 0.0001 * 10 = 0.001, so f = 5.0005, r = 9.999 and
                    // the near clip 0.9 * (5.0005 - 4.9995) = 0.0009.
                    FitCase{"CornerAtTheEye", {{0, -10}}, true, 5.0005f, 9.999f, 0.0009f, 10.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
