// The 24-bit row texture: one-piece load and progressive rows.
#include "scene/textures/TexCI24.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/Limits.h"

TVX_CONTAINER_FACTORY(CTvx_TexCI24, "CI24");

CTvx_TexCI24::CTvx_TexCI24() { AddID(tvx::fourcc("CI24")); }

CTvx_TexCI24::CTvx_TexCI24(const char* name, uint32_t width, uint32_t height, const uint32_t* texels) {
    AddID(tvx::fourcc("CI24"));
    CopyPicture(name, width, height, texels);
}

bool CTvx_TexCI24::Load(CTvx_HunkFile* file) {
    using namespace tvx::scene;
    if (!file) return false;
    uint32_t w = 0, h = 0;
    ReadPictureHeader(file, w, h);
    const uint64_t row_bytes = rows_.RowBytes(w);
    // A picture the record cannot hold loads without texels, like one memory cannot hold. A
    // reader without a size of its own cannot tell: there the texels still follow the rows that
    // arrive, as they do for a stream.
    if (!file->Fits(h, int64_t(row_bytes), kMaxTextureSide) || !rows_.Begin(*this, w, h, true)) {
        ClearTexels();
        rows_.FreeRows();
        return false;
    }

    // Rows that a reader error leaves unread stay 0.
    bool ok = true;
    for (uint32_t y = 0; ok && y < h; ++y) {
        if (y == 0) {
            read_bytes(file, rows_.Row(), row_bytes);
        } else {
            read_bytes(file, rows_.Delta(), row_bytes);
            rows_.AddDelta();
        }
        ok = file->IsError() == 0 && rows_.PutRow(*this, y);
        if (ok && y + 1 < h) Invalidate();
    }
    if (ok && h > 0) rows_.Cadence(*this);
    if (!rows_.Finish(*this)) return false;
    return file->IsError() == 0;
}

bool CTvx_TexCI24::Stream(CTvx_HunkFile* file, int32_t unread, int32_t, bool last) {
    return rows_.Stream(*this, file, unread, last);
}

void CTvx_TexCI24::Purge() {}
