// The time base: steps, wraps, plays, oscillation, huge and tiny steps and durations, seeks,
// pauses and the settings clones copy. Expected positions follow the stepping rules by hand.
#include "anim/Limits.h"
#include "anim/generators/TimedControl.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// The most wraps in one step for which the time base calls its hooks. Wraps beyond it are still
// counted in the result, but without a call.
constexpr int32_t kCap = tvx::anim::kMaxHookedWraps;

// Counts the hooks the time base calls.
class Counted : public CTvx_TimedControl {
public:
    void Update() override { ++updates; }
    // Only soft resets count as wraps. The call must go on to the base class, which does the real
    // reset; without it the counter would change the behaviour under test.
    void Reset(bool soft) override {
        if (soft) ++wraps;
        CTvx_TimedControl::Reset(soft);
    }
    int32_t updates = 0;
    int32_t wraps = 0;
};

// One call of SetTime and the state expected after it. The time is the absolute clock, not a
// difference, and the two counters are running totals over the whole case.
struct Step {
    float t;
    bool ok;
    float position;
    float direction;
    int32_t updates;  // so far
    int32_t wraps;    // so far
};

struct TimeCase {
    const char* name;
    float duration;
    bool loop;
    bool oscillate;
    int32_t repeat;
    bool hard_reset;  // the remaining plays come from the repeat count only through it
    std::vector<Step> steps;
    // Can fall below zero: a huge step takes off every play it passes, even when more go by than
    // were left.
    int32_t remaining;  // after the last step
    bool doomed;
};

// In these cases a step calls Update once for each hooked wrap, or once if it does not wrap.
// TwoPlaysEndClamped, with steps of 600 on a length of 1000: 600, then 1200 wraps to 200 and uses
// up a play, then 800, then 1400 is past the end of the last play, so it clamps to 1000, returns
// false and dooms the time base. A position equal to the duration is still inside, which is why
// 10^7 ms on a 1 ms loop ends at 1 after 9999999 wraps and not at 0.
const TimeCase kTimeCases[] = {
    {"FirstStepAfterPlayIsZero", 1000, false, false, 1, false, {{5000, true, 0, 1, 1, 0}}, 0, false},
    {"SameTimeTwiceUpdatesOnce", 1000, false, false, 1, false, {{0, true, 0, 1, 1, 0}, {0, true, 0, 1, 1, 0}}, 0, false},
    {"TwoPlaysEndClamped",
     1000, false, false, 2, true,
     {{0, true, 0, 1, 1, 0}, {600, true, 600, 1, 2, 0}, {1200, true, 200, 1, 3, 1}, {1800, true, 800, 1, 4, 1},
      {2400, false, 1000, 1, 5, 1}},
     1, true},
    {"LoopOscillateTurnsAtBothEnds",
     1000, true, true, 1, true,
     {{0, true, 0, 1, 1, 0}, {600, true, 600, 1, 2, 0}, {1200, true, 800, -1, 3, 1}, {1800, true, 200, -1, 4, 1},
      {2400, true, 400, 1, 5, 2}},
     1, false},
    {"EndItselfIsInside", 1000, false, false, 1, false, {{0, true, 0, 1, 1, 0}, {1000, true, 1000, 1, 2, 0}}, 0, false},
    {"ZeroDurationPlaysRepeatCount",
     0, false, false, 3, true,
     {{0, true, 0, 1, 1, 1}, {10, true, 0, 1, 2, 2}, {20, false, 0, 1, 3, 2}},
     1, true},
    {"ZeroDurationOscillateFlips", 0, true, true, 1, true, {{0, true, 0, -1, 1, 1}, {10, true, 0, 1, 2, 2}}, 1, false},
    {"NeverCopiedPlaysOnce", 1000, false, false, 5, false, {{0, true, 0, 1, 1, 0}, {1500, false, 1000, 1, 2, 0}}, 0, true},
    {"LongStepUsesSeveralPlays",
     100, false, false, 5, true,
     {{0, true, 0, 1, 1, 0}, {350, true, 50, 1, 4, 3}, {450, true, 50, 1, 5, 4}, {550, false, 100, 1, 6, 4}},
     1, true},
    {"OscillationTurnsBackAndForth",
     100, true, true, 1, true,
     // 150 turns back to 50 going down; -30 then wraps with the direction back up to 30.
     {{0, true, 0, 1, 1, 0}, {150, true, 50, -1, 2, 1}, {230, true, 30, 1, 3, 2}},
     1, false},
    // 10^7 wraps of 1 ms: all but the last hooked ones are counted, and the result is the walked one.
    {"HugeStepLoopFolds", 1, true, false, 1, true, {{0, true, 0, 1, 1, 0}, {1e7f, true, 1, 1, 1 + kCap, kCap}}, 1, false},
    // 9999999 turns: an odd number, so the direction ends reversed at the start.
    {"HugeStepOscillateKeepsParity",
     1, true, true, 1, true,
     {{0, true, 0, 1, 1, 0}, {1e7f, true, 0, -1, 1 + kCap, kCap}},
     1, false},
    {"HugeStepCountsDownPlays",
     1, false, false, 100, true,
     {{0, true, 0, 1, 1, 0}, {1e7f, true, 1, 1, 1 + kCap, kCap}, {1e7f + 2.0f, false, 1, 1, 2 + kCap, kCap}},
     100 - 9999999, true},
    {"InfiniteStepEndsOnTheBoundary",
     1000, true, false, 1, true,
     {{0, true, 0, 1, 1, 0}, {kInf, true, 1000, 1, 1 + kCap, kCap}},
     1, false},
};

