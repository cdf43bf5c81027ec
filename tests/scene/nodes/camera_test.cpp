// The camera record in both layouts: fields of view with and without the legacy conversion,
// degenerate angles, the twin's initialisation and the window-camera rule, and the accessors.
#include "fileformat/io/Bytes.h"
#include "scene/nodes/Camera.h"
#include "scene/nodes/Dummy.h"
#include "support/fileformat/MathExpect.h"
#include "support/nodes/MovableRecords.h"
#include "support/scene/TwinFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

using namespace tvxtest;

// The legacy conversion of a stored angle, from its rule: t = tan rounded to a float; projection
// distance 1 / t; field of view twice the arc tangent of t / 2, rounded before doubling.
float converted_fov(float fov) {
    // For a stored 1.2, tan gives t = 2.57215, so the converted field of view is 2 *
    // atan(1.28608), about 1.8198, and the projection distance 1 / t is about 0.3888.
    const float t = float(std::tan(double(fov)));
    return 2.0f * float(std::atan(0.5 * double(t)));
}
float converted_pdist(float fov) { return 1.0f / float(std::tan(double(fov))); }

// One record to load and what must come of it. An empty cfov builds a payload without a field of
// view; an empty twin_fov means the twin must have been given none, which is not the same as being
// given the default.
struct FovCase {
    const char* name;
    std::optional<float> cfov;
    // Copied to the host's legacy_projection, which switches the conversion on for the load.
    bool legacy;
    float fov;
    // The angle before any conversion: the legacy rows expect it to differ from fov, while the
    // twin gets this unconverted value when the record supplied one.
    float file_fov;
    std::optional<float> twin_fov;
    // Stays 0 in each row where nothing is converted.
    float pdist;
    // Goes false when a stored angle is taken, and also when the default itself is converted, as
    // in DefaultLegacy.
    bool still_default;
};

// Not a number compares false with every bound, so this row checks that such an angle ends up
// rejected like those outside the range, leaving the default in place.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<FovCase> fov_cases() {
    // Used both as the angle and as the file value wherever the record's angle is missing or
    // refused.
    const float d = CTvx_OriginalCamera::kDefaultFov;
    return {
        {"NoCfov", std::nullopt, false, d, d, std::nullopt, 0.0f, true},
        {"Cfov", 1.2f, false, 1.2f, 1.2f, 1.2f, 0.0f, false},
        {"CfovLegacy", 1.2f, true, converted_fov(1.2f), 1.2f, 1.2f, converted_pdist(1.2f), false},
        // Worked example: 0.7853976 gives t = 0.99999887, distance 1.0000012, angle 0.9272943.
        {"DefaultLegacy", std::nullopt, true, 0.9272943f, d, std::nullopt, 1.0000012f, false},
        // Above a right angle the converted angle would be degenerate: nothing converts.
        {"WideLegacyNotConverted", 2.0f, true, 2.0f, 2.0f, 2.0f, 0.0f, false},
        {"NaNNotTaken", kNaN, false, d, d, std::nullopt, 0.0f, true},
        {"ZeroNotTaken", 0.0f, false, d, d, std::nullopt, 0.0f, true},
        {"NegativeNotTaken", -1.0f, false, d, d, std::nullopt, 0.0f, true},
        {"BeyondPiNotTaken", 3.5f, false, d, d, std::nullopt, 0.0f, true},
    };
}

class CameraFov : public testing::TestWithParam<FovCase> {};

