// A scoped trap for the X errors of the plug-in's own requests: while it lives, an error of a
// request made on its display since it began is counted instead of reaching the browser's handler,
// which may end the process; every other error still goes to the handler that was installed.
#pragma once

#include <cstdint>

struct _XDisplay;

class CTvx_XErrorTrap {
public:
    // Installs the trap's handler, keeping the current one. Nothing is trapped without a display.
    explicit CTvx_XErrorTrap(_XDisplay* display);
    // Syncs with the server, so that the errors of the trapped requests have arrived, then puts the
    // kept handler back.
    ~CTvx_XErrorTrap();
    CTvx_XErrorTrap(const CTvx_XErrorTrap&) = delete;
    CTvx_XErrorTrap& operator=(const CTvx_XErrorTrap&) = delete;

    // Syncs and answers the number of errors trapped so far.
    int32_t Sync();
    int32_t GetErrorCount() const { return errors_; }
    // The error code of the last trapped error (0 for none).
    int32_t GetLastErrorCode() const { return lasterror_; }

    // For the trap's X error handler: whether the innermost trap, or one around it, takes an
    // error of that request; when none does, `saved` is the handler the outermost trap kept.
    using AnyHandler = void (*)();
    static bool Take(_XDisplay* display, unsigned long serial, int32_t code, AnyHandler& saved);

private:
    _XDisplay* display_;
    unsigned long first_serial_ = 0;
    // The handler installed before the trap (an X error handler, kept untyped so that this header
    // needs no Xlib).
    AnyHandler saved_ = nullptr;
    // Traps nest: the handler asks the innermost one, which passes on what is not its own.
    CTvx_XErrorTrap* outer_ = nullptr;
    int32_t errors_ = 0;
    int32_t lasterror_ = 0;
};
