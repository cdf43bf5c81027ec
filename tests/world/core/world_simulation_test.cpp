// The simulation's start and stop over a loaded scene: the state table, the preparation (reset
// walks, the hierarchy record, the per-node channels), the stop that puts hierarchy, hidden
// state, vertices, hotspots, particles, properties and the background back, the saved background
// with its texture copy, and the end of a world file's load.
#include "anim/blocks/MotExpBlock.h"
#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionOldFashion.h"
#include "anim/channels/MotionXYZ.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/Timer.h"
#include "interact/actions/Action.h"
#include "interact/events/RunningSequence.h"
#include "interact/values/Property.h"
#include "media/Sound.h"
#include "scene/nodes/Background.h"
#include "scene/mesh/CloneManager.h"
#include "scene/nodes/Dummy.h"
#include "scene/mesh/Mesh.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "scene/particles/ParticleSystem.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/TexCI32.h"
#include "scene/textures/TexCIG8.h"
#include "scene/textures/TexCIMG.h"
#include "scene/textures/TexPROC.h"
#include "scene/textures/TexWAVL.h"
#include "support/AllocationCounter.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/world/RecordingHostWorld.h"
#include "support/render/RecordingWindowManager.h"
#include "support/TestNames.h"
#include "support/world/WorldTwinScene.h"
#include "nodes/CameraNode.h"
#include "world/nodes/Hotspot.h"
#include "interact/input/Keyboard.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/resources/Resources.h"
#include "world/subworld/SubWorlds.h"
#include "world/ui/Window.h"
#include "world/core/WorldReset.h"
#include "anim/channels/MovableSync.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// Counts the world's running list only. A channel swept from that list but still held by a node is
// not in this number, so tests that need it ask the node.
int32_t channel_count(SWworld& world) { return world.getmotionchannels()->getnumelements(); }

