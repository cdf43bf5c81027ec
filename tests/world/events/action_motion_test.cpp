// The motion and camera procedures of the action catalogue, run through the event engine with
// the real catalogue: camera selection and stereo settings, node resets, the user trackball
// binding and the stop of running sequences.
#include "nodes/Motion.h"
#include "anim/channels/MotionKeyframes.h"
#include "anim/channels/MotionBVSpeech.h"
#include "anim/channels/MotionOrientationTrackTarget.h"
#include "anim/channels/MotionVertexKeyframes.h"
#include "anim/channels/MotionOldFashion.h"
#include "anim/channels/MotionTrackball.h"
#include "anim/channels/MotionXYZ.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "interact/events/RunningSequence.h"
#include "mediadecode/BVSpeech.h"
#include "media/Sound.h"
#include "scene/nodes/Camera.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/interact/ActionRig.h"
#include "support/world/EventStandIns.h"
#include "world/events/ActionProcedures.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "nodes/NodeWalk.h"
#include "nodes/VertexAnim.h"
#include "world/ui/Window.h"
#include "anim/channels/MovableSync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tvx::interact::kEventManual;
using tvx::interact::kEventWorldStep;
using tvxtest::ActionRig;
using tvxtest::ScriptedChannel;

// The numbers that rig.action() takes as the kind of an action, in the order of use by the
// channel, camera, reset and sequence tests.
constexpr int32_t kRotationXYZ = 41, kLookAt = 42, kPlay = 44, kTrackball = 45, kJumpTo = 47, kVertexPlay = 50, kSpeech = 60,
                  kStop = 46, kSelectCamera = 5, kStereo = 37, kReset = 34, kArcball = 4, kSequence = 30, kStopSequence = 31;

// A camera node under the root, bound to an engine camera of its own.
SWcameranode* camera(ActionRig& rig, const char* name) {
    // The engine camera is added to the world's object and then set as the node's mesh, so a test
    // can reach it again through getmesh().
    auto* engine = new CTvx_OriginalCamera();
    rig.world.getobj()->AddNode(engine);
    auto* c = new SWcameranode();
    c->setname(name);
    c->setmesh(engine);
    c->add(rig.world.getrootnode());
    return c;
}

// ---- Select camera ----

struct SelectCase {
    const char* label;
    const char* name;  // the action's parameter
    const char* shown; // the first window's camera afterwards
};

class SelectCamera : public ::testing::TestWithParam<SelectCase> {};

// Both windows start with the camera "first", so a change in either one shows. The action may
// touch the window made first and must leave the other as it is.
TEST_P(SelectCamera, TheFirstWindowShowsTheNamedCameraNodeOnly) {
    const SelectCase& c = GetParam();
    ActionRig rig;
    SWcameranode* first = camera(rig, "first");
    camera(rig, "second");
    rig.movable("box");
    SWwindow* window = rig.world.windows().newwindow(nullptr, false, 0);
    SWwindow* other = rig.world.windows().newwindow(nullptr, false, 0);
    window->setcamera(first);
    other->setcamera(first);
    // A world step event runs in the next frame without being signalled, so most tests here just
    // set up the action and call rig.frame().
    rig.action(rig.event(kEventWorldStep), kSelectCamera, {c.name});
    rig.arm_antialiasing();
    rig.frame();
    ASSERT_NE(window->getcamera(), nullptr);
    EXPECT_EQ(std::string(window->getcamera()->getname()), c.shown);
    EXPECT_EQ(other->getcamera(), first);
    // Expected for all three names: the antialiasing is invalidated even when the name gives no
    // camera and the window keeps the one it had.
    EXPECT_TRUE(rig.antialiasing_invalidated());
}

