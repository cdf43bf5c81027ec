// The legacy action controller running actions: plays over key ranges with repeats, ping-pong and
// loops, the frame a play shows, morphs into a play's or a seek's first key, translations and
// rotations over periods, replaced actions, and vertex frames shown on a mesh node.
#include "anim/channels/MotionOldFashion.h"

#include "fileformat/math/BoundBox.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/RunningSequence.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/fileformat/MathExpect.h"
#include "support/anim/MotionScene.h"
#include "support/anim/VertexFixtures.h"
#include "nodes/MeshNode.h"
#include "nodes/VertexAnim.h"
#include "anim/channels/MovableSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using tvxtest::Mat16;
using tvxtest::matrix_near;
using tvxtest::translation;
using tvxtest::vector_near;

constexpr float kPi = 3.14159265358979f;

// Rz(a) as the quaternion matrices store it: (cos, -sin) over (sin, cos).
Mat16 rz(float a) {
    const float c = std::cos(a), s = std::sin(a);
    return {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// A node of the scene with the keys 0 .. n-1, key k the translation (k, 0, 0), and its controller
// started at world time 0.
struct Stage {
    explicit Stage(int32_t keys) {
        std::vector<uint32_t> frames;
        auto* motion = new SWmotion();
        for (int32_t k = 0; k < keys; ++k) {
            const CTvx_Matrix key = translation(float(k), 0, 0);
            motion->addkey(uint32_t(k), &key, true);
        }
        s.a->addmotion(motion);
        c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
        c->SetTime(0.0f);
    }
    float shown_x() const { return c->GetKeyMatrix().gettranslation().x; }

    tvxtest::MotionScene s;
    CTvx_MotionOldFashion* c;
};

// ---- plays ----

struct PlayStep {
    float t;
    uint32_t key;
};

struct PlayCase {
    const char* label;
    int32_t start, end;
    bool loop, pingpong;
    int32_t repeats;
    std::vector<PlayStep> steps;
    // The step at which the play has ended, and the key it ends on; none (-1) for a loop.
    float end_t;
    uint32_t end_key;
};

std::string play_name(const ::testing::TestParamInfo<PlayCase>& info) { return info.param.label; }

class LegacyPlay : public ::testing::TestWithParam<PlayCase> {};

// A range of n keys lasts n x 33.33 ms; the frame shown at e ms into a pass is
// start + trunc((e + 0.5) x 0.03) forwards, mirrored and one less backwards. A step past the
// pass's end starts the next pass at once and times it from that step.
TEST_P(LegacyPlay, ShowsTheKeysOfEachPassAndEndsOnTheLastPasssEnd) {
    const PlayCase& p = GetParam();
    Stage st(5);
    SWplayactionnode play;
    play.startframe = p.start;
    play.endframe = p.end;
    play.repeat = p.loop;
    play.legacya = p.pingpong;
    play.repeatcount = p.repeats;
    SWrunningsequence sequence;
    play.legacysequence = &sequence;
    st.c->StartPlayAction(&play);
    EXPECT_EQ(sequence.GetBlockCount(), 1);
    for (const PlayStep& step : p.steps) {
        st.c->SetTime(step.t);
        EXPECT_EQ(st.c->GetCurrentPlayKey(), step.key) << "at " << step.t;
        EXPECT_EQ(st.shown_x(), float(std::min<uint32_t>(step.key, 4))) << "at " << step.t;
        EXPECT_EQ(st.c->GetPlayAction(), &play) << "at " << step.t;
    }
    if (p.end_t < 0.0f) return;
    st.c->SetTime(p.end_t);
    EXPECT_EQ(st.c->GetPlayAction(), nullptr);
    EXPECT_EQ(st.c->GetCurrentPlayKey(), p.end_key);
    EXPECT_EQ(st.s.a->getcompletion(), 1);
    EXPECT_EQ(sequence.GetBlockCount(), 0);
    EXPECT_FALSE(sequence.IsFinished());
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, LegacyPlay,
    ::testing::Values(
        // 3 keys: 100 ms.
        PlayCase{"OnePass", 0, 3, false, false, 1, {{1, 0}, {33, 1}, {66, 1}, {67, 2}, {100, 3}}, 101, 3},
        PlayCase{"RepeatCountZeroPlaysOnce", 0, 3, false, false, 0, {{1, 0}, {100, 3}}, 101, 3},
        PlayCase{"ReversedRangeShowsStartMinusOneFirst", 3, 0, false, false, 1, {{1, 2}, {33, 1}, {67, 0}, {100, 0}}, 101, 0},
        PlayCase{"ToTheEndIsOnePastTheLastKey", 1, -1, false, false, 1, {{1, 1}, {67, 3}, {133, 5}}, 134, 5},
        // At 150 the second pass starts 50 ms in; at 260 the third 10 ms in; at 370 it has ended.
        PlayCase{"ThreePasses", 0, 3, false, false, 3, {{1, 0}, {150, 1}, {260, 0}, {330, 2}}, 370, 3},
        // The second pass runs backwards: end - trunc((e + 0.5) x 0.03); it ends on the start key.
        PlayCase{"PingPongTwice", 0, 3, false, true, 2, {{1, 0}, {150, 2}, {250, 0}}, 260, 0},
        // 1150 ms is eleven whole passes and 50 ms: the twelfth pass runs backwards.
        PlayCase{"LoopingPingPongCountsPasses", 0, 3, true, true, 1, {{1150, 2}, {1200, 2}, {1260, 0}, {1300, 1}}, -1, 0},
        PlayCase{"LoopNeverEnds", 0, 3, true, false, 1, {{1150, 1}, {5000, 1}}, -1, 0}),
    play_name);

TEST(LegacyPlayFrame, RelativeFramesOverRetargetMorphAndSubMotion) {
    struct Case {
        const char* label;
        int32_t start, end;
        bool retarget;
        double retarget_s, morph_s;
        int32_t first_key;  // of the play's sub-motion 3
        float e;
        int32_t frame;
    };
    const Case cases[] = {
        // One frame per 100 ms when 10 keys are retargeted to a second.
        {"retargeted start", 0, 10, true, 1.0, 0.0, 0, 0.0f, 0},
        {"retargeted one frame", 0, 10, true, 1.0, 0.0, 0, 100.0f, 1},
        {"retargeted before the last", 0, 10, true, 1.0, 0.0, 0, 999.0f, 9},
        {"retargeted last", 0, 10, true, 1.0, 0.0, 0, 1000.0f, 10},
        {"retargeted to no time is at the end", 0, 10, true, 0.0, 0.0, 0, 0.0f, 10},
        // The morph's 100 ms come first: 133 ms in is 33.5 ms into the keys.
        {"after the morph", 0, 10, false, 0.0, 0.1, 0, 133.0f, 1},
        {"within the morph is the start", 0, 10, false, 0.0, 0.1, 0, 50.0f, 0},
        // Frames are clamped to the range before the sub-motion's first key is added.
        {"sub-motion offset", 0, 4, false, 0.0, 0.0, 6, 34.0f, 7},
        {"clamped before the offset", 0, 4, false, 0.0, 0.0, 6, 5000.0f, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Stage st(12);
        st.s.a->getfirstmotion()->addsubmotion(3)->setfirstkey(k.first_key);
        SWplayactionnode play;
        play.startframe = k.start;
        play.endframe = k.end;
        play.useretarget = k.retarget;
        play.retargettime = k.retarget_s;
        play.morphtime = k.morph_s;
        play.submotion = 3;
        EXPECT_EQ(st.c->GetRelativeFrame(k.e), 0) << "no play";
        st.c->StartPlayAction(&play);
        EXPECT_EQ(st.c->GetRelativeFrame(k.e), k.frame);
    }
}

TEST(LegacyPlayDuration, IsTheMorphAndTheRange) {
    Stage st(12);
    SWplayactionnode play;
    play.startframe = 2;
    play.endframe = 8;
    play.morphtime = 0.25;
    st.c->StartPlayAction(&play);
    // 250 ms of morph and 6 keys at 33.33 ms.
    EXPECT_NEAR(st.c->GetPlayDuration(), 450.0f, 1e-3f);
    play.useretarget = true;
    play.retargettime = 2.0;
    st.c->StartPlayAction(&play);
    EXPECT_NEAR(st.c->GetPlayDuration(), 2250.0f, 1e-3f);
}

// ---- morphs ----

TEST(LegacyMorph, TurnsAndMovesFromTheShownKeyIntoThePlaysFirstKey) {
    tvxtest::MotionScene s;
    auto* motion = new SWmotion();
    const CTvx_Matrix k0 = translation(0, 0, 0);
    CTvx_Matrix k1 = tvxtest::rotation(kPi / 2.0f, 2);
    k1.settranslation(CTvx_Vector(4, 6, 0));
    motion->addkey(0u, &k0, true);
    motion->addkey(1u, &k1, true);
    s.a->addmotion(motion);
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
    c->SetTime(0.0f);
    SWplayactionnode play;
    play.startframe = 1;
    play.endframe = 1;
    play.morphtime = 0.2;  // 200 ms
    play.morphmask = tvx::nodes::kLockX;  // the target's x goes
    c->StartPlayAction(&play);
    c->SetTime(100.0f);
    // Half way: a quarter of a half turn, and half of (0, 6, 0).
    Mat16 half = rz(kPi / 4.0f);
    half[7] = 3.0f;
    EXPECT_TRUE(matrix_near(c->GetKeyMatrix(), half, 1e-5f));
    // The morph ends into the range: key 1 itself, x included.
    c->SetTime(201.0f);
    Mat16 end = rz(kPi / 2.0f);
    end[3] = 4.0f;
    end[7] = 6.0f;
    EXPECT_TRUE(matrix_near(c->GetKeyMatrix(), end, 1e-5f));
    // The node's local transform takes none of it.
    EXPECT_TRUE(matrix_near(s.a->gettransform(), CTvx_Matrix(), 1e-5f));
}

TEST(LegacySeek, MorphsIntoItsKeyAndThenEnds) {
    Stage st(5);
    st.c->SetCurrentPlayKey(1);
    st.c->SetTime(1.0f);
    SWseekactionnode seek;
    seek.keyframe = 3;
    seek.morphtime = 0.1;
    SWrunningsequence sequence;
    seek.legacysequence = &sequence;
    st.c->StartSeekAction(&seek);
    EXPECT_EQ(sequence.GetBlockCount(), 1);
    st.c->SetTime(51.0f);
    EXPECT_NEAR(st.shown_x(), 2.0f, 1e-5f);  // half way from key 1 to key 3
    EXPECT_EQ(st.c->GetSeekAction(), &seek);
    st.c->SetTime(102.0f);
    EXPECT_EQ(st.shown_x(), 3.0f);
    EXPECT_EQ(st.c->GetCurrentPlayKey(), 3u);
    EXPECT_EQ(st.c->GetSeekAction(), nullptr);
    EXPECT_EQ(sequence.GetBlockCount(), 0);
    // Without a morph time the first step shows the key.
    SWseekactionnode jump;
    jump.keyframe = 0;
    st.c->StartSeekAction(&jump);
    st.c->SetTime(103.0f);
    EXPECT_EQ(st.c->GetCurrentPlayKey(), 0u);
    EXPECT_EQ(st.c->GetSeekAction(), nullptr);
}

// ---- translations and rotations ----

struct PeriodStep {
    float t;
    float amount;  // translation x, or the turn about z in quarter turns
    bool running;
};

struct PeriodCase {
    const char* label;
    bool rotation;
    uint32_t period;
    bool repeat;
    std::vector<PeriodStep> steps;
};

std::string period_name(const ::testing::TestParamInfo<PeriodCase>& info) { return info.param.label; }

class LegacyPeriod : public ::testing::TestWithParam<PeriodCase> {};

// Per period the node moves by (10, 0, 0) or turns a quarter about z. A step past a period's end
// adds the whole periods elapsed and the part of the next one, and times the next period from
// that step.
TEST_P(LegacyPeriod, MovesTheNodeByWholeAndPartPeriods) {
    const PeriodCase& p = GetParam();
    tvxtest::MotionScene s;
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
    c->SetTime(0.0f);
    SWtranslateactionnode move;
    SWrotateactionnode turn;
    SWrunningsequence sequence;
    if (p.rotation) {
        turn.rotation = CTvx_Quaternion(CTvx_Vector(0, 0, 1), kPi / 2.0f);
        turn.period = p.period;
        turn.repeat = p.repeat;
        turn.legacysequence = &sequence;
        c->StartRotateAction(&turn);
    } else {
        move.vector = CTvx_Vector(10, 0, 0);
        move.period = p.period;
        move.repeat = p.repeat;
        move.legacysequence = &sequence;
        c->StartTranslateAction(&move);
    }
    for (const PeriodStep& step : p.steps) {
        c->SetTime(step.t);
        if (p.rotation)
            EXPECT_TRUE(matrix_near(s.a->gettransform(), rz(step.amount * kPi / 2.0f), 2e-5f)) << "at " << step.t;
        else
            EXPECT_TRUE(matrix_near(s.a->gettransform(), translation(step.amount, 0, 0), 1e-4f)) << "at " << step.t;
        const bool running = p.rotation ? c->GetRotateAction() != nullptr : c->GetTranslateAction() != nullptr;
        EXPECT_EQ(running, step.running) << "at " << step.t;
        EXPECT_EQ(sequence.GetBlockCount(), step.running ? 1 : 0) << "at " << step.t;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Periods, LegacyPeriod,
    ::testing::Values(PeriodCase{"TranslationOnce", false, 100, false, {{50, 5, true}, {100, 10, true}, {150, 10, false}, {200, 10, false}}},
                      PeriodCase{"TranslationRepeating", false, 100, true, {{50, 5, true}, {250, 25, true}, {300, 30, true}}},
                      // Stored without a period: one period per millisecond.
                      PeriodCase{"TranslationRepeatingWithoutPeriod", false, 0, true, {{10.5f, 105, true}}},
                      PeriodCase{"RotationOnce", true, 100, false, {{50, 0.5f, true}, {150, 1, false}}},
                      PeriodCase{"RotationRepeating", true, 100, true, {{50, 0.5f, true}, {250, 2.5f, true}, {300, 3, true}}},
                      // A long pause: ten thousand and a half periods in one step, counted.
                      PeriodCase{"RotationAfterALongPause", true, 100, true, {{1000050, 0.5f, true}}}),
    period_name);

TEST(LegacyTranslation, ASecondOneReplacesTheFirstWhichKeepsWhatItApplied) {
    tvxtest::MotionScene s;
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
    c->SetTime(0.0f);
    SWtranslateactionnode first, second;
    first.vector = CTvx_Vector(10, 0, 0);
    first.period = 100;
    second.vector = CTvx_Vector(0, 10, 0);
    second.period = 100;
    SWrunningsequence s1, s2;
    first.legacysequence = &s1;
    second.legacysequence = &s2;
    c->StartTranslateAction(&first);
    c->SetTime(50.0f);
    c->StartTranslateAction(&second);
    EXPECT_TRUE(s1.IsFinished());
    EXPECT_EQ(s2.GetBlockCount(), 1);
    c->SetTime(100.0f);
    EXPECT_TRUE(matrix_near(s.a->gettransform(), translation(5, 5, 0), 1e-5f));
}

TEST(LegacyLock, AMovingStepKeepsTheKeyFreeOfTheLockedTranslation) {
    Stage st(5);
    auto* motion = st.s.a->getfirstmotion();
    CTvx_Matrix* k3 = motion->getkeymat(3u, false);
    k3->settranslation(CTvx_Vector(3, 7, 2));
    st.s.a->setlockbits(tvx::nodes::kLockY);
    SWplayactionnode play;
    play.startframe = 3;
    play.endframe = 3;
    st.c->StartPlayAction(&play);
    st.c->SetTime(1.0f);
    EXPECT_TRUE(vector_near(st.c->GetKeyMatrix().gettranslation(), CTvx_Vector(3, 0, 2), 0.0f));
}

TEST(LegacyPlayStart, ANodeWithoutKeysOrFramesStartsNothing) {
    tvxtest::MotionScene s;
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
    SWplayactionnode play;
    SWrunningsequence sequence;
    play.legacysequence = &sequence;
    c->StartPlayAction(&play);
    EXPECT_EQ(c->GetPlayAction(), nullptr);
    EXPECT_EQ(sequence.GetBlockCount(), 0);
    c->StartPlayAction(nullptr);
    c->StartSeekAction(nullptr);
    c->StartTranslateAction(nullptr);
    c->StartRotateAction(nullptr);
    EXPECT_EQ(sequence.GetBlockCount(), 0);
}

// ---- vertex frames ----

// A mesh node under the scene's root with four vertices at rest (i, 0, 0) and a store of three
// frames, frame f holding (i, f, 0), or only the frames the table names.
struct VertexStage {
    explicit VertexStage(std::vector<int32_t> numbers = {}) {
        const tvxtest::VertexMesh v = tvxtest::vertex_mesh(s.world, "mesh", numbers);
        engine = v.engine;
        mesh = v.mesh;
        c = tvx::anim::getoldfashioncontroller(mesh, &s.world.animruntime(), true);
        c->SetTime(0.0f);
    }
    // The y of every vertex when they all agree, else NaN.
    float shown_y() const {
        const CTvx_Vector* v = engine->GetVerts();
        for (int32_t i = 1; i < 4; ++i)
            if (v[i].y != v[0].y) return NAN;
        return v[0].y;
    }

    tvxtest::MotionScene s;
    CTvx_MovableMesh* engine;
    SWmeshnode* mesh;
    CTvx_MotionOldFashion* c;
};

TEST(LegacyVertexPlay, ShowsTheStoredFramesInTurn) {
    VertexStage v;
    SWplayactionnode play;
    play.endframe = -1;  // to the number of frames
    v.c->StartPlayAction(&play);
    EXPECT_EQ(play.endframe, 3);
    const struct {
        float t;
        float y;  // frame + 1; frame 3 is past the store and shows the rest shape
    } steps[] = {{1, 1}, {34, 2}, {67, 3}, {100, 0}};
    for (const auto& step : steps) {
        v.c->SetTime(step.t);
        EXPECT_EQ(v.shown_y(), step.y) << "at " << step.t;
    }
}

TEST(LegacyVertexPlay, AFrameTheTableLacksLeavesTheMeshAsItIs) {
    VertexStage v({0, 2});
    SWplayactionnode play;
    play.endframe = 2;
    v.c->StartPlayAction(&play);
    v.c->SetTime(1.0f);
    EXPECT_EQ(v.shown_y(), 1.0f);
    v.c->SetTime(34.0f);  // frame 1 is not stored
    EXPECT_EQ(v.shown_y(), 1.0f);
    v.c->SetTime(67.0f);
    EXPECT_EQ(v.shown_y(), 3.0f);
}

TEST(LegacyVertexPlay, MorphsTheVerticesIntoTheFirstFrameAndWidensTheBox) {
    VertexStage v;
    CTvx_BoundBox* box = v.engine->GetBoundBox();
    ASSERT_NE(box, nullptr);
    *box = CTvx_BoundBox(0, 3, 0, 0, 0, 0);
    auto* motion = new SWmotion();  // the morph needs the play's range among the node's motions
    const CTvx_Matrix key;
    motion->addkey(0u, &key, true);
    v.mesh->addmotion(motion);
    SWplayactionnode play;
    play.startframe = 2;
    play.endframe = 2;
    play.morphtime = 0.1;
    // The keys decide the range, the vertex frames are shown all the same.
    v.c->StartPlayAction(&play);
    v.c->SetTime(50.0f);
    EXPECT_NEAR(v.shown_y(), 1.5f, 1e-5f);  // half way from y 0 to frame 2's y 3
    EXPECT_NEAR(box->maxy, 1.5f, 1e-5f);
    v.c->SetTime(25.0f);
    EXPECT_NEAR(v.shown_y(), 0.75f, 1e-5f);
    EXPECT_NEAR(box->maxy, 1.5f, 1e-5f) << "the box never shrinks";
}

TEST(LegacyVertexPlay, AStoreSmallerThanTheMeshIsReadWithinItsOwnCount) {
    VertexStage v;
    v.mesh->getvertexanim()->setnumvertices(2);
    // The frames hold four positions but the store says two: only two vertices follow.
    SWplayactionnode play;
    play.startframe = 1;
    play.endframe = 1;
    v.c->StartPlayAction(&play);
    v.c->SetTime(1.0f);
    const CTvx_Vector* p = v.engine->GetVerts();
    EXPECT_EQ(p[0].y, 2.0f);
    EXPECT_EQ(p[1].y, 2.0f);
    EXPECT_EQ(p[2].y, 0.0f);
    EXPECT_EQ(p[3].y, 0.0f);
}

TEST(LegacyVertexPlay, AReplacedStoreIsNeverRead) {
    VertexStage v;
    SWplayactionnode play;
    play.endframe = 2;
    v.c->StartPlayAction(&play);
    v.c->SetTime(1.0f);
    v.mesh->setvertexanim(nullptr);
    v.c->SetTime(40.0f);
    EXPECT_EQ(v.shown_y(), 1.0f);
    EXPECT_NE(v.c->GetPlayAction(), nullptr);
}

}  // namespace
