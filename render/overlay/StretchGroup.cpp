// Stretch group: record with its nested item payload, box layout of the child items, drawing and
// hit testing through the children.
#include "render/overlay/StretchGroup.h"

#include <algorithm>
#include <cmath>

#include "fileformat/io/Bytes.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "render/device/RenderDevice.h"

TVX_CONTAINER_FACTORY(CTvxStretchGroup, "STRG");

namespace {

constexpr uint32_t kItemId = tvx::fourcc("STRI");
constexpr uint32_t kGroupId = tvx::fourcc("STRG");

// A share is snapped to at most this many pixels, far beyond any render area, so that absurd
// minimums or weights from a file keep the layout arithmetic finite.
constexpr float kMaxSharePixels = 16777216.0f;

CTvxStretchItem* first_item(const CTvx_Container* c) { return static_cast<CTvxStretchItem*>(c->GetChild(kItemId)); }
CTvxStretchItem* next_item(const CTvxStretchItem* c) { return static_cast<CTvxStretchItem*>(c->GetNext(kItemId)); }

}  // namespace

CTvxStretchGroup::CTvxStretchGroup() { AddID(kGroupId); }

CTvxStretchGroup::CTvxStretchGroup(bool visible, float weight, float min_size, int32_t min_mode, uint32_t colour) {
    AddID(kGroupId);
    SetMinMode(min_mode);
    SetVisible(visible);
    SetColor(colour);
    SetMinSize(min_size);
    SetWeight(weight);
}

CTvxStretchGroup::~CTvxStretchGroup() = default;

bool CTvxStretchGroup::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    int32_t vertical = 0;
    file->Get(vertical);
    vertical_ = (vertical & 1) != 0;
    // The four values are stored four times over; the last set counts.
    for (int32_t i = 0; i < 16; ++i) file->Get(values_[i % 4]);
    uint32_t tag = 0;
    file->Get(tag);
    {
        // The group's own item fields, bounded by their stored length; unread bytes are skipped
        // when the view closes.
        CTvx_HunkFile nested(file);
        LoadItem(&nested);
    }
    return true;
}

bool CTvxStretchGroup::Save(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Put(int32_t(vertical_ ? 1 : 0));
    for (int32_t i = 0; i < 16; ++i) file->Put(values_[i % 4]);
    file->Put(kItemId);
    CTvx_FileBuffer buffer;
    {
        CTvx_HunkFile writer(&buffer, true);
        SaveItem(&writer);
    }
    file->Put(buffer.GetContentSize());
    buffer.Flush(file);
    return true;
}

int32_t CTvxStretchGroup::MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) {
    return CTvxStretchItem::MessageHandler(message, param, data, sender);
}

bool CTvxStretchGroup::Render(CTvx_RenderDevice* device, CTvx_TLPolygonList* list) {
    if (!GetVisible()) return true;
    CTvxStretchItem* child = first_item(this);
    if (!child) return CTvxStretchItem::Render(device, list);
    for (; child; child = next_item(child)) child->Render(device, list);
    return true;
}

bool CTvxStretchGroup::Layout(CTvx_RenderDevice* device, float x0, float x1, float y0, float y1, float sx,
                              float sy) {
    CTvxStretchItem::Layout(device, x0, x1, y0, y1, sx, sy);
    CTvxStretchItem* first = first_item(this);
    if (!first) return true;

    const float width = device ? float(device->GetWidth()) : 0.0f;
    const float height = device ? float(device->GetHeight()) : 0.0f;
    // The main axis, measured on the arguments as given (before the item's edge reduction).
    const float extent = vertical_ ? y1 - y0 : x1 - x0;
    const float scale = vertical_ ? height : width;
    const float length = extent * 0.5f * scale;  // the group's own length in pixels

    float weights = 0.0f;
    float minimums = 0.0f;
    for (CTvxStretchItem* c = first; c; c = next_item(c)) {
        weights += c->GetWeight();
        minimums += c->MinimumPixels(width, height);
    }
    // A group with no length (or no render area) has nothing to share: every child gets 0
    // instead of a division by zero.
    const bool sized = extent > 0.0f && std::isfinite(extent) && scale > 0.0f && length > 0.0f;
    float rest = sized ? extent - minimums * 2.0f / scale : 0.0f;
    if (!(rest >= 0.0f)) rest = 0.0f;

    float pos = 0.0f;
    for (CTvxStretchItem* c = first; c; c = next_item(c)) {
        float size = 0.0f;
        float t = 1.0f;
        if (sized) {
            // The minimum converts with the group's own length, the free length with the render
            // size: a group narrower than the render area gives its minimums more room.
            const float a = c->MinimumPixels(width, height) * 2.0f / length;
            const float want = a + (weights != 0.0f ? rest * c->GetWeight() / weights : 0.0f);
            const float pixels = want * scale * 0.5f + 0.5f;
            // Whole pixels; the comparison also sends a share that is not a number, or below one
            // pixel, to 0.
            if (pixels >= 1.0f) size = (2.0f / scale) * std::trunc(std::min(pixels, kMaxSharePixels));
            // The rounding remainder moves on to the following children.
            rest = rest + want - size;
            // Rounding may have carried pos a hair past the end; a child never gets less than 0.
            if (pos + size > extent) size = std::max(extent - pos, 0.0f);
            // A child cut below its minimum shows its texture cut off rather than squeezed.
            if (a > 0.0f && size <= a) t = size / a;
        }
        if (vertical_)
            c->Layout(device, x0, x1, y0 + pos, y0 + pos + size, sx, t);
        else
            c->Layout(device, x0 + pos, x0 + pos + size, y0, y1, t, sy);
        pos += size;
    }
    return true;
}

bool CTvxStretchGroup::Hittest(CTvx_RenderDevice* device, float x, float y, CTvxItemHit* hit) {
    if (!CTvxStretchItem::Hittest(device, x, y, hit)) return false;
    CTvxStretchItem* child = first_item(this);
    if (!child) return GetVisible() && GetHittest();
    for (; child; child = next_item(child)) {
        // Inner groups are asked whatever their own bits say; their children decide.
        if (child->HasID(kGroupId) && child->Hittest(device, x, y, hit)) return true;
        if (child->GetHittest() && child->GetVisible() && child->Hittest(device, x, y, hit)) return true;
    }
    return false;
}
