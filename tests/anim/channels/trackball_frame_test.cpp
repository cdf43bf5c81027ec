// The trackball's frame step: every drag mode handed out by the next frame, the friction spin
// that shrinks to a stop, the endless spin, resets, cloning and the channel's own records.
#include "anim/channels/MotionTrackball.h"

#include "scene/mesh/MovableMesh.h"
#include "support/anim/ChannelRecords.h"
#include "support/anim/TrackballWorld.h"
#include "support/anim/MotionScene.h"
#include "support/anim/TrackballRecords.h"
#include "support/fileformat/TurnMatrices.h"
#include "nodes/MeshNode.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using tvxtest::Mat16;
using tvxtest::kIdentity16;
using tvxtest::matrix_near;
using tvxtest::vector_near;
using namespace tvx::anim;

// Double precision carries the expected matrices through sin, cos and asin; they are rounded to
// float once, in turn16, so the tolerances of 2e-6 measure the channel's error and not this
// file's.
constexpr double kPi = 3.14159265358979323846;

// A turn by `turns` about a unit axis, written out from the axis-angle formula and transposed,
// as the channel stores turns.
Mat16 turn16(double ax, double ay, double az, double turns) {
    // Angles here are in turns, as the channel's spin angle is: 0.25 becomes pi / 2 radians. The
    // axis must have length 1, or r is no pure rotation.
    const double a = 2.0 * kPi * turns, c = std::cos(a), s = std::sin(a), k = 1.0 - c;
    const double r[3][3] = {{c + ax * ax * k, ax * ay * k - az * s, ax * az * k + ay * s},
                            {ay * ax * k + az * s, c + ay * ay * k, ay * az * k - ax * s},
                            {az * ax * k - ay * s, az * ay * k + ax * s, c + az * az * k}};
    Mat16 m = kIdentity16;
    // Reading r[j][i] transposes the turn, which equals turning by the opposite angle. A quarter
    // turn about x gives m[6] = 1 and m[9] = -1. Starting from the identity leaves the translation
    // at 0.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[size_t(i * 4 + j)] = float(r[j][i]);
    return m;
}

// The shared trackball world, stepped frame by frame.
class TrackballFrame : public tvxtest::TrackballWorld {
protected:
    // One frame at the given time on the channel's clock (1000 ms behind the caller's).
    void frame_at(float local_ms) { t.SetTime(1000.0f + local_ms); }
    const CTvx_Matrix& out() const { return t.GetCurrentTransform(true); }
};

// The drag (dx, dy) = (50, -100) at radius 2 in every mode of the drag table, handed out whole
// by the next frame and by no later one.
struct ModeCase {
    const char* label;
    uint8_t mode;
    Mat16 want;
};

// Floats on purpose: with integers the divisions by 1000 in the table would all give 0. The two
// distances differ in size and sign, so a swapped axis or a lost minus shows.
constexpr float kDx = 50, kDy = -100, kR = 2;
// 2 / 500 = 0.004, so this drag moves 50 * 0.004 = 0.2 by dx and -100 * 0.004 = -0.4 by dy.
constexpr float kUnit = kR / 500;  // translation per pixel at speed 100 %

// The drag is read as the vector (dx, dy, 1024), and s is the sine of its angle to the z axis.
// Here L is about 1030.1 and s about 0.1085, giving 2 * asin(s) / pi = 0.0692 turns, near 25
// degrees. Mirroring negates the axis and leaves s alone, which yields the inverse turn. The drag
// must not be (0, 0), as the axis is divided by s.
Mat16 sphere(bool mirrored) {
    const double L = std::sqrt(double(kDx) * kDx + double(kDy) * kDy + 1024.0 * 1024.0);
    double cx = kDy / L, cy = kDx / L;
    if (mirrored) cx = -cx, cy = -cy;
    const double s = std::sqrt(cx * cx + cy * cy);
    return turn16(cx / s, cy / s, 0, 2.0 * std::asin(s) / kPi);
}

