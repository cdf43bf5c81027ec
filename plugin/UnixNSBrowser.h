// The player of the X11 build: it makes its world and cursor bag before its bases exist, owns
// the native window record the renderer draws into, and makes the loaders of both stream kinds.
#pragma once

#include "plugin/NSBrowser.h"

#include <memory>

class TvxPPluginInstance;
struct Tvx_XWindow;

class CUnixNSBrowser : public CNSBrowser {
public:
    // Makes the world with the two paths (none for none), then the cursor bag with the focus
    // flag, then the bases, which take an engine from the Java machine.
    CUnixNSBrowser(TvxPPluginInstance* instance, const char* temppath, const char* javapath, bool focus);
    // Frees the native window record, stops and removes the world's sounds, then the bases.
    ~CUnixNSBrowser() override;

    std::unique_ptr<TvxPLoader> NewMainLoader() override;
    std::unique_ptr<TvxPLoader> NewSubWorldLoader() override;
    Tvx_XWindow* GetNativeWindow() override { return nativewindow_.get(); }

protected:
    // ---- native window ----
    std::unique_ptr<Tvx_XWindow> nativewindow_;

private:
    struct Parts;
    CUnixNSBrowser(TvxPPluginInstance* instance, Parts parts);
};
