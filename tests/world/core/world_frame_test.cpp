// The motion part of the frame: the frames-per-second count, channels stepped, composed and
// retired, the node transforms under movable and other parents, the arcball step, the legacy
// controller's share, the engine matrices, and the immediate moves of rotate and translate.
#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionOldFashion.h"
#include "fileformat/math/Quaternion.h"
#include "interact/events/RunningSequence.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/nodes/Node.h"
#include "scene/particles/ParticleSystem.h"
#include "support/world/EventStandIns.h"
#include "support/fileformat/MathExpect.h"
#include "support/anim/MotionScene.h"
#include "support/render/RecordingWindowManager.h"
#include "support/world/WorldTwinScene.h"
#include "nodes/CameraNode.h"
#include "world/nodes/Hotspot.h"
#include "nodes/Movable.h"
#include "world/ui/Window.h"
#include "world/core/World.h"
#include "anim/channels/MovableSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using tvxtest::matrix_near;
using tvxtest::rotation;
using tvxtest::TestClock;
using tvxtest::translation;
using tvxtest::WindowManagerSeam;

constexpr float kTol = 1e-5f;
constexpr float kQuarterTurn = 1.5707964f;

// A channel that hands its node a step of (1, 0, 0) in every frame it composes, and says so.
class StepChannel : public CTvx_MotionChannel {
public:
    StepChannel() : CTvx_MotionChannel(99) {
        SetTransforms(CTvx_Matrix(), translation(1, 0, 0));
        SetMoved(true);
    }
    bool Load(CTvx_HunkFile*) override { return true; }
};

// A particle system fed by hand.
class HandFedSystem : public CTvx_ParticleSystem {
public:
    void add() {
        auto* p = new CTvx_Particle();
        p->age = 0.0f;
        p->ttl = 1000.0f;
        AddParticle(p);
    }
};

// An initialised world stepped without drawing; nodes hang under its root.
class WorldFrame : public testing::Test {
protected:
    WorldFrame() { world.setinitialised(); }
    SWmovable* movable(SWnode* parent, const CTvx_Matrix& local) {
        auto* n = new SWmovable();
        n->settransform(local);
        n->add(parent ? parent : world.getrootnode());
        return n;
    }

    TestClock clock{1000};
    WindowManagerSeam seam;
    SWworld world;
};

// ---- frames per second ----

TEST_F(WorldFrame, TwentyFiveEvenFramesASecondCountTwentyFour) {
    world.SetUnrestrained(true, 25.0);  // a frame every 40 ms
    // Frame 1 (40 ms) opens the count, frames 2 to 25 (80 to 1000 ms) fall inside its second.
    for (int i = 0; i < 25; ++i) world.step(false, false);
    EXPECT_EQ(world.getfps(), 0) << "the first second is not over";
    world.step(false, false);  // 1040 ms opens the next second
    EXPECT_EQ(world.getfps(), 24) << "the frame that opened the second is not counted";
}

// ---- channels ----

TEST_F(WorldFrame, APlayingChannelComposesIntoItsNodeAndMarksTheSceneChanged) {
    SWmovable* n = movable(nullptr, translation(0, 0, 5));
    StepChannel channel;
    n->addcontroller(&channel);
    channel.Play();
    world.step(false, false);
    world.step(false, false);
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(2, 0, 5), kTol));
    EXPECT_TRUE(matrix_near(n->getglobalxform(), translation(2, 0, 5), kTol));
    EXPECT_FALSE(world.windows().getsceneunchanged());

    channel.Stop();
    world.step(false, false);
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(2, 0, 5), kTol)) << "a stopped channel composes nothing";
    EXPECT_TRUE(world.windows().getsceneunchanged());
    n->removecontroller(&channel);
}

struct FinishCase {
    const char* name;
    bool remove_when_done;
    bool entry_stays;
};

class WorldFrameFinish : public WorldFrame, public testing::WithParamInterface<FinishCase> {};

