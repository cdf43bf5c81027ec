// The trackball channel's input side: its settings after construction, presses, drag steps in
// the button's mode scaled by the world's radius, the click threshold, and the release that
// turns the last drag into a spin timed on the channel's own clock.
#include "anim/channels/MotionTrackball.h"

#include "scene/mesh/MovableMesh.h"
#include "support/render/EngineTablesFixture.h"
#include "support/anim/TrackballWorld.h"
#include "support/fileformat/TurnMatrices.h"
#include "nodes/MeshNode.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using tvxtest::Mat16;
using tvxtest::kIdentity16;
using tvxtest::kQuarterTurnX;
using tvxtest::matrix_near;
using tvxtest::vector_near;
using namespace tvx::anim;


TEST(Trackball, ConstructedFreeRunningWithTheDefaultModes) {
    CTvx_MotionTrackball t;
    EXPECT_EQ(t.GetType(), 5);
    EXPECT_EQ(t.GetReferenceFrame(), 0x88);
    EXPECT_FALSE(t.GetCustomFrameInUse());
    EXPECT_TRUE(t.GetLoop());
    EXPECT_TRUE(t.GetInfinite());
    EXPECT_EQ(t.GetDuration(), 1000.0f);
    EXPECT_EQ(t.GetMode(CTvx_MotionTrackball::kLeft), 3);
    EXPECT_EQ(t.GetMode(CTvx_MotionTrackball::kRight), 6);
    EXPECT_EQ(t.GetMode(CTvx_MotionTrackball::kMiddle), 7);
    for (int i = 0; i < CTvx_MotionTrackball::kSpeeds; ++i) EXPECT_EQ(t.GetSpeed(i), 100.0f) << i;
    EXPECT_EQ(t.GetFrictionTime(), 2000.0f);
    EXPECT_TRUE(t.GetSpinEnabled());
    EXPECT_FALSE(t.GetKeepTranslation());
    EXPECT_FALSE(t.GetExclusive());
    EXPECT_TRUE(matrix_near(t.GetStep(), kIdentity16, 0.0f));
    EXPECT_TRUE(matrix_near(t.GetLastDragStep(), kIdentity16, 0.0f));
    EXPECT_EQ(t.GetSpinAngle(), 0.0f);
    EXPECT_TRUE(vector_near(t.GetSpinAxis(), CTvx_Vector(0, 0, 1), 0.0f));
    EXPECT_FALSE(t.IsSpinning());
    EXPECT_EQ(t.GetPressX(), 0);
    EXPECT_EQ(t.GetPressY(), 0);
    EXPECT_EQ(t.GetSpinStartTime(), -1.0f);
    EXPECT_EQ(t.GetSpinStartAngle(), 0.0f);
    EXPECT_FALSE(t.GetUserMoved());
    // Slots and speed indexes outside the table read 0 and set nothing.
    t.SetMode(3, 9);
    t.SetSpeed(6, 1.0f);
    t.SetSpeed(-1, 1.0f);
    EXPECT_EQ(t.GetMode(3), 0);
    EXPECT_EQ(t.GetMode(-1), 0);
    EXPECT_EQ(t.GetSpeed(6), 0.0f);
}

// The trackball world of radius 2, at 250 ms on the trackball's own clock.
class TrackballDrag : public tvxtest::TrackballWorld {
protected:
    // A drag with the left button set to turn about x and the right one to zoom.
    void turn_then_zoom() {
        t.SetMode(CTvx_MotionTrackball::kLeft, 0);
        t.DeviceButtonPressed(100, 100, kMouseLeft);
        t.DeviceMove(&world.animruntime(), 0, -250, kMouseLeft);   // a quarter turn about x
        t.DeviceMove(&world.animruntime(), 0, -250, kMouseRight);  // 2*250/500 = 1 along z
    }
};

TEST_F(TrackballDrag, PressStartsAfreshAndStopsTheSpin) {
    turn_then_zoom();
    t.DeviceButtonReleased(400, 400, kMouseLeft);
    ASSERT_TRUE(t.IsSpinning());
    t.DeviceButtonPressed(-7, 9, SWmousebutton(0));  // whatever the button
    EXPECT_FALSE(t.IsSpinning());
    EXPECT_TRUE(t.GetUserMoved());
    EXPECT_EQ(t.GetPressX(), -7);
    EXPECT_EQ(t.GetPressY(), 9);
    EXPECT_TRUE(matrix_near(t.GetStep(), kIdentity16, 0.0f));
}

TEST_F(TrackballDrag, NewestStepActsFirst) {
    turn_then_zoom();
    // Turn * zoom: the zoom along z comes out turned onto y, and the latest drag step is kept.
    Mat16 want = kQuarterTurnX;
    want[7] = 1;
    EXPECT_TRUE(matrix_near(t.GetStep(), want, 1e-6f));
    EXPECT_TRUE(matrix_near(t.GetLastDragStep(), want, 1e-6f));
    EXPECT_TRUE(t.GetUserMoved());
    // The zoom left the turn's axis and angle as the spin.
    EXPECT_TRUE(vector_near(t.GetSpinAxis(), CTvx_Vector(1, 0, 0), 0.0f));
    EXPECT_EQ(t.GetSpinAngle(), 0.25f);
}

