// The browser window as the renderer sees it: filled by the viewer front end, read by the X11
// window handler on every blit.
#pragma once

#include <cstdint>

struct _XDisplay;

struct Tvx_XWindow {
    int32_t height;
    int32_t width;
    _XDisplay* display;
    unsigned long window;  // the X window id
};
