// The grey texture: grey plane from the record or from texels, texels built from the plane.
#include "scene/textures/TexCIG8.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/Limits.h"

TVX_CONTAINER_FACTORY(CTvx_TexCIG8, "CIG8");

CTvx_TexCIG8::CTvx_TexCIG8() { AddID(tvx::fourcc("CIG8")); }

CTvx_TexCIG8::CTvx_TexCIG8(const char* name, uint32_t width, uint32_t height, const uint32_t* texels) {
    AddID(tvx::fourcc("CIG8"));
    SetName(name);
    if (!tvx::scene::texture_size_ok(width, height)) return;
    const uint64_t n = uint64_t(width) * height;
    grey_ = tvx::scene::try_alloc<unsigned char>(n);
    if (!grey_) return;
    SetSize(width, height);
    if (!texels) return;
    // The weights are single-precision constants; the sum is exact in double, as it was in the
    // extended precision the stored worlds were made with. Blue is the texel's lowest byte.
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t t = texels[i];
        const double grey = double(0.31f) * double(t & 0xFF) + double(0.51f) * double((t >> 8) & 0xFF) +
                            double(0.18f) * double((t >> 16) & 0xFF);
        grey_[i] = (unsigned char)tvx::ftoi(grey);
    }
}

bool CTvx_TexCIG8::build_texels() {
    if (!grey_) return false;
    const uint32_t w = GetWidth(), h = GetHeight();
    // Every texel is written below.
    if (!AllocateTexelsForOverwrite(w, h)) return false;
    uint32_t* t = Texels();
    const uint64_t n = uint64_t(w) * h;
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t g = grey_[i];
        t[i] = g * 0x010101u;
    }
    return true;
}

bool CTvx_TexCIG8::Load(CTvx_HunkFile* file) {
    using namespace tvx::scene;
    if (!file) return false;
    uint32_t w = 0, h = 0;
    ReadPictureHeader(file, w, h);
    ClearTexels();
    grey_.reset();
    // A picture the record cannot hold loads without texels, like one memory cannot hold; so
    // does one whose record ends before a sixteenth of its plane came (read_plane).
    const uint64_t n = uint64_t(w) * h;
    const bool fits = texture_size_ok(w, h) && file->Fits(int64_t(n), 1, int64_t(kMaxTextureTexels));
    if (fits) {
        uint64_t got = 0;
        grey_ = read_plane(file, n, got);
        if (grey_) {
            SetSize(w, h);
            build_texels();
        }
    }
    // The plane exists only once its bytes have come, so the subscribers hear of it then: they
    // see the texture with its size and texels, as they would have seen it announced before.
    SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    Invalidate();
    return file->IsError() == 0;
}

void CTvx_TexCIG8::Purge() {}

uint32_t* CTvx_TexCIG8::Get32Bit() {
    if (!Texels()) build_texels();
    return Texels();
}
