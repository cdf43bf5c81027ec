// Vertex keyframe channels: the frame a play shows over its range, transition and retarget, the
// morph of a jump, frames the store lacks, the store's own count, a replaced store, the record.
#include "anim/channels/MotionVertexKeyframes.h"

#include "fileformat/io/Bytes.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/anim/ChannelRecords.h"
#include "support/anim/MotionScene.h"
#include "support/anim/VertexFixtures.h"
#include "nodes/MeshNode.h"
#include "nodes/VertexAnim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using tvx::anim::kChannelVertexJumpTo;
using tvx::anim::kChannelVertexPlay;

// ---- timing ----

struct FrameCase {
    const char* label;
    int32_t start, end;
    // Milliseconds that come before the range starts; they count in both t and the expected
    // duration.
    float transition;
    bool retarget;
    float retargeted;
    float t;
    // The computed number, not a clamped one: it can be -1 when the range plays backwards to its
    // start.
    int32_t frame;
    float duration;
};

std::string frame_name(const ::testing::TestParamInfo<FrameCase>& info) { return info.param.label; }

class VertexFrameTiming : public ::testing::TestWithParam<FrameCase> {};

// Forwards start + trunc((t - transition + 0.5) x 0.03), backwards start - trunc(...) - 1; a
// retargeted range spreads |end - start| frames over the retargeted time.
TEST_P(VertexFrameTiming, FrameAndDurationFollowTheSettings) {
    const FrameCase& c = GetParam();
    CTvx_MotionVertexKeyframes channel;
    channel.SetStartKeyframe(c.start);
    channel.SetEndKeyframe(c.end);
    channel.SetTransictionTime(c.transition);
    channel.SetRetargetTime(c.retarget);
    channel.SetRetargetedTime(c.retargeted);
    EXPECT_EQ(channel.GetRelativeFrame(c.t), c.frame);
    EXPECT_NEAR(channel.GetDuration(), c.duration, 1e-3f);
}

// At 0.03 frames per ms, 32.8 gives trunc(33.3 x 0.03 = 0.999) = 0, while 33.0 gives trunc(1.005)
// = 1, so this pair pins the half millisecond that is added before truncating. Backwards from 10
// the first frame is 10 - 0 - 1 = 9. Ten frames last 10 / 0.03 = 333.333 ms, and a transition of
// 100 makes that 433.333. Retargeted to 1000 ms, the same ten frames take 100 ms each; retargeted
// to 0 there is no time per frame, and the end frame is the answer.
INSTANTIATE_TEST_SUITE_P(
    Settings, VertexFrameTiming,
    ::testing::Values(FrameCase{"ForwardStart", 0, 10, 0, false, 0, 0, 0, 333.333f},
                      FrameCase{"ForwardJustBeforeFrameOne", 0, 10, 0, false, 0, 32.8f, 0, 333.333f},
                      FrameCase{"ForwardFrameOne", 0, 10, 0, false, 0, 33.0f, 1, 333.333f},
                      FrameCase{"ForwardLast", 0, 10, 0, false, 0, 333.0f, 10, 333.333f},
                      FrameCase{"BackwardShowsOneLessFirst", 10, 0, 0, false, 0, 0, 9, 333.333f},
                      FrameCase{"AfterTheTransition", 0, 10, 100, false, 0, 133.0f, 1, 433.333f},
                      FrameCase{"RetargetedFramePer100ms", 0, 10, 0, true, 1000, 100.0f, 1, 1000.0f},
                      FrameCase{"RetargetedToNoTimeIsAtTheEnd", 2, 10, 0, true, 0, 0, 10, 0.0f},
                      // The defaults play backwards: frame -1, read as frame 0.
                      FrameCase{"Defaults", 0, -1, 0, false, 0, 0, -1, 33.333f}),
    frame_name);

// The range 3 to 9 would last 200 ms as a play; a jump ignores it and reports the 500 ms of its
// transition.
TEST(VertexJumpTiming, LastsItsTransitionAndTypesOutsidePlayAndJumpAreRefused) {
    CTvx_MotionVertexKeyframes channel;
    channel.SetStartKeyframe(3);
    channel.SetEndKeyframe(9);
    channel.SetTransictionTime(500.0f);
    channel.ChangeType(kChannelVertexJumpTo);
    EXPECT_EQ(channel.GetType(), kChannelVertexJumpTo);
    EXPECT_EQ(channel.GetDuration(), 500.0f);
    // A refused type must leave the earlier one in place, not fall back to play.
    channel.ChangeType(3);
    EXPECT_EQ(channel.GetType(), kChannelVertexJumpTo);
}

// ---- playing on a mesh ----

