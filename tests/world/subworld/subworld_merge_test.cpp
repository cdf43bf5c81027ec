// Downloaded sub-worlds merged into a loaded world: the wrapper dissolved, names and ids moved off
// the world's, the placement node, events and actions translated, and instances hidden, shown
// and unloaded without leaving a pointer to what went.
#include "fileformat/io/Bytes.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "scene/nodes/Movable.h"
#include "scene/nodes/Node.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/Object.h"
#include "support/interact/EventRecords.h"
#include "support/fileformat/MathExpect.h"
#include "support/world/RecordingHostWorld.h"
#include "support/world/SubWorldDownload.h"
#include "support/world/SubWorldFiles.h"
#include "support/world/WorldTwinScene.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "world/subworld/SubWorlds.h"
#include "world/core/WorldEntries.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// A left click on "rig" named "Click" with two actions of ids 1 and 2. The sub-world's are a
// sequence (7429) and its child (7420, sequence parent 1) hiding "left", then a trigger of "Click"
// itself (7410, id 3); the world's own are a hide
// and a show of "left".
Bytes click_events(bool sequence) {
    // Both lists give out ids from 1, so every id in the world's list is also used in the
    // sub-world's. That overlap forces the merge to renumber.
    ActionList actions;
    if (sequence) {
        actions.action(tag("7429"), ActionCommon{0, 1}, ActionBody().texts({}).u8(0).bytes());
        // The last field names the sequence above by its id in the file. The merge has to
        // translate it along with the ids, or the child would point at an action of the world.
        actions.action(tag("7420"), ActionCommon{0, 2, -1, -1, 1}, ActionBody().texts({"left"}).u8(0).bytes());
        // This text is an event name, not a node name. The merge leaves it as "Click" even though
        // the sub-world's own event becomes "Click0".
        actions.action(tag("7410"), ActionCommon{0, 3}, ActionBody().texts({"Click"}).bytes());
    } else {
        // Ids 1 and 2 are taken here, which pushes the sub-world's sequence to 3 and its child to
        // 4.
        actions.action(tag("7420"), ActionCommon{0, 1}, ActionBody().texts({"left"}).u8(0).bytes());
        actions.action(tag("7421"), ActionCommon{0, 2}, ActionBody().texts({"left"}).u8(0).bytes());
    }
    EventList list(4);
    // Both files use handle 1, the target "rig" and the name "Click", so event id, target name and
    // event name all clash in one merge.
    list.event(5, EventRecord()
                      .data(EventData().handle(1).hit_targets(0, {"rig"}).trailer(1, 1, "Click"))
                      .actions(actions.end())
                      .end());
    return list.end().bytes();
}

// The sub-world repeats the node names of the main scene inside an extra wrapper node, so a merge
// has to dissolve the wrapper and rename cam, rig, left and bone.
Bytes subworld_file() {
    RecordList list;
    add_wrapped_scene_records(list);
    TaggedBlock block;
    block.record("72ES", click_events(true)).end();
    return scene_file(list, block);
}

// Each test starts from a loaded world that has the definition "Shop" but no instance of it.
// Instances appear when a test calls download() or schedules one itself.
class SubWorldMerge : public testing::Test {
protected:
    void SetUp() override {
        world.setbaseurl("http://example.test/main.zo");
        world.import_answer = true;
        RecordList main;
        // The main scene is loaded without a wrapper and holds ids 1 to 4, so the first free id
        // for a merged node is 5.
        add_scene_records(main);
        TaggedBlock block;
        block.record("72ES", click_events(false)).end();
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // with a null shop.
        ASSERT_EQ(load_world_file(world, scene_file(main, block)), 0);
        shop = subworlds->Add();
        shop->SetName("Shop");
        shop->SetUrl("shop.zo");
    }

    // Schedules a download of "Shop" and delivers its bytes at once. The merge is done on return,
    // so callers can look up the renamed nodes straight away. It uses EXPECT because gtest's
    // ASSERT needs a function returning void; after a failure the caller still gets whatever the
    // last instance is.
    CTvx_SubWorldInstance* download() {
        // The fixture's action carries the root name and the placement matrix, so a test that
        // wants either must set them before it calls download().
        EXPECT_TRUE(subworlds->ScheduleDownload(shop, &action, nullptr));
        EXPECT_TRUE(deliver_subworld(world, subworld_file()));
        // The last instance is the newest, so a second download returns the second instance and
        // not the first.
        return shop->GetLastInstance();
    }
    SWnode* node(const char* name) { return world.getrootnode()->findbyname(name); }
    // The type bit is tested before the cast, so a missing name or a node that is not movable
    // gives null instead of a wrongly typed pointer.
    SWmovable* movable(const char* name) {
        SWnode* n = node(name);
        return n && (n->gettype() & tvx::nodes::kNodeMovable) ? static_cast<SWmovable*>(n) : nullptr;
    }
    // Walks the window's own camera list and not the scene graph, since a merged camera could sit
    // in the graph and still be absent from the list. Nameless cameras are passed over, because a
    // std::string cannot be built from null.
    bool listed_camera(const char* name) {
        for (SWcameranode* c = world.windows().getfirstcamera(); c; c = world.windows().getnextcamera(c))
            if (c->getname() && std::string(c->getname()) == name) return true;
        return false;
    }