// Grouping the three flags with a defaulted comparison lets one expectation check them together,
// so a case can't pass with only some of them right.
struct Flags {
    bool prepared, running, stoppending;
    bool operator==(const Flags&) const = default;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Flags;
// otherwise a failure would print raw bytes instead of the named flags.
void PrintTo(const Flags& f, std::ostream* out) {
    *out << "prepared " << f.prepared << ", running " << f.running << ", stop pending " << f.stoppending;
}
// The braces fill Flags by position, so the order here must follow the order of its fields. The
// pending stop is kept by the world's events, the other two flags by the world itself.
Flags flags_of(const SWworld& w) { return {w.getprepared(), w.getsimulationstatus(), w.events().getstoppending()}; }

// ---- the state table ----

enum class Op { Prepare, Start, Stop };

// One row of the table: ops run in order on a fresh world, then the flags and the start trigger
// are compared. An empty list checks the state a world is born with.
struct StateCase {
    const char* label;
    std::vector<Op> ops;
    Flags after;
    bool start_trigger;
};
void PrintTo(const StateCase& c, std::ostream* out) { *out << c.label; }

class WorldSimulationState : public testing::TestWithParam<StateCase> {};

TEST_P(WorldSimulationState, FlagsFollowTheTable) {
    const StateCase& c = GetParam();
    SWworld world;
    // The switch is the whole loop body, so each break leaves only the switch and the loop goes on
    // to the next operation.
    for (Op op : c.ops) switch (op) {
            case Op::Prepare: world.prestartsimulation(); break;
            case Op::Start: world.setsimulationstatus(true, false); break;
            case Op::Stop: world.setsimulationstatus(false, false); break;
        }
    EXPECT_EQ(flags_of(world), c.after);
    EXPECT_EQ(world.events().getstarttrigger(), c.start_trigger);
}

// A stop request drops prepared and the start trigger and raises stop pending, but leaves running
// as it was: Start, Stop gives {false, true, true}. A stop from idle still becomes pending. A
// start during a pending stop cancels it and prepares again, which ends at {true, true, false}
// with the trigger up.
const StateCase kStateCases[] = {
    {"Idle", {}, {false, false, false}, false},
    {"Prepared", {Op::Prepare}, {true, false, false}, false},
    {"Running", {Op::Start}, {true, true, false}, true},
    {"Stopping", {Op::Start, Op::Stop}, {false, true, true}, false},
    {"StopCompletingFromIdle", {Op::Stop}, {false, false, true}, false},
    {"StopCompletingFromPrepared", {Op::Prepare, Op::Stop}, {false, false, true}, false},
    {"StartDuringStopping", {Op::Start, Op::Stop, Op::Start}, {true, true, false}, true},
};
// The labels serve as test names, and gtest requires these to be unique within the suite and made
// of letters, digits and underscores, so a new row needs a label of that form.
INSTANTIATE_TEST_SUITE_P(Cases, WorldSimulationState, testing::ValuesIn(kStateCases), NameByLabel());

// ---- preparation ----

TEST(WorldSimulationPrepare, EveryMovableGetsItsTwoChannelsOnce) {
    WorldTwinScene s;
    ASSERT_TRUE(s.loaded);
    // Preparation is called without a start, which shows that the channels are made here and not
    // by the switch to running.
    s.world.prestartsimulation();
    // Four movables: rig, left, right, cam.
    EXPECT_EQ(channel_count(s.world), 8);
    // The braced list needs one element type, so the camera is cast to the base that the other
    // three pointers already have.
    for (SWmovable* m : {s.rig_node, s.left_node, s.right_node, static_cast<SWmovable*>(s.camera_node)}) {
        SCOPED_TRACE(m->getname());
        CTvx_MotionXYZ* r = tvx::anim::xyz_channel(m->getrotationchannel());
        CTvx_MotionXYZ* t = tvx::anim::xyz_channel(m->gettranslationchannel());
        ASSERT_NE(r, nullptr);
        ASSERT_NE(t, nullptr);
        // Type 2 is the rotation channel and type 3 the translation channel. Neither may carry the
        // remove-when-done mark, because the node goes on holding both.
        EXPECT_EQ(r->GetType(), 2);
        EXPECT_EQ(t->GetType(), 3);
        EXPECT_FALSE(r->GetRemoveWhenDone());
        EXPECT_FALSE(t->GetRemoveWhenDone());
    }
    // Preparing again before a stop changes nothing: a property changed since stays changed.
    CTvx_MotionXYZ* first = tvx::anim::xyz_channel(s.left_node->getrotationchannel());
    // Taken before the second preparation, so that a hierarchy record appended to instead of left
    // alone would show as a larger count.
    const int32_t recorded = s.world.getresethierarchy()->getnumelements();
    // This value is the probe: preparation resets properties, so if either call below prepared the
    // world again, x would fall back from 9 to its loaded value.
    s.left_node->settranslation(CTvx_Vector(9, 9, 9));
    s.world.prestartsimulation();
    s.world.setsimulationstatus(true, false);
    EXPECT_EQ(channel_count(s.world), 8);
    EXPECT_EQ(s.left_node->getrotationchannel(), first);
    EXPECT_EQ(s.world.getresethierarchy()->getnumelements(), recorded);
    EXPECT_EQ(s.left_node->gettransform().gettranslation().x, 9.0f);
}

// Time for the hover timer test, in milliseconds. It moves only when the test assigns it, so
// elapsed times can be compared exactly.
uint32_t g_clock_ms = 0;
uint32_t test_clock() { return g_clock_ms; }

TEST(WorldSimulationPrepare, StartingTwiceTriggersAgainAndRestartsTheHoverTimer) {
    // The clock is shared by the whole program, so the former one is kept and put back at the end.
    // The checks in between are all non-fatal, so a failed one cannot return early and leave the
    // test clock in place.
    const CTvx_Timer::Clock previous = CTvx_Timer::SetClock(&test_clock);
    g_clock_ms = 1000;
    {
        // The inner scope destroys the scene while the test clock is still installed, so its
        // timers never see a jump between two clocks.
        WorldTwinScene s;
        s.world.setsimulationstatus(true, false);
        // The first start already raised the trigger. Lowering it by hand is what makes the second
        // start's own raise visible.
        s.world.events().setstarttrigger(false);
        g_clock_ms = 1040;
        EXPECT_EQ(s.world.gethovertimer()->GetElapsedTime(), 40.0);
        s.world.setsimulationstatus(true, false);
        EXPECT_TRUE(s.world.events().getstarttrigger());
        // The clock still stands at 1040, so zero means the second start took 1040 as the new
        // origin; without a restart this would read 40 again.
        EXPECT_EQ(s.world.gethovertimer()->GetElapsedTime(), 0.0);
        EXPECT_EQ(channel_count(s.world), 8) << "not prepared again";
    }
    CTvx_Timer::SetClock(previous);
}

TEST(WorldSimulationPrepare, ResetsKeysEventsControllersAndLastHits) {
    WorldTwinScene s;
    // A channel attached to the node: its entry goes, the channel stays in the running list.
    auto* spin = new CTvx_MotionXYZ(2);
    // The channel is put in two places, the running list and the node's controller list, so that
    // the test can tell which of them the preparation empties.
    s.world.getmotionchannels()->add(spin);
    s.left_node->addcontroller(spin);
    s.left_node->setcompletion(3);
    SWevent* e = s.world.events().addevent(4);
    // The initial and the current status are set to opposite values; with equal ones the check
    // after the preparation could not tell a reset from no change.
    e->setinitialstatus(false);
    e->setstatus(true);
    CTvx_Key* key = s.world.getkeyboard()->GetFirst();
    ASSERT_NE(key, nullptr);
    key->SetHeld(true);
    // The last hit is remembered twice, by the events and by the world, and the preparation has to
    // clear both.
    s.world.events().seteventhitnode(s.left_node);
    s.world.sethitnode(s.left_node);

    s.world.prestartsimulation();

    EXPECT_EQ(s.left_node->getfirstcontroller(), nullptr);
    // The one is spin, which stays in the running list although the node has dropped it; the eight
    // are a rotation and a translation channel for each of the four movables.
    EXPECT_EQ(channel_count(s.world), 1 + 8);
    EXPECT_EQ(s.left_node->getcompletion(), 0);
    EXPECT_FALSE(e->getstatus()) << "events are back to their initial status";
    EXPECT_FALSE(key->IsHeld());
    EXPECT_EQ(s.world.events().geteventhitnode(), nullptr);
    EXPECT_EQ(s.world.gethit(), nullptr);
}

TEST(WorldSimulationPrepare, TheHierarchyRecordIsRefilledAtEachStart) {
    WorldTwinScene s;
    // Every node but the root: rig, left, right, cam.
    for (int round = 0; round < 3; ++round) {
        // From the second round on, this start follows a stop that is still pending. That stop
        // cleared the prepared flag, so the record is built again; if it were appended to instead
        // of refilled, round 1 would count 8.
        s.world.setsimulationstatus(true, false);
        EXPECT_EQ(s.world.getresethierarchy()->getnumelements(), 4) << "round " << round;
        s.world.setsimulationstatus(false, false);
    }
}

// ---- the stop ----

TEST(WorldSimulationStop, PutsTheHierarchyBack) {
    WorldTwinScene s;
    SWnode* root = s.world.getrootnode();
    // The hotspot and the loose node must hang under the root before the start, because the
    // hierarchy record is taken there and the stop restores from it.
    auto* spot = new SWhotspot();
    spot->SWnode::add(root);
    auto* loose = new SWmovable();  // made in code: no initial parent
    loose->add(root);
    s.world.setsimulationstatus(true, false);
    // These two checks fix the cases the test depends on: the loose node has no initial parent to
    // return to, while the left mesh has the rig.
    ASSERT_EQ(loose->getoriginalparent(), nullptr);
    ASSERT_EQ(s.left_node->getoriginalparent(), s.rig_node);
    // Actions move the camera and the loose node under the rig, the mesh to the top and the
    // hotspot under the mesh.
    s.camera_node->addmovable(&s.world.nodecomposer(), s.rig_node, true, false);
    loose->addmovable(&s.world.nodecomposer(), s.rig_node, true, false);
    s.left_node->addmovable(&s.world.nodecomposer(), root, true, false);
    // The hotspot is moved by hand, taken out of its old parent first and then added under the
    // mesh, where the movables above go through addmovable and the node composer.
    spot->removeall();
    spot->SWnode::add(s.left_node);

    s.world.setsimulationstatus(false, false);

    EXPECT_EQ(s.camera_node->getparent(), root);
    EXPECT_EQ(loose->getparent(), root) << "no initial parent: the root";
    EXPECT_EQ(s.left_node->getparent(), s.rig_node);
    EXPECT_EQ(spot->getparent(), root);
    // Each restored node is appended, in record order (pre-order at the start): the hotspot, then
    // the loose node, end the root's children.
    EXPECT_EQ(spot->getnextsibling(), loose);
    // Being last matters as much as having the right parent: the loose node was recorded after the
    // hotspot, so it is appended after it.
    EXPECT_EQ(loose->getnextsibling(), nullptr);
    // The engine tree follows the movable nodes.
    EXPECT_EQ(s.left->GetParent(), static_cast<CTvx_Container*>(s.rig));
}

TEST(WorldSimulationStop, HiddenMeshesComeBackByTheOptionAndDeformedVerticesComeBack) {
    // Each pass builds its own scene, so the mesh hidden in one pass can't affect the other. Only
    // the visibility option differs between the two.
    for (bool options : {true, false}) {
        SCOPED_TRACE(options ? "options on" : "options off");
        WorldTwinScene s;
        auto* mesh = static_cast<SWmeshnode*>(s.left_node);
        CTvx_Mesh* engine = mesh->getenginemesh();
        ASSERT_NE(engine, nullptr);
        // The stop restores vertices from the mesh node's original copy, so one has to exist
        // before the deformation below. It is created only when the loaded node has none.
        if (!mesh->GetOriginalVerts()) mesh->CreateOriginalVerts(engine->GetNumVerts());
        // Vertices always come back: the world keeps that option on.
        s.world.setnodevisibilityreset(options);
        s.world.setsimulationstatus(true, false);
        mesh->sethidestatus(true);
        // Writes straight into the engine's vertex array, as a deformation would, without the node
        // being told.
        engine->GetVerts()[1] = CTvx_Vector(7, 7, 7);
        s.world.setsimulationstatus(false, false);
        // With the option on the mesh is shown again; with it off the mesh stays as it was hidden.
        // The vertex checks below don't depend on the option and must hold in both passes.
        EXPECT_EQ(mesh->gethidestatus(), !options);
        const auto& v = WorldTwinScene::kLeftVerts[1];
        EXPECT_EQ(engine->GetVerts()[1].x, v[0]);
        EXPECT_EQ(engine->GetVerts()[1].y, v[1]);
        EXPECT_EQ(engine->GetVerts()[1].z, v[2]);
    }
}

TEST(WorldSimulationStop, TheRunningFlagWaitsForTheStep) {
    SWworld world;
    world.setsimulationstatus(true, false);
    // The stop only files a request: running stays true, the sounds are marked for release, and
    // the sound list itself is still there until a later step finishes the job.
    world.setsimulationstatus(false, true);
    EXPECT_TRUE(world.getsimulationstatus());
    EXPECT_TRUE(world.events().getstoppending());
    EXPECT_TRUE(world.soundruntime().getreleasesounds());
    EXPECT_NE(world.getsounds(), nullptr);
}

TEST(WorldSimulationStop, ChannelsGoAndNodesForgetTheirOwn) {
    WorldTwinScene s;
    s.world.setsimulationstatus(true, false);
    // A Java-driven move stopped and swept from the running list: only the node knows it then.
    tvx::anim::sync_translate(s.left_node, &s.world.animruntime(), CTvx_Vector(1, 0, 0), 100, false, nullptr);
    // The order counts: the stop dooms the channel, then the sweep takes it off the running list.
    // After that, emptying the list alone would no longer reach it, so the world's stop has to go
    // through the node.
    tvx::anim::sync_stoptranslation(s.left_node);
    s.world.getmotionchannels()->KillTheDoomed();
    CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(s.right_node, &s.world.animruntime(), true);
    ASSERT_NE(legacy, nullptr);
    s.world.setsimulationstatus(false, false);
    EXPECT_EQ(channel_count(s.world), 0);
    // Each node stands for a different case: the rig has only its prepared channels, the left mesh
    // a channel already swept from the list, and the right mesh a legacy controller.
    for (SWmovable* m : {s.rig_node, s.left_node, s.right_node}) {
        EXPECT_EQ(m->getrotationchannel(), nullptr);
        EXPECT_EQ(m->gettranslationchannel(), nullptr);
        EXPECT_EQ(m->getfirstcontroller(), nullptr);
    }
    // A move between a stop and the next start touches nothing.
    tvx::anim::sync_rotate(s.left_node, &s.world.animruntime(), CTvx_Vector(1, 0, 0), 100, false, nullptr);
    EXPECT_EQ(channel_count(s.world), 0);
}

TEST(WorldSimulationStop, HotspotsAmongTheRootsChildrenHideTheirAlterEgo) {
    SWworld world;
    const uint32_t texels[4] = {1, 2, 3, 4};
    auto* wall = new CTvx_TexCI32("Wall", 2, 2, texels);
    world.getobj()->AddTexture(wall);
    // Builds a hotspot with its alter ego already showing. The texture, rectangle, alter ego and
    // patch size are set and the node is attached before the status is switched on, and the check
    // on that call keeps the test from passing with an alter ego that never showed.
    auto make_spot = [&](SWnode* parent) {
        auto* spot = new SWhotspot();
        spot->settex(wall);
        spot->setrect(0.0f, 0.0f, 1.0f, 1.0f);
        const uint32_t ego[4] = {9, 9, 9, 9};
        spot->SetAlterEgo(new CTvx_TexCI24("ego", 2, 2, ego));
        spot->setpatchsize(2, 2);
        spot->SWnode::add(parent);
        EXPECT_TRUE(spot->SetAlterEgoStatus(true));
        return spot;
    };
    SWhotspot* top = make_spot(world.getrootnode());
    auto* holder = new SWmovable();
    holder->add(world.getrootnode());
    SWhotspot* deeper = make_spot(holder);
    // The world was never started. A stop request does its resets from idle too, so the test needs
    // no start.
    world.setsimulationstatus(false, false);
    EXPECT_FALSE(top->GetAlterEgoStatus());
    EXPECT_TRUE(deeper->GetAlterEgoStatus()) << "only direct children of the root are reset";
}

TEST(WorldSimulationStop, ParticleSystemsStopEmittingAndAreKilled) {
    SWworld world;
    // Two systems separate the two walks of the stop: this one is bound to a world node, the other
    // exists only in the engine tree, one level down under a dummy, so a walk over top-level nodes
    // alone would miss it.
    auto* bound = new CTvx_ParticleSystem();
    world.getobj()->AddNode(bound);
    auto* deep_parent = new CTvx_Dummy();
    world.getobj()->AddNode(deep_parent);
    auto* unbound = new CTvx_ParticleSystem();
    deep_parent->AddChild(unbound);
    auto* node = new SWmovable();
    node->setmesh(bound);
    node->add(world.getrootnode());
    // Setting the mesh is what turns the node into a particles node. Without that type the check
    // on the bound system below would prove nothing about the walk over nodes.
    ASSERT_EQ(node->getdummytype(), tvx::nodes::kDummyParticles);
    bound->Start();
    unbound->Start();
    world.setsimulationstatus(false, false);
    EXPECT_FALSE(bound->IsEmitting()) << "the walk stops the bound system";
    EXPECT_TRUE(unbound->IsEmitting()) << "a system without a node keeps emitting";
    EXPECT_TRUE(bound->IsKillRequested());
    EXPECT_TRUE(unbound->IsKillRequested()) << "the engine-side walk reaches every system";
}

TEST(WorldSimulationStop, StereoCamerasOfWindowsGoMono) {
    // Declared before the scene so that it is destroyed after it: the window made in that world
    // must not outlive the window manager seam.
    WindowManagerSeam seam;
    WorldTwinScene s;
    Tvx_XWindow record = window_record(64, 48);
    SWwindow* w = s.world.windows().newwindow(&record, false, 1);
    w->setcamera(s.camera_node);
    s.camera_node->setstereo(true);
    s.world.setsimulationstatus(false, false);
    EXPECT_FALSE(s.camera_node->getstereo());
}

TEST(WorldSimulationStop, SequencesAndDelayedActionsAreForgotten) {
    SWworld world;
    SWevent* e = world.events().addevent(3);
    SWactionnode* a = e->addaction(world.getactions()->getfirst()->getfirst());
    ASSERT_NE(a, nullptr);
    SWrunningsequence marker;
    // The marker is a local that was never entered in the world's sequence list, so the stop may
    // only clear the pointers to it. It also goes before the world does, so they must not be left
    // in place.
    a->sequence = &marker;
    a->legacysequence = &marker;
    world.events().addpendingaction(a, nullptr, false);
    ASSERT_NE(world.events().getfirstpendingaction(), nullptr);
    world.setsimulationstatus(false, false);
    EXPECT_EQ(a->sequence, nullptr);
    EXPECT_EQ(a->legacysequence, nullptr);
    EXPECT_EQ(world.events().getfirstpendingaction(), nullptr);
    EXPECT_EQ(world.getfirstsequence(), nullptr);
}

// ---- the property reset ----

SWproperty2* float_property(SWproperties2* owner, float initial) {
    auto* p = new SWproperty2(tvx::interact::kKindFloat);
    p->setinitialvalue(initial);
    // The call takes the address of the pointer and so is able to change it; p is therefore used
    // and returned only as it stands after the call.
    owner->add(&p);
    // Moves the current value off the initial one, so a reset can be seen: a property made with 3
    // holds 4 until it goes back to 3.
    p->setcurvalue(initial + 1.0f);
    return p;
}

// The value comes back through a reference. Starting from 0 means that a getter that wrote nothing
// can't match an expected value, as those run from 1 to 4.
float current(SWproperty2* p) {
    float v = 0;
    p->getcurvalue(v);
    return v;
}

TEST(WorldProperties, NodesSoundsResourcesAndEventsGoBackToTheirInitialValues) {
    SWworld world;
    auto* node = new SWmovable();
    node->add(world.getrootnode());
    auto* sound = new CTvx_Sound("beep");
    world.getsounds()->Add(sound);
    const ResourceEntry entries[] = {{.has_file = false}};
    SizedRecord r(resources_payload(entries));
    ASSERT_TRUE(world.getresources()->Load(&r.record));
    SWresource* resource = world.getresources()->getfirst();
    ASSERT_NE(resource, nullptr);
    SWevent* event = world.events().addevent(3);
    // Each owner gets a different initial value, so a value restored to the wrong property would
    // show as well as one not restored.
    SWproperty2* props[] = {float_property(node, 1.0f), float_property(sound, 2.0f), float_property(resource, 3.0f),
                            float_property(event, 4.0f)};
    world.resetproperties();
    EXPECT_EQ(current(props[0]), 1.0f);
    EXPECT_EQ(current(props[1]), 2.0f);
    EXPECT_EQ(current(props[2]), 3.0f);
    EXPECT_EQ(current(props[3]), 4.0f);
}

TEST(WorldProperties, TheStopResetsTheTransformOfMovedNodes) {
    WorldTwinScene s;
    // Kept as a copy, not a reference, since the node's transform changes below and the comparison
    // needs the loaded position.
    const CTvx_Vector loaded = s.left_node->gettransform().gettranslation();
    s.world.setsimulationstatus(true, false);
    s.left_node->settranslation(CTvx_Vector(4, 4, 4));
    s.world.setsimulationstatus(false, false);
    EXPECT_EQ(s.left_node->gettransform().gettranslation().x, loaded.x);
    EXPECT_EQ(s.left_node->gettransform().gettranslation().z, loaded.z);
}

// ---- node resets ----

TEST(WorldNodeReset, LegacyControllersGoBackToKeyZeroOnlyWithAMotion) {
    WorldTwinScene s;
    auto* plain = new SWmovable();  // no motion
    plain->add(s.world.getrootnode());
    ASSERT_NE(s.left_node->getfirstmotion(), nullptr);
    CTvx_MotionOldFashion* with_motion = tvx::anim::getoldfashioncontroller(s.left_node, &s.world.animruntime(), true);
    CTvx_MotionOldFashion* without = tvx::anim::getoldfashioncontroller(plain, &s.world.animruntime(), true);
    // Both controllers are set to key 5 and both nodes get completion 2. The reset takes only the
    // first controller back to key 0, as its node has a motion, but clears completion on both.
    with_motion->SetCurrentPlayKey(5);
    without->SetCurrentPlayKey(5);
    s.left_node->setcompletion(2);
    plain->setcompletion(2);
    s.world.resetnodes();
    EXPECT_EQ(with_motion->GetCurrentPlayKey(), 0u);
    EXPECT_EQ(without->GetCurrentPlayKey(), 5u);
    EXPECT_EQ(s.left_node->getcompletion(), 0);
    EXPECT_EQ(plain->getcompletion(), 0);
    // resetnode reaches that node alone.
    with_motion->SetCurrentPlayKey(6);
    s.right_node->setcompletion(1);
    s.world.resetnode(s.left_node);
    // A null node is accepted and does nothing; the right mesh's completion of 1 has to survive
    // both calls.
    s.world.resetnode(nullptr);
    EXPECT_EQ(with_motion->GetCurrentPlayKey(), 0u);
    EXPECT_EQ(s.right_node->getcompletion(), 1);
}

// ---- the saved background ----

struct DuplicateCase {
    // A row of the copy test. The maker is a plain function pointer, so the lambdas in the table
    // can't capture anything, and the caller owns the texture it returns.
    const char* label;
    uint32_t tag;
    CTvx_Texture* (*make)(const uint32_t* texels);
};
void PrintTo(const DuplicateCase& c, std::ostream* out) { *out << c.label; }

class WorldDuplicateTexture : public testing::TestWithParam<DuplicateCase> {};

constexpr uint32_t kTexels[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};

TEST_P(WorldDuplicateTexture, PlainClassesCopyNameSizeAndTexels) {
    const DuplicateCase& c = GetParam();
    std::unique_ptr<CTvx_Texture> source(c.make(kTexels));
    // The copy belongs to the caller, as the source does here, so each gets its own owner.
    std::unique_ptr<CTvx_Texture> copy(CTvx_SubWorlds::DuplicateTexture(source.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), source.get());
    EXPECT_EQ(copy->GetID(), c.tag);
    EXPECT_STREQ(copy->GetName(), "tex");
    EXPECT_EQ(copy->GetWidth(), 2u);
    EXPECT_EQ(copy->GetHeight(), 2u);
    ASSERT_NE(copy->Get32Bit(), nullptr);
    // The texels must sit in a separate buffer, so that neither texture depends on the other's
    // lifetime. Their values are compared with the source and not with kTexels, which leaves a
    // class free to convert what it was given.
    EXPECT_NE(copy->Get32Bit(), source->Get32Bit());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy->Get32Bit()[i], source->Get32Bit()[i]) << i;
}

