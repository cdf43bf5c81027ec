// The legacy action controller with no action running: how it is made and found on a node, the
// key it shows, the lock bits, the pending move and the trackball it applies, and the matrices it
// finalises.
#include "anim/channels/MotionOldFashion.h"

#include "support/fileformat/MathExpect.h"
#include "support/anim/MotionScene.h"
#include "anim/channels/MovableSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using tvx::anim::kChannelLegacy;
using tvxtest::matrix_near;
using tvxtest::Mat16;
using tvxtest::rotation;
using tvxtest::translation;

// A motion whose n-th key (list order) is the given translation.
SWmotion* key_motion(std::initializer_list<CTvx_Vector> keys) {
    auto* m = new SWmotion();
    uint32_t frame = 0;
    for (const CTvx_Vector& v : keys) {
        const CTvx_Matrix k = translation(v.x, v.y, v.z);
        m->addkey(frame, &k, false);
        frame += 10;
    }
    return m;
}

int32_t legacy_entries(const SWmovable* node) {
    int32_t n = 0;
    for (SWcontrollernode* e = node->getfirstcontroller(); e; e = e->getnext())
        if (const CTvx_MotionChannel* c = tvx::anim::motion_channel(e->getchannel()))
            n += c->GetType() == kChannelLegacy;
    return n;
}

bool in_running_list(SWworld& world, const CTvx_MotionChannel* c) {
    CTvx_MotionChannels* list = world.getmotionchannels();
    for (CTvx_MotionChannel* m = list->GetFirstMotion(); m; m = list->GetNextMotion(m))
        if (m == c) return true;
    return false;
}

TEST(LegacyController, ConstructedLoopingWithoutEndAndRunningNothing) {
    SWmovable node;
    CTvx_MotionOldFashion c(&node);
    EXPECT_EQ(c.GetType(), kChannelLegacy);
    EXPECT_TRUE(c.GetLoop());
    EXPECT_TRUE(c.GetInfinite());
    EXPECT_EQ(c.GetNode(), &node);
    EXPECT_EQ(c.GetCurrentPlayKey(), 0u);
    EXPECT_TRUE(matrix_near(c.GetKeyMatrix(), CTvx_Matrix(), 0.0f));
    // Nothing runs, so no stop has a sequence to resume.
    c.StopPlayAction();
    c.StopSeekAction();
    c.StopTranslateAction();
    c.StopRotateAction();
    c.SetCurrentPlayKey(7);
    EXPECT_EQ(c.GetCurrentPlayKey(), 7u);

    std::unique_ptr<CTvx_MotionChannel> copy(c.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetType(), kChannelLegacy);
    auto* legacy = static_cast<CTvx_MotionOldFashion*>(copy.get());
    EXPECT_EQ(legacy->GetNode(), nullptr);
    EXPECT_EQ(legacy->GetCurrentPlayKey(), 0u);
    EXPECT_TRUE(legacy->GetInfinite());
}

TEST(LegacyController, MadeOnFirstNeedAndFoundAfterwards) {
    tvxtest::MotionScene s;
    EXPECT_EQ(tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), false), nullptr);
    EXPECT_EQ(legacy_entries(s.a), 0);
    // Without a world nothing would own it, so none is made.
    EXPECT_EQ(tvx::anim::getoldfashioncontroller(s.a, nullptr, true), nullptr);

    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNode(), s.a);
    EXPECT_TRUE(c->IsPlaying());
    EXPECT_TRUE(in_running_list(s.world, c));
    EXPECT_EQ(legacy_entries(s.a), 1);
    EXPECT_TRUE(matrix_near(s.a->getcontroller(c)->getframe(), CTvx_Matrix(), 0.0f));
    EXPECT_EQ(tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true), c);
    EXPECT_EQ(tvx::anim::getoldfashioncontroller(s.a, nullptr, false), c);
    EXPECT_EQ(legacy_entries(s.a), 1);

    // Removing the node's entries leaves the controller stepping in the world's list; the next
    // request makes a new one.
    s.a->removecontroller(static_cast<CTvx_MotionChannel*>(c));
    EXPECT_TRUE(in_running_list(s.world, c));
    s.driver.step(0.0f);
    s.driver.step(40.0f);
    EXPECT_TRUE(in_running_list(s.world, c));
    EXPECT_FALSE(c->IsDoomed());
    CTvx_MotionOldFashion* fresh = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
    EXPECT_NE(fresh, c);
    EXPECT_EQ(legacy_entries(s.a), 1);
}