    RecordingHostWorld world;
    // This initialiser calls into world, so world has to stay declared above it: members are built
    // in the order of their declaration.
    CTvx_SubWorlds* subworlds = world.getsubworlds();
    CTvx_SubWorld* shop = nullptr;
    SWimportzoactionnode action;
};

// ---- scene graph ----

TEST_F(SubWorldMerge, ClashingNamesAndIdsMoveToTheFirstFreeOnes) {
    CTvx_SubWorldInstance* instance = download();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(node(kWrapperName), nullptr) << "the wrapper is dissolved";
    // The world holds ids 1 to 4; walked from the root after the wrapper went: cam, rig, left,
    // bone, each taking the smallest id free in the world and in the instance.
    struct Expect {
        const char* name;
        int32_t id;
    };
    // All four names are taken by the world, so each gets the first free suffix, 0: "rig" becomes
    // "rig0" and takes id 6 after "cam0" took 5.
    for (const Expect& e : {Expect{"cam0", 5}, Expect{"rig0", 6}, Expect{"left0", 7}, Expect{"bone0", 8}}) {
        SWnode* n = node(e.name);
        ASSERT_NE(n, nullptr) << e.name;
        EXPECT_EQ(n->getid(), e.id) << e.name;
    }
    for (const char* name : {"rig", "left", "cam", "bone"}) EXPECT_NE(node(name), nullptr) << "the world keeps " << name;
    // The engine nodes follow their twins.
    CTvx_Node* engine = movable("left0")->getmesh();
    // The engine node answers for its own name and id, so renaming the twin alone would leave the
    // two trees in disagreement.
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(engine->GetName(), "left0");
    EXPECT_EQ(dynamic_cast<CTvx_Movable*>(engine)->getID(), 7);
    EXPECT_EQ(instance->scenegraphnodes.getnumelements(), 5) << "four nodes and the placement node";
}

TEST_F(SubWorldMerge, ThePlacementNodeSitsAtTheAveragePlaceOfTheMovableNodes) {
    CTvx_SubWorldInstance* instance = download();
    SWmovable* placement = instance->GetPlacementNode();
    ASSERT_NE(placement, nullptr);
    EXPECT_STREQ(placement->getname(), "WorldDummy");
    // Nothing in the world or the sub-world holds this id, so the first placement node gets it. A
    // second one finds it taken and gets the smallest free id instead.
    EXPECT_EQ(placement->getid(), 187187);
    EXPECT_EQ(placement->getparent(), world.getrootnode());
    // rig at (1 + 5, 0, 0), left (6, 0, 2), bone (6, 1, 0); the camera does not count.
    EXPECT_TRUE(vector_near(placement->gettransform().gettranslation(), CTvx_Vector(6.0f, 1.0f / 3.0f, 2.0f / 3.0f), 1e-5f));
    // The rig was a child of the wrapper and now hangs under the placement node. Its transform
    // still reads (1 + 5, 0, 0), although the new parent sits at (6, 1/3, 2/3): changing the
    // parent must not move the node.
    SWmovable* rig = movable("rig0");
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->getparent(), placement);
    EXPECT_TRUE(vector_near(rig->gettransform().gettranslation(), CTvx_Vector(6.0f, 0.0f, 0.0f), 1e-5f));
    ASSERT_NE(placement->getmesh(), nullptr);
    EXPECT_EQ(rig->getmesh()->GetParent(), placement->getmesh()) << "the engine tree follows";
    // Top level: the two nodes that were children of the sub-world's root.
    int toplevel = 0;
    // Adds up the top-level marks of the five recorded nodes. A sum of two means the placement
    // node carries no mark and neither do the nodes deeper in the sub-world.
    for (CTvx_SW_Node* r = instance->scenegraphnodes.GetFirst(); r; r = r->GetNext())
        toplevel += static_cast<CTvx_SW_SceneGraphNode*>(r)->toplevel;
    EXPECT_EQ(toplevel, 2);
}