class TimeBase : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeBase, StepsAsTheRulesSay) {
    const TimeCase& tc = GetParam();
    Counted tb;
    tb.SetDuration(tc.duration);
    tb.SetLoop(tc.loop);
    tb.SetOscillate(tc.oscillate);
    tb.SetRepeatCount(tc.repeat);
    // Must come after SetRepeatCount, whose value it takes as the remaining plays, and before
    // Play, because a hard reset also stops the time base.
    if (tc.hard_reset) tb.HardReset();
    tb.Play();
    for (size_t i = 0; i < tc.steps.size(); ++i) {
        const Step& s = tc.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(tb.SetTime(s.t), s.ok);
        EXPECT_FLOAT_EQ(tb.GetTimePosition(), s.position);
        EXPECT_EQ(tb.GetDirection(), s.direction);
        EXPECT_EQ(tb.updates, s.updates);
        EXPECT_EQ(tb.wraps, s.wraps);
    }
    EXPECT_EQ(tb.GetRemainingPlays(), tc.remaining);
    EXPECT_EQ(tb.IsDoomed(), tc.doomed);
}

// GoogleTest puts the case name into the test name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TimeBase, ::testing::ValuesIn(kTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Durations so small that every step is millions of wraps: each step ends inside the play after
// the capped number of hooks.
TEST(TimeBaseLimits, TinyDurationStaysInsideAndBounded) {
    // FLT_MIN is the smallest normal float and 1e-45f is below it, a subnormal. Dividing a step of
    // 1234.5 by either overflows a float, so the number of wraps cannot be held as a finite float.
    for (float d : {1e-30f, FLT_MIN, 1e-45f, 1e-3f}) {
        SCOPED_TRACE(d);
        Counted tb;
        tb.SetDuration(d);
        tb.SetLoop(true);
        tb.SetOscillate(true);
        tb.Play();
        float t = 0.0f;
        for (int i = 0; i < 20; ++i, t += 1234.5f) {
            // Taken anew for each step, since the cap applies to a single step and not to the
            // whole run.
            const int32_t before = tb.updates;
            EXPECT_TRUE(tb.SetTime(t));
            EXPECT_GE(tb.GetTimePosition(), 0.0f);
            EXPECT_LE(tb.GetTimePosition(), d);
            EXPECT_LE(tb.updates - before, kCap + 1);
        }
    }
}

// Every ordered comparison with a not-a-number is false, so a loop that waits for the position to
// come inside the play might never end. The step may add at most one update to the first one.
TEST(TimeBaseLimits, NotANumberNeverLoops) {
    Counted tb;
    tb.SetDuration(100);
    tb.SetLoop(true);
    tb.Play();
    EXPECT_TRUE(tb.SetTime(0));
    EXPECT_TRUE(tb.SetTime(std::nanf("")));
    EXPECT_LE(tb.updates, 2);
}

// No position can lie between 0 and a negative end, so wrapping alone never brings the time
// inside. Only the number of wraps per step is pinned down here; position and return value are
// left open.
TEST(TimeBaseLimits, NegativeDurationIsBounded) {
    Counted tb;
    tb.SetDuration(-100);
    tb.SetLoop(true);
    tb.Play();
    for (float t : {0.0f, 50.0f, 1e6f}) {
        const int32_t before = tb.wraps;
        tb.SetTime(t);
        EXPECT_LE(tb.wraps - before, kCap + 4);
    }
}

TEST(TimeBaseInfinite, RunsFreeWithoutEnd) {
    struct Free : Counted {
        Free() { SetInfinite(true); }
    } tb;
    tb.SetDuration(10);
    tb.Play();
    EXPECT_TRUE(tb.SetTime(100));
    EXPECT_TRUE(tb.SetTime(350));
    EXPECT_TRUE(tb.SetTime(350));
    // The first step sets the start at 100, so 350 gives 250, far beyond the duration of 10 and
    // without a wrap. The repeated 350 adds no update and leaves the last elapsed time at 250.
    EXPECT_EQ(tb.GetTimePosition(), 250.0f);
    EXPECT_EQ(tb.GetLastElapsedTime(), 250.0f);
    EXPECT_EQ(tb.updates, 2);
    EXPECT_FALSE(tb.IsDoomed());
}

struct SeekCase {
    const char* name;
    float duration;
    bool loop;
    int32_t repeat;
    float t;
    float position;
    int32_t wraps;
    int32_t remaining;
};