// Modes 11 to 20 repeat 0 to 9 with every sign flipped, 10 does nothing and 21 lies past the end.
// In modes 7 and 8 dx drives x, but in mode 9 dy is taken by the pan along y, so dx drives the
// zoom: (0, -0.4, -0.2).
std::vector<ModeCase> mode_cases() {
    using tvxtest::translation16;
    return {
        {"TurnAboutX", 0, turn16(1, 0, 0, -kDy / 1000)},
        {"TurnAboutY", 1, turn16(0, 1, 0, -kDx / 1000)},
        {"TurnAboutZ", 2, turn16(0, 0, 1, -kDx / 1000)},
        {"Sphere", 3, sphere(false)},
        {"PanX", 4, translation16(-kDx * kUnit, 0, 0)},
        {"PanY", 5, translation16(0, kDy * kUnit, 0)},
        {"Zoom", 6, translation16(0, 0, -kDy * kUnit)},
        {"PanXY", 7, translation16(-kDx * kUnit, kDy * kUnit, 0)},
        {"PanXZoom", 8, translation16(-kDx * kUnit, 0, -kDy * kUnit)},
        {"PanYZoom", 9, translation16(0, kDy * kUnit, -kDx * kUnit)},
        {"None", 10, kIdentity16},
        {"MirroredTurnAboutX", 11, turn16(1, 0, 0, kDy / 1000)},
        {"MirroredTurnAboutY", 12, turn16(0, 1, 0, kDx / 1000)},
        {"MirroredTurnAboutZ", 13, turn16(0, 0, 1, kDx / 1000)},
        {"MirroredSphere", 14, sphere(true)},
        {"MirroredPanX", 15, translation16(kDx * kUnit, 0, 0)},
        {"MirroredPanY", 16, translation16(0, -kDy * kUnit, 0)},
        {"MirroredZoom", 17, translation16(0, 0, kDy * kUnit)},
        {"MirroredPanXY", 18, translation16(kDx * kUnit, -kDy * kUnit, 0)},
        {"MirroredPanXZoom", 19, translation16(kDx * kUnit, 0, kDy * kUnit)},
        {"MirroredPanYZoom", 20, translation16(0, -kDy * kUnit, kDx * kUnit)},
        {"BeyondTheTable", 21, kIdentity16},
    };
}

class TrackballModes : public TrackballFrame, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(TrackballModes, NextFrameHandsTheDragOutOnce) {
    const ModeCase& c = GetParam();
    t.SetMode(CTvx_MotionTrackball::kLeft, c.mode);
    t.DeviceButtonPressed(10, 10, kMouseLeft);
    t.DeviceMove(&world.animruntime(), int32_t(kDx), int32_t(kDy), kMouseLeft);
    frame_at(300);
    EXPECT_TRUE(matrix_near(out(), c.want, 2e-6f));
    // Both values of the flag must give the same step here.
    EXPECT_TRUE(matrix_near(t.GetCurrentTransform(false), c.want, 2e-6f));
    EXPECT_TRUE(t.HasMoved()) << "every drag marks the channel moved, mode 10 too";
    // Still pressed, no move: the next frame hands out nothing and reports no movement.
    frame_at(340);
    // Tolerance 0: the step has to be put back to the identity itself, not merely shrunk close to
    // it.
    EXPECT_TRUE(matrix_near(out(), kIdentity16, 0.0f));
    EXPECT_FALSE(t.HasMoved());
}

// The label becomes part of the test's name, so each must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Table, TrackballModes, ::testing::ValuesIn(mode_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

// A quarter turn about x, then a release far from the press: the spin begins at 250 ms.
void drag_quarter_turn_and_release(CTvx_MotionTrackball& t, SWworld& world) {
    // Mode 0 turns by -dy / 1000, so the move of -250 gives 0.25 turns. Moves are distances and do
    // not shift the press position: the release at (400, 400) is compared with the press at (100,
    // 100), and within 2 pixels on both axes it would be a click without a spin.
    t.SetMode(CTvx_MotionTrackball::kLeft, 0);
    t.DeviceButtonPressed(100, 100, kMouseLeft);
    t.DeviceMove(&world.animruntime(), 0, -250, kMouseLeft);
    t.DeviceButtonReleased(400, 400, kMouseLeft);
}

