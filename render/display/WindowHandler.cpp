// The window handler's operations that every kind of handler shares.
#include "render/display/WindowHandler.h"

#include "render/device/RenderDevice.h"

bool CTvx_WindowHandler::SetSuperSampling(int32_t sx, int32_t sy) {
    CTvx_RenderDevice* device = GetRenderDevice();
    return device != nullptr && device->SetSuperSampling(sx, sy);
}

bool CTvx_WindowHandler::SetView(CTvx_View* view) {
    CTvx_RenderDevice* device = GetRenderDevice();
    if (device == nullptr) return false;
    device->SetView(view);
    return true;
}
