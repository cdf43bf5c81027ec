// The drag table the arcball and the trackball share: axis rotations by turns, the virtual
// sphere and its mirror, pan and zoom steps scaled by radius and speeds, and the modes without
// a step.
#include "anim/input/DragStep.h"

#include "support/fileformat/TurnMatrices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using tvxtest::Mat16;
using tvxtest::matrix_near;
using tvxtest::matrix_of;
using tvxtest::vector_near;
using tvx::anim::DragSpeeds;
using tvx::anim::DragSpin;
using tvx::anim::drag_step;

using tvxtest::kIdentity16;
using tvxtest::kMinusQuarterTurnX;
using tvxtest::kQuarterTurnX;
using tvxtest::kQuarterTurnY;
using tvxtest::kQuarterTurnZ;
using tvxtest::kSixtyDegreeDrag;

// What a caller hands in when it does not hold the identity, to see what a mode leaves alone.
constexpr Mat16 kMarker = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// ---- rotating modes ----

struct RotationCase {
    const char* label;
    uint8_t mode;
    float dx, dy;
    Mat16 want;
    CTvx_Vector axis;
    float turns;
};

class DragRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(DragRotation, ReplacesTheMatrixAndRecordsTheSpin) {
    const RotationCase& c = GetParam();
    CTvx_Matrix out = matrix_of(kMarker);
    DragSpin spin;
    spin.axis = CTvx_Vector(9, 9, 9);
    spin.angle = 9;
    drag_step(c.mode, c.dx, c.dy, 50.0f, DragSpeeds{}, &out, &spin);
    EXPECT_TRUE(matrix_near(out, c.want, 2e-6f));
    EXPECT_TRUE(vector_near(spin.axis, c.axis, 1e-6f));
    EXPECT_NEAR(spin.angle, c.turns, 1e-6f);
}

