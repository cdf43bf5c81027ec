// What a sub-world merge hands over besides its scene: the first speech script, and the
// wrapper's children of every kind when the wrapper is dissolved.
#include "mediadecode/BVSpeech.h"
#include "scene/nodes/Dummy.h"
#include "scene/Object.h"
#include "support/fileformat/MathExpect.h"
#include "support/nodes/MovableRecords.h"
#include "support/render/RecordingWindowManager.h"
#include "support/world/RecordingHostWorld.h"
#include "support/media/SpeechRecords.h"
#include "support/world/SubWorldDownload.h"
#include "support/world/SubWorldFiles.h"
#include "support/world/WorldTwinScene.h"
#include "nodes/CameraNode.h"
#include "world/nodes/Hotspot.h"
#include "nodes/Movable.h"
#include "world/subworld/SubWorlds.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// Scripts made here differ in their name alone, which is what the tests tell them apart by; the
// remaining values just make a complete record.
void add_script(RecordList& list, const char* name) {
    list.add(plain_record(fourcc("BVSH"), 0,
                          speech_record_body(speech_script_payload(name, "face", "jaw", 25, {{0, {0.5f, 1.0f}}}))));
}

// The walk starts at the object itself, which is therefore skipped. A "BVSH" container of another
// type or without a name is listed as "?", so it shows up as a mismatch instead of vanishing.
// Sorting makes the result independent of the order in the object.
std::vector<std::string> script_names(CTvx_Object* object) {
    std::vector<std::string> names;
    for (CTvx_Container* c = object; c; c = c->Enumerate(object))
        if (c != object && c->HasID(fourcc("BVSH"))) {
            auto* script = dynamic_cast<CTvx_BVSpeech*>(c);
            names.push_back(script && script->GetName() ? script->GetName() : "?");
        }
    std::sort(names.begin(), names.end());
    return names;
}

// The main world starts with the script "own", checked before the download so that the end result
// has a known base. The sub-world brings "first" and "second" in this file order, and only the
// earlier one is taken over beside the world's own.
TEST(SubWorldHandover, OnlyTheFirstSpeechScriptJoinsTheWorld) {
    RecordingHostWorld world;
    world.setbaseurl("http://example.test/main.zo");
    world.import_answer = true;
    RecordList main;
    add_wrapped_scene_records(main);
    add_script(main, "own");
    ASSERT_EQ(load_world_file(world, scene_file(main)), 0);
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
    ASSERT_NE(shop->GetLastInstance(), nullptr);
    EXPECT_EQ(script_names(world.getobj()), (std::vector<std::string>{"first", "own"}))
        << "the second script went with the temporary world";
}

// ---- cameras ----

