// Storage of the TL primitive, kept across frames.
#include "render/tlpolygon/TLPolygon.h"

#include <algorithm>

// Points the primitive's public arrays at room from its own stores, treating a negative size as
// zero; Reset drops those pointers but not the stores, so each array must be requested again
// before it is filled.
tvx::render::tl::Slot* CTvx_TLPrimitive::AllocHeader(int32_t slots) {
    const int32_t n = std::max(slots, 0);
    header = header_store_.reserve(n);
    // Reused storage may hold old slots; only headers are cleared here.
    std::fill_n(header, n, tvx::render::tl::Slot());
    return header;
}

tvx::render::tl::IndexPair* CTvx_TLPrimitive::AllocTriangles(int32_t indices) {
    triangles = triangle_store_.reserve(std::max(indices, 0));
    return triangles;
}

float* CTvx_TLPrimitive::AllocVertices(int32_t floats) {
    vertices = vertex_store_.reserve(std::max(floats, 0));
    return vertices;
}

void CTvx_TLPrimitive::Reset() {
    next = nullptr;
    header = nullptr;
    count = 0;
    texture_slot = tvx::render::tl::kNoTextureSlot;
    triangles = nullptr;
    vertices = nullptr;
    texture_coordinates = nullptr;
}
