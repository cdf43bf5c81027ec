// The instance of the X11 build: it owns the player, which it builds once when it is made and
// anew for every replacing world stream.
#pragma once

#include "plugin/browser/NSPluginInstance.h"
#include "plugin/unix/UnixNSBrowser.h"

#include <memory>

struct _WidgetRec;
struct _XDisplay;
struct _XtAppStruct;
union _XEvent;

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

    // ---- X window, timer and events ----
    // Takes the browser's window: the player's native window, the 5 ms timer and the event
    // handler on the window's widget. A window taken away (none at all, one without platform data
    // or one without an X window) stops the timer and the drawing and forgets the window until
    // the next; one whose display or widget is missing leaves the instance without a timer until
    // the next. Answers 0, except for a window on a display the X toolkit does not know: that one
    // is refused with 1 and a line on standard error, and changes nothing.
    int16_t SetNPWindow(NPWindow* window) override;
    void StartTimer();
    void StopTimer();
    // One heartbeat: the Java environment asked for, the player's update, the timer armed again.
    void TimerFunction();
    // Key and expose events for the player; every failure stays here.
    void EventHandler(_XEvent* event);
    // For an instance the entry points forget: no tick or event reaches it from now on.
    void DetachFromX();
    // The events the handler asks for: key press and release, button press and release, button
    // motion and exposure; no plain pointer motion.
    static constexpr long kEventMask = 0xA00F;

    _XDisplay* GetXDisplay() const { return display_; }
    unsigned long GetXWindow() const { return xwindow_; }
    _WidgetRec* GetWidget() const { return widget_; }
    // The widget that carries the event handler, none when none does.
    _WidgetRec* GetHandlerWidget() const { return handlerwidget_; }
    bool HasTimer() const { return timer_ != 0; }
    // Ticks that skipped their world work because Java held the world bracket too long.
    uint64_t GetSkippedTicks() const { return skippedticks_; }

protected:
    std::unique_ptr<CUnixNSBrowser> player_;

private:
    // ---- X window, timer and events ----
    void remove_event_handler();
    // No timer, no X window, no window for the player; the native window record stays.
    void take_window_away();
    static void widget_destroyed(_WidgetRec* widget, void* instance, void* call_data);

    _XDisplay* display_ = nullptr;
    unsigned long xwindow_ = 0;
    _XtAppStruct* context_ = nullptr;
    _WidgetRec* widget_ = nullptr;
    _WidgetRec* handlerwidget_ = nullptr;
    unsigned long timer_ = 0;
    uint64_t skippedticks_ = 0;
    // Set once forgotten: nothing arms the timer or installs the handler again.
    bool detached_ = false;
};

// The Xt callbacks of an instance.
void TvxXTimerFunction(void* instance, unsigned long* id);
void TvxXEventHandler(_WidgetRec* widget, void* instance, _XEvent* event, char* continue_dispatch);
