// Test-only reading of TL polygons straight out of a list: header word, alpha word, layer pair and
// the vertex data, decoded by the layout rules written out here.
#pragma once

#include "render/tlpolygon/TLPolygonList.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace tvxtest {

struct ProbedPolygon {
    const tvx::render::tl::Slot* block;
    uint32_t header;
    std::vector<uint32_t> words;  // C colour words, then three vertices of F floats

    uint32_t floats() const { return header & 0x1F; }
    uint32_t colours() const { return (header >> 5) & 7; }
    bool transparent() const { return (header >> 31) != 0; }
    // Float f of vertex k (0..2).
    float at(int k, int f) const { return std::bit_cast<float>(words[colours() + k * floats() + f]); }
    // The constant block: header, [alpha], bilinear, texture.
    uint32_t alpha_word() const { return block[1].as_word(); }
    uint32_t bilinear() const { return block[transparent() ? 2 : 1].as_word(); }
    const void* texture() const { return block[transparent() ? 3 : 2].as_pointer<const void>(); }
};

inline std::vector<ProbedPolygon> probe(CTvx_TLPolygonList& list) {
    std::vector<ProbedPolygon> out;
    for (CTvx_TLPolygon* p = list.GetTLPolygonList(); p->next != nullptr; p = p->next) {
        const uint32_t h = p->header[0].as_word();
        const size_t n = ((h >> 5) & 7) + 3 * (h & 0x1F);
        out.push_back({p->header, h, std::vector<uint32_t>(p->vertices, p->vertices + n)});
    }
    return out;
}

}  // namespace tvxtest