// Where a window looking through a merged camera turns when its instance is unloaded: to the
// camera after it in the world's list, else the one before, else to none.
struct CameraCase {
    const char* name;
    bool world_camera;               // the world has its own camera "cam"
    int downloads;                   // instances, each bringing its camera cam0, cam1, ...
    const char* watched;             // the camera the window looks through
    // Unload is called without an instance, so this flag decides: false takes the definition's
    // first instance, true its last.
    bool from_last;                  // which instance the unload takes
    const char* after;               // the window's camera afterwards; none for none
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

class MergedCameraUnload : public testing::TestWithParam<CameraCase> {};

TEST_P(MergedCameraUnload, TheWindowMovesOnOrDropsTheCamera) {
    const CameraCase& c = GetParam();
    RecordingHostWorld world;
    world.setbaseurl("http://example.test/main.zo");
    world.import_answer = true;
    RecordList main;
    main.add(plain_record(fourcc("DMMY"), 0, movable_node_payload(node_record("rig", translation16(5, 0, 0), 0), movable_record(1, 0))));
    if (c.world_camera) main.add(plain_record(fourcc("CMRA"), 0, cmra_old_payload(3, 0, "cam", translation16(0, 0, -10))));
    ASSERT_EQ(load_world_file(world, scene_file(main)), 0);
    CTvx_SubWorld* shop = world.getsubworlds()->Add();
    shop->SetName("Shop");
    shop->SetUrl("shop.zo");
    SWimportzoactionnode action;
    // Each file is scheduled and fully delivered before the next, so the cameras join the list in
    // download order. Beside the world's own "cam" they are renamed: the first becomes cam0, the
    // second cam1. Two instances are possible because the definition has no limit set.
    for (int i = 0; i < c.downloads; ++i) {
        RecordList sub;
        add_wrapped_scene_records(sub);
        ASSERT_TRUE(world.getsubworlds()->ScheduleDownload(shop, &action, nullptr));
        ASSERT_TRUE(deliver_subworld(world, scene_file(sub)));
    }
    // Cameras are looked up by name each time rather than kept as pointers, since the unload may
    // free the one that was watched. Cameras without a name are passed over, and null means that
    // the list has none of that name.
    auto camera = [&](const char* name) -> SWcameranode* {
        for (SWcameranode* k = world.windows().getfirstcamera(); k; k = world.windows().getnextcamera(k))
            if (k->getname() && std::string(k->getname()) == name) return k;
        return nullptr;
    };
    Tvx_XWindow record = window_record(64, 48);
    SWwindow* window = world.windows().newwindow(&record, false, 1);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(camera(c.watched), nullptr);
    // The camera is set explicitly, so the result does not hang on which one a new window starts
    // with.
    window->setcamera(camera(c.watched));

    world.getsubworlds()->Unload(shop, nullptr, false, c.from_last);

    EXPECT_EQ(camera(c.watched), nullptr) << "the merged camera left the list";
    if (c.after) {
        // Without this check a missing camera would give null on both sides of the next comparison
        // and could pass unnoticed.
        ASSERT_NE(camera(c.after), nullptr);
        EXPECT_EQ(window->getcamera(), camera(c.after));
    } else {
        EXPECT_EQ(window->getcamera(), nullptr);
    }
}

// With cam, cam0, cam1 in the list, unloading the first instance removes cam0 and the window goes
// on to cam1. Unloading the last removes cam1, which has nothing after it, so the window falls
// back to cam0. With one download cam0 is the last and the window returns to cam.
const CameraCase kCameraCases[] = {
    // The list is cam, cam0, cam1 in the order the cameras joined.
    {"LastInListTurnsToTheOneBefore", true, 1, "cam0", false, "cam"},
    {"TurnsToTheOneAfter", true, 2, "cam0", false, "cam1"},
    {"LastOfTwoInstancesTurnsBack", true, 2, "cam1", true, "cam0"},
    // Nothing clashes with the merged camera: it keeps its name.
    {"TheOnlyCameraLeavesNone", false, 1, "cam", false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, MergedCameraUnload, testing::ValuesIn(kCameraCases),
                         [](const testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

// ---- the wrapper ----

struct WrapperCase {
    const char* name;
    bool movable_wrapper;
    bool engine_node;
    // True in the table only where the wrapper is a movable and also has an engine node; lacking
    // either, it stays under the root without children.
    bool wrapper_goes;
};

void PrintTo(const WrapperCase& c, std::ostream* os) { *os << c.name; }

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
            // The dummy bears the same name as the wrapper and is entered twice: as the movable's
            // mesh and as a node of the world's object. That lets the test check both places after
            // the wrapper is dissolved.
            auto* dummy = new CTvx_Dummy;
            dummy->SetName(kWrapperName);
            movable->setmesh(dummy);
            world.getobj()->AddNode(dummy);
        }
        wrapper = movable;
    } else {
        wrapper = new SWnode;
    }
    wrapper->setname(kWrapperName);
    wrapper->add(root);

    // A hotspot is no movable: it has no placement to keep and moves as it is.
    auto* spot = new SWhotspot;
    spot->setname("spot");
    // The qualified call runs the add of SWnode itself, whatever SWhotspot may offer under that
    // name.
    spot->SWnode::add(wrapper);
    auto* child = new SWmovable;
    child->setname("child");
    CTvx_Matrix local;
    local.settranslation(CTvx_Vector(0.0f, 0.0f, 2.0f));
    child->settransform(local);
    child->add(wrapper);

    // The call gets nothing but the world, so the wrapper must already be named and hung under the
    // root, with its children attached, before this point.
    CTvx_SubWorlds::RemoveTripping(&world);

    EXPECT_EQ(spot->getparent(), root);
    EXPECT_EQ(child->getparent(), root);
    EXPECT_EQ(root->findbyname("spot"), spot);
    // Kept in place: under a movable wrapper at (1, 0, 0) the child stood at (1, 0, 2).
    const CTvx_Vector want = c.movable_wrapper ? CTvx_Vector(1.0f, 0.0f, 2.0f) : CTvx_Vector(0.0f, 0.0f, 2.0f);
    EXPECT_TRUE(vector_near(child->gettransform().gettranslation(), want, 1e-6f));
    // The wrapper may have been deleted by now, so it is searched by name first. The old pointer
    // is dereferenced only in the branch where the search has returned that same node.
    SWnode* left = root->findbyname(kWrapperName);
    if (c.wrapper_goes) {
        EXPECT_EQ(left, nullptr);
        EXPECT_EQ(world.getobj()->GetNode(kWrapperName), nullptr) << "its engine node goes with it";
    } else {
        ASSERT_EQ(left, wrapper) << "a wrapper without an engine node stays";
        EXPECT_EQ(wrapper->getfirstchild(), nullptr);
    }
}

const WrapperCase kWrapperCases[] = {
    {"MovableWithEngineNode", true, true, true},
    {"MovableWithoutEngineNode", true, false, false},
    {"NotMovable", false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, WrapperChildren, testing::ValuesIn(kWrapperCases),
                         [](const testing::TestParamInfo<WrapperCase>& info) { return std::string(info.param.name); });

}  // namespace
