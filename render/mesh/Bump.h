// Tangent frames of bump-mapped buckets and the per-frame normal-lookup coordinates of the light:
// the light direction expressed in each corner's frame, addressed into the render device's
// normal-lookup map.
#pragma once

#include <cstdint>

#include "fileformat/math/Vector.h"

class CTvx_PolygonBucket;

namespace tvx::render {

// Floats of one corner frame: three rows (T.x, B.x, N.x), (T.y, B.y, N.y), (T.z, B.z, N.z).
constexpr int32_t kBumpFrameRowFloats = 3;
constexpr int32_t kBumpCornerFloats = 9;

// Fills `frames` (27 floats per bucket triangle) with the frame of every corner: the triangle's own
// tangent T (growing u), bitangent B (growing v) and a normal N pointing into the surface, smoothed
// over the triangles that share a vertex unless the vertex lies on a texture seam. `accumulators`
// (9 floats per bucket vertex) and `first_uv` (one per bucket vertex) are working space. The
// bucket must have texture coordinates.
void build_bump_frames(const CTvx_PolygonBucket& bucket, float* frames, float* accumulators, int32_t* first_uv);

// The lookup coordinates of the unit light direction `l` seen in one corner frame: (0.5 + 0.25x,
// 0.5 + 0.25y) inside the unit disk for a lit corner, in the ring between radius 1 and 2 for a
// corner lit from behind.
void bump_lookup(const float* frame, const CTvx_Vector& l, float& u, float& v);

}  // namespace tvx::render
