// The X11 window handler: owns a software render device and a blitter, keeps an X image in the
// window's pixel format and puts each finished frame on the browser's window.
#pragma once

#include <cstdint>
#include <memory>

#include "render/display/BlitterSoft.h"
#include "render/display/WindowHandler.h"
#include "render/display/XWindow.h"

class CTvx_RenderDeviceSoft;
struct _XGC;
struct _XImage;

class CTvx_WindowHandlerX11 : public CTvx_WindowHandler {
public:
    // 8-bit output 4 x 4 dithered, 16-bit output 2 x 2 dithered; the first blit redraws all.
    CTvx_WindowHandlerX11();
    ~CTvx_WindowHandlerX11() override;

    CTvx_RenderDevice* GetRenderDevice() override { return device_.get(); }
    bool SetRenderDevice(CTvx_RenderDevice* device) override;
    bool SetBackground(CTvx_Background* background) override;
    bool SceneBegin() override;
    bool SceneEnd() override;
    // Rolls the blitter's masks (the background was reset behind the last blit), then the
    // device's clear.
    bool Clear() override;
    // Converts the frame into the image (rebuilt first when the window changed) and puts it on the
    // window; only the part that both the window and the render frame cover is copied.
    bool Blit() override;
    bool SetOutputRect(int32_t a, int32_t b, int32_t w, int32_t h, int32_t e) override;
    // The render size, kept apart from the window size.
    bool SetRenderSize(int32_t w, int32_t h) override;
    // Stored only once the device has accepted the factors.
    bool SetSuperSampling(int32_t sx, int32_t sy) override;
    bool SetRedraw() override;
    bool SetMode(int32_t mode) override;
    bool SetDestination(int32_t destination) override;

    // The record is the front end's; it is read again on every blit.
    virtual bool SetWindow(Tvx_XWindow* window);
    // Builds the graphics context and the image for the window in the record. True at once when
    // nothing changed since the last success.
    virtual bool InitWindow();

    CTvx_BlitterSoft& GetBlitter() { return blitter_; }
    int32_t GetDepth() const { return depth_; }
    int32_t GetWindowWidth() const { return window_width_; }
    int32_t GetWindowHeight() const { return window_height_; }

private:
    CTvx_RenderDeviceSoft* soft_device() const;
    // Points the blitter at the device's frames and masks.
    void take_frames();
    // Applies a change of mode or supersampling: buffers at the same size, a full clear.
    bool rebuild_frames();
    void release_image();

    CTvx_BlitterSoft blitter_;
    std::unique_ptr<CTvx_RenderDevice> device_;
    Tvx_XWindow* record_ = nullptr;
    unsigned long window_ = 0;
    _XDisplay* display_ = nullptr;
    _XGC* gc_ = nullptr;
    _XImage* image_ = nullptr;
    char* blit_buffer_ = nullptr;
    int32_t visual_class_ = 0;
    int32_t depth_ = 0;
    int32_t bitmap_pad_ = 0;
    int32_t bytes_per_line_ = 0;
    uint32_t red_mask_ = 0;
    uint32_t green_mask_ = 0;
    uint32_t blue_mask_ = 0;
    bool initialised_ = false;
    int32_t supersampling_x_ = 1;
    int32_t supersampling_y_ = 1;
    int32_t mode_ = 0;
    // The window's size, apart from the render size of the base.
    int32_t window_width_ = 0;
    int32_t window_height_ = 0;
    // The two named colours of the graphics context, returned to their colormap when the
    // context is rebuilt for a window of the same colormap.
    unsigned long colormap_ = 0;
    unsigned long named_pixels_[2] = {};
    int32_t named_count_ = 0;
};
