// The instance's streams and its requests to the browser: the stream mode that tells a main
// world from a sub-world, the page's stream settings, the URLs that come back as streams, and the
// queue that keeps a request made off the viewer's thread for the next tick.
#include "plugin/browser/NSPluginInstance.h"

#include "plugin/browser/BrowserFuncs.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/browser/Maker.h"
#include "plugin/player/NSBrowser.h"
#include "plugin/browser/Strings.h"
#include "scene/Object.h"
#include "world/UrlCheck.h"

namespace {

// The frames a link opens in by default and a full-screen page replaces.
constexpr char kTargetSelf[] = "_self";
constexpr char kTargetTop[] = "_top";
// Where the upgrade page is on the maker's site.
constexpr char kUpgradePath[] = "/upgrade/index.html";

}  // namespace

int16_t CNSPluginInstance::SetNPWindow(NPWindow* window) {
    npwindow_ = window;
    if (CNSBrowser* player = GetNSBrowser()) player->SetNPWindow(window);
    return NPErr_None;
}

void CNSPluginInstance::ForgetNPWindow() {
    npwindow_ = nullptr;
    if (CNSBrowser* player = GetNSBrowser()) player->ForgetNPWindow();
}

int16_t CNSPluginInstance::NewStream(const char*, NPStream* stream, bool, uint16_t* stype) {
    if (stype) *stype = NPStreamType_Normal;
    // Streams are matched to requests by the mode and their order of arrival alone: a browser
    // may redirect, so a stream's URL need not be the one asked for.
    if (streammode_ == NSStreamMain || streammode_ == NSStreamReplacing || streammode_ == NSStreamSubWorld)
        streammode_ = NSStreamReplaceWorld;
    if (streammode_ == NSStreamReplaceWorld) {
        NewBrowser();
        // What the old world's threads asked and the tick has not yet served goes with it: its
        // sub-world requests would bring streams that the new world never scheduled.
        DropBrowserRequests(false);
        if (CNSBrowser* player = GetNSBrowser()) player->SetNPWindow(npwindow_);
    }
    if (streammode_ == NSStreamNone || streammode_ == NSStreamReplaceWorld) {
        SetBaseURL(stream ? stream->url : nullptr);
        ParseSettings();
        if (CNSBrowser* player = GetNSBrowser()) player->BeginMainStream(stream);
    } else if (streammode_ == NSStreamSubWorldRequested) {
        if (CNSBrowser* player = GetNSBrowser()) player->BeginSubWorldStream(stream);
    }
    if (streammode_ == NSStreamNone || streammode_ == NSStreamReplaceWorld || streammode_ == NSStreamSubWorldRequested)
        ++streammode_;
    return NPErr_None;
}

int32_t CNSPluginInstance::WriteReady(NPStream*) { return tvx::plugin::kWriteReadyBytes; }

int32_t CNSPluginInstance::Write(NPStream* stream, int32_t, int32_t length, void* buffer) {
    CNSBrowser* player = GetNSBrowser();
    if (!player || !buffer || length < 0) return -1;
    return player->SendStream(stream, static_cast<const char*>(buffer), length) ? length : -1;
}

int16_t CNSPluginInstance::DestroyStream(NPStream* stream, int16_t reason) {
    if (CNSBrowser* player = GetNSBrowser()) {
        if (reason == NPReason_Done)
            player->EndStream(stream);
        else
            player->AbortStream(stream);
    }
    return NPErr_None;
}

void CNSPluginInstance::Print(NPPrint* print) {
    if (print && print->mode == NPMode_FullPage) print->print.fullPrint.pluginPrinted = false;
}

void CNSPluginInstance::ParseSettings() {
    TvxPBrowser* player = GetBrowser();
    TvxPWorld* world = player ? player->GetWorld() : nullptr;
    if (!world) return;
    const NSEmbedParams& p = params_;
    world->SetUnrestrained(!p.frameskip, 30.0);
    // While loading, 0 (anti-aliasing when idle) draws at the normal level.
    world->windows().SetAntiAliasing(int16_t(p.antialiasing == 0 ? 1 : p.antialiasing));
    world->windows().SetAntiAliasingIdleTime(p.antialiasingdelay);
    if (CTvx_Object* root = world->getobj()) {
        if (p.pbcolorgiven) root->SetProgressColor(p.pbcolor);
        root->SetShowLoadProgressbar(!p.disablepb);
    }
}

// ---- requests ----
// Each request is checked where it is made; on the viewer's thread it is made at once, on any
// other it waits for the tick.

