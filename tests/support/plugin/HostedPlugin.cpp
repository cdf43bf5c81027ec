// Test-only run of the linked plug-in code in the host browser.
#include "support/plugin/HostedPlugin.h"

#include "plugin/browser/PluginEntry.h"
#include "plugin/player/HostWorld.h"

#include <chrono>
#include <fstream>
#include <sstream>

namespace tvxtest {

HostedPlugin::~HostedPlugin() {
    if (host_) host_->finish(tvx::host::kExitSuccess);
    host_.reset();
}

int HostedPlugin::start(const Bytes& world, std::vector<tvx::host::Attribute> attributes, int width, int height) {
    const std::string path = dir_.path() + "world.zo";
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size()));
    }
    url_ = "file://" + path;
    log_path_ = dir_.path() + "host.log";
    log_.open(log_path_);
    tvx::host::HostOptions o;
    o.src = path;
    o.url = url_;
    o.width = width;
    o.height = height;
    o.motion_hints = motion_hints;
    o.widget_motion_all = widget_motion_all;
    o.headless = headless;
    o.attributes.push_back({"src", path});
    for (auto& a : attributes) o.attributes.push_back(std::move(a));
    host_ = std::make_unique<tvx::host::HostBrowser>(std::move(o), log_);
    host_->use_linked_plugin({&NP_Initialize, &NP_Shutdown, &NP_GetValue, &NP_GetMIMEDescription});
    return host_->start();
}

bool HostedPlugin::turn_until(const std::function<bool()>& test, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!test()) {
        if (std::chrono::steady_clock::now() > end || !host_->turn()) return test();
    }
    return true;
}

bool HostedPlugin::ticks(uint64_t count, int limit_ms) {
    const uint64_t target = host_->ticks() + count;
    return turn_until([&] { return host_->ticks() >= target; }, limit_ms);
}

bool HostedPlugin::running() {
    CUnixNSBrowser* p = player();
    return p && p->IsStarted() && p->GetPendingStates() == 0 && p->GetFrame() > 0;
}

bool HostedPlugin::until_frozen(int limit_ms) {
    // Ticks bunch up on a loaded machine, so ten of them can pass inside one frame period of a
    // running world: a still picture must also stay still for a quarter of a second.
    constexpr auto kStill = std::chrono::milliseconds(250);
    return turn_until(
        [&] {
            CUnixNSBrowser* p = player();
            if (!p) return false;
            const int32_t before = p->GetFrame();
            const auto since = std::chrono::steady_clock::now();
            ticks(10);
            while (p->GetFrame() == before && std::chrono::steady_clock::now() - since < kStill)
                if (!host_->turn()) break;
            if (p->GetFrame() != before) return false;
            // A stall of the machine can also hold a picture still that is still on its way up the
            // anti-aliasing levels: a world that freezes its picture must say it has.
            const SWworld* w = p->GetWorld();
            return !w || !w->GetEnableRenderFreeze() || w->windows().isantialiasingfrozen(true, w->getsimulationstatus(), false);
        },
        limit_ms);
}

CUnixNSPluginInstance* HostedPlugin::instance() {
    return host_ ? tvx::plugin::InstanceOf(host_->instance()) : nullptr;
}

CUnixNSBrowser* HostedPlugin::player() {
    CUnixNSPluginInstance* i = instance();
    return i ? i->GetUnixBrowser() : nullptr;
}

std::vector<std::string> HostedPlugin::log() const {
    std::ifstream in(log_path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> HostedPlugin::log(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& l : log())
        if (l.rfind(prefix, 0) == 0) lines.push_back(l);
    return lines;
}

}  // namespace tvxtest
