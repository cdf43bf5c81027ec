// The X11 instance's ownership of its player.
#include "plugin/UnixNSPluginInstance.h"

CUnixNSPluginInstance::~CUnixNSPluginInstance() { player_.reset(); }

void CUnixNSPluginInstance::NewBrowser() {
    player_.reset();
    player_ = std::make_unique<CUnixNSBrowser>(this, GetTempPath(), GetJavaPath(), false);
}

void CUnixNSPluginInstance::DestroyBrowser() { player_.reset(); }
