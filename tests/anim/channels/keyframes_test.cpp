// Keyframe play and jump-to channels: the frame shown at a local time, the durations, the start
// blend from the node's pose, the soft and hard resets, clones and the records.
#include "anim/channels/MotionKeyframes.h"
#include "anim/channels/MotionBVSpeech.h"
#include "anim/channels/MotionMaterial.h"
#include "anim/channels/MotionOrientationTrackTarget.h"
#include "anim/channels/MotionVertexKeyframes.h"
#include "anim/channels/MotionXYZ.h"
#include "anim/channels/MotionTrackball.h"
#include "interact/values/Property.h"
#include "support/anim/ChannelRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "support/anim/MotionScene.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

using tvxtest::ChannelBase;
using tvxtest::ChannelRecord;
using tvxtest::JumpToParams;
using tvxtest::KeyframesParams;
using tvxtest::MotionScene;
using tvxtest::rotation;
using tvxtest::translation;

// Compares all sixteen elements by row and column and names the one that differs. Translations sit
// in column 3, which is why other tests read the node's x as element (0, 3). The tolerance is
// absolute, so it takes no account of how large the elements are.
void expect_matrix(const CTvx_Matrix& got, const CTvx_Matrix& want, float tol = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got(r, c), want(r, c), tol) << "element " << r << "," << c;
}

// Keys at every frame 0..40, each the translation (frame, 0, 0).
SWmotion* every_frame() {
    // The key's x equals its frame number, so a test can read the frame shown straight from the x
    // translation. The keys stop at 40, which covers the ranges the tests play; a longer range
    // needs more keys here. The caller receives a raw pointer: Timing keeps it in a unique_ptr,
    // while BlendScene hands it to the node with addmotion.
    auto* m = new SWmotion();
    for (uint32_t f = 0; f <= 40; ++f) {
        const CTvx_Matrix k = translation(float(f), 0, 0);
        m->addkey(f, &k, true);
    }
    return m;
}

// One row of settings with the duration and the frame they must give. The retargeted time is set
// in every row but counts only where retarget is true; otherwise the duration is the transition
// plus 33.33 ms for each frame between start and end.
struct TimingCase {
    const char* name;
    float transition;
    int32_t start;
    int32_t end;
    bool retarget;
    float retargeted;
    float duration;
    float position;
    float frame;  // the x translation of the key shown
};

// Offsets: (p - transition + 0.5) * 0.03, or * |end - start| / retargeted, truncated; a backward
// range shows start - offset - 1, never below 0.
const TimingCase kTimingCases[] = {
    {"ForwardStart", 0, 0, 30, false, 0, 1000, 0, 0},
    {"ForwardHalf", 0, 0, 30, false, 0, 1000, 500, 15},
    {"ForwardEnd", 0, 0, 30, false, 0, 1000, 1000, 30},
    {"ForwardFromFive", 0, 5, 10, false, 0, float(5 * 33.333333333333336), 100, 8},
    {"BackwardStartIsOneBelow", 0, 30, 0, false, 0, 1000, 0, 29},
    {"BackwardHalf", 0, 30, 0, false, 0, 1000, 500, 14},
    {"BackwardEndStopsAtTheFirstKey", 0, 30, 0, false, 0, 1000, 1000, 0},
    {"AfterTransition", 500, 0, 30, false, 0, 1500, 500, 0},
    {"AfterTransitionEnd", 500, 0, 30, false, 0, 1500, 1500, 30},
    {"RetargetedHalf", 0, 0, 30, true, 2000, 2000, 1000, 15},
    {"RetargetedEnd", 0, 0, 30, true, 2000, 2000, 2000, 30},
    {"RetargetedWithTransition", 250, 0, 30, true, 2000, 2250, 1250, 15},
    {"RetargetedToNoTimeIsAtItsEnd", 0, 0, 30, true, 0, 0, 0, 30},
    {"BackwardRetargetedToNoTime", 0, 30, 0, true, 0, 0, 0, 0},
    {"NegativeStartFrameIsZero", 0, -3, 10, false, 0, float(13 * 33.333333333333336), 0, 0},
};

class Timing : public ::testing::TestWithParam<TimingCase> {};

