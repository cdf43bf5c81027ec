// Limits of the mesh readers on counts that come from world files.
#pragma once

#include <cstdint>

namespace tvx::scene {

// Vertices, and texture coordinates, of one mesh at most: far beyond the meshes a world of this
// viewer carries, and it keeps a hostile count at a few tens of megabytes.
constexpr int32_t kMaxMeshVertices = 1 << 21;
constexpr int32_t kMaxMeshUVs = 1 << 21;
// Triangles of one mesh at most (records plus index data: about 64 bytes each).
constexpr int32_t kMaxMeshTriangles = 1 << 21;
// Polygons of one polygon list at most: every one is an object of its own.
constexpr int32_t kMaxMeshPolygons = 1 << 20;
// Polygon corners of one record at most (each polygon of K corners gives K - 2 triangles).
constexpr int32_t kMaxMeshCorners = 1 << 23;
// Bytes of one compressed geometry stream at most.
constexpr int32_t kMaxMeshStreamBytes = 1 << 26;
// Values read per piece when an array arrives: memory then grows only as far as bytes really
// come, whatever the count claimed (a decompressing view has no size to check against).
constexpr int32_t kMeshReadPiece = 16384;

}  // namespace tvx::scene
