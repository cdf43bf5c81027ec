// The player's browser-interface layer: the window the browser handed over and the numbering of
// streams, so that only the current stream's bytes reach the loader.
#pragma once

#include "plugin/player/Browser.h"

#include <cstdint>

struct NPStream;
struct NPWindow;

class CNSBrowser : public TvxPBrowser {
public:
    using TvxPBrowser::TvxPBrowser;

    // Set up a stream: its pdata is 1 while it begins, then its id. A main stream's URL becomes
    // the world's base URL.
    void BeginMainStream(NPStream* stream);
    void BeginSubWorldStream(NPStream* stream);
    // False for a stream that is not the current one.
    bool SendStream(NPStream* stream, const char* data, int32_t length);
    // Both do nothing unless the stream is the current one.
    void EndStream(NPStream* stream);
    void AbortStream(NPStream* stream);
    // Only once the browser has handed over a window whose X window is not 0.
    void StepLoader() override;

    // Keeps the window (not owned), hands it to the native layer and forgets the cached window.
    void SetNPWindow(NPWindow* window);
    NPWindow* GetNPWindow() const { return npwindow_; }
    // The window was taken away: no frame is stepped or drawn and the loader waits until a
    // window is handed over again. The native window record stays.
    void ForgetNPWindow();
    // The native window record of a window; the X layer makes it.
    virtual void SetNativeWindow(const NPWindow* /*window*/) {}

    int32_t GetCurrentStreamID() const { return currentstreamid_; }
    // The id the next stream of any instance gets.
    static int32_t PeekNextStreamID() { return NextStreamID; }

private:
    bool is_current(const NPStream* stream) const;
    // Takes the next id of the process for the stream.
    void number(NPStream* stream);

    NPWindow* npwindow_ = nullptr;
    int32_t currentstreamid_ = 0;
    // Ids grow across every instance of the process and are never reused; 1 marks a stream
    // being set up.
    static int32_t NextStreamID;
};
