// The instance's streams and its requests to the browser: the stream mode that tells a main
// world from a sub-world, the page's stream settings, and the URLs that come back as streams.
#include "plugin/NSPluginInstance.h"

#include "plugin/BrowserFuncs.h"
#include "plugin/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/Maker.h"
#include "plugin/NSBrowser.h"
#include "plugin/Strings.h"
#include "scene/Object.h"
#include "world/UrlCheck.h"

// The window is kept as well as passed on, because a player made later for a replacing world has
// to be given it by NewStream.
int16_t CNSPluginInstance::SetNPWindow(NPWindow* window) {
    npwindow_ = window;
    if (CNSBrowser* player = GetNSBrowser()) player->SetNPWindow(window);
    return NPErr_None;
}

int16_t CNSPluginInstance::NewStream(const char*, NPStream* stream, bool, uint16_t* stype) {
    if (stype) *stype = NPStreamType_Normal;
    // Streams are matched to requests by the mode and their order of arrival alone: a browser
    // may redirect, so a stream's URL need not be the one asked for.
    if (streammode_ == NSStreamMain || streammode_ == NSStreamReplacing || streammode_ == NSStreamSubWorld)
        streammode_ = NSStreamReplaceWorld;
    // The new player comes before the settings below, which go to whichever player is current. It
    // has not seen the browser's window call, so the stored window is handed to it.
    if (streammode_ == NSStreamReplaceWorld) {
        NewBrowser();
        if (CNSBrowser* player = GetNSBrowser()) player->SetNPWindow(npwindow_);
    }
    if (streammode_ == NSStreamNone || streammode_ == NSStreamReplaceWorld) {
        // Only a main world moves the base URL, against which later requests are checked; a
        // sub-world's stream leaves it alone.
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

// A block is taken whole or refused: the answer is the full length or -1, and a negative answer
// makes the browser end the stream.
int32_t CNSPluginInstance::Write(NPStream* stream, int32_t, int32_t length, void* buffer) {
    CNSBrowser* player = GetNSBrowser();
    if (!player || !buffer || length < 0) return -1;
    return player->SendStream(stream, static_cast<const char*>(buffer), length) ? length : -1;
}

int16_t CNSPluginInstance::DestroyStream(NPStream* stream, int16_t reason) {
    if (CNSBrowser* player = GetNSBrowser()) {
        // Every other reason, a network error or the user's stop, drops the stream as incomplete.
        if (reason == NPReason_Done)
            player->EndStream(stream);
        else
            player->AbortStream(stream);
    }
    return NPErr_None;
}

void CNSPluginInstance::Print(NPPrint* print) {
    // False tells the browser to print the full page itself. An embedded print request is left
    // unanswered.
    if (print && print->mode == NPMode_FullPage) print->pluginPrinted = false;
}

// Applies to the current player's world, so it has to run again for each new player, as NewStream
// does.
void CNSPluginInstance::ParseSettings() {
    TvxPBrowser* player = GetBrowser();
    TvxPWorld* world = player ? player->GetWorld() : nullptr;
    if (!world) return;
    const NSEmbedParams& p = params_;
    world->SetUnrestrained(!p.frameskip, 30.0);
    // While loading, 0 (anti-aliasing when idle) draws at the normal level.
    world->SetAntiAliasing(int16_t(p.antialiasing == 0 ? 1 : p.antialiasing));
    world->SetAntiAliasingIdleTime(p.antialiasingdelay);
    if (CTvx_Object* root = world->getobj()) {
        if (p.pbcolorgiven) root->SetProgressColor(p.pbcolor);
        root->SetShowLoadProgressbar(!p.disablepb);
    }
}

// ---- requests ----

void CNSPluginInstance::OpenTarvex(const char* url) {
    if (!tvx::world::IsUrlAllowed(GetBaseURL(), url, tvx::world::UrlRequest::kFetch)) return;
    const int32_t previous = streammode_;
    // Set before the request, so the mode is right even if the browser opens the stream from
    // within the call. If the browser refuses, no stream will come and the earlier mode is put
    // back.
    streammode_ = NSStreamReplaceWorld;
    if (NPN_GetURL(npp_, url, nullptr) != NPErr_None) streammode_ = previous;
}

bool CNSPluginInstance::OpenSubWorld(const char* url) {
    if (!tvx::world::IsUrlAllowed(GetBaseURL(), url, tvx::world::UrlRequest::kFetch)) return false;
    const int32_t previous = streammode_;
    streammode_ = NSStreamSubWorldRequested;
    // True means only that the browser accepted the request; the mode then waits for NewStream.
    // The null target makes the browser deliver the data to the plug-in as a stream.
    if (NPN_GetURL(npp_, url, nullptr) == NPErr_None) return true;
    streammode_ = previous;
    return false;
}

void CNSPluginInstance::OpenLink(const char* url, const char* target) { NPN_GetURL(npp_, url, target); }

void CNSPluginInstance::OpenFullScreen(const char* url) { NPN_GetURL(npp_, url, "_top"); }

void CNSPluginInstance::GetUpgrade() {
    char page[256];
    my_snprintf(page, sizeof page, "%s/upgrade/index.html", tvx::plugin::kMakerWebAddress);
    char url[1024];
    my_snprintf(url, sizeof url, "%s?ver=%s&os=%s&browser=%s", page, GetShortVersionStr(), GetOSName(),
                GetBrowserName());
    // "_top" loads the page in place of the whole browser page, not just the frame holding the
    // plug-in.
    OpenLink(url, "_top");
}

void CNSPluginInstance::SetStatusText(const char* text) { NPN_Status(npp_, text); }