TEST_F(SubWorldMerge, ASecondDownloadRenamesFromItsOwnCounter) {
    // The first result is not needed, but its nodes stay in the world and occupy the names ending
    // in 0.
    download();
    CTvx_SubWorldInstance* second = download();
    // "rig" and "rig0" are both taken by now, so the search for a free name goes on to "rig1"; the
    // other three go the same way.
    for (const char* name : {"cam1", "rig1", "left1", "bone1"}) EXPECT_NE(node(name), nullptr) << name;
    SWmovable* placement = second->GetPlacementNode();
    ASSERT_NE(placement, nullptr);
    EXPECT_STREQ(placement->getname(), "WorldDummy0");
    // Ids 1 to 8 and 187187 are taken, the second instance's nodes took 9 to 12.
    EXPECT_EQ(placement->getid(), 13);
    EXPECT_EQ(shop->GetInstanceCount(), 2u);
}

TEST_F(SubWorldMerge, AStopPutsMergedNodesBackUnderTheirMergedParents) {
    // The loader recorded the wrapper as the rig's initial parent; the wrapper is gone.
    CTvx_SubWorldInstance* instance = download();
    // A start followed by a stop puts the nodes back under their recorded parents. A record still
    // naming the wrapper would show up here as a wrong parent for the rig.
    world.setsimulationstatus(true, false);
    world.setsimulationstatus(false, false);
    EXPECT_EQ(node("rig0")->getparent(), instance->GetPlacementNode());
    // In the file "left" hung under "rig", not under the wrapper, so its recorded parent has to
    // survive the merge and must not become the placement node.
    EXPECT_EQ(node("left0")->getparent(), node("rig0"));
}

TEST_F(SubWorldMerge, CamerasJoinTheWorldsList) {
    download();
    // The merged camera must be added without pushing out the world's own, so both names are
    // looked for.
    EXPECT_TRUE(listed_camera("cam0"));
    EXPECT_TRUE(listed_camera("cam"));
}

TEST_F(SubWorldMerge, TheActionsRootNamePlacesTheSubWorld) {
    // The name is resolved against the world being merged into. The sub-world has a "rig" too, but
    // that one ends up as "rig0" below the placement node, so the expected parent is the world's.
    action.setrootname("rig");
    CTvx_SubWorldInstance* instance = download();
    EXPECT_EQ(instance->GetPlacementNode()->getparent(), node("rig"));
}

TEST_F(SubWorldMerge, AnUnknownRootNamePlacesItAtTheRoot) {
    action.setrootname("nowhere");
    CTvx_SubWorldInstance* instance = download();
    EXPECT_EQ(instance->GetPlacementNode()->getparent(), world.getrootnode());
    // The engine side has no twin of the root node to hang from, so the parent to compare with is
    // the node group of the world object.
    EXPECT_EQ(instance->GetPlacementNode()->getmesh()->GetParent(), static_cast<CTvx_Container*>(world.getobj()->GetNodeGroup()))
        << "its engine node is a root node of the world object";
}

TEST_F(SubWorldMerge, TheActionsMatrixReplacesTheAverage) {
    // The other tests leave this flag alone and get the average place of the movable nodes.
    action.useplacement = true;
    // The average would be (6, 1/3, 2/3). This vector differs from it in each coordinate, so the
    // two cannot be confused.
    action.placement.settranslation(CTvx_Vector(0.0f, 0.0f, 7.0f));
    CTvx_SubWorldInstance* instance = download();
    EXPECT_TRUE(vector_near(instance->GetPlacementNode()->gettransform().gettranslation(), CTvx_Vector(0.0f, 0.0f, 7.0f), 1e-6f));
}

// ---- events ----