INSTANTIATE_TEST_SUITE_P(Names, SelectCamera,
                         ::testing::Values(SelectCase{"Camera", "second", "second"},
                                           SelectCase{"MovableThatIsNoCamera", "box", "first"},
                                           SelectCase{"Unknown", "nowhere", "first"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SelectCameraWithoutWindow, DoesNothing) {
    ActionRig rig;
    camera(rig, "cam");
    rig.action(rig.event(kEventWorldStep), kSelectCamera, {"cam"});
    rig.arm_antialiasing();
    rig.frame();
    // Without any window the action ends before it invalidates the antialiasing, unlike the case
    // of a wrong name with a window present.
    EXPECT_FALSE(rig.antialiasing_invalidated());
}

// ---- Stereoscopic features ----

TEST(StereoAction, SwitchingOnSetsTheCameraAndAsksForNewStereoParameters) {
    ActionRig rig;
    SWcameranode* cam = camera(rig, "cam");
    auto* stereo = rig.action<SWstereocameraactionnode>(rig.event(kEventWorldStep), kStereo, {"cam"});
    stereo->on = true;
    stereo->stereotype = 2;
    stereo->gradient = 0.5f;
    stereo->offset = 2.0f;
    // Makes sure that the request checked at the end comes from the action.
    ASSERT_FALSE(rig.world.getstereoreinitrequest());
    rig.arm_antialiasing();
    rig.frame();
    EXPECT_TRUE(cam->getstereo());
    EXPECT_EQ(cam->getstereotype(), 2);
    // The switch and the type are kept on the camera node, while the gradient and the offset go on
    // to the engine camera behind it.
    auto* engine = static_cast<CTvx_OriginalCamera*>(cam->getmesh());
    EXPECT_EQ(engine->GetDisparityGradient(), 0.5f);
    EXPECT_EQ(engine->GetInitialDisparityOffset(), 2.0f);
    EXPECT_TRUE(rig.world.getstereoreinitrequest());
    EXPECT_TRUE(rig.antialiasing_invalidated());
}

TEST(StereoAction, SwitchingOffAsksForNoNewStereoParameters) {
    ActionRig rig;
    SWcameranode* cam = camera(rig, "cam");
    cam->setstereo(true);
    auto* stereo = rig.action<SWstereocameraactionnode>(rig.event(kEventWorldStep), kStereo, {"cam"});
    stereo->on = false;
    // The type is taken over even when stereo is switched off, as the check for 3 below shows.
    stereo->stereotype = 3;
    rig.arm_antialiasing();
    rig.frame();
    EXPECT_FALSE(cam->getstereo());
    EXPECT_TRUE(cam->getstereoapplied());  // what it was before the call
    EXPECT_EQ(cam->getstereotype(), 3);
    EXPECT_FALSE(rig.world.getstereoreinitrequest());
    EXPECT_TRUE(rig.antialiasing_invalidated());
}

TEST(StereoAction, LeavesNodesThatAreNoCamerasAlone) {
    ActionRig rig;
    rig.movable("box");
    // Stereo is switched on, so a box wrongly taken for a camera would raise the request for new
    // stereo parameters.
    rig.action<SWstereocameraactionnode>(rig.event(kEventWorldStep), kStereo, {"box"})->on = true;
    rig.arm_antialiasing();
    rig.frame();
    EXPECT_FALSE(rig.world.getstereoreinitrequest());
    EXPECT_FALSE(rig.antialiasing_invalidated());
}

// ---- Reset ----

// A rotation and translation from its three rows.
CTvx_Matrix rows(std::initializer_list<float> r0, std::initializer_list<float> r1, std::initializer_list<float> r2) {
    // Each list must hold four values, since v[0] to v[3] are read without a look at its size:
    // three of the rotation and then the translation.
    CTvx_Matrix m;
    const std::initializer_list<float>* all[3] = {&r0, &r1, &r2};
    for (int i = 0; i < 3; ++i) {
        const float* v = all[i]->begin();
        // SetRow() counts rows from 1, while the element access in expect_matrix() counts from 0.
        m.SetRow(i + 1, v[0], v[1], v[2], v[3]);
    }
    return m;
}

// Compares all sixteen elements exactly, including the fourth row that rows() does not set. Exact
// equality is fine because a reset copies whole numbers and computes nothing with them.
void expect_matrix(const CTvx_Matrix& got, const CTvx_Matrix& want) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(got(r, c), want(r, c)) << "element " << r << "," << c;
}

// Loaded: a quarter turn about z at (1, 2, 3). Now: a quarter turn about x at (4, 5, 6).
const CTvx_Matrix kLoaded = rows({0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3});
// Differs from kLoaded in both the rotation and the translation, so a reset of one part can be
// told from a reset of both.
const CTvx_Matrix kMoved = rows({1, 0, 0, 4}, {0, 0, -1, 5}, {0, 1, 0, 6});

// The three flags of the action and the frame that the node, which starts at kMoved, must have
// afterwards.
struct ResetCase {
    const char* label;
    bool rotation, translation, legacyfull;
    CTvx_Matrix expected;
};

class ResetAction : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ResetAction, RestoresTheLoadedPartsAndShowsThemAtOnce) {
    const ResetCase& c = GetParam();
    ActionRig rig;
    SWmovable* node = rig.movable("node");
    node->settransforminitialvalue(kLoaded);
    // The loaded frame is stored as the initial value and the current one is set apart from it, so
    // the action has something to go back to.
    node->settransform(kMoved);
    auto* reset = rig.action<SWresetactionnode>(rig.event(kEventWorldStep), kReset, {"node"});
    reset->resetrotation = c.rotation;
    reset->resettranslation = c.translation;
    reset->legacyfull = c.legacyfull;
    rig.arm_antialiasing();
    rig.frame();
    expect_matrix(node->gettransform(), c.expected);
    // The engine node took the frame without waiting for the next step.
    expect_matrix(node->getmesh()->GetMatrix(), c.expected);
    // Also expected when no flag is set: the action invalidates as soon as it finds the node, even
    // if the frame stays at kMoved.
    EXPECT_TRUE(rig.antialiasing_invalidated());
}

// Rotation alone takes the 3 by 3 part of kLoaded and keeps the last column 4, 5, 6 of kMoved.
// Translation alone keeps the rotation of kMoved and takes the column 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(
    Flags, ResetAction,
    ::testing::Values(ResetCase{"Both", true, true, false, kLoaded},
                      ResetCase{"RotationOnly", true, false, false, rows({0, -1, 0, 4}, {1, 0, 0, 5}, {0, 0, 1, 6})},
                      ResetCase{"TranslationOnly", false, true, false, rows({1, 0, 0, 1}, {0, 0, -1, 2}, {0, 1, 0, 3})},
                      ResetCase{"Neither", false, false, false, kMoved},
                      ResetCase{"LegacyFullIgnoresTheFlags", false, false, true, kLoaded}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ResetActionSubtree, ReachesTheChildrenOnlyWithTheSubtreeFlag) {
    for (bool subtree : {true, false}) {
        SCOPED_TRACE(subtree ? "subtree" : "node alone");
        ActionRig rig;
        SWmovable* parent = rig.movable("parent");
        SWmovable* child = rig.movable("child", parent);
        for (SWmovable* n : {parent, child}) {
            n->settransforminitialvalue(kLoaded);
            n->settransform(kMoved);
        }
        // Only the subtree flag is set here. The parent still returns to kLoaded in full, so an
        // action made by the rig resets both parts unless it is told otherwise.
        rig.action<SWresetactionnode>(rig.event(kEventWorldStep), kReset, {"parent"})->subtree = subtree;
        rig.frame();
        expect_matrix(parent->gettransform(), kLoaded);
        expect_matrix(child->gettransform(), subtree ? kLoaded : kMoved);
    }
}