TEST(LegacyController, ShowsTheCurrentPlayKeyOfTheFirstMotion) {
    tvxtest::MotionScene s;
    s.a->addmotion(tvxtest::frame_motion({0, 10, 20}));
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
    ASSERT_NE(c, nullptr);
    c->SetCurrentPlayKey(2);
    c->SetTime(0.0f);
    EXPECT_TRUE(c->HasMoved());
    EXPECT_TRUE(matrix_near(c->GetKeyMatrix(), translation(20, 0, 0), 0.0f));
    // The key lives beside the local transform, which stays as it was.
    EXPECT_TRUE(matrix_near(s.a->gettransform(), CTvx_Matrix(), 0.0f));
    c->FinalizeMatrices();
    EXPECT_TRUE(matrix_near(s.a->getcurxform(), translation(20, 0, 0), 0.0f));
    EXPECT_TRUE(matrix_near(s.a->getglobalxform(), translation(20, 0, 0), 0.0f));
    EXPECT_TRUE(matrix_near(s.a->getbaseglobalxform(), CTvx_Matrix(), 0.0f));

    // The same key again is no change.
    c->SetTime(40.0f);
    EXPECT_FALSE(c->HasMoved());
    // An index past the last key shows the last key.
    c->SetCurrentPlayKey(9);
    c->SetTime(80.0f);
    EXPECT_TRUE(c->HasMoved());
    EXPECT_TRUE(matrix_near(c->GetKeyMatrix(), translation(20, 0, 0), 0.0f));
    // A step at the same world time runs no update.
    c->SetCurrentPlayKey(0);
    c->SetTime(80.0f);
    EXPECT_TRUE(matrix_near(c->GetKeyMatrix(), translation(20, 0, 0), 0.0f));
}

