// Java-driven moves on a node's own XYZ channels: the translation and rotation over a duration,
// the reduction of angles by whole turns, attaching once, stopping one channel alone, and a node
// without its channels.
#include "anim/channels/MotionOldFashion.h"
#include "anim/channels/MotionXYZ.h"
#include "anim/generators/ValueGenerator.h"
#include "interact/events/Event.h"
#include "support/AllocationCounter.h"
#include "support/fileformat/MathExpect.h"
#include "support/anim/MotionScene.h"
#include "support/TestNames.h"
#include "anim/channels/MovableSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

namespace {

using tvx::anim::kChannelRotation;
using tvx::anim::kChannelTranslation;
using tvxtest::matrix_near;
using tvxtest::translation;

// The node's two channels as the simulation's preparation makes them: kept on the node when
// they end, owned by the world's running list.
struct SyncScene : tvxtest::MotionScene {
    SyncScene() {
        rotation = new CTvx_MotionXYZ(kChannelRotation);
        move = new CTvx_MotionXYZ(kChannelTranslation);
        for (CTvx_MotionXYZ* c : {rotation, move}) {
            c->SetRemoveWhenDone(false);
            world.getmotionchannels()->add(c);
        }
        a->setrotationchannel(rotation);
        a->settranslationchannel(move);
        driver.setnodes({a});
    }
    // What the stop does before the world's list deletes its channels.
    ~SyncScene() { tvx::anim::dropsyncchannels(a, world.getmotionchannels()); }
    float amount(CTvx_MotionXYZ* c, int16_t slot) const {
        return static_cast<CTvx_StaticValue*>(c->GetValue(slot))->GetAmount();
    }
    int32_t entries_of(const CTvx_MotionChannel* c) const {
        int32_t n = 0;
        for (SWcontrollernode* e = a->getfirstcontroller(); e; e = e->getnext()) n += e->getchannel() == c;
        return n;
    }
    int32_t listed(const CTvx_MotionChannel* c) const {
        int32_t n = 0;
        CTvx_MotionChannels* list = world.getmotionchannels();
        for (CTvx_MotionChannel* m = list->GetFirstMotion(); m; m = list->GetNextMotion(m)) n += m == c;
        return n;
    }

