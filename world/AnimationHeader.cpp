// The animation header record and the text form of four-character codes.
#include "world/AnimationHeader.h"

#include "fileformat/Bytes.h"
#include "fileformat/HunkFile.h"
#include "fileformat/PersistenceBase.h"

TVX_CONTAINER_FACTORY(CTvx_AnimationHeader, "AHEA");

CTvx_AnimationHeader::CTvx_AnimationHeader() {
    AddID(tvx::fourcc("AHEA"));
    SetSaveable(true);
    SetPriority(9900);
}

CTvx_AnimationHeader::~CTvx_AnimationHeader() = default;

bool CTvx_AnimationHeader::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    constexpr uint32_t kEnd = tvx::fourcc("END ");
    for (;;) {
        const uint32_t tag = file->PeekType();
        // A reader in error answers the end tag too, so a broken record cannot loop.
        if (tag == kEnd || file->IsError()) return true;
        if (tag != tvx::fourcc("AHE1") && tag != tvx::fourcc("AHE2") && tag != tvx::fourcc("AHSB")) {
            file->SkipHunk();
            continue;
        }
        file->SkipType();
        CTvx_HunkFile sub(file);
        if (tag == tvx::fourcc("AHE1")) {
            compatibility_ = 0;
        } else if (tag == tvx::fourcc("AHE2")) {
            sub.Get(value1_);
            sub.Get(value2_);
        } else {
            sub.Get(anim_version_);
            sub.Get(camera_flag_);
            camera_matrix_.Load(&sub);
        }
    }
}

void SWid2string(uint32_t code, char* out) {
    tvx::store_le32(reinterpret_cast<uint8_t*>(out), code);
    out[4] = 0;
}