TEST_F(TrackballFrame, FrictionSpinShrinksLinearlyAndStopsAfterTheFrictionTime) {
    t.SetFrictionTime(1000.0f);
    drag_quarter_turn_and_release(t, world);
    // The times in the table below count from this start, so nothing after it would mean anything
    // if it were wrong.
    ASSERT_EQ(t.GetSpinStartTime(), 250.0f);
    // Each frame hands out what the previous one computed: (1000 - elapsed) * 0.25 / 1000 turns.
    struct Step {
        float at;
        Mat16 out;
        bool spinning_after;
    };
    // The rows form one sequence and can't be reordered, since each output depends on the time of
    // the frame before. The frame at 250.5 computes 999.5 * 0.25 / 1000 = 0.249875 turns, handed
    // out at 750; that one computes 0.125, handed out at 1250. There 1000 ms have passed, so the
    // spin ends while its last step still goes out.
    const Step steps[] = {
        {250.5f, turn16(1, 0, 0, 0.25), true},                 // the last drag step itself
        {750.0f, turn16(1, 0, 0, 0.25 * 999.5 / 1000), true},  // computed at 0.5 ms
        {1250.0f, turn16(1, 0, 0, 0.25 * 500 / 1000), false},  // computed at 500 ms; now run out
        {1300.0f, kIdentity16, false},
    };
    for (const Step& s : steps) {
        frame_at(s.at);
        EXPECT_TRUE(matrix_near(out(), s.out, 2e-6f)) << s.at;
        EXPECT_EQ(t.IsSpinning(), s.spinning_after) << s.at;
    }
    EXPECT_FALSE(t.HasMoved()) << "a stopped spin reports no movement";
    EXPECT_FALSE(t.GetUserMoved());
}

TEST_F(TrackballFrame, SpinFramesReportMovementUntilTheSpinEnds) {
    t.SetFrictionTime(1000.0f);
    drag_quarter_turn_and_release(t, world);
    // The last frame is 950 ms into the spin, still short of its 1000 ms.
    for (float at : {260.0f, 600.0f, 1200.0f}) {
        frame_at(at);
        EXPECT_TRUE(t.HasMoved()) << at;
    }
}

class TrackballEndlessSpin : public TrackballFrame, public ::testing::WithParamInterface<float> {};

// Friction 0, or below 0 alike: the stripped last drag step every frame, reported as movement.
TEST_P(TrackballEndlessSpin, SameStepEveryFrameAndAlwaysMoved) {
    t.SetFrictionTime(GetParam());
    // The zoom goes on the right button so that one drag can hold both a turn and a translation,
    // 250 * 0.004 = 1 along z.
    t.SetMode(CTvx_MotionTrackball::kRight, 6);
    t.SetMode(CTvx_MotionTrackball::kLeft, 0);
    t.DeviceButtonPressed(100, 100, kMouseLeft);
    t.DeviceMove(&world.animruntime(), 0, -250, kMouseLeft);
    t.DeviceMove(&world.animruntime(), 0, -250, kMouseRight);  // a zoom the spin drops
    t.DeviceButtonReleased(400, 400, kMouseLeft);
    // The frames run from 290 to 450 ms; a spin that shrank would differ from the quarter turn at
    // the second one already.
    for (int i = 1; i <= 5; ++i) {
        frame_at(250.0f + 40.0f * float(i));
        EXPECT_TRUE(matrix_near(out(), turn16(1, 0, 0, 0.25), 2e-6f)) << i;
        EXPECT_TRUE(t.HasMoved()) << i;
        EXPECT_TRUE(t.IsSpinning()) << i;
    }
    t.DeviceButtonPressed(0, 0, kMouseLeft);
    frame_at(1000.0f);
    EXPECT_TRUE(matrix_near(out(), kIdentity16, 0.0f)) << "a press stops it";
    // Movement is checked one frame after the press, not on the frame that follows it directly.
    frame_at(1040.0f);
    EXPECT_FALSE(t.HasMoved());
}