TEST(LegacyController, LockBitsTakeTheKeysTranslationAway) {
    struct Case {
        uint8_t lock;
        CTvx_Vector shown;
    };
    const Case cases[] = {
        {0, {4, 5, 6}},
        {tvx::nodes::kLockX, {0, 5, 6}},
        {tvx::nodes::kLockY, {4, 0, 6}},
        {tvx::nodes::kLockZ, {4, 5, 0}},
        {tvx::nodes::kLockX | tvx::nodes::kLockZ, {0, 5, 0}},
        {tvx::nodes::kLockX | tvx::nodes::kLockY | tvx::nodes::kLockZ, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        tvxtest::MotionScene s;
        s.a->addmotion(key_motion({{1, 2, 3}, {4, 5, 6}}));
        s.a->setlockbits(k.lock);
        CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
        c->SetCurrentPlayKey(1);
        c->SetTime(0.0f);
        EXPECT_TRUE(tvxtest::vector_near(c->GetKeyMatrix().gettranslation(), k.shown, 0.0f)) << int(k.lock);
        // A resting step keeps the locked key: the node does not jump back.
        c->SetTime(40.0f);
        ASSERT_FALSE(c->HasMoved());
        EXPECT_TRUE(tvxtest::vector_near(c->GetKeyMatrix().gettranslation(), k.shown, 0.0f)) << int(k.lock);
    }
}

TEST(LegacyController, PendingMoveWaitsForAStepThatMoves) {
    tvxtest::MotionScene s;
    s.a->addmotion(tvxtest::frame_motion({0, 10}));
    s.a->setpendingxform(translation(0, 0, 5));
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
    c->SetTime(0.0f);
    // Nothing moved: the local transform and the pending move stay.
    EXPECT_FALSE(c->HasMoved());
    EXPECT_TRUE(matrix_near(s.a->gettransform(), CTvx_Matrix(), 0.0f));
    EXPECT_TRUE(matrix_near(s.a->getpendingxform(), translation(0, 0, 5), 0.0f));

    // Key 1 is T(10, 0, 0): L := L · comp_mov(P, K) · K⁻¹ = T(10, 0, 5) · T(-10, 0, 0).
    c->SetCurrentPlayKey(1);
    c->SetTime(40.0f);
    EXPECT_TRUE(matrix_near(s.a->gettransform(), translation(0, 0, 5), 1e-6f));
    EXPECT_TRUE(matrix_near(s.a->getpendingxform(), CTvx_Matrix(), 0.0f));
}

TEST(LegacyController, PendingTurnIsAboutTheShownKeysPosition) {
    // P = Rz(0.5), K = T(10, 0, 0): comp_mov(P, K) · K⁻¹ turns about (10, 0, 0), so its
    // translation is (10 - 10·cos 0.5, -10·sin 0.5, 0).
    tvxtest::MotionScene s;
    s.a->addmotion(tvxtest::frame_motion({0, 10}));
    s.a->setpendingxform(rotation(0.5f, 2));
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
    c->SetCurrentPlayKey(1);
    c->SetTime(0.0f);
    const float k = std::cos(0.5f), n = std::sin(0.5f);
    const Mat16 expected = {k, -n, 0, 10 - 10 * k, n, k, 0, -10 * n, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_TRUE(matrix_near(s.a->gettransform(), expected, 1e-5f));
}

TEST(LegacyController, TrackballTurnsANodeInTheFirstCamerasAxes) {
    // With the node's base frame the identity and the camera's base frame Ry(pi/2), the drag's
    // Rz(0.5) is re-expressed about Ry(pi/2)·z = x: the node turns by Rx(0.5).
    tvxtest::MotionScene s;
    s.camera->setbaseglobalxform(rotation(1.5707964f, 1));
    s.a->setarcballmatrix(rotation(0.5f, 2));
    s.a->setarcball();
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.a, &s.world.animruntime(), true);
    c->SetTime(0.0f);
    EXPECT_TRUE(c->HasMoved());
    const float k = std::cos(0.5f), n = std::sin(0.5f);
    const Mat16 expected = {1, 0, 0, 0, 0, k, -n, 0, 0, n, k, 0, 0, 0, 0, 1};
    EXPECT_TRUE(matrix_near(s.a->gettransform(), expected, 1e-5f));
    EXPECT_FALSE(s.a->getarcball());
    EXPECT_TRUE(matrix_near(s.a->getarcballmatrix(), CTvx_Matrix(), 0.0f));
}

TEST(LegacyController, TrackballTurnsACameraInTheAxesOfItsKey) {
    // L' · K · Q · K⁻¹ with K = T(10, 0, 0) and Q = Rz(0.5): a turn about (10, 0, 0).
    tvxtest::MotionScene s;
    s.camera->addmotion(tvxtest::frame_motion({0, 10}));
    s.camera->setarcballmatrix(rotation(0.5f, 2));
    s.camera->setarcball();
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.camera, &s.world.animruntime(), true);
    c->SetCurrentPlayKey(1);
    c->SetTime(0.0f);
    const float k = std::cos(0.5f), n = std::sin(0.5f);
    const Mat16 expected = {k, -n, 0, 10 - 10 * k, n, k, 0, -10 * n, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_TRUE(matrix_near(s.camera->gettransform(), expected, 1e-5f));
    EXPECT_FALSE(s.camera->getarcball());
}

TEST(LegacyController, FinalisesUnderAMovableParent) {
    // Parent: global T(0, 10, 0), base T(0, 0, 7). Child: L = T(1, 0, 0), key T(20, 0, 0).
    tvxtest::MotionScene s;
    s.a->setglobalxform(translation(0, 10, 0));
    s.a->setbaseglobalxform(translation(0, 0, 7));
    s.b->settransform(translation(1, 0, 0));
    s.b->addmotion(tvxtest::frame_motion({0, 20}));
    CTvx_MotionOldFashion* c = tvx::anim::getoldfashioncontroller(s.b, &s.world.animruntime(), true);
    c->SetCurrentPlayKey(1);
    c->SetTime(0.0f);
    c->FinalizeMatrices();
    EXPECT_TRUE(matrix_near(s.b->getcurxform(), translation(21, 0, 0), 0.0f));
    EXPECT_TRUE(matrix_near(s.b->getglobalxform(), translation(21, 10, 0), 0.0f));
    EXPECT_TRUE(matrix_near(s.b->getbaseglobalxform(), translation(1, 0, 7), 0.0f));
}

TEST(LegacyController, WithoutANodeItDoesNothing) {
    CTvx_MotionOldFashion c(nullptr);
    c.Play();
    c.SetTime(0.0f);
    c.SetTime(10.0f);
    c.FinalizeMatrices();
    EXPECT_FALSE(c.HasMoved());
}

}  // namespace
