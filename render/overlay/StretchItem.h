// The flat, screen-aligned rectangle that overlay layers are built from.
#pragma once

#include "fileformat/records/Container.h"
#include "scene/Layer.h"
#include "scene/textures/TextureLink.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <memory>

class CTvx_LSprite;
class CTvx_RenderDevice;
class CTvx_Texture;
class CTvx_TLPolygonList;
class CTvxStretchItem;

namespace tvx::render::overlay {
// Mode bits of a stretch item.
constexpr uint32_t kMinModeMask = 0x3;     // 0 pixels, 1 fraction of the width, 2 of the height, 3 pixels
constexpr uint32_t kVisible = 0x4;
constexpr uint32_t kClearZ = 0x8;          // stored only
constexpr uint32_t kDrawPolygon = 0x10;    // stored only
constexpr uint32_t kAlphaBlending = 0x20;  // the texture's alpha blends the quad
constexpr uint32_t kBilinear = 0x40;       // bilinear filtering and the hit test share this bit
constexpr uint32_t kDefaultMode = 0x15;
}  // namespace tvx::render::overlay

class CTvxStretchItem : public CTvx_Container, public tvx::scene::OverlayItem {
public:
    // The field defaults: minimum 0.2 in mode 1, weight 1, visible, hit test off, texture
    // rectangle 0..1, colours opaque white.
    CTvxStretchItem();
    // Mode 0x10, then the arguments (the texture name copied when given), hit test off. Nothing is
    // announced here: the texture is found once the item is linked into a tree.
    CTvxStretchItem(bool visible, float weight, float min_size, int32_t min_mode, uint32_t colour,
                    uint32_t tex_colour, const char* tex_name);
    ~CTvxStretchItem() override;

    // The "STRI" record; false only without a reader (read errors are the loader's to see).
    bool Load(CTvx_HunkFile* file) override;
    bool Save(CTvx_HunkFile* file) override;
    // Binds the texture named by the item when the item is loaded or linked, and whenever a
    // texture of that name loads, changes or is linked later. Answers 0.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    // Two unclipped triangles into `list`: the plain colour, or the texture scaled by the texture
    // colour. Invisible items draw nothing.
    virtual bool Render(CTvx_RenderDevice* device, CTvx_TLPolygonList* list);
    // Takes the rectangle in overlay coordinates and the factors on the right and bottom texture
    // coordinates; each far edge is pulled in by a thirty-second of a pixel so that neighbouring
    // quads do not share edge pixels.
    virtual bool Layout(CTvx_RenderDevice* device, float x0, float x1, float y0, float y1, float sx, float sy);
    // A point strictly inside the rectangle; the item's own visible and hit-test bits are not
    // consulted. The record is left alone when the point is outside.
    virtual bool Hittest(CTvx_RenderDevice* device, float x, float y, CTvxItemHit* hit);

    // Null leaves the name; otherwise a copy is kept. A new texture name is looked up at once.
    void SetName(const char* name);
    const char* GetName() const { return name_.get(); }
    void SetTextureName(const char* name);
    const char* GetTextureName() const { return tex_name_.get(); }
    // The action texts are handed over: the item owns and frees them.
    void SetOnClick(tvx::Text text) { on_click_ = std::move(text); }
    void SetOnMouseOver(tvx::Text text) { on_mouse_over_ = std::move(text); }
    void SetOnMouseOut(tvx::Text text) { on_mouse_out_ = std::move(text); }
    const char* GetOnClick() const { return on_click_.get(); }
    const char* GetOnMouseOver() const { return on_mouse_over_.get(); }
    const char* GetOnMouseOut() const { return on_mouse_out_.get(); }

    void SetMinSize(float v) { min_size_ = v; }
    float GetMinSize() const { return min_size_; }
    void SetWeight(float v) { weight_ = v; }
    float GetWeight() const { return weight_; }
    void SetColor(uint32_t c) { colour_ = c; }
    uint32_t GetColor() const { return colour_; }
    void SetTexColor(uint32_t c) { tex_colour_ = c; }
    uint32_t GetTexColor() const { return tex_colour_; }
    void SetTexLeft(float v) { tex_left_ = v; }
    float GetTexLeft() const { return tex_left_; }
    void SetTexRight(float v) { tex_right_ = v; }
    float GetTexRight() const { return tex_right_; }
    void SetTexTop(float v) { tex_top_ = v; }
    float GetTexTop() const { return tex_top_; }
    void SetTexBottom(float v) { tex_bottom_ = v; }
    float GetTexBottom() const { return tex_bottom_; }
    void SetMode(uint32_t mode) { mode_ = mode; }
    uint32_t GetMode() const { return mode_; }
    void SetCustomPointer(void* p) { custom_ = p; }
    void* GetCustomPointer() const { return custom_; }