TEST(ResetActionLegacyFull, StopsTheLegacyPlayAndRewindsTheWholeSubtree) {
    ActionRig rig;
    SWmovable* parent = rig.movable("parent");
    SWmovable* child = rig.movable("child", parent);
    child->addmotion(new SWmotion());
    CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(child, &rig.world.animruntime(), true);
    ASSERT_NE(legacy, nullptr);
    // The key 7 and the completion 2 are arbitrary values other than 0, so that the rewind to 0
    // can be seen.
    legacy->SetCurrentPlayKey(7);
    child->setcompletion(2);
    child->settransforminitialvalue(kLoaded);
    child->settransform(kMoved);
    // The action names the parent and leaves its subtree flag alone, yet all the checks are on the
    // child: the legacy full reset covers the subtree by itself.
    rig.action<SWresetactionnode>(rig.event(kEventWorldStep), kReset, {"parent"})->legacyfull = true;
    rig.frame();
    EXPECT_EQ(legacy->GetCurrentPlayKey(), 0u);
    EXPECT_EQ(child->getcompletion(), 0);
    expect_matrix(child->gettransform(), kLoaded);
}

TEST(ResetActionUnknown, DoesNothing) {
    ActionRig rig;
    SWmovable* node = rig.movable("node");
    node->settransforminitialvalue(kLoaded);
    node->settransform(kMoved);
    rig.action<SWresetactionnode>(rig.event(kEventWorldStep), kReset, {"other"});
    rig.arm_antialiasing();
    rig.frame();
    expect_matrix(node->gettransform(), kMoved);
    // An unknown name is the case that does not invalidate. A found node with all flags off does.
    EXPECT_FALSE(rig.antialiasing_invalidated());
}

// ---- Sequences ----

class SequenceActions : public ::testing::Test {
protected:
    // A looping sequence on a manual event whose one child tells the test each time it runs.
    SWsequenceactionnode* looping(const char* event_name, const char* marker) {
        SWevent* e = rig.event(kEventManual, event_name);
        auto* seq = rig.action<SWsequenceactionnode>(e, kSequence);
        // Looping keeps the sequence in the running list, so only a stop makes it disappear during
        // a test.
        seq->loop = true;
        rig.marker(e, marker)->sequenceparent = seq->id;
        return seq;
    }
    // A manual event whose "Stop Sequence actions" lists the ids.
    SWevent* stopper(std::initializer_list<int32_t> ids) {
        // The event has a fixed name, but the tests signal it through the returned pointer and
        // need no lookup.
        SWevent* e = rig.event(kEventManual, "stop");
        auto* stop = rig.action<SWstopsequenceactionnode>(e, kStopSequence);
        for (int32_t id : ids) {
            auto* entry = new SWstopsequencenode();
            // The id is that of the sequence action, not of one running instance, which matters
            // when the same sequence runs twice.
            entry->id = id;
            stop->ids.add(entry);
        }
        return e;
    }
    std::vector<SWrunningsequence*> running() const {
        std::vector<SWrunningsequence*> out;
        for (SWlistnode* n = rig.world.getfirstsequence(); n; n = n->next) out.push_back(static_cast<SWrunningsequence*>(n));
        return out;
    }
    ActionRig rig;
};

TEST_F(SequenceActions, TheSequenceActionItselfDoesNothingButTheEngineRunsTheChildren) {
    looping("a", "tick");
    rig.world.getevent("a")->setsignal(nullptr);
    rig.frame();
    ASSERT_EQ(running().size(), 1u);
    // Drops what the starting frame sent. The next frame then gives exactly one "tick", as the
    // loop runs its child once a frame.
    rig.messages();
    rig.frame();
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{"tick"}));
}

TEST_F(SequenceActions, StopEndsTheListedSequencesAndLeavesTheOthers) {
    SWsequenceactionnode* a = looping("a", "a");
    looping("b", "b");
    SWsequenceactionnode* c = looping("c", "c");
    // The ids of a and c are listed and b, started between them, is not, so the stop has to pick
    // by id and not by position.
    SWevent* stop = stopper({a->id, c->id});
    for (const char* name : {"a", "b", "c"}) rig.world.getevent(name)->setsignal(nullptr);
    rig.frame();
    ASSERT_EQ(running().size(), 3u);
    stop->setsignal(nullptr);
    rig.frame();
    // The frame of the stop may still have sent markers of a and c, so its messages are dropped
    // and only the following frame is judged.
    rig.messages();
    rig.frame();
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(running().size(), 1u);
}