// A mesh node of four vertices at rest (i, 0, 0) with a store of three frames, frame f holding
// (i, f + 1, 0) or only the frames the table names, and a channel attached to it.
struct VertexScene {
    explicit VertexScene(std::vector<int32_t> numbers = {}) {
        const tvxtest::VertexMesh v = tvxtest::vertex_mesh(s.world, "mesh", numbers);
        engine = v.engine;
        mesh = v.mesh;
        store = v.store;
    }
    // A channel on the mesh, started at world time 0 (which builds its morph).
    CTvx_MotionVertexKeyframes* start(CTvx_MotionVertexKeyframes* c) {
        // The scene takes ownership, so the channel handed in has to come from new.
        channel.reset(c);
        c->SetVertexAnim(store);
        c->SetMesh(mesh);
        c->Play();
        // The first time fixes the start, so the times the tests pass afterwards are milliseconds
        // since the start.
        c->SetTime(0.0f);
        return c;
    }
    // Frame f stores the height f + 1, so a height names the frame on show: 1 is frame 0, 3 is
    // frame 2, and 0 means the vertex is still at rest.
    std::vector<float> ys() const {
        std::vector<float> out;
        for (int32_t i = 0; i < 4; ++i) out.push_back(engine->GetVerts()[i].y);
        return out;
    }

    // Members are destroyed in reverse order, so the channel, declared last, goes before the scene
    // whose mesh and store it points at.
    tvxtest::MotionScene s;
    CTvx_MovableMesh* engine;
    SWmeshnode* mesh;
    SWvertexanim* store;
    std::unique_ptr<CTvx_MotionVertexKeyframes> channel;
};

TEST(VertexPlay, ShowsEachFrameAndHoldsTheLastStoredOne) {
    VertexScene v;
    auto* c = new CTvx_MotionVertexKeyframes();
    c->SetStartKeyframe(0);
    c->SetEndKeyframe(5);  // past the store: held at frame 2
    v.start(c);
    // Five frames last 166.667 ms, so even 166 is inside the range. Time 67 gives trunc(67.5 x
    // 0.03) = 2 and height 3; 120 gives frame 3 and 166 gives frame 4, neither of which is stored,
    // so frame 2 stays on show.
    const struct {
        float t;
        float y;
    } steps[] = {{1, 1}, {34, 2}, {67, 3}, {120, 3}, {166, 3}};
    for (const auto& step : steps) {
        c->SetTime(step.t);
        EXPECT_EQ(v.ys(), std::vector<float>(4, step.y)) << "at " << step.t;
        EXPECT_TRUE(c->HasMoved());
    }
}

TEST(VertexPlay, AFrameTheTableLacksLeavesTheMeshAsItIs) {
    // The store holds frames 0 and 2 only. Time 34 asks for frame 1, and the mesh must keep the
    // height 1 of frame 0 rather than take the neighbouring frame or return to rest.
    VertexScene v({0, 2});
    auto* c = new CTvx_MotionVertexKeyframes();
    c->SetEndKeyframe(2);
    v.start(c);
    EXPECT_EQ(v.ys(), std::vector<float>(4, 1.0f));
    c->SetTime(34.0f);
    EXPECT_EQ(v.ys(), std::vector<float>(4, 1.0f));
    c->SetTime(67.0f);
    EXPECT_EQ(v.ys(), std::vector<float>(4, 3.0f));
}

TEST(VertexJump, MorphsLinearlyIntoItsFrameOverTheTransition) {
    VertexScene v;
    auto* c = new CTvx_MotionVertexKeyframes();
    c->ChangeType(kChannelVertexJumpTo);
    c->SetStartKeyframe(2);
    c->SetTransictionTime(500.0f);
    v.start(c);
    // The mesh goes from rest height 0 to the 3 of frame 2, so at 125 of 500 ms it has covered a
    // quarter: 0.75.
    const struct {
        float t, y;
    } steps[] = {{125, 0.75f}, {250, 1.5f}, {500, 3.0f}};
    for (const auto& step : steps) {
        c->SetTime(step.t);
        for (float y : v.ys()) EXPECT_NEAR(y, step.y, 1e-6f) << "at " << step.t;
    }
    // x stays: every frame keeps each vertex's x.
    EXPECT_EQ(v.engine->GetVerts()[3].x, 3.0f);
}

// With no transition time set there is nothing to morph over, and the jump does not snap to frame
// 2 either: the heights stay at 0.
TEST(VertexJump, WithoutATransitionChangesNothing) {
    VertexScene v;
    auto* c = new CTvx_MotionVertexKeyframes();
    c->ChangeType(kChannelVertexJumpTo);
    c->SetStartKeyframe(2);
    v.start(c);
    c->SetTime(10.0f);
    EXPECT_EQ(v.ys(), std::vector<float>(4, 0.0f));
}

