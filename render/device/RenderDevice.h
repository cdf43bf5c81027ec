// The abstract target a frame is drawn into: view, clipper, screen mapping, scratch memory, the
// normal-lookup map for bump shading, and the frame's TL polygon lists and primitives.
#pragma once

#include <cstdint>
#include <memory>

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector2D.h"
#include "render/Config.h"
#include "render/tlpolygon/TLPolygonManager.h"
#include "render/tlpolygon/VVClipper.h"
#include "scene/RenderHandles.h"

class CTvx_Texture;
class CTvx_View;

class CTvx_RenderDevice : public CTvx_TLPolygonManager, public tvx::scene::DrawTarget {
public:
    // Supersampling 1 x 1, no view, no clipper, size 0 x 0; builds the normal-lookup map.
    CTvx_RenderDevice();
    ~CTvx_RenderDevice() override;

    virtual bool Init() = 0;
    virtual uint32_t GetType() const = 0;
    virtual bool SetRenderSize(int32_t width, int32_t height) = 0;
    // Each factor 1 or 2; anything else is refused and the old values stay.
    virtual bool SetSuperSampling(int32_t x, int32_t y);
    virtual bool Clear(uint32_t colour);
    virtual bool SceneBegin();
    // Sorts the back-to-front lists, joins every list into the first, rasterizes, and releases
    // the frame's polygons and primitives.
    virtual bool SceneEnd();
    virtual bool Rasterize(CTvx_TLPrimitive* primitives, CTvx_TLPolygon* polygons) = 0;
    virtual bool IsBumpCapable() const = 0;
    virtual bool IsPrimitiveCapable() const;
    // Rasterizes the pending primitives now and releases them.
    virtual bool Flush();
    virtual bool SetMode(int32_t mode) = 0;
    virtual bool SetDestination(int32_t destination) = 0;
    // The projection of the current view; sets the screen mapping and the clipper's near value.
    virtual CTvx_Matrix CreateMatrix() = 0;
    virtual float GetDiffuseScale() const = 0;
    virtual float GetDiffuseOffset() const = 0;

    void SetView(CTvx_View* view) { view_ = view; }
    CTvx_View* GetView() const { return view_; }
    CTvx_VVClipper* GetVVClipper() const { return clipper_.get(); }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    void GetSuperSampling(int32_t& x, int32_t& y) const {
        x = supersampling_x_;
        y = supersampling_y_;
    }
    void SetTime(uint32_t ms) { time_ = ms; }
    uint32_t GetTime() const { return time_; }
    void SetOffset(CTvx_Vector2D offset) { offset_ = offset; }
    CTvx_Vector2D GetOffset() const { return offset_; }

    // Screen mapping: column x * XScale + XTranslation, row y * YScale + YTranslation, depth
    // (1/z) * ZScale. ZClipNear is the canonical near plane -near/far, a negative number.
    float GetXTranslation() const { return x_translation_; }
    float GetYTranslation() const { return y_translation_; }
    float GetZClipNear() const { return z_clip_near_; }
    float GetXScale() const { return x_scale_; }
    float GetYScale() const { return y_scale_; }
    float GetZScale() const { return z_scale_; }

    // 1024 x 1024 unit vectors (b, a, sqrt(1 - a^2 - b^2)) over the disk of radius 2 addressed
    // by u = 0.5 + 0.25x, v = 0.5 + 0.25y; the zero vector outside the unit disk.
    CTvx_Texture* GetDot3Map() const { return dot3_map_.get(); }

    // Scratch buffer of at least `bytes` bytes in slot 0..9 (null for another slot), owned by the
    // device and valid until the next request for the same slot; contents are not kept when it
    // grows.
    void* SpecialAlloc(int32_t bytes, int32_t slot);
    // Bytes the slot's buffer really holds (0 without one).
    int64_t GetSpecialAllocCapacity(int32_t slot) const;

    // A new primitive (fields as a new one) appended to the frame's primitives.
    CTvx_TLPrimitive* AllocTLPrimitive();
    CTvx_TLPrimitive* GetTLPrimitives() const { return first_primitive_; }
    // Empties the primitive list. The primitives and their storage are kept for reuse.
    void FlushTLPrimitives();

protected:
    CTvx_Vector2D offset_{0.0f, 0.0f};
    uint32_t time_ = 0;
    CTvx_View* view_ = nullptr;
    std::unique_ptr<CTvx_VVClipper> clipper_;
    int32_t supersampling_x_ = 1;
    int32_t supersampling_y_ = 1;
    std::unique_ptr<CTvx_Texture> dot3_map_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    float x_translation_ = 0.0f;
    float y_translation_ = 0.0f;
    float z_clip_near_ = 0.0f;
    float x_scale_ = 0.0f;
    float y_scale_ = 0.0f;
    float z_scale_ = 0.0f;

private:
    struct Scratch {
        std::unique_ptr<std::byte[]> buffer;
        int64_t capacity = 0;
    };

    Scratch scratch_[tvx::render::kScratchSlots];
    CTvx_TLPrimitive* first_primitive_ = nullptr;
    CTvx_TLPrimitive* last_primitive_ = nullptr;
    // Primitives of earlier frames, handed out again in the order they were first made.
    CTvx_TLPrimitive* spare_primitives_ = nullptr;
};

namespace tvx::render {
// The device behind the scene's handle: the device is the only draw target there is.
inline CTvx_RenderDevice* device_of(tvx::scene::DrawTarget* target) { return static_cast<CTvx_RenderDevice*>(target); }
}  // namespace tvx::render