// 1000 pixels make one turn; a drag to the left (dx > 0) or upwards (dy > 0) turns against the
// plain modes and with the reversed ones. The sphere: a drag of 1024*sqrt(3) pixels lands at 60
// degrees from the pole, so the turn is 4 * 60 degrees, two thirds of a turn, about the axis at
// right angles to the drag.
INSTANTIATE_TEST_SUITE_P(
    Modes, DragRotation,
    ::testing::Values(
        RotationCase{"Mode0UpIsMinusX", 0, 37, -250, kQuarterTurnX, {1, 0, 0}, 0.25f},
        RotationCase{"Mode0DownTurnsBack", 0, 0, 250, kMinusQuarterTurnX, {1, 0, 0}, -0.25f},
        RotationCase{"Mode0FullTurn", 0, 0, -1000, kIdentity16, {1, 0, 0}, 1.0f},
        RotationCase{"Mode1", 1, -250, 99, kQuarterTurnY, {0, 1, 0}, 0.25f},
        RotationCase{"Mode2", 2, -250, 0, kQuarterTurnZ, {0, 0, 1}, 0.25f},
        RotationCase{"Mode11", 11, 12, 250, kQuarterTurnX, {1, 0, 0}, 0.25f},
        RotationCase{"Mode12", 12, 250, 0, kQuarterTurnY, {0, 1, 0}, 0.25f},
        RotationCase{"Mode13", 13, 250, -5, kQuarterTurnZ, {0, 0, 1}, 0.25f},
        RotationCase{"SphereUp", 3, 0, kSixtyDegreeDrag, tvxtest::two_thirds_turn_x(), {1, 0, 0}, 2.0f / 3},
        RotationCase{"SphereLeft", 3, kSixtyDegreeDrag, 0, tvxtest::two_thirds_turn_y(), {0, 1, 0}, 2.0f / 3},
        RotationCase{"MirroredSphereUp", 14, 0, kSixtyDegreeDrag, tvxtest::two_thirds_turn_minus_x(), {-1, 0, 0}, 2.0f / 3}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DragSphere, DiagonalDragTurnsAboutTheDiagonal) {
    // Drag (1024, 1024) on the 1024 sphere: the point is (-1, 1, 1)/sqrt(3); its cross product
    // with the pole is (1, 1, 0)/sqrt(3), of length sqrt(2/3) = sin(atan(sqrt(2))).
    CTvx_Matrix out;
    DragSpin spin;
    drag_step(3, 1024, 1024, 1.0f, DragSpeeds{}, &out, &spin);
    const float r = 1.0f / std::sqrt(2.0f);
    EXPECT_TRUE(vector_near(spin.axis, CTvx_Vector(r, r, 0), 1e-6f));
    EXPECT_NEAR(spin.angle, 2.0 * std::atan(std::sqrt(2.0)) / 3.14159265358979, 1e-6);
    // A rotation keeps its axis where it is.
    EXPECT_TRUE(vector_near(tvxtest::apply_point(out, CTvx_Vector(r, r, 0)), CTvx_Vector(r, r, 0), 1e-6f));
}

TEST(DragSphere, NoMovementIsTheIdentityAndKeepsTheAxis) {
    for (uint8_t mode : {3, 14}) {
        CTvx_Matrix out = matrix_of(kMarker);
        DragSpin spin;
        spin.axis = CTvx_Vector(0, 1, 0);
        spin.angle = 0.3f;
        drag_step(mode, 0, 0, 10.0f, DragSpeeds{}, &out, &spin);
        EXPECT_TRUE(matrix_near(out, kIdentity16, 0.0f)) << int(mode);
        EXPECT_TRUE(vector_near(spin.axis, CTvx_Vector(0, 1, 0), 0.0f)) << int(mode);
        EXPECT_EQ(spin.angle, 0.0f) << int(mode);
        // Without a spin to keep, the step is the identity all the same.
        CTvx_Matrix plain = matrix_of(kMarker);
        drag_step(mode, 0, 0, 10.0f, DragSpeeds{}, &plain, nullptr);
        EXPECT_TRUE(matrix_near(plain, kIdentity16, 0.0f)) << int(mode);
    }
}

// ---- pan and zoom ----

struct PanCase {
    const char* label;
    uint8_t mode;
    CTvx_Vector want;
};

class DragPan : public ::testing::TestWithParam<PanCase> {};

// Radius 50 and a drag of (10, -20): one radius per 500 pixels gives 1 along x and -2 along y,
// then scaled by the speeds 50 %, 200 % and 400 %.
TEST_P(DragPan, SetsOnlyTheTranslation) {
    const PanCase& c = GetParam();
    CTvx_Matrix out = matrix_of(kMarker);
    DragSpin spin;
    spin.axis = CTvx_Vector(0, 1, 0);
    spin.angle = 0.125f;
    drag_step(c.mode, 10, -20, 50.0f, DragSpeeds{0.5f, 2.0f, 4.0f}, &out, &spin);
    Mat16 want = kMarker;
    want[3] = c.want.x;
    want[7] = c.want.y;
    want[11] = c.want.z;
    EXPECT_TRUE(matrix_near(out, want, 1e-6f));
    EXPECT_TRUE(vector_near(spin.axis, CTvx_Vector(0, 1, 0), 0.0f));
    EXPECT_EQ(spin.angle, 0.125f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DragPan,
    ::testing::Values(PanCase{"Mode4", 4, {-0.5f, 0, 0}}, PanCase{"Mode5", 5, {0, -4, 0}},
                      PanCase{"Mode6", 6, {0, 0, 8}}, PanCase{"Mode7", 7, {-0.5f, -4, 0}},
                      // The two-axis modes scale the other axis by the zoom speed too.
                      PanCase{"Mode8", 8, {-2, 0, 8}}, PanCase{"Mode9", 9, {0, -16, -4}},
                      PanCase{"Mode15", 15, {0.5f, 0, 0}}, PanCase{"Mode16", 16, {0, 4, 0}},
                      PanCase{"Mode17", 17, {0, 0, -8}}, PanCase{"Mode18", 18, {0.5f, 4, 0}},
                      PanCase{"Mode19", 19, {2, 0, -8}}, PanCase{"Mode20", 20, {0, 16, 4}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- no step ----

TEST(DragNone, ModeTenAndModesAboveTwentyLeaveEverything) {
    for (int mode : {10, 21, 100, 255}) {
        CTvx_Matrix out = matrix_of(kMarker);
        DragSpin spin;
        spin.angle = 0.5f;
        drag_step(uint8_t(mode), 300, -300, 50.0f, DragSpeeds{}, &out, &spin);
        EXPECT_TRUE(matrix_near(out, kMarker, 0.0f)) << mode;
        EXPECT_EQ(spin.angle, 0.5f) << mode;
    }
}

TEST(DragNone, NoMatrixIsIgnored) {
    DragSpin spin;
    drag_step(3, 10, 10, 1.0f, DragSpeeds{}, nullptr, &spin);
    EXPECT_EQ(spin.angle, 0.0f);
}

TEST(DragSlot, SingleButtonsOnly) {
    EXPECT_EQ(tvx::anim::drag_mode_slot(2), 0);
    EXPECT_EQ(tvx::anim::drag_mode_slot(1), 1);
    EXPECT_EQ(tvx::anim::drag_mode_slot(4), 2);
    for (int32_t b : {0, 3, 5, 6, 7, 8, -1}) EXPECT_EQ(tvx::anim::drag_mode_slot(b), -1) << b;
}

}  // namespace