const DuplicateCase kDuplicateCases[] = {
    {"Grey", fourcc("CIG8"), [](const uint32_t* t) -> CTvx_Texture* { return new CTvx_TexCIG8("tex", 2, 2, t); }},
    {"TrueColour", fourcc("CI24"), [](const uint32_t* t) -> CTvx_Texture* { return new CTvx_TexCI24("tex", 2, 2, t); }},
    {"WithAlpha", fourcc("CI32"), [](const uint32_t* t) -> CTvx_Texture* { return new CTvx_TexCI32("tex", 2, 2, t); }},
    {"Image", fourcc("CIMG"), [](const uint32_t* t) -> CTvx_Texture* { return new CTvx_TexCIMG("tex", 2, 2, t); }},
};
INSTANTIATE_TEST_SUITE_P(Cases, WorldDuplicateTexture, testing::ValuesIn(kDuplicateCases), NameByLabel());

// A texture of a class the copy does not know.
class OddTexture : public CTvx_Texture {};

// A plain test beside a parameterized suite of the same name: gtest registers the parameterized
// one with the prefix Cases/, so the two don't clash over their fixtures.
TEST(WorldDuplicateTexture, OtherClassesAndMissingTexelsGiveNone) {
    EXPECT_EQ(CTvx_SubWorlds::DuplicateTexture(nullptr), nullptr);
    OddTexture odd;
    EXPECT_EQ(CTvx_SubWorlds::DuplicateTexture(&odd), nullptr);
    CTvx_TexCI32 empty;  // no texels until a record is read
    ASSERT_EQ(empty.Get32Bit(), nullptr);
    EXPECT_EQ(CTvx_SubWorlds::DuplicateTexture(&empty), nullptr);
    // The procedural and wavelet textures copy themselves, with or without texels.
    CTvx_TexPROC procedural;
    std::unique_ptr<CTvx_Texture> copy(CTvx_SubWorlds::DuplicateTexture(&procedural));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->HasID(fourcc("CIPR")));
    CTvx_TexWAVL wavelet;
    // Resetting the pointer frees the procedural copy before it takes over the wavelet one.
    copy.reset(CTvx_SubWorlds::DuplicateTexture(&wavelet));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy.get(), &wavelet);
    EXPECT_TRUE(copy->HasID(fourcc("WAVL")));
}

