// The static value generator: its ramp over the duration, the dead-time hold, the looping and
// repeating sums, the untimed and zero-duration forms, resets and the clone.
#include "anim/generators/ValueGenerator.h"

#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct Step {
    float t;
    float value;
    float delta;
};

struct RampCase {
    const char* label;
    float amount;
    float duration;
    float dead;
    bool loop;
    int32_t repeat;
    std::vector<Step> steps;
};

// Values from the ramp rules, with Dd = duration - dead time and a = min(t, Dd):
// plain ramp A·a/Dd; looping n·A + A·E'/Dd over the whole time E; repeating k·A + A·a/Dd with k
// completed plays.
const RampCase kRamps[] = {
    {"PlainRampThenHeld", 6.0f, 300.0f, 0.0f, false, 1,
     {{0, 0, 0}, {100, 2, 2}, {200, 4, 2}, {300, 6, 2}, {400, 6, 0}}},
    {"DeadTimeHoldsTheEndValue", 6.0f, 200.0f, 100.0f, false, 1,
     {{0, 0, 0}, {100, 3, 3}, {200, 6, 3}, {250, 6, 0}, {300, 6, 0}}},
    {"LoopKeepsAddingTheAmount", 2.0f, 100.0f, 0.0f, true, 1,
     {{0, 0, 0}, {50, 1, 1}, {100, 2, 1}, {150, 3, 1}, {250, 5, 2}}},
    {"RepeatsAddTheCompletedPlays", 1.0f, 100.0f, 0.0f, false, 3,
     {{0, 0, 0}, {150, 1.5f, 1.5f}, {250, 2.5f, 1}, {350, 3, 0.5f}}},
    {"NegativeAmountRampsDown", -4.0f, 400.0f, 0.0f, false, 1, {{0, 0, 0}, {100, -1, -1}, {300, -3, -2}}},
};

void PrintTo(const RampCase& c, std::ostream* os) { *os << c.label; }

class StaticRamp : public ::testing::TestWithParam<RampCase> {};

TEST_P(StaticRamp, FollowsTheRampRules) {
    const RampCase& c = GetParam();
    CTvx_StaticValue g;
    g.SetAmount(c.amount);
    g.SetDuration(c.duration);
    g.SetDeadTime(c.dead);
    g.SetLoop(c.loop);
    g.SetRepeatCount(c.repeat);
    // The owner's start: the plays are counted afresh and the time restarts.
    g.HardReset();
    g.Play();
    for (const Step& s : c.steps) {
        g.SetTime(s.t);
        EXPECT_FLOAT_EQ(g.GetValue(false), s.value) << "at " << s.t;
        EXPECT_FLOAT_EQ(g.GetValue(true), s.delta) << "at " << s.t;
    }
}

INSTANTIATE_TEST_SUITE_P(Generators, StaticRamp, ::testing::ValuesIn(kRamps), tvxtest::NameByLabel());

TEST(StaticValue, ConstructedPlayingWithNothingToHandOut) {
    CTvx_StaticValue g;
    EXPECT_EQ(g.GetType(), tvx::anim::kGeneratorStatic);
    EXPECT_TRUE(g.IsPlaying());
    EXPECT_TRUE(g.GetTimed());
    EXPECT_EQ(g.GetAxis(), 0u);
    EXPECT_EQ(g.GetAmount(), 0.0f);
    EXPECT_EQ(g.GetDuration(), 0.0f);
    EXPECT_EQ(g.GetDeadTime(), 0.0f);
    EXPECT_EQ(g.GetValue(false), 0.0f);
    EXPECT_EQ(g.GetValue(true), 0.0f);
}

TEST(StaticValue, UntimedHandsOutTheAmountEveryStepAndIgnoresDurations) {
    CTvx_StaticValue g;
    g.SetTimed(false);
    g.SetDuration(500.0f);
    g.SetDeadTime(100.0f);
    EXPECT_EQ(g.GetDuration(), 0.0f);
    EXPECT_EQ(g.GetDeadTime(), 0.0f);
    g.SetLoop(true);
    g.SetAmount(2.5f);
    for (float t : {0.0f, 40.0f, 90.0f}) {
        g.SetTime(t);
        EXPECT_EQ(g.GetValue(false), 2.5f);
        EXPECT_EQ(g.GetValue(true), 2.5f);
    }
}