TEST_F(SequenceActions, ASequenceRunningTwiceLosesItsOlderInstanceOnly) {
    SWsequenceactionnode* a = looping("a", "a");
    SWevent* stop = stopper({a->id});
    SWevent* start = rig.world.getevent("a");
    start->setsignal(nullptr);
    rig.frame();
    // Signalling the event again while its sequence runs starts a second instance beside the
    // first.
    start->setsignal(nullptr);
    rig.frame();
    const std::vector<SWrunningsequence*> both = running();
    ASSERT_EQ(both.size(), 2u);
    stop->setsignal(nullptr);
    rig.frame(2);
    // New instances come after older ones in the list, so both[0] is the older. One listed id
    // takes away one instance, and both[1] keeps running.
    EXPECT_EQ(running(), (std::vector<SWrunningsequence*>{both[1]}));
}

// ---- Stop... ----

// A node driven by three running channels: two clones an action with id 10 attached, and a
// channel of id 20 that something else keeps; each holds the same blocked sequence.
class StopAction : public ::testing::Test {
protected:
    // The order of attaching is the order in the node's controller list: first, second, kept. The
    // tests compare attached() with exactly this order.
    void SetUp() override {
        node = rig.movable("node");
        first = attach(10, true);
        second = attach(10, true);
        kept = attach(20, false);
    }
    CTvx_MotionChannel* attach(int32_t id, bool clone) {
        auto* c = new ScriptedChannel(2);
        c->SetActionID(id);
        // This flag decides what a stop does with the channel: a clone made by an action is
        // deleted, any other is just stopped and detached.
        c->SetActionClone(clone);
        c->SetRunningSequence(&sequence);
        // Each channel adds one block to the shared sequence, so the count is 3 after SetUp().
        // Every channel that is stopped must take one away.
        sequence.Block();
        rig.world.getmotionchannels()->add(c);
        c->Play();
        // The channel is now in two lists, the world's running channels and the node's
        // controllers. running() looks in the first and attached() in the second.
        node->addcontroller(c);
        return c;
    }
    // Runs one stop action with the given controller ids in the next frame. With `stopall` false
    // it takes one channel for each id, with true all that match.
    void stop(std::initializer_list<int32_t> ids, bool stopall, const char* name = "node") {
        auto* action = rig.action<SWstoptransformactionnode>(rig.event(kEventWorldStep), kStop, {name});
        for (int32_t id : ids) action->AddControllerID(id);
        action->stopall = stopall;
        rig.frame();
    }
    std::vector<CTvx_MotionChannel*> attached() const {
        std::vector<CTvx_MotionChannel*> out;
        for (SWcontrollernode* e = node->getfirstcontroller(); e; e = e->getnext())
            out.push_back(tvx::anim::motion_channel(e->getchannel()));
        return out;
    }
    // Compares addresses without reading the channel.
    bool running(const CTvx_MotionChannel* c) const {
        const CTvx_MotionChannels* list = rig.world.getmotionchannels();
        for (CTvx_MotionChannel* r = list->GetFirstMotion(); r; r = list->GetNextMotion(r))
            if (r == c) return true;
        return false;
    }

    SWrunningsequence sequence;  // outlives the channels that point at it
    ActionRig rig;
    SWmovable* node = nullptr;
    CTvx_MotionChannel* first = nullptr;
    CTvx_MotionChannel* second = nullptr;
    CTvx_MotionChannel* kept = nullptr;
};

TEST_F(StopAction, WithoutStopAllOnlyTheFirstMatchGoesAndTheActionCloneIsDeleted) {
    // `alive` counts the scripted channels that exist, so the tests compare it with the value
    // before the stop and not with a fixed number.
    const int32_t before = ScriptedChannel::alive;
    stop({10}, false);
    // `first` and `second` both have the id 10. Only the earlier one goes, which leaves 3 - 1 = 2
    // blocks.
    EXPECT_EQ(attached(), (std::vector<CTvx_MotionChannel*>{second, kept}));
    EXPECT_EQ(ScriptedChannel::alive, before - 1);
    EXPECT_TRUE(running(second));
    EXPECT_EQ(sequence.GetBlockCount(), 2);
}

TEST_F(StopAction, StopAllTakesEveryMatch) {
    const int32_t before = ScriptedChannel::alive;
    stop({10}, true);
    EXPECT_EQ(attached(), (std::vector<CTvx_MotionChannel*>{kept}));
    // Both clones with the id 10 are deleted, and 3 - 2 = 1 block remains, the one of `kept`.
    EXPECT_EQ(ScriptedChannel::alive, before - 2);
    EXPECT_EQ(sequence.GetBlockCount(), 1);
}

TEST_F(StopAction, AChannelTheActionDidNotCloneIsStoppedAndDetachedButStaysInTheRunningList) {
    stop({20}, false);
    EXPECT_EQ(attached(), (std::vector<CTvx_MotionChannel*>{first, second}));
    // Asserted first, because the next lines read the channel and may do so only if it still
    // exists.
    ASSERT_TRUE(running(kept));
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_EQ(kept->GetRunningSequence(), nullptr);  // its own end unblocks nothing again
    EXPECT_EQ(sequence.GetBlockCount(), 2);
}

TEST_F(StopAction, EachListedIdIsServed) {
    // Without `stopall` the limit of one match applies to each id: 20 takes `kept` and 10 takes
    // `first`. That leaves `second` and one block.
    stop({20, 10}, false);
    EXPECT_EQ(attached(), (std::vector<CTvx_MotionChannel*>{second}));
    EXPECT_EQ(sequence.GetBlockCount(), 1);
}

