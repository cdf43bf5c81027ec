// The records the rasterizer consumes: one TL triangle, and the indexed triangle batch of a bucket.
// Their header blocks and vertex layouts are defined in render/tlpolygon/TLLayout.h.
#pragma once

#include <cstdint>

#include "render/GrowBuffer.h"
#include "render/tlpolygon/TLLayout.h"

// One triangle in a TL polygon list. Many polygons share one header block.
class CTvx_TLPolygon {
public:
    CTvx_TLPolygon* next = nullptr;
    CTvx_TLPolygon* prev = nullptr;
    tvx::render::tl::Slot* header = nullptr;
    // C colour words, then three vertices of F floats (stored as their bit patterns).
    uint32_t* vertices = nullptr;
};

// An indexed batch of opaque, unclipped triangles of one bucket. The device keeps its primitives
// from frame to frame, so the storage behind header, triangles and vertices is owned here and only
// grows; a recycled primitive starts as a new one but keeps that storage.
class CTvx_TLPrimitive {
public:
    CTvx_TLPrimitive() = default;
    CTvx_TLPrimitive(const CTvx_TLPrimitive&) = delete;
    CTvx_TLPrimitive& operator=(const CTvx_TLPrimitive&) = delete;

    // Points header at room for n cleared slots and answers it.
    tvx::render::tl::Slot* AllocHeader(int32_t slots);
    // Points triangles at room for n index pairs (3 per triangle) and answers it.
    tvx::render::tl::IndexPair* AllocTriangles(int32_t indices);
    // Points vertices at room for n floats and answers it.
    float* AllocVertices(int32_t floats);
    // Back to the state of a new primitive (null pointers, count 0, no texture slot); the storage
    // is kept for the next use.
    void Reset();

    CTvx_TLPrimitive* next = nullptr;
    tvx::render::tl::Slot* header = nullptr;
    int32_t count = 0;  // indices, 3 per triangle
    // Float position inside a vertex at which the first layer's (u, v) is inserted, or -1.
    int32_t texture_slot = tvx::render::tl::kNoTextureSlot;
    tvx::render::tl::IndexPair* triangles = nullptr;
    // F floats per vertex, or F - 2 when the texture slot is set.
    float* vertices = nullptr;
    // (u, v) per texture-coordinate index; not owned.
    const float* texture_coordinates = nullptr;

private:
    tvx::render::GrowBuffer<tvx::render::tl::Slot> header_store_;
    tvx::render::GrowBuffer<tvx::render::tl::IndexPair> triangle_store_;
    tvx::render::GrowBuffer<float> vertex_store_;
};
