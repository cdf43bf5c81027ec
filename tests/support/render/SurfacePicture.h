// Drawing surfaces as rows of characters, so that tests can state the pixels they expect as a
// small picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/surface/Surface.h"

namespace tvxtest {

using Picture = std::vector<std::string>;

// One character per pixel, chosen by `map` from the pixel word.
template <class Map>
Picture surface_picture(const SWsurface* s, Map map) {
    Picture rows;
    for (int32_t y = 0; y < s->getheight(); ++y) {
        std::string row;
        for (int32_t x = 0; x < s->getwidth(); ++x)
            row += map(s->getpixels()[size_t(y) * size_t(s->getwidth()) + size_t(x)]);
        rows.push_back(row);
    }
    return rows;
}

// '#' for the ink, '.' for an untouched (zero) pixel, '?' for anything else.
inline Picture surface_picture(const SWsurface* s, uint32_t ink) {
    return surface_picture(s, [ink](uint32_t p) { return p == ink ? '#' : p == 0 ? '.' : '?'; });
}

inline Picture blank_picture(int32_t width, int32_t height) {
    return Picture(size_t(height), std::string(size_t(width), '.'));
}

}  // namespace tvxtest