TEST(VertexPlay, AStoreHoldingFewerPositionsThanTheMeshMovesOnlyThose) {
    VertexScene v;
    // The mesh still has four vertices, so the channel must stop at the smaller count; vertices 2
    // and 3 keep their rest height.
    v.store->setnumvertices(2);
    auto* c = new CTvx_MotionVertexKeyframes();
    c->SetStartKeyframe(1);
    c->SetEndKeyframe(1);
    // A play with a transition morphs into its start frame first: halfway through, at 50 ms, the
    // height is half of frame 1's 2.
    c->SetTransictionTime(100.0f);
    v.start(c);
    c->SetTime(50.0f);
    EXPECT_EQ(v.ys(), (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f}));
    c->SetTime(100.0f);
    EXPECT_EQ(v.ys(), (std::vector<float>{2.0f, 2.0f, 0.0f, 0.0f}));
}

TEST(VertexPlay, AReplacedStoreIsNeverRead) {
    VertexScene v;
    auto* c = new CTvx_MotionVertexKeyframes();
    c->SetEndKeyframe(2);
    v.start(c);
    // The channel still had the old store attached. Once the mesh gets another, the channel's
    // pointer must read null, and time 40, which would show frame 1 at height 2, leaves the height
    // at 1.
    v.mesh->setvertexanim(new SWvertexanim());
    EXPECT_EQ(c->GetVertexAnim(), nullptr);
    c->SetTime(40.0f);
    EXPECT_EQ(v.ys(), std::vector<float>(4, 1.0f));
}

TEST(VertexChannelClone, CopiesTheSettingsAndTheStoreButNotTheMesh) {
    VertexScene v;
    CTvx_MotionVertexKeyframes c;
    c.ChangeType(kChannelVertexJumpTo);
    c.SetStartKeyframe(4);
    c.SetEndKeyframe(7);
    c.SetTransictionTime(250.0f);
    c.SetRetargetTime(true);
    c.SetRetargetedTime(900.0f);
    c.SetHierarchy(false);
    c.SetVertexAnim(v.store);
    c.SetMesh(v.mesh);
    std::unique_ptr<CTvx_MotionChannel> copy(c.Clone());
    auto* k = dynamic_cast<CTvx_MotionVertexKeyframes*>(copy.get());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetType(), kChannelVertexJumpTo);
    EXPECT_EQ(k->GetStartKeyframe(), 4);
    EXPECT_EQ(k->GetEndKeyframe(), 7);
    EXPECT_EQ(k->GetTransictionTime(), 250.0f);
    EXPECT_TRUE(k->GetRetargetTime());
    EXPECT_EQ(k->GetRetargetedTime(), 900.0f);
    EXPECT_FALSE(k->GetHierarchy());
    EXPECT_EQ(k->GetVertexAnim(), v.store);
    // A copy has to be attached to a mesh of its own before it can move anything.
    EXPECT_EQ(k->GetMesh(), nullptr);
    // As a jump the copy lasts its transition alone; a play with the same settings would last 250
    // + 900 ms.
    EXPECT_EQ(k->GetDuration(), 250.0f);
}

TEST(VertexChannelRecord, ReadsItsSettingsAndDerivesTheDuration) {
    tvxtest::ByteWriter body;
    // The order is the layout of the record: transition, hierarchy flag, start, end, retarget
    // flag, retargeted time. Times are stored as doubles and handed out as floats. None of the
    // checks below looks at the closing 77.
    body.f64(120.0).u8(0).i32(2).i32(8).u8(1).f64(600.0).u32(77);
    const tvxtest::Bytes record = tvxtest::ChannelRecord().record(tvx::fourcc("7443"), body.bytes()).end().bytes();
    CTvx_MotionVertexKeyframes c;
    ASSERT_TRUE(tvxtest::load_channel(&c, record));
    EXPECT_EQ(c.GetTransictionTime(), 120.0f);
    EXPECT_FALSE(c.GetHierarchy());
    EXPECT_EQ(c.GetStartKeyframe(), 2);
    EXPECT_EQ(c.GetEndKeyframe(), 8);
    EXPECT_TRUE(c.GetRetargetTime());
    EXPECT_EQ(c.GetRetargetedTime(), 600.0f);
    // The duration is not stored but worked out: 120 of transition plus 600 of retargeted time.
    // Without retargeting, the six frames would give 120 + 200.
    EXPECT_EQ(c.GetDuration(), 720.0f);
}

}  // namespace