TEST_P(CameraFov, FieldOfViewFileValueTwinAndProjectionDistance) {
    const FovCase& k = GetParam();
    TwinWorld w;
    // Has to be set before the load, because the angle is converted while the record is read.
    w.host.legacy_projection = k.legacy;
    auto* cam = w.add<CTvx_OriginalCamera>();
    ASSERT_TRUE(load_record(*cam, cmra_payload(node_record("cam", kIdentity16, 0), movable_record(1, 0), k.cfov), "0501"));
    EXPECT_FLOAT_EQ(cam->getfov(), k.fov);
    EXPECT_FLOAT_EQ(cam->getFileFov(), k.file_fov);
    // Presence is compared apart from the value, so a twin that was handed the default by mistake
    // fails here.
    EXPECT_EQ(twin_of(cam)->fov.has_value(), k.twin_fov.has_value());
    if (k.twin_fov) {
        EXPECT_FLOAT_EQ(*twin_of(cam)->fov, *k.twin_fov);
    }
    EXPECT_FLOAT_EQ(cam->GetPDist(), k.pdist);
    EXPECT_EQ(cam->GetFovDefault(), k.still_default);
    // 8999999488 is 9e9 rounded to a float; floats of that size lie 1024 apart, so an exact
    // comparison is right. It holds for every row, whatever the angle.
    EXPECT_EQ(twin_of(cam)->yon, 8999999488.0f);
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Records, CameraFov, testing::ValuesIn(fov_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraRecord, OldLayoutTakesNameAndMatrixAndNoFieldOfView) {
    TwinWorld w;
    // The host's version number and the "0500" passed with the record are set separately and have
    // to agree.
    w.host.load_version = 500;
    auto* cam = w.add<CTvx_OriginalCamera>();
    // Written row by row with the translation (4, 5, 6) in the last column, at indices 3, 7 and
    // 11. It is read back as element (0, 3) = 4 on the camera and (2, 3) = 6 on the twin, so a
    // transposed read would fail.
    const Matrix16 m = {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1};
    ASSERT_TRUE(load_record(*cam, cmra_old_payload(21, 2, "old cam", m), "0500"));
    EXPECT_STREQ(cam->GetName(), "old cam");
    EXPECT_EQ(cam->GetMatrix()(0, 3), 4.0f);
    EXPECT_EQ(cam->getID(), 21);
    EXPECT_EQ(cam->getkeyframes(), 2);
    EXPECT_FLOAT_EQ(cam->getfov(), CTvx_OriginalCamera::kDefaultFov);
    TestTwin* t = twin_of(cam);
    EXPECT_EQ(t->name, "old cam");
    EXPECT_EQ(t->id, 21);
    // The camera was added without a parent node, so its twin hangs directly under the host's
    // root.
    EXPECT_EQ(t->parent, w.host.root());
    EXPECT_EQ(t->transform(2, 3), 6.0f);
    // Comparing the whole list also shows that the twin was registered once and not twice.
    EXPECT_EQ(w.host.cameras, std::vector<TestTwin*>{t});
}

TEST(CameraRecord, OldLayoutWithAShortMovableRecordFailsBeforeTouchingTheTwin) {
    TwinWorld w;
    w.host.load_version = 500;
    auto* cam = w.add<CTvx_OriginalCamera>();
    // A single four-byte integer, too little for the old layout's movable part.
    ByteWriter cut;
    cut.i32(3);
    EXPECT_FALSE(load_record(*cam, cut.bytes(), "0500"));
    // No recorded operation on the twin means that the failure came before any of its set-up; a
    // failure in the newer layout's sub-records, tested next, comes after it.
    EXPECT_TRUE(w.host.ops_of(twin_of(cam)).empty());
}

TEST(CameraRecord, HunkErrorAnswersFalseAfterTheTwinIsInitialised) {
    TwinWorld w;
    auto* cam = w.add<CTvx_OriginalCamera>();
    // "END " missing and a sub-record that claims more than the record holds.
    const Bytes extra[] = {hunk("XTRA", Bytes{1, 2}, 50)};
    const Bytes payload = cmra_payload(std::nullopt, movable_record(5, 0), std::nullopt, extra, false);
    // False here does not mean that nothing happened: the id and the parent have already reached
    // the twin, so a caller cannot take a failed load for an untouched scene.
    EXPECT_FALSE(load_record(*cam, payload, "0501", 50));
    EXPECT_EQ(twin_of(cam)->id, 5);
    EXPECT_TRUE(twin_of(cam)->original_parent_set);
}

// The two cameras get ids 10 and 11, and start_camera names one of those ids, -1 standing for no
// choice. With -1 each load takes the window, giving two redraws and index 1 as winner; with 10
// only the first camera takes it, giving one redraw.
struct WindowCase {
    const char* name;
    bool window;
    int32_t start_camera;
    int winner;  // index of the camera that ends as the window's, -1 none
    int redraws;
};

class CameraWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(CameraWindow, WindowCameraFollowsTheStartCameraOrTheLastLoaded) {
    const WindowCase& k = GetParam();
    TwinWorld w;
    // Both host settings must be in place before the first load, since the window camera is chosen
    // as each record is read.
    w.host.has_window = k.window;
    w.host.start_camera = k.start_camera;
    CTvx_OriginalCamera* cams[2];
    // The loading order is part of the test: without a start camera the later load replaces the
    // earlier one.
    for (int i = 0; i < 2; ++i) {
        cams[i] = w.add<CTvx_OriginalCamera>();
        ASSERT_TRUE(load_record(*cams[i], cmra_payload(std::nullopt, movable_record(10 + i, 0), std::nullopt), "0501"));
    }
    EXPECT_EQ(w.host.window_camera, k.winner < 0 ? nullptr : twin_of(cams[k.winner]));
    EXPECT_EQ(w.host.redraws, k.redraws);
    // Both cameras are registered in every case, also when neither becomes the window's.
    EXPECT_EQ(w.host.cameras.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Rules, CameraWindow,
                         testing::Values(WindowCase{"NoStartCameraLastWins", true, -1, 1, 2},
                                         WindowCase{"StartCameraFirst", true, 10, 0, 1},
                                         WindowCase{"StartCameraSecond", true, 11, 1, 1},
                                         WindowCase{"StartCameraAbsent", true, 99, -1, 0},
                                         WindowCase{"NoWindow", false, -1, -1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CameraRecord, CameraUnderANamedDummyIsAddedUnderItsTwin) {
    TwinWorld w;
    auto* rig = w.add<CTvx_Dummy>();
    ASSERT_TRUE(load_record(*rig, movable_node_payload(node_record("rig", kIdentity16, 0), std::nullopt), "0501"));
    // Passing the dummy as parent is the only difference from a camera at the top level, whose
    // twin goes under the host's root.
    auto* cam = w.add<CTvx_OriginalCamera>(rig);
    ASSERT_TRUE(load_record(*cam, cmra_payload(std::nullopt, movable_record(1, 0), std::nullopt), "0501"));
    EXPECT_EQ(twin_of(cam)->parent, twin_of(rig));
}

TEST(CameraRecord, WithoutTwinTheRecordStillLoads) {
    // A plain node tree without the twin host, so the values checked below can only come from the
    // camera's own reading of the record.
    MeshWorld bare;
    auto* cam = new CTvx_OriginalCamera;
    bare.root.AddNode(cam);
    ASSERT_TRUE(load_record(*cam, cmra_payload(node_record("solo", kIdentity16, 0), movable_record(1, 0), 1.0f), "0501"));
    EXPECT_FLOAT_EQ(cam->getfov(), 1.0f);
    EXPECT_FLOAT_EQ(cam->getFileFov(), 1.0f);
    EXPECT_EQ(cam->getID(), 1);
}

TEST(CameraFields, DefaultsCopyAndDisparity) {
    CTvx_OriginalCamera cam;
    // Compared as bits to pin the exact float: it lies ten steps below the float nearest to pi /
    // 4, 0x3F490FDB, and a tolerant comparison could not tell them apart.
    EXPECT_EQ(std::bit_cast<uint32_t>(cam.getfov()), 0x3F490FD1u);
    EXPECT_EQ(cam.GetFocalDistance(), 1.0f);
    EXPECT_EQ(cam.GetFocalRange(), 50.0f);
    EXPECT_EQ(cam.GetEyeDistance(), 0.06f);
    EXPECT_EQ(cam.GetFirstFocalDistance(), 1.0f);
    EXPECT_EQ(cam.GetPDist(), 0.0f);
    EXPECT_EQ(cam.GetDisparityGradient(), 0.0f);
    EXPECT_EQ(cam.GetInitialDisparityOffset(), 0.0f);
    EXPECT_EQ(cam.GetPriority(), 400);
    EXPECT_TRUE(cam.HasID(tvx::fourcc("CMRA")));
    EXPECT_TRUE(cam.HasID(tvx::fourcc("NODE")));
    // The gradient scales the eye distance: 0.06 * 0.5 = 0.03. Before the first call the gradient
    // reads 0 although the eye distance is the full 0.06, so the scaling is applied by the setter.
    cam.SetDisparityGradient(0.5f);
    EXPECT_FLOAT_EQ(cam.GetEyeDistance(), 0.03f);
    cam.SetDisparityGradient(0.0f);
    // A zero gradient gives the smallest normal float in place of 0, so the eye distance never
    // becomes exactly zero here.
    EXPECT_EQ(cam.GetEyeDistance(), 1.17549435e-38f);
    EXPECT_NE(cam.GetEyeDistance(), 0.0f);
    // Getting 0.06 back after the zero step shows that the setter scales a fixed base; scaling the
    // current value would have left it near zero.
    cam.SetDisparityGradient(1.0f);
    EXPECT_FLOAT_EQ(cam.GetEyeDistance(), 0.06f);

    // Each value is moved off its default, so that a value the copy failed to take over shows up
    // as the default.
    cam.setfov(1.1f);
    cam.SetFocalDistance(7);
    cam.SetFocalRange(3);
    cam.SetHalfVirtualEyeDistance(0.2f);
    cam.SetName("orig");
    cam.setID(9);
    cam.SetInitialDisparityOffset(0.4f);
    CTvx_OriginalCamera copy(&cam);
    EXPECT_EQ(copy.getfov(), 1.1f);
    // The flag is copied along with the angle; otherwise the copy would claim that 1.1 is the
    // default.
    EXPECT_FALSE(copy.GetFovDefault());
    EXPECT_EQ(copy.GetFocalDistance(), 7.0f);
    EXPECT_EQ(copy.GetFocalRange(), 3.0f);
    EXPECT_EQ(copy.GetHalfVirtualEyeDistance(), 0.2f);
    EXPECT_STREQ(copy.GetName(), "orig");
    EXPECT_EQ(copy.getID(), -1) << "movable values are not copied";
    // The source holds 0.4, so this value is left behind by the copy, as the id is.
    EXPECT_EQ(copy.GetInitialDisparityOffset(), 0.0f);
    EXPECT_EQ(copy.GetHost(), nullptr);
}

TEST(CameraFields, TwinSetFovWritesTheBoundCamera) {
    TwinWorld w;
    auto* cam = w.add<CTvx_OriginalCamera>();
    ASSERT_TRUE(load_record(*cam, cmra_payload(std::nullopt, movable_record(1, 0), std::nullopt), "0501"));
    // The record has no angle and no conversion ran, so the flag is still set and can reveal
    // whether a later write was accepted.
    EXPECT_TRUE(cam->GetFovDefault());
    w.host.setfov(twin_of(cam), 4.0f);  // outside (0, pi): ignored
    EXPECT_TRUE(cam->GetFovDefault());
    w.host.setfov(twin_of(cam), 0.5f);
    EXPECT_FALSE(cam->GetFovDefault());
    EXPECT_EQ(cam->getfov(), 0.5f);
}

}  // namespace
