// The animation header record and the text form of four-character codes.
#include "world/core/AnimationHeader.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "fileformat/records/Records.h"

TVX_CONTAINER_FACTORY(CTvx_AnimationHeader, "AHEA");

CTvx_AnimationHeader::CTvx_AnimationHeader() {
    AddID(tvx::fourcc("AHEA"));
    SetSaveable(true);
    SetPriority(9900);
}

CTvx_AnimationHeader::~CTvx_AnimationHeader() = default;

// Each sub-record sets only its own fields, and nothing is reset first: a tag missing from the
// file leaves the value from the constructor or an earlier load.
bool CTvx_AnimationHeader::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    // Reads past a sub-record's end give zeros, and the header never fails.
    tvx::read_tagged_records(
        file,
        [](uint32_t tag) { return tag == tvx::fourcc("AHE1") || tag == tvx::fourcc("AHE2") || tag == tvx::fourcc("AHSB"); },
        [this](uint32_t tag, CTvx_HunkFile& sub) {
            // The tag's presence alone is the information, and nothing is read from it. Without it
            // compatibility_ keeps its initial 1.
            if (tag == tvx::fourcc("AHE1")) {
                compatibility_ = 0;
            } else if (tag == tvx::fourcc("AHE2")) {
                sub.Get(value1_);
                sub.Get(value2_);
            } else {
                // The reads must keep this order, since each takes up where the last one stopped.
                sub.Get(anim_version_);
                sub.Get(camera_flag_);
                camera_matrix_.Load(&sub);
            }
            return true;
        });
    return true;
}

// Code 0x44434241 gives "ABCD". A zero byte inside the code ends the text early.
void SWid2string(uint32_t code, char* out) {
    tvx::store_le32(reinterpret_cast<uint8_t*>(out), code);
    out[4] = 0;
}
