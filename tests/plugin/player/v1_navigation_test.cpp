// The player's own navigation of version-1 worlds: the modes the modifier bits choose and their
// cursors, rotate, spin, move and zoom worked out from the pointer's movement and speed, the
// press that stops a rotation, and the single link of the page.
#include "support/plugin/PlayerPage.h"
#include "support/render/RecordingWindowManager.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace tvxtest;
using tvx::anim::kMouseLeft;
using tvx::anim::kMouseNone;
using tvx::anim::SWmousebutton;

namespace {

using Codes = std::vector<int32_t>;
using Log = std::vector<std::string>;

double g_now = 0.0;
double test_clock() { return g_now; }

// A started version-1 player on the page "http://host/dir/page.html", with the page's LINK and
// TARGET when given, the rotation clock in the test's hands and, unless left out, a world
// window with a view.
struct V1Page {
    WindowManagerSeam seam;
    PlayerPage page;
    Tvx_XWindow record = window_record(64, 64);

    explicit V1Page(std::optional<std::string> link = std::nullopt, std::optional<std::string> target = std::nullopt,
                    bool with_window = true) {
        g_now = 1000.0;
        CRvxBrowser::SetMilliClock(test_clock);
        page.instance.SetBaseURL("http://host/dir/page.html");
        std::vector<const char*> names, values;
        if (link) names.push_back("LINK"), values.push_back(link->c_str());
        if (target) names.push_back("TARGET"), values.push_back(target->c_str());
        page.instance.ReadParams(int16_t(names.size()), names.data(), values.data());
        if (with_window) page.world().SetNativeWnd(&record, false, 7);
        player().EnableVersion1();
        page.world().StreamComplete();
        for (int i = 0; i < 10 && !player().IsStarted(); ++i) player().PreRenderWorld();
        EXPECT_TRUE(player().IsStarted());
        EXPECT_FALSE(player().IsMouseSeen());
        player().bag().natives.clear();
        page.instance.log.clear();
    }
    ~V1Page() { CRvxBrowser::SetMilliClock(nullptr); }

    TestPlayer& player() { return page.player(); }
    SWRawBrowseInfo& info() { return *player().GetBrowseInfo(); }
    // The pointer at rest at (100, 100) at 1000 ms, then moved with the buttons and modifiers.
    void drag(int32_t x, int32_t y, double time, int32_t held = kMouseLeft, char modifiers = 0) {
        player().SetMousePosition(100, 100, kMouseNone, modifiers, 1000.0);
        player().SetMousePosition(x, y, SWmousebutton(held), modifiers, time);
    }
};

// ---- modes ----

struct SwitchCase {
    const char* label;
    int32_t from;  // the mode before
    bool m0, m1, m2;
    int32_t mode;
    bool changed;
};

void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.label; }

class SwitchCursor : public testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchCursor, ChoosesTheModeOfTheModifierBits) {
    const SwitchCase& c = GetParam();
    V1Page s;
    ASSERT_EQ(s.player().GetV1DefaultMode(), RvxV1Rotate);
    // Move mode is reached with bits 0 and 1.
    if (c.from == RvxV1Move) {
        ASSERT_TRUE(s.player().SwitchCursor(true, true, false));
    }
    ASSERT_EQ(s.player().GetV1Mode(), c.from);
    EXPECT_EQ(s.player().SwitchCursor(c.m0, c.m1, c.m2), c.changed);
    EXPECT_EQ(s.player().GetV1Mode(), c.mode);
}

INSTANTIATE_TEST_SUITE_P(
    Player, SwitchCursor,
    testing::Values(SwitchCase{"NoneKeepsTheDefault", RvxV1Rotate, false, false, false, RvxV1Rotate, false},
                    SwitchCase{"FirstIsRotate", RvxV1Rotate, true, false, false, RvxV1Rotate, false},
                    SwitchCase{"FirstAndSecondAreMove", RvxV1Rotate, true, true, false, RvxV1Move, true},
                    SwitchCase{"SecondIsZoom", RvxV1Rotate, false, true, false, RvxV1Zoom, true},
                    SwitchCase{"ThirdIsSpin", RvxV1Rotate, false, false, true, RvxV1Spin, true},
                    SwitchCase{"FirstAndThirdKeepTheMode", RvxV1Move, true, false, true, RvxV1Move, false},
                    SwitchCase{"SecondAndThirdKeepTheMode", RvxV1Move, false, true, true, RvxV1Move, false},
                    SwitchCase{"AllThreeKeepTheMode", RvxV1Move, true, true, true, RvxV1Move, false},
                    SwitchCase{"NoneReturnsToTheDefault", RvxV1Move, false, false, false, RvxV1Rotate, true}),
    NameByLabel());

