// One layer of the stack a world is drawn as: the scene (type 0), or a 2D overlay of stretch items
// that lays out, draws and hit-tests its own content.
#pragma once

#include "scene/Layer.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <memory>

class CTvxRenderLayer : public tvx::scene::Layer {
public:
    // Depth 8234, visible, no hit test, type 1 (overlay), no name.
    CTvxRenderLayer();
    ~CTvxRenderLayer() override;

    // The "RLYR" record: depth, name, type, flags (bit 0 visible, bit 1 hit test). False only
    // without a reader.
    bool Load(CTvx_HunkFile* file) override;
    bool Save(CTvx_HunkFile* file) override;
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    // Null leaves the name; otherwise a copy is kept.
    void SetName(const char* name);
    const char* GetName() const { return name_.get(); }

    // Every top-level item over the whole render area, each into a TL polygon list of its own,
    // then one Flush. The layer's own visible flag is the caller's to test.
    bool Render(tvx::scene::DrawTarget* target) override;
    // The first top-level item that reports a hit, in list order; false with hit testing off.
    bool Hittest(tvx::scene::DrawTarget* target, float x, float y, CTvxItemHit* hit) override;

private:
    tvx::Text name_;
};

void* _TvxHiddenCTvxRenderLayerFactory();
