// Whole world files through the real loader into a world: the container link gives every
// twin-bound engine node its scene-graph twin, the animation header steers compatibility and the
// start camera, the interactivity block's sub-records take effect in file order, and the files
// the world wrote go when it is destroyed.
#include "fileformat/io/Bytes.h"
#include "fileformat/Handles.h"
#include "fileformat/io/Stream.h"
#include "interact/events/Events.h"
#include "interact/expressions/Expression.h"
#include "scene/mesh/CloneManager.h"
#include "scene/nodes/Dummy.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/fileformat/Delivery.h"
#include "support/interact/EventRecords.h"
#include "support/interact/ExpressionRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MathExpect.h"
#include "support/anim/MotionScene.h"
#include "support/nodes/MovableRecords.h"
#include "support/interact/PropertyRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/interact/SelectionRecords.h"
#include "support/TempDir.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"
#include "world/core/AnimationHeader.h"
#include "nodes/CameraNode.h"
#include "world/nodes/Hotspot.h"
#include "world/resources/JavaClass.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/nodes/NamedSelection.h"
#include "world/resources/Resources.h"
#include "world/core/WorldEntries.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// The small scene's records (dummy "rig" with the mesh "left" and the bone "bone" under it,
// the camera "cam"), then the extra records the test adds.
struct SceneFile {
    RecordList list;
    std::string version = "0500";

    SceneFile() { add_scene_records(list); }
    SceneFile& add(const char (&tag)[5], const Bytes& payload) {
        list.add(plain_record(fourcc(tag), 0, payload));
        return *this;
    }
    Bytes bytes() {
        list.end();
        WorldFileOptions o;
        o.version = version;
        return world_file(list.bytes(), o);
    }
};

// Loads the file into the world as the front end does: a fresh download, then the loader.
int32_t load(SWworld& world, const Bytes& file) {
    world.begindownload(fourcc("0940"));
    CTvx_Stream pipe;
    feed_pipe(pipe, file, 1000);
    return world.getobj()->Load(&pipe, fourcc("0940"), fourcc("TvxF"));
}

CTvx_Container* engine_named(SWworld& world, const char* name) {
    for (CTvx_Container* c = world.getobj(); c; c = c->Enumerate(world.getobj()))
        if (CTvx_Node* n = CTvx_Node::AsNode(c); n && n->GetName() && std::string(n->GetName()) == name) return c;
    return nullptr;
}

SWnode* twin_of(SWworld& world, const char* name) { return world_twin_of(engine_named(world, name)); }

TEST(WorldLoad, EveryTwinBoundNodeGetsItsTwinUnderTheRoot) {
    SWworld world;
    SceneFile f;
    ASSERT_EQ(load(world, f.bytes()), 0);
    EXPECT_TRUE(world.getinitialised());
    SWrootnode* root = world.getrootnode();
    EXPECT_STREQ(root->getname(), "RootNode");
    const struct {
        const char* name;
        uint8_t type;
        int32_t id;
        const char* parent;
    } kTwins[] = {{"rig", 1, 1, nullptr}, {"left", 33, 2, "rig"}, {"cam", 65, 3, nullptr}, {"bone", 1, 4, "rig"}};
    for (const auto& t : kTwins) {
        SCOPED_TRACE(t.name);
        SWnode* twin = twin_of(world, t.name);
        ASSERT_NE(twin, nullptr);
        EXPECT_EQ(twin->gettype(), t.type);
        EXPECT_EQ(twin->getid(), t.id);
        EXPECT_STREQ(twin->getname(), t.name);
        EXPECT_EQ(twin->getparent(), t.parent ? twin_of(world, t.parent) : root);
        EXPECT_EQ(root->findbyname(t.name), twin);
        auto* movable = dynamic_cast<CTvx_Movable*>(engine_named(world, t.name));
        EXPECT_EQ(movable->GetHost(), static_cast<tvx::scene::TwinHost*>(&world.twinbinder()));
    }
    EXPECT_TRUE(matrix_near(static_cast<SWmovable*>(twin_of(world, "left"))->getglobalxform(), translation(5, 0, 2), 0.0f));
    // The loaded mesh is entered once among the world's meshes and waits to be initialised.
    auto* left = static_cast<CTvx_MovableMesh*>(engine_named(world, "left"));
    EXPECT_EQ(left->GetInitPending(), 1);
    ASSERT_EQ(world.getmeshentries()->getnumelements(), 1);
    EXPECT_EQ(world.getmesh(static_cast<SWmeshnode*>(twin_of(world, "left"))), world.getmeshentries()->getfirst());
}