// Names are spelled out because a minus sign or a point isn't allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Friction, TrackballEndlessSpin, ::testing::Values(0.0f, -5.0f),
                         [](const auto& info) { return info.param == 0.0f ? std::string("Zero") : "Negative"; });

TEST_F(TrackballFrame, HardResetStopsTheSpinButLeavesThePendingStep) {
    t.SetFrictionTime(1000.0f);
    drag_quarter_turn_and_release(t, world);
    t.Reset(true);
    EXPECT_TRUE(t.IsSpinning()) << "a soft reset changes nothing of the trackball";
    EXPECT_EQ(t.GetSpinAngle(), 0.25f);
    t.Reset(false);
    EXPECT_FALSE(t.IsSpinning());
    EXPECT_EQ(t.GetSpinAngle(), 0.0f);
    EXPECT_TRUE(vector_near(t.GetSpinAxis(), CTvx_Vector(0, 0, 1), 0.0f));
    EXPECT_TRUE(matrix_near(t.GetLastDragStep(), kIdentity16, 0.0f));
    // The start time keeps its old value, so it can't tell whether a spin is running; IsSpinning
    // does.
    EXPECT_EQ(t.GetSpinStartTime(), 250.0f);
    EXPECT_TRUE(t.GetUserMoved());
    // The reset restarted the clock at 0: the pending step still goes out, once.
    frame_at(500.0f);
    EXPECT_TRUE(matrix_near(out(), turn16(1, 0, 0, 0.25), 2e-6f));
    EXPECT_TRUE(t.HasMoved());
    frame_at(540.0f);
    EXPECT_TRUE(matrix_near(out(), kIdentity16, 0.0f));
    EXPECT_FALSE(t.HasMoved());
}

TEST_F(TrackballFrame, SpinAfterAPanTurnsByTheLatestRotation) {
    // No rotation since construction: the spin turns by 0 about z, the pan itself is dropped.
    t.SetMode(CTvx_MotionTrackball::kLeft, 4);
    // Mode 4 pans by 100 * 0.004 = 0.4 along x. The release is 100 pixels from the press, so it
    // starts a spin although nothing has turned.
    t.DeviceButtonPressed(100, 100, kMouseLeft);
    t.DeviceMove(&world.animruntime(), 100, 0, kMouseLeft);
    t.DeviceButtonReleased(0, 100, kMouseLeft);
    frame_at(260.0f);
    EXPECT_TRUE(matrix_near(out(), kIdentity16, 1e-6f));
    frame_at(300.0f);
    EXPECT_TRUE(matrix_near(out(), kIdentity16, 1e-6f)) << "a spin of angle 0 turns nothing";
    // The spin counts as running for its friction time, 2000 ms by default, even when its angle is
    // 0.
    EXPECT_TRUE(t.IsSpinning());
}