TEST_F(StopAction, AnUnknownNodeOrAnUnlistedIdStopsNothing) {
    stop({10}, true, "nowhere");
    // The node is right but no channel has the id 30, so even `stopall` finds nothing and all
    // three blocks stay.
    stop({30}, true);
    EXPECT_EQ(attached(), (std::vector<CTvx_MotionChannel*>{first, second, kept}));
    EXPECT_EQ(sequence.GetBlockCount(), 3);
}

TEST(KillTrackballs, DetachesAndDoomsTheTrackballChannelsOfEveryMovableOnly) {
    ActionRig rig;
    SWmovable* parent = rig.movable("parent");
    SWmovable* child = rig.movable("child", parent);
    auto attach = [&](SWmovable* n, uint8_t type) {
        // The number given to the scripted channel is its channel type. Type 5 counts as a
        // trackball here and type 1 does not.
        auto* c = new ScriptedChannel(type);
        rig.world.getmotionchannels()->add(c);
        c->Play();
        n->addcontroller(c);
        return c;
    };
    ScriptedChannel* ball = attach(parent, 5);
    ScriptedChannel* other = attach(parent, 1);
    ScriptedChannel* childball = attach(child, 5);
    // The walk calls the function for the parent and the nodes below it, so the trackball of the
    // child goes as well.
    tvx::nodes::walk_nodes(parent, tvx::world::killtrackballs);
    EXPECT_EQ(parent->getfirstcontroller()->getchannel(), other);
    EXPECT_EQ(parent->getfirstcontroller()->getnext(), nullptr);
    EXPECT_EQ(child->getfirstcontroller(), nullptr);
    // The channels can still be read because they are only stopped and marked as doomed at this
    // point, not yet deleted.
    for (ScriptedChannel* c : {ball, childball}) {
        EXPECT_TRUE(c->IsDoomed());
        EXPECT_FALSE(c->IsPlaying());
    }
    EXPECT_FALSE(other->IsDoomed());
    EXPECT_TRUE(other->IsPlaying());
}

// ---- channel actions ----

// A world-start sequence whose wait child is the channel action on the named node, followed by
// a marker that tells when the sequence moves on.
class ChannelAction : public ::testing::Test {
protected:
    SWtransformactionnode* in_sequence(int32_t kind, const char* name, CTvx_MotionChannel* channel) {
        SWevent* e = rig.event(kEventManual, "go");
        SWactionnode* seq = rig.action(e, kSequence);
        auto* move = rig.action<SWtransformactionnode>(e, kind, {name});
        // The action keeps this channel as its template. What drives a node later is a clone, so
        // the tests hold on to the template to tell the two apart.
        move->SetController(channel);
        move->sequenceparent = seq->id;
        move->wait = true;
        rig.marker(e, "after")->sequenceparent = seq->id;
        return move;
    }
    void go() {
        rig.world.getevent("go")->setsignal(nullptr);
        rig.frame();
    }
    // The motion has no keys. These tests are about which motion is chosen, for which the name and
    // the order of adding are enough.
    SWmotion* motion(SWmovable* node, const char* name) {
        auto* m = new SWmotion();
        m->setname(name);
        node->addmotion(m);
        return m;
    }
    static std::vector<CTvx_MotionChannel*> attached(const SWmovable* node) {
        std::vector<CTvx_MotionChannel*> out;
        for (SWcontrollernode* e = node->getfirstcontroller(); e; e = e->getnext())
            out.push_back(tvx::anim::motion_channel(e->getchannel()));
        return out;
    }
    // The one channel attached to the node, as its class: a clone, never the template.
    template <class Channel>
    static Channel* sole_clone(const SWmovable* node, const CTvx_MotionChannel* of) {
        const std::vector<CTvx_MotionChannel*> all = attached(node);
        // EXPECT is used instead of ASSERT because an ASSERT needs a function that returns
        // nothing. On failure the result can be null, so callers check it before they use it.
        EXPECT_EQ(all.size(), 1u) << node->getname();
        auto* clone = all.size() == 1 ? dynamic_cast<Channel*>(all[0]) : nullptr;
        EXPECT_NE(clone, nullptr);
        EXPECT_NE(clone, of);
        return clone;
    }
    // Lists the channels of the whole world in running order, while attached() shows those of one
    // node.
    std::vector<CTvx_MotionChannel*> running_channels() const {
        std::vector<CTvx_MotionChannel*> out;
        const CTvx_MotionChannels* list = rig.world.getmotionchannels();
        for (CTvx_MotionChannel* c = list->GetFirstMotion(); c; c = list->GetNextMotion(c)) out.push_back(c);
        return out;
    }
    ActionRig rig;
};

