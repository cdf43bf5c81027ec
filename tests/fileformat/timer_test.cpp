// The millisecond timer over an injected clock: start, stop, elapsed time, expiry, wrap-around.
#include "fileformat/Timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace {

// The time the fixture's timers read. Tests move it by assignment, so nothing sleeps. SetUp does
// not reset it, so each test sets its own start value first.
uint32_t g_now = 0;
uint32_t fake_clock() { return g_now; }

class TimerTest : public ::testing::Test {
protected:
    // SetClock answers the clock it replaces. The clock is shared by all timers, so TearDown has
    // to put the old one back or later tests would read the fake.
    void SetUp() override { previous_ = CTvx_Timer::SetClock(&fake_clock); }
    void TearDown() override { CTvx_Timer::SetClock(previous_); }
    CTvx_Timer::Clock previous_ = nullptr;
};

}  // namespace

TEST_F(TimerTest, NewTimerIsStoppedWithNoDuration) {
    g_now = 5000;
    CTvx_Timer t;
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.GetDuration(), 0.0);
    EXPECT_EQ(t.GetResolution(), 1.0);
    EXPECT_EQ(t.GetElapsedTime(), 0.0);
    double e = -1;
    EXPECT_FALSE(t.Check(&e));
    EXPECT_EQ(e, -1.0) << "a stopped timer stores nothing";
}

TEST_F(TimerTest, CheckFiresOnceWhenTheDurationIsReached) {
    g_now = 1000;
    CTvx_Timer t;
    t.SetDuration(100);
    EXPECT_EQ(t.GetDuration(), 100.0);
    t.Start();
    EXPECT_TRUE(t.IsRunning());
    // With a start at 1000 and a duration of 100, 1099 is one short and 1100 fires. Firing also
    // stops the timer, so the checks at 1101 and 2000 answer false and the elapsed column shows
    // the preset 100.
    struct Step { uint32_t now; bool fires; double elapsed; bool running_after; } steps[] = {
        {1000, false, 0, true}, {1050, false, 50, true}, {1099, false, 99, true},
        {1100, true, 100, false}, {1101, false, 100, false}, {2000, false, 100, false},
    };
    for (const auto& s : steps) {
        g_now = s.now;
        double e = 100;  // left alone once the timer has stopped
        EXPECT_EQ(t.Check(&e), s.fires) << "at " << s.now;
        EXPECT_EQ(e, s.elapsed) << "at " << s.now;
        EXPECT_EQ(t.IsRunning(), s.running_after) << "at " << s.now;
    }
    EXPECT_EQ(t.GetElapsedTime(), 0.0);
    // Late checks still fire: reaching is enough.
    t.Start();
    // The restart was at 2000 and the duration of 100 survived the stop, so at 7000 the check is
    // 4900 late. A null pointer is accepted when the elapsed time is not wanted.
    g_now += 5000;
    EXPECT_TRUE(t.Check(nullptr));
}

TEST_F(TimerTest, ZeroDurationNeverExpires) {
    g_now = 7;
    CTvx_Timer t;
    t.Start();
    // A duration of 0 means no limit, not immediate expiry. Check still stores the elapsed time
    // while it answers false.
    for (uint32_t later : {0u, 1u, 100000u, 0x7FFFFFFFu}) {
        g_now = 7 + later;
        double e = -1;
        EXPECT_FALSE(t.Check(&e));
        EXPECT_EQ(e, double(later));
        EXPECT_TRUE(t.IsRunning());
    }
}

TEST_F(TimerTest, DifferencesWrapAroundThirtyTwoBits) {
    g_now = 0xFFFFFFF0u;
    CTvx_Timer t;
    t.SetDuration(30);
    t.Start();
    // 0x10 - 0xFFFFFFF0 is 0x20 modulo 2^32, which is 32 and past the duration of 30.
    g_now = 0x00000010u;  // 32 ms later, across the wrap
    EXPECT_EQ(t.GetElapsedTime(), 32.0);
    double e = 0;
    EXPECT_TRUE(t.Check(&e));
    EXPECT_EQ(e, 32.0);
}

TEST_F(TimerTest, ElapsedIsSignedButStopAndCheckAreUnsigned) {
    g_now = 1000;
    CTvx_Timer t;
    t.SetDuration(50);
    t.Start();
    g_now = 995;  // a clock that went back
    // 995 - 1000 is -5 when read as signed, but 4294967291 when read as unsigned, so a small step
    // back makes Check fire at once.
    EXPECT_EQ(t.GetElapsedTime(), -5.0);
    double e = 0;
    EXPECT_TRUE(t.Check(&e)) << "unsigned, 2^32 - 5 has reached 50";
    EXPECT_EQ(e, 4294967291.0);
    t.Start();
    g_now = 990;
    t.Stop(&e);
    EXPECT_EQ(e, 4294967291.0);
    EXPECT_FALSE(t.IsRunning());
}

TEST_F(TimerTest, StopStoresTheElapsedTimeAndStops) {
    g_now = 200;
    CTvx_Timer t;
    t.Start();
    g_now = 450;
    EXPECT_EQ(t.GetElapsedTime(), 250.0);
    double e = 0;
    t.Stop(&e);
    EXPECT_EQ(e, 250.0);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.GetElapsedTime(), 0.0);
    t.Stop(nullptr);
    // Restarting measures from the new start.
    t.Start();
    g_now = 460;
    EXPECT_EQ(t.GetElapsedTime(), 10.0);
}

// Uses plain TEST, since the fixture would install the fake clock.
TEST(TimerClock, DefaultClockIsTheMonotonicClockInMilliseconds) {
    // Restoring with null puts the default back.
    const CTvx_Timer::Clock previous = CTvx_Timer::SetClock(nullptr);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint32_t expected = uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
    const uint32_t got = CTvx_Timer::MonotonicMilliseconds();
    // The reference is read first, so the difference is small and not negative. Subtracting in 32
    // bits keeps it right even if the millisecond count wraps between the two readings.
    EXPECT_LE(uint32_t(got - expected), 1000u);
    CTvx_Timer t;
    t.Start();
    EXPECT_GE(t.GetElapsedTime(), 0.0);
    EXPECT_LT(t.GetElapsedTime(), 1000.0);
    CTvx_Timer::SetClock(previous);
}
