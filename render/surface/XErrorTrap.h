// A scoped X error trap: while it lives, errors of the requests made on its display since it began
// are recorded instead of reaching the process's handler, whose default ends the process (and
// which, inside a browser, is the browser's own). Errors of earlier requests, and of other
// displays, still go to the handler it replaced.
#pragma once

#include <X11/Xlib.h>

namespace tvx::render {

class XErrorTrap {
public:
    // Installs the trap's handler. Nothing is trapped without a display.
    explicit XErrorTrap(Display* display);
    // When a request was made inside the trap, waits for the server to answer it, so that its
    // errors have arrived; then restores the handler. Without one there is nothing to wait for.
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Whether an error has arrived; without `sync` only those Xlib has already read (every one
    // before the last reply), with it all of them.
    bool failed(bool sync = false);
    // The errors trapped so far, and the code of the last one (0 for none).
    int errors() const { return errors_; }
    int last_error_code() const { return last_code_; }

private:
    static int handle(Display* display, XErrorEvent* event);

    Display* display_;
    // The serial of the trap's first request: earlier ones are not its own.
    unsigned long first_serial_ = 0;
    XErrorHandler previous_ = nullptr;
    XErrorTrap* outer_ = nullptr;
    int errors_ = 0;
    int last_code_ = 0;
};

}  // namespace tvx::render
