// The player's requests as the browser receives them (the host's log), and the page's embed
// parameters that act outside version 1, given as the host's attributes and observed in the world
// before and after its load has finished.
#include <gtest/gtest.h>

#include "plugin/player/HostWorld.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "render/overlay/StretchItem.h"
#include "scene/Object.h"
#include "support/world/ClickableWorld.h"
#include "support/plugin/HostedPlugin.h"
#include "support/OutputCapture.h"
#include "support/TestNames.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace tvxtest;

namespace {


TEST(HostRequests, LinksFullScreenPagesAndTheUpgradePageReachTheBrowser) {
    TVX_REQUIRE_HOST_DISPLAY();
    HostedPlugin h;
    ASSERT_EQ(h.start(clickable_world()), tvx::host::kExitSuccess);
    ASSERT_TRUE(h.turn_until([&] { return h.running(); }));
    CUnixNSBrowser* player = h.player();
    // Resolved URLs are built again from their parts, and "//" is written only before a net
    // location: the empty one of "file:///..." leaves "file:/...".
    const std::string folder = "file:" + h.folder();
    const size_t before = h.log("GetURL").size();

    OutputCapture err(OutputCapture::kStderr);
    player->OpenLink("page.html", "frame2");
    player->OpenLink("sub/page.html#top", nullptr);
    player->OpenLink("javascript:alert(1)", "_self");
    player->OpenLink("mailto:someone@example.test", "_blank");
    player->OpenFullScreen("full.html");
    player->OpenFullScreen("mailto:someone@example.test");
    player->OpenFullScreen("gopher://example.test/");
    h.instance()->GetUpgrade();
    const std::string refusals = err.take();

    std::vector<std::string> lines = h.log("GetURL");
    lines.erase(lines.begin(), lines.begin() + std::ptrdiff_t(before));
    const std::vector<std::string> expected = {
        // Relative to the stream's URL; the target as given.
        "GetURL url=" + folder + "page.html target=frame2",
        // No target: the plug-in's own frame, never a stream.
        "GetURL url=" + folder + "sub/page.html#top target=_self",
        "GetURL url=mailto:someone@example.test target=_blank",
        "GetURL url=" + folder + "full.html target=_top",
        "GetURL url=mailto:someone@example.test target=_top",
        "GetURL url=http://www.tarvex.example/upgrade/index.html?ver=5.2&os=linux&browser=netscape target=_top",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(refusals, "Tarvex: link refused\nTarvex: link refused\n");
}

// The page's settings as the world shows them.
struct Seen {
    bool fixed = false;
    double fixedstep = 0;
    int16_t aa = 1;
    double idle = 500;
    uint32_t progress = 0xFFFFFF;
    bool bar = true;
};

struct ParamCase {
    const char* label;
    std::vector<tvx::host::Attribute> attributes;
    bool fixed;
    int16_t aa_loading;  // while the world loads
    int16_t aa_loaded;   // after the load-finished step
    double idle;
    uint32_t progress;
    bool bar;
};

void PrintTo(const ParamCase& c, std::ostream* out) { *out << c.label; }

const ParamCase kParamCases[] = {
    {"Defaults", {}, false, 1, 1, 500.0, 0xFFFFFF, true},
    {"FrameSkipOff", {{"FRAMESKIP", "0"}}, true, 1, 1, 500.0, 0xFFFFFF, true},
    {"FrameSkipNotANumber", {{"FRAMESKIP", "abc"}}, true, 1, 1, 500.0, 0xFFFFFF, true},
    {"FrameSkipOn", {{"FRAMESKIP", "1"}}, false, 1, 1, 500.0, 0xFFFFFF, true},
    {"FrameSkipWithoutValue", {{"FRAMESKIP", std::nullopt}}, false, 1, 1, 500.0, 0xFFFFFF, true},
    {"AntiAliasingIdle", {{"ANTIALIASING", "0"}}, false, 1, 0, 500.0, 0xFFFFFF, true},
    {"AntiAliasingHigh", {{"ANTIALIASING", "2"}}, false, 2, 2, 500.0, 0xFFFFFF, true},
    {"AntiAliasingThreeKeepsTheDefault", {{"ANTIALIASING", "3"}}, false, 1, 1, 500.0, 0xFFFFFF, true},
    {"AntiAliasingMinusOneKeepsTheDefault", {{"ANTIALIASING", "-1"}}, false, 1, 1, 500.0, 0xFFFFFF, true},
    {"IdleTime", {{"ANTIALIASINGDELAY", "250"}}, false, 1, 1, 250.0, 0xFFFFFF, true},
    {"NegativeIdleTimeIsZero", {{"ANTIALIASINGDELAY", "-5"}}, false, 1, 1, 0.0, 0xFFFFFF, true},
    {"ProgressColour", {{"PBCOLOR", "FF8000"}}, false, 1, 1, 500.0, 0xFF8000, true},
    {"ProgressBarHidden", {{"DISABLEPB", "1"}}, false, 1, 1, 500.0, 0xFFFFFF, false},
    {"NamesInAnyCase", {{"frameSkip", "0"}, {"AntiAliasingDelay", "100"}}, true, 1, 1, 100.0, 0xFFFFFF, true},
    {"TheLaterOfTwoWins", {{"ANTIALIASINGDELAY", "100"}, {"ANTIALIASINGDELAY", "200"}}, false, 1, 1, 200.0,
     0xFFFFFF, true},
    // Cut to 100 characters before it is compared, it matches nothing.
    {"ANameLongerThan100Characters", {{"FRAMESKIP" + std::string(95, 'X'), "0"}}, false, 1, 1, 500.0, 0xFFFFFF,
     true},
};

Seen seen(HostedPlugin& h) {
    Seen s;
    TvxPWorld* world = h.player()->GetWorld();
    s.fixed = world->GetUnrestrained();
    s.fixedstep = world->getfixedstep();
    s.aa = world->windows().GetAntiAliasing();
    s.idle = world->windows().GetAntiAliasingIdleTime();
    s.progress = tvx::render::stretch_item_of(world->getobj()->GetProgressItem())->GetColor();
    s.bar = world->getobj()->GetShowLoadProgressbar();
    return s;
}

class EmbedParamsEndToEnd : public ::testing::TestWithParam<ParamCase> {};

TEST_P(EmbedParamsEndToEnd, ReachTheWorld) {
    TVX_REQUIRE_HOST_DISPLAY();
    const ParamCase& c = GetParam();
    HostedPlugin h;
    ASSERT_EQ(h.start(clickable_world(), c.attributes), tvx::host::kExitSuccess);
    // The settings are applied when the stream begins, before the first byte.
    ASSERT_TRUE(h.turn_until([&] { return !h.log("newstream").empty(); }));
    Seen s = seen(h);
    EXPECT_EQ(s.fixed, c.fixed);
    // Fixed-rate time steps 1000 / 30 ms per frame.
    if (c.fixed) {
        EXPECT_NEAR(s.fixedstep, 1000.0 / 30.0, 1e-9);
    }
    EXPECT_EQ(s.aa, c.aa_loading) << "while loading";
    EXPECT_EQ(s.idle, c.idle);
    EXPECT_EQ(s.progress, 0xFF000000u | c.progress);
    EXPECT_EQ(s.bar, c.bar);

    ASSERT_TRUE(h.turn_until([&] { return h.running(); }));
    EXPECT_EQ(h.player()->GetWorld()->windows().GetAntiAliasing(), c.aa_loaded) << "after the load-finished step";
}

INSTANTIATE_TEST_SUITE_P(Attributes, EmbedParamsEndToEnd, ::testing::ValuesIn(kParamCases), NameByLabel{});

}  // namespace
