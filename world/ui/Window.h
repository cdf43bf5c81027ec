// A window of the world: the native window it draws into, its view and the camera it looks
// through.
#pragma once

#include "fileformat/List.h"
#include "fileformat/Text.h"
#include "nodes/MovableLink.h"
#include "world/ui/View.h"

#include <cstdint>
#include <memory>

class CTvx_Object;
class CTvx_Vector;
class CTvx_View;
class CTvx_WindowManagerX11;
class SWcameranode;
class SWworld;
struct Tvx_XWindow;

// A window's rectangle in pixels.
struct SWrect {
    int32_t top;
    int32_t bottom;
    int32_t left;
    int32_t right;
};

class SWwindow : public SWlistnode {
public:
    // The native window is not owned. The view is made from the same arguments.
    SWwindow(SWworld* world, Tvx_XWindow* window, bool stereo, int32_t flags);
    // The view always goes with the window, whether or not the native window is still set.
    ~SWwindow() override;

    // None until set, and none again once the camera node has been destroyed or removed.
    SWcameranode* getcamera() const;
    // Nothing for no camera. Otherwise the far clip plane follows the camera's far distance, the
    // manager switches to mode 1 when the camera brings stereo and to mode 0 when it takes it
    // away, and the change counter rises.
    void setcamera(SWcameranode* camera);
    // Drops the camera without a redraw request: the window draws with the identity frame.
    void clearcamera() { camera_.reset(); }
    // Forgets the view's size and gives it a fresh view. The manager keeps the native window it
    // was given when the view was made.
    void setwindowhandle(Tvx_XWindow* window);

    SWview* getswview() const { return view_.get(); }
    // The view's viewing parameters and window manager; none without them.
    CTvx_View* getview() const;
    CTvx_WindowManagerX11* getwindowsmanager() const;
    CTvx_Object* getobject() const { return object_; }
    void setobject(CTvx_Object* object) { object_ = object; }
    SWworld* getworld() const { return world_; }
    Tvx_XWindow* getwindowhandle() const { return window_; }
    const char* getname() const { return name_.get(); }
    void setname(const char* name) { name_ = tvx::copy_text(name); }
    bool isenabled() const { return enabled_; }
    void enable(bool on) { enabled_ = on; }
    void refresh() { ++changes_; }
    int32_t getchanges() const { return changes_; }
    // Takes one pending change request for the drawing step; false when none is pending.
    bool takechange() {
        if (changes_ <= 0) return false;
        --changes_;
        return true;
    }
    SWwindow* getnext() const { return static_cast<SWwindow*>(next); }
    // The native window decides the place; nothing to do.
    void setposition(int32_t, int32_t, int32_t, int32_t) {}
    // 0, 0 and the native window's width and height (0 x 0 without one).
    void getposition(int32_t* x, int32_t* y, int32_t* width, int32_t* height) const;
    void getrect(SWrect& rect) const;
    // The world point under the pixel (x, y) at the depth; nothing written when the native
    // window is missing or empty or the far clip distance is not above 0.
    void raycast(int32_t x, int32_t y, float depth, CTvx_Vector* point) const;

private:
    CTvx_Object* object_ = nullptr;
    tvx::Text name_;
    tvx::nodes::MovableLink camera_;
    bool enabled_ = true;
    Tvx_XWindow* window_;
    SWworld* world_;
    int32_t changes_ = 0;
    std::unique_ptr<SWview> view_;
};
