// The X11 instance's window hand-over, its 5 ms timer and its event handler. Everything runs on
// the browser's GUI thread; the plug-in's own X requests run inside an error trap, so that an X
// error never ends the browser and the browser's own error handler stays in place.
#include "plugin/unix/UnixNSPluginInstance.h"

#include "platform/PluginApi.h"
#include "plugin/browser/BrowserFuncs.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "plugin/java/TextMailbox.h"
#include "plugin/unix/XtDisplays.h"
#include "render/surface/XErrorTrap.h"

#include <chrono>
#include <cstdio>

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>

void TvxXTimerFunction(void* instance, unsigned long*) {
    static_cast<CUnixNSPluginInstance*>(instance)->TimerFunction();
}

void TvxXEventHandler(Widget, void* instance, XEvent* event, char*) {
    static_cast<CUnixNSPluginInstance*>(instance)->EventHandler(event);
}

int16_t CUnixNSPluginInstance::SetNPWindow(NPWindow* window) {
    const auto* info = window ? static_cast<const NPXWindowInfo*>(window->ws_info) : nullptr;
    Display* display = info ? info->display : nullptr;
    // The toolkit ends the process when asked about a display it does not know (a host that
    // believes the plug-in wants XEmbed hands over a socket window of its own toolkit's display).
    // Such a window is refused and changes nothing: the timer, the handler and the window of an
    // earlier hand-over stay.
    if (display && !tvx::plugin::XtKnowsDisplay(display)) {
        std::fputs("Tarvex: window refused: its display is not one the X toolkit knows (an XEmbed socket?)\n",
                   stderr);
        std::fflush(stderr);
        return NPErr_Generic;
    }
    // A browser takes its window away as no window at all, as one without platform data or as one
    // without an X window; the page's element may be gone and its X window destroyed right after.
    if (!window || !info || !window->window) {
        take_window_away();
        return NPErr_None;
    }
    StopTimer();
    if (!display) return NPErr_None;
    const tvx::render::XErrorTrap trap(display);
    const auto xwindow = static_cast<Window>(reinterpret_cast<uintptr_t>(window->window));
    display_ = display;
    xwindow_ = xwindow;
    context_ = XtDisplayToApplicationContext(display);
    widget_ = XtWindowToWidget(display, xwindow);
    if (!widget_) return NPErr_None;
    CNSPluginInstance::SetNPWindow(window);
    if (detached_) return NPErr_None;
    StartTimer();
    // One handler per instance: a widget that no longer carries the window keeps no handler that
    // could call into the instance after it is gone.
    if (handlerwidget_ && handlerwidget_ != widget_) remove_event_handler();
    if (!handlerwidget_) {
        // Told when the browser destroys the widget, so that the handler is never removed from a
        // widget that no longer exists.
        XtAddCallback(widget_, XtNdestroyCallback, &widget_destroyed, this);
        handlerwidget_ = widget_;
    }
    // Installing it again for the same widget and instance only merges the mask.
    XtAddEventHandler(widget_, kEventMask, False, &TvxXEventHandler, this);
    return NPErr_None;
}

void CUnixNSPluginInstance::take_window_away() {
    StopTimer();
    display_ = nullptr;
    xwindow_ = 0;
    widget_ = nullptr;
    // The handler stays: a press while the window is away is taken as one while it is hidden,
    // and shows once a window is handed over again. An expose draws nothing meanwhile.
    ForgetNPWindow();
}

void CUnixNSPluginInstance::StartTimer() {
    if (detached_ || !context_) return;
    timer_ = XtAppAddTimeOut(context_, tvx::plugin::kTickMilliSecs, &TvxXTimerFunction, this);
}

void CUnixNSPluginInstance::StopTimer() {
    if (timer_ != 0) XtRemoveTimeOut(timer_);
    timer_ = 0;
}

void CUnixNSPluginInstance::remove_event_handler() {
    if (!handlerwidget_) return;
    // The toolkit selects the widget's events anew, on a window the browser may have destroyed
    // behind its back.
    const tvx::render::XErrorTrap trap(XtDisplay(handlerwidget_));
    XtRemoveEventHandler(handlerwidget_, kEventMask, False, &TvxXEventHandler, this);
    XtRemoveCallback(handlerwidget_, XtNdestroyCallback, &widget_destroyed, this);
    handlerwidget_ = nullptr;
}

void CUnixNSPluginInstance::widget_destroyed(Widget widget, void* instance, void*) {
    auto* self = static_cast<CUnixNSPluginInstance*>(instance);
    // Xt removes the widget's handlers with it.
    if (self->handlerwidget_ == widget) self->handlerwidget_ = nullptr;
    if (self->widget_ == widget) self->widget_ = nullptr;
}

void CUnixNSPluginInstance::DetachFromX() {
    detached_ = true;
    // No tick will serve what other threads ask from now on.
    DropBrowserRequests(true);
    remove_event_handler();
    StopTimer();
}

void CUnixNSPluginInstance::TimerFunction() {
    // Xt has dropped the timer that called: its id must never be removed again.
    timer_ = 0;
    NPN_GetJavaEnv();
    try {
        const tvx::render::XErrorTrap trap(display_);
        // Text a Java thread has posted is drawn here, on the thread that owns the displays.
        tvx::plugin::TheTextMailbox().serve(&tvx::plugin::DrawPostedText, nullptr);
        // What other threads asked of the browser is asked here, in order, before the frame step;
        // it needs no world bracket, so a Java thread holding the world does not hold it up.
        ServeBrowserRequests();
        // The tick waits only so long for the world bracket: a Java thread that holds it longer
        // makes this tick skip its state machine, frame and loader step (the loader waits for
        // the next tick), so that the browser's thread never stalls on Java.
        TvxPWorld* world = player_ ? player_->GetWorld() : nullptr;
        if (world && world->trygetviewobjcontrol(std::chrono::milliseconds(tvx::plugin::kTickBracketWaitMs))) {
            struct Release {
                TvxPWorld* world;
                ~Release() { world->releaseviewobjcontrol(); }
            } release{world};
            // A tick asks for no redraw: a frozen picture stays frozen until something changes.
            player_->HandleUpdate(false);
        } else if (player_ && !world) {
            player_->HandleUpdate(false);
        } else if (player_) {
            ++skippedticks_;
        }
    } catch (...) {
        // A tick passes nothing to the browser; the next one comes all the same.
    }
    StartTimer();
}

void CUnixNSPluginInstance::EventHandler(XEvent* event) {
    if (!event || !player_) return;
    try {
        switch (event->type) {
        case KeyPress:
            player_->HandleKeyDown(event);
            break;
        case KeyRelease:
            player_->HandleKeyUp(event);
            break;
        case ButtonPress:
            player_->HandleMouseDown(event);
            break;
        case ButtonRelease:
            player_->HandleMouseUp(event);
            break;
        case MotionNotify:
            player_->HandleAdjustCursor(event);
            break;
        case Expose: {
            // Without a window nothing is drawn until one is handed over again.
            if (!xwindow_) break;
            const tvx::render::XErrorTrap trap(display_);
            player_->HandleUpdate(true);
            break;
        }
        default:
            break;
        }
    } catch (...) {
        // An event passes nothing to the browser.
    }
}
