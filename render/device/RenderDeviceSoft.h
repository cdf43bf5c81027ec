// The render device that draws in main memory: frame, supersample and depth buffers, per-line
// change masks, the screen mapping, and the 2 x 2 area sampling at the end of a scene.
#pragma once

#include <cstdint>
#include <memory>

#include "render/GrowBuffer.h"
#include "render/PageBuffer.h"
#include "render/device/RenderDevice.h"
#include "render/raster/FillTarget.h"

class CTvx_TLPolygonRasterizerSoft;

class CTvx_RenderDeviceSoft : public CTvx_RenderDevice, public tvx::render::FillTargetSource {
public:
    CTvx_RenderDeviceSoft();
    ~CTvx_RenderDeviceSoft() override;

    // Makes the rasterizer and the clipper.
    bool Init() override;
    uint32_t GetType() const override;  // "SOFT"
    // Rebuilds every buffer for the size; all masks start all ones, all buffers zero. Sizes below
    // 1 x 1 leave the device without buffers (nothing is drawn).
    bool SetRenderSize(int32_t width, int32_t height) override;
    // Only 1 x 1 and 2 x 2; the buffers follow at the next SetRenderSize.
    bool SetSuperSampling(int32_t x, int32_t y) override;
    // Backgrounds are painted by the blitter.
    bool Clear(uint32_t colour) override;
    // The base scene end, then area sampling and depth clearing under the change masks.
    bool SceneEnd() override;
    bool Rasterize(CTvx_TLPrimitive* primitives, CTvx_TLPolygon* polygons) override;
    bool IsBumpCapable() const override { return true; }
    // 0 full height, 1 two half-height images; other values are refused.
    bool SetMode(int32_t mode) override;
    // 0 upper half, 1 lower half (mode 1); other values are refused.
    bool SetDestination(int32_t destination) override;
    CTvx_Matrix CreateMatrix() override;
    float GetDiffuseScale() const override { return 1.0f; }
    float GetDiffuseOffset() const override { return 0.0f; }

    // Output frame (width x height): pixels, line bytes, chunk shift, masks (the previous frame's
    // through the argument).
    uint32_t* GetFBPtr() const { return frame_.data(); }
    int32_t GetFBLineWidth() const { return width_ * 4; }
    int32_t GetFBShift() const { return frame_shift_; }
    uint32_t* GetFBChangeCtrlPtr(uint32_t** previous) const;
    // Render frame (supersampled size): the frame itself without supersampling.
    uint32_t* GetRBPtr() const { return render_; }
    int32_t GetRBLineWidth() const { return render_width_ * 4; }
    int32_t GetRBShift() const { return render_shift_; }
    uint32_t* GetRBChangeCtrlPtr(uint32_t** previous) const;
    // Depth buffer at the render size: 0 farthest, larger nearer.
    int32_t* GetZBPtr() const { return depth_.data(); }
    int32_t GetZBLineWidth() const { return render_width_ * 4; }
    int32_t GetRenderWidth() const { return render_width_; }
    int32_t GetRenderHeight() const { return render_height_; }
    int32_t GetMode() const { return mode_; }
    int32_t GetDestination() const { return destination_; }
    // Render rows the current destination may draw: the whole frame in mode 0, the destination's
    // half in mode 1. The fillers clamp every triangle to them.
    void GetRenderRows(int32_t& first, int32_t& end) const;
    // The render frame, depth buffer, masks, rows and screen mapping as the fillers draw into them.
    tvx::render::FillTarget GetFillTarget() const override;

    CTvx_TLPolygonRasterizerSoft* GetRasterizer() const { return rasterizer_.get(); }
    // The plain per-pixel paths of the rasterizer instead of the specialised ones (same pixels).
    void SetReferencePath(bool on);

private:
    void resolve_line(int32_t out_line, int32_t render_line, uint32_t mask);
    void clear_depth_line(int32_t render_line, uint32_t mask);

    tvx::render::PageBuffer<uint32_t> frame_;
    uint32_t* render_ = nullptr;
    tvx::render::PageBuffer<uint32_t> supersample_;
    tvx::render::PageBuffer<int32_t> depth_;
    tvx::render::GrowBuffer<uint32_t> frame_masks_;   // current, then previous
    tvx::render::GrowBuffer<uint32_t> render_masks_;  // current, then previous (supersampling only)
    uint32_t* render_current_ = nullptr;
    uint32_t* render_previous_ = nullptr;
    std::unique_ptr<CTvx_TLPolygonRasterizerSoft> rasterizer_;
    int32_t frame_shift_ = 3;
    int32_t render_shift_ = 3;
    int32_t mode_ = 0;
    int32_t destination_ = 0;
    int32_t render_width_ = 0;
    int32_t render_height_ = 0;
    bool reference_ = false;
};
