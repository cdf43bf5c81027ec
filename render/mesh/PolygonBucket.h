// The triangles of one material of a mesh, renumbered with compact 16-bit indices, as the mesh
// processor keeps them between mesh changes.
#pragma once

#include <cstdint>
#include <memory>

#include "fileformat/math/Vector.h"
#include "render/tlpolygon/TLLayout.h"

class CTvx_Material;

class CTvx_PolygonBucket {
public:
    // Floats per bucket vertex: position x, y, z, then the unit normal x, y, z.
    static constexpr int32_t kVertexFloats = 6;
    // Floats of one triangle's bump frames: three corners of a 3 x 3 frame stored as rows.
    static constexpr int32_t kBumpFrameFloats = 27;

    // One triangle, with what back-face culling needs next to its corners.
    struct Triangle {
        float d;                         // face normal . first corner
        CTvx_Vector normal;              // face normal, pointing to the side it is seen from
        tvx::render::tl::IndexPair corners[3];   // (texture-coordinate index, vertex index)
    };

    CTvx_PolygonBucket() = default;
    virtual ~CTvx_PolygonBucket() = default;
    CTvx_PolygonBucket(const CTvx_PolygonBucket&) = delete;
    CTvx_PolygonBucket& operator=(const CTvx_PolygonBucket&) = delete;

    CTvx_Material* material = nullptr;  // not owned
    std::unique_ptr<float[]> vertices;  // kVertexFloats per bucket vertex
    // (u, v) per bucket texture coordinate; null when the mesh has none.
    std::unique_ptr<float[]> texture_coordinates;
    // Bump-mapped buckets only: the number of every visible triangle of the current frame, in
    // visible order (one slot per triangle).
    std::unique_ptr<int32_t[]> triangle_numbers;
    CTvx_PolygonBucket* next = nullptr;  // owned by the processor's bucket list
    std::unique_ptr<Triangle[]> triangles;
    // Bump-mapped buckets only: kBumpFrameFloats per triangle.
    std::unique_ptr<float[]> bump_frames;
    uint32_t mode = 0;  // the mode word of the current frame
    int32_t triangle_count = 0;
    int32_t vertex_count = 0;
    int32_t texture_coordinate_count = 0;
    // Mesh touch count of the last bump pre-calculation.
    int32_t bump_touch_count = -1;
    // The material's internal render method was 3 (flat) at the last check.
    bool flat = false;

    // What the bucket holds of its processor's share of the world's budget: its own arrays
    // (with the frame's working arrays it needs), its bump arrays, and the polygons and the
    // clipper's extra triangles a frame emits for it. The last two only grow, so that a frame
    // that repeats the last one charges nothing new.
    uint64_t own_bytes = 0;
    uint64_t bump_bytes = 0;
    uint64_t polygon_bytes = 0;
    uint64_t clip_bytes = 0;
};
