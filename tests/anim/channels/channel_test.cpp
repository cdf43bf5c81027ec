// Motion channels: composition in each reference frame, the frame captured at attach, the
// running list's removals and signals, and what a node's death does to the channels that drive it.
#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionKeyframes.h"
#include "interact/events/Event.h"
#include "interact/events/RunningSequence.h"
#include "support/anim/ChannelRecords.h"
#include "support/anim/MotionScene.h"
#include "world/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

using tvxtest::MotionScene;
using tvxtest::translation;

constexpr float kHalfPi = 1.5707963f;

// A channel whose change every frame is a fixed matrix.
class Fixed : public CTvx_MotionChannel {
public:
    // The type 2 given to the base is what KillType(2) and the check on the clone's type go by.
    // The matrix is merely stored here; the channel's transforms take it on when Update or give is
    // called.
    explicit Fixed(const CTvx_Matrix& d = CTvx_Matrix()) : CTvx_MotionChannel(2), d_(d) {}
    void Update() override {
        SetMoved(true);
        SetTransforms(d_, d_);
    }
    bool Load(CTvx_HunkFile* file) override { return LoadRecord(file); }
    CTvx_MotionChannel* Clone() override {
        // The matrix goes through the constructor because Copy, called on the base's side, carries
        // the channel settings. The caller owns the clone.
        auto* c = new Fixed(d_);
        Copy(c);
        return c;
    }
    // Sets the change without running Update, for the tests that call the composition directly and
    // not through a frame step.
    void give(const CTvx_Matrix& d) { SetTransforms(d, d); }

private:
    CTvx_Matrix d_;
};

void expect_matrix(const CTvx_Matrix& got, const CTvx_Matrix& want) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got(r, c), want(r, c), 1e-4f) << "element " << r << "," << c;
}

CTvx_Matrix rot(float angle, short axis) { return CTvx_Matrix(angle, axis); }

// The scene's poses: a away from the origin, b turned under a, c under b, the camera turned and
// moved; every global transform then differs from every other.
struct Posed : MotionScene {
    Posed() {
        a->settransform(translation(10, 0, 0));
        b->settransform(translation(0, 5, 0) * rot(kHalfPi, 2));
        c->settransform(translation(1, 0, 0) * rot(0.3f, 0));
        camera->settransform(translation(0, 0, 7) * rot(kHalfPi, 1));
        // The poses above are local transforms. The global ones that the tests read as expected
        // values are current only after this.
        finalize_all();
    }
};

// The two test tables share this list. Local and Marker occur in the capture cases alone, and the
// composition test fails if it meets one of them.
enum class Frame { Identity, Parent, Camera, Target, Custom, Local, Marker };

struct ComposeCase {
    const char* name;
    uint8_t flags;
    bool through_setter;  // SetReferenceFrame (custom frame in use with 0x20) or stored as read
    char node;            // 'a' or 'c'
    bool target;          // the camera node as target frame
    Frame frame;
    bool own_origin;
};

// The cases fix the order in which the frame is chosen: world (0x04) comes before a target node,
// and a target node before the parent (0x02). The target bit (0x10) comes before the camera (0x08)
// even without a node, so 0x18 gives world axes. 0x80 adds the node's own origin to the chosen
// axes, as in 0x88 for the camera's.
const ComposeCase kComposeCases[] = {
    {"CapturedLocalComposesInWorldAxes", 0x41, false, 'c', false, Frame::Identity, false},
    {"WorldAxes", 0x04, false, 'c', false, Frame::Identity, false},
    {"NoFlags", 0x00, false, 'c', false, Frame::Identity, false},
    {"ParentFrame", 0x02, false, 'c', false, Frame::Parent, false},
    {"ParentWithoutMovableAncestorIsWorld", 0x02, false, 'a', false, Frame::Identity, false},
    {"TargetNodeBeforeParent", 0x02, false, 'c', true, Frame::Target, false},
    {"WorldBeforeTargetNode", 0x04, false, 'c', true, Frame::Identity, false},
    {"TargetBitWithoutNodeIsWorld", 0x10, false, 'c', false, Frame::Identity, false},
    {"TargetBitBeforeCamera", 0x18, false, 'c', false, Frame::Identity, false},
    {"CameraFrame", 0x08, false, 'c', false, Frame::Camera, false},
    {"CameraAboutOwnOrigin", 0x88, false, 'c', false, Frame::Camera, true},
    {"WorldAboutOwnOrigin", 0x84, false, 'c', false, Frame::Identity, true},
    {"CustomFrameFromTheEntry", 0x20, true, 'c', true, Frame::Custom, false},
    {"CustomBitAsReadIsNotInUse", 0x20, false, 'c', false, Frame::Identity, false},
};

