// Recorded and user-driven motion through the real loader into a running world: a smoothed
// motion record placed on its frames by key info, played by a clicked "Animation play"; and a
// clicked "Arcball" whose drag turns the node.
#include "nodes/Motion.h"
#include "anim/channels/MotionChannel.h"
#include "support/anim/ChannelRecords.h"
#include "support/world/ClickableWorld.h"
#include "support/world/EventStandIns.h"
#include "support/fileformat/KeyMath.h"
#include "support/anim/MotionRecords.h"
#include "support/world/RecordingHostWorld.h"
#include "support/render/RecordingWindowManager.h"
#include "support/anim/TrackballRecords.h"
#include "support/fileformat/TurnMatrices.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace tvxtest;

constexpr int kSize = 64;
constexpr double kHalfPi = 1.5707963267948966;

// Four samples: x moves 0 to 3, z drops at the end, the node turns about z step by step.
const float kTx[] = {0, 1, 2, 3}, kTz[] = {0, 0, 0, -1}, kAz[] = {0, 0.5f, 1.0f, float(kHalfPi)};

Mat16 expected_key(size_t k) {
    if (k == 0) return kIdentity16;
    return key16(euler_rotation(0, 0, kAz[k]), kTx[k], 0, kTz[k]);
}

Bytes recorded_motion() {
    CodedMotion m;
    m.keys = 0;  // the node's keyframe count
    m.samples = 4;
    m.node = 2;
    for (const float* ch : {kTx, (const float*)nullptr, kTz, (const float*)nullptr, (const float*)nullptr, kAz})
        for (int i = 0; i < 4; ++i) m.data.push_back(ch ? ch[i] : 0.0f);
    const uint32_t frames[] = {0, 10, 20, 30};
    const Bytes records[] = {kwvs_record(m), ksti_list(frames)};
    return mebk_payload(records);
}

struct RunningWorld {
    TestClock clock{1000};
    WindowManagerSeam seam;
    RecordingHostWorld world;
    Tvx_XWindow record = window_record(kSize, kSize);
    SWwindow* window = world.windows().newwindow(&record, false, 1);
    SWmovable* tri = nullptr;

    bool start(const Bytes& file) {
        if (load_as_front_end(world, file) != 0) return false;
        auto* camera = static_cast<SWcameranode*>(world.getrootnode()->findbyname("cam"));
        tri = static_cast<SWmovable*>(world.getrootnode()->findbyname("tri"));
        if (!camera || !tri) return false;
        window->setcamera(camera);
        world.setsimulationstatus(true, false);
        return world.step(true, false);
    }
    void click_triangle() {
        world.mouseclick(tvx::anim::kMouseLeft, kSize / 2, kSize / 2);
        world.step(true, false);
    }
};

TEST(MotionEndToEnd, ClickedAnimationPlaysTheRecordedKeysOnTheirFrames) {
    RunningWorld w;
    KeyframesParams whole;
    whole.end = 30;
    const Bytes play = ChannelRecord().keyframes(whole).end().bytes();
    ASSERT_TRUE(w.start(animated_world(AnimatedAction::kPlay, 4, recorded_motion(), play)));

    const SWmotion* motion = w.tri->getfirstmotion();
    ASSERT_NE(motion, nullptr);
    std::vector<uint32_t> frames;
    size_t k = 0;
    for (const SWmotionkey* key = motion->getfirstkey(); key; key = key->getnext(), ++k) {
        frames.push_back(key->frame);
        EXPECT_TRUE(matrix_near(key->matrix, expected_key(k), 2e-6f)) << "key " << k;
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 10, 20, 30}));
    EXPECT_EQ(motion->getframes(), 31u);
    EXPECT_TRUE(matrix_near(w.tri->gettransform(), kIdentity16, 0.0f)) << "a smoothed record leaves the node";

    w.click_triangle();
    // Thirty frames at 30 per second, and some more: every frame shows a key, in order (the keys
    // stand 10 frames apart), and the play ends on the last one.
    size_t shown = 0;
    for (int i = 0; i < 15; ++i) {
        w.clock.advance(100);
        w.world.step(true, false);
        while (shown < 3 && !matrix_near(w.tri->gettransform(), expected_key(shown), 2e-5f)) ++shown;
        EXPECT_TRUE(matrix_near(w.tri->gettransform(), expected_key(shown), 2e-5f)) << "step " << i;
    }
    EXPECT_TRUE(matrix_near(w.tri->gettransform(), expected_key(3), 2e-5f));
    // The key's turn is the inverse of the stored angle: x goes to -y.
    const CTvx_Vector p = apply_point(w.tri->gettransform(), CTvx_Vector(1, 0, 0));
    EXPECT_TRUE(vector_near(p, CTvx_Vector(3, -1, -1), 2e-5f));
}

TEST(MotionEndToEnd, ClickedArcballTurnsTheNodeWithTheDrag) {
    RunningWorld w;
    TrackballParams params;
    params.modes = {0, 6, 7};  // the left button turns about x
    params.spin_enabled = 0;
    const Bytes ball = ChannelRecord().record(tag("7443"), trackball_params_body(params)).end().bytes();
    ASSERT_TRUE(w.start(animated_world(AnimatedAction::kArcball, 0, mebk_payload({}), ball)));
    w.click_triangle();
    ASSERT_TRUE(matrix_near(w.tri->gettransform(), kIdentity16, 0.0f));

    // A press, then the pointer 250 pixels up: a quarter turn about x (dy / 1000 turns).
    w.world.MouseClick(20, 40, tvx::anim::kMouseLeft, tvx::anim::kMouseLeft);
    w.world.MouseMove(w.window, 20, short(40 - 250), tvx::anim::kMouseLeft);
    w.clock.advance(40);
    w.world.step(true, false);
    w.world.MouseRelease(20, short(40 - 250), tvx::anim::kMouseLeft, tvx::anim::kMouseLeft);
    w.clock.advance(40);
    w.world.step(true, false);
    const CTvx_Matrix& m = w.tri->gettransform();
    EXPECT_NEAR(m(0, 3), 0.0f, 1e-5f);
    EXPECT_NEAR(m(1, 3), 0.0f, 1e-5f);
    EXPECT_NEAR(m(2, 3), 0.0f, 1e-5f);
    // The camera's axes are the world's, so the node turns about its own x axis by a quarter.
    const CTvx_Vector y = apply_point(m, CTvx_Vector(0, 1, 0));
    EXPECT_NEAR(std::fabs(y.z), 1.0f, 1e-5f);
    EXPECT_NEAR(y.y, 0.0f, 1e-5f);
    EXPECT_NEAR(m(0, 0), 1.0f, 1e-5f);
}

}  // namespace
