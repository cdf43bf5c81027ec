// A window of the world: where it draws and the camera node it looks through.
#pragma once

#include "interact/List.h"
#include "interact/Text.h"
#include "world/MovableLink.h"

#include <cstdint>

class SWcameranode;
class SWworld;
struct Tvx_XWindow;

class SWwindow : public SWlistnode {
public:
    // The native window is not owned.
    SWwindow(SWworld* world, Tvx_XWindow* window, bool stereo, int32_t flags);

    // None until set, and none again once the camera node has been destroyed.
    SWcameranode* getcamera() const;
    // Nothing for no camera; a new camera raises the change counter.
    void setcamera(SWcameranode* camera);
    SWworld* getworld() const { return world_; }
    Tvx_XWindow* getwindowhandle() const { return window_; }
    const char* getname() const { return name_.get(); }
    void setname(const char* name) { name_ = tvx::interact::copy_text(name); }
    bool isenabled() const { return enabled_; }
    void enable(bool on) { enabled_ = on; }
    void refresh() { ++changes_; }
    int32_t getchanges() const { return changes_; }
    SWwindow* getnext() const { return static_cast<SWwindow*>(next); }

private:
    tvx::interact::Text name_;
    tvx::world::MovableLink camera_;
    bool enabled_ = true;
    Tvx_XWindow* window_;
    SWworld* world_;
    int32_t changes_ = 0;
};
