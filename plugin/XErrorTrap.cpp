// The scoped X error trap of the plug-in's requests.
#include "plugin/XErrorTrap.h"

#include <X11/Xlib.h>

namespace {

// The innermost live trap. X errors are delivered on the thread that talks to the server, which
// for the plug-in is the browser's GUI thread alone.
CTvx_XErrorTrap* g_innermost = nullptr;

int trap_handler(Display* display, XErrorEvent* event) {
    CTvx_XErrorTrap::AnyHandler saved = nullptr;
    if (CTvx_XErrorTrap::Take(display, event->serial, event->error_code, saved)) return 0;
    const auto previous = reinterpret_cast<XErrorHandler>(saved);
    if (previous && previous != &trap_handler) return previous(display, event);
    return 0;
}

}  // namespace

CTvx_XErrorTrap::CTvx_XErrorTrap(_XDisplay* display) : display_(display) {
    if (!display_) return;
    first_serial_ = NextRequest(display_);
    outer_ = g_innermost;
    g_innermost = this;
    saved_ = reinterpret_cast<AnyHandler>(XSetErrorHandler(&trap_handler));
}

CTvx_XErrorTrap::~CTvx_XErrorTrap() {
    if (!display_) return;
    XSync(display_, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(saved_));
    g_innermost = outer_;
}

int32_t CTvx_XErrorTrap::Sync() {
    if (display_) XSync(display_, False);
    return errors_;
}

bool CTvx_XErrorTrap::Take(_XDisplay* display, unsigned long serial, int32_t code, AnyHandler& saved) {
    for (CTvx_XErrorTrap* trap = g_innermost; trap; trap = trap->outer_) {
        // Serials only grow on one connection: a request from before the trap began is someone
        // else's, and so is one on another display.
        if (display == trap->display_ && serial >= trap->first_serial_) {
            ++trap->errors_;
            trap->lasterror_ = code;
            return true;
        }
        saved = trap->saved_;
    }
    return false;
}
