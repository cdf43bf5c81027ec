// Movable and camera nodes: the global transform through movable ancestors, the mirrored
// transform properties, the controller entries, the camera's field-of-view check and its death.
#include "anim/channels/MotionKeyframes.h"
#include "interact/values/Property.h"
#include "interact/events/RunningSequence.h"
#include "support/anim/MotionScene.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "scene/nodes/Camera.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using tvxtest::translation;

// The chain is a (0, 10, 0), plain, c (5, 0, 0), so c comes out at x = 5 and y = 10. The
// translation sits in column 3 of the matrix. A plain node has no transform of its own and reports
// that of its movable ancestor, here y = 10.
TEST(Movable, GlobalTransformSkipsNodesThatDoNotMove) {
    SWworld world;
    auto* a = new SWmovable();
    auto* plain = new SWnode();
    auto* c = new SWmovable();
    a->add(world.getrootnode());
    plain->add(a);
    c->add(plain);
    a->settransform(translation(0, 10, 0));
    c->settransform(translation(5, 0, 0));
    const CTvx_Matrix g = SWmovable::computeglobalxform(c);
    EXPECT_EQ(g(0, 3), 5.0f);
    EXPECT_EQ(g(1, 3), 10.0f);
    EXPECT_EQ(SWmovable::computeglobalxform(a)(1, 3), 10.0f);
    EXPECT_EQ(SWmovable::computeglobalxform(plain)(1, 3), 10.0f);
}

// The mirror works both ways: settransform shows up in the properties, and a value set through the
// "Transform" property comes back from gettransform.
TEST(Movable, TransformPropertiesMirrorTheLocalTransform) {
    SWmovable n;
    EXPECT_EQ(n.gettype(), 1);
    SWproperty2* transform = n.SWproperties2::findbyname("Transform");
    SWproperty2* move = n.SWproperties2::findbyname("Translation");
    SWproperty2* turn = n.SWproperties2::findbyname("Rotation");
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(move, nullptr);
    ASSERT_NE(turn, nullptr);
    for (SWproperty2* p : {transform, move, turn}) EXPECT_EQ(p->getflags(), 9);
    n.settransform(translation(1, 2, 3));
    CTvx_Matrix m;
    ASSERT_TRUE(transform->getcurvalue(m));
    EXPECT_EQ(m(2, 3), 3.0f);
    CTvx_Vector v;
    ASSERT_TRUE(move->getcurvalue(v));
    EXPECT_EQ(v.y, 2.0f);
    // The initial value stays what it was at construction.
    ASSERT_TRUE(transform->getinitialvalue(m));
    // m still held the current value's 3 from above, so the 0 shows that the initial value was
    // really read into it.
    EXPECT_EQ(m(2, 3), 0.0f);
    transform->setcurvalue(translation(7, 0, 0));
    EXPECT_EQ(n.gettransform()(0, 3), 7.0f);
}

// The channels are declared after n and so die before it. Both are detached by the end, which
// leaves n without entries for channels that are gone.
TEST(Movable, ControllerEntriesInAttachOrder) {
    SWmovable n;
    CTvx_MotionKeyframes first, second;
    SWcontrollernode* e1 = n.addcontroller(&first);
    SWcontrollernode* e2 = n.addcontroller(&second);
    EXPECT_EQ(n.getfirstcontroller(), e1);
    EXPECT_EQ(e1->getnext(), e2);
    EXPECT_EQ(n.getcontroller(&second), e2);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(e2->getframe().data()[i], CTvx_Matrix().data()[i]);
    // An entry can be taken out by its channel, as here, or by the entry pointer, as below.
    n.removecontroller(&first);
    EXPECT_EQ(n.getfirstcontroller(), e2);
    EXPECT_EQ(n.getcontroller(&first), nullptr);
    n.removecontroller(e2);
    EXPECT_EQ(n.getfirstcontroller(), nullptr);
    // Detaching leaves the channel usable. Only the node's death, in the next test, dooms what is
    // still attached.
    EXPECT_FALSE(first.IsDoomed());
    EXPECT_FALSE(second.IsDoomed());
}