TEST_F(TrackballDrag, ModesAndSpeedsOfTheButton) {
    t.SetMode(CTvx_MotionTrackball::kMiddle, 8);
    t.SetSpeed(0, 50.0f);
    t.SetSpeed(2, 300.0f);
    t.DeviceButtonPressed(0, 0, kMouseLeft);
    // Radius 2, drag (250, 125): -1 * 0.5 * 3 along x, -0.5 * 3 along z.
    t.DeviceMove(&world.animruntime(), 250, 125, kMouseMiddle);
    EXPECT_TRUE(matrix_near(t.GetStep(), tvxtest::translation16(-1.5f, 0, -1.5f), 1e-6f));
    // Without a world there is no radius: pan and zoom steps are 0.
    t.DeviceButtonPressed(0, 0, kMouseLeft);
    t.DeviceMove(nullptr, 250, 125, kMouseMiddle);
    EXPECT_TRUE(matrix_near(t.GetStep(), kIdentity16, 0.0f));
}

TEST_F(TrackballDrag, OnlySingleButtonsDrag) {
    for (int32_t b : {0, 3, 5, 6, 7, 8, 16}) {
        CTvx_MotionTrackball fresh;
        fresh.DeviceMove(&world.animruntime(), 40, 40, SWmousebutton(b));
        EXPECT_FALSE(fresh.GetUserMoved()) << b;
        EXPECT_TRUE(matrix_near(fresh.GetStep(), kIdentity16, 0.0f)) << b;
        EXPECT_EQ(fresh.GetSpinAngle(), 0.0f) << b;
    }
}

struct ReleaseCase {
    const char* label;
    int32_t x, y;
    bool spin_enabled;
    bool keep_translation;
    float friction;
    bool spins;
};

class TrackballRelease : public TrackballDrag, public ::testing::WithParamInterface<ReleaseCase> {};

// The press is at (100, 100); a release at most 2 pixels away on each axis is a click.
TEST_P(TrackballRelease, LastDragBecomesTheSpin) {
    const ReleaseCase& c = GetParam();
    t.SetSpinEnabled(c.spin_enabled);
    t.SetKeepTranslation(c.keep_translation);
    t.SetFrictionTime(c.friction);
    turn_then_zoom();
    const CTvx_Matrix dragged = t.GetStep();
    t.DeviceButtonReleased(c.x, c.y, kMouseLeft);
    EXPECT_EQ(t.IsSpinning(), c.spins);
    if (!c.spins) {
        EXPECT_TRUE(matrix_near(t.GetStep(), dragged, 0.0f));
        EXPECT_EQ(t.GetSpinStartTime(), -1.0f);
        return;
    }
    Mat16 want = kQuarterTurnX;
    if (c.keep_translation) want[7] = 1;
    EXPECT_TRUE(matrix_near(t.GetStep(), want, 1e-6f));
    // The last drag step itself keeps its translation.
    EXPECT_NEAR(t.GetLastDragStep()(1, 3), 1.0f, 1e-6f);
    if (c.friction > 0) {
        EXPECT_EQ(t.GetSpinStartTime(), 250.0f);
        EXPECT_EQ(t.GetSpinStartAngle(), 0.25f);
    } else {
        EXPECT_EQ(t.GetSpinStartTime(), -1.0f);
        EXPECT_EQ(t.GetSpinStartAngle(), 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrackballRelease,
    ::testing::Values(ReleaseCase{"ClickOnThePress", 100, 100, true, false, 2000, false},
                      ReleaseCase{"ClickAtTheCorner", 102, 98, true, false, 2000, false},
                      ReleaseCase{"ThreePixelsAlongX", 97, 100, true, false, 2000, true},
                      ReleaseCase{"ThreePixelsAlongY", 100, 103, true, false, 2000, true},
                      ReleaseCase{"SpinOff", 300, 300, false, false, 2000, false},
                      ReleaseCase{"KeepTranslation", 300, 300, true, true, 2000, true},
                      ReleaseCase{"NoFriction", 300, 300, true, false, 0, true},
                      ReleaseCase{"NegativeFriction", 300, 300, true, false, -5, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TrackballDrag, FarPositionsNeitherOverflowNorCountAsClicks) {
    t.DeviceButtonPressed(INT32_MAX, INT32_MIN, kMouseLeft);
    t.DeviceMove(&world.animruntime(), 0, -250, kMouseRight);
    t.DeviceButtonReleased(INT32_MIN, INT32_MAX, kMouseLeft);
    EXPECT_TRUE(t.IsSpinning());
}

}  // namespace
