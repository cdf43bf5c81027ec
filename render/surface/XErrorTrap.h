// A scoped X error trap: while it lives, errors of its display are recorded instead of reaching
// the process's handler, whose default ends the process.
#pragma once

#include <X11/Xlib.h>

namespace tvx::render {

class XErrorTrap {
public:
    // Installs the trap's handler; errors of other displays still go to the handler it replaces.
    explicit XErrorTrap(Display* display);
    // Waits for the server to answer every request made so far, then restores the handler.
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Whether an error has arrived; without `sync` only those Xlib has already read (every one
    // before the last reply), with it all of them.
    bool failed(bool sync = false);

private:
    static int handle(Display* display, XErrorEvent* event);

    Display* display_;
    XErrorHandler previous_;
    XErrorTrap* outer_;
    int errors_ = 0;
};

}  // namespace tvx::render
