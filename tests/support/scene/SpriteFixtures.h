// Test-only: sprite records read back through a memory reader, and colour sprites of a chosen
// number of distinct colours (which decides their depth).
#pragma once

#include "fileformat/records/HunkFile.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/SpriteRecords.h"

#include <string>

namespace tvxtest {

// Opens the record at the start of `record` (tag, size, contents) and hands a reader of its
// contents to load; answers what load answers.
template <class Load>
bool load_record(const Bytes& record, Load&& load) {
    MemoryReader r(record);
    r.hunk.PeekType();
    r.hunk.SkipType();
    CTvx_HunkFile contents(&r.hunk);
    return load(&contents);
}

// Pixel i of a picture with `colours` distinct colours: colour i mod colours, whose bytes are
// its number's low byte, its next byte and 7.
inline Bytes counted_pixels(int32_t width, int32_t height, int32_t colours) {
    Bytes b;
    for (int32_t i = 0; i < width * height; ++i) {
        const int32_t c = i % colours;
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
        b.push_back(7);
    }
    return b;
}

// A colour sprite record whose picture has `colours` distinct colours (at most width x height):
// 2 or fewer make it 1 bit deep, up to 16 4 bits, up to 256 8 bits, more 24 bits.
inline Bytes counted_sprite(int32_t width, int32_t height, int32_t colours, int32_t hot_x = 0, int32_t hot_y = 0,
                            std::string name = "s") {
    SpriteSpec s;
    s.width = width;
    s.height = height;
    s.type = 2;
    s.name = std::move(name);
    s.hot_x = hot_x;
    s.hot_y = hot_y;
    s.colour = counted_pixels(width, height, colours);
    return sprite(s);
}

}  // namespace tvxtest