TEST_F(ChannelAction, PlayOverTheHierarchyGivesEachNodeWithTheMotionAClone) {
    SWmovable* group = rig.movable("group");
    SWmovable* walker = rig.movable("walker", group);
    SWmovable* runner = rig.movable("runner", group);
    SWmovable* foot = rig.movable("foot", walker);
    SWmotion* walk = motion(walker, "walk");
    motion(runner, "run");
    SWmotion* footwalk = motion(foot, "walk");
    // Of the four nodes, the group has no motion and the runner has one of another name. Only the
    // walker and its child, the foot, have a motion called "walk".
    auto* play = new CTvx_MotionKeyframes();
    play->SetMotionName("walk");
    play->SetHierarchy(true);
    in_sequence(kPlay, "group", play);
    go();
    EXPECT_TRUE(attached(group).empty());
    EXPECT_TRUE(attached(runner).empty());
    // The walker comes before the foot because the hierarchy is served parent first. The
    // comparison with running_channels() below depends on this order.
    const struct {
        SWmovable* node;
        SWmotion* motion;
    } expected[] = {{walker, walk}, {foot, footwalk}};
    std::vector<CTvx_MotionChannel*> clones;
    for (const auto& x : expected) {
        auto* clone = sole_clone<CTvx_MotionKeyframes>(x.node, play);
        ASSERT_NE(clone, nullptr);
        EXPECT_EQ(clone->GetMotion(), x.motion);
        EXPECT_EQ(clone->GetNode(), x.node);
        EXPECT_TRUE(clone->IsPlaying());
        clones.push_back(clone);
    }
    EXPECT_EQ(running_channels(), clones);
    SWrunningsequence* sequence = rig.world.getfirstsequence();
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->GetBlockCount(), 2);
    // Drops the messages so far, so that what follows depends only on the two clones ending.
    rig.messages();
    // Ending one clone brings the block count from 2 to 1, and the sequence still has to wait.
    // Only the end of the second lets the marker run.
    ScriptedChannel::finish(&rig.world, clones[0]);
    rig.frame();
    EXPECT_TRUE(rig.messages().empty()) << "one clone still plays";
    ScriptedChannel::finish(&rig.world, clones[1]);
    rig.frame();
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{"after"}));
}

TEST_F(ChannelAction, WithoutTheNamedMotionNothingIsAttachedAndTheSequenceGoesOn) {
    SWmovable* node = rig.movable("node");
    motion(node, "run");
    for (int32_t kind : {kPlay, kJumpTo}) {
        SCOPED_TRACE(kind);
        // Both channel classes look up their motion by name, but each has to be made as its own
        // class, hence the two branches.
        CTvx_MotionChannel* channel = nullptr;
        if (kind == kPlay) {
            auto* c = new CTvx_MotionKeyframes();
            c->SetMotionName("walk");
            channel = c;
        } else {
            auto* c = new CTvx_MotionKeyframesJumpTo();
            c->SetMotionName("walk");
            channel = c;
        }
        in_sequence(kind, "node", channel);
        go();
        EXPECT_TRUE(attached(node).empty());
        // The failed attempt must not leave a clone in the world's running list either.
        EXPECT_TRUE(running_channels().empty());
        rig.frame();
        EXPECT_EQ(rig.messages(), (std::vector<std::string>{"after"}));
        // in_sequence() always calls its event "go", so the old one has to go before the next
        // pass, or go() could find it instead.
        rig.world.events().removeevent(rig.world.getevent("go"));
    }
}

TEST_F(ChannelAction, AChannelWithoutMotionNameTakesTheFirstMotion) {
    SWmovable* node = rig.movable("node");
    SWmotion* first = motion(node, "first");
    motion(node, "second");
    auto* jump = new CTvx_MotionKeyframesJumpTo();
    jump->SetMotionName(nullptr);  // it starts with a name of its own
    in_sequence(kJumpTo, "node", jump);
    go();
    ASSERT_EQ(attached(node).size(), 1u);
    // The node has two motions, so this shows that the one added first is taken when no name is
    // given.
    EXPECT_EQ(static_cast<CTvx_MotionKeyframesJumpTo*>(attached(node)[0])->GetMotion(), first);
}

TEST_F(ChannelAction, VertexChannelsAttachToMeshNodesWithVertexFramesOnly) {
    // group - plain movable, mesh without frames, mesh with frames.
    SWmovable* group = rig.movable("group");
    SWmovable* plain = rig.movable("plain", group);
    // Makes a mesh node below the group with two vertices of its own. With `frames` it also gets a
    // store for the same two vertices and one key frame, which is what the vertex channel looks
    // for.
    auto mesh_node = [&](const char* name, bool frames) {
        auto* engine = new CTvx_MovableMesh();
        const CTvx_Vector v[2] = {{0, 0, 0}, {1, 0, 0}};
        engine->SetVertices(v, 2);
        rig.world.getobj()->AddNode(engine);
        auto* n = new SWmeshnode();
        n->setname(name);
        n->setmesh(engine);
        n->add(group);
        if (frames) {
            auto* store = new SWvertexanim();
            store->setnumvertices(2);
            store->setkeyframes(1);
            n->setvertexanim(store);
        }
        return n;
    };
    SWmeshnode* bare = mesh_node("bare", false);
    SWmeshnode* animated = mesh_node("animated", true);
    auto* play = new CTvx_MotionVertexKeyframes();
    play->SetHierarchy(true);
    in_sequence(kVertexPlay, "group", play);
    go();
    EXPECT_TRUE(attached(group).empty());
    EXPECT_TRUE(attached(plain).empty());
    EXPECT_TRUE(attached(bare).empty());
    auto* clone = sole_clone<CTvx_MotionVertexKeyframes>(animated, play);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetMesh(), animated);
    EXPECT_EQ(clone->GetVertexAnim(), animated->getvertexanim());
    EXPECT_TRUE(clone->IsPlaying());
    // The action passes over four nodes, but only the animated one gets a clone, so there is one
    // block.
    EXPECT_EQ(rig.world.getfirstsequence()->GetBlockCount(), 1);
    // A vertex channel on a node without frames blocks nothing.
    rig.world.events().removeevent(rig.world.getevent("go"));
    // With the first event removed, the name "go" is free again. The frame and the dropped
    // messages give the second half a clean start.
    rig.frame();
    rig.messages();
    // This time the action names the mesh without frames directly and does not use the hierarchy.
    in_sequence(kVertexPlay, "bare", new CTvx_MotionVertexKeyframes());
    go();
    rig.frame();
    EXPECT_TRUE(attached(bare).empty());
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{"after"}));
}

