// The palettised texture: one-piece load, and the palettised copy of a texel picture.
#include "scene/textures/TexCIMG.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/Limits.h"
#include "scene/textures/Quantize.h"

#include <algorithm>

TVX_CONTAINER_FACTORY(CTvx_TexCIMG, "CIMG");

namespace {

constexpr uint32_t kPaletteBytes = 3 * tvx::scene::kPaletteColours;

void index_row(const unsigned char* palette, const unsigned char* indices, uint32_t n, uint32_t* out) {
    for (uint32_t k = 0; k < n; ++k) {
        const unsigned char* e = palette + 3 * indices[k];
        out[k] = uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
    }
}

}  // namespace

CTvx_TexCIMG::CTvx_TexCIMG() { AddID(tvx::fourcc("CIMG")); }

CTvx_TexCIMG::CTvx_TexCIMG(const char* name, uint32_t width, uint32_t height, const uint32_t* texels) {
    using namespace tvx::scene;
    AddID(tvx::fourcc("CIMG"));
    SetName(name);
    if (!AllocateTexels(width, height) || !texels) return;
    const uint64_t n = uint64_t(width) * height;
    auto triples = try_alloc<unsigned char>(3 * n);
    if (!triples) return;
    ConvertTexture32To24(int32_t(width), int32_t(height), texels, triples.get());
    unsigned char* palette = nullptr;
    indices_.reset(Quantize(triples.get(), width, height, kPaletteColours, &palette));
    palette_.reset(palette);
    if (!indices_ || !palette_) return;
    uint32_t* t = Texels();
    for (uint32_t y = 0; y < height; ++y)
        index_row(palette_.get(), indices_.get() + size_t(y) * width, width, t + size_t(y) * width);
}

bool CTvx_TexCIMG::Load(CTvx_HunkFile* file) {
    using namespace tvx::scene;
    if (!file) return false;
    uint32_t w = 0, h = 0;
    ReadPictureHeader(file, w, h);
    ClearTexels();
    indices_.reset();
    palette_ = try_alloc<unsigned char>(kPaletteBytes);
    if (!palette_) return false;
    // A picture the record cannot hold loads without texels, like one memory cannot hold.
    const uint64_t n = uint64_t(w) * h;
    const bool fits = texture_size_ok(w, h) && file->Fits(int64_t(kPaletteBytes + n), 1, int64_t(kPaletteBytes + kMaxTextureTexels));
    read_bytes(file, palette_.get(), kPaletteBytes);

    if (fits && file->IsError() == 0) {
        // The index plane follows the bytes that arrive (read_plane); every texel is written
        // below, from its row's indices or as 0 for a row a reader error left unread.
        uint64_t got = 0;
        indices_ = read_plane(file, n, got);
        if (indices_ && !AllocateTexelsForOverwrite(w, h)) indices_.reset();
        if (indices_) {
            uint32_t* t = Texels();
            const uint64_t whole_rows = w == 0 ? h : got / w;
            for (uint32_t y = 0; y < h; ++y) {
                uint32_t* out = t + size_t(y) * w;
                if (y < whole_rows)
                    index_row(palette_.get(), indices_.get() + size_t(y) * w, w, out);
                else
                    std::fill_n(out, w, 0u);
                // A change after each row read, and after the row the reader stopped in.
                if (y <= whole_rows) Invalidate();
            }
        }
    }
    // The texels exist only once the index plane's bytes have come, so the subscribers hear of
    // them then: they see the texture with its size and texels.
    SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    Invalidate();
    return file->IsError() == 0;
}

void CTvx_TexCIMG::Purge() {}
