// The X11 instance's ownership of its player.
#include "plugin/unix/UnixNSPluginInstance.h"

#include "plugin/java/InstanceTable.h"

CUnixNSPluginInstance::~CUnixNSPluginInstance() {
    // A Java thread still stepping the world while the player goes asks the browser for nothing.
    DropBrowserRequests(true);
    player_.reset();
    // Then the handler and the timer, so that nothing calls into the instance once it is gone.
    DetachFromX();
}

void CUnixNSPluginInstance::NewBrowser() {
    // No native may be inside while the old player and world go and the new ones come.
    const tvx::plugin::natives::ClosedGate closed(GetJavaHandle());
    player_.reset();
    player_ = std::make_unique<CUnixNSBrowser>(this, GetTempPath(), GetJavaPath(), false);
}

void CUnixNSPluginInstance::DestroyBrowser() { player_.reset(); }
