// One layer of the stack a world is drawn as: the scene (type 0), or a 2D overlay of stretch items
// that lays out, draws and hit-tests its own content.
#pragma once

#include "fileformat/Container.h"

#include <cstdint>
#include <memory>

class CTvx_RenderDevice;
class CTvxItemHit;

namespace tvx::overlay {
constexpr int32_t kDefaultLayerDepth = 8234;
constexpr int32_t kSceneLayerType = 0;
constexpr int32_t kOverlayLayerType = 1;
}  // namespace tvx::overlay

class CTvxRenderLayer : public CTvx_Container {
public:
    // Depth 8234, visible, no hit test, type 1 (overlay), no name.
    CTvxRenderLayer();
    ~CTvxRenderLayer() override;

    // The "RLYR" record: depth, name, type, flags (bit 0 visible, bit 1 hit test). False only
    // without a reader.
    bool Load(CTvx_HunkFile* file) override;
    bool Save(CTvx_HunkFile* file) override;
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    void SetDepth(int32_t depth) { depth_ = depth; }
    int32_t GetDepth() const { return depth_; }
    void SetVisible(bool v) { visible_ = v; }
    bool GetVisible() const { return visible_; }
    void SetHittest(bool h) { hittest_ = h; }
    bool GetHittest() const { return hittest_; }
    void SetType(int32_t type) { type_ = type; }
    int32_t GetType() const { return type_; }
    // Null leaves the name; otherwise a copy is kept.
    void SetName(const char* name);
    const char* GetName() const { return name_.get(); }

    // Every top-level item over the whole render area, each into a TL polygon list of its own,
    // then one Flush. The layer's own visible flag is the caller's to test.
    bool Render(CTvx_RenderDevice* device);
    // The first top-level item that reports a hit, in list order; false with hit testing off.
    bool Hittest(CTvx_RenderDevice* device, float x, float y, CTvxItemHit* hit);

private:
    int32_t depth_ = tvx::overlay::kDefaultLayerDepth;
    bool visible_ = true;
    bool hittest_ = false;
    int32_t type_ = tvx::overlay::kOverlayLayerType;
    std::unique_ptr<char[]> name_;
};

void* _TvxHiddenCTvxRenderLayerFactory();
