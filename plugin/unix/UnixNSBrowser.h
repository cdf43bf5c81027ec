// The player of the X11 build: it makes its world and cursor bag before its bases exist, owns
// the native window record the renderer draws into, and makes the loaders of both stream kinds.
#pragma once

#include "plugin/player/NSBrowser.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CTvx_Stream;
class TvxPPluginInstance;
struct Tvx_XWindow;
union _XEvent;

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

    // ---- X layer: native window, frame loop, keys, blit lock and clock ----
    // Counted by the Java natives from their own threads: while above 0 no frame is stepped.
    virtual void LockBlitterFromJava() { blitlock_.fetch_add(1); }
    virtual void UnlockBlitterFromJava() { blitlock_.fetch_sub(1); }
    virtual bool BlitterIsLockedFromJava() const { return blitlock_.load() > 0; }
    // A window with an X window makes or updates the record and the world's window on it (an
    // unchanged one touches nothing); a window without one deletes both.
    void SetNativeWindow(const NPWindow* window) override;
    // With `fullredraw` the current window draws again even when its picture is frozen; then the
    // frame loop and the loader's step.
    virtual void HandleUpdate(bool fullredraw);
    // X key events, read with Shift alone choosing the symbol, for the world's keyboard.
    virtual void HandleKeyDown(_XEvent* event);
    virtual void HandleKeyUp(_XEvent* event);
    // The frame loop of one tick: a pass per pending state of the player and one more for the
    // final code 0; nothing while the blit lock is held.
    virtual void StepRenderer();
    // Loading runs on the browser's thread: there is no loader thread to make, start or wait for.
    virtual void NewLoader(CTvx_Stream* /*stream*/) {}
    virtual void StartLoader() {}
    virtual void WaitForLoaderToTerminate() {}
    // The wall clock in milliseconds as a 32-bit count (it wraps after about 49.7 days).
    static double GetSysTimeMilliSecs();

    // ---- X pointer events ----
    // X buttons 1 to 3 as left, middle and right; presses and releases of any other button (the
    // wheel's among them) are dropped. A press first moves the pointer to its place without a
    // button. Times come from the wall clock; no modifier keys are passed. A button the player
    // holds that a press's or a motion's state shows up is released there first.
    virtual void HandleMouseDown(_XEvent* event);
    virtual void HandleMouseUp(_XEvent* event);
    // Motion, with or without a button: a move with the buttons the event's state holds. A motion
    // hint is a move to where the server says the pointer is now, with what it holds now.
    virtual void HandleAdjustCursor(_XEvent* event);

protected:
    // ---- native window ----
    std::unique_ptr<Tvx_XWindow> nativewindow_;
    // ---- X layer ----
    std::atomic<int32_t> blitlock_{0};

private:
    // ---- X pointer events ----
    // Releases, at x,y, the buttons the player holds that an X state word shows up.
    void release_buttons_up(unsigned int state, int32_t x, int32_t y, double time);

    // Deletes the world's window on the record, then the record.
    void delete_native_window();

    struct Parts;
    CUnixNSBrowser(TvxPPluginInstance* instance, Parts parts);
};
