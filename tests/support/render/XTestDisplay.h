// An X connection for display tests: a non-fatal error handler, screens found by depth, mapped
// windows of a chosen visual, and pixel read-back. Tests skip when no display is named, unless
// TVX_REQUIRE_DISPLAY says one must be there (build.sh sets it once it has started servers):
// then a missing display, screen or visual fails the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "render/display/XWindow.h"

namespace tvxtest {

class XTestDisplay {
public:
    // Opens the display named by the environment variable (null without one) and installs an
    // error handler that counts errors instead of ending the process.
    explicit XTestDisplay(const char* variable = "DISPLAY");
    // The display that offers a 32-bit TrueColor visual: $TVX_DISPLAY_ARGB when set (build.sh
    // runs a server of its own for it), $DISPLAY otherwise.
    static const char* argb_variable();
    ~XTestDisplay();
    XTestDisplay(const XTestDisplay&) = delete;
    XTestDisplay& operator=(const XTestDisplay&) = delete;

    // Whether a display was named, and whether it could be opened.
    bool named() const { return named_; }
    const std::string& name() const { return name_; }
    bool ok() const { return display_ != nullptr; }
    Display* display() const { return display_; }

    // The first screen whose root window has `depth` bits, or -1.
    int screen_of_depth(int depth) const;
    // A mapped, synced top-level window at (0, 0) of the screen's root visual.
    Window create_window(int screen, int width, int height);
    // The same with a visual of the given depth and class, and a colormap of its own (made with
    // AllocAll when `writable`, for stores of chosen colours). Answers 0 when the screen has no
    // such visual.
    Window create_window(int screen, int width, int height, int depth, int visual_class, bool writable = false);
    // The colormap made for the last window that has its own.
    Colormap colormap() const { return colormap_; }
    void destroy_window(Window w);

    // While it lives, the server serves this connection alone and the window is on top of its
    // screen: test processes running side by side on one server put windows at the same place,
    // and without backing store a covered window reads back what covers it. Draw and read back
    // inside one hold.
    class Hold {
    public:
        Hold(Display* display, Window w);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Display* display_;
    };
    Hold hold(Window w) { return Hold(display_, w); }

    // Pixel values of the window read back after a sync.
    std::vector<unsigned long> read_pixels(Window w, int width, int height);
    // The record the front end would fill for the window.
    Tvx_XWindow record(Window w, int width, int height) const;

    // Errors reported since the last reset, and the code of the last one.
    static int errors();
    static int last_error_code();
    static void reset_errors();

    // Whether the environment says the display tests must not skip, and what it says was tried
    // to provide a display.
    static bool required();
    static std::string tried();

private:
    bool named_ = false;
    std::string name_;
    Display* display_ = nullptr;
    Colormap colormap_ = 0;
    std::vector<Window> windows_;
    std::vector<Colormap> colormaps_;
    XErrorHandler previous_ = nullptr;
};

}  // namespace tvxtest

// Skips the current test when no X server is named (fails it when one is required); fails it
// when the named one cannot be reached.
#define TVX_REQUIRE_X(d)                                                                                   \
    do {                                                                                                   \
        if (!(d).named()) {                                                                                \
            if (::tvxtest::XTestDisplay::required())                                                       \
                FAIL() << "no X display named, but one is required; " << ::tvxtest::XTestDisplay::tried(); \
            GTEST_SKIP() << "no X display (DISPLAY not set)";                                              \
        }                                                                                                  \
        ASSERT_TRUE((d).ok()) << "cannot open the X display " << (d).name() << "; "                        \
                              << ::tvxtest::XTestDisplay::tried();                                         \
    } while (0)

// Skips the current test when the server lacks what it needs (a screen or visual of some depth,
// a font), unless a display is required: the test servers are made to offer all of them.
#define TVX_REQUIRE_VISUAL(available, what)                                                               \
    do {                                                                                                  \
        if (!(available)) {                                                                               \
            if (::tvxtest::XTestDisplay::required())                                                      \
                FAIL() << "the X server offers " << (what) << ", but display tests are required to run; " \
                       << ::tvxtest::XTestDisplay::tried();                                               \
            GTEST_SKIP() << "the X server offers " << (what);                                             \
        }                                                                                                 \
    } while (0)
