// The background group; it turns the bare background texture of old files into a background.
#include "scene/nodes/BackgroundContainer.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/nodes/Background.h"
#include "scene/RecordVersions.h"
#include "scene/textures/Texture.h"

TVX_CONTAINER_FACTORY(CTvx_BackgroundContainer, "BGND");

namespace {

constexpr uint32_t kTextureId = tvx::fourcc("TXTB");

}  // namespace

CTvx_BackgroundContainer::CTvx_BackgroundContainer() {
    AddID(tvx::fourcc("BGND"));
    SetPriority(400);
    SetSaveable(true);
}

CTvx_BackgroundContainer::~CTvx_BackgroundContainer() = default;

bool CTvx_BackgroundContainer::Load(CTvx_HunkFile* file) {
    // Subscribed first, so that a texture nested in an old record is wrapped as soon as it loads.
    Subscribe(tvx::kMsgLoaded, kTextureId);
    if (!file) return false;
    if (tvx::scene::older_than_0200(file->GetVersion())) LoadChildren(file);
    return file->IsError() == 0;
}

int32_t CTvx_BackgroundContainer::MessageHandler(int32_t message, int32_t, void*, CTvx_Container*) {
    if (message != tvx::kMsgLoaded) return 0;
    CTvx_Container* first = GetChild();
    if (!first || !first->HasID(kTextureId)) return 0;
    auto* texture = dynamic_cast<CTvx_Texture*>(first);
    if (!texture) return 0;
    // Old files keep the background texture directly under the group.
    texture->Disconnect();
    AddChild(new CTvx_Background(texture, 0));
    return 0;
}