TEST_F(ChannelAction, LookAtCloneIsGivenTheNodeAndTheSoundTrackFoundByName) {
    auto* bell = new CTvx_Sound("Bell");
    rig.world.getsounds()->Add(bell);
    SWmovable* node = rig.movable("node");
    auto* look = new CTvx_MotionOrientationTrackTarget();
    // Only the name of the track is stored. The sound itself is looked up during the run and
    // handed to the clone.
    look->SetSoundTrackName("Bell");
    in_sequence(kLookAt, "node", look);
    go();
    auto* clone = sole_clone<CTvx_MotionOrientationTrackTarget>(node, look);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetNode(), node);
    EXPECT_EQ(clone->GetSoundTrack(), bell);
    EXPECT_EQ(look->GetSoundTrack(), nullptr) << "the template is left as it was";
}

TEST_F(ChannelAction, AnExclusiveTrackballRemovesEveryOtherTrackballFirst) {
    for (bool exclusive : {true, false}) {
        SCOPED_TRACE(exclusive);
        // A rig of its own for each pass, so that no trackball from the exclusive pass is left for
        // the other one.
        ActionRig r;
        SWmovable* other = r.movable("other");
        SWmovable* node = r.movable("node");
        // A scripted channel of type 5 stands in as the older trackball on another node.
        auto* old = new ScriptedChannel(5);
        r.world.getmotionchannels()->add(old);
        other->addcontroller(old);
        auto* ball = new CTvx_MotionTrackball();
        ball->SetExclusive(exclusive);
        r.action<SWtransformactionnode>(r.event(kEventWorldStep), kTrackball, {"node"})->SetController(ball);
        r.frame();
        EXPECT_EQ(attached(other).size(), exclusive ? 0u : 1u);
        // When it is exclusive, the older channel is detached and marked as doomed. Otherwise it
        // keeps both its place and its state.
        EXPECT_EQ(old->IsDoomed(), exclusive);
        // The new trackball is on its node in both passes, so the removal has to happen before it
        // is attached, or it would take itself off.
        ASSERT_EQ(attached(node).size(), 1u);
        EXPECT_NE(dynamic_cast<CTvx_MotionTrackball*>(attached(node)[0]), nullptr);
        EXPECT_NE(attached(node)[0], ball);
    }
}

TEST_F(ChannelAction, TheEnginesCloneIsAttachedItselfAndStopTakesItOutOfTheRunningList) {
    SWmovable* node = rig.movable("node");
    SWtransformactionnode* turn = in_sequence(kRotationXYZ, "node", new CTvx_MotionXYZ());
    go();
    ASSERT_EQ(attached(node).size(), 1u);
    CTvx_MotionChannel* clone = attached(node)[0];
    // The template is read from the action here, since the test kept no pointer to it.
    EXPECT_NE(clone, tvx::anim::motion_channel(turn->GetChannel()));
    EXPECT_EQ(running_channels(), std::vector<CTvx_MotionChannel*>{clone});
    SWrunningsequence* sequence = rig.world.getfirstsequence();
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->GetBlockCount(), 1);

    auto* stop = rig.action<SWstoptransformactionnode>(rig.event(kEventWorldStep), kStop, {"node"});
    // The clone carries the id of the action that made it, so the stop action finds it through
    // turn->id.
    stop->AddControllerID(turn->id);
    rig.frame();
    EXPECT_TRUE(attached(node).empty());
    EXPECT_TRUE(running_channels().empty());
    // Taking the clone away also removes its block, so the sequence resumes and sends its marker
    // in the same frame.
    EXPECT_EQ(rig.messages(), (std::vector<std::string>{"after"}));
}

// ---- speech scripts ----

CTvx_BVSpeech* script(const char* name, const char* skin) {
    // The skin name is what later leads from the script to the mesh node of the same name.
    auto* s = new CTvx_BVSpeech();
    s->SetName(name);
    s->SetSkinName(skin);
    return s;
}

TEST(FindSpeechScript, SearchesChildrenAndFollowingSiblingsDepthFirst) {
    // The tree: the root holds first, second and later. Second holds nested, and nested holds
    // deep, the script "hello". Later is the script "bye".
    CTvx_Container root;
    auto* first = new CTvx_Container();
    auto* second = new CTvx_Container();
    auto* nested = new CTvx_Container();
    CTvx_BVSpeech* deep = script("hello", "face");
    CTvx_BVSpeech* later = script("bye", "face");
    root.AddChild(first);
    root.AddChild(second);
    second->AddChild(nested);
    nested->AddChild(deep);
    root.AddChild(later);
    const struct {
        CTvx_Container* from;
        const char* name;
        CTvx_BVSpeech* found;
    } cases[] = {
        {&root, "hello", deep},  {first, "hello", deep}, {first, "bye", later}, {second, "bye", later},
        {&root, "Hello", nullptr}, {&root, nullptr, nullptr}, {nullptr, "hello", nullptr}, {nested, "bye", nullptr},
    };
    // Starting at first, "hello" is found by going on to its sibling second and down through
    // nested. Starting at nested, "bye" is not found, because the search goes down and along but
    // never back up to a parent. "Hello" finds nothing since case counts, and a null name or start
    // gives null.
    for (const auto& c : cases)
        EXPECT_EQ(tvx::world::findspeechscript(c.from, c.name), c.found) << (c.name ? c.name : "<none>");
}