// A channel of 300 ms on frames 250 ms apart: 0 at the first frame, 250 at the second, past its
// end at the third, where it unblocks its sequence in the same frame and leaves the running list.
TEST_P(WorldFrameFinish, AFinishedChannelUnblocksItsSequenceInTheSameFrame) {
    const FinishCase& c = GetParam();
    world.SetUnrestrained(true, 4.0);
    SWmovable* n = movable(nullptr, CTvx_Matrix());
    auto* channel = new StepChannel();
    channel->SetDuration(300.0f);
    channel->SetRemoveWhenDone(c.remove_when_done);
    SWrunningsequence sequence;
    sequence.Block();
    channel->SetRunningSequence(&sequence);
    world.getmotionchannels()->add(channel);
    n->addcontroller(channel);
    channel->Play();
    world.step(false, false);
    world.step(false, false);
    EXPECT_TRUE(sequence.IsBlocked());
    EXPECT_EQ(world.getmotionchannels()->GetFirstMotion(), channel);
    world.step(false, false);
    EXPECT_FALSE(sequence.IsBlocked());
    EXPECT_EQ(world.getmotionchannels()->GetFirstMotion(), nullptr);
    EXPECT_EQ(n->getfirstcontroller() != nullptr, c.entry_stays);
    // A channel that stays with its node is only unlinked from the running list: its owner deletes it.
    if (c.entry_stays) {
        EXPECT_EQ(channel->GetRunningSequence(), nullptr);
        delete channel;
    }
    EXPECT_EQ(n->getfirstcontroller(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldFrameFinish,
                         testing::Values(FinishCase{"RemovedWhenDone", true, false},
                                         FinishCase{"MarkedToStay", false, true}),
                         [](const testing::TestParamInfo<FinishCase>& i) { return std::string(i.param.name); });

TEST_F(WorldFrame, AParticleSystemWithLiveParticlesKeepsTheSceneChanged) {
    SWmovable* n = movable(nullptr, CTvx_Matrix());
    HandFedSystem system;
    n->setmesh(&system);
    ASSERT_EQ(n->getdummytype(), tvx::nodes::kDummyParticles);
    world.step(false, false);
    EXPECT_TRUE(world.windows().getsceneunchanged());
    system.add();
    world.step(false, false);
    EXPECT_FALSE(world.windows().getsceneunchanged());
    n->setmesh(nullptr);
}

// ---- node transforms ----

TEST_F(WorldFrame, ThePendingChangeIsConsumedIntoTheLocalTransform) {
    SWmovable* n = movable(nullptr, translation(1, 0, 0));
    n->setpendingxform(rotation(kQuarterTurn, 1));
    world.step(false, false);
    const CTvx_Matrix expected = translation(1, 0, 0) * rotation(kQuarterTurn, 1);
    EXPECT_TRUE(matrix_near(n->gettransform(), expected, kTol));
    EXPECT_TRUE(matrix_near(n->getcurxform(), expected, kTol));
    EXPECT_TRUE(matrix_near(n->getpendingxform(), CTvx_Matrix(), 0.0f));
    world.step(false, false);
    EXPECT_TRUE(matrix_near(n->gettransform(), expected, kTol)) << "applied once";
}

TEST_F(WorldFrame, GlobalBaseAndWorldTransformsFollowOnlyAMovableParent) {
    // a T(5, 0, 0) holds b T(0, 1, 0) and a hotspot, which holds c T(0, 0, 3).
    SWmovable* a = movable(nullptr, translation(5, 0, 0));
    SWmovable* b = movable(a, translation(0, 1, 0));
    auto* hotspot = new SWhotspot();
    hotspot->add(a);
    SWmovable* c = movable(hotspot, translation(0, 0, 3));
    world.step(false, false);
    for (auto getter : {&SWmovable::getglobalxform, &SWmovable::getbaseglobalxform, &SWmovable::gettransformworld}) {
        EXPECT_TRUE(matrix_near((a->*getter)(), translation(5, 0, 0), kTol));
        EXPECT_TRUE(matrix_near((b->*getter)(), translation(5, 1, 0), kTol));
        EXPECT_TRUE(matrix_near((c->*getter)(), translation(0, 0, 3), kTol)) << "the hotspot breaks the chain";
    }
    EXPECT_TRUE(matrix_near(b->getcurxform(), translation(0, 1, 0), kTol));
}

TEST_F(WorldFrame, EngineNodesTakeTheCurrentTransformExceptACamera) {
    SWmovable* a = movable(nullptr, translation(5, 0, 0));
    SWmovable* b = movable(a, translation(0, 1, 0));
    auto* camera = new SWcameranode();
    camera->settransform(translation(0, 0, 9));
    camera->add(world.getrootnode());
    CTvx_Node engine_a, engine_b, engine_camera;
    a->setmesh(&engine_a);
    b->setmesh(&engine_b);
    camera->setmesh(&engine_camera);
    world.step(false, false);
    EXPECT_TRUE(matrix_near(engine_a.GetMatrix(), translation(5, 0, 0), kTol));
    EXPECT_TRUE(matrix_near(engine_b.GetMatrix(), translation(0, 1, 0), kTol)) << "local, not global";
    EXPECT_TRUE(matrix_near(engine_camera.GetMatrix(), CTvx_Matrix(), 0.0f));
    for (SWmovable* n : {a, b, static_cast<SWmovable*>(camera)}) n->setmesh(nullptr);
}

TEST(WorldFrameMesh, AMeshFlaggedForInitialisationIsInitialisedByTheFrame) {
    tvxtest::WorldTwinScene scene;
    ASSERT_TRUE(scene.loaded);
    scene.world.setinitialised();
    ASSERT_FALSE(scene.left->isinitialized());
    scene.left->SetInitPending(1);
    scene.world.step(false, false);
    EXPECT_TRUE(scene.left->isinitialized());
    EXPECT_EQ(scene.left->GetInitPending(), 0);
}

// ---- the arcball ----

struct ArcballCase {
    const char* name;
    bool camera_node;     // the dragged node is a camera
    bool mouse_window;    // a window is the last mouse window
    bool window_camera;   // and it shows the camera turned a quarter about y
    bool node_turned;     // the dragged node is turned a quarter about y
    CTvx_Matrix (*expected)();  // the dragged node's local transform afterwards
};

// The drag A is half a radian about x. In the camera's frame (a quarter about y takes x to -z) it
// turns about -z; seen from a node turned the same way, about +z.
const ArcballCase kArcballCases[] = {
    {"CameraTurnsInItsOwnFrame", true, false, false, false, [] { return rotation(0.5f, 0); }},
    {"NodeSeenFromTheMouseWindowsCamera", false, true, true, false, [] { return rotation(-0.5f, 2); }},
    {"NodeWithoutMouseWindow", false, false, false, false, [] { return rotation(0.5f, 0); }},
    {"NodeWhoseMouseWindowHasNoCamera", false, true, false, false, [] { return rotation(0.5f, 0); }},
    {"TurnedNodeWithoutMouseWindow", false, false, false, true,
     [] { return rotation(kQuarterTurn, 1) * rotation(0.5f, 2); }},
};

class WorldFrameArcball : public WorldFrame, public testing::WithParamInterface<ArcballCase> {};

TEST_P(WorldFrameArcball, TurnsTheNodeAsTheRightCameraSeesIt) {
    const ArcballCase& c = GetParam();
    Tvx_XWindow record = tvxtest::window_record(64, 48);
    SWwindow* window = world.windows().newwindow(&record, false, 1);
    auto* viewer = new SWcameranode();
    viewer->settransform(rotation(kQuarterTurn, 1));
    viewer->add(world.getrootnode());
    if (c.window_camera) window->setcamera(viewer);
    if (c.mouse_window) world.MouseMove(window, 3, 4, tvx::anim::kMouseLeft);
    ASSERT_EQ(world.getlastmousewindow(), c.mouse_window ? window : nullptr);

    SWmovable* dragged = c.camera_node ? new SWcameranode() : new SWmovable();
    dragged->settransform(c.node_turned ? rotation(kQuarterTurn, 1) : CTvx_Matrix());
    dragged->add(world.getrootnode());
    world.step(false, false);  // the world transforms of the last frame

    int heard = 0;
    world.setarcballcallback([](void* data) { ++*static_cast<int*>(data); }, &heard);
    dragged->setarcballmatrix(rotation(0.5f, 0));
    dragged->setarcball();
    world.setarcballmoved(true);
    world.step(false, false);
    EXPECT_TRUE(matrix_near(dragged->gettransform(), c.expected(), kTol));
    EXPECT_FALSE(dragged->getarcball());
    EXPECT_TRUE(matrix_near(dragged->getarcballmatrix(), CTvx_Matrix(), 0.0f));
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(world.getarcballmoved());
    world.step(false, false);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(matrix_near(dragged->gettransform(), c.expected(), kTol)) << "applied once";
}

INSTANTIATE_TEST_SUITE_P(Cases, WorldFrameArcball, testing::ValuesIn(kArcballCases),
                         [](const testing::TestParamInfo<ArcballCase>& i) { return std::string(i.param.name); });

// ---- the legacy controller ----

TEST_F(WorldFrame, ALegacyControllerKeepsThePendingChangeUnlessTheFrameIsForced) {
    SWmovable* parent = movable(nullptr, translation(0, 0, 7));
    SWmovable* n = movable(parent, translation(1, 0, 0));
    world.PlayNodeFrame(world.getrootnode(), false);
    CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(n, &world.animruntime(), true);
    ASSERT_NE(legacy, nullptr);
    n->setpendingxform(translation(0, 2, 0));
    n->setarcballmatrix(rotation(0.5f, 0));
    n->setarcball();

    world.PlayNodeFrame(world.getrootnode(), false);
    EXPECT_TRUE(matrix_near(n->getpendingxform(), translation(0, 2, 0), 0.0f));
    EXPECT_TRUE(n->getarcball());
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(1, 0, 0), kTol));
    EXPECT_TRUE(matrix_near(n->getglobalxform(), translation(1, 0, 7), kTol)) << "finalised by the controller";
    EXPECT_TRUE(matrix_near(n->getbaseglobalxform(), translation(1, 0, 7), kTol));

    world.PlayNodeFrame(n, true);
    EXPECT_TRUE(matrix_near(n->getpendingxform(), CTvx_Matrix(), 0.0f));
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(1, 2, 0), kTol));
    EXPECT_TRUE(matrix_near(n->getcurxform(), translation(1, 2, 0), kTol));
    EXPECT_TRUE(matrix_near(n->getglobalxform(), translation(1, 2, 7), kTol));
    EXPECT_TRUE(n->getarcball()) << "a forced frame leaves the arcball to the controller";
}