// Worked through for ForwardHalf: (500 - 0 + 0.5) * 0.03 = 15.015, cut to frame 15. RetargetedHalf
// scales instead: 1000.5 * 30 / 2000 = 15.0075, again frame 15. BackwardHalf has the same offset
// of 15 and shows 30 - 15 - 1 = 14.
TEST_P(Timing, ShowsTheFrameOfTheLocalTime) {
    const TimingCase& tc = GetParam();
    std::unique_ptr<SWmotion> motion(every_frame());
    CTvx_MotionKeyframes ch;
    ch.SetTransictionTime(tc.transition);
    ch.SetStartKeyframe(tc.start);
    ch.SetEndKeyframe(tc.end);
    ch.SetRetargetedTime(tc.retargeted);
    ch.SetRetargetTime(tc.retarget);
    // Checked before a motion is set, because the duration comes from the setters alone: 250 +
    // 2000 = 2250 for RetargetedWithTransition, and 500 plus 30 frames = 1500 for AfterTransition.
    EXPECT_FLOAT_EQ(ch.GetDuration(), tc.duration);
    ch.SetMotion(motion.get());
    ch.SetRepeatCount(1);
    ch.HardReset();
    ch.SeekTime(tc.position);
    EXPECT_TRUE(ch.HasMoved());
    // There is no node here, so no pose or blend enters the result and the output has to be the
    // bare key.
    expect_matrix(ch.GetCurrentTransform(false), translation(tc.frame, 0, 0));
    // The offset counts from the end of the transition, so the frame is compared only from that
    // time on.
    if (tc.position >= tc.transition) {
        EXPECT_EQ(ch.GetRelativeFrame(tc.position), uint32_t(tc.frame));
    }
}

