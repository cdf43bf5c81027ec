// Limits of the compressed geometry decoder: caps that keep hostile streams from sizing memory or loops.
#pragma once

#include <cstdint>

namespace tvx::geomdecode {

// Vertex records of one decode at most, the same as the mesh loader's vertex cap: a larger mesh
// could not be taken by the loader anyway.
constexpr uint32_t kMaxVertexRecords = 1u << 21;
// Ring slots per vertex record of a component on average: valid meshes average about six
// neighbours a vertex, and this keeps every ring array linear in the records.
constexpr uint32_t kRingSlotsPerRecord = 16;
// Entries of one Huffman block (or packed values, runs and table entries) at most: a block codes
// a few values per corner of the largest mesh (2^21 vertices, about 2^22 triangles).
constexpr uint32_t kMaxBlockEntries = 1u << 24;
// Bytes of one stream copied into a chunk at most, the mesh loader's cap on one stream.
constexpr uint32_t kMaxChunkBytes = 1u << 26;
// Chunks grow in whole blocks of this many bytes.
constexpr uint32_t kChunkBlockBytes = 16384;
// Vertices whose rings are longer than this get a sorted neighbour index, so that finding the
// slot that holds a neighbour stays logarithmic on hub vertices of hostile graphs.
constexpr int32_t kLinearRingSearch = 16;

// Attribute values a stream may hold beyond those its components need (they are read and
// dropped): enough for any careful encoder's slack, while a few bytes of runs cannot make the
// decoder hold millions of values nobody asked for.
constexpr uint32_t kMaxSurplusValues = 1u << 16;
// Sphere bits of a normal stream at most: the largest sphere whose every point a non-negative
// 32-bit index can address.
constexpr uint32_t kMaxSphereBits = 16;
// Spheres of at most this many points are kept as a full point table; larger ones keep only
// their ring table and compute a point when a normal asks for it.
constexpr uint32_t kMaxCachedSpherePoints = 1u << 16;

}  // namespace tvx::geomdecode
