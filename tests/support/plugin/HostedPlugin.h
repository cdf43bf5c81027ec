// Test-only run of the plug-in's own code, linked into the test, in the host browser on the
// display the environment names: a world file in a private folder, the host's log in a file, and
// the instance, player and world reached through the instance handle.
#pragma once

#include "platform/host/HostBrowser.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "support/fileformat/ByteWriter.h"
#include "support/TempDir.h"
#include "support/render/XTestDisplay.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tvxtest {

class HostedPlugin {
public:
    HostedPlugin() = default;
    // Ends the run before the folder goes.
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    // Set before start: the host delivers motion as hints, with the server's own pointer.
    bool motion_hints = false;
    // Set before start: the widget asks for all pointer motion, so that motion with no button
    // held reaches the plug-in's handler too.
    bool widget_motion_all = false;
    // Set before start: the host runs on a private X server of its own instead of the display
    // the environment names (a test that moves the server's pointer must not share it).
    bool headless = false;

    // Writes the world, then starts the host on it: the attributes after "src", a window of the
    // size given, the log in the folder. Answers the host's start code.
    int start(const Bytes& world, std::vector<tvx::host::Attribute> attributes = {}, int width = 64, int height = 48);
    // Turns the host's loop until the test holds (true) or the time is up (false).
    bool turn_until(const std::function<bool()>& test, int limit_ms = 5000);
    // Turns the loop until the plug-in's timer has ticked `count` more times.
    bool ticks(uint64_t count, int limit_ms = 5000);
    // Whether the world runs: the player started, no state pending, a frame drawn.
    bool running();
    // Turns the loop until the picture is frozen: ten ticks and a quarter of a second without a
    // frame.
    bool until_frozen(int limit_ms = 5000);

    tvx::host::HostBrowser& host() { return *host_; }
    // None once the instance is gone or forgotten.
    CUnixNSPluginInstance* instance();
    CUnixNSBrowser* player();
    // The world's file URL, which is the page's base URL.
    const std::string& url() const { return url_; }
    const std::string& folder() const { return dir_.path(); }
    // The log lines so far.
    std::vector<std::string> log() const;
    // The lines that start with the prefix.
    std::vector<std::string> log(const std::string& prefix) const;

private:
    TempDir dir_;
    std::string url_;
    std::string log_path_;
    tvx::host::HostLog log_;
    std::unique_ptr<tvx::host::HostBrowser> host_;
};

}  // namespace tvxtest

// Skips the current test without a display, as the display tests do (fails it when one is
// required); the host then uses the display named.
#define TVX_REQUIRE_HOST_DISPLAY()          \
    do {                                    \
        ::tvxtest::XTestDisplay probe;      \
        TVX_REQUIRE_X(probe);               \
    } while (0)
