// The background: its record and the binding of its child textures.
#include "scene/nodes/Background.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/textures/TexCIG8.h"
#include "scene/textures/Texture.h"

// Holds a colour, a mode and two texture links, and tracks whether the picture made from them must
// be rebuilt. On its own attachment it subscribes to texture messages; later reports from direct
// children fill a link that is still empty and raise the changed flag. GetUpdate hands that flag
// over and resets it.
TVX_CONTAINER_FACTORY(CTvx_Background, "BGDI");

namespace {

constexpr uint32_t kTextureId = tvx::fourcc("TXTB");

}  // namespace

CTvx_Background::CTvx_Background() {
    AddID(tvx::fourcc("BGDI"));
    SetSaveable(true);
}

CTvx_Background::CTvx_Background(int32_t colour) : CTvx_Background() { colour_ = colour; }

CTvx_Background::CTvx_Background(CTvx_Texture* texture, int32_t mode) : CTvx_Background() {
    mode_ = mode;
    if (texture) {
        AddChild(texture);
        texture_ = texture;
    }
}

CTvx_Background::CTvx_Background(CTvx_Texture* texture, CTvx_TexCIG8* depth, int32_t mode)
    : CTvx_Background(texture, mode) {
    if (depth) {
        AddChild(depth);
        depth_ = depth;
    }
}

CTvx_Background::~CTvx_Background() = default;

bool CTvx_Background::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Get(mode_);
    file->Get(colour_);
    return file->IsError() == 0;
}

bool CTvx_Background::Save(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Put(mode_);
    file->Put(colour_);
    return file->IsError() == 0;
}

// Compares addresses among direct children, so a texture deeper in the tree does not bind.
bool CTvx_Background::is_child(const CTvx_Container* c) const {
    for (const CTvx_Container* m = GetChild(); m; m = m->GetNext())
        if (m == c) return true;
    return false;
}

int32_t CTvx_Background::MessageHandler(int32_t message, int32_t, void*, CTvx_Container* sender) {
    // Its own attachment only subscribes; a child's attachment falls through and counts as a
    // report below.
    if (message == tvx::kMsgAttached && sender == this) {
        Subscribe(tvx::kMsgTextureChanged, kTextureId);
        Subscribe(tvx::kMsgLoaded, kTextureId);
        return 0;
    }
    if (message != tvx::kMsgLoaded && message != tvx::kMsgTextureChanged && message != tvx::kMsgAttached) return 0;
    if (!sender || !sender->HasID(kTextureId) || !is_child(sender)) return 0;
    // A grey texture has passed the TXTB test as well, so it is sorted out first; otherwise it
    // could take the colour link.
    if (sender->HasID(tvx::fourcc("CIG8"))) {
        if (!depth_) depth_ = dynamic_cast<CTvx_TexCIG8*>(sender);
    } else if (!texture_) {
        texture_ = dynamic_cast<CTvx_Texture*>(sender);
    }
    // Every report of a child texture (streamed rows, say) makes the blitter rebuild its tables.
    changed_ = true;
    return 0;
}

void CTvx_Background::SetMode(int32_t mode) {
    if (mode == mode_) return;
    mode_ = mode;
    changed_ = true;
}

// The downcast holds because each assignment to depth_ starts from a CTvx_TexCIG8 pointer.
CTvx_TexCIG8* CTvx_Background::GetTexZ() const { return static_cast<CTvx_TexCIG8*>(depth_.get()); }

void CTvx_Background::SetTexZ(CTvx_TexCIG8* depth) { depth_ = depth; }

void CTvx_Background::texture_gone(void* background) { static_cast<CTvx_Background*>(background)->changed_ = true; }

void CTvx_Background::SetTex(CTvx_Texture* texture) {
    texture_ = texture;
    changed_ = true;
}

// Reading resets the flag, so a second call straight after returns false and one consumer alone
// can rely on it.
bool CTvx_Background::GetUpdate() {
    const bool changed = changed_;
    changed_ = false;
    return changed;
}
