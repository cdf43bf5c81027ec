// The scoped X error trap.
#include "render/surface/XErrorTrap.h"

namespace tvx::render {

namespace {
// The innermost live trap. Xlib's handler is one for the whole process, and traps are made only
// on the thread that owns the connection.
XErrorTrap* active = nullptr;
}  // namespace

XErrorTrap::XErrorTrap(Display* display)
    : display_(display), previous_(XSetErrorHandler(&XErrorTrap::handle)), outer_(active) {
    active = this;
}

XErrorTrap::~XErrorTrap() {
    XSync(display_, False);
    active = outer_;
    XSetErrorHandler(previous_);
}

bool XErrorTrap::failed(bool sync) {
    if (sync) XSync(display_, False);
    return errors_ > 0;
}

int XErrorTrap::handle(Display* display, XErrorEvent* event) {
    for (XErrorTrap* trap = active; trap; trap = trap->outer_) {
        if (trap->display_ == display) {
            ++trap->errors_;
            return 0;
        }
    }
    // Not ours: the handler in force before the outermost trap decides.
    XErrorTrap* outermost = active;
    while (outermost && outermost->outer_) outermost = outermost->outer_;
    if (outermost && outermost->previous_) return outermost->previous_(display, event);
    return 0;
}

}  // namespace tvx::render
