// What the world root asks of a layer of the stack a world is drawn as ("RLYR"): its depth, type
// and switches, a draw and an overlay hit test. The renderer's layer implements the drawing, so
// the root walks its stack without naming a render class; also the record an overlay hit answers.
#pragma once

#include "fileformat/records/Container.h"
#include "scene/RenderHandles.h"

#include <cstdint>

namespace tvx::scene {
constexpr int32_t kDefaultLayerDepth = 8234;
constexpr int32_t kSceneLayerType = 0;
constexpr int32_t kOverlayLayerType = 1;
}  // namespace tvx::scene

// What an overlay hit test found. The sprite is set by the sprite layer (null for a textured item,
// left as the caller cleared it otherwise); u and v are written only together with a texel.
class CTvxItemHit {
public:
    tvx::scene::OverlayItem* item = nullptr;
    tvx::scene::OverlaySprite* sprite = nullptr;
    bool texel_valid = false;
    // The item's colour, or the texel 0xAARRGGBB under the point.
    uint32_t colour = 0;
    float u = 0.0f;
    float v = 0.0f;
};

namespace tvx::scene {

class Layer : public CTvx_Container {
public:
    void SetDepth(int32_t depth) { depth_ = depth; }
    int32_t GetDepth() const { return depth_; }
    void SetVisible(bool v) { visible_ = v; }
    bool GetVisible() const { return visible_; }
    void SetHittest(bool h) { hittest_ = h; }
    bool GetHittest() const { return hittest_; }
    void SetType(int32_t type) { type_ = type; }
    int32_t GetType() const { return type_; }

    // Every top-level item over the whole render area. The layer's own visible flag is the
    // caller's to test.
    virtual bool Render(DrawTarget* device) = 0;
    // The first top-level item that reports a hit, in list order; false with hit testing off.
    virtual bool Hittest(DrawTarget* device, float x, float y, CTvxItemHit* hit) = 0;

protected:
    int32_t depth_ = tvx::scene::kDefaultLayerDepth;
    bool visible_ = true;
    bool hittest_ = false;
    int32_t type_ = tvx::scene::kOverlayLayerType;
};

}  // namespace tvx::scene
