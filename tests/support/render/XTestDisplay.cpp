// The display tests' X connection: error counting, windows of chosen visuals, read-back.
#include "support/render/XTestDisplay.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace tvxtest {

namespace {

// Holds an X connection for tests together with the windows and colormaps made on it, which the
// destructor releases. Xlib reports request errors asynchronously, through one handler per
// process, so the counters are global and shared by all connections. Most operations end in XSync,
// which waits until the server has handled the requests, so that their errors are counted before
// the call returns.
int g_errors = 0;
int g_last_code = 0;

int count_error(Display*, XErrorEvent* event) {
    ++g_errors;
    g_last_code = event->error_code;
    return 0;
}

}  // namespace

XTestDisplay::XTestDisplay(const char* variable) {
    const char* name = std::getenv(variable);
    if (name == nullptr || *name == '\0') return;
    // Set before connecting, so that a display that is named but unreachable can be told from none
    // being named.
    named_ = true;
    name_ = std::string(name) + " ($" + variable + ")";
    // The server resets when its last client leaves and refuses connections meanwhile; tests run
    // one process after another, so a refused first attempt is retried for a while.
    for (int attempt = 0; attempt < 40 && display_ == nullptr; ++attempt) {
        display_ = XOpenDisplay(name);
        if (display_ == nullptr) usleep(50000);
    }
    // Replaced only once a connection exists, matching the destructor, which returns early without
    // one and restores nothing.
    if (display_ != nullptr) previous_ = XSetErrorHandler(count_error);
    reset_errors();
}

XTestDisplay::~XTestDisplay() {
    if (display_ == nullptr) return;
    for (Window w : windows_) XDestroyWindow(display_, w);
    for (Colormap c : colormaps_) XFreeColormap(display_, c);
    // Errors from the destroy and free requests must arrive while the counting handler is still
    // installed; the default one would end the process.
    XSync(display_, False);
    XCloseDisplay(display_);
    XSetErrorHandler(previous_);
}

int XTestDisplay::screen_of_depth(int depth) const {
    for (int s = 0; s < ScreenCount(display_); ++s)
        if (DefaultDepth(display_, s) == depth) return s;
    return -1;
}

Window XTestDisplay::create_window(int screen, int width, int height) {
    Window w = XCreateSimpleWindow(display_, RootWindow(display_, screen), 0, 0, unsigned(width), unsigned(height), 0,
                                   BlackPixel(display_, screen), BlackPixel(display_, screen));
    windows_.push_back(w);
    XMapWindow(display_, w);
    XSync(display_, False);
    return w;
}

Window XTestDisplay::create_window(int screen, int width, int height, int depth, int visual_class, bool writable) {
    XVisualInfo info;
    if (XMatchVisualInfo(display_, screen, depth, visual_class, &info) == 0) return 0;
    // AllocAll is valid only for visual classes with writable colormaps, such as PseudoColor or
    // DirectColor; others answer BadMatch.
    colormap_ = XCreateColormap(display_, RootWindow(display_, screen), info.visual, writable ? AllocAll : AllocNone);
    colormaps_.push_back(colormap_);
    XSetWindowAttributes a;
    a.colormap = colormap_;
    // A window whose depth differs from its parent's cannot inherit the parent's border, so
    // without an explicit border pixel the creation fails with BadMatch.
    a.border_pixel = 0;
    a.background_pixel = 0;
    Window w = XCreateWindow(display_, RootWindow(display_, screen), 0, 0, unsigned(width), unsigned(height), 0, depth,
                             InputOutput, info.visual, CWColormap | CWBorderPixel | CWBackPixel, &a);
    windows_.push_back(w);
    XMapWindow(display_, w);
    XSync(display_, False);
    return w;
}

void XTestDisplay::destroy_window(Window w) {
    XDestroyWindow(display_, w);
    XSync(display_, False);
    // Forgetting the window keeps the destructor from destroying it a second time. A colormap made
    // for it stays until then.
    windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end());
}

XTestDisplay::Hold::Hold(Display* display, Window w) : display_(display) {
    XGrabServer(display_);
    XRaiseWindow(display_, w);
    // On return the grab and the raise have both taken effect at the server.
    XSync(display_, False);
}

XTestDisplay::Hold::~Hold() {
    XUngrabServer(display_);
    // The ungrab would otherwise sit in the output buffer and keep other clients blocked.
    XSync(display_, False);
}

std::vector<unsigned long> XTestDisplay::read_pixels(Window w, int width, int height) {
    XSync(display_, False);
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display_, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    // A failed read, for instance of an unmapped window, gives an empty vector. Otherwise pixel
    // (x, y) is at y * width + x.
    if (image == nullptr) return pixels;
    pixels.reserve(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// The record takes the height before the width.
Tvx_XWindow XTestDisplay::record(Window w, int width, int height) const {
    return Tvx_XWindow{height, width, display_, w};
}

const char* XTestDisplay::argb_variable() {
    const char* argb = std::getenv("TVX_DISPLAY_ARGB");
    return argb != nullptr && *argb != '\0' ? "TVX_DISPLAY_ARGB" : "DISPLAY";
}

bool XTestDisplay::required() {
    const char* flag = std::getenv("TVX_REQUIRE_DISPLAY");
    // Unset, empty and "0" mean not required; any other text, even "false", means required.
    return flag != nullptr && *flag != '\0' && std::string(flag) != "0";
}

std::string XTestDisplay::tried() {
    const char* tried = std::getenv("TVX_DISPLAY_TRIED");
    if (tried != nullptr && *tried != '\0') return tried;
    return "no server was started for the tests (TVX_DISPLAY_TRIED not set; build.sh starts Xvfb when it is installed)";
}

int XTestDisplay::errors() { return g_errors; }
int XTestDisplay::last_error_code() { return g_last_code; }
void XTestDisplay::reset_errors() {
    g_errors = 0;
    g_last_code = 0;
}

}  // namespace tvxtest
