// Test-only window manager: an X11 window manager without handlers that owns a real software
// render device and records every request a world makes of it; a seam that makes the engine root
// hand these out; and native window records with a size and no display.
#pragma once

#include "render/device/RenderDeviceSoft.h"
#include "render/display/WindowManagerX11.h"
#include "render/display/XWindow.h"
#include "render/engineroot/Tarvex.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace tvxtest {

// One request: its name and arguments (a and b for numbers, p for a pointer; unused ones 0).
struct WindowManagerCall {
    const char* op;
    int32_t a = 0;
    int32_t b = 0;
    const void* p = nullptr;
    bool operator==(const WindowManagerCall& other) const;
};
void PrintTo(const WindowManagerCall& call, std::ostream* out);

class RecordingWindowManager : public CTvx_WindowManagerX11 {
public:
    // The device is initialised and has no size until SetRenderSize.
    RecordingWindowManager();
    ~RecordingWindowManager() override;

    // Each request is recorded, then goes to the device where the device has one.
    bool Clear() override;
    bool SetDestination(int32_t destination) override;
    // Answers false, and leaves the device alone, while scene_begin_fails is set.
    bool SceneBegin() override;
    bool SceneEnd() override;
    bool Blit() override;
    bool SetMode(int32_t mode) override;
    bool SetSuperSampling(int32_t sx, int32_t sy) override;
    bool SetRedraw() override;
    bool SetBackground(CTvx_Background* background) override;
    bool SetRenderSize(int32_t w, int32_t h) override;
    bool SetView(CTvx_View* view) override;
    CTvx_RenderDevice* GetRenderDevice() override { return device_.get(); }

    CTvx_RenderDeviceSoft& device() { return *device_; }
    // The calls of one name, in order.
    std::vector<WindowManagerCall> calls_of(const char* op) const;
    // The last supersampling asked for (1 x 1 before any).
    int32_t supersampling_x() const { return supersampling_x_; }
    int32_t supersampling_y() const { return supersampling_y_; }

    bool scene_begin_fails = false;
    // With recording off the calls still reach the device, but nothing is kept.
    bool recording = true;
    std::vector<WindowManagerCall> calls;

private:
    void record(const char* op, int32_t a = 0, int32_t b = 0, const void* p = nullptr);

    std::unique_ptr<CTvx_RenderDeviceSoft> device_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t supersampling_x_ = 1;
    int32_t supersampling_y_ = 1;
};

// While it lives, every window manager the engine root makes is a RecordingWindowManager that
// this seam lists (one seam at a time). Managers leave the list when they are destroyed.
class WindowManagerSeam {
public:
    WindowManagerSeam();
    ~WindowManagerSeam();
    WindowManagerSeam(const WindowManagerSeam&) = delete;
    WindowManagerSeam& operator=(const WindowManagerSeam&) = delete;

    // The managers made and not yet destroyed, oldest first.
    const std::vector<RecordingWindowManager*>& live() const { return live_; }
    RecordingWindowManager* last() const { return live_.empty() ? nullptr : live_.back(); }
    int32_t made() const { return made_; }
    int32_t destroyed() const { return destroyed_; }

private:
    friend class RecordingWindowManager;
    static CTvx_WindowManagerX11* make(int32_t flags);

    CTvx_TarvexX11::WindowManagerMaker previous_;
    std::vector<RecordingWindowManager*> live_;
    int32_t made_ = 0;
    int32_t destroyed_ = 0;
};

// The record the front end fills for a window, with the size only: nothing can be drawn on it.
inline Tvx_XWindow window_record(int32_t width, int32_t height) { return Tvx_XWindow{height, width, nullptr, 0}; }

}  // namespace tvxtest
