// Turns a frame's TL primitives and sorted TL polygons into pixels: one filler per chain key, the
// shader instances its chains share, and the per-group set-up of textures, ramps and constants.
#pragma once

#include <cstdint>
#include <memory>

#include "render/Config.h"
#include "render/GrowBuffer.h"
#include "render/raster/PolyFiller.h"
#include "render/shaders/ShaderAlphaLut.h"
#include "render/shaders/ShaderChains.h"
#include "render/shaders/ShaderCombine.h"
#include "render/shaders/ShaderConstant.h"
#include "render/shaders/ShaderDot3.h"
#include "render/shaders/ShaderGouraud.h"
#include "render/shaders/ShaderPhong.h"
#include "render/shaders/ShaderTexture.h"
#include "render/tlpolygon/TLPolygon.h"

class CTvx_TLPolygonRasterizerSoft {
public:
    CTvx_TLPolygonRasterizerSoft();
    ~CTvx_TLPolygonRasterizerSoft();
    CTvx_TLPolygonRasterizerSoft(const CTvx_TLPolygonRasterizerSoft&) = delete;
    CTvx_TLPolygonRasterizerSoft& operator=(const CTvx_TLPolygonRasterizerSoft&) = delete;

    // Makes the fillers, points them at the target this rasterizer keeps from the device's state,
    // and wires every chain of the chain table.
    void Init(const tvx::render::FillTargetSource* device);
    // Sizes the scratch block behind span buffers 1-7 for `width` render pixels per line.
    void SetRenderSize(int32_t width, int32_t height);
    // Draws every primitive of the chain, then the polygon list (up to its tail sentinel).
    bool Rasterize(CTvx_TLPrimitive* primitives, CTvx_TLPolygon* polygons);
    void InternalRasterize(CTvx_TLPolygon* first);
    void InternalRasterize(CTvx_TLPrimitive* primitive);

    // The filler of a chain key (null out of 0..247), and the one that draws groups whose key
    // has no entry (depth only, 3 words per vertex).
    CTvx_PolyFiller* GetFiller(int32_t key) const;
    CTvx_PolyFiller* GetNoChainFiller() const { return no_chain_.get(); }
    CTvx_Shader* GetShader(tvx::render::ShaderId id) const { return shaders_[int(id)]; }
    // The plain per-pixel paths everywhere instead of the specialised ones; same pixels.
    void SetReferencePath(bool on);
    // Visible pixels handed to the shaders since Init.
    int64_t GetShadedPixels() const;

private:
    // Triangles handed to a filler in one call.
    static constexpr int32_t kRunLength = 16;
    // What one header block selects: the filler, whether the constant colours come per polygon,
    // the colour count and the vertex stride.
    struct Group {
        CTvx_PolyFiller* filler = nullptr;
        int32_t stride = 3;
        int32_t constants = 0;  // colours per polygon (constant chains), 0 otherwise
        bool draw = false;
    };

    Group set_up(const tvx::render::tl::Slot* header, bool primitive);
    // Takes the device's buffers and mapping into the fillers' target; before every batch, since
    // the frame, its masks and the rows drawn change between frames.
    void refresh_target();
    void set_textures(uint32_t kind, uint32_t layers, bool bilinear, CTvx_Texture* const* layer_textures,
                      CTvx_Texture* normal_map, CTvx_Texture* dot3_map);
    void set_constants(int32_t layers, const uint32_t* colours);
    CTvx_ShaderTexture32* tex(int32_t k, bool bilinear);

    const tvx::render::FillTargetSource* device_ = nullptr;
    tvx::render::FillTarget target_;
    std::unique_ptr<std::unique_ptr<CTvx_PolyFiller>[]> fillers_;
    int32_t filler_count_ = tvx::render::kChainKeys;
    std::unique_ptr<CTvx_PolyFiller> no_chain_;

    CTvx_ShaderAlphaLut1 alpha_lut1_;
    CTvx_ShaderAlphaLut2 alpha_lut2_;
    CTvx_ShaderAlphaLut3 alpha_lut3_;
    CTvx_ShaderConstant1 constant1_;
    CTvx_ShaderConstant2 constant2_;
    CTvx_ShaderConstant3 constant3_;
    CTvx_ShaderGouraud1 gouraud1_;
    CTvx_ShaderGouraud2 gouraud2_;
    CTvx_ShaderGouraud3 gouraud3_;
    CTvx_ShaderPhong1 phong1_;
    CTvx_ShaderPhong2 phong2_;
    CTvx_ShaderPhong3 phong3_;
    CTvx_ShaderTexture32 point_[4];
    CTvx_ShaderTexture32bilinear bilinear_[4];
    CTvx_ShaderDot3 dot3_;
    CTvx_ShaderMultiply multiply_[4];
    CTvx_ShaderAdd add_;
    CTvx_ShaderAlphaBlend alpha_blend_[4];
    CTvx_ShaderAlphaBlendInv alpha_blend_inv_[4];
    CTvx_ShaderMultiplyAdd multiply_add_[4];
    CTvx_ShaderMultiplyConstAdd multiply_const_add_[4];
    CTvx_ShaderDummy dummy_;
    CTvx_Shader* shaders_[int(tvx::render::ShaderId::Count)] = {};

    uint32_t* span_table_[tvx::render::kSpanBuffers] = {};
    tvx::render::GrowBuffer<uint32_t> scratch_;
    uint32_t* scratch_block_ = nullptr;
};
