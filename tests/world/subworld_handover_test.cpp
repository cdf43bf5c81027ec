// What a sub-world merge hands over besides its scene: the first speech script, and the
// wrapper's children of every kind when the wrapper is dissolved.
#include "media/BVSpeech.h"
#include "scene/Dummy.h"
#include "scene/Object.h"
#include "support/MathExpect.h"
#include "support/RecordingHostWorld.h"
#include "support/SpeechRecords.h"
#include "support/SubWorldDownload.h"
#include "support/SubWorldFiles.h"
#include "support/WorldTwinScene.h"
#include "world/Hotspot.h"
#include "world/Movable.h"
#include "world/SubWorlds.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// The scripts differ in nothing but their name, so a test can tell by name alone which of them
// arrived.
void add_script(RecordList& list, const char* name) {
    list.add(plain_record(fourcc("BVSH"), 0,
                          speech_record_body(speech_script_payload(name, "face", "jaw", 25, {{0, {0.5f, 1.0f}}}))));
}

// Collects the names of the speech scripts below the object by walking its tree with Enumerate,
// leaving out the object itself. The names are sorted, so the expected lists do not depend on the
// order in the tree.
std::vector<std::string> script_names(CTvx_Object* object) {
    std::vector<std::string> names;
    for (CTvx_Container* c = object; c; c = c->Enumerate(object))
        if (c != object && c->HasID(fourcc("BVSH"))) {
            // A script of the wrong class or without a name is reported as "?", so it spoils the
            // comparison instead of dropping out unseen.
            auto* script = dynamic_cast<CTvx_BVSpeech*>(c);
            names.push_back(script && script->GetName() ? script->GetName() : "?");
        }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SubWorldHandover, OnlyTheFirstSpeechScriptJoinsTheWorld) {
    RecordingHostWorld world;
    world.setbaseurl("http://example.test/main.zo");
    world.import_answer = true;
    RecordList main;
    add_wrapped_scene_records(main);
    add_script(main, "own");
    ASSERT_EQ(load_world_file(world, scene_file(main)), 0);
    // The starting point: "own" is there before the merge, so finding it later says nothing about
    // the sub-world, while "first" can only have come with it.
    ASSERT_EQ(script_names(world.getobj()), std::vector<std::string>{"own"});

    CTvx_SubWorld* shop = world.getsubworlds()->Add();
    shop->SetName("Shop");
    shop->SetUrl("shop.zo");
    SWimportzoactionnode action;
    RecordList sub;
    add_wrapped_scene_records(sub);
    add_script(sub, "first");
    add_script(sub, "second");
    ASSERT_TRUE(world.getsubworlds()->ScheduleDownload(shop, &action, nullptr));
    ASSERT_TRUE(deliver_subworld(world, scene_file(sub)));
    // An instance shows that the merge took place; without one, the list below would say nothing
    // about what a merge hands over.
    ASSERT_NE(shop->GetLastInstance(), nullptr);
    EXPECT_EQ(script_names(world.getobj()), (std::vector<std::string>{"first", "own"}))
        << "the second script went with the temporary world";
}

// ---- the wrapper ----

struct WrapperCase {
    // One kind of wrapper and what becomes of it. The name also serves as the test's name, so it
    // holds letters only.
    const char* name;
    bool movable_wrapper;
    // Read only for a movable wrapper; a plain SWnode gets no engine node whatever this says.
    bool engine_node;
    bool wrapper_goes;
};

class WrapperChildren : public testing::TestWithParam<WrapperCase> {};

TEST_P(WrapperChildren, EveryChildReachesTheRoot) {
    const WrapperCase& c = GetParam();
    SWworld world;
    SWnode* root = world.getrootnode();
    SWnode* wrapper = nullptr;
    if (c.movable_wrapper) {
        auto* movable = new SWmovable;
        CTvx_Matrix m;
        m.settranslation(CTvx_Vector(1.0f, 0.0f, 0.0f));
        movable->settransform(m);
        if (c.engine_node) {
            auto* dummy = new CTvx_Dummy;
            // The engine node carries the wrapper's own name, so that the last check can look for
            // it in the world's object by that name.
            dummy->SetName(kWrapperName);
            movable->setmesh(dummy);
            world.getobj()->AddNode(dummy);
        }
        wrapper = movable;
    } else {
        wrapper = new SWnode;
    }
    wrapper->setname(kWrapperName);
    // The argument of add is the parent: the wrapper goes under the root here, and the hotspot and
    // the child go under the wrapper below.
    wrapper->add(root);

    // A hotspot is no movable: it has no placement to keep and moves as it is.
    auto* spot = new SWhotspot;
    spot->setname("spot");
    // The qualified call runs the base class's add, whatever SWhotspot declares under that name.
    spot->SWnode::add(wrapper);
    auto* child = new SWmovable;
    child->setname("child");
    CTvx_Matrix local;
    local.settranslation(CTvx_Vector(0.0f, 0.0f, 2.0f));
    // This placement is relative to the wrapper. It has to change when the child moves up, or the
    // child would jump by the wrapper's offset.
    child->settransform(local);
    child->add(wrapper);

    CTvx_SubWorlds::RemoveTripping(&world);

    EXPECT_EQ(spot->getparent(), root);
    EXPECT_EQ(child->getparent(), root);
    // Checks the way down from the root as well as the parent pointer, since both links have to be
    // right.
    EXPECT_EQ(root->findbyname("spot"), spot);
    // Kept in place: under a movable wrapper at (1, 0, 0) the child stood at (1, 0, 2).
    const CTvx_Vector want = c.movable_wrapper ? CTvx_Vector(1.0f, 0.0f, 2.0f) : CTvx_Vector(0.0f, 0.0f, 2.0f);
    EXPECT_TRUE(vector_near(child->gettransform().gettranslation(), want, 1e-6f));
    // Looked up by name, because the wrapper pointer may be used only where the wrapper is
    // expected to stay.
    SWnode* left = root->findbyname(kWrapperName);
    if (c.wrapper_goes) {
        EXPECT_EQ(left, nullptr);
        EXPECT_EQ(world.getobj()->GetNode(kWrapperName), nullptr) << "its engine node goes with it";
    } else {
        // An ASSERT, because the next line follows the wrapper pointer.
        ASSERT_EQ(left, wrapper) << "a wrapper without an engine node stays";
        EXPECT_EQ(wrapper->getfirstchild(), nullptr);
    }
}

// Only a movable wrapper with an engine node is dissolved. In the other two cases it stays, but
// empty.
const WrapperCase kWrapperCases[] = {
    {"MovableWithEngineNode", true, true, true},
    {"MovableWithoutEngineNode", true, false, false},
    {"NotMovable", false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, WrapperChildren, testing::ValuesIn(kWrapperCases),
                         [](const testing::TestParamInfo<WrapperCase>& info) { return std::string(info.param.name); });

}  // namespace
