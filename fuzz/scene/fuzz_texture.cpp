// Fuzz target of the texture records: the first byte picks the format (or the texture group) and
// how the payload arrives (one piece over a sized or an unsized reader, or streamed in pieces),
// the rest is the record's payload. Wavelet textures run the real still-image decoder.
#include "fuzz/support/FuzzTarget.h"

#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "scene/Object.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/TexCI32.h"
#include "scene/textures/TexCIG8.h"
#include "scene/textures/TexCIMG.h"
#include "scene/textures/TexPROC.h"
#include "scene/textures/TexWAVL.h"
#include "scene/textures/TextureContainer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

CTvx_Container* make(int kind) {
    switch (kind) {
    case 0: return new CTvx_TexCI24;
    case 1: return new CTvx_TexCI32;
    case 2: return new CTvx_TexCIG8;
    case 3: return new CTvx_TexCIMG;
    case 4: return new CTvx_TexWAVL;
    case 5: return new CTvx_TexPROC;
    default: return new CTvx_TextureContainer;
    }
}

// Whatever loaded must hold the texels its size says: the first and the last are read, and the
// sanitizer reports a last texel outside the allocation.
void read_all(CTvx_Container* c) {
    for (; c; c = c->GetNext()) {
        if (auto* texture = dynamic_cast<CTvx_Texture*>(c)) {
            const size_t n = size_t(texture->GetWidth()) * texture->GetHeight();
            if (uint32_t* t = texture->Get32Bit(); t && n) {
                volatile uint32_t sum = t[0];
                sum = sum + t[n - 1];
            }
        }
        read_all(c->GetChild());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0];
    // Under a world root of its own, so that every texture draws on a fresh world budget (in the
    // fuzz build its limits are low enough for small inputs to reach).
    CTvx_Object root;
    CTvx_Container* texture = make(mode % 7);
    root.AddChild(texture);
    CTvx_FileBuffer buffer;
    const int how = (mode / 7) % 3;  // 0 sized, 1 unsized, 2 streamed
    if (how == 2) {
        const size_t piece = size_t(1) << ((mode / 21) % 10);
        CTvx_HunkFile writer(&buffer, true);
        CTvx_HunkFile reader(&buffer, false);
        for (size_t at = 1; at < size; at += piece) {
            writer.Put(data + at, int32_t(std::min(piece, size - at)));
            texture->Stream(&reader, buffer.GetContentSize() - buffer.GetReadPos(), buffer.GetContentSize(), false);
        }
        texture->Stream(&reader, buffer.GetContentSize() - buffer.GetReadPos(), buffer.GetContentSize(), true);
    } else {
        // A sized reader sees a 32-bit size before the payload.
        uint8_t size_word[4];
        const uint32_t n = uint32_t(size - 1);
        for (int i = 0; i < 4; ++i) size_word[i] = uint8_t(n >> (8 * i));
        if (how == 0) buffer.Write(size_word, 4);
        if (size > 1) buffer.Write(data + 1, int32_t(size - 1));
        CTvx_HunkFile reader(&buffer, false);
        if (how == 0) {
            CTvx_HunkFile record(&reader);
            texture->Load(&record);
        } else {
            texture->Load(&reader);
        }
    }
    read_all(texture);
    return 0;
}