// With three plays of 1000, a seek to 2500 goes to 1500 and then 500: two wraps, one play left. On
// the last play it clamps to the end, but unlike a step it does not doom the time base. At zero
// duration a seek wraps just once, and a loop does so without using up a play.
const SeekCase kSeekCases[] = {
    {"InsideIsTaken", 1000, false, 1, 400, 400, 0, 1},
    {"PastEndClampsWithoutDoom", 1000, false, 1, 1500, 1000, 0, 1},
    {"PastEndWrapsWithPlaysLeft", 1000, false, 3, 2500, 500, 2, 1},
    {"ZeroDurationLoopResets", 0, true, 1, 5, 0, 1, 1},
    {"ZeroDurationCountsAPlay", 0, false, 3, 5, 0, 1, 2},
    {"ZeroDurationLastPlayStays", 0, false, 1, 5, 0, 0, 1},
};

class Seek : public ::testing::TestWithParam<SeekCase> {};

TEST_P(Seek, SetsTheLocalTime) {
    const SeekCase& sc = GetParam();
    Counted tb;
    tb.SetDuration(sc.duration);
    tb.SetLoop(sc.loop);
    tb.SetRepeatCount(sc.repeat);
    // Fills the remaining plays from the repeat count, which the wrapping cases depend on. No Play
    // follows: a seek works on a time base that is not running.
    tb.HardReset();
    tb.SeekTime(sc.t);
    EXPECT_FLOAT_EQ(tb.GetTimePosition(), sc.position);
    // The current time stays as it was asked for, even when the position was wrapped or clamped:
    // 2500 against 500, for example.
    EXPECT_EQ(tb.GetCurrentTime(), sc.t);
    EXPECT_EQ(tb.wraps, sc.wraps);
    EXPECT_EQ(tb.GetRemainingPlays(), sc.remaining);
    EXPECT_FALSE(tb.IsDoomed());
    EXPECT_EQ(tb.GetDirection(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Seek, ::testing::ValuesIn(kSeekCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeBasePlay, PauseKeepsTheLastTimeAndStopStartsOver) {
    Counted tb;
    tb.SetDuration(1000);
    tb.Play();
    tb.SetTime(0);
    tb.SetTime(100);
    tb.Pause();
    EXPECT_TRUE(tb.IsPaused());
    EXPECT_TRUE(tb.SetTime(300));  // not playing: nothing changes
    EXPECT_EQ(tb.GetTimePosition(), 100.0f);
    tb.Play();
    EXPECT_FALSE(tb.IsPaused());
    tb.SetTime(400);  // measured from 100, the last time seen before the pause
    // The pause is not cut out of the clock: 100 + (400 - 100) = 400, so the position jumps over
    // the paused stretch on the first step after resuming.
    EXPECT_EQ(tb.GetTimePosition(), 400.0f);
    tb.Stop();
    EXPECT_FALSE(tb.IsPlaying());
    EXPECT_EQ(tb.GetTimePosition(), 0.0f);
    tb.Play();
    tb.SetTime(900);
    // Stop makes the next step a first step again, so 900 only sets the new start and the position
    // stays 0.
    EXPECT_EQ(tb.GetTimePosition(), 0.0f);
}

TEST(TimeBasePlay, DoomedIgnoresStepsUntilReset) {
    Counted tb;
    tb.SetDuration(10);
    tb.Play();
    tb.SetTime(0);
    // 20 is past the end of the only play, which dooms the time base. The step to 30 must then
    // return false without calling Update.
    EXPECT_FALSE(tb.SetTime(20));
    const int32_t updates = tb.updates;
    EXPECT_FALSE(tb.SetTime(30));
    EXPECT_EQ(tb.updates, updates);
    tb.HardReset();
    EXPECT_FALSE(tb.IsDoomed());
    // The hard reset lifts the doom but also ends playing, so the time base needs a new Play
    // before it steps again.
    EXPECT_FALSE(tb.IsPlaying());
}

TEST(TimeBaseCopy, CloneStartsOverWithTheRepeatCount) {
    Counted source;
    source.SetDuration(250);
    source.SetLoop(true);
    source.SetOscillate(true);
    source.SetRepeatCount(4);
    source.SetSoundTrackName("Bell");
    source.Play();
    source.SetTime(0);
    // 300 on a length of 250 turns back to 200 with direction -1. The source is thus in mid-run,
    // and the target's position 0 and direction 1 show that the run state is not taken over.
    source.SetTime(300);  // wraps and turns
    Counted target;
    // Doomed beforehand so that a copy which overwrote the flags would be noticed. The source is
    // playing and not doomed, the opposite of what the target must still report.
    target.Doom();
    source.Copy(&target);
    EXPECT_EQ(target.GetRemainingPlays(), 4);
    EXPECT_TRUE(target.GetLoop());
    EXPECT_TRUE(target.GetOscillate());
    EXPECT_EQ(target.GetRepeatCount(), 4);
    EXPECT_EQ(target.GetDirection(), 1.0f);
    EXPECT_EQ(target.GetDuration(), 250.0f);
    EXPECT_EQ(target.GetTimePosition(), 0.0f);
    EXPECT_STREQ(target.GetSoundTrackName(), "Bell");
    EXPECT_TRUE(target.IsDoomed());  // flags are not copied
    EXPECT_FALSE(target.IsPlaying());
}

}  // namespace