// Member order matters: the seam is built before the world and destroyed after it, and the record
// is filled before the constructor body passes it to the new window.
struct BackgroundWorld {
    WindowManagerSeam seam;
    SWworld world;
    Tvx_XWindow record = window_record(64, 48);
    SWwindow* window = nullptr;
    BackgroundWorld() { window = world.windows().newwindow(&record, false, 1); }
    // The unchecked cast relies on the seam making the window use a recording manager; a window
    // made without the seam could not be read this way.
    RecordingWindowManager* manager() const { return static_cast<RecordingWindowManager*>(window->getwindowsmanager()); }
};

TEST(WorldBackground, ATexturedBackgroundIsSavedAsItsOwnCopyAndRestored) {
    BackgroundWorld b;
    auto* texture = new CTvx_TexCI32("sky", 2, 2, kTexels);
    b.world.getobj()->SetBackground(new CTvx_Background(texture, 3));
    b.world.setsimulationstatus(true, false);
    CTvx_Background* saved = b.world.getoriginalbackground();
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(saved->GetTex(), nullptr);
    // A different pointer and the name bgtexture in place of sky show that the record holds a
    // copy, so it doesn't depend on the scene's own texture once an action replaces the
    // background.
    EXPECT_NE(saved->GetTex(), texture);
    EXPECT_STREQ(saved->GetTex()->GetName(), "bgtexture");
    EXPECT_EQ(saved->GetMode(), 3);
    EXPECT_EQ(saved->GetTex()->Get32Bit()[2], kTexels[2]);

    // An action replaces the background; the stop puts a fresh copy of the saved one in place.
    b.world.getobj()->SetBackground(new CTvx_Background(0x123456));
    b.world.setsimulationstatus(false, false);
    CTvx_Background* now = b.world.getobj()->GetBackground();
    ASSERT_NE(now, nullptr);
    // The stop installs a copy of the copy. The saved background stays with the world, unshared,
    // so what happens to the one on show can't spoil it.
    EXPECT_NE(now, saved);
    ASSERT_NE(now->GetTex(), nullptr);
    EXPECT_NE(now->GetTex(), saved->GetTex());
    EXPECT_STREQ(now->GetTex()->GetName(), "bgtexture");
    EXPECT_EQ(now->GetMode(), 3);
    EXPECT_TRUE(now->GetUpdate());
    const auto handed = b.manager()->calls_of("SetBackground");
    ASSERT_FALSE(handed.empty());
    // Having the background in the engine object is not enough: the last one handed to the window
    // manager must be this same object.
    EXPECT_EQ(handed.back().p, now);
}