// ---- rotate and translate ----

TEST_F(WorldFrame, RotateMovesTheNodeAndItsSubtreeDuringTheCall) {
    SWmovable* n = movable(nullptr, translation(0, 0, 4));
    SWmovable* child = movable(n, translation(1, 0, 0));
    world.step(false, false);
    n->rotate(0.5f, 1);
    const CTvx_Matrix once = translation(0, 0, 4) * rotation(0.5f, 1);
    EXPECT_TRUE(matrix_near(n->gettransform(), once, kTol));
    EXPECT_TRUE(matrix_near(n->getcurxform(), once, kTol));
    EXPECT_TRUE(matrix_near(child->getglobalxform(), once * translation(1, 0, 0), kTol));
    EXPECT_TRUE(matrix_near(n->getpendingxform(), CTvx_Matrix(), 0.0f));
    world.step(false, false);
    EXPECT_TRUE(matrix_near(n->gettransform(), once, kTol)) << "the next frame shows it once";
    n->rotate(0.5f, 1);
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(0, 0, 4) * rotation(1.0f, 1), kTol));
}

TEST_F(WorldFrame, TheFormsOfRotateAndTranslateAgree) {
    const CTvx_Quaternion q = rotation(0.5f, 2).quaternion();
    SWmovable* by_matrix = movable(nullptr, CTvx_Matrix());
    SWmovable* by_quaternion = movable(nullptr, CTvx_Matrix());
    SWmovable* by_angle = movable(nullptr, CTvx_Matrix());
    by_matrix->rotate(rotation(0.5f, 2));
    by_quaternion->rotate(q);
    by_angle->rotate(0.5f, 2);
    EXPECT_TRUE(matrix_near(by_quaternion->gettransform(), by_matrix->gettransform(), kTol));
    EXPECT_TRUE(matrix_near(by_angle->gettransform(), by_matrix->gettransform(), kTol));

    // A translation moves along the node's own axes: turned a quarter about y, x points to -z.
    SWmovable* turned = movable(nullptr, rotation(kQuarterTurn, 1));
    turned->translate(CTvx_Vector(1, 0, 0));
    EXPECT_TRUE(tvxtest::vector_near(turned->getglobalxform().gettranslation(), CTvx_Vector(0, 0, -1), kTol));
}

TEST(WorldFrameAlone, ANodeOutsideAnyWorldOnlyAccumulatesItsMove) {
    SWmovable n;
    n.settransform(translation(3, 0, 0));
    n.rotate(0.5f, 0);
    n.translate(CTvx_Vector(0, 1, 0));
    EXPECT_TRUE(matrix_near(n.gettransform(), translation(3, 0, 0), 0.0f));
    EXPECT_TRUE(matrix_near(n.getpendingxform(), rotation(0.5f, 0) * translation(0, 1, 0), kTol));
}

}  // namespace
