// Overlay render layer: record, drawing of its top-level stretch items, and their hit test.
#include "render/overlay/RenderLayer.h"

#include <cstring>

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "render/device/RenderDevice.h"
#include "render/overlay/StretchItem.h"

TVX_CONTAINER_FACTORY(CTvxRenderLayer, "RLYR");

namespace {

constexpr uint32_t kItemId = tvx::fourcc("STRI");
// Save priority of layers, as writers order records.
constexpr int32_t kLayerPriority = 229;

}  // namespace

CTvxRenderLayer::CTvxRenderLayer() {
    AddID(tvx::fourcc("RLYR"));
    SetPriority(kLayerPriority);
    SetSaveable(true);
}

CTvxRenderLayer::~CTvxRenderLayer() = default;

bool CTvxRenderLayer::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Get(depth_);
    char* name = nullptr;
    file->Get(name);
    name_.reset(name);
    file->Get(type_);
    int32_t flags = 0;
    file->Get(flags);
    visible_ = (flags & 1) != 0;
    hittest_ = (flags & 2) != 0;
    return true;
}

bool CTvxRenderLayer::Save(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Put(depth_);
    file->Put(name_.get());
    file->Put(type_);
    file->Put(int32_t(visible_ ? 1 : 0) + 2 * int32_t(hittest_ ? 1 : 0));
    return true;
}

int32_t CTvxRenderLayer::MessageHandler(int32_t, int32_t, void*, CTvx_Container*) { return 0; }

void CTvxRenderLayer::SetName(const char* name) {
    if (!name) return;
    const size_t n = std::strlen(name);
    name_ = std::make_unique<char[]>(n + 1);
    std::memcpy(name_.get(), name, n + 1);
}

bool CTvxRenderLayer::Render(tvx::scene::DrawTarget* target) {
    CTvx_RenderDevice* device = tvx::render::device_of(target);
    if (!device) return false;
    for (CTvx_Container* c = GetChild(kItemId); c; c = c->GetNext(kItemId)) {
        auto* item = static_cast<CTvxStretchItem*>(c);
        // Every top-level item gets a list of its own; the layout is redone every frame so that
        // the items follow the render size at once.
        CTvx_TLPolygonList* list = device->AllocTLPolygonList();
        item->Layout(device, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
        item->Render(device, list);
    }
    device->Flush();
    return true;
}

bool CTvxRenderLayer::Hittest(tvx::scene::DrawTarget* target, float x, float y, CTvxItemHit* hit) {
    if (!hittest_) return false;
    CTvx_RenderDevice* device = tvx::render::device_of(target);
    for (CTvx_Container* c = GetChild(kItemId); c; c = c->GetNext(kItemId))
        if (static_cast<CTvxStretchItem*>(c)->Hittest(device, x, y, hit)) return true;
    return false;
}
