// Sizes and limits of the software renderer, each with the reason it has its value.
#pragma once

#include <cstdint>

namespace tvx::render {

// Cosine scaled to 0..16383 indexes the angle table; 14 bits keep the intensity ramp smooth.
constexpr int32_t kACosInvEntries = 16384;
// Squared highlight radii up to 65535 are looked up; everything from 16384 on reads as no highlight.
constexpr int32_t kACosByteMaskedEntries = 65536;
// Entries of the highlight table that carry the falloff; the rest stay 0.
constexpr int32_t kACosByteMaskedFalloff = 16384;

// Polygon records added to a pool buffer beyond the request, so that buffers grow in large steps.
constexpr int32_t kPolygonBufferSlack = 512;
// Vertex-data words added to a pool buffer beyond the request, for the same reason.
constexpr int32_t kDataBufferSlack = 2048;
// Header-block slots added to a pool buffer beyond the request: one block serves a whole bucket
// or item, so few are taken per frame.
constexpr int32_t kHeaderBufferSlack = 256;
// One bucket per value of an 8-bit digit of the depth key.
constexpr int32_t kRadixBuckets = 256;

// Floats (and outcode bytes) of each of the clipper's two work areas: far above the worst case of
// nine vertices of 31 floats that a clipped triangle can produce.
constexpr int32_t kClipWorkFloats = 1800;

// Scratch slots a render device keeps from frame to frame; the mesh processor uses slot 0.
constexpr int32_t kScratchSlots = 10;
// Side of the normal-lookup map: lookup coordinates 0.5 + 0.25x put the unit disk on the middle
// 512 texels and radii up to 2 (lights behind the surface) still inside the map.
constexpr int32_t kNormalMapSide = 1024;

}  // namespace tvx::render