bool CNSPluginInstance::make_request(RequestKind kind, const char* text, const char* target) {
    switch (kind) {
    case RequestKind::ReplaceWorld:
    case RequestKind::SubWorld: {
        // The mode changes only now: it decides how the stream this request brings is taken.
        const int32_t previous = streammode_;
        streammode_ = kind == RequestKind::SubWorld ? NSStreamSubWorldRequested : NSStreamReplaceWorld;
        if (NPN_GetURL(npp_, text, nullptr) == NPErr_None) return true;
        streammode_ = previous;
        return false;
    }
    case RequestKind::Link:
        return NPN_GetURL(npp_, text, target) == NPErr_None;
    case RequestKind::StatusText:
        NPN_Status(npp_, text);
        return true;
    }
    return false;
}

bool CNSPluginInstance::defer(RequestKind kind, const char* text, const char* target) {
    try {
        BrowserRequest request{kind, tvx::copy_text(text), tvx::copy_text(target)};
        const std::lock_guard<std::mutex> hold(requestlock_);
        if (requestsclosed_ || requests_.size() >= tvx::plugin::kMaxDeferredBrowserRequests) return false;
        requests_.push_back(std::move(request));
        return true;
    } catch (...) {
        // Memory running short: the request is dropped.
        return false;
    }
}

bool CNSPluginInstance::ask(RequestKind kind, const char* text, const char* target) {
    return OnViewerThread() ? make_request(kind, text, target) : defer(kind, text, target);
}

void CNSPluginInstance::ServeBrowserRequests() {
    // A request that leads back here (a browser answering at once) leaves the rest to the next tick.
    if (inserve_ || !OnViewerThread()) return;
    {
        const std::lock_guard<std::mutex> hold(requestlock_);
        if (requests_.empty()) return;
        // The two vectors trade their storage, so serving allocates nothing once both have grown.
        serving_.clear();
        serving_.swap(requests_);
    }
    inserve_ = true;
    for (BrowserRequest& r : serving_) {
        try {
            make_request(r.kind, r.text.get(), r.target.get());
        } catch (...) {
            // One failing request leaves the others, and the tick, to go on.
        }
    }
    serving_.clear();
    inserve_ = false;
}

size_t CNSPluginInstance::WaitingBrowserRequests() const {
    const std::lock_guard<std::mutex> hold(requestlock_);
    return requests_.size();
}

void CNSPluginInstance::DropBrowserRequests(bool close) {
    std::vector<BrowserRequest> dropped;
    {
        const std::lock_guard<std::mutex> hold(requestlock_);
        dropped.swap(requests_);
        if (close) requestsclosed_ = true;
    }
}

void CNSPluginInstance::OpenTarvex(const char* url) {
    if (!tvx::world::IsUrlAllowed(GetBaseURL(), url, tvx::world::UrlRequest::kFetch)) return;
    ask(RequestKind::ReplaceWorld, url, nullptr);
}

bool CNSPluginInstance::OpenSubWorld(const char* url) {
    if (!tvx::world::IsUrlAllowed(GetBaseURL(), url, tvx::world::UrlRequest::kFetch)) return false;
    // Kept for the tick, the request counts as made: the scheduler waits for its stream.
    return ask(RequestKind::SubWorld, url, nullptr);
}

void CNSPluginInstance::OpenLink(const char* url, const char* target) {
    // Opened for the user: mailto: passes. A refused link changes nothing.
    if (!tvx::world::IsUrlAllowed(GetBaseURL(), url, tvx::world::UrlRequest::kLink)) return;
    // Without a target the browser would send the page back as a stream, which would replace the
    // world: a link without a target opens in the plug-in's own frame instead.
    const char* frame = target ? target : kTargetSelf;
    ask(RequestKind::Link, url, frame);
}

void CNSPluginInstance::OpenFullScreen(const char* url) {
    if (!tvx::world::IsUrlAllowed(GetBaseURL(), url, tvx::world::UrlRequest::kLink)) return;
    ask(RequestKind::Link, url, kTargetTop);
}

void CNSPluginInstance::GetUpgrade() {
    char page[tvx::plugin::kUpgradeUrlSize];
    my_snprintf(page, sizeof page, "%s%s", tvx::plugin::kMakerWebAddress, kUpgradePath);
    char url[tvx::plugin::kUpgradeUrlSize];
    my_snprintf(url, sizeof url, "%s?ver=%s&os=%s&browser=%s", page, GetShortVersionStr(), GetOSName(),
                GetBrowserName());
    OpenLink(url, kTargetTop);
}

void CNSPluginInstance::SetStatusText(const char* text) {
    ask(RequestKind::StatusText, text, nullptr);
}
