// Camera nodes: construction and the field-of-view check.
#include "world/CameraNode.h"

using namespace tvx::world;

SWcameranode::SWcameranode() : SWmovable(uint8_t(kNodeMovable | kNodeCamera)) {}

void SWcameranode::setfov(float v) {
    if (v >= 0.0f && v <= 3.1415927f) fov_ = v;
}
