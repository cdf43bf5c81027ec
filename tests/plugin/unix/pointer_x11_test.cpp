// The X pointer events of the real plug-in, sent by the host browser on its private X server:
// a press on an object runs its click event, whose link reaches the browser after the frame;
// motion with and without a button; the wheel buttons, which count for nothing. Each runs twice:
// with events the host sends, and with the server's own pointer to a widget that asks for motion
// hints.
// Google Test before the X headers, whose None macro would rename its type.
#include <gtest/gtest.h>

#include "platform/host/HostBrowser.h"
#include "platform/host/HostLog.h"
#include "platform/host/HostOptions.h"
#include "support/world/PointerWorld.h"
#include "support/ScratchDir.h"
#include "support/world/StreamWorlds.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tvx::host::HostBrowser;
using tvx::host::HostLog;
using tvx::host::HostOptions;
using tvx::host::ScriptCommand;
using tvx::host::ScriptVerb;

// The page the world comes from: its links resolve against it.
constexpr const char* kWorldUrl = "http://host/dir/world.zo";
constexpr const char* kOnLink = "GetURL url=http://host/dir/on.html target=frame2";
constexpr const char* kWorldFileRequest = "GetURL url=http://host/dir/next.zo";
// Ticks after which the world has loaded and started: the first few load and start it.
constexpr uint64_t kStartTicks = 40;
// Ticks a press gets to come back as a request: the click is hit-tested in the next frame and
// its actions run in the frame after.
constexpr uint64_t kRequestTicks = 40;

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

ScriptCommand button(ScriptVerb verb, int b, int x, int y) {
    ScriptCommand c;
    c.verb = verb;
    c.button = b;
    c.x = x;
    c.y = y;
    return c;
}

ScriptCommand motion(int x, int y, unsigned held) {
    ScriptCommand c;
    c.verb = ScriptVerb::MovePointer;
    c.x = x;
    c.y = y;
    c.buttons = held;
    return c;
}

// The real plug-in in a 64 x 64 window of the host, showing the pointer world; the parameter
// asks the host for motion hints.
class PointerX11 : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { start(tvxtest::pointer_world()); }

    // Starts the host on the world with the page's extra attributes (NAME=VALUE), and turns until
    // the world has loaded and started.
    void start(const tvxtest::Bytes& bytes, const std::vector<std::string>& attributes = {}) {
        if (host_) host_->finish(tvx::host::kExitSuccess);
        host_.reset();
        log_path_ = dir_.file("log.txt");
        const std::string world = dir_.file("world.zo");
        std::ofstream(world, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::vector<std::string> args = {"tvxhost", std::string("--plugin=") + TVX_PLUGIN_PATH, "--headless",
                                         std::string("--url=") + kWorldUrl, "src=" + world, "width=64", "height=64"};
        if (GetParam()) args.push_back("--motion-hints");
        args.insert(args.end(), attributes.begin(), attributes.end());
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        options_ = HostOptions();
        const auto r = tvx::host::parse_command_line(int(argv.size()), argv.data(), options_);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_TRUE(log_.open(log_path_));
        host_ = std::make_unique<HostBrowser>(options_, log_);
        ASSERT_EQ(host_->start(), tvx::host::kExitSuccess);
        ASSERT_TRUE(turn_ticks(kStartTicks));
    }
    void TearDown() override {
        if (host_) host_->finish(tvx::host::kExitSuccess);
    }

    // Turns until that many more timer ticks have run; false when the run ended.
    bool turn_ticks(uint64_t ticks) {
        const uint64_t until = host_->ticks() + ticks;
        while (host_->ticks() < until)
            if (!host_->turn()) return false;
        return true;
    }
    // Turns until a log line starts with the prefix, for at most `ticks` ticks.
    bool turn_until(const std::string& prefix, uint64_t ticks) {
        const uint64_t until = host_->ticks() + ticks;
        while (host_->ticks() < until) {
            if (!host_->turn()) return false;
            if (count_prefix(lines(), prefix) > 0) return true;
        }
        return false;
    }
    void send(const ScriptCommand& c) { host_->run_command(c); }
    std::vector<std::string> lines() const { return read_lines(log_path_); }

    tvxtest::ScratchDir dir_;
    std::string log_path_;
    HostOptions options_;
    HostLog log_;
    std::unique_ptr<HostBrowser> host_;
};

TEST_P(PointerX11, ALeftClickOnTheObjectOpensItsLinkAfterTheFrame) {
    send(button(ScriptVerb::PressButton, 1, tvxtest::kOnX, tvxtest::kOnY));
    send(button(ScriptVerb::ReleaseButton, 1, tvxtest::kOnX, tvxtest::kOnY));
    ASSERT_TRUE(turn_until(kOnLink, kRequestTicks));
    ASSERT_TRUE(turn_ticks(10));
    EXPECT_EQ(count_prefix(lines(), "GetURL"), 1) << "one click, one request";
}

