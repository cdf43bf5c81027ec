// The scoped X error trap.
#include "render/surface/XErrorTrap.h"

namespace tvx::render {

namespace {
// The innermost live trap. Xlib's handler is one for the whole process, and traps are made only
// on the thread that owns the connection.
XErrorTrap* active = nullptr;
}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
    if (!display_) return;
    first_serial_ = NextRequest(display_);
    previous_ = XSetErrorHandler(&XErrorTrap::handle);
    outer_ = active;
    active = this;
}

XErrorTrap::~XErrorTrap() {
    if (!display_) return;
    // A frame that sent nothing costs no round trip to the server.
    if (NextRequest(display_) != first_serial_) XSync(display_, False);
    active = outer_;
    XSetErrorHandler(previous_);
}

bool XErrorTrap::failed(bool sync) {
    if (sync && display_) XSync(display_, False);
    return errors_ > 0;
}

int XErrorTrap::handle(Display* display, XErrorEvent* event) {
    XErrorTrap* outermost = nullptr;
    for (XErrorTrap* trap = active; trap; trap = trap->outer_) {
        // Serials only grow on one connection.
        if (trap->display_ == display && event->serial >= trap->first_serial_) {
            ++trap->errors_;
            trap->last_code_ = event->error_code;
            return 0;
        }
        outermost = trap;
    }
    // Not ours: the handler in force before the outermost trap decides.
    if (outermost && outermost->previous_ && outermost->previous_ != &XErrorTrap::handle)
        return outermost->previous_(display, event);
    return 0;
}

}  // namespace tvx::render
