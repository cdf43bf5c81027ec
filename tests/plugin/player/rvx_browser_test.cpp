// The player's base: its starting values, the message list, the version-1 rotation clock and the
// cursor of each version-1 mode.
#include "plugin/player/RvxBrowser.h"
#include "plugin/browser/Strings.h"
#include "support/plugin/PlayerPage.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace tvxtest;

namespace {

// Time in milliseconds that test_clock hands to the rotation clock. Tests assign it directly
// between calls, so elapsed time is exact and never depends on real time.
double g_now = 0.0;
double test_clock() { return g_now; }

// Replaces the rotation clock while it lives.
struct ClockScope {
    // The time is set before the clock is installed, so a value left by an earlier test is never
    // read. Declare the scope before the page: the page is then built and destroyed while the test
    // clock is in place.
    explicit ClockScope(double start) {
        g_now = start;
        CRvxBrowser::SetMilliClock(test_clock);
    }
    ~ClockScope() { CRvxBrowser::SetMilliClock(nullptr); }
};

TEST(RvxBrowser, StartsWithTheSpecifiedValues) {
    PlayerPage page;
    const TestPlayer& p = page.player();
    EXPECT_TRUE(p.IsTrackballDrag());
    EXPECT_FALSE(p.IsStarted() || p.IsMouseSeen() || p.IsLoadAborted() || p.IsJavaStart() || p.IsVersion1());
    EXPECT_TRUE(page.player().IsVisible());
    EXPECT_EQ(p.GetFrame(), 0);
    EXPECT_EQ(p.GetMouseButtons(), 0);
    EXPECT_EQ(p.GetWorld(), &page.world());
    EXPECT_NE(p.GetCursorBag(), nullptr);
    EXPECT_EQ(p.GetJavaEngine(), &page.engine());
}

// Two allocations with equal text tell a match by pointer from a match by text.
TEST(RvxBrowser, MessagesAreRemovedByTheirPointerOnly) {
    PlayerPage page;
    TestPlayer& p = page.player();
    char* first = strnew("same");
    char* second = strnew("same");
    p.AddMessage(first);
    p.AddMessage(second);
    p.AddMessage(nullptr);
    char stranger[] = "same";
    EXPECT_FALSE(p.RemoveMessage(stranger));
    EXPECT_FALSE(p.RemoveMessage(nullptr));
    // The newest first.
    EXPECT_EQ(p.FindMessage("same"), second);
    // Given a stored pointer, the search returns that very message, although a newer one has the
    // same text.
    EXPECT_EQ(p.FindMessage(first), first);
    EXPECT_TRUE(p.RemoveMessage(first));
    EXPECT_FALSE(p.RemoveMessage(first));
    // Removal gives the string back without freeing it, so the test must. The remaining count of 1
    // is the second string, which also shows that adding null stored nothing.
    delete[] first;
    EXPECT_EQ(p.GetMessageCount(), 1);
    // The player frees what is left.
}

struct AxisCase {
    const char* label;
    float spin[3];
    float axis[3];
};

class ResetRotation : public ::testing::TestWithParam<AxisCase> {};

// The 7 and 5 are markers: the first must arrive in the rotation matrix from the initial one, the
// second must be cleared. The scale becomes 2.0 x 0.75 = 1.5.
TEST_P(ResetRotation, StartsOverFromTheParameters) {
    const AxisCase& c = GetParam();
    const ClockScope clock(4000.0);
    PlayerPage page;
    TestPlayer& p = page.player();
    SWRawBrowseInfo& b = *p.GetBrowseInfo();
    std::memcpy(b.spinaxis, c.spin, sizeof b.spinaxis);
    b.spinspeed = 0.002f;
    b.resizefactor = 2.0f;
    b.initialrotationmatrix(0, 3) = 7.0f;
    b.translationmatrix(1, 3) = 5.0f;
    b.accumulatedrotation = 0.5f;
    p.ResetRotation();
    EXPECT_EQ(p.GetRotationTimeStamp(), 4000.0);
    EXPECT_FLOAT_EQ(b.rotationaxis.x, c.axis[0]);
    EXPECT_FLOAT_EQ(b.rotationaxis.y, c.axis[1]);
    EXPECT_FLOAT_EQ(b.rotationaxis.z, c.axis[2]);
    EXPECT_EQ(b.rotationspeed, 0.002f);
    EXPECT_EQ(b.scalefactor, 1.5f);
    EXPECT_EQ(b.rotationmatrix(0, 3), 7.0f);
    EXPECT_EQ(b.translationmatrix(1, 3), 0.0f);
    // What is left to turn is the preview's.
    EXPECT_EQ(b.accumulatedrotation, 0.5f);
}

// The expected axis is the spin axis divided by its length: (0, 3, 4) has length 5 and gives (0,
// 0.6, 0.8). In the last case the length, 3e38, fits a float but the squares do not, so they
// cannot be summed in float.
INSTANTIATE_TEST_SUITE_P(V1, ResetRotation,
                         ::testing::Values(AxisCase{"ThreeFourFive", {0, 3, 4}, {0, 0.6f, 0.8f}},
                                           AxisCase{"Negative", {-2, 0, 0}, {-1, 0, 0}},
                                           AxisCase{"ZeroLengthStaysZero", {0, 0, 0}, {0, 0, 0}},
                                           AxisCase{"LargeButFinite", {1.8e38f, 0, 2.4e38f}, {0.6f, 0, 0.8f}}),
                         NameByLabel());

TEST(RvxBrowser, RotateWorldTurnsVersion1WorldsByTheTimeSinceTheLastTurn) {
    const ClockScope clock(1000.0);
    PlayerPage page;
    TestPlayer& p = page.player();
    SWRawBrowseInfo& b = *p.GetBrowseInfo();
    p.ResetRotation();
    b.rotationspeed = 0.001f;
    g_now = 1250.0;
    p.RotateWorld();
    EXPECT_EQ(b.accumulatedrotation, 0.0f) << "a current world does not turn";
    p.EnableVersion1();
    b.rotationspeed = 0.001f;
    b.accumulatedrotation = 0.0f;
    g_now = 1500.0;
    // Moves the stamp to 1500, so the next turn covers 250 ms: 250 x 0.001 = 0.25 turns. The speed
    // is set again afterwards because the reset overwrites it with the spin speed.
    p.ResetRotation();
    b.rotationspeed = 0.001f;
    g_now = 1750.0;
    p.RotateWorld();
    EXPECT_FLOAT_EQ(b.accumulatedrotation, 0.25f);
    // Whole turns change nothing and are dropped.
    g_now = 2750.0;
    // 1000 ms x 0.001 adds exactly one turn, so 1.25 falls back to 0.25 while the stamp still
    // advances.
    p.RotateWorld();
    EXPECT_FLOAT_EQ(b.accumulatedrotation, 0.25f);
    EXPECT_EQ(p.GetRotationTimeStamp(), 2750.0);
    // A spin speed near the float range, for a long time, stays a finite part of a turn.
    b.rotationspeed = 3e35f;
    g_now = 1e9;
    // About 1e9 ms x 3e35 is 3e44 turns, beyond the float range, so whole turns must go before the
    // result is narrowed to float.
    p.RotateWorld();
    EXPECT_TRUE(std::isfinite(b.accumulatedrotation));
    EXPECT_LT(std::fabs(b.accumulatedrotation), 1.0f);
}

// Modes outside 1 to 5 fall back to cursor 1.
TEST(RvxBrowser, EachVersion1ModeHasItsCursor) {
    const struct {
        int32_t mode;
        int32_t cursor;
    } cases[] = {{1, 5}, {2, 6}, {3, 4}, {4, 7}, {5, 2}, {0, 1}, {6, 1}, {-1, 1}};
    for (const auto& c : cases) EXPECT_EQ(CRvxBrowser::V1CursorOf(c.mode), c.cursor) << c.mode;
    PlayerPage page;
    page.player().EnableVersion1();
    page.player().SetV1Cursor();
    EXPECT_EQ(page.player().bag().codes(), (std::vector<int32_t>{5, 5}));
}

}  // namespace