TEST(WorldLoad, AWorldWithoutHeaderKeepsTheOldFormatSide) {
    SWworld world;
    SceneFile f;
    ASSERT_EQ(load(world, f.bytes()), 0);
    EXPECT_EQ(world.GetAnimationHeader(), nullptr);
    EXPECT_EQ(world.getanimationversion(), 0);
    int32_t v = 0;
    EXPECT_FALSE(world.getobjanimversion(&v));
    EXPECT_EQ(v, 3000);
    EXPECT_EQ(world.getstartcameraid(), -1);
}

// The compatibility flag is copied only from files of version 899 or below; to show that it is
// left alone the world starts with it set.
struct HeaderCase {
    const char* name;
    const char* version;
    bool ahe1;
    bool expected;
};
class WorldLoadHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(WorldLoadHeader, CompatibilityFollowsTheHeaderOnlyInOldFiles) {
    SWworld world;
    world.setoldcameracompatibility(true);
    // Only the header: the scene's node records are of the layout of version 500.
    SceneFile f;
    f.list = RecordList();
    f.version = GetParam().version;
    AheaFields h;
    h.ahe1 = GetParam().ahe1;
    h.ahsb = AheaFields::Ahsb{4002, -1, kIdentity16};
    f.add("AHEA", ahea_payload(h));
    ASSERT_EQ(load(world, f.bytes()), 0);
    EXPECT_EQ(world.getoldcameracompatibility(), GetParam().expected);
    ASSERT_NE(world.GetAnimationHeader(), nullptr);
    EXPECT_EQ(world.getanimationversion(), 4002);
    int32_t v = 0;
    EXPECT_TRUE(world.getobjanimversion(&v));
    EXPECT_EQ(v, 4002);
}

const HeaderCase kHeaderCases[] = {
    {"Old_AHE1_Clears", "0899", true, false},
    {"Old_NoAHE1_Sets", "0899", false, true},
    {"New_AHE1_Untouched", "0900", true, true},
    {"New_NoAHE1_Untouched", "0940", false, true},
};
INSTANTIATE_TEST_SUITE_P(Versions, WorldLoadHeader, testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WorldLoad, TheHeaderPlacesTheCameraOfAWindowThatAlreadyHasOne) {
    const Matrix16 start = translation16(7, 8, 9);
    for (int32_t flag : {0, -1}) {
        for (bool window : {true, false}) {
            SCOPED_TRACE(testing::Message() << "flag " << flag << " window " << window);
            SWworld world;
            auto camera = std::make_unique<SWcameranode>();
            camera->settransform(translation(1, 1, 1));
            SWwindow* w = window ? world.windows().newwindow(nullptr, false, 0) : nullptr;
            if (w) w->setcamera(camera.get());
            SceneFile f;
            AheaFields h;
            h.ahsb = AheaFields::Ahsb{4002, flag, start};
            f.add("AHEA", ahea_payload(h));
            ASSERT_EQ(load(world, f.bytes()), 0);
            EXPECT_EQ(world.getstartcameraid(), flag);
            // The scene's own camera, loaded before the header, became the window's camera.
            SWcameranode* shown = w ? w->getcamera() : nullptr;
            if (w) {
                ASSERT_NE(shown, nullptr);
            }
            if (flag >= 0 && w) {
                EXPECT_NE(shown, camera.get());
                EXPECT_TRUE(matrix_near(shown->gettransform(), translation(7, 8, 9), 0.0f));
            }
            EXPECT_TRUE(matrix_near(camera->gettransform(), translation(1, 1, 1), 0.0f));
        }
    }
}

