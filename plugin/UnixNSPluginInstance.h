// The instance of the X11 build: it owns the player, which it builds once when it is made and
// anew for every replacing world stream.
#pragma once

#include "plugin/NSPluginInstance.h"
#include "plugin/UnixNSBrowser.h"

#include <memory>

class CUnixNSPluginInstance : public CNSPluginInstance {
public:
    using CNSPluginInstance::CNSPluginInstance;
    ~CUnixNSPluginInstance() override;

    // The old player, with its world, goes before the new one is made.
    void NewBrowser() override;
    TvxPBrowser* GetBrowser() override { return player_.get(); }
    CNSBrowser* GetNSBrowser() override { return player_.get(); }
    // Destroys the player: its sounds, its loader, its Java engine and its world with the world's
    // files. The first step of the instance's deletion, apart so that a failure in it can be
    // caught before the instance itself is deleted.
    virtual void DestroyBrowser();

    CUnixNSBrowser* GetUnixBrowser() const { return player_.get(); }

protected:
    std::unique_ptr<CUnixNSBrowser> player_;
};
