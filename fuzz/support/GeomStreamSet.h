// The framing of the whole-decoder fuzz target: up to nine streams, each a 32-bit little-endian
// length and its bytes, in slot order (positions, connectivity, colours, colour index, texture
// coordinates, texture-coordinate index, normals, normal index, flags). A length of 0 leaves the
// slot empty; lengths are cut at the bytes left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tvxfuzz {

constexpr size_t kGeomStreamSlots = 9;

inline std::vector<std::pair<const uint8_t*, uint32_t>> split_streams(const uint8_t* data, size_t size) {
    std::vector<std::pair<const uint8_t*, uint32_t>> out(kGeomStreamSlots, {nullptr, 0});
    size_t at = 0;
    for (size_t slot = 0; slot < kGeomStreamSlots && at + 4 <= size; ++slot) {
        const uint32_t declared = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                                  uint32_t(data[at + 3]) << 24;
        at += 4;
        const uint32_t n = uint32_t(declared < size - at ? declared : size - at);
        if (n) out[slot] = {data + at, n};
        at += n;
    }
    return out;
}

inline std::vector<uint8_t> join_streams(const std::vector<std::vector<uint8_t>>& streams) {
    std::vector<uint8_t> out;
    for (const auto& s : streams) {
        const uint32_t n = uint32_t(s.size());
        for (int b = 0; b < 4; ++b) out.push_back(uint8_t(n >> (8 * b)));
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

}  // namespace tvxfuzz