TEST_F(SubWorldMerge, EventsAndActionsAreRenamedAndTheirReferencesTranslated) {
    download();
    SWevent* merged = world.getevent("Click0");
    ASSERT_NE(merged, nullptr);
    SWevent* own = world.getevent("Click");
    ASSERT_NE(own, nullptr);
    // Both events came from records with handle 1, so equal ids here would mean the merged one was
    // not renumbered.
    EXPECT_NE(merged->getid(), own->getid());
    // Its target is the merged rig.
    ASSERT_NE(merged->gethittargets(), nullptr);
    auto* target = static_cast<totest_node*>(merged->gethittargets()->getfirst());
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->name.get(), "rig0");
    // Action ids 1 and 2 are the world's: the sequence becomes 3, its child 4 and points at 3.
    SWactionnode* sequence = merged->getfirstaction();
    ASSERT_NE(sequence, nullptr);
    SWactionnode* child = sequence->getnext();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(sequence->id, 3);
    EXPECT_EQ(child->id, 4);
    // The file said 1. Left untranslated, that would name the world's own hide action, which has
    // nothing to do with this sequence.
    EXPECT_EQ(child->sequenceparent, 3);
    ASSERT_NE(child->kind, nullptr);
    // Kinds are compared by pointer, so an equal entry in the temporary world's catalogue would
    // not do.
    EXPECT_EQ(child->kind, world.getactions()->findaction(21)) << "bound to the world's catalogue";
    // Had the text stayed "left", the merged action would hide the world's node instead of its
    // own.
    EXPECT_NE(child->findtextparameter("left0"), nullptr);
    SWactionnode* trigger = child->getnext();
    ASSERT_NE(trigger, nullptr);
    EXPECT_NE(trigger->findtextparameter("Click"), nullptr) << "event names in actions stay as they are";
    // The action was loaded for the temporary world, so its back pointer has to be set to the
    // events of the world it now belongs to. The cast gives both sides the same base type.
    EXPECT_EQ(child->world, static_cast<SWevents*>(&world.events()));
}

// ---- hide and show ----

TEST_F(SubWorldMerge, ANodeHiddenBeforeItsInstanceStaysHiddenWhenShown) {
    CTvx_SubWorldInstance* instance = download();
    CTvx_Node* left = movable("left0")->getmesh();
    CTvx_Node* rig = movable("rig0")->getmesh();
    // Hidden on its own before the instance is, so the later show has to tell this node apart from
    // those hidden with the instance.
    left->SetHiddenFlag(true, true);
    // Counted after the download, so that brackets taken by loading and merging do not enter the
    // comparison.
    const int brackets = world.brackets();
    shop->Hide(false, false);
    EXPECT_TRUE(instance->IsHidden());
    EXPECT_TRUE(shop->IsHidden());
    EXPECT_TRUE(rig->GetHiddenFlag());
    shop->Hide(false, false);  // nothing left to hide
    // One show has to undo both calls to Hide, so the second must not be counted or recorded
    // again.
    shop->UnHide(false, false);
    EXPECT_FALSE(instance->IsHidden());
    EXPECT_FALSE(rig->GetHiddenFlag()) << "hiding twice and showing once shows";
    // Showing the instance brings back the rig but must leave this node in the state it had before
    // the first Hide.
    EXPECT_TRUE(left->GetHiddenFlag());
    EXPECT_EQ(world.depth(), 0);
    EXPECT_EQ(world.brackets(), brackets) << "hiding and showing take no bracket";
}

// ---- unloading ----

TEST_F(SubWorldMerge, UnloadingLeavesNoPointerToWhatWent) {
    download();
    SWnode* rig = node("rig0");
    SWnode* left = node("left0");
    // From here on, pointers to merged nodes are planted in places that outlive the instance. Each
    // has to be cleared by the unload, since the nodes behind them go.
    world.events().seteventhitnode(rig);
    world.sethitnode(left);
    world.setarcballtarget(rig);
    world.getresethierarchy()->add(new SWresetHnode(left));
    // This event belongs to the world and stays, so its stored hit must be cleared by itself; it
    // does not leave along with the merged events.
    world.getevent("Click")->sethit(left);
    // Running: every movable node has its own move channels in the world's running list.
    world.setsimulationstatus(true, false);
    // One step while running, so that the unload meets nodes that already take part in the
    // simulation.
    world.step(false, false);
    // No instance is named and both flags are off, which takes the first instance, here the sole
    // one.
    subworlds->Unload(shop, nullptr, false, false);
    // Steps after the unload walk the running list again, so a channel left behind for a node that
    // went would be used here.
    world.step(false, false);
    world.step(false, false);

    // The local pointers rig and left are stale by now, so the checks look nodes up by name.
    for (const char* name : {"cam0", "rig0", "left0", "bone0", "WorldDummy"}) EXPECT_EQ(node(name), nullptr) << name;
    for (const char* name : {"rig", "left", "cam", "bone"}) EXPECT_NE(node(name), nullptr) << name;
    EXPECT_EQ(world.events().geteventhitnode(), nullptr);
    EXPECT_EQ(world.gethit(), nullptr);
    EXPECT_EQ(world.getarcballtarget(), nullptr);
    // The start recorded every node; what stays names the world's own nodes only.
    for (SWlistnode* e = world.getresethierarchy()->getfirst(); e; e = e->next) {
        SWnode* recorded = static_cast<SWresetHnode*>(e)->node;
        EXPECT_TRUE(recorded == node("rig") || recorded == node("left") || recorded == node("cam") ||
                    recorded == node("bone"));
    }
    EXPECT_EQ(world.getevent("Click")->gethit(), nullptr);
    EXPECT_EQ(world.getevent("Click0"), nullptr) << "merged events leave";
    EXPECT_NE(world.getevent("Click"), nullptr) << "the world's own stay";
    EXPECT_FALSE(listed_camera("cam0"));
    // The engine object keeps its own nodes, so an empty result from the scene graph does not
    // prove that the engine node went too.
    EXPECT_EQ(world.getobj()->GetNode("rig0"), nullptr);
    EXPECT_EQ(shop->GetInstanceCount(), 0u);
    EXPECT_EQ(world.depth(), 0);
}