class Compose : public ::testing::TestWithParam<ComposeCase> {};

// With F the frame and G the node's global transform, composing D in F moves the node to
// F D F^-1 G: D acts in F's axes about F's origin.
TEST_P(Compose, ActsInTheChosenFrame) {
    const ComposeCase& cc = GetParam();
    Posed s;
    SWmovable* node = cc.node == 'a' ? s.a : s.c;
    const CTvx_Matrix custom = translation(3, -2, 1) * rot(0.7f, 2);
    const CTvx_Matrix d = translation(0, 1, 0) * rot(0.4f, 0);

    // The test owns this channel. It is declared after the scene, so it is destroyed while the
    // node that holds its controller entry still exists.
    auto ch = std::make_unique<Fixed>();
    if (cc.through_setter) {
        ch->SetReferenceFrame(cc.flags);
    } else {
        // As a record gives them: stored directly, never putting the custom frame in use.
        tvxtest::ChannelBase base;
        base.flags = cc.flags;
        ASSERT_TRUE(tvxtest::load_channel(ch.get(), tvxtest::ChannelRecord().base(base).end().bytes()));
    }
    // The custom frame is set in all the cases, so those expecting another frame also prove that
    // its mere presence does not bring it into use.
    ch->SetCustomFrame(custom);
    if (cc.target) ch->SetTargetFrame(s.camera);
    SWcontrollernode* entry = node->addcontroller(ch.get());
    ch->InitFrameData(node, entry);

    // A default matrix is the identity, so the world cases need no assignment: there the expected
    // result comes down to d * g.
    CTvx_Matrix f;
    switch (cc.frame) {
        case Frame::Identity: break;
        case Frame::Parent: f = s.b->getglobalxform(); break;
        case Frame::Camera: f = s.camera->getglobalxform(); break;
        case Frame::Target: f = s.camera->getglobalxform(); break;
        case Frame::Custom: f = custom; break;
        default: FAIL();
    }
    // Taken before the composition, since the expected value is built from where the node stood.
    const CTvx_Matrix g = node->getglobalxform();
    // The frame keeps its axes but its origin moves to the node's. The rotation in d then turns
    // the node in place and does not swing it around the camera or the world origin.
    if (cc.own_origin) f.CopyTranslation(g);

    ch->give(d);
    ch->ComposeWithCurrentTransform(node);
    tvxtest::FrameDriver::finalize(node);
    expect_matrix(node->getglobalxform(), f * d * f.Inv() * g);
}

