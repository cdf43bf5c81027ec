// The player's frame step, its redraw request and its keys, on a loaded world drawn through the
// recording window manager (no X): frames counted only when one reached the screen, the visible
// flag and the no-draw step, the forced step through a frozen picture, and key reports queued in
// order with the held flags.
#include "plugin/player/Browser.h"
#include "support/world/ClickableWorld.h"
#include "support/world/EventStandIns.h"
#include "support/plugin/PlayerPage.h"
#include "support/render/RecordingWindowManager.h"
#include "interact/input/Keyboard.h"
#include "world/ui/Window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tvxtest;

namespace {

constexpr int kSize = 32;

// A page whose player shows a loaded clickable world in one window on its native record.
struct FramePage {
    TestClock clock{1000};
    WindowManagerSeam seam;
    PlayerPage page;
    Tvx_XWindow record = window_record(kSize, kSize);
    SWwindow* window = nullptr;

    FramePage() {
        window = page.world().SetNativeWnd(&record, false, 7);
        page.player().native = &record;
    }
    TestPlayer& player() { return page.player(); }
    TvxPWorld& world() { return page.world(); }
    bool load() { return load_as_front_end(world(), clickable_world()) == 0; }
    RecordingWindowManager& manager() { return *static_cast<RecordingWindowManager*>(window->getwindowsmanager()); }
    size_t blits() const { return seam.last() ? seam.last()->calls_of("Blit").size() : 0; }
};

TEST(PlayerFrame, AFrameCountsOnlyWhenItReachedTheScreen) {
    FramePage f;
    ASSERT_TRUE(f.load());
    struct Step {
        const char* what;
        bool visible, nodraw, drawn;
    };
    const Step steps[] = {
        {"visible", true, false, true},
        {"no drawing asked", true, true, false},
        {"hidden", false, false, false},
        {"hidden, no drawing asked", false, true, false},
        {"visible again", true, false, true},
    };
    int32_t frames = 0;
    for (const Step& s : steps) {
        f.player().set_visible(s.visible);
        // A forced step draws whenever drawing is allowed at all.
        const size_t before = f.blits();
        EXPECT_EQ(f.player().StepWorld(s.nodraw, true), s.drawn) << s.what;
        frames += s.drawn ? 1 : 0;
        EXPECT_EQ(f.player().GetFrame(), frames) << s.what;
        EXPECT_EQ(f.blits() - before, s.drawn ? 1u : 0u) << s.what;
    }
}

TEST(PlayerFrame, AFrozenPictureIsDrawnAgainOnlyWhenForcedOrAskedFor) {
    FramePage f;
    ASSERT_TRUE(f.load());
    f.world().windows().SetAntiAliasingIdleTime(0.0);
    f.world().setsimulationstatus(true, false);
    // A still picture: the idle time passes, the high level is reached and three more frames are
    // drawn, then it freezes.
    int drawn = 0;
    for (int i = 0; i < 20 && f.player().StepWorld(false, false); ++i) ++drawn;
    ASSERT_LT(drawn, 20) << "the picture never froze";
    ASSERT_TRUE(f.world().windows().getantialiasinghighreached());
    EXPECT_FALSE(f.player().StepWorld(false, false)) << "frozen";
    const int32_t frames = f.player().GetFrame();

    EXPECT_TRUE(f.player().StepWorld(false, true)) << "a forced step draws the frozen picture";
    EXPECT_FALSE(f.player().StepWorld(false, false));

    f.player().SetFullRedraw();
    EXPECT_EQ(f.window->getchanges(), 1);
    EXPECT_TRUE(f.player().StepWorld(false, false)) << "one requested redraw";
    EXPECT_EQ(f.window->getchanges(), 0);
    EXPECT_FALSE(f.player().StepWorld(false, false));
    EXPECT_EQ(f.player().GetFrame(), frames + 2);
}

TEST(PlayerFrame, TheRedrawRequestGoesToTheCurrentWindowOnly) {
    FramePage f;
    Tvx_XWindow other = window_record(kSize, kSize);
    SWwindow* second = f.world().SetNativeWnd(&other, false, 7);
    f.player().SetFullRedraw();
    f.player().SetFullRedraw();
    EXPECT_EQ(f.window->getchanges(), 2);
    EXPECT_EQ(second->getchanges(), 0);

    // Without a native window there is no current window, and nothing is asked.
    f.player().native = nullptr;
    f.player().InvalidateCurrentWindow();
    f.player().SetFullRedraw();
    EXPECT_EQ(f.window->getchanges(), 2);
    EXPECT_EQ(second->getchanges(), 0);
}

TEST(PlayerKeys, PressesAndReleasesAreQueuedInOrderWithTheHeldFlags) {
    PlayerPage page;
    CTvx_Keyboard keyboard;
    CTvx_Key* a = keyboard.Get(int32_t('a'));
    CTvx_Key* left = keyboard.Get(int32_t(261));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(left, nullptr);
    TestPlayer& p = page.player();

    p.SetKeyDown(a);
    EXPECT_TRUE(a->IsHeld());
    p.SetKeyDown(left);
    p.SetKeyUp(a);
    EXPECT_FALSE(a->IsHeld());
    EXPECT_TRUE(left->IsHeld());
    p.SetKeyDown(nullptr);
    p.SetKeyUp(nullptr);

    std::vector<std::pair<CTvx_Key*, uint8_t>> queued;
    CTvx_KeyQueue* q = page.world().events().getkeyqueue();
    for (CTvx_KeyQueueNode* n = q->GetFirst(); n; n = q->GetNext(n)) queued.emplace_back(n->key, n->action);
    const std::vector<std::pair<CTvx_Key*, uint8_t>> expected = {
        {a, tvx::interact::kKeyPressed}, {left, tvx::interact::kKeyPressed}, {a, tvx::interact::kKeyReleased}};
    EXPECT_EQ(queued, expected);
}

}  // namespace