// Which instances an unload of three takes.
struct UnloadCase {
    const char* name;
    // With this set, all instances go and from_last makes no difference to the result; the last
    // two cases cover both values.
    bool all;
    bool from_last;
    std::vector<const char*> left;  // placement nodes that stay
};

class SubWorldUnloadChoice : public SubWorldMerge, public testing::WithParamInterface<UnloadCase> {};

TEST_P(SubWorldUnloadChoice, TakesTheInstancesTheFlagsName) {
    // Three merges leave "WorldDummy", "WorldDummy0" and "WorldDummy1", so each instance can be
    // recognised by the name of its placement node.
    for (int i = 0; i < 3; ++i) download();
    const UnloadCase& c = GetParam();
    subworlds->Unload(shop, nullptr, c.all, c.from_last);
    std::vector<const char*> placements;
    // The names are tried in the order of the downloads, so the result can be compared with the
    // expected list index by index. Taking the first instance, for example, leaves "WorldDummy0"
    // and "WorldDummy1".
    for (const char* name : {"WorldDummy", "WorldDummy0", "WorldDummy1"})
        if (node(name)) placements.push_back(name);
    // A fatal check, because the loop below indexes the expected list by the size of the found
    // one.
    ASSERT_EQ(placements.size(), c.left.size());
    for (size_t i = 0; i < placements.size(); ++i) EXPECT_STREQ(placements[i], c.left[i]);
    EXPECT_EQ(shop->GetInstanceCount(), uint32_t(c.left.size()));
}

const UnloadCase kUnloadCases[] = {
    {"FirstOne", false, false, {"WorldDummy0", "WorldDummy1"}},
    {"LastOne", false, true, {"WorldDummy", "WorldDummy0"}},
    {"Every", true, true, {}},
    {"EveryFromTheFirst", true, false, {}},
};

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SubWorldUnloadChoice, testing::ValuesIn(kUnloadCases),
                         [](const testing::TestParamInfo<UnloadCase>& info) { return std::string(info.param.name); });

TEST_F(SubWorldMerge, ALimitedDefinitionLoadsAgainAfterItsUnload) {
    shop->SetLimit(true);
    download();
    // One instance exists, which is all that the limit allows, so scheduling is refused until it
    // has been unloaded.
    EXPECT_FALSE(subworlds->ScheduleDownload(shop, &action, nullptr));
    subworlds->Unload(shop, nullptr, true, false);
    EXPECT_TRUE(subworlds->ScheduleDownload(shop, &action, nullptr));
}

TEST_F(SubWorldMerge, RemovingADefinitionUnloadsItAndForgetsIt) {
    // Two instances, so that a removal which unloads just one of them fails on "rig0" or "rig1".
    download();
    download();
    subworlds->Remove(shop);
    EXPECT_EQ(subworlds->Get("Shop"), nullptr);
    EXPECT_EQ(node("rig0"), nullptr);
    EXPECT_EQ(node("rig1"), nullptr);
}

TEST_F(SubWorldMerge, UnloadingAPendingInstanceCancelsItsDownload) {
    download();
    ASSERT_TRUE(subworlds->ScheduleDownload(shop, &action, nullptr));
    // The instance exists from the moment of scheduling, before any bytes arrive, which is what
    // makes it possible to unload it while it waits.
    CTvx_SubWorldInstance* waiting = shop->GetLastInstance();
    // The waiting instance is named outright. With null and these flags the choice would fall on
    // the first one, which is already merged.
    subworlds->Unload(shop, waiting, false, false);
    EXPECT_EQ(shop->GetInstanceCount(), 1u);
    EXPECT_TRUE(deliver_subworld(world, subworld_file()));
    EXPECT_EQ(node("rig1"), nullptr) << "the cancelled download merges nothing";
    EXPECT_NE(node("rig0"), nullptr);
}

}  // namespace
