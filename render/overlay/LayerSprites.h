// An overlay item that draws a list of 2D sprites: textured quadrilaterals placed in window pixels
// on top of the scene, clipped to the render area, hit-tested with the texel under the pointer.
#pragma once

#include "fileformat/math/Vector2D.h"
#include "render/overlay/StretchItem.h"

#include <cstdint>

class CTvx_Texture;
class CTvx_LayerSprites;

// One sprite. Corners: c0 = position, c1 = c0 + right, c2 = c1 + down, c3 = c0 + down, in
// window pixels (y down); each corner carries its own (u, v).
class CTvx_LSprite : public tvx::scene::OverlaySprite {
public:
    CTvx_LSprite() = default;
    virtual ~CTvx_LSprite() = default;
    CTvx_LSprite(const CTvx_LSprite&) = delete;
    CTvx_LSprite& operator=(const CTvx_LSprite&) = delete;

    void SetPos(CTvx_Vector2D p) { position_ = p; }
    CTvx_Vector2D GetPos() const { return position_; }
    void SetRight(CTvx_Vector2D r) { right_ = r; }
    CTvx_Vector2D GetRight() const { return right_; }
    void SetDown(CTvx_Vector2D d) { down_ = d; }
    CTvx_Vector2D GetDown() const { return down_; }
    // Copies four pairs, corners 0 to 3.
    void SetUV(const CTvx_Vector2D* uv) {
        for (int k = 0; k < 4; ++k) uv_[k] = uv[k];
    }
    const CTvx_Vector2D* GetUV() const { return uv_; }
    // Not owned.
    void SetTex(CTvx_Texture* t) { texture_ = t; }
    CTvx_Texture* GetTex() const { return texture_.get(); }
    // Top byte opacity, low 24 bits the 0x00RRGGBB colour that scales the texels.
    void SetColor(uint32_t c) { colour_ = c; }
    uint32_t GetColor() const { return colour_; }
    // A free label, not owned.
    void SetName(const char* n) { name_ = n; }
    const char* GetName() const { return name_; }
    void SetCustomPointer(void* p) { custom_ = p; }
    void* GetCustomPointer() const { return custom_; }
    void SetAlphaBlend(bool on) { alpha_blend_ = on; }
    bool GetAlphaBlend() const { return alpha_blend_; }
    void SetVisible(bool on) { visible_ = on; }
    bool GetVisible() const { return visible_; }

    // Shows width x height texels from (source_x, source_y), one texel per window pixel. Nothing
    // happens without a texture or with a texture side of 0.
    void SetSimpleRect(int32_t width, int32_t height, int32_t source_x, int32_t source_y);

    CTvx_LSprite* GetNext() const { return next_; }
    // Links s directly after this sprite.
    void InsertAfter(CTvx_LSprite* s);
    // Unlinks the sprite from its list and deletes it. The list head of a layer refuses.
    void DisconnectNKill();

private:
    friend class CTvx_LayerSprites;

    CTvx_Vector2D position_{0.0f, 0.0f};
    CTvx_Vector2D right_{0.1f, 0.0f};
    CTvx_Vector2D down_{0.0f, 0.1f};
    CTvx_Vector2D uv_[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    // Not owned; goes null when the texture is deleted, and the sprite is then not drawn.
    tvx::scene::TextureLink texture_;
    uint32_t colour_ = 0xFFFFFFFFu;
    const char* name_ = nullptr;
    void* custom_ = nullptr;
    bool alpha_blend_ = false;
    bool visible_ = false;
    CTvx_LSprite* next_ = nullptr;
    CTvx_LSprite* previous_ = nullptr;
    // The embedded list head of a layer: never deleted on its own.
    bool head_ = false;
};

class CTvx_LayerSprites : public CTvxStretchItem {
public:
    CTvx_LayerSprites();
    // Unlinks and deletes every sprite.
    ~CTvx_LayerSprites() override;

    // A new invisible sprite owned by the layer, at the head of the list. With a texture of
    // positive size it spans the whole texture, one texel per pixel.
    CTvx_LSprite* CreateSprite(CTvx_Vector2D position, CTvx_Texture* texture);
    // The newest sprite; the list runs to the oldest.
    CTvx_LSprite* GetFirstSprite() const { return head_.next_; }

    // Two polygons per visible textured sprite, through the view-volume clipper.
    bool Render(CTvx_RenderDevice* device, CTvx_TLPolygonList* list) override;
    // The oldest visible textured sprite under the point (the one drawn on top), with the texel
    // there. Sprites without area are never hit.
    bool Hittest(CTvx_RenderDevice* device, float x, float y, CTvxItemHit* hit) override;

private:
    CTvx_LSprite head_;
};

namespace tvx::render {
// The sprite behind the scene's handle: the sprite layer's sprites are the only overlay sprites.
inline CTvx_LSprite* sprite_of(tvx::scene::OverlaySprite* sprite) { return static_cast<CTvx_LSprite*>(sprite); }
}  // namespace tvx::render
