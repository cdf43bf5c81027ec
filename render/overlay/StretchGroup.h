// A stretch item that lays its child items out side by side, each its minimum plus a share of the
// free length by weight, snapped to whole pixels.
#pragma once

#include "render/overlay/StretchItem.h"

#include <cstdint>

class CTvxStretchGroup : public CTvxStretchItem {
public:
    // Item defaults, vertical, the four spare values 0.
    CTvxStretchGroup();
    // Item defaults, vertical, then the arguments.
    CTvxStretchGroup(bool visible, float weight, float min_size, int32_t min_mode, uint32_t colour);
    ~CTvxStretchGroup() override;

    // The "STRG" record: the vertical flag, the spare values, and the group's own item fields as a
    // nested "STRI" payload. False only without a reader.
    bool Load(CTvx_HunkFile* file) override;
    bool Save(CTvx_HunkFile* file) override;
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    // With child items each draws itself into `list`; a group without children draws its own quad.
    bool Render(CTvx_RenderDevice* device, CTvx_TLPolygonList* list) override;
    // Lays the group out as an item, then its child items along the main axis. An empty or
    // reversed extent, or a render size of 0, gives every child the size 0.
    bool Layout(CTvx_RenderDevice* device, float x0, float x1, float y0, float y1, float sx, float sy) override;
    bool Hittest(CTvx_RenderDevice* device, float x, float y, CTvxItemHit* hit) override;

    // True: children stacked top to bottom; false: left to right.
    void SetVertical(bool v) { vertical_ = v; }
    bool GetVertical() const { return vertical_; }
    // The four values the record carries and nothing uses.
    int32_t GetValue(int32_t i) const { return (i >= 0 && i < 4) ? values_[i] : 0; }

private:
    bool vertical_ = true;
    int32_t values_[4] = {0, 0, 0, 0};
};

void* _TvxHiddenCTvxStretchGroupFactory();