// X button 3 is the right button, whose event on the object asks for a world file.
TEST_P(PointerX11, TheThirdButtonIsTheRightOne) {
    send(button(ScriptVerb::PressButton, 3, tvxtest::kOnX, tvxtest::kOnY));
    send(button(ScriptVerb::ReleaseButton, 3, tvxtest::kOnX, tvxtest::kOnY));
    ASSERT_TRUE(turn_until(kWorldFileRequest, kRequestTicks));
    EXPECT_EQ(count_prefix(lines(), kOnLink), 0);
}

// The wheel's notches are presses and releases of buttons 4 and 5 (and 6 and 7 sideways): they
// click nothing and leave no button held, so the next real left press counts.
TEST_P(PointerX11, WheelButtonsClickNothingAndHoldNothing) {
    for (const int b : {4, 5, 6, 7}) {
        send(button(ScriptVerb::PressButton, b, tvxtest::kOnX, tvxtest::kOnY));
        send(button(ScriptVerb::ReleaseButton, b, tvxtest::kOnX, tvxtest::kOnY));
    }
    // A notch pressed and never released.
    send(button(ScriptVerb::PressButton, 4, tvxtest::kOnX, tvxtest::kOnY));
    ASSERT_TRUE(turn_ticks(kRequestTicks));
    EXPECT_EQ(count_prefix(lines(), "GetURL"), 0);
    send(button(ScriptVerb::PressButton, 1, tvxtest::kOnX, tvxtest::kOnY));
    send(button(ScriptVerb::ReleaseButton, 1, tvxtest::kOnX, tvxtest::kOnY));
    EXPECT_TRUE(turn_until(kOnLink, kRequestTicks));
}

// A press beside the object and a drag onto it end with a release there, which queues no click;
// the motion on the way, with or without a button, asks for nothing either. A press after it
// counts.
TEST_P(PointerX11, MotionWithAndWithoutAButtonAsksForNothing) {
    send(motion(tvxtest::kOnX, tvxtest::kOnY, 0));
    send(button(ScriptVerb::PressButton, 1, tvxtest::kEmptyX, tvxtest::kEmptyY));
    send(motion(20, 20, Button1Mask));
    send(motion(tvxtest::kOnX, tvxtest::kOnY, Button1Mask));
    send(button(ScriptVerb::ReleaseButton, 1, tvxtest::kOnX, tvxtest::kOnY));
    send(motion(tvxtest::kOffX, tvxtest::kOffY, 0));
    ASSERT_TRUE(turn_ticks(kRequestTicks));
    EXPECT_EQ(count_prefix(lines(), "GetURL"), 0);
    send(button(ScriptVerb::PressButton, 1, tvxtest::kOnX, tvxtest::kOnY));
    send(button(ScriptVerb::ReleaseButton, 1, tvxtest::kOnX, tvxtest::kOnY));
    EXPECT_TRUE(turn_until(kOnLink, kRequestTicks));
}

// A version-1 world has no events: the page's LINK opens on every press, in TARGET or the same
// frame, made absolute against the page.
class PointerX11Version1 : public PointerX11 {
protected:
    void SetUp() override {}

    // Two clicks with the page's attributes: each asks for the request.
    void two_clicks_ask_for(const std::vector<std::string>& attributes, const std::string& request) {
        start(tvxtest::version1_stream_world(), attributes);
        for (int i = 0; i < 2; ++i) {
            send(button(ScriptVerb::PressButton, 1, 10, 10));
            send(button(ScriptVerb::ReleaseButton, 1, 10, 10));
        }
        ASSERT_TRUE(turn_ticks(10));
        EXPECT_EQ(count_prefix(lines(), request), 2);
        EXPECT_EQ(count_prefix(lines(), "GetURL"), 2);
    }
};

TEST_P(PointerX11Version1, EveryPressOpensThePagesLinkInTheSameFrame) {
    two_clicks_ask_for({"LINK=docs/a.html"}, "GetURL url=http://host/dir/docs/a.html target=_self");
}

TEST_P(PointerX11Version1, EveryPressOpensThePagesLinkInItsTarget) {
    two_clicks_ask_for({"LINK=docs/a.html", "TARGET=_blank"}, "GetURL url=http://host/dir/docs/a.html target=_blank");
}

std::string delivery_name(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "MotionHints" : "PlainMotion";
}

INSTANTIATE_TEST_SUITE_P(Delivery, PointerX11, ::testing::Values(false, true), delivery_name);
INSTANTIATE_TEST_SUITE_P(Delivery, PointerX11Version1, ::testing::Values(false, true), delivery_name);

}  // namespace