TEST(WorldLoad, AHeaderWithoutItsMainRecordLeavesVersionZeroAndNoStartCamera) {
    SWworld world;
    SceneFile f;
    AheaFields h;
    h.ahe2 = std::pair<int16_t, int16_t>{3, 4};
    f.add("AHEA", ahea_payload(h));
    ASSERT_EQ(load(world, f.bytes()), 0);
    ASSERT_NE(world.GetAnimationHeader(), nullptr);
    EXPECT_EQ(world.GetAnimationHeader()->GetValue1(), 3);
    EXPECT_EQ(world.GetAnimationHeader()->GetValue2(), 4);
    EXPECT_EQ(world.getanimationversion(), 0);
    EXPECT_EQ(world.getstartcameraid(), -1);
}

// ---- the interactivity block in a whole file ----

TEST(WorldLoad, TheBlocksSubRecordsTakeEffectAndItsFilesGoWithTheWorld) {
    TempDir dir;
    const uint32_t counter = 0x40000000u;
    {
        SWworld world;
        world.tempfiles().settemppath(dir.path().c_str());
        SceneFile f;
        const OpsbEntry props[] = {{"left", simple_property_list(2, "score", StoredValue::integer(7), counter - 5)}};
        const ResourceEntry res[] = {{.name = "pics\\sky.bin", .contents = {1, 2, 3}}};
        const JavaClassEntry classes[] = {{.name = "Main", .image = {0xCA, 0xFE}}};
        const int32_t members[] = {2};
        TaggedBlock block;
        block.record("SMNH", smnh_payload(counter))
            .record("SMOP", smop_payload(props))
            .record("72EX", simple_expression_list(counter - 4, "1+1", "two", 0))
            .record("72ES", EventList(0).event(0, EventRecord().end()).end().bytes())
            .record("TXHS", txhs_payload({txhb_hunk({.texture = std::nullopt, .name = "spot", .id = 9})}))
            .record("NSCN", nscn_payload("sel", 4, members))
            .record("7600", resources_payload(res))
            .record("SMJC", smjc_payload(std::nullopt, classes))
            .end();
        f.add("SMTN", block.bytes());
        ASSERT_EQ(load(world, f.bytes()), 0);

        EXPECT_GT(createhandle(), counter) << "handles continue above the stored counter";
        SWproperty2* score = twin_of(world, "left")->SWproperties2::findbyname("score");
        ASSERT_NE(score, nullptr);
        EXPECT_EQ(world.getpropertyfromhandle(counter - 5), score);
        EXPECT_EQ(world.getexpressions()->getnumelements(), 1);
        EXPECT_NE(world.events().getfirstevent(), nullptr);
        ASSERT_NE(world.getclonemanager(), nullptr);
        EXPECT_TRUE(world.getclonemanager()->IsShaked());
        // The hotspot and then the selection are the root's last children, in file order.
        SWnode* root = world.getrootnode();
        const int32_t n = root->getnumchildren();
        ASSERT_GE(n, 4);  // rig, cam, then the two
        EXPECT_TRUE(root->getchild(n - 2)->gettype() & tvx::nodes::kNodeHotspot);
        EXPECT_TRUE(root->getchild(n - 1)->gettype() & tvx::nodes::kNodeSelection);
        SWresource* sky = world.getresources()->get("SKY.BIN");
        ASSERT_NE(sky, nullptr);
        EXPECT_EQ(dir.read("sky.bin"), (std::vector<uint8_t>{1, 2, 3}));
        ASSERT_NE(world.getjavastartupclass(), nullptr);
        EXPECT_STREQ(world.getjavastartupclass()->getname(), "Main");
    }
    EXPECT_TRUE(dir.files().empty()) << "the world removes the files it wrote";
}