TEST(V1Cursor, TheFirstMoveShowsTheModeAndLaterOnlyChangesDo) {
    V1Page s;
    s.player().SetMousePosition(10, 10, kMouseNone, 0, 1000.0);
    EXPECT_TRUE(s.player().IsMouseSeen());
    s.player().SetMousePosition(11, 10, kMouseNone, 0, 1010.0);
    s.player().SetMousePosition(12, 10, kMouseNone, 4, 1020.0);  // spin
    s.player().SetMousePosition(13, 10, kMouseNone, 4, 1030.0);
    s.player().SetMousePosition(14, 10, kMouseNone, 2, 1040.0);  // zoom
    s.player().SetMousePosition(15, 10, kMouseNone, 3, 1050.0);  // move
    s.player().SetMousePosition(16, 10, kMouseNone, 0, 1060.0);  // back to rotate
    EXPECT_EQ(s.player().bag().codes(),
              (Codes{RvxCursorV1Rotate, RvxCursorV1Spin, RvxCursorV1Zoom, RvxCursorV1Move, RvxCursorV1Rotate}));
    for (const auto& n : s.player().bag().natives) EXPECT_TRUE(n.show);
}

TEST(V1Cursor, APressShowsTheModeItsBitsChoose) {
    V1Page s;
    s.player().SetMouseButtonDown(10, 10, kMouseLeft, 2, 1000.0);
    EXPECT_EQ(s.player().GetV1Mode(), RvxV1Zoom);
    EXPECT_EQ(s.player().bag().codes(), Codes{RvxCursorV1Zoom});
}

// ---- the modes' movements ----

// The pointer leaves (100, 100) at 1000 ms with the left button alone held.
struct MoveCase {
    const char* label;
    char modifiers;
    int32_t x, y;
    double time;
    // Expected browse state after the move.
    float axis[3];
    float speed;
    float tx, ty;  // translation elements (row 1, column 4) and (row 2, column 4)
    float scale;
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.label; }

class V1Move : public testing::TestWithParam<MoveCase> {};

// Before the move the axis is (0, 0, 0) (the page gives no AXIS), the speed 0.5 turns per ms (set here), the translation
// none and the scale factor 0.75 (the resize factor 1 x 0.75).
TEST_P(V1Move, SetsTheBrowseStateByTheMode) {
    const MoveCase& c = GetParam();
    V1Page s;
    s.info().rotationspeed = 0.5f;
    ASSERT_EQ(s.info().scalefactor, 0.75f);
    s.drag(c.x, c.y, c.time, kMouseLeft, c.modifiers);
    const SWRawBrowseInfo& b = s.info();
    EXPECT_NEAR(b.rotationaxis.x, c.axis[0], 1e-6f);
    EXPECT_NEAR(b.rotationaxis.y, c.axis[1], 1e-6f);
    EXPECT_NEAR(b.rotationaxis.z, c.axis[2], 1e-6f);
    EXPECT_NEAR(b.rotationspeed, c.speed, 1e-7f);
    EXPECT_NEAR(b.translationmatrix.GetValue(1, 4), c.tx, 1e-6f);
    EXPECT_NEAR(b.translationmatrix.GetValue(2, 4), c.ty, 1e-6f);
    EXPECT_NEAR(b.scalefactor, c.scale, 1e-6f);
}

// Rotate: dx = 100 - x, dy = 100 - y, v = d / elapsed; n = (-vx, vy, 1024) / |.|, the axis is
// (n.y, -n.x, 0) normalised and the speed 2 asin(|(n.y, -n.x)|) / pi.
// - to (97, 104) in 2 ms: v = (1.5, -2), |(n.y, -n.x)| = 2.5 / sqrt(1.5^2 + 2^2 + 1024^2), axis
//   (-2, 1.5) / 2.5 = (-0.8, 0.6), speed 2 asin(2.5 / 1024.0030517...) / pi = 0.0015542444.
// - to (400, 100) at the same time (counts as 1 ms): v = (-300, 0), axis (0, -1, 0), speed
//   2 asin(300 / sqrt(300^2 + 1024^2)) / pi = 0.1814326173.
// Spin: axis (0, 0, -1), speed vx / 1000. Move: -dx / 250 and +dy / 250. Zoom: 0.75 - dy / 500,
// never below 0.01.
INSTANTIATE_TEST_SUITE_P(
    Player, V1Move,
    testing::Values(
        MoveCase{"RotateSlowly", 0, 97, 104, 1002.0, {-0.8f, 0.6f, 0}, 0.0015542444f, 0, 0, 0.75f},
        MoveCase{"RotateFastInNoTime", 0, 400, 100, 1000.0, {0, -1, 0}, 0.1814326173f, 0, 0, 0.75f},
        MoveCase{"RotateWithTheFirstBit", 1, 97, 104, 1002.0, {-0.8f, 0.6f, 0}, 0.0015542444f, 0, 0, 0.75f},
        MoveCase{"RotateStandingStillStops", 0, 100, 100, 1010.0, {0, 0, 0}, 0.0f, 0, 0, 0.75f},
        MoveCase{"Spin", 4, 80, 130, 1004.0, {0, 0, -1}, 0.005f, 0, 0, 0.75f},
        MoveCase{"SpinBackInTimeCountsOneMillisecond", 4, 80, 100, 990.0, {0, 0, -1}, 0.02f, 0, 0, 0.75f},
        MoveCase{"Move", 3, 90, 125, 1010.0, {0, 0, 0}, 0.5f, -0.04f, -0.1f, 0.75f},
        MoveCase{"ZoomIn", 2, 100, 150, 1010.0, {0, 0, 0}, 0.5f, 0, 0, 0.85f},
        MoveCase{"ZoomOutStopsAtTheFloor", 2, 100, -400, 1010.0, {0, 0, 0}, 0.5f, 0, 0, 0.01f}),
    NameByLabel());