    CTvx_MotionXYZ* rotation;
    CTvx_MotionXYZ* move;
};

TEST(MovableSync, TranslateMovesTheNodeOverTheDurationAndSignalsTheEvent) {
    SyncScene s;
    SWevent done;
    tvx::anim::sync_translate(s.a, &s.world.animruntime(), CTvx_Vector(3, -6, 9), 300, false, &done);
    EXPECT_TRUE(s.move->IsPlaying());
    EXPECT_EQ(s.move->GetCompletionEvent(), &done);
    EXPECT_EQ(s.entries_of(s.move), 1);
    EXPECT_EQ(s.listed(s.move), 1);
    for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(s.move->GetValue(i)->GetDuration(), 300.0f);
    EXPECT_EQ(s.amount(s.move, 0), 3.0f);
    EXPECT_EQ(s.amount(s.move, 1), -6.0f);
    EXPECT_EQ(s.amount(s.move, 2), 9.0f);

    s.driver.step(1000.0f);
    s.driver.step(1150.0f);
    EXPECT_TRUE(matrix_near(s.a->gettransform(), translation(1.5f, -3, 4.5f), 1e-5f));
    s.driver.step(1400.0f);
    EXPECT_TRUE(matrix_near(s.a->gettransform(), translation(3, -6, 9), 1e-5f));
    // Ended: signalled, stopped, unlinked from the list but kept on the node for the next move.
    EXPECT_TRUE(done.getsignal());
    EXPECT_EQ(s.listed(s.move), 0);
    EXPECT_EQ(s.entries_of(s.move), 1);

    // The next move starts from where the node is, on the same entry, and joins the list again.
    tvx::anim::sync_translate(s.a, &s.world.animruntime(), CTvx_Vector(1, 0, 0), 100, false, nullptr);
    EXPECT_EQ(s.entries_of(s.move), 1);
    EXPECT_EQ(s.listed(s.move), 1);
    s.driver.step(2000.0f);
    s.driver.step(2100.0f);
    EXPECT_TRUE(matrix_near(s.a->gettransform(), translation(4, -6, 9), 1e-5f));
    // Not yet done: the list does not own the channel twice.
    tvx::anim::sync_translate(s.a, &s.world.animruntime(), CTvx_Vector(1, 0, 0), 100, false, nullptr);
    tvx::anim::sync_translate(s.a, &s.world.animruntime(), CTvx_Vector(1, 0, 0), 100, false, nullptr);
    EXPECT_EQ(s.listed(s.move), 1);
    EXPECT_EQ(s.entries_of(s.move), 1);
}

TEST(MovableSync, LoopingRotateKeepsTurning) {
    SyncScene s;
    tvx::anim::sync_rotate(s.a, &s.world.animruntime(), CTvx_Vector(0, 0, 0.5f), 100, true, nullptr);
    EXPECT_TRUE(s.rotation->GetLoop());
    s.driver.step(0.0f);
    s.driver.step(100.0f);
    s.driver.step(200.0f);
    s.driver.step(300.0f);
    // Three whole cycles of 0.5 about z.
    EXPECT_TRUE(matrix_near(s.a->gettransform(), CTvx_Matrix(1.5f, short(2)), 1e-5f));
    EXPECT_TRUE(s.rotation->IsPlaying());
}

// The world's clock counts whole milliseconds, so two steps of a busy machine can come at the
// same time: such a step has no time in it and must move nothing, and the move still ends where
// it should whatever the steps were.
TEST(MovableSync, AStepAtTheSameTimeMovesNothingAndTheMoveStillEndsWhole) {
    const struct {
        const char* label;
        float times[6];
        int count;
    } cases[] = {
        {"a step repeated midway", {1000, 1010, 1010, 1500}, 4},
        {"a step repeated at the start", {1000, 1000, 1040, 1500}, 4},
        {"steps repeated on both sides of a jump past the end", {1000, 1090, 1090, 1250, 1250, 1260}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A half turn about z over 100 ms, on a node at the origin: its x and y axes point the
        // other way and it stays where it is.
        SyncScene turn;
        SWevent turned;
        tvx::anim::sync_rotate(turn.a, &turn.world.animruntime(), CTvx_Vector(0, 0, float(M_PI)), 100, false, &turned);
        // A move of (0, 4, 0) over 100 ms.
        SyncScene move;
        SWevent moved;
        tvx::anim::sync_translate(move.a, &move.world.animruntime(), CTvx_Vector(0, 4, 0), 100, false, &moved);
        for (int i = 0; i < c.count; ++i) {
            turn.driver.step(c.times[i]);
            move.driver.step(c.times[i]);
        }
        EXPECT_TRUE(turned.getsignal());
        EXPECT_TRUE(matrix_near(turn.a->gettransform(), CTvx_Matrix(float(M_PI), short(2)), 1e-5f));
        EXPECT_NEAR(turn.a->gettransform().GetValue(1, 1), -1.0f, 1e-5f);
        EXPECT_TRUE(moved.getsignal());
        EXPECT_TRUE(matrix_near(move.a->gettransform(), translation(0, 4, 0), 1e-5f));
    }
}

// Midway through a move, a step that comes at the time of the one before leaves the node where it
// was: 40 ms of 100 is 0.4 of (0, 4, 0).
TEST(MovableSync, AStepAtTheSameTimeLeavesAMoveWhereItWas) {
    SyncScene s;
    tvx::anim::sync_translate(s.a, &s.world.animruntime(), CTvx_Vector(0, 4, 0), 100, false, nullptr);
    s.driver.step(1000.0f);
    s.driver.step(1040.0f);
    s.driver.step(1040.0f);
    EXPECT_TRUE(matrix_near(s.a->gettransform(), translation(0, 1.6f, 0), 1e-5f));
}

struct TurnCase {
    const char* label;
    float angle;
    double reduced;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.label; }

// With 2π the float 6.2831855: beyond ±2π an angle loses trunc(angle / 2π) whole turns.
const TurnCase kTurns[] = {
    {"SevenLosesOneTurn", 7.0f, 7.0 - 6.2831855},
    {"MinusSevenGainsOneTurn", -7.0f, -7.0 + 6.2831855},
    {"ThirteenLosesTwoTurns", 13.0f, 13.0 - 2 * 6.2831855},
    {"MinusThirteenGainsTwoTurns", -13.0f, -13.0 + 2 * 6.2831855},
    {"OneStays", 1.0f, 1.0},
    {"AWholeTurnStays", 6.2831855f, 6.2831855},
    {"MinusAWholeTurnStays", -6.2831855f, -6.2831855},
    {"FourTurnsAndAHalfKeepTheHalf", 28.274334f, 28.274334 - 4 * 6.2831855},
};

class SyncRotateTurns : public ::testing::TestWithParam<TurnCase> {};

TEST_P(SyncRotateTurns, AnglesBeyondAWholeTurnLoseWholeTurns) {
    const TurnCase& c = GetParam();
    SyncScene s;
    tvx::anim::sync_rotate(s.a, &s.world.animruntime(), CTvx_Vector(c.angle, 0, -c.angle), 500, false, nullptr);
    EXPECT_NEAR(s.amount(s.rotation, 0), c.reduced, 1e-6);
    EXPECT_NEAR(s.amount(s.rotation, 2), -c.reduced, 1e-6);
    EXPECT_EQ(s.amount(s.rotation, 1), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Movable, SyncRotateTurns, ::testing::ValuesIn(kTurns), tvxtest::NameByLabel());

TEST(MovableSync, StoppingOneChannelLeavesTheOtherRunning) {
    SyncScene s;
    tvx::anim::sync_rotate(s.a, &s.world.animruntime(), CTvx_Vector(0, 1, 0), 1000, true, nullptr);
    tvx::anim::sync_translate(s.a, &s.world.animruntime(), CTvx_Vector(0, 0, 4), 1000, true, nullptr);
    s.driver.step(0.0f);
    tvx::anim::sync_stoptranslation(s.a);
    EXPECT_FALSE(s.move->IsPlaying());
    EXPECT_TRUE(s.move->IsDoomed());
    EXPECT_TRUE(s.rotation->IsPlaying());
    EXPECT_FALSE(s.rotation->IsDoomed());
    s.driver.step(500.0f);
    // The translation left the list at the end of the step; the rotation goes on turning.
    EXPECT_EQ(s.listed(s.move), 0);
    EXPECT_EQ(s.listed(s.rotation), 1);
    EXPECT_NEAR(s.a->gettransform().gettranslation().z, 0.0f, 1e-6f);
    EXPECT_TRUE(matrix_near(s.a->gettransform(), CTvx_Matrix(0.5f, short(1)), 1e-5f));

    tvx::anim::sync_stoprotation(s.a);
    EXPECT_FALSE(s.rotation->IsPlaying());
    EXPECT_TRUE(s.rotation->IsDoomed());
}

TEST(MovableSync, ANodeWithoutItsChannelsIgnoresEveryMove) {
    tvxtest::MotionScene s;
    const int32_t before = s.world.getmotionchannels()->getnumelements();
    tvx::anim::sync_translate(s.a, &s.world.animruntime(), CTvx_Vector(1, 2, 3), 100, false, nullptr);
    tvx::anim::sync_rotate(s.a, &s.world.animruntime(), CTvx_Vector(1, 2, 3), 100, true, nullptr);
    tvx::anim::sync_stoprotation(s.a);
    tvx::anim::sync_stoptranslation(s.a);
    EXPECT_EQ(s.a->getfirstcontroller(), nullptr);
    EXPECT_EQ(s.world.getmotionchannels()->getnumelements(), before);
    EXPECT_TRUE(matrix_near(s.a->gettransform(), CTvx_Matrix(), 0.0f));
}

TEST(MovableSync, ForgettingTheChannelsDeletesOnlyThoseThatLeftTheList) {
    SyncScene s;
    tvx::anim::sync_translate(s.a, &s.world.animruntime(), CTvx_Vector(1, 0, 0), 100, false, nullptr);
    tvx::anim::sync_rotate(s.a, &s.world.animruntime(), CTvx_Vector(0, 1, 0), 100, true, nullptr);
    s.driver.step(0.0f);
    s.driver.step(200.0f);
    // The translation ended and left the list; the looping rotation is still in it.
    ASSERT_EQ(s.listed(s.move), 0);
    ASSERT_EQ(s.listed(s.rotation), 1);
    const int32_t listed_before = s.world.getmotionchannels()->getnumelements();
    tvx::anim::dropsyncchannels(s.a, s.world.getmotionchannels());
    EXPECT_EQ(s.a->getrotationchannel(), nullptr);
    EXPECT_EQ(s.a->gettranslationchannel(), nullptr);
    EXPECT_EQ(s.world.getmotionchannels()->getnumelements(), listed_before);
    // The deleted translation's entry left the node with it; the rotation's stays until the list
    // deletes the channel.
    ASSERT_NE(s.a->getfirstcontroller(), nullptr);
    EXPECT_EQ(s.a->getfirstcontroller()->getchannel(), s.rotation);
    EXPECT_EQ(s.a->getfirstcontroller()->getnext(), nullptr);
    // Moves after the stop find no channel and change nothing.
    tvx::anim::sync_translate(s.a, &s.world.animruntime(), CTvx_Vector(5, 0, 0), 100, false, nullptr);
    EXPECT_EQ(s.world.getmotionchannels()->getnumelements(), listed_before);
}

}  // namespace

namespace {

TEST(MovableSync, SteppingMovingNodesAllocatesNothing) {
    // A looping Java-driven turn and move, and a legacy controller showing keys, stepped as the
    // world steps them: once running, no step allocates.
    SyncScene s;
    s.b->addmotion(tvxtest::frame_motion({0, 10, 20}));
    CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(s.b, &s.world.animruntime(), true);
    tvx::anim::sync_rotate(s.a, &s.world.animruntime(), CTvx_Vector(0.1f, 0.2f, 0.3f), 250, true, nullptr);
    tvx::anim::sync_translate(s.a, &s.world.animruntime(), CTvx_Vector(1, 2, 3), 400, true, nullptr);
    s.driver.setnodes({s.a, s.b});
    s.driver.step(0.0f);
    tvxtest::AllocationCounter counter;
    for (int frame = 1; frame <= 500; ++frame) {
        legacy->SetCurrentPlayKey(uint32_t(frame % 3));
        s.driver.step(float(frame) * 33.0f);
        legacy->FinalizeMatrices();
    }
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_TRUE(s.rotation->IsPlaying());
    EXPECT_TRUE(s.move->IsPlaying());
}

}  // namespace
