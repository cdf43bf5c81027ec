// A window handler binds one render device to one output window; the window manager sends it the
// view's requests and the per-frame work.
#pragma once

#include <cstdint>

class CTvx_Background;
class CTvx_RenderDevice;
class CTvx_View;

class CTvx_WindowHandler {
public:
    CTvx_WindowHandler() = default;
    CTvx_WindowHandler(const CTvx_WindowHandler&) = delete;
    CTvx_WindowHandler& operator=(const CTvx_WindowHandler&) = delete;
    virtual ~CTvx_WindowHandler() = default;

    virtual CTvx_RenderDevice* GetRenderDevice() = 0;
    // The handler owns the device from then on.
    virtual bool SetRenderDevice(CTvx_RenderDevice* device) = 0;
    virtual bool SetBackground(CTvx_Background* background) = 0;
    virtual bool SceneBegin() = 0;
    virtual bool SceneEnd() = 0;
    virtual bool Clear() = 0;
    virtual bool Blit() = 0;
    virtual bool SetOutputRect(int32_t a, int32_t b, int32_t w, int32_t h, int32_t e) = 0;
    virtual bool SetRenderSize(int32_t w, int32_t h) = 0;
    // The device's; false without one.
    virtual bool SetSuperSampling(int32_t sx, int32_t sy);
    // The render size.
    virtual int32_t GetWidth() { return width_; }
    virtual int32_t GetHeight() { return height_; }
    // Hands the view to the device; false without one.
    virtual bool SetView(CTvx_View* view);
    virtual bool SetRedraw() { return true; }
    virtual bool SetMode(int32_t mode) = 0;
    virtual bool SetDestination(int32_t destination) = 0;
    virtual bool SetStopAntiAlias(bool stop) {
        stop_anti_alias_ = stop;
        return true;
    }
    virtual bool GetAAMaxLevelReached() { return true; }

protected:
    int32_t output_rect_[5] = {};
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool stop_anti_alias_ = false;
};