    // Mode bits.
    void SetMinMode(int32_t mode) {
        mode_ = (mode_ & ~tvx::render::overlay::kMinModeMask) | (uint32_t(mode) & tvx::render::overlay::kMinModeMask);
    }
    int32_t GetMinMode() const { return int32_t(mode_ & tvx::render::overlay::kMinModeMask); }
    void SetVisible(bool on) { set_bit(tvx::render::overlay::kVisible, on); }
    bool GetVisible() const { return (mode_ & tvx::render::overlay::kVisible) != 0; }
    void SetClearZ(bool on) { set_bit(tvx::render::overlay::kClearZ, on); }
    void SetDrawPolygon(bool on) { set_bit(tvx::render::overlay::kDrawPolygon, on); }
    void SetAlphaBlending(bool on) { set_bit(tvx::render::overlay::kAlphaBlending, on); }
    bool GetAlphaBlending() const { return (mode_ & tvx::render::overlay::kAlphaBlending) != 0; }
    // One bit: an item that answers hit tests is also filtered bilinearly, and the reverse.
    void SetBilinear(bool on) { set_bit(tvx::render::overlay::kBilinear, on); }
    bool GetBilinear() const { return (mode_ & tvx::render::overlay::kBilinear) != 0; }
    void SetHittest(bool on) { set_bit(tvx::render::overlay::kBilinear, on); }
    bool GetHittest() const { return (mode_ & tvx::render::overlay::kBilinear) != 0; }

    // The texture found by name (not owned); null while none with texels is there.
    CTvx_Texture* GetTexture() const { return texture_.get(); }

    // Where the last layout put the item, and its texture scales.
    float GetX0() const { return x0_; }
    float GetX1() const { return x1_; }
    float GetY0() const { return y0_; }
    float GetY1() const { return y1_; }
    float GetScaleX() const { return sx_; }
    float GetScaleY() const { return sy_; }

    // The minimum along a group's main axis in pixels, by the minimum mode: times the render
    // width (1), times the render height (2), as it stands (0, 3).
    float MinimumPixels(float width, float height) const;

protected:
    // The "STRI" fields, read and written by the item and, nested, by the group.
    void LoadItem(CTvx_HunkFile* file);
    void SaveItem(CTvx_HunkFile* file) const;

private:
    void set_bit(uint32_t bit, bool on) { mode_ = on ? (mode_ | bit) : (mode_ & ~bit); }
    // The texture takes over when it carries the item's texture name and has texels.
    bool matches(CTvx_Container* texture) const;
    void find_texture();

    float x0_ = 0.0f, x1_ = 0.0f, y0_ = 0.0f, y1_ = 0.0f;
    float sx_ = 1.0f, sy_ = 1.0f;
    float min_size_ = 0.2f;
    float weight_ = 1.0f;
    uint32_t mode_ = tvx::render::overlay::kDefaultMode;
    tvx::Text name_;
    tvx::Text on_click_;
    tvx::Text on_mouse_over_;
    tvx::Text on_mouse_out_;
    tvx::Text tex_name_;
    float tex_left_ = 0.0f;
    float tex_right_ = 1.0f;
    float tex_top_ = 0.0f;
    float tex_bottom_ = 1.0f;
    uint32_t colour_ = 0xFFFFFFFFu;
    uint32_t tex_colour_ = 0xFFFFFFFFu;
    // Found by name, owned by its texture group; goes null when the texture is deleted, and the
    // item then draws its plain colour until a texture of the name turns up again.
    tvx::scene::TextureLink texture_;
    void* custom_ = nullptr;
};

namespace tvx::render {
// The item behind the scene's handle: every overlay item is a stretch item.
inline CTvxStretchItem* stretch_item_of(tvx::scene::OverlayItem* item) { return static_cast<CTvxStretchItem*>(item); }
}  // namespace tvx::render

void* _TvxHiddenCTvxStretchItemFactory();