TEST(WorldBackground, CopiesFallBackToTheColour) {
    struct Case {
        const char* label;
        CTvx_Background* (*make)();
        int32_t colour;
    };
    const Case cases[] = {
        {"colour background", [] { return new CTvx_Background(0x00ABCDEF); }, 0x00ABCDEF},
        {"texture without texels",
         [] {
             // A default-made texture has no texels, so its duplicate is null. The saved
             // background then has no texture and must carry the colour set here, 0x00112233.
             auto* b = new CTvx_Background(new CTvx_TexCI32(), 0);
             b->SetColor(0x00112233);
             return b;
         },
         0x00112233},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SWworld world;
        world.getobj()->SetBackground(c.make());
        // Saves directly, without a start, so only the copy is under test.
        world.checkoriginalbackground();
        ASSERT_NE(world.getoriginalbackground(), nullptr);
        EXPECT_EQ(world.getoriginalbackground()->GetTex(), nullptr);
        EXPECT_EQ(world.getoriginalbackground()->GetColor(), c.colour);
    }
}

TEST(WorldBackground, SavedOnceAndWithoutOneTheStopGivesBlack) {
    SWworld world;
    world.getobj()->SetBackground(new CTvx_Background(0x000000FF));
    world.checkoriginalbackground();
    CTvx_Background* saved = world.getoriginalbackground();
    world.getobj()->SetBackground(new CTvx_Background(0x0000FF00));
    // The second call finds a saved background and leaves it alone: the record stays at 0x000000FF
    // although the scene now shows 0x0000FF00.
    world.checkoriginalbackground();
    EXPECT_EQ(world.getoriginalbackground(), saved);
    EXPECT_EQ(world.getoriginalbackground()->GetColor(), 0x000000FF);

    SWworld bare;  // nothing to save
    bare.setsimulationstatus(true, false);
    EXPECT_EQ(bare.getoriginalbackground(), nullptr);
    bare.setsimulationstatus(false, false);
    // With nothing saved the stop still installs a background, a plain one with colour 0 and no
    // texture.
    ASSERT_NE(bare.getobj()->GetBackground(), nullptr);
    EXPECT_EQ(bare.getobj()->GetBackground()->GetColor(), 0);
    EXPECT_EQ(bare.getobj()->GetBackground()->GetTex(), nullptr);
}

