// World windows: the camera a window looks through.
#include "world/Window.h"

#include "world/CameraNode.h"

SWwindow::SWwindow(SWworld* world, Tvx_XWindow* window, bool, int32_t) : window_(window), world_(world) {}

SWcameranode* SWwindow::getcamera() const { return static_cast<SWcameranode*>(camera_.get()); }

void SWwindow::setcamera(SWcameranode* camera) {
    if (!camera) return;
    camera_.set(camera);
    ++changes_;
}