// The row's name becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there and needs each name to be unique within the table, so a new row must keep to
// that.
INSTANTIATE_TEST_SUITE_P(Cases, Timing, ::testing::ValuesIn(kTimingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins down where rounding happens: the frame count times the frame length is worked out in
// double, narrowed to float, and only then added to the transition. Adding in double first could
// change the last bit, and these checks are exact.
TEST(KeyframeDuration, RangeProductRoundsToFloat) {
    CTvx_MotionKeyframes ch;
    EXPECT_EQ(ch.GetDuration(), 0.0f);  // nothing computed before a setter or a record
    ch.SetEndKeyframe(1);
    EXPECT_EQ(ch.GetDuration(), float(33.333333333333336));
    ch.SetTransictionTime(100);
    EXPECT_EQ(ch.GetDuration(), 100.0f + float(33.333333333333336));
    // Stretching leaves a keyframe channel's duration alone, unlike the jump-to channel, where the
    // same call sets the transition.
    ch.StretchDuration(5);
    EXPECT_EQ(ch.GetDuration(), 100.0f + float(33.333333333333336));
    // The widest range possible spans 4294967295 frames, which does not fit in 32 signed bits. The
    // difference must therefore be taken in a wider type; a plain int32_t subtraction would
    // overflow.
    ch.SetStartKeyframe(INT32_MIN);
    ch.SetEndKeyframe(INT32_MAX);
    EXPECT_EQ(ch.GetDuration(), 100.0f + float(4294967295.0 * 33.333333333333336));
}

// A retargeted time of zero or less leaves nothing to divide by, so the channel counts as finished
// at once: local time 0 already gives frame 30 instead of the start frame 4, and a time far past
// the end gives the same.
TEST(KeyframeTiming, RetargetedToNegativeTimeIsAtItsEnd) {
    CTvx_MotionKeyframes ch;
    ch.SetStartKeyframe(4);
    ch.SetEndKeyframe(30);
    ch.SetRetargetTime(true);
    ch.SetRetargetedTime(-5);
    EXPECT_EQ(ch.GetRelativeFrame(0), 30u);
    EXPECT_EQ(ch.GetRelativeFrame(1e9f), 30u);
}

// Playing and stepping a channel that has a range but no motion must be harmless: it reports no
// movement and its transform stays the identity.
TEST(KeyframeUpdate, WithoutMotionNothingHappens) {
    CTvx_MotionKeyframes ch;
    ch.SetEndKeyframe(30);
    ch.Play();
    ch.SetTime(0);
    ch.SetTime(400);
    EXPECT_FALSE(ch.HasMoved());
    expect_matrix(ch.GetCurrentTransform(true), CTvx_Matrix());
}

// The node's initial transform, its pose at play time, and the first key of the range.
struct BlendScene : MotionScene {
    // The initial transform and the pose are kept apart on purpose, because the blend target joins
    // the two: the inverse of the pose, times the initial transform, times the first key. If they
    // were equal, a mix-up between them would go unnoticed.
    BlendScene(const CTvx_Matrix& initial, const CTvx_Matrix& pose) {
        a->SWproperties2::findbyname("Transform")->setinitialvalue(initial);
        a->settransform(pose);
        finalize_all();
        motion = every_frame();
        a->addmotion(motion);
    }
    // Builds the channel from a record, which carries the two blend flags, then gives it its
    // motion and node before attaching it. The blend target needs the motion's key and the node's
    // pose, and it is ready when this returns, before the first step; KeyframeClone relies on
    // that. The tests use the returned pointer without deleting it.
    CTvx_MotionKeyframes* play(float transition, bool position, bool rotation, int32_t start, int32_t end) {
        auto* ch = new CTvx_MotionKeyframes();
        KeyframesParams k;
        k.transition = transition;
        k.position = position;
        k.rotation = rotation;
        k.start = start;
        k.end = end;
        // EXPECT rather than ASSERT, since a fatal GoogleTest assertion can only be used in a
        // function that returns void.
        EXPECT_TRUE(tvxtest::load_channel(ch, ChannelRecord().keyframes(k).end().bytes()));
        ch->SetMotion(motion);
        ch->SetNode(a);
        attach(ch, a);
        return ch;
    }
    // The motion made in the constructor and added to the node, kept here so that tests can give
    // the same one to channels they build themselves.
    SWmotion* motion;
};

// Which parts of the blend target are used. The four combinations are all listed, because each
// cuts the target differently.
struct BlendCase {
    const char* name;
    bool position;
    bool rotation;
};

const BlendCase kBlendCases[] = {
    {"Both", true, true},
    {"PositionOnly", true, false},
    {"RotationOnly", false, true},
    {"Neither", false, false},
};

class StartBlend : public ::testing::TestWithParam<BlendCase> {};

// Halfway through a 500 ms transition the node stands at its play pose times half the blend
// target: the slerp from identity by 0.5 and half the translation.
TEST_P(StartBlend, CarriesTheNodeHalfway) {
    const BlendCase& bc = GetParam();
    const CTvx_Matrix initial = translation(2, 1, 0) * rotation(0.6f, 2);
    const CTvx_Matrix pose = translation(10, 0, 0) * rotation(-0.4f, 2);
    BlendScene s(initial, pose);
    s.play(500, bc.position, bc.rotation, 3, 20);
    // The target, as the blend flags cut it: L^-1 I K0 for both, its translation alone, the
    // rotation of the translation-free parts, or nothing. Here K0 = T(3, 0, 0); the rotations are
    // about z, so the rotation-only target is a turn by 0.6 + 0.4 = 1.0.
    const CTvx_Matrix full = pose.Inv() * initial * translation(3, 0, 0);
    // Zero angle and zero move describe the identity, which is the target when neither flag is
    // set; the node then stays at its play pose throughout the transition.
    float angle = 0;
    CTvx_Vector move(0, 0, 0);
    if (bc.position && bc.rotation) {
        angle = 1.0f;
        move = full.gettranslation();
    } else if (bc.position) {
        move = full.gettranslation();
    } else if (bc.rotation) {
        angle = 1.0f;
    }
    // The first step fixes the start of play at 100, so the step at 350 is 250 ms of local time,
    // half of the 500 ms transition. A start other than zero shows that local time is counted from
    // that first step.
    s.driver.step(100);
    s.driver.step(350);
    // A slerp from the identity about a fixed axis just scales the angle, so half the blend is
    // half the turn, here 0.5 for a target of 1.0. The translation is halved by itself and set
    // afterwards, because it is interpolated apart from the rotation.
    CTvx_Matrix half = rotation(angle / 2, 2);
    half.settranslation(CTvx_Vector(move.x / 2, move.y / 2, move.z / 2));
    expect_matrix(s.a->gettransform(), pose * half);
    if (bc.position && bc.rotation) {
        // At the end of the blend the node stands at initial x first key.
        s.driver.step(599.9999f);
        // Local time is just short of 500 ms, still inside the transition. The pose cancels
        // against its inverse in the target, which leaves the initial transform times the first
        // key.
        expect_matrix(s.a->gettransform(), initial * translation(3, 0, 0), 2e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartBlend, ::testing::ValuesIn(kBlendCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With a zero transition the initial transform plays no part: the pose at x = 10 takes the key of
// frame 3 and gives 13, not the 2 + 3 = 5 that a blend would lead to.
TEST(StartBlend, NoTransitionNoBlend) {
    BlendScene s(translation(2, 0, 0), translation(10, 0, 0));
    CTvx_MotionKeyframes* ch = s.play(0, true, true, 3, 20);
    EXPECT_EQ(ch->GetBlendTranslation().x, 0.0f);
    s.driver.step(0);
    // Telescoping: the node is its pose at play time times the key shown.
    expect_matrix(s.a->gettransform(), translation(13, 0, 0));
    s.driver.step(200);  // 200.5 * 0.03 = 6.015: frame 9
    expect_matrix(s.a->gettransform(), translation(19, 0, 0));
}

// The world's clock counts whole milliseconds, so two steps of a busy machine can come at the
// same time. Such a step has no time in it: the node stays where the step before left it, and
// the steps after still telescope to the pose times the key shown.
struct SameTimeCase {
    // The times are the driver's clock values, and count tells how many of them are used. Rows
    // with three times leave the fourth at zero, so looping over the whole array would send the
    // clock back to the start.
    const char* name;
    float transition;
    float times[4];
    int count;
    float x;  // the node's x after the steps
};

// Pose T(10, 0, 0), initial T(2, 0, 0), range 3..20. Without a transition the node is at
// 10 + the frame: 0 ms frame 3, 200 ms frame 3 + 6 (200.5 * 0.03 = 6.015), 400 ms frame 3 + 12.
// With a 500 ms transition the blend target is T(-10) T(2) K3 = T(-5): at 250 ms half of it.
const SameTimeCase kSameTimeCases[] = {
    {"RepeatedAtTheStart", 0, {0, 0, 200}, 3, 19},
    {"RepeatedMidway", 0, {0, 200, 200}, 3, 19},
    {"RepeatedTwice", 0, {0, 200, 200, 200}, 4, 19},
    {"RepeatedThenOn", 0, {0, 200, 200, 400}, 4, 25},
    {"RepeatedInTheBlend", 500, {0, 250, 250}, 3, 7.5f},
};

class KeyframeSameTime : public ::testing::TestWithParam<SameTimeCase> {};

// Only the end position is compared. A repeated step that applied its movement again, or lost the
// last output, would shift it: in RepeatedMidway a second application of the six frames would give
// 25 instead of 19.
TEST_P(KeyframeSameTime, AStepWithoutTimeMovesNothing) {
    const SameTimeCase& tc = GetParam();
    BlendScene s(translation(2, 0, 0), translation(10, 0, 0));
    s.play(tc.transition, true, true, 3, 20);
    for (int i = 0; i < tc.count; ++i) s.driver.step(tc.times[i]);
    expect_matrix(s.a->gettransform(), translation(tc.x, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyframeSameTime, ::testing::ValuesIn(kSameTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The flag settings and the x that the node must have once the loop has begun again.
struct WrapCase {
    const char* name;
    bool position;
    bool rotation;
    float x_after_wrap;
};

// Range 0..10 looping (333.33334 ms): at 300 ms frame 9, then 400 ms wraps to 66.67 ms, frame 2.
// With both flags the loop stays in place (100 + 2); otherwise it goes on from the pose reached
// (109 + 2).
const WrapCase kWrapCases[] = {
    {"BothFlagsLoopInPlace", true, true, 102},
    {"PositionOnlyGoesOn", true, false, 111},
    {"NeitherGoesOn", false, false, 111},
};

class SoftReset : public ::testing::TestWithParam<WrapCase> {};

// The initial transform is the identity and the pose is at x = 100, so until the wrap the node's x
// is 100 plus the frame. After it, the x tells whether the new pass began from 100 or from the 109
// reached before.
TEST_P(SoftReset, WrapsAsTheFlagsSay) {
    const WrapCase& wc = GetParam();
    BlendScene s(CTvx_Matrix(), translation(100, 0, 0));
    auto* ch = new CTvx_MotionKeyframes();
    KeyframesParams k;
    k.position = wc.position;
    k.rotation = wc.rotation;
    k.start = 0;
    k.end = 10;
    ChannelBase base;
    base.loop = 1;
    ASSERT_TRUE(tvxtest::load_channel(ch, ChannelRecord().base(base).keyframes(k).end().bytes()));
    ch->SetMotion(s.motion);
    ch->SetNode(s.a);
    s.attach(ch, s.a);
    s.driver.step(0);
    EXPECT_FLOAT_EQ(s.a->gettransform()(0, 3), 100.0f);
    s.driver.step(300);
    EXPECT_FLOAT_EQ(s.a->gettransform()(0, 3), 109.0f);
    // The wrapped time is 400 - 333.33 = 66.67 ms, and 67.17 * 0.03 = 2.015 gives frame 2. One
    // step crosses the end of the loop, so the channel must handle the wrap and the new frame
    // together.
    s.driver.step(400);
    EXPECT_FLOAT_EQ(s.a->gettransform()(0, 3), wc.x_after_wrap);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoftReset, ::testing::ValuesIn(kWrapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A clone shares the motion pointer and takes over the range, times and flags, but starts without
// a node, with the default name and with no blend. The blend belongs to one node's pose, so it
// would be wrong for whichever node the clone gets next.
TEST(KeyframeClone, CopiesSettingsButNotNameOrBlend) {
    BlendScene s(CTvx_Matrix(), translation(5, 0, 0));
    CTvx_MotionKeyframes* ch = s.play(500, true, false, 4, 9);
    ch->SetMotionName("Walk");
    ch->SetRetargetedTime(800);
    ch->SetRetargetTime(true);
    ch->SetHierarchy(false);
    // Makes sure the source does have a blend; otherwise the zero expected of the clone below
    // would prove nothing.
    ASSERT_NE(ch->GetBlendTranslation().x, 0.0f);
    std::unique_ptr<CTvx_MotionChannel> c(ch->Clone());
    auto* k = dynamic_cast<CTvx_MotionKeyframes*>(c.get());
    ASSERT_NE(k, nullptr);
    EXPECT_STREQ(k->GetMotionName(), "Default motion");
    EXPECT_EQ(k->GetMotion(), s.motion);
    EXPECT_EQ(k->GetNode(), nullptr);
    EXPECT_EQ(k->GetStartKeyframe(), 4);
    EXPECT_EQ(k->GetEndKeyframe(), 9);
    EXPECT_EQ(k->GetTransictionTime(), 500.0f);
    EXPECT_EQ(k->GetRetargetedTime(), 800.0f);
    EXPECT_TRUE(k->GetRetargetTime());
    EXPECT_FALSE(k->GetHierarchy());
    EXPECT_TRUE(k->GetPositionFlag());
    EXPECT_FALSE(k->GetRotationFlag());
    // 500 ms of transition plus 800 ms of retargeted time; the five frames of the range do not
    // count while retargeting is on.
    EXPECT_EQ(k->GetDuration(), 1300.0f);
    EXPECT_EQ(k->GetBlendTranslation().x, 0.0f);
    EXPECT_EQ(k->GetType(), 1);
}

// ---- jump-to ----

TEST(JumpTo, NoDurationJumpsInOneStep) {
    BlendScene s(CTvx_Matrix(), translation(100, 0, 0));
    auto* ch = new CTvx_MotionKeyframesJumpTo();
    JumpToParams j;
    j.transition = 0;
    j.target = 7;
    ASSERT_TRUE(tvxtest::load_channel(ch, ChannelRecord().jumpto(j).end().bytes()));
    ch->SetMotion(s.motion);
    ch->SetNode(s.a);
    s.attach(ch, s.a);
    s.driver.step(50);
    expect_matrix(s.a->gettransform(), translation(107, 0, 0));
}

TEST(JumpTo, BlendsFromThePoseToInitialTimesTheKey) {
    const CTvx_Matrix initial = translation(0, 3, 0);
    const CTvx_Matrix pose = translation(100, 0, 0) * rotation(0.8f, 1);
    BlendScene s(initial, pose);
    auto* ch = new CTvx_MotionKeyframesJumpTo();
    ch->SetEndKeyframe(7);
    ch->SetTransictionTime(1000);
    ch->SetMotion(s.motion);
    ch->SetNode(s.a);
    // A sequence is passed to attach so that the end of the jump can be seen from outside: once
    // the channel finishes, the sequence must no longer be blocked.
    SWrunningsequence sequence;
    s.attach(ch, s.a, &sequence);
    s.driver.step(0);
    s.driver.step(500);
    const CTvx_Matrix target = pose.Inv() * initial * translation(7, 0, 0);
    // The initial transform has no rotation, so the target only has to undo the pose's turn of
    // 0.8; half of that is -0.4.
    CTvx_Matrix half = rotation(-0.4f, 1);
    const CTvx_Vector t = target.gettranslation();
    half.settranslation(CTvx_Vector(t.x / 2, t.y / 2, t.z / 2));
    expect_matrix(s.a->gettransform(), pose * half);
    s.driver.step(1200);  // clamped at the end, then finished
    expect_matrix(s.a->gettransform(), initial * translation(7, 0, 0), 2e-4f);
    EXPECT_FALSE(sequence.IsBlocked());
    // The finished channel has also been taken off the node, leaving no controller behind.
    EXPECT_EQ(s.a->getfirstcontroller(), nullptr);
}

TEST(JumpTo, WithoutMotionOutputsIdentity) {
    CTvx_MotionKeyframesJumpTo ch;
    ch.SetTransictionTime(0);
    ch.Play();
    ch.SetTime(10);
    EXPECT_FALSE(ch.HasMoved());
    expect_matrix(ch.GetCurrentTransform(true), CTvx_Matrix());
}

// For a jump-to channel the transition is the whole duration, so stretching sets both. The blend
// target can be taken only when there is a motion to read the key from.
TEST(JumpTo, TransitionSettersTakeTheTargetPoseOnlyWithAMotion) {
    std::unique_ptr<SWmotion> motion(every_frame());
    CTvx_MotionKeyframesJumpTo ch;
    EXPECT_EQ(ch.GetTransictionTime(), 1000.0f);
    // The transition starts at 1000, yet the duration stays 0 until a setter or a record computes
    // it.
    EXPECT_EQ(ch.GetDuration(), 0.0f);
    ch.SetEndKeyframe(12);
    ch.StretchDuration(300);
    EXPECT_EQ(ch.GetDuration(), 300.0f);
    EXPECT_EQ(ch.GetBlendTranslation().x, 0.0f);  // no motion yet
    ch.SetMotion(motion.get());
    // The same call as before, now with a motion. No node is set, so the target is the bare key
    // 12, with x = 12.
    ch.StretchDuration(400);
    EXPECT_EQ(ch.GetTransictionTime(), 400.0f);
    EXPECT_EQ(ch.GetBlendTranslation().x, 12.0f);
    std::unique_ptr<CTvx_MotionChannel> c(ch.Clone());
    auto* j = static_cast<CTvx_MotionKeyframesJumpTo*>(c.get());
    EXPECT_EQ(j->GetType(), 6);
    EXPECT_EQ(j->GetEndKeyframe(), 12);
    EXPECT_EQ(j->GetTransictionTime(), 400.0f);
    EXPECT_EQ(j->GetDuration(), 400.0f);
    EXPECT_EQ(j->GetMotion(), motion.get());
    EXPECT_EQ(j->GetBlendTranslation().x, 0.0f);
    EXPECT_STREQ(j->GetMotionName(), "Default motion");
}

// Pose T(100, 0, 0), initial identity, jump to key 7: the blend target is T(-100) K7 = T(-93),
// so at p of the transition the node is at 100 - 93 p.
const SameTimeCase kJumpSameTimeCases[] = {
    {"RepeatedMidway", 1000, {0, 500, 500}, 3, 53.5f},
    {"RepeatedThenOn", 1000, {0, 500, 500, 750}, 4, 30.25f},
    {"RepeatedThenPastTheEnd", 1000, {0, 500, 500, 1200}, 4, 7},
};

class JumpToSameTime : public ::testing::TestWithParam<SameTimeCase> {};

// The same check for the jump, whose movement comes wholly from the blend. At 750 ms the node is
// at 100 - 93 * 0.75 = 30.25, and past the end the fraction stops at 1, leaving 100 - 93 = 7.
TEST_P(JumpToSameTime, AStepWithoutTimeMovesNothing) {
    const SameTimeCase& tc = GetParam();
    BlendScene s(CTvx_Matrix(), translation(100, 0, 0));
    auto* ch = new CTvx_MotionKeyframesJumpTo();
    ch->SetEndKeyframe(7);
    ch->SetTransictionTime(tc.transition);
    ch->SetMotion(s.motion);
    ch->SetNode(s.a);
    s.attach(ch, s.a);
    for (int i = 0; i < tc.count; ++i) s.driver.step(tc.times[i]);
    expect_matrix(s.a->gettransform(), translation(tc.x, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, JumpToSameTime, ::testing::ValuesIn(kJumpSameTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- records ----

TEST(KeyframeRecord, ReadsEveryField) {
    ChannelBase base;
    base.loop = 1;
    base.oscillate = 2;
    base.repeat = 3;
    base.flags = 0x41;
    base.custom[3] = 5.0f;
    base.target = "Arm";
    // The values are given by position, so a field added to or moved within KeyframesParams would
    // silently shift them. They differ from the defaults where possible, so that a skipped field
    // shows up.
    KeyframesParams k{250.5, 7, 0, 9, 2, 12, 0, 0, 0xDEADBEEF, 0, 1};
    CTvx_MotionKeyframes ch;
    ASSERT_TRUE(tvxtest::load_channel(
        &ch, ChannelRecord().base(base).soundtrack("Bell").motion_name("Walk").keyframes(k).end().bytes()));
    EXPECT_TRUE(ch.GetLoop());
    EXPECT_TRUE(ch.GetOscillate());
    EXPECT_EQ(ch.GetRepeatCount(), 3);
    EXPECT_EQ(ch.GetReferenceFrame(), 0x41);
    EXPECT_FALSE(ch.GetCustomFrameInUse());
    // The custom frame is read even though it is not in use. Stored element 3 lands in row 0,
    // column 3, so the record holds the matrix row by row.
    EXPECT_EQ(ch.GetCustomFrame()(0, 3), 5.0f);
    EXPECT_STREQ(ch.GetTargetFrameName(), "Arm");
    // Loading keeps just the target's name; the frame itself is not looked up at this point.
    EXPECT_EQ(ch.GetTargetFrame(), nullptr);
    EXPECT_STREQ(ch.GetSoundTrackName(), "Bell");
    EXPECT_STREQ(ch.GetMotionName(), "Walk");
    EXPECT_EQ(ch.GetTransictionTime(), 250.5f);
    EXPECT_FALSE(ch.GetHierarchy());
    EXPECT_EQ(ch.GetStartKeyframe(), 2);
    EXPECT_EQ(ch.GetEndKeyframe(), 12);
    EXPECT_FALSE(ch.GetRetargetTime());
    EXPECT_FALSE(ch.GetPositionFlag());
    EXPECT_TRUE(ch.GetRotationFlag());
    EXPECT_EQ(ch.GetDuration(), 250.5f + float(10 * 33.333333333333336));
}

// An unknown tag is skipped by its size, and a record holding nothing else still loads, leaving
// the channel at its defaults.
TEST(KeyframeRecord, DefaultsWithoutSharedRecord) {
    CTvx_MotionKeyframes ch;
    ASSERT_TRUE(tvxtest::load_channel(&ch, ChannelRecord().record(tvxtest::tag("ZZZZ"), tvxtest::Bytes{1, 2, 3}).end().bytes()));
    EXPECT_FALSE(ch.GetLoop());
    EXPECT_FALSE(ch.GetOscillate());
    EXPECT_EQ(ch.GetRepeatCount(), 1);
    EXPECT_EQ(ch.GetReferenceFrame(), 0x01);
    EXPECT_STREQ(ch.GetMotionName(), "Default motion");
    EXPECT_TRUE(ch.GetHierarchy());
    EXPECT_EQ(ch.GetEndKeyframe(), -1);
}

// The end marker is optional. The motion name also comes after the keyframes here, the reverse of
// ReadsEveryField, so the sub-records may come in either order.
TEST(KeyframeRecord, WithoutEndReadsToTheEndOfTheRecord) {
    KeyframesParams k;
    k.start = 1;
    k.end = 4;
    CTvx_MotionKeyframes ch;
    EXPECT_TRUE(tvxtest::load_channel(&ch, ChannelRecord().keyframes(k).motion_name("Run").bytes()));
    EXPECT_EQ(ch.GetEndKeyframe(), 4);
    EXPECT_STREQ(ch.GetMotionName(), "Run");
}

// A name record that is present but has no name clears the name to null, whereas leaving the
// record out keeps "Default motion".
TEST(KeyframeRecord, EmptyMotionNameIsNone) {
    CTvx_MotionKeyframes ch;
    EXPECT_TRUE(tvxtest::load_channel(&ch, ChannelRecord().motion_name(std::nullopt).end().bytes()));
    EXPECT_EQ(ch.GetMotionName(), nullptr);
}

TEST(KeyframeRecord, ShortRecordReadsZerosForTheMissingFields) {
    KeyframesParams k;
    k.transition = 40;
    k.start = 3;
    k.end = 8;
    tvxtest::Bytes body = ChannelRecord::keyframes_body(k);
    // The cut falls on a field boundary: start is read whole as 3, while end and the flags after
    // it become zero. The range then runs backward from 3 to 0, hence the three frames in the
    // duration.
    body.resize(15);  // up to and including the start keyframe
    CTvx_MotionKeyframes ch;
    tvxtest::load_channel(&ch, ChannelRecord().record(tvxtest::tag("7443"), body).end().bytes());
    EXPECT_EQ(ch.GetTransictionTime(), 40.0f);
    EXPECT_EQ(ch.GetStartKeyframe(), 3);
    EXPECT_EQ(ch.GetEndKeyframe(), 0);
    EXPECT_FALSE(ch.GetPositionFlag());
    EXPECT_EQ(ch.GetDuration(), 40.0f + float(3 * 33.333333333333336));
}

struct DoubleCase {
    const char* name;
    double stored;
    float read;
};

const DoubleCase kDoubleCases[] = {
    {"Plain", 1.25, 1.25f},
    {"BeyondFloatIsLargestFloat", 1e300, FLT_MAX},
    {"BeyondFloatNegative", -1e300, -FLT_MAX},
    {"NotANumberIsZero", std::numeric_limits<double>::quiet_NaN(), 0.0f},
    {"InfinityIsZero", std::numeric_limits<double>::infinity(), 0.0f},
};

class RecordDoubles : public ::testing::TestWithParam<DoubleCase> {};

// Converting a double beyond the float range is undefined in C++, so the reader has to limit the
// value first. Finite values stop at the largest float, and NaN and infinity become zero. Each
// double field of both record kinds is checked, since the duration is computed from them.
TEST_P(RecordDoubles, NarrowToFloatDefined) {
    const DoubleCase& dc = GetParam();
    KeyframesParams k;
    k.transition = dc.stored;
    k.retargeted = dc.stored;
    k.retarget = 1;
    CTvx_MotionKeyframes ch;
    ASSERT_TRUE(tvxtest::load_channel(&ch, ChannelRecord().keyframes(k).end().bytes()));
    EXPECT_EQ(ch.GetTransictionTime(), dc.read);
    EXPECT_EQ(ch.GetRetargetedTime(), dc.read);
    JumpToParams j;
    j.transition = dc.stored;
    CTvx_MotionKeyframesJumpTo jump;
    ASSERT_TRUE(tvxtest::load_channel(&jump, ChannelRecord().jumpto(j).end().bytes()));
    EXPECT_EQ(jump.GetTransictionTime(), dc.read);
    EXPECT_EQ(jump.GetDuration(), dc.read);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordDoubles, ::testing::ValuesIn(kDoubleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The transition alone makes the duration, 125 ms, however far away the target frame 21 is.
TEST(JumpToRecord, ReadsEveryField) {
    JumpToParams j{125.0, 4, 0, 21, 77};
    CTvx_MotionKeyframesJumpTo ch;
    ASSERT_TRUE(tvxtest::load_channel(&ch, ChannelRecord().motion_name("Sit").jumpto(j).end().bytes()));
    EXPECT_STREQ(ch.GetMotionName(), "Sit");
    EXPECT_EQ(ch.GetTransictionTime(), 125.0f);
    EXPECT_EQ(ch.GetDuration(), 125.0f);
    EXPECT_FALSE(ch.GetHierarchy());
    EXPECT_EQ(ch.GetEndKeyframe(), 21);
    EXPECT_EQ(ch.GetBlendTranslation().x, 0.0f);  // a template has no motion
}

// The record announces 4000 bytes but holds two. Contrast this with a record that is short yet
// framed correctly, whose missing fields are read as zeros.
TEST(ChannelRecordFraming, ReaderFailureAnswersFalse) {
    // A sub-record that claims more bytes than the file holds cannot be skipped.
    const tvxtest::Bytes bytes = ChannelRecord().record(tvxtest::tag("7443"), tvxtest::Bytes{1, 2}, 4000).bytes();
    tvxtest::MemoryReader reader(bytes);
    CTvx_MotionKeyframes ch;
    EXPECT_FALSE(ch.Load(&reader.hunk));
}

// Makes one channel kind and gives the number its GetType must return. A plain function pointer is
// enough because the lambdas capture nothing, and their casts give them the one return type it
// needs. A new channel kind needs a row in the table below.
struct KindCase {
    const char* name;
    CTvx_MotionChannel* (*make)();
    uint8_t type;
};

const KindCase kKinds[] = {
    {"Keyframes", [] { return static_cast<CTvx_MotionChannel*>(new CTvx_MotionKeyframes()); }, 1},
    {"JumpTo", [] { return static_cast<CTvx_MotionChannel*>(new CTvx_MotionKeyframesJumpTo()); }, 6},
    {"XYZ", [] { return static_cast<CTvx_MotionChannel*>(new CTvx_MotionXYZ()); }, 2},
    {"LookAt", [] { return static_cast<CTvx_MotionChannel*>(new CTvx_MotionOrientationTrackTarget()); }, 4},
    {"Trackball", [] { return static_cast<CTvx_MotionChannel*>(new CTvx_MotionTrackball()); }, 5},
    {"VertexKeyframes", [] { return static_cast<CTvx_MotionChannel*>(new CTvx_MotionVertexKeyframes()); }, 7},
    {"Material", [] { return static_cast<CTvx_MotionChannel*>(new CTvx_MotionMaterial()); }, 13},
    {"Speech", [] { return static_cast<CTvx_MotionChannel*>(new CTvx_MotionBVSpeech()); }, 14},
};

class EveryKind : public ::testing::TestWithParam<KindCase> {};

// Runs through the base class only. The sub-records placed before and after the shared ones must
// not put any kind out of step, or the later tags would be misread.
TEST_P(EveryKind, ReadsTheSharedTagsThroughOneFraming) {
    std::unique_ptr<CTvx_MotionChannel> ch(GetParam().make());
    ChannelBase base;
    base.loop = 1;
    base.repeat = 6;
    base.flags = 0x88;
    ASSERT_TRUE(tvxtest::load_channel(ch.get(), ChannelRecord()
                                                    .record(tvxtest::tag("7472"), tvxtest::Bytes(9, 0xAB))
                                                    .base(base)
                                                    .soundtrack("Drum")
                                                    .record(tvxtest::tag("MATN"), tvxtest::Bytes{})
                                                    .end()
                                                    .bytes()));
    EXPECT_EQ(ch->GetType(), GetParam().type);
    EXPECT_TRUE(ch->GetLoop());
    EXPECT_EQ(ch->GetRepeatCount(), 6);
    EXPECT_EQ(ch->GetReferenceFrame(), 0x88);
    EXPECT_STREQ(ch->GetSoundTrackName(), "Drum");
    // The shared settings, including the sound track's name, survive cloning in every kind,
    // although the keyframe channels drop their motion name.
    std::unique_ptr<CTvx_MotionChannel> clone(ch->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetType(), GetParam().type);
    EXPECT_EQ(clone->GetReferenceFrame(), 0x88);
    EXPECT_STREQ(clone->GetSoundTrackName(), "Drum");
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
