// The world's lookups and loading-state operations: textures and materials by exact name,
// engine nodes by name in any case, scene-graph nodes by engine node, mesh entries, backgrounds,
// bilinear filtering, new motions, and the version and header answers.
#include "nodes/Motion.h"
#include "fileformat/io/Bytes.h"
#include "scene/nodes/Background.h"
#include "scene/nodes/Camera.h"
#include "scene/nodes/Dummy.h"
#include "scene/materials/Material.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/materials/MaterialManager.h"
#include "scene/Object.h"
#include "scene/textures/TexCI32.h"
#include "support/world/WorldTwinScene.h"
#include "world/core/AnimationHeader.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/core/WorldEntries.h"
#include "world/core/World.h"
#include "world/core/WorldLookups.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// Both objects are created with new and never deleted here, so once added they are the engine
// object's to keep. Each name is tried again with its first letter in lower case to show that the
// comparison does not fold case.
TEST(WorldLookups, TexturesAndMaterialsAreFoundByTheirExactName) {
    SWworld world;
    const uint32_t texel = 0x00112233;
    auto* t = new CTvx_TexCI32("Wood", 1, 1, &texel);
    world.getobj()->AddTexture(t);
    auto* m = new CTvx_Material();
    m->SetName("Shiny");
    world.getobj()->AddMaterial(m);
    // 99 can't be mistaken for the size of a 1 by 1 texture, so a size that still reads 99 after a
    // call was not written.
    uint32_t w = 99, h = 99;
    EXPECT_NE(world.gettexture("Wood", &w, &h), nullptr);
    EXPECT_EQ(w, 1u);
    EXPECT_EQ(h, 1u);
    w = h = 99;
    EXPECT_EQ(world.gettexture("wood", &w, &h), nullptr);
    EXPECT_EQ(w, 99u) << "nothing written when not found";
    EXPECT_EQ(world.getmaterial("Shiny"), m);
    EXPECT_EQ(world.getmaterial("shiny"), nullptr);
    EXPECT_EQ(world.getmaterial(nullptr), nullptr);
}

// The switch sets or clears bit 0x8 and leaves the others alone. The first material goes 0x1, 0x9,
// 0x1. The second starts at 0x48 with the bit already set, stays there when filtering goes on, and
// ends at 0x40, so switching off does not bring back a material's earlier setting.
TEST(WorldLookups, BilinearFilteringSwitchesTheBitOfEveryMaterial) {
    SWworld world;
    CTvx_Material* m[2] = {new CTvx_Material(), new CTvx_Material()};
    m[0]->SetFlags(0x1);
    m[1]->SetFlags(0x8 | 0x40);
    for (CTvx_Material* x : m) world.getobj()->AddMaterial(x);
    world.setglobalbilinearfilter(true);
    EXPECT_EQ(m[0]->GetFlags(), 0x9u);
    EXPECT_EQ(m[1]->GetFlags(), 0x48u);
    world.setglobalbilinearfilter(false);
    EXPECT_EQ(m[0]->GetFlags(), 0x1u);
    EXPECT_EQ(m[1]->GetFlags(), 0x40u);
}

// The search begins at the node it is given and goes on through its children and later siblings,
// which is how a search from the rig also reaches the camera.
TEST(WorldLookups, EngineNodesAreFoundByNameInAnyCaseAndTheirParents) {
    WorldTwinScene s;
    CTvx_Node* first = CTvx_Node::AsNode(s.rig);
    EXPECT_EQ(FindTarvNode(first, "RIGHT"), CTvx_Node::AsNode(s.right));
    EXPECT_EQ(FindTarvNode(first, "Cam"), CTvx_Node::AsNode(s.camera)) << "following siblings are searched";
    EXPECT_EQ(FindTarvNode(first, "nothing"), nullptr);
    EXPECT_EQ(FindTarvNode(nullptr, "rig"), nullptr);
    // The first argument is the container to search under, the second the node whose parent is
    // wanted. The container itself can be the answer, as it is here.
    EXPECT_EQ(GetTarvParent(s.rig, s.right), s.rig);
    EXPECT_EQ(scanforchild(s.rig, s.left), s.rig);
    EXPECT_EQ(GetTarvParent(s.rig, s.rig), nullptr) << "the walk starts at the container, not above";
}

TEST(WorldLookups, TheScenegraphNodeOfAnEngineNodeIsTheFirstMovableInPreOrder) {
    WorldTwinScene s;
    CTvx_Node* engine = CTvx_Node::AsNode(s.left);
    EXPECT_EQ(NodeFromTarvNode(s.world.getrootnode(), engine), s.left_node);
    // A second movable bound to the same engine node, under the camera: the rig's subtree comes
    // first in pre-order, so the first one still answers; from the camera on, the second does.
    auto* second = new SWmovable();
    second->setmesh(engine);
    second->add(s.camera_node);
    EXPECT_EQ(NodeFromTarvNode(s.world.getrootnode(), engine), s.left_node);
    // The start node bounds the search. Under the camera only the second movable is bound to the
    // engine node, so the answer changes although the graph has not.
    EXPECT_EQ(NodeFromTarvNode(s.camera_node, engine), second);
    EXPECT_EQ(NodeFromTarvNode(s.rig_node, engine), s.left_node);
    EXPECT_EQ(NodeFromTarvNode(nullptr, engine), nullptr);
}