// The channels are declared outside the block so that they outlive n and can be asked afterwards.
TEST(Movable, DyingNodeDoomsEveryAttachedChannel) {
    CTvx_MotionKeyframes a, b;
    {
        SWmovable n;
        n.addcontroller(&a);
        n.addcontroller(&b);
        // Only a gets a back pointer to the node. It must be null after n dies, while b shows that
        // being attached is enough to be doomed.
        a.SetNode(&n);
    }
    EXPECT_TRUE(a.IsDoomed());
    EXPECT_TRUE(b.IsDoomed());
    EXPECT_EQ(a.GetNode(), nullptr);
}

TEST(Movable, MotionsByName) {
    SWmovable n;
    auto* m = new SWmotion();
    auto* w = new SWmotion();
    w->setname("Wave");
    n.addmotion(m);
    n.addmotion(w);
    EXPECT_EQ(n.getfirstmotion(), m);
    EXPECT_EQ(n.getmotion("Wave"), w);
    n.removemotion(w);
    EXPECT_EQ(n.getmotion("Wave"), nullptr);
}

struct FovCase {
    const char* name;
    float value;
    bool taken;
};

// Both ends are degenerate projections: zero width, or a tangent that is huge and negative.
const FovCase kFovCases[] = {
    {"Inside", 1.0f, true},
    {"JustAboveZero", 1e-6f, true},
    {"JustBelowPi", 3.1415925f, true},
    {"Zero", 0.0f, false},
    {"Pi", 3.1415927f, false},
    {"AbovePi", 3.2f, false},
    {"Negative", -0.1f, false},
    {"NotANumber", std::nanf(""), false},
    {"Infinite", INFINITY, false},
};

class CameraFov : public ::testing::TestWithParam<FovCase> {};

// The start value 0.7853982 is a quarter of pi. A refused value must leave the camera, the engine
// camera and the engine's default flag as they were.
TEST_P(CameraFov, AcceptsOnlyStrictlyBetweenZeroAndPiAndPassesItOn) {
    SWcameranode cam;
    CTvx_OriginalCamera engine;
    cam.setmesh(&engine);
    EXPECT_EQ(cam.gettype(), 65);
    EXPECT_EQ(cam.getfov(), 0.7853982f);
    const float engine_before = engine.getfov();
    cam.setfov(GetParam().value);
    if (GetParam().taken) {
        EXPECT_EQ(cam.getfov(), GetParam().value);
        EXPECT_EQ(engine.getfov(), GetParam().value);
        EXPECT_FALSE(engine.GetFovDefault());
    } else {
        // NaN lands here too: every ordered comparison with it is false, so the range check has to
        // refuse whatever is not proven inside.
        EXPECT_EQ(cam.getfov(), 0.7853982f);
        EXPECT_EQ(engine.getfov(), engine_before);
        EXPECT_TRUE(engine.GetFovDefault());
    }
    // The same check holds for a node without an engine camera, where there is nothing to pass the
    // value on to.
    SWcameranode unbound;
    unbound.setfov(GetParam().value);
    EXPECT_EQ(unbound.getfov(), GetParam().taken ? GetParam().value : 0.7853982f);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CameraFov, ::testing::ValuesIn(kFovCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Camera, DefaultsAndStereo) {
    SWcameranode cam;
    EXPECT_EQ(cam.getyon(), 50.0f);
    EXPECT_EQ(cam.getaspect(), 0.7f);
    cam.setstereo(true);
    EXPECT_TRUE(cam.getstereo());
    EXPECT_FALSE(cam.getstereoapplied());
    // Setting the same value a second time is what turns the applied flag on; the first call only
    // stores the wish.
    cam.setstereo(true);
    EXPECT_TRUE(cam.getstereoapplied());
}

// The count runs 0, 0, 1, 2, 1, 0, 0. Were the first UnBlock to reach -1, the two Blocks and one
// UnBlock after it would end at 0 and IsBlocked would be false.
TEST(RunningSequence, BlockCountNeverBelowZero) {
    SWrunningsequence s;
    s.UnBlock();
    EXPECT_FALSE(s.IsBlocked());
    s.Block();
    s.Block();
    s.UnBlock();
    EXPECT_TRUE(s.IsBlocked());
    s.UnBlock();
    s.UnBlock();
    EXPECT_FALSE(s.IsBlocked());
    EXPECT_EQ(s.GetBlockCount(), 0);
}

}  // namespace
