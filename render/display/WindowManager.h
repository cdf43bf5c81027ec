// The window manager of one view: fans the view's requests out to its window handlers and sends
// the per-frame work to the current one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/display/WindowHandler.h"

class CTvx_WindowManager {
public:
    CTvx_WindowManager() = default;
    CTvx_WindowManager(const CTvx_WindowManager&) = delete;
    CTvx_WindowManager& operator=(const CTvx_WindowManager&) = delete;
    // Deletes every handler.
    virtual ~CTvx_WindowManager();

    // To every handler; false when there are none.
    virtual bool SetBackground(CTvx_Background* background);
    // To the current handler; false without one.
    virtual bool SetOutputRect(int32_t a, int32_t b, int32_t w, int32_t h, int32_t e);
    // The first handler that takes the size becomes current; the ones that refuse are set to 0 x 0.
    virtual bool SetRenderSize(int32_t w, int32_t h);
    virtual bool SetSuperSampling(int32_t sx, int32_t sy);
    // The per-frame work goes to the current handler; false (null) without one.
    virtual bool Blit();
    virtual bool Clear();
    virtual bool SetRedraw();
    virtual CTvx_RenderDevice* GetRenderDevice();
    virtual bool SetView(CTvx_View* view);
    virtual bool SceneBegin();
    virtual bool SceneEnd();
    virtual bool SetMode(int32_t mode);
    virtual bool SetDestination(int32_t destination);
    // To every handler; answers whether there is a current one.
    virtual bool SetStopAntiAlias(bool stop);
    // The current handler's; without one there is nothing left to refine (true).
    virtual bool GetAAMaxLevelReached();

    CTvx_WindowHandler* GetWindowHandler() const { return current_; }
    // Takes over the handler; the first one added becomes current.
    void AddWindowHandler(CTvx_WindowHandler* handler);
    int32_t GetWindowHandlerCount() const { return int32_t(handlers_.size()); }

protected:
    std::vector<std::unique_ptr<CTvx_WindowHandler>> handlers_;
    CTvx_WindowHandler* current_ = nullptr;
};
