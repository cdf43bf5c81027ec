// The skin: per-vertex bone entries, their record and the kind test.
#include "scene/mesh/Skin.h"

#include "fileformat/records/HunkFile.h"

// Keeps a list of bone entries per vertex and reads them in a layout picked by the kind, which
// must therefore be set before Load. Load passes each entry to AddSkinInfo, which lengthens the
// array of lists only as far as needed. Lookups treat a vertex beyond that array as one without
// entries. CheckType goes the other way and derives the kind from the stored entries.
CTvx_SkinInfo::CTvx_SkinInfo(const CTvx_SkinInfo* other)
    : vector(other->vector), bone(other->bone), weight(other->weight), single(other->single) {}

CTvx_Skin::CTvx_Skin(int32_t n) : count_(n > 0 ? n : 0) {}

CTvx_Skin::CTvx_Skin(const CTvx_Skin* other) : count_(other->count_), kind_(other->kind_) {
    for (size_t v = 0; v < other->lists_.size(); ++v) {
        lists_.emplace_back();
        for (SWlistnode* n = other->lists_[v].getfirst(); n; n = n->next)
            lists_.back().add(new CTvx_SkinInfo(static_cast<CTvx_SkinInfo*>(n)));
    }
}

CTvx_SkinInfo* CTvx_Skin::GetFirstSkinInfo(int32_t v) const {
    if (v < 0 || size_t(v) >= lists_.size()) return nullptr;
    return static_cast<CTvx_SkinInfo*>(lists_[size_t(v)].getfirst());
}

// Takes over info: an entry for a vertex outside the skin is deleted here, so the caller must not
// touch the pointer afterwards.
void CTvx_Skin::AddSkinInfo(int32_t v, CTvx_SkinInfo* info) {
    if (!info) return;
    if (v < 0 || v >= count_) {
        delete info;
        return;
    }
    while (lists_.size() <= size_t(v)) lists_.emplace_back();
    lists_[size_t(v)].add(info);
}

bool CTvx_Skin::Load(CTvx_HunkFile* file) {
    if (!file || kind_ >= 4) return true;
    for (int32_t v = 0; v < count_ && file->IsError() == 0; ++v) {
        if (kind_ == 1) {
            int32_t bone = -1;
            file->Get(bone);
            if (file->IsError() != 0) break;
            // A negative id still uses up this vertex's turn, so the next id read belongs to v +
            // 1.
            if (bone < 0) continue;
            auto* info = new CTvx_SkinInfo;
            info->bone = bone;
            info->single = 1;
            AddSkinInfo(v, info);
            continue;
        }
        int32_t m = 0;
        file->Get(m);
        // Every entry is read before it is stored, so a hostile m ends at the first short read.
        for (int32_t k = 0; k < m && file->IsError() == 0; ++k) {
            int32_t bone = -1;
            float weight = 0.0f;
            file->Get(bone);
            file->Get(weight);
            if (file->IsError() != 0) break;
            auto* info = new CTvx_SkinInfo;
            info->bone = bone;
            info->weight = weight;
            AddSkinInfo(v, info);
        }
    }
    return true;
}

// Flags 1, 1 give kind 1, while 1 then 2 give 3. Weighted entries from Load keep flag 0, so a skin
// of only those ends at 0.
void CTvx_Skin::CheckType() {
    kind_ = 0;
    for (const SWlist& list : lists_) {
        for (SWlistnode* n = list.getfirst(); n; n = n->next) {
            switch (static_cast<CTvx_SkinInfo*>(n)->single) {
            case 1: kind_ = kind_ == 0 ? 1 : kind_ == 2 ? 3 : kind_; break;
            case 2: kind_ = kind_ == 0 ? 2 : kind_ == 1 ? 3 : kind_; break;
            case 0: kind_ = (kind_ == 1 || kind_ == 2) ? 3 : kind_; break;
            default: break;
            }
        }
        // No flag moves the kind away from 3, so the remaining vertices cannot change the result.
        if (kind_ == 3) break;
    }
}