TEST(V1Move, MoveAndZoomNeedAWindowWithAView) {
    for (const char modifiers : {char(3), char(2)}) {
        SCOPED_TRACE(int(modifiers));
        V1Page s(std::nullopt, std::nullopt, false);
        s.drag(90, 150, 1010.0, kMouseLeft, modifiers);
        EXPECT_EQ(s.info().translationmatrix.GetValue(1, 4), 0.0f);
        EXPECT_EQ(s.info().translationmatrix.GetValue(2, 4), 0.0f);
        EXPECT_EQ(s.info().scalefactor, 0.75f);
    }
}

TEST(V1Move, OnlyTheLeftButtonAloneNavigates) {
    for (const int32_t held : {0, 1, 3, 4, 6}) {
        SCOPED_TRACE(held);
        V1Page s;
        s.info().rotationspeed = 0.5f;
        s.drag(97, 104, 1002.0, held);
        EXPECT_EQ(s.info().rotationspeed, 0.5f);
        EXPECT_EQ(s.info().rotationaxis.x, 0.0f);
        EXPECT_EQ(s.info().rotationaxis.y, 0.0f);
    }
}

// A left drag sets a rotation that goes on after the release until the next press stops it.
TEST(V1Rotation, GoesOnAfterTheReleaseUntilThePress) {
    V1Page s;
    s.drag(97, 104, 1002.0);
    const float speed = s.info().rotationspeed;
    ASSERT_NEAR(speed, 0.0015542444f, 1e-7f);
    s.player().SetMouseButtonUp(97, 104, kMouseLeft, 1003.0);
    EXPECT_EQ(s.info().rotationspeed, speed);
    // The stamp was set when the scene loaded, at 1000 ms.
    g_now = 1100.0;
    s.player().RotateWorld();
    EXPECT_NEAR(s.info().accumulatedrotation, 100.0 * 0.0015542444, 1e-6);
    s.player().SetMouseButtonDown(97, 104, kMouseLeft, 0, 1100.0);
    EXPECT_EQ(s.info().rotationspeed, 0.0f);
    const float turned = s.info().accumulatedrotation;
    g_now = 1200.0;
    s.player().RotateWorld();
    EXPECT_EQ(s.info().accumulatedrotation, turned);
}

TEST(V1Rotation, APressInMoveOrZoomModeKeepsTheRotation) {
    for (const char modifiers : {char(3), char(2)}) {
        SCOPED_TRACE(int(modifiers));
        V1Page s;
        s.info().rotationspeed = 0.25f;
        s.player().SetMouseButtonDown(10, 10, kMouseLeft, modifiers, 1000.0);
        EXPECT_EQ(s.info().rotationspeed, 0.25f);
    }
}

// ---- the page's link ----

TEST(V1Link, EveryPressOpensTheLinkInItsTarget) {
    struct Case {
        const char* label;
        std::optional<std::string> target;
        Log log;
    };
    const Case cases[] = {
        {"WithTarget", "_blank", {"link http://host/dir/docs/a.html _blank", "link http://host/dir/docs/a.html _blank"}},
        {"WithoutTarget", std::nullopt, {"link http://host/dir/docs/a.html _self", "link http://host/dir/docs/a.html _self"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        V1Page s("docs/a.html", c.target);
        s.info().rotationspeed = 0.5f;
        s.player().SetMouseButtonDown(10, 10, kMouseLeft, 0, 1000.0);
        s.player().SetMouseButtonDown(10, 10, kMouseLeft, 0, 1100.0);
        EXPECT_EQ(s.page.instance.log, c.log);
        EXPECT_EQ(s.info().rotationspeed, 0.5f) << "a link press stops nothing";
    }
}

TEST(V1Link, TheFirstMoveShowsThePointAndNoDragRotates) {
    V1Page s("docs/a.html");
    s.drag(97, 104, 1002.0);
    s.player().SetMousePosition(90, 110, kMouseLeft, 4, 1010.0);
    EXPECT_EQ(s.player().GetV1Mode(), RvxV1Link);
    EXPECT_EQ(s.player().bag().codes(), Codes{RvxCursorPoint});
    EXPECT_EQ(s.info().rotationspeed, 0.0f);
    s.player().SetMouseButtonUp(90, 110, kMouseLeft, 1020.0);
    EXPECT_EQ(s.player().GetV1Mode(), RvxV1Link);
}

TEST(V1Link, ALinkThatMayNotLeaveTheViewerIsNotOpened) {
    for (const char* link : {"javascript:alert(1)", "file:///etc/passwd"}) {
        SCOPED_TRACE(link);
        V1Page s(link);
        s.player().SetMouseButtonDown(10, 10, kMouseLeft, 0, 1000.0);
        EXPECT_EQ(s.page.instance.log, Log{});
    }
}

}  // namespace
