// The X11 window manager's hand-over of the window record.
#include "render/display/WindowManagerX11.h"

#include "render/display/WindowHandlerX11.h"

CTvx_WindowManagerX11::~CTvx_WindowManagerX11() = default;

bool CTvx_WindowManagerX11::SetWindow(Tvx_XWindow* window) {
    if (handlers_.empty()) return false;
    for (auto& h : handlers_)
        if (auto* x11 = dynamic_cast<CTvx_WindowHandlerX11*>(h.get())) x11->SetWindow(window);
    return true;
}
