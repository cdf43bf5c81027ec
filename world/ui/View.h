// The view of a world window: the viewing parameters and the window manager that renders and
// blits for one native window.
#pragma once

#include <cstdint>
#include <memory>

class CTvx_View;
class CTvx_WindowManagerX11;
struct Tvx_XWindow;

class SWview {
public:
    // Asks the engine root for a window manager with `flags` (none without bit 0: the view is kept
    // and everything that needs a manager skips it), then sets the device's time to 0 and
    // supersampling to 1 x 1 and hands over the native window and the view, in that order. The
    // boolean is not used.
    SWview(Tvx_XWindow* window, bool stereo, int32_t flags);
    virtual ~SWview();
    SWview(const SWview&) = delete;
    SWview& operator=(const SWview&) = delete;

    // With both sizes above 0 and either different from the stored ones or `force`: stores them,
    // sets the plane size to (width / m, height / m) with m the larger of the two, gives the
    // manager the render size and answers true. Otherwise false, nothing changed.
    bool Resize(int32_t width, int32_t height, bool force);
    // Forgets the size and hands the manager a fresh view before the old one goes.
    void renew();

    int32_t getwidth() const { return width_; }
    int32_t getheight() const { return height_; }
    CTvx_View* getview() const { return view_.get(); }
    CTvx_WindowManagerX11* getwindowsmanager() const { return manager_.get(); }

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::unique_ptr<CTvx_View> view_;
    // Declared after the view, so it goes first: its device still points at the view.
    std::unique_ptr<CTvx_WindowManagerX11> manager_;
};