TEST(FindSpeechScript, WalksManyThousandsOfSiblings) {
    CTvx_Container root;
    auto* first = new CTvx_Container();
    root.AddChild(first);
    // The script lies behind 20000 empty siblings, so a search that called itself once for each
    // sibling would go that deep. It has to step along the siblings in a loop.
    for (int i = 0; i < 20000; ++i) root.AddChild(new CTvx_Container());
    CTvx_BVSpeech* last = script("hello", "face");
    root.AddChild(last);
    EXPECT_EQ(tvx::world::findspeechscript(first, "hello"), last);
}

TEST_F(ChannelAction, SpeechFindsItsScriptAndTakesTheSkinAsMeshAndTheNamedNodeAsHead) {
    SWmovable* head = rig.movable("head");
    // A mesh node is needed, because the speech channel takes a mesh and not just any movable. It
    // lies beside the head and not below it.
    auto* face = new SWmeshnode();
    face->setname("face");
    face->add(rig.world.getrootnode());
    CTvx_BVSpeech* hello = script("hello", "face");
    // The script is put under the world's object, where the speech action searches for it by name.
    rig.world.getobj()->AddChild(hello);
    auto* speech = new CTvx_MotionBVSpeech();
    speech->SetScriptName("hello");
    in_sequence(kSpeech, "head", speech);
    go();
    // The script found is also stored in the template, not only in the clone.
    EXPECT_EQ(speech->GetScript(), hello);
    auto* clone = sole_clone<CTvx_MotionBVSpeech>(head, speech);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetScript(), hello);
    // The mesh comes from the skin name "face" in the script, while the head is the node that the
    // action itself names.
    EXPECT_EQ(clone->GetMesh(), face);
    EXPECT_EQ(clone->GetHeadNode(), head);
}

TEST_F(ChannelAction, SpeechWithoutItsScriptGetsNoMesh) {
    SWmovable* head = rig.movable("head");
    // A node called "face" exists, but the name is known only through the script, so without the
    // script nothing leads to it.
    rig.movable("face");
    auto* speech = new CTvx_MotionBVSpeech();
    speech->SetScriptName("missing");
    in_sequence(kSpeech, "head", speech);
    go();
    EXPECT_EQ(speech->GetScript(), nullptr);
    // A missing script does not keep the clone from being attached to the head. It only leaves it
    // without a mesh.
    ASSERT_EQ(attached(head).size(), 1u);
    EXPECT_EQ(static_cast<CTvx_MotionBVSpeech*>(attached(head)[0])->GetMesh(), nullptr);
}

// ---- Bind arcball ----

class ArcballAction : public ::testing::Test {
protected:
    // Returns the action before it has run, so a test can still change its settings until the next
    // frame.
    SWarcballactionnode* bind(const char* name) {
        return rig.action<SWarcballactionnode>(rig.event(kEventWorldStep), kArcball, {name});
    }
    ActionRig rig;
};

TEST_F(ArcballAction, AMovableBecomesTheTargetWithTheActionsSettings) {
    SWmovable* node = rig.movable("node");
    SWarcballactionnode* action = bind("node");
    // A value other than the default of 100, so that the world's settings show whether they came
    // from this action.
    action->speeds[0] = 42.0f;
    rig.frame();
    EXPECT_TRUE(rig.world.getarcball());
    EXPECT_EQ(rig.world.getarcballtarget(), node);
    EXPECT_EQ(rig.world.getarcballaction()->speeds[0], 42.0f);
    // Binding also gives the node a legacy controller. The lookup does not make one, so it must
    // come from the action.
    EXPECT_NE(tvx::anim::getoldfashioncontroller(node, nullptr, false), nullptr);
}

TEST_F(ArcballAction, AnUnknownNameSwitchesTheTrackballOffAndRestoresTheDefaults) {
    rig.movable("node");
    bind("node")->speeds[0] = 42.0f;
    // The first binding runs in a frame of its own, so that the second has a target and changed
    // settings to undo.
    rig.frame();
    ASSERT_TRUE(rig.world.getarcball());
    bind("nowhere");
    rig.frame();
    EXPECT_FALSE(rig.world.getarcball());
    EXPECT_EQ(rig.world.getarcballtarget(), nullptr);
    // The default of 100 is back in place of the 42 set by the first binding.
    EXPECT_EQ(rig.world.getarcballaction()->speeds[0], 100.0f);
}

TEST_F(ArcballAction, AFoundNodeThatCannotMoveChangesNothing) {
    rig.node("plain");
    // The state is fixed before the frame, so the checks compare with a known start. A found node
    // that cannot move leaves it alone, while an unknown name resets target and settings.
    rig.world.setarcball(false);
    bind("plain");
    rig.frame();
    EXPECT_FALSE(rig.world.getarcball());
    EXPECT_EQ(rig.world.getarcballtarget(), nullptr);
}

}  // namespace
