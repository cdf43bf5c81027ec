// The look-at channel and its axis alignment: rotations that map each axis onto many random
// directions, the identity, the half turns and every degenerate direction; the channel on a mesh
// node and on a camera, with inversion, convergence, missing and destroyed nodes; its record and
// its clone.
#include "anim/channels/MotionOrientationTrackTarget.h"

#include "support/anim/ChannelRecords.h"
#include "support/anim/GeneratorChannelRecords.h"
#include "support/fileformat/MathExpect.h"
#include "support/anim/MotionScene.h"
#include "support/TestNames.h"

#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <string>

namespace {

using namespace tvxtest;

constexpr Mat16 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Quarter turns for column vectors, written out by hand: Rx(-90) maps z onto y, Rx(+90) maps z
// onto -y, Ry(+90) maps z onto x, Rz(+90) maps x onto y.
constexpr Mat16 kRxMinus90 = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
constexpr Mat16 kRxPlus90 = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
constexpr Mat16 kRyPlus90 = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
constexpr Mat16 kRyMinus90 = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
constexpr Mat16 kRzPlus90 = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr Mat16 kRzMinus90 = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

CTvx_Vector unit_axis(short axis) {
    return CTvx_Vector(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
}

float det3(const CTvx_Matrix& m) {
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// A proper rotation (orthonormal columns, determinant +1, no translation) that maps the axis onto d.
::testing::AssertionResult aligns(const CTvx_Matrix& r, short axis, const CTvx_Vector& d, float tol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float dot = 0.0f;
            for (int k = 0; k < 3; ++k) dot += r(k, i) * r(k, j);
            if (!(std::fabs(dot - (i == j ? 1.0f : 0.0f)) <= tol))
                return ::testing::AssertionFailure() << "columns " << i << " and " << j << " give " << dot;
        }
    if (!(std::fabs(det3(r) - 1.0f) <= tol)) return ::testing::AssertionFailure() << "determinant " << det3(r);
    for (int i = 0; i < 3; ++i)
        if (r(i, 3) != 0.0f || r(3, i) != 0.0f) return ::testing::AssertionFailure() << "not a pure rotation";
    return vector_near(apply_point(r, unit_axis(axis)), d, tol);
}

TEST(AlignAxisToVector2, MapsEachAxisOntoManyRandomDirections) {
    std::mt19937 random(20261215);
    std::normal_distribution<float> normal;
    for (short axis = 0; axis < 3; ++axis)
        for (int n = 0; n < 500; ++n) {
            const float x = normal(random), y = normal(random), z = normal(random);
            const float l = std::sqrt(x * x + y * y + z * z);
            CTvx_Vector d(x / l, y / l, z / l);
            const CTvx_Vector wanted = d;
            EXPECT_TRUE(aligns(AlignAxisToVector2(axis, d), axis, wanted, 2e-6f)) << "axis " << axis << " case " << n;
        }
}

struct Direction {
    const char* label;
    short axis;
    CTvx_Vector d;
    Mat16 expected;
};

// Along the axis: the identity; against it: the half turns (about y for x and z, about x for y);
// along the axis the first turn is about: the quarter turn about the remaining axis; no
// direction at all, or no such axis: the identity.
const Direction kDirections[] = {
    {"ZAhead", 2, {0, 0, 1}, kIdentity},
    {"ZBehind", 2, {0, 0, -1}, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
    {"YAhead", 1, {0, 1, 0}, kIdentity},
    {"YBehind", 1, {0, -1, 0}, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
    {"XAhead", 0, {1, 0, 0}, kIdentity},
    {"XBehind", 0, {-1, 0, 0}, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
    {"ZOntoPlusX", 2, {1, 0, 0}, kRyPlus90},
    {"ZOntoMinusX", 2, {-1, 0, 0}, kRyMinus90},
    {"YOntoPlusX", 1, {1, 0, 0}, kRzMinus90},
    {"YOntoMinusX", 1, {-1, 0, 0}, kRzPlus90},
    {"XOntoPlusY", 0, {0, 1, 0}, kRzPlus90},
    {"XOntoMinusY", 0, {0, -1, 0}, kRzMinus90},
    {"ZOntoY", 2, {0, 1, 0}, kRxMinus90},
    {"NoDirectionZ", 2, {0, 0, 0}, kIdentity},
    {"NoDirectionY", 1, {0, 0, 0}, kIdentity},
    {"NoDirectionX", 0, {0, 0, 0}, kIdentity},
    {"NoSuchAxis", 3, {0, 1, 0}, kIdentity},
    {"NegativeAxis", -1, {0, 1, 0}, kIdentity},
};

void PrintTo(const Direction& c, std::ostream* os) { *os << c.label; }

class AlignSpecial : public ::testing::TestWithParam<Direction> {};

TEST_P(AlignSpecial, GivesTheExpectedRotation) {
    const Direction& c = GetParam();
    CTvx_Vector d = c.d;
    const CTvx_Matrix r = AlignAxisToVector2(c.axis, d);
    EXPECT_TRUE(matrix_near(r, c.expected, 1e-7f));
    const bool directed = c.axis >= 0 && c.axis <= 2 && (c.d.x != 0 || c.d.y != 0 || c.d.z != 0);
    if (directed) {
        EXPECT_TRUE(aligns(r, c.axis, c.d, 1e-7f));
    }
}

INSTANTIATE_TEST_SUITE_P(LookAt, AlignSpecial, ::testing::ValuesIn(kDirections),
                         [](const auto& info) { return std::string(info.param.label); });

// A node at the root: its global transform is its local one.
void place(SWmovable& n, const CTvx_Matrix& m) {
    n.settransform(m);
    n.setglobalxform(m);
}

CTvx_Matrix at_point(float x, float y, float z) { return translation(x, y, z); }

// One step of a started clone at a new time; answers the frame's rotation.
CTvx_Matrix step(CTvx_MotionOrientationTrackTarget& c, float t) {
    c.SetTime(t);
    return c.GetCurrentTransform(true);
}

struct LookCase {
    const char* label;
    bool camera;
    short axis;
    bool invert;
    Mat16 expected;
};

// Node at the origin, target at (0, 10, 0): the direction is +y. A camera turning z, or invert,
// turns the direction once (to -y), both together still once.
const LookCase kLooks[] = {
    {"MeshZ", false, 2, false, kRxMinus90},
    {"MeshZInverted", false, 2, true, kRxPlus90},
    {"MeshY", false, 1, false, kIdentity},
    {"CameraZLooksDownItsNegativeZ", true, 2, false, kRxPlus90},
    {"CameraZInvertedTurnsOnce", true, 2, true, kRxPlus90},
    {"CameraYIsNotTurned", true, 1, false, kIdentity},
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.label; }

class LookAtChannel : public ::testing::TestWithParam<LookCase> {};

TEST_P(LookAtChannel, TurnsTheAxisTowardsTheTarget) {
    const LookCase& c = GetParam();
    std::unique_ptr<SWmovable> node(c.camera ? static_cast<SWmovable*>(new SWcameranode()) : new SWmeshnode());
    SWmovable target;
    place(*node, CTvx_Matrix());
    place(target, at_point(0, 10, 0));
    CTvx_MotionOrientationTrackTarget look;
    look.SetAxis(c.axis);
    look.SetInvert(c.invert);
    look.SetNode(node.get());
    look.SetTargetNode(&target);
    look.Play();
    EXPECT_TRUE(matrix_near(step(look, 0.0f), c.expected, 1e-6f));
    EXPECT_TRUE(look.HasMoved());
    EXPECT_TRUE(matrix_near(look.GetCurrentTransform(false), c.expected, 1e-6f));
}

INSTANTIATE_TEST_SUITE_P(LookAt, LookAtChannel, ::testing::ValuesIn(kLooks), tvxtest::NameByLabel());

TEST(LookAtChannelFrames, TheTargetIsSeenInTheNodesOwnAxes) {
    // The node stands at (5, 0, 0) turned a quarter about z; the target at (5, 10, 0) lies along
    // the node's own +x, so x is already aligned and y turns a quarter onto x.
    SWmeshnode node;
    SWmovable target;
    CTvx_Matrix pose = matrix_of(kRzPlus90);
    pose.settranslation(CTvx_Vector(5, 0, 0));
    place(node, pose);
    place(target, at_point(5, 10, 0));
    for (short axis : {short(0), short(1)}) {
        CTvx_MotionOrientationTrackTarget look;
        look.SetAxis(axis);
        look.SetNode(&node);
        look.SetTargetNode(&target);
        look.Play();
        EXPECT_TRUE(matrix_near(step(look, 0.0f), axis == 0 ? kIdentity : kRzMinus90, 1e-6f)) << axis;
    }
}

TEST(LookAtChannelFrames, OnceComposedTheAxisStaysOnTheTarget) {
    SWmeshnode node;
    SWmovable target;
    place(node, at_point(1, 2, 3));
    place(target, at_point(-4, 7, 11));
    CTvx_MotionOrientationTrackTarget look;
    look.SetNode(&node);
    look.SetTargetNode(&target);
    look.Play();
    // The world composes the change in the node's own frame.
    place(node, node.gettransform() * step(look, 0.0f));
    EXPECT_TRUE(matrix_near(step(look, 40.0f), kIdentity, 1e-5f));
    // The target moves: the node turns again, and z points at it.
    place(target, at_point(9, -4, 3));
    place(node, node.gettransform() * step(look, 80.0f));
    const CTvx_Vector z = apply_point(node.getglobalxform(), CTvx_Vector(0, 0, 1));
    const CTvx_Vector origin = node.getglobalxform().gettranslation();
    const CTvx_Vector along(z.x - origin.x, z.y - origin.y, z.z - origin.z);
    EXPECT_TRUE(vector_near(along, CTvx_Vector(0.8f, -0.6f, 0.0f), 1e-5f));
}

TEST(LookAtChannelFrames, WithoutEitherNodeTheChannelHandsOutTheIdentity) {
    SWmeshnode node;
    auto target = std::make_unique<SWmovable>();
    place(node, CTvx_Matrix());
    place(*target, at_point(0, 10, 0));
    CTvx_MotionOrientationTrackTarget none;
    none.Play();
    EXPECT_TRUE(matrix_near(step(none, 0.0f), kIdentity, 0.0f));
    EXPECT_FALSE(none.HasMoved());

    CTvx_MotionOrientationTrackTarget look;
    look.SetNode(&node);
    look.SetTargetNode(target.get());
    look.Play();
    ASSERT_TRUE(matrix_near(step(look, 0.0f), kRxMinus90, 1e-6f));
    // The target dies while the channel runs.
    target.reset();
    EXPECT_EQ(look.GetTargetNode(), nullptr);
    EXPECT_TRUE(matrix_near(step(look, 40.0f), kIdentity, 0.0f));
    EXPECT_TRUE(matrix_near(look.GetCurrentTransform(false), kIdentity, 0.0f));
}

TEST(LookAtRecord, ReadsItsSettingsAndTheCloneTakesThemAndBothNodes) {
    CTvx_MotionOrientationTrackTarget defaults;
    EXPECT_EQ(defaults.GetType(), tvx::anim::kChannelLookAt);
    EXPECT_EQ(defaults.GetDuration(), 1000.0f);
    EXPECT_TRUE(defaults.GetLoop());
    EXPECT_EQ(defaults.GetAxis(), 2);

    LookAtParams p;
    p.duration = 2500.0;
    p.axis = 1;
    p.target = "Ball";
    p.invert = 1;
    p.byte_a = 7;
    p.floats = {1, 2, 3, 4};
    ChannelBase base;
    base.loop = 1;
    ChannelRecord r;
    r.record(tag("7443"), lookat_body(p)).base(base).soundtrack("Hum").record(tag("ZZZZ"), Bytes{1, 2, 3}).end();
    CTvx_MotionOrientationTrackTarget look;
    ASSERT_TRUE(load_channel(&look, r.bytes()));
    EXPECT_EQ(look.GetDuration(), 2500.0f);
    EXPECT_EQ(look.GetAxis(), 1);
    EXPECT_STREQ(look.GetTargetName(), "Ball");
    EXPECT_TRUE(look.GetInvert());
    EXPECT_STREQ(look.GetSoundTrackName(), "Hum");

    SWmeshnode node;
    SWmovable target;
    look.SetNode(&node);
    look.SetTargetNode(&target);
    std::unique_ptr<CTvx_MotionChannel> copy(look.Clone());
    auto* c = dynamic_cast<CTvx_MotionOrientationTrackTarget*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetType(), tvx::anim::kChannelLookAt);
    EXPECT_EQ(c->GetDuration(), 2500.0f);
    EXPECT_EQ(c->GetAxis(), 1);
    EXPECT_TRUE(c->GetInvert());
    EXPECT_TRUE(c->GetLoop());
    ASSERT_NE(c->GetTargetName(), look.GetTargetName());
    EXPECT_STREQ(c->GetTargetName(), "Ball");
    EXPECT_EQ(c->GetNode(), &node);
    EXPECT_EQ(c->GetTargetNode(), &target);

    // A record cut short after the axis keeps what it read.
    ByteWriter cut;
    cut.f64(300.0).i16(0);
    ChannelRecord short_record;
    short_record.record(tag("7443"), cut.bytes()).end();
    CTvx_MotionOrientationTrackTarget partial;
    ASSERT_TRUE(load_channel(&partial, short_record.bytes()));
    EXPECT_EQ(partial.GetDuration(), 300.0f);
    EXPECT_EQ(partial.GetAxis(), 0);
    EXPECT_EQ(partial.GetTargetName(), nullptr);
}

}  // namespace
