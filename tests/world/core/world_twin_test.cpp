// The world as the scene loaders' twin host: every kind of twin-bound engine node read from its
// record binds to a real scene-graph node through the world, each host operation reaches the
// node's own, and the bound scene works with lookups, named key ranges and reparenting.
#include "nodes/Motion.h"
#include "anim/channels/MotionKeyframes.h"
#include "fileformat/io/Bytes.h"
#include "scene/nodes/Bone.h"
#include "scene/nodes/Camera.h"
#include "scene/nodes/Dummy.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/fileformat/MathExpect.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/MeshFixture.h"
#include "support/anim/MotionScene.h"
#include "support/nodes/MovableRecords.h"
#include "support/anim/SubMotionRecords.h"
#include "support/world/WorldTwinScene.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>

namespace {

using namespace tvxtest;
using tvx::scene::TwinHost;

// ---- binding of every kind through the loaders ----

struct BindKind {
    // Ends up in the test name, so it must be unique and made of letters and digits.
    const char* name;
    // Makes a new engine node, returned as a container so that one load() serves every kind.
    std::function<CTvx_Container*()> create;
    // Builds the record's bytes in the layout of this kind, with the id, name and matrix that the
    // twin is later checked against.
    std::function<Bytes(int32_t id, const char* node_name, const Matrix16& m)> payload;
    // Chooses the expected pivot, the one value on which cameras and the other kinds differ in the
    // shared tests.
    bool camera;
    uint8_t type;  // of the twin the world's link makes
    uint32_t version = 500;  // of the file, as the world reads it
    // The same version as text, handed to the record loader; it has to agree with the number
    // above, as 501 does with "0501".
    const char* version_digits = "0500";
};

// Dummy and Bone share record layout and twin type and differ in the engine node alone. The two
// camera rows make the same node and twin from different layouts.
const BindKind kBindKinds[] = {
    {"MovableMesh", [] { return static_cast<CTvx_Container*>(new CTvx_MovableMesh); },
     [](int32_t id, const char* n, const Matrix16& m) {
         return mmes_old_payload(id, 0, triangle_mesh_body(n, m, WorldTwinScene::kLeftVerts));
     },
     false, 33},
    {"Dummy", [] { return static_cast<CTvx_Container*>(new CTvx_Dummy); },
     [](int32_t id, const char* n, const Matrix16& m) {
         return movable_node_payload(node_record(n, m, 0), movable_record(id, 0));
     },
     false, 1},
    {"Bone", [] { return static_cast<CTvx_Container*>(new CTvx_Bone); },
     [](int32_t id, const char* n, const Matrix16& m) {
         return movable_node_payload(node_record(n, m, 0), movable_record(id, 0));
     },
     false, 1},
    {"Camera", [] { return static_cast<CTvx_Container*>(new CTvx_OriginalCamera); },
     [](int32_t id, const char* n, const Matrix16& m) { return cmra_old_payload(id, 0, n, m); }, true, 65},
    // From 501 on a camera keeps its fields in sub-records.
    {"Camera501", [] { return static_cast<CTvx_Container*>(new CTvx_OriginalCamera); },
     [](int32_t id, const char* n, const Matrix16& m) {
         return cmra_payload(node_record(n, m, 0), movable_record(id, 0), std::nullopt);
     },
     true, 65, 501, "0501"},
};

class WorldBinding : public testing::TestWithParam<BindKind> {
protected:
    SWworld world;
    // The version has to be in place before the first record is read, because binding takes it
    // from the world.
    void SetUp() override {
        world.ForceLoadFileVersion(GetParam().version);
    }
    // Puts the engine node into the tree first and reads its record second, so its parent is
    // already known when the twin is bound. A null parent means top level.
    CTvx_Container* load(CTvx_Container* parent, int32_t id, const char* name, const Matrix16& m) {
        CTvx_Container* n = GetParam().create();
        if (parent)
            parent->AddChild(n);
        else
            world.getobj()->AddNode(CTvx_Node::AsNode(n));
        // A fatal assertion cannot be used in a function that returns a value, so a failed load is
        // noted and the test goes on.
        EXPECT_TRUE(load_record(*n, GetParam().payload(id, name, m), GetParam().version_digits));
        return n;
    }
    // Gives every dummy the id 1 and the 0500 layout, whatever the kind under test. Tests that add
    // a child therefore give it the id 2.
    CTvx_Dummy* dummy(const char* name, const Matrix16& m) {
        auto* d = new CTvx_Dummy;
        world.getobj()->AddNode(d);
        EXPECT_TRUE(load_record(*d, movable_node_payload(node_record(name, m, 0), movable_record(1, 0)), "0500"));
        return d;
    }
};

TEST_P(WorldBinding, TheTwinTakesTheRecordsValuesAndItsPlaceUnderTheRoot) {
    CTvx_Container* engine = load(nullptr, 42, "thing", translation16(1, 2, 3));
    // The checked cast proves that the twin is a movable; the tests after this one cast without
    // checking.
    auto* twin = dynamic_cast<SWmovable*>(world_twin_of(engine));
    ASSERT_NE(twin, nullptr);
    // Nothing in the test raises the flag, so loading the record did.
    EXPECT_TRUE(world.getinitialised());
    EXPECT_EQ(twin->gettype(), GetParam().type);
    EXPECT_EQ(twin->getid(), 42);
    EXPECT_STREQ(twin->getname(), "thing");
    ASSERT_NE(twin->getfirstmotion(), nullptr);
    EXPECT_STREQ(twin->getfirstmotion()->gettargetname(), "thing");
    // One motion and no second: binding must not add another for the same node.
    EXPECT_EQ(twin->getfirstmotion()->GetNext(), nullptr);
    EXPECT_EQ(twin->getmesh(), CTvx_Node::AsNode(engine));
    EXPECT_EQ(twin->getparent(), world.getrootnode());
    EXPECT_EQ(twin->getoriginalparent(), world.getrootnode());
    EXPECT_EQ(world.getrootnode()->getnumchildren(), 1) << "the twin is in the tree once";
    const CTvx_Matrix m = translation(1, 2, 3);
    // No tolerance is needed, since small whole numbers are exact in float.
    EXPECT_TRUE(matrix_near(twin->gettransform(), m, 0.0f));
    EXPECT_TRUE(matrix_near(twin->getglobalxform(), m, 0.0f));
    EXPECT_TRUE(matrix_near(twin->getpivot(), m, 0.0f));
    // Overwrites the current matrix with identity, so that reset() has something to undo and the
    // initial value becomes visible.
    twin->settransform(CTvx_Matrix());
    twin->reset();
    EXPECT_TRUE(matrix_near(twin->gettransform(), m, 0.0f)) << "the loaded matrix is the initial value";
    EXPECT_EQ(world.getrootnode()->findbymesh(CTvx_Node::AsNode(engine)), twin);
}

// The parent stands at x = 10 and the child at z = 5 below it, so the composed place is (10, 0,
// 5). Different axes keep the two parts apart in the result.
TEST_P(WorldBinding, UnderANamedParentTheTwinFollowsWithTheComposedTransform) {
    CTvx_Dummy* parent = dummy("P", translation16(10, 0, 0));
    CTvx_Container* engine = load(parent, 2, "child", translation16(0, 0, 5));
    auto* twin = static_cast<SWmovable*>(world_twin_of(engine));
    EXPECT_EQ(twin->getparent(), world_twin_of(parent));
    EXPECT_EQ(twin->getoriginalparent(), world_twin_of(parent));
    // The parent sits directly under the root, and its child is counted as level 1.
    EXPECT_EQ(twin->getlevel(), 1);
    EXPECT_TRUE(matrix_near(twin->getglobalxform(), translation(10, 0, 5), 0.0f));
    // Movables take the global transform as pivot; the camera keeps its own.
    EXPECT_TRUE(matrix_near(twin->getpivot(), GetParam().camera ? translation(0, 0, 5) : translation(10, 0, 5), 0.0f));
}

// The engine node hangs under the second dummy, but the twin's parent is looked up by name and the
// first match wins. The two trees can therefore differ when names repeat.
TEST_P(WorldBinding, TwoParentsOfOneNameTakeTheChildUnderTheFirst) {
    CTvx_Dummy* first = dummy("same", kIdentity16);
    CTvx_Dummy* second = dummy("same", kIdentity16);
    CTvx_Container* engine = load(second, 2, "child", kIdentity16);
    EXPECT_EQ(world_twin_of(engine)->getparent(), world_twin_of(first));
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorldBinding, testing::ValuesIn(kBindKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// The name is compared in full: without its last character the node is visible again. A new world
// per name keeps the two nodes apart.
TEST(WorldBindingAttachPoint, OnlyTheExactNameIsHiddenFromEndUsers) {
    for (const auto& [name, visible] : {std::pair{"11Fof80Ekdsihlr19", false}, std::pair{"11Fof80Ekdsihlr1", true}}) {
        SWworld world;
        world.ForceLoadFileVersion(500);
        auto* d = new CTvx_Dummy;
        world.getobj()->AddNode(d);
        // The movable record is left out here, and the node still gets its twin.
        ASSERT_TRUE(load_record(*d, movable_node_payload(node_record(name, kIdentity16, 0), std::nullopt), "0500"));
        EXPECT_EQ(world_twin_of(d)->isvisibletoendusers(), visible) << name;
    }
}

// ---- the bound scene ----

TEST(WorldTwinScene, LoadsTheMeshesAndCameraUnderTheirParents) {
    WorldTwinScene s;
    ASSERT_TRUE(s.loaded);
    // The nodes are dereferenced below, so a null among them has to end the test here.
    ASSERT_TRUE(s.rig_node && s.left_node && s.right_node && s.camera_node);
    EXPECT_EQ(s.left->GetNumVerts(), 3);
    EXPECT_EQ(s.left_node->getparent(), s.rig_node);
    EXPECT_EQ(s.right_node->getparent(), s.rig_node);
    EXPECT_EQ(s.camera_node->getparent(), s.world.getrootnode());
    // The rig holds left and right, while the root holds the rig and the camera; a child counted
    // in both places would change one of the numbers.
    EXPECT_EQ(s.rig_node->getnumchildren(), 2);
    EXPECT_EQ(s.world.getrootnode()->getnumchildren(), 2);
    // The rig stands at (5, 0, 0); left adds (0, 0, 2) to it and right adds (0, 3, 0).
    EXPECT_TRUE(matrix_near(s.left_node->getglobalxform(), translation(5, 0, 2), 0.0f));
    EXPECT_TRUE(matrix_near(s.right_node->getglobalxform(), translation(5, 3, 0), 0.0f));
    EXPECT_EQ(s.world.getrootnode()->findbyid(3), s.right_node);
    EXPECT_EQ(s.world.getrootnode()->findbymesh(s.camera), s.camera_node);
    EXPECT_EQ(s.camera_node->getdummytype(), 1);
    EXPECT_EQ(s.rig_node->getdummytype(), 2);
    EXPECT_TRUE(s.left_node->hasvisual());
}

TEST(WorldTwinScene, NamedKeyRangesReachTheLoadedNodes) {
    WorldTwinScene s;
    // Ranges are grouped under the name of their node, each with an id, a name and its first and
    // last key.
    const SubMotionEntry entries[] = {{"right", {{5, "spin", 0, 30}}}, {"cam", {{6, "pan", 2, 4}}}};
    MemoryReader r(smbk_payload(entries));
    ASSERT_TRUE(s.world.getrootnode()->LoadSubMotions(&r.hunk));
    // One range is fetched by id and the other by name, which covers both lookups. They sit on the
    // first motion of the node they name.
    SWsubmotion* spin = s.right_node->getfirstmotion()->getsubmotion(uint32_t(5));
    ASSERT_NE(spin, nullptr);
    EXPECT_STREQ(spin->getname(), "spin");
    EXPECT_EQ(spin->getlastkey(), 30);
    EXPECT_NE(s.camera_node->getfirstmotion()->getsubmotion("pan"), nullptr);
}

TEST(WorldTwinScene, AMeshTakenToTheTopKeepsItsPlaceInTheWorld) {
    WorldTwinScene s;
    // The first flag asks to keep the place in the world. Under the root the local matrix must
    // then become (5, 0, 2), the rig's 5 plus left's own 2.
    s.left_node->addmovable(&s.world.nodecomposer(), s.world.getrootnode(), true, false);
    EXPECT_EQ(s.left_node->getparent(), s.world.getrootnode());
    EXPECT_EQ(s.left->GetParent(), s.rig->GetParent()) << "the engine mesh is top level too";
    // Right is now the rig's one remaining engine child; the move has to change the engine tree
    // along with the twins.
    EXPECT_EQ(s.rig->GetNumberOfChildren(), 1);
    EXPECT_TRUE(matrix_near(s.left_node->gettransform(), translation(5, 0, 2), 0.0f));
    // And back under the rig, keeping the world place again.
    s.left_node->addmovable(&s.world.nodecomposer(), s.rig_node, true, false);
    EXPECT_EQ(s.left->GetParent(), s.rig);
    // Back under the rig, its (5, 0, 0) is taken out again, which leaves the local (0, 0, 2) from
    // before the move.
    EXPECT_TRUE(matrix_near(s.left_node->gettransform(), translation(0, 0, 2), 0.0f));
}

TEST(WorldTwinScene, ADestroyedNodeLeavesNoChannelOnIt) {
    WorldTwinScene s;
    // The channel is tied to the node both ways: it points at the node and is listed as one of its
    // controllers.
    auto* channel = new CTvx_MotionKeyframes;
    s.world.getmotionchannels()->add(channel);
    channel->SetNode(s.right_node);
    s.right_node->addcontroller(channel);
    // Deleting the node takes it out of the rig, dooms the channel and clears the channel's
    // pointer, which would otherwise dangle.
    delete s.right_node;
    EXPECT_EQ(s.rig_node->getnumchildren(), 1);
    EXPECT_TRUE(channel->IsDoomed());
    EXPECT_EQ(channel->GetNode(), nullptr);
    // A doomed channel is still in the world's list, so the test removes it itself.
    s.world.getmotionchannels()->RemoveMotion(channel);
}

// ---- each host operation is the node's own ----

TEST(WorldHost, TreeAndTwinOperationsForwardToTheNodes) {
    SWworld world;
    // The interface through which the loaders reach the world; calls on it are checked against the
    // nodes' own getters.
    TwinHost& host = world.twinbinder();
    auto* a = new SWmovable();
    auto* cam = new SWcameranode();
    host.add(a, world.getrootnode());
    host.add(a, world.getrootnode());
    EXPECT_EQ(world.getrootnode()->getnumchildren(), 1) << "adding again moves, never doubles";
    host.add(a, nullptr);
    EXPECT_EQ(host.getparent(a), world.getrootnode());
    // The camera has no parent yet, so a null parent here stands for the root.
    host.addcamera(cam, nullptr);
    EXPECT_EQ(cam->getparent(), world.getrootnode());
    host.addcamera(cam, a);
    EXPECT_EQ(cam->getparent(), a);
    // Moving the camera under the other node takes it out of the root's children, which leaves
    // one.
    EXPECT_EQ(world.getrootnode()->getnumchildren(), 1);
    // The camera is below this node by now, so the move would close a loop; the node stays where
    // it was.
    host.add(a, cam);
    EXPECT_EQ(a->getparent(), world.getrootnode()) << "a node under its own child is refused";
    host.setoriginalparent(cam, a);
    EXPECT_EQ(cam->getoriginalparent(), a);
    host.setid(cam, 9);
    EXPECT_EQ(host.getid(cam), 9);
    host.setname(cam, "eye");
    EXPECT_STREQ(host.getname(cam), "eye");
    EXPECT_EQ(host.findbyname(world.getrootnode(), "eye"), cam);
    EXPECT_EQ(host.findbyname(nullptr, "eye"), nullptr);
    EXPECT_EQ(host.getrootnode(), world.getrootnode());
    host.setendusersvisibility(cam, false);
    EXPECT_FALSE(cam->isvisibletoendusers());
    host.addmotion(cam, "eye");
    // A null target name is accepted and still adds a second motion.
    host.addmotion(cam, nullptr);
    ASSERT_NE(cam->getfirstmotion(), nullptr);
    EXPECT_STREQ(cam->getfirstmotion()->gettargetname(), "eye");
    EXPECT_NE(cam->getfirstmotion()->GetNext(), nullptr);
    // Declared after the world and so destroyed before it, which is why the mesh is set back to
    // null at the end.
    CTvx_Dummy engine;
    host.setmesh(a, &engine);
    EXPECT_EQ(a->getmesh(), &engine);
    host.settransform(a, translation(0, 1, 0));
    // Setting the initial value also sets the current matrix, as the check of gettransform() below
    // shows.
    host.settransforminitialvalue(cam, translation(0, 0, 2));
    host.setpivot(cam, translation(3, 0, 0));
    // Must disturb neither the pivot nor the transform, which are both compared after it.
    host.setreferencematrix(cam, translation(7, 7, 7));
    EXPECT_TRUE(matrix_near(cam->getpivot(), translation(3, 0, 0), 0.0f));
    EXPECT_TRUE(matrix_near(cam->gettransform(), translation(0, 0, 2), 0.0f));
    // The camera sits below a node at (0, 1, 0) and has (0, 0, 2) itself, so the composed result
    // is (0, 1, 2).
    EXPECT_TRUE(matrix_near(host.computeglobalxform(cam), translation(0, 1, 2), 0.0f));
    host.setglobalxform(cam, translation(0, 1, 2));
    EXPECT_TRUE(matrix_near(host.getglobalxform(cam), translation(0, 1, 2), 0.0f));
    host.setyon(cam, 70.0f);
    EXPECT_EQ(cam->getyon(), 70.0f);
    host.setfov(cam, 1.25f);
    // Pi and zero are both refused, and the field of view keeps the 1.25 set before them.
    host.setfov(cam, float(std::numbers::pi));
    host.setfov(cam, 0.0f);
    EXPECT_EQ(cam->getfov(), 1.25f);
    // The root is no movable: transform operations on it change nothing and answer identity.
    host.settransform(world.getrootnode(), translation(1, 0, 0));
    EXPECT_TRUE(matrix_near(host.getglobalxform(world.getrootnode()), CTvx_Matrix(), 0.0f));
    host.setfov(a, 1.0f);  // not a camera: nothing
    // Lets go of the engine node while it still exists, so the world's later destruction does not
    // reach for it.
    host.setmesh(a, nullptr);
}

TEST(WorldHost, WorldStateAnswersAsAWorldWithoutItsLaterParts) {
    SWworld world;
    TwinHost& host = world.twinbinder();
    EXPECT_FALSE(world.getinitialised());
    host.setinitialised();
    EXPECT_TRUE(world.getinitialised());
    EXPECT_EQ(host.GetLoadFileVersion(), 0u);  // no file loaded: no version digits
    // Forcing a version is enough for the host to report it; no file has to be read.
    world.ForceLoadFileVersion(940);
    EXPECT_EQ(host.GetLoadFileVersion(), 940u);
    ASSERT_NE(host.getcodecs(), nullptr);  // the world's own registry
    EXPECT_EQ(host.getcodecs(), world.getcodecs());
    // No load has begun, and a world gets its clone manager with one.
    EXPECT_EQ(host.getclonemanager(), nullptr);
    EXPECT_EQ(host.getobj(), world.getobj());
    EXPECT_FALSE(host.getlegacyprojection());
    // Tested as negative and not as one fixed number: below zero means that no start camera has
    // been named.
    EXPECT_LT(host.getstartcameraid(), 0);
    auto* cam = new SWcameranode();
    host.addcamera(cam, nullptr);
    // The camera is in the tree but the world has no windows, so the call has to pass without
    // effect.
    host.setwindowcamera(cam);  // no window: nothing
}

}  // namespace