TEST_F(TrackballFrame, CloneCopiesSettingsButNotStateOrExclusivity) {
    t.SetDuration(700.0f);
    t.SetMode(CTvx_MotionTrackball::kLeft, 12);
    t.SetMode(CTvx_MotionTrackball::kRight, 0);
    t.SetMode(CTvx_MotionTrackball::kMiddle, 19);
    // Speeds 10 to 15 all differ, so a copy that mixes up two indexes fails.
    for (int i = 0; i < CTvx_MotionTrackball::kSpeeds; ++i) t.SetSpeed(i, 10.0f + float(i));
    t.SetSpinEnabled(false);
    t.SetKeepTranslation(true);
    t.SetFrictionTime(321.0f);
    t.SetExclusive(true);
    t.SetReferenceFrame(0x04);
    // This press and drag give the original a press position, a pending step and a last drag step,
    // none of which may show up in the clone.
    t.DeviceButtonPressed(5, 6, kMouseLeft);
    t.DeviceMove(&world.animruntime(), 30, 40, kMouseLeft);
    // The caller owns the clone; c below only borrows it from copy.
    std::unique_ptr<CTvx_MotionChannel> copy(t.Clone());
    auto* c = dynamic_cast<CTvx_MotionTrackball*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetType(), 5);
    EXPECT_EQ(c->GetReferenceFrame(), 0x04);
    EXPECT_EQ(c->GetDuration(), 700.0f);
    EXPECT_EQ(c->GetMode(CTvx_MotionTrackball::kLeft), 12);
    EXPECT_EQ(c->GetMode(CTvx_MotionTrackball::kRight), 0);
    EXPECT_EQ(c->GetMode(CTvx_MotionTrackball::kMiddle), 19);
    for (int i = 0; i < CTvx_MotionTrackball::kSpeeds; ++i) EXPECT_EQ(c->GetSpeed(i), 10.0f + float(i)) << i;
    EXPECT_FALSE(c->GetSpinEnabled());
    EXPECT_TRUE(c->GetKeepTranslation());
    EXPECT_EQ(c->GetFrictionTime(), 321.0f);
    EXPECT_FALSE(c->GetExclusive());
    EXPECT_FALSE(c->GetUserMoved());
    EXPECT_EQ(c->GetPressX(), 0);
    EXPECT_EQ(c->GetSpinAngle(), 0.0f);
    EXPECT_TRUE(matrix_near(c->GetStep(), kIdentity16, 0.0f));
    EXPECT_TRUE(matrix_near(c->GetLastDragStep(), kIdentity16, 0.0f));
    c->StretchDuration(55.0f);
    EXPECT_EQ(c->GetDuration(), 55.0f);
}

TEST(TrackballRecords, ParametersAndExclusiveAreRead) {
    tvxtest::TrackballParams p;
    p.duration = 1500.0;
    // The value is read as a double and must be clamped, as converting a double beyond the float
    // range is undefined in C++.
    p.friction = 1e300;  // beyond the float range: the largest float
    p.modes = {14, 9, 20};
    p.speeds = {50, 200, 300, 1, 2, 3};
    // Both flags are the opposite of their defaults, and -1 here, like the 2 in the exclusive
    // record, counts as true.
    p.spin_enabled = 0;
    p.keep_translation = -1;
    CTvx_MotionTrackball t;
    ASSERT_TRUE(tvxtest::load_channel(&t, tvxtest::ChannelRecord()
                                              .record(tvxtest::tag("7443"), tvxtest::trackball_params_body(p))
                                              .record(tvxtest::tag("7472"), tvxtest::trackball_exclusive_body(2))
                                              .end()
                                              .bytes()));
    EXPECT_EQ(t.GetDuration(), 1500.0f);
    EXPECT_EQ(t.GetFrictionTime(), 3.40282347e38f);
    EXPECT_EQ(t.GetMode(CTvx_MotionTrackball::kLeft), 14);
    EXPECT_EQ(t.GetMode(CTvx_MotionTrackball::kRight), 9);
    EXPECT_EQ(t.GetMode(CTvx_MotionTrackball::kMiddle), 20);
    const float speeds[] = {50, 200, 300, 1, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(t.GetSpeed(i), speeds[i]) << i;
    EXPECT_FALSE(t.GetSpinEnabled());
    EXPECT_TRUE(t.GetKeepTranslation());
    EXPECT_TRUE(t.GetExclusive());
}

TEST(TrackballRecords, CutParametersChangeNothing) {
    tvxtest::TrackballParams p;
    // 10 and 0 differ from the constructed 2000 and 3, so a reader that stored fields before
    // finding the body too short would be caught.
    p.friction = 10.0;
    p.modes = {0, 0, 0};
    tvxtest::Bytes body = tvxtest::trackball_params_body(p);
    body.resize(body.size() - 1);  // the keep-translation byte is missing
    CTvx_MotionTrackball t;
    // The result of loading is left unchecked; only the settings matter here.
    tvxtest::load_channel(&t, tvxtest::ChannelRecord().record(tvxtest::tag("7443"), body).end().bytes());
    EXPECT_EQ(t.GetFrictionTime(), 2000.0f);
    EXPECT_EQ(t.GetMode(CTvx_MotionTrackball::kLeft), 3);
}

}  // namespace