INSTANTIATE_TEST_SUITE_P(Cases, Compose, ::testing::ValuesIn(kComposeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No reference frame is set, so this is how a fresh channel behaves. The change multiplies the
// local transform from the right, and the check reads that local transform, so nothing has to be
// finalized.
TEST(ComposeFast, LocalFlagAloneActsInTheNodesOwnAxes) {
    Posed s;
    const CTvx_Matrix d = translation(0, 1, 0) * rot(0.4f, 0);
    const CTvx_Matrix before = s.c->gettransform();
    Fixed ch;
    ch.give(d);
    ch.ComposeWithCurrentTransform(s.c);
    expect_matrix(s.c->gettransform(), before * d);
}

// The order shows in the result: moving by 2 and then turning puts the node at x = 12, while
// turning first would send the 2 along the turned axis and leave x at 10.
TEST(ComposeFast, ChannelsComposeInAttachmentOrder) {
    Posed s;
    const CTvx_Matrix d1 = translation(2, 0, 0), d2 = rot(kHalfPi, 2);
    const CTvx_Matrix before = s.a->gettransform();
    auto* first = new Fixed(d1);
    auto* second = new Fixed(d2);
    s.attach(first, s.a);
    s.attach(second, s.a);
    s.driver.step(0);
    expect_matrix(s.a->gettransform(), before * d1 * d2);
}

// The camera flag is set but the world has no window to take a camera from. The frame falls back
// to the identity, so the change multiplies the global transform from the left.
TEST(ComposeCamera, NoWindowCameraComposesInWorldAxes) {
    SWworld world;
    auto* n = new SWmovable();
    n->add(world.getrootnode());
    n->settransform(translation(4, 0, 0));
    tvxtest::FrameDriver::finalize(n);
    Fixed ch(translation(0, 0, 1) * rot(0.5f, 1));
    ch.SetReferenceFrame(0x08);
    // The constructor stored this matrix without making it the current transform, and Update does
    // not run here. Without this call the node would not move.
    ch.give(translation(0, 0, 1) * rot(0.5f, 1));
    const CTvx_Matrix g = n->getglobalxform();
    ch.ComposeWithCurrentTransform(n);
    tvxtest::FrameDriver::finalize(n);
    expect_matrix(n->getglobalxform(), translation(0, 0, 1) * rot(0.5f, 1) * g);
}

struct CaptureCase {
    const char* name;
    uint8_t flags;
    bool target;
    Frame frame;  // Marker: nothing is written
};

// Capturing needs 0x40 together with a frame bit: 0x01 alone and 0x40 alone both leave the entry
// as it was. The custom bit (0x20) works without 0x40 and wins over it, as in 0x61. Among the
// captured frames local precedes parent and parent precedes camera, so 0x4A stores the parent's. A
// captured target without a node stores the identity, which differs from writing nothing.
const CaptureCase kCaptureCases[] = {
    {"CustomBit", 0x20, false, Frame::Custom},
    {"CustomBitWinsOverCaptured", 0x61, false, Frame::Custom},
    {"NotCapturedWritesNothing", 0x01, false, Frame::Marker},
    {"CapturedLocal", 0x41, false, Frame::Local},
    {"CapturedParent", 0x42, false, Frame::Parent},
    {"CapturedLocalBeforeParent", 0x43, false, Frame::Local},
    {"CapturedCamera", 0x48, false, Frame::Camera},
    {"CapturedParentBeforeCamera", 0x4A, false, Frame::Parent},
    {"CapturedTarget", 0x50, true, Frame::Target},
    {"CapturedTargetWithoutNode", 0x50, false, Frame::Identity},
    {"CapturedAloneWritesNothing", 0x40, false, Frame::Marker},
};

class Capture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(Capture, StoresTheFrameOnAttach) {
    const CaptureCase& cc = GetParam();
    Posed s;
    const CTvx_Matrix custom = translation(3, -2, 1);
    Fixed ch;
    ch.SetCustomFrame(custom);
    ch.SetReferenceFrame(cc.flags);
    if (cc.target) ch.SetTargetFrame(s.camera);
    SWcontrollernode* entry = s.c->addcontroller(&ch);
    // The marker has to go in after the entry exists and before InitFrameData; it matches none of
    // the scene's frames, so an untouched entry can be told from one that was written.
    entry->setframe(translation(9, 9, 9));  // the marker that stays when nothing is written
    ch.InitFrameData(s.c, entry);
    CTvx_Matrix want;
    switch (cc.frame) {
        case Frame::Marker: want = translation(9, 9, 9); break;
        case Frame::Identity: break;
        case Frame::Local: want = s.c->gettransform(); break;
        case Frame::Parent: want = s.b->getglobalxform(); break;
        case Frame::Camera:
        case Frame::Target: want = s.camera->getglobalxform(); break;
        case Frame::Custom: want = custom; break;
    }
    expect_matrix(entry->getframe(), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, Capture, ::testing::ValuesIn(kCaptureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the running list ----

TEST(RunningList, DoomedChannelSignalsOnceAndIsDeleted) {
    SWworld world;
    SWevent done;
    CTvx_MotionChannels& running = *world.getmotionchannels();
    auto* ch = new Fixed();
    ch->SetCompletionEvent(&done);
    running.add(ch);
    auto* other = new Fixed();
    running.add(other);
    // A sweep with nothing doomed must neither signal nor remove. After the second sweep ch is
    // gone, so the checks below use the event and the other channel.
    running.KillTheDoomed();
    EXPECT_FALSE(done.getsignal());
    ch->Doom();
    running.KillTheDoomed();
    EXPECT_TRUE(done.getsignal());
    EXPECT_EQ(running.GetFirstMotion(), other);
    EXPECT_EQ(running.getnumelements(), 1);
}

TEST(RunningList, KeptChannelIsStoppedAndOnlyUnlinked) {
    SWworld world;
    CTvx_MotionChannels& running = *world.getmotionchannels();
    Fixed kept;
    // This channel lives on the stack, so the list must not delete it. With the flag off the sweep
    // stops and unlinks it and leaves its lifetime to the test.
    kept.SetRemoveWhenDone(false);
    kept.SetDuration(10);
    running.add(&kept);
    kept.Play();
    // The first time given becomes the start. 50 is then past the duration of 10, so the next call
    // answers false and the sweep has a finished channel to handle.
    kept.SetTime(0);
    EXPECT_FALSE(kept.SetTime(50));
    running.KillTheDoomed();
    EXPECT_EQ(running.getnumelements(), 0);
    EXPECT_FALSE(kept.IsPlaying());
    EXPECT_EQ(kept.next, nullptr);
}

TEST(RunningList, KillTypeAndRemoveMotion) {
    SWworld world;
    CTvx_MotionChannels& running = *world.getmotionchannels();
    auto* a = new Fixed();
    auto* b = new CTvx_MotionKeyframes();
    auto* c = new Fixed();
    running.add(a);
    running.add(b);
    running.add(c);
    // The two channels of type 2 stand at the head and the tail, so the keyframe channel between
    // them must become the first entry and also lose its link to a next one.
    running.KillType(2);
    EXPECT_EQ(running.GetFirstMotion(), b);
    EXPECT_EQ(running.GetNextMotion(b), nullptr);
    running.RemoveMotion(b);
    EXPECT_EQ(running.GetFirstMotion(), nullptr);
}

TEST(RunningList, DoomedChannelNeverAttachedReleasesItsSequence) {
    SWworld world;
    SWrunningsequence sequence;
    auto* ch = new Fixed();
    ch->SetRunningSequence(&sequence);
    // Blocked by hand, as the channel is never attached to a node. The release therefore has to
    // come from the sweep itself and cannot be a side effect of detaching.
    sequence.Block();
    world.getmotionchannels()->add(ch);
    ch->Doom();
    world.getmotionchannels()->KillTheDoomed();
    EXPECT_FALSE(sequence.IsBlocked());
}

TEST(RunningList, FinishedChannelReleasesSequenceLeavesNodeAndSignals) {
    MotionScene s;
    SWrunningsequence sequence;
    SWevent done;
    auto* ch = new Fixed(translation(1, 0, 0));
    ch->SetDuration(100);
    ch->SetCompletionEvent(&done);
    s.attach(ch, s.b, &sequence);
    EXPECT_TRUE(sequence.IsBlocked());
    // The first step sets the start time. 1050 is then 50 into a duration of 100 and the channel
    // still runs, while 1200 is 200 in and ends it.
    s.driver.step(1000);
    s.driver.step(1050);
    EXPECT_TRUE(sequence.IsBlocked());
    EXPECT_EQ(s.b->getfirstcontroller()->getchannel(), ch);
    s.driver.step(1200);  // past the end: doomed, composed once more, released, detached
    EXPECT_FALSE(sequence.IsBlocked());
    EXPECT_EQ(s.b->getfirstcontroller(), nullptr);
    EXPECT_TRUE(done.getsignal());
    EXPECT_EQ(s.world.getmotionchannels()->getnumelements(), 0);
    // Each of the three steps moved the node by 1 along x, the finishing one included; dropping
    // the channel before its last composition would give 2.
    EXPECT_FLOAT_EQ(s.b->gettransform()(0, 3), 3.0f);
    EXPECT_EQ(s.driver.changes(), 3);
}

// ---- lifetimes ----

TEST(Lifetime, NodeDeathDoomsItsChannelsAndClearsTheirLinks) {
    SWworld world;
    SWrunningsequence sequence;
    auto* node = new SWmovable();
    auto* target = new SWmovable();
    target->setname("T");
    std::unique_ptr<SWmotion> motion(tvxtest::frame_motion({0, 10}));
    auto* ch = new CTvx_MotionKeyframes();
    ch->SetMotion(motion.get());
    ch->SetNode(node);
    ch->SetTargetFrame(target);
    ch->SetEndKeyframe(10);
    world.getmotionchannels()->add(ch);
    ch->Play();
    ch->SetRunningSequence(&sequence);
    sequence.Block();
    node->addcontroller(ch);
    // The target goes first, while the channel still drives its node: the pointer is cleared, but
    // the name stays readable.
    delete target;
    EXPECT_EQ(ch->GetTargetFrame(), nullptr);
    EXPECT_STREQ(ch->GetTargetFrameName(), "T");
    // The node's death dooms the channel without deleting it. It stays in the running list and can
    // still be asked until the sweep below, which also releases the sequence.
    delete node;
    EXPECT_TRUE(ch->IsDoomed());
    EXPECT_EQ(ch->GetNode(), nullptr);
    ch->Update();  // nothing: the node is gone
    EXPECT_FALSE(ch->HasMoved());
    world.getmotionchannels()->KillTheDoomed();
    EXPECT_FALSE(sequence.IsBlocked());
    EXPECT_EQ(world.getmotionchannels()->getnumelements(), 0);
}

TEST(Lifetime, DeletedChannelLeavesNoEntry) {
    MotionScene s;
    auto* first = new Fixed();
    auto* second = new Fixed();
    s.attach(first, s.a);
    s.attach(second, s.a);
    // Removing the channel from the running list has to take its controller entry off the node
    // too. An entry left behind would refer to a deleted channel when the step below walks the
    // list.
    s.world.getmotionchannels()->RemoveMotion(first);
    ASSERT_NE(s.a->getfirstcontroller(), nullptr);
    EXPECT_EQ(s.a->getfirstcontroller()->getchannel(), second);
    EXPECT_EQ(s.a->getfirstcontroller()->getnext(), nullptr);
    s.driver.step(0);  // walks the remaining entry only
}

TEST(Lifetime, MotionDeathLeavesTheChannelWithoutMotion) {
    MotionScene s;
    auto* motion = tvxtest::frame_motion({0, 5});
    s.a->addmotion(motion);
    CTvx_MotionKeyframes ch;
    ch.SetMotion(motion);
    // The channel refers to the motion without owning it, so once the node drops the motion that
    // reference has to read as null.
    s.a->removemotion(motion);
    EXPECT_EQ(ch.GetMotion(), nullptr);
}

TEST(Lifetime, WindowForgetsADeadCamera) {
    SWworld world;
    auto* cam = new SWcameranode();
    SWwindow* w = world.windows().newwindow(nullptr, false, 0);
    EXPECT_EQ(w->getchanges(), 0);
    // Setting the camera the window already has, here none, does not count as a change; the real
    // camera set next brings the count to 1.
    w->setcamera(nullptr);
    EXPECT_EQ(w->getchanges(), 0);
    w->setcamera(cam);
    EXPECT_EQ(w->getcamera(), cam);
    EXPECT_EQ(w->getchanges(), 1);
    EXPECT_EQ(world.windows().getfirstwindow(), w);
    EXPECT_EQ(world.windows().getnextwindow(w), nullptr);
    EXPECT_EQ(world.windows().getnextwindow(nullptr), nullptr);
    delete cam;
    EXPECT_EQ(w->getcamera(), nullptr);
    world.windows().deletewindow(w);
    EXPECT_EQ(world.windows().getfirstwindow(), nullptr);
}

TEST(ChannelCopy, CopiesSettingsNotState) {
    MotionScene s;
    Fixed src;
    // Going through the setter puts the custom frame in use, because 0x30 contains 0x20. The copy
    // has to take over that state along with the flags.
    src.SetReferenceFrame(0x30);
    src.SetCustomFrame(translation(1, 2, 3));
    src.SetTargetFrame(s.b);
    src.SetActionID(17);
    src.SetRemoveWhenDone(false);
    SWevent e;
    src.SetCompletionEvent(&e);
    std::unique_ptr<CTvx_MotionChannel> c(src.Clone());
    EXPECT_EQ(c->GetType(), 2);
    EXPECT_EQ(c->GetReferenceFrame(), 0x30);
    EXPECT_TRUE(c->GetCustomFrameInUse());
    EXPECT_FLOAT_EQ(c->GetCustomFrame()(1, 3), 2.0f);
    EXPECT_EQ(c->GetTargetFrame(), s.b);
    EXPECT_STREQ(c->GetTargetFrameName(), "B");
    EXPECT_EQ(c->GetActionID(), 17);
    // The source was set to false, so true shows that the copy starts from the default. The
    // completion event stays behind as well; with it, the two channels would both signal the same
    // event.
    EXPECT_TRUE(c->GetRemoveWhenDone());
    EXPECT_EQ(c->GetCompletionEvent(), nullptr);
}

TEST(ChannelReset, HardResetClearsBothTransforms) {
    Fixed ch(translation(5, 0, 0));
    // Update fills both transforms with the translation by 5. Without it they might already be the
    // identity and the reset would prove nothing.
    ch.Update();
    ch.HardReset();
    expect_matrix(ch.GetCurrentTransform(true), CTvx_Matrix());
    expect_matrix(ch.GetCurrentTransform(false), CTvx_Matrix());
}

}  // namespace
