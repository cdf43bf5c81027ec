// Stream numbering and the window hand-over of the player's browser-interface layer.
#include "plugin/player/NSBrowser.h"

#include "platform/PluginApi.h"
#include "plugin/browser/Loader.h"
#include "plugin/player/HostWorld.h"

#include <cstdint>

namespace {

constexpr intptr_t kStreamBeingSetUp = 1;

}  // namespace

int32_t CNSBrowser::NextStreamID = 2;

bool CNSBrowser::is_current(const NPStream* stream) const {
    return stream && currentstreamid_ != 0 && reinterpret_cast<intptr_t>(stream->pdata) == currentstreamid_;
}

void CNSBrowser::number(NPStream* stream) {
    // Ids are never reused: once they run out, a new stream gets 0, which is never current.
    currentstreamid_ = NextStreamID < INT32_MAX ? NextStreamID++ : 0;
    stream->pdata = reinterpret_cast<void*>(intptr_t(currentstreamid_));
}

void CNSBrowser::BeginMainStream(NPStream* stream) {
    if (!stream) return;
    stream->pdata = reinterpret_cast<void*>(kStreamBeingSetUp);
    if (TvxPWorld* world = GetWorld()) world->setbaseurl(stream->url);
    TvxPBrowser::BeginMainStream();
    // The length drives the progress bar while the world arrives; 0 is a length not known.
    if (TvxPLoader* loader = GetLoader(); loader && loader->GetUnpacker())
        loader->GetUnpacker()->SetStreamLength(stream->end);
    number(stream);
}

void CNSBrowser::BeginSubWorldStream(NPStream* stream) {
    if (!stream) return;
    stream->pdata = reinterpret_cast<void*>(kStreamBeingSetUp);
    TvxPBrowser::BeginSubWorldStream();
    number(stream);
}

bool CNSBrowser::SendStream(NPStream* stream, const char* data, int32_t length) {
    return is_current(stream) && TvxPBrowser::SendStream(data, length);
}

void CNSBrowser::EndStream(NPStream* stream) {
    if (is_current(stream)) TvxPBrowser::EndStream();
}

void CNSBrowser::AbortStream(NPStream* stream) {
    if (is_current(stream)) TvxPBrowser::AbortStream();
}

void CNSBrowser::StepLoader() {
    if (npwindow_ && npwindow_->window) TvxPBrowser::StepLoader();
}

void CNSBrowser::SetNPWindow(NPWindow* window) {
    SetNativeWindow(window);
    npwindow_ = window;
    InvalidateCurrentWindow();
}

void CNSBrowser::ForgetNPWindow() {
    npwindow_ = nullptr;
    InvalidateCurrentWindow();
}
