// The window manager of the X11 build: hands the browser's window record to its handlers.
#pragma once

#include "render/display/WindowManager.h"
#include "render/display/XWindow.h"

class CTvx_WindowManagerX11 : public CTvx_WindowManager {
public:
    CTvx_WindowManagerX11() = default;
    ~CTvx_WindowManagerX11() override;

    // Every X11 handler takes the record; false without handlers.
    bool SetWindow(Tvx_XWindow* window);
};