// ---- the end of a load ----

TEST(WorldEndDownload, OnlyFlaggedBlocksDirectlyUnderTheEngineObjectGo) {
    SWworld world;
    CTvx_Object* obj = world.getobj();
    auto* flagged = new CTvx_MotExpBlock();
    // Despite its name, this flag marks the block for removal at the end of the load; blocks
    // without it stay.
    flagged->SetKeptExisting(true);
    obj->AddChild(flagged);
    auto* kept = new CTvx_MotExpBlock();
    obj->AddChild(kept);
    // Flagged blocks stand both before and after the kept one, so the removal has to go on
    // correctly past a block it has just taken out.
    auto* second_flagged = new CTvx_MotExpBlock();
    second_flagged->SetKeptExisting(true);
    obj->AddChild(second_flagged);
    auto* deeper = new CTvx_MotExpBlock();
    deeper->SetKeptExisting(true);
    kept->AddChild(deeper);

    world.enddownload(true);

    std::vector<CTvx_Container*> blocks;
    // The engine object may have children of other kinds, so only motion blocks are gathered. The
    // removed ones are not touched again; the list is compared by pointer alone.
    for (CTvx_Container* c = obj->GetChild(); c; c = c->GetNext())
        if (c->HasID(fourcc("MEBK"))) blocks.push_back(c);
    EXPECT_EQ(blocks, std::vector<CTvx_Container*>{kept});
    EXPECT_EQ(kept->GetChild(), deeper);
    EXPECT_TRUE(world.GetEnableRenderFreeze());
}

