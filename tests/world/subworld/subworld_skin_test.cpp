// A skinned mesh merged from a sub-world: its bones are named by node id, so the skin must
// follow the nodes' new ids and bind its weak bone links to the merged bones.
#include "scene/mesh/MovableMesh.h"
#include "scene/mesh/Skin.h"
#include "support/nodes/MovableRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/world/RecordingHostWorld.h"
#include "support/world/SubWorldDownload.h"
#include "support/world/SubWorldFiles.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"
#include "nodes/Movable.h"
#include "world/subworld/SubWorlds.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// The wrapper (index 1) holding "rig" (index 2, id 1), which holds the skinned mesh "skinned"
// (index 3, id 2) and the bone "bone" (index 4, id 4). The skin's vertices name bones 4 and 1,
// bone 4 alone, and bone 3, which the sub-world does not hold.
Bytes skinned_subworld_file() {
    RecordList list;
    list.add(plain_record(fourcc("DMMY"), 0,
                          movable_node_payload(node_record(kWrapperName, translation16(1, 0, 0), 0), movable_record(9, 0))));
    list.add(plain_record(fourcc("DMMY"), 1,
                          movable_node_payload(node_record("rig", translation16(5, 0, 0), 0), movable_record(1, 0))));
    const SkinVertex vertices[] = {{{{4, 0.25f}, {1, 0.75f}}}, {{{4, 1.0f}}}, {{{3, 1.0f}}}};
    const Bytes subs[] = {umes(2, 0, triangle_mesh_body("skinned", translation16(0, 0, 2), WorldTwinScene::kLeftVerts)),
                          skin(0, vertices)};
    list.add(plain_record(fourcc("MMES"), 2, mmes_payload(subs)));
    list.add(plain_record(fourcc("BNEY"), 2,
                          movable_node_payload(node_record("bone", translation16(0, 1, 0), 0), movable_record(4, 0))));
    list.end();
    WorldFileOptions o;
    o.version = "0501";
    return world_file(list.bytes(), o);
}

class SubWorldSkin : public testing::Test {
protected:
    void SetUp() override {
        world.setbaseurl("http://example.test/main.zo");
        world.import_answer = true;
        // The world holds ids 1 to 4 (and the wrapper's 9) and the names rig, left, cam, bone.
        RecordList main;
        add_wrapped_scene_records(main);
        ASSERT_EQ(load_world_file(world, scene_file(main)), 0);
        shop = world.getsubworlds()->Add();
        shop->SetName("Shop");
        shop->SetUrl("shop.zo");
        ASSERT_TRUE(world.getsubworlds()->ScheduleDownload(shop, &action, nullptr));
        ASSERT_TRUE(deliver_subworld(world, skinned_subworld_file()));
    }
    SWmovable* movable(const char* name) { return tvx::nodes::as_movable(world.getrootnode()->findbyname(name)); }

    RecordingHostWorld world;
    CTvx_SubWorld* shop = nullptr;
    SWimportzoactionnode action;
};

TEST_F(SubWorldSkin, BonesFollowTheRenumberedNodes) {
    // Walked from the root after the wrapper went: rig, skinned, bone, each taking the smallest
    // id free in the world (1 to 4 and 9) and in the instance: 5, 6, 7.
    SWmovable* rig = movable("rig0");
    SWmovable* bone = movable("bone0");
    SWmovable* skinned = movable("skinned");
    ASSERT_TRUE(rig && bone && skinned);
    EXPECT_EQ(rig->getid(), 5);
    EXPECT_EQ(skinned->getid(), 6);
    EXPECT_EQ(bone->getid(), 7);

    auto* mesh = dynamic_cast<CTvx_MovableMesh*>(skinned->getmesh());
    ASSERT_NE(mesh, nullptr);
    CTvx_Skin* s = mesh->GetSkin(false);
    ASSERT_NE(s, nullptr) << "the rebuilt mesh keeps its skin";
    ASSERT_EQ(s->GetNumVerts(), 3);

    struct Entry {
        int32_t bone;
        float weight;
        SWmovable* node;  // the weak link's target; none when the bone was not merged
        bool searched;
    };
    const std::vector<std::vector<Entry>> want = {
        {{7, 0.25f, bone, true}, {5, 0.75f, rig, true}},
        {{7, 1.0f, bone, true}},
        // Bone 3 was not the sub-world's: its id stays and nothing was looked up for it, so the
        // world's own id-3 node is not taken for it.
        {{3, 1.0f, nullptr, false}},
    };
    for (int32_t v = 0; v < 3; ++v) {
        std::vector<CTvx_SkinInfo*> got;
        for (SWlistnode* n = s->GetFirstSkinInfo(v); n; n = n->next) got.push_back(static_cast<CTvx_SkinInfo*>(n));
        const std::vector<Entry>& w = want[size_t(v)];
        ASSERT_EQ(got.size(), w.size()) << "vertex " << v;
        for (size_t i = 0; i < w.size(); ++i) {
            EXPECT_EQ(got[i]->bone, w[i].bone) << "vertex " << v << " entry " << i;
            EXPECT_EQ(got[i]->weight, w[i].weight) << "vertex " << v << " entry " << i;
            EXPECT_EQ(got[i]->bonenode.get(), w[i].node) << "vertex " << v << " entry " << i;
            EXPECT_EQ(got[i]->bonesearched, w[i].searched) << "vertex " << v << " entry " << i;
        }
    }
}

TEST_F(SubWorldSkin, UnloadingLeavesNoBoneLinkBehind) {
    SWmovable* skinned = movable("skinned");
    ASSERT_NE(skinned, nullptr);
    world.getsubworlds()->Unload(shop, nullptr, false, false);
    EXPECT_EQ(movable("skinned"), nullptr);
    EXPECT_EQ(movable("bone0"), nullptr);
    EXPECT_NE(movable("bone"), nullptr) << "the world's own bone stays";
    // Running a frame over the world touches every remaining skin; nothing may name the gone bones.
    world.setsimulationstatus(true, false);
    world.step(false, false);
    world.step(true, false);
}

}  // namespace
