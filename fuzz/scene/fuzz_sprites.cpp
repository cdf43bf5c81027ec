// Fuzz target of the cursor sprite records: the first byte is the colour count asked of every
// sprite's reduction, the rest is the contents of the interactivity block's sprite record. Every
// bank then goes through what the cursor bag does with it (best fit, resize to cursor size) and
// has its colours counted and reduced.
#include "fuzz/support/FuzzTarget.h"

#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "scene/sprites/SpriteBank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const uint32_t colours = data[0];
    // The payload behind its 32-bit size, as the block's reader hands it over.
    CTvx_FileBuffer buffer;
    uint8_t size_word[4];
    const uint32_t n = uint32_t(size - 1);
    for (int i = 0; i < 4; ++i) size_word[i] = uint8_t(n >> (8 * i));
    buffer.Write(size_word, 4);
    if (size > 1) buffer.Write(data + 1, int32_t(size - 1));
    CTvx_HunkFile reader(&buffer, false);
    CTvx_Sprites sprites;
    {
        CTvx_HunkFile record(&reader);
        sprites.Load(&record);
    }
    for (CTvx_SpriteBank* bank = sprites.GetFirst(); bank; bank = bank->GetNext()) {
        if (CTvx_Sprite* best = bank->Get(16, 16, 24)) best->Resize(16, 16);
        for (CTvx_Sprite* s = bank->GetFirst(); s; s = s->GetNext()) {
            (void)s->GetBpp();
            s->ColorQuantize(colours);
            (void)s->GetColorCount();
        }
    }
    return 0;
}
