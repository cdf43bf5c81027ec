// The 32-bit planar row texture: progressive rows only; its one-piece load is the container's,
// which feeds the record to the stream machine.
#include "scene/textures/TexCI32.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"

TVX_CONTAINER_FACTORY(CTvx_TexCI32, "CI32");

CTvx_TexCI32::CTvx_TexCI32() { AddID(tvx::fourcc("CI32")); }

CTvx_TexCI32::CTvx_TexCI32(const char* name, uint32_t width, uint32_t height, const uint32_t* texels) {
    AddID(tvx::fourcc("CI32"));
    CopyPicture(name, width, height, texels);
}

bool CTvx_TexCI32::Stream(CTvx_HunkFile* file, int32_t unread, int32_t, bool last) {
    return rows_.Stream(*this, file, unread, last);
}

void CTvx_TexCI32::Purge() {}