TEST(WorldLoad, ABlockAfterAFailedSubRecordKeepsWhatCameBefore) {
    SWworld world;
    SceneFile f;
    const OpsbEntry props[] = {{"rig", simple_property_list(2, "early", StoredValue::integer(1))}};
    // A class image longer than its record: the class reader fails, so "SMOP" after it is not read.
    const JavaClassEntry broken[] = {{.name = "Big", .image = {1}, .size = 1000}};
    const OpsbEntry late[] = {{"rig", simple_property_list(2, "late", StoredValue::integer(2))}};
    TaggedBlock block;
    block.record("SMOP", smop_payload(props)).record("SMJC", smjc_payload(std::nullopt, broken)).record("SMOP", smop_payload(late)).end();
    f.add("SMTN", block.bytes());
    load(world, f.bytes());
    EXPECT_NE(twin_of(world, "rig")->SWproperties2::findbyname("early"), nullptr);
    EXPECT_EQ(twin_of(world, "rig")->SWproperties2::findbyname("late"), nullptr);
    EXPECT_EQ(world.getjavaclasses()->getnumelements(), 0) << "the partly read class is removed";
}

// ---- twins that never reach the scene graph ----

TEST(WorldLoad, TwinsOfRecordsCutShortAreFreedWithTheWorld) {
    // Under ASan a twin the world did not free is a leak; the file ends inside the camera record.
    SWworld world;
    SceneFile f;
    Bytes file = f.bytes();
    const size_t cut = 20 + f.list.range(2).begin + 20;
    file.resize(cut);
    EXPECT_EQ(load(world, file), tvx::kStatusReadError);
    EXPECT_NE(twin_of(world, "rig"), nullptr);
}

TEST(WorldLoad, ATwinCutOutOfTheGraphIsFreedWithTheWorld) {
    SWworld world;
    SceneFile f;
    ASSERT_EQ(load(world, f.bytes()), 0);
    // Detached with its child: both are freed at the end, once.
    twin_of(world, "rig")->removeall();
    EXPECT_EQ(world.getrootnode()->findbyname("left"), nullptr);
}

TEST(WorldLoad, ANodeThatHasATwinKeepsIt) {
    SWworld world;
    auto* dummy = new CTvx_Dummy;
    auto* mine = new SWmovable();
    mine->add(world.getrootnode());
    dummy->SetTwin(mine, nullptr);
    world.getobj()->AddChild(dummy);
    EXPECT_EQ(dummy->GetTwin(), mine);
    EXPECT_EQ(dummy->GetHost(), static_cast<tvx::scene::TwinHost*>(&world.twinbinder())) << "only the world is written again";
}

TEST(WorldLoad, BeginningADownloadStartsFresh) {
    SWworld world;
    world.ForceLoadFileVersion(930);
    world.begindownload(fourcc("0940"));
    CTvx_CloneManager* first = world.getclonemanager();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(world.getinitialised());
    EXPECT_TRUE(world.loadingwassuccesful());
    EXPECT_TRUE(world.getbrowsefilter());
    EXPECT_EQ(world.getfileversion(), fourcc("0940"));
    // The cached version is worked out again from the next file.
    SceneFile f;
    f.version = "0501";
    f.list = RecordList();
    ASSERT_EQ(load(world, f.bytes()), 0);
    EXPECT_EQ(world.GetLoadFileVersion(), 501u);
    EXPECT_NE(world.getclonemanager(), nullptr);
}

// Counts the host's start signal.
class SignallingWorld : public SWworld {
public:
    int signals = 0;
    void SimulationCanStart() override { ++signals; }
};

TEST(WorldLoad, TheSceneCanStartIsSignalledOncePerLoad) {
    SignallingWorld world;
    world.begindownload(fourcc("0940"));
    world.checkloadcallback();
    world.checkloadcallback();
    EXPECT_EQ(world.signals, 1);
    world.begindownload(fourcc("0940"));
    world.checkloadcallback();
    EXPECT_EQ(world.signals, 2);
    world.forceinit();
    EXPECT_EQ(world.signals, 3);
    EXPECT_TRUE(world.getinitialised());
    EXPECT_TRUE(world.GetEnableRenderFreeze());
}

}  // namespace
