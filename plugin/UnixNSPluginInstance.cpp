// The X11 instance's ownership of its player.
#include "plugin/UnixNSPluginInstance.h"

CUnixNSPluginInstance::~CUnixNSPluginInstance() {
    player_.reset();
    // Then the handler and the timer, so that nothing calls into the instance once it is gone.
    DetachFromX();
}

void CUnixNSPluginInstance::NewBrowser() {
    player_.reset();
    player_ = std::make_unique<CUnixNSBrowser>(this, GetTempPath(), GetJavaPath(), false);
}

void CUnixNSPluginInstance::DestroyBrowser() { player_.reset(); }