TEST(WorldEndDownload, SignalsTheStartOnlyWhenNoCloningIsPending) {
    // The start is signalled only after a successful load with no clone manager, while the end of
    // the stream is reported in all three cases, failure included.
    struct Case {
        const char* label;
        bool ok;
        bool download;  // begindownload made a clone manager
        std::vector<std::string> ops;
    };
    const Case cases[] = {
        {"ok without clone manager", true, false, {"SimulationCanStart", "StreamComplete"}},
        {"ok with clone manager", true, true, {"StreamComplete"}},
        {"failed", false, false, {"StreamComplete"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingHostWorld world;
        if (c.download) world.begindownload(fourcc("0940"));
        // Drops whatever the world recorded so far, begindownload included, so that the comparison
        // covers enddownload alone.
        world.clear();
        world.enddownload(c.ok);
        EXPECT_EQ(world.ops(), c.ops);
        if (c.download) {
            // The clone manager is only marked as doomed by the end of the load; it can still be
            // reached here.
            EXPECT_TRUE(world.getclonemanager()->IsDoomed());
        }
        EXPECT_EQ(world.depth(), 0);
    }
    // Signalled once per load.
    RecordingHostWorld world;
    world.enddownload(true);
    // No new load was begun, so this second end reports the stream again but not the start.
    world.enddownload(true);
    EXPECT_EQ(world.ops(), (std::vector<std::string>{"SimulationCanStart", "StreamComplete", "StreamComplete"}));
}

// ---- destruction ----

TEST(WorldSimulationStop, ARunningWorldStopsWhenItGoes) {
    // The node's own channel swept from the running list is the node's alone; the stop at
    // destruction frees it. Counted on a second scene, once the first has made whatever the
    // program keeps for good: everything the second makes must go with it.
    const auto run = [] {
        // Held by pointer so that the scene can be destroyed inside the lambda, after the channel
        // check and before the result is returned.
        auto s = std::make_unique<WorldTwinScene>();
        s->world.setsimulationstatus(true, false);
        tvx::anim::sync_rotate(s->left_node, &s->world.animruntime(), CTvx_Vector(0, 1, 0), 50, false, nullptr);
        tvx::anim::sync_stoprotation(s->left_node);
        s->world.getmotionchannels()->KillTheDoomed();
        // Has to be read before the reset below, as the node goes with the scene. It proves that
        // the run really had a channel that only the node held.
        const bool swept_but_held = s->left_node->getrotationchannel() != nullptr;
        s.reset();
        return swept_but_held;
    };
    ASSERT_TRUE(run()) << "the node keeps its swept channel until the stop";
    uint64_t made = 0, released = 0;
    {
        const AllocationCounter counter;
        run();
        // Both totals are read while the counter is alive and before any gtest macro runs, so
        // allocations made by the checks themselves don't get in.
        made = counter.count();
        released = counter.releases();
    }
    // Guards the comparison below, which would also hold at 0 and 0 if the counter had seen
    // nothing.
    EXPECT_GT(made, 0u);
    EXPECT_EQ(released, made);
}

}  // namespace