TEST(StaticValue, ZeroDurationHandsOutTheAmountInTheTimeDirection) {
    CTvx_StaticValue g;
    g.SetAmount(3.0f);
    g.SetTime(0.0f);
    EXPECT_EQ(g.GetValue(false), 3.0f);
    EXPECT_EQ(g.GetValue(true), 3.0f);
    // Without loop or repeats a play of no length is over at once.
    EXPECT_TRUE(g.IsDoomed());

    // An oscillating loop turns the direction at every wrap.
    CTvx_StaticValue o;
    o.SetAmount(3.0f);
    o.SetLoop(true);
    o.SetOscillate(true);
    o.SetTime(0.0f);
    o.SetTime(10.0f);
    EXPECT_EQ(o.GetValue(true), -3.0f);
}

TEST(StaticValue, ZeroAmountChangesNothing) {
    CTvx_StaticValue g;
    g.SetDuration(100.0f);
    g.SetAmount(5.0f);
    g.SetTime(0.0f);
    g.SetTime(50.0f);
    ASSERT_FLOAT_EQ(g.GetValue(false), 2.5f);
    g.SetAmount(0.0f);
    g.SetTime(80.0f);
    EXPECT_FLOAT_EQ(g.GetValue(false), 2.5f);
    EXPECT_FLOAT_EQ(g.GetValue(true), 2.5f);
}

TEST(StaticValue, ResetsRestartTheOutputButAWrapKeepsIt) {
    CTvx_StaticValue g;
    g.SetDuration(100.0f);
    g.SetAmount(4.0f);
    g.SetTime(0.0f);
    g.SetTime(50.0f);
    ASSERT_FLOAT_EQ(g.GetValue(false), 2.0f);

    g.Reset(true);
    EXPECT_FLOAT_EQ(g.GetValue(false), 2.0f);
    EXPECT_FLOAT_EQ(g.GetValue(true), 2.0f);

    g.Reset(false);
    EXPECT_EQ(g.GetValue(false), 0.0f);
    EXPECT_EQ(g.GetValue(true), 0.0f);
    // The next step measures its delta from 0 again.
    g.SetTime(500.0f);
    g.SetTime(525.0f);
    EXPECT_FLOAT_EQ(g.GetValue(true), 1.0f);

    g.HardReset();
    EXPECT_EQ(g.GetValue(false), 0.0f);
    EXPECT_FALSE(g.IsPlaying());
}

TEST(StaticValue, DeadTimeLengthensTheDuration) {
    CTvx_StaticValue g;
    g.SetDuration(200.0f);
    g.SetDeadTime(50.0f);
    EXPECT_EQ(g.GetDuration(), 250.0f);
    EXPECT_EQ(g.GetDeadTime(), 50.0f);
    g.StretchDuration(400.0f);
    EXPECT_EQ(g.GetDuration(), 400.0f);
}

TEST(StaticValue, CloneCopiesTimeBaseDeadTimeAndAmountOnly) {
    CTvx_StaticValue g;
    g.SetDuration(300.0f);
    g.SetDeadTime(20.0f);
    g.SetAmount(-7.0f);
    g.SetLoop(true);
    g.SetAxis(2);
    g.SetTimed(false);
    std::unique_ptr<CTvx_ValueGenerator> c(g.Clone());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetType(), tvx::anim::kGeneratorStatic);
    auto* s = static_cast<CTvx_StaticValue*>(c.get());
    EXPECT_EQ(s->GetAmount(), -7.0f);
    EXPECT_EQ(s->GetDuration(), 320.0f);
    EXPECT_EQ(s->GetDeadTime(), 20.0f);
    EXPECT_TRUE(s->GetLoop());
    // Axis and timed keep their constructor values.
    EXPECT_EQ(s->GetAxis(), 0u);
    EXPECT_TRUE(s->GetTimed());
}

}  // namespace