// Adding the same node twice leaves one entry, found again by the node's address. Removing a node
// that has no entry changes nothing. The nodes are destroyed before the world, because they are
// declared after it, and the last removal leaves the list without pointers to them.
TEST(WorldLookups, MeshEntriesAreKeptOncePerNode) {
    SWworld world;
    SWmeshnode a, b;
    world.addmeshentry(&a);
    world.addmeshentry(&a);
    EXPECT_EQ(world.getmeshentries()->getnumelements(), 1);
    EXPECT_EQ(world.getmesh(&a)->node, &a);
    EXPECT_EQ(world.getmesh(&b), nullptr);
    world.removemeshentry(&b);
    EXPECT_EQ(world.getmeshentries()->getnumelements(), 1);
    world.removemeshentry(&a);
    EXPECT_EQ(world.getmeshentries()->getnumelements(), 0);
}

TEST(WorldLookups, ColourAndTextureBackgroundsReplaceEachOther) {
    SWworld world;
    const uint32_t texel = 0;
    auto* t = new CTvx_TexCI32("Sky", 1, 1, &texel);
    world.getobj()->AddTexture(t);
    // The colour raises the changed flag. The texture lowers it and creates a pending background
    // with its mode, and the next colour drops that background again. Colour 0 does so too, so it
    // counts as a real colour and not as "none".
    world.setbackgroundcolor(0x102030);
    EXPECT_EQ(world.getbackgroundcolor(), 0x102030u);
    EXPECT_TRUE(world.getbackgroundcolorchanged());
    world.setbackgroundtexture(t, 1);
    EXPECT_FALSE(world.getbackgroundcolorchanged());
    ASSERT_NE(world.getpendingbackground(), nullptr);
    EXPECT_EQ(world.getpendingbackground()->GetTex(), t);
    EXPECT_EQ(world.getpendingbackground()->GetMode(), 1);
    world.setbackgroundcolor(0);
    EXPECT_EQ(world.getpendingbackground(), nullptr);
}

TEST(WorldLookups, NewMotionsAreAimedAtTheNodeButNotAttached) {
    SWworld world;
    EXPECT_EQ(world.createnewmotion(nullptr), nullptr);
    SWmovable node;
    node.setid(12);
    node.setname("door");
    // The motion is on no node's list, so the test has to own it. It takes only the target's id
    // and name from the node.
    std::unique_ptr<SWmotion> m(world.createnewmotion(&node));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gettargetid(), 12);
    EXPECT_STREQ(m->gettargetname(), "door");
    EXPECT_EQ(node.getfirstmotion(), nullptr);
    EXPECT_FALSE(world.renamemotion(&node, m.get(), "x"));
}

TEST(WorldLookups, TheLoadFileVersionCacheCanBeForced) {
    SWworld world;
    world.ForceLoadFileVersion(930);
    EXPECT_EQ(world.GetLoadFileVersion(), 930u);
    world.ForceLoadFileVersion(0);
    EXPECT_EQ(world.GetLoadFileVersion(), 0u) << "nothing loaded: not known, and not cached";
    char text[5];
    // Four characters and the terminating zero fill the five bytes exactly.
    SWid2string(fourcc("0940"), text);
    EXPECT_STREQ(text, "0940");
}

TEST(WorldLookups, AnimationVersionOfAHeaderChildOnly) {
    SWworld world;
    int32_t v = 0;
    // The output is written even when the answer is false: 3000 replaces the 0 put there before.
    // Callers must use the result, not the number, to tell whether a header was found.
    EXPECT_FALSE(world.getobjanimversion(&v));
    EXPECT_EQ(v, 3000);
    auto* header = new CTvx_AnimationHeader();
    world.getobj()->AddChild(header);
    EXPECT_TRUE(world.getobjanimversion(&v));
    EXPECT_EQ(v, 0);
}

TEST(WorldLookups, MaterialsOfEveryMeshOfTheTreeAreRegistered) {
    WorldTwinScene s;
    BuildMaterialManagerStuff(&s.world, s.world.getobj());
    // The scene's meshes carry no materials: the walk reaches them and registers none.
    EXPECT_EQ(s.world.getmaterialmanager()->getnumelements(), 0);
    // Without a world the call must simply return. There is nothing to compare, so getting past
    // this line is the check.
    BuildMaterialManagerStuff(nullptr, s.world.getobj());
}

}  // namespace
