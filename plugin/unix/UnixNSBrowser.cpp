// Construction, destruction and the loader factories of the X11 player.
#include "plugin/unix/UnixNSBrowser.h"

#include "media/Sound.h"
#include "plugin/player/HostWorld.h"
#include "plugin/browser/Loader.h"
#include "plugin/unix/UnixCursorBag.h"
#include "render/display/XWindow.h"

// The world and the cursor bag exist before the bases, which take them over. The world learns
// its player's address now; it calls nothing on it until the player is whole.
struct CUnixNSBrowser::Parts {
    std::unique_ptr<TvxPWorld> world;
    std::unique_ptr<CRvxCursorBag> cursorbag;
};

CUnixNSBrowser::CUnixNSBrowser(TvxPPluginInstance* instance, const char* temppath, const char* javapath, bool focus)
    : CUnixNSBrowser(instance, Parts{std::make_unique<TvxPWorld>(this, temppath, javapath),
                                     std::make_unique<CUnixCursorBag>(focus)}) {}

CUnixNSBrowser::CUnixNSBrowser(TvxPPluginInstance* instance, Parts parts)
    : CNSBrowser(instance, std::move(parts.cursorbag), std::move(parts.world)) {}

CUnixNSBrowser::~CUnixNSBrowser() {
    // The world's window points at the record: it goes first.
    delete_native_window();
    if (TvxPWorld* world = GetWorld(); world && world->getsounds()) world->getsounds()->Vacuum();
}

std::unique_ptr<TvxPLoader> CUnixNSBrowser::NewMainLoader() {
    return std::make_unique<TvxPLoaderSingleThreaded>(*this, std::make_unique<TvxPWorldUnpacker>(*this));
}

std::unique_ptr<TvxPLoader> CUnixNSBrowser::NewSubWorldLoader() {
    return std::make_unique<TvxPLoaderSingleThreaded>(*this, std::make_unique<TvxPSubWorldUnpacker>(*this));
}
