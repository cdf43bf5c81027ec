// Limits of the scene model on sizes and counts that come from world files, and the piece sizes
// that make memory follow the bytes that really arrive.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::scene {

// The fuzz build (TVX_FUZZ_LIMITS) lowers the size caps and the world budgets below, so that its
// targets reach them with inputs of a few bytes instead of skipping the sizes near them.
#ifdef TVX_FUZZ_LIMITS
constexpr bool kFuzzLimits = true;
#else
constexpr bool kFuzzLimits = false;
#endif

// Largest smoothness a material takes, whether read from a file or set by Java code: the one
// bound for both, so that a script can set nothing that a file cannot.
constexpr float kMaxSmoothness = 100.0f;

// Largest texture side accepted from a record: the texel addressing wraps at powers of two up to
// 65536, so a longer side could never be reached anyway.
constexpr uint32_t kMaxTextureSide = 65536;

// Largest number of texels of one texture (256 MB of texels): bounds what a streamed record,
// which announces no size, can make the loader allocate.
constexpr uint64_t kMaxTextureTexels = uint64_t(1) << (kFuzzLimits ? 16 : 26);

// Largest procedural texture: its blender computes every texel, so its cost follows its size and
// not the record's bytes. 2048 x 2048 is far beyond any texture of the format's era.
constexpr uint64_t kMaxProceduralTexels = uint64_t(1) << (kFuzzLimits ? 14 : 22);

// ---- the world's budget (scene/WorldBudget.h) ----
// One budget per world, shared with its sub-worlds: whatever a world file expands into is charged
// to it before it is made, and what does not fit is left out as a missing item of its kind would
// be. The pools and their figures are all here.
//
// Memory: everything a world decodes or expands: the texels of its textures, their copies and the
// still-image decoder's work buffers; key frames, vertex tracks and expression tables; meshes and
// their triangles; sprites; tool-tip and hotspot pictures; Java classes and resources; particles.
// Real worlds of this format hold a few tens of MB in all; 192 MiB leaves room for those many
// times over and keeps a whole world, with the viewer's own 20 MB or so and the load's passing
// buffers, under 256 MiB of resident memory whatever the file claims.
constexpr uint64_t kWorldMemoryBytes = kFuzzLimits ? uint64_t(1) << 20 : uint64_t(192) << 20;
// Texels the procedural blenders of one world may compute while their textures live: each costs a
// blender evaluation whatever the record's bytes, and a record may hold any number of blenders.
// 8 M texels: two fills of the largest procedural texture, or over a hundred of 256 x 256, well
// under a second of work where sixteen of the largest took several.
constexpr uint64_t kWorldProceduralTexels = kFuzzLimits ? uint64_t(1) << 16 : uint64_t(1) << 23;
// Disk: the bytes a world writes to its instance's temporary folder (decoded sounds, resources
// written out for the page). 64 MiB holds some six minutes of 22 kHz 16-bit mono sound, far more
// than the sounds of a world of this format, which are seconds long.
constexpr uint64_t kWorldDiskBytes = kFuzzLimits ? uint64_t(1) << 20 : uint64_t(64) << 20;
// Room for the line a world's first refusal says: the fixed words, a pool's name and the holder's
// two short texts fit several times over; a longer line is cut, keeping its newline.
constexpr size_t kBudgetLineBytes = 512;

// Largest coded wavelet image accepted from a record (half the raw size of the largest accepted
// picture, far above what the format's compression yields).
constexpr int32_t kMaxWaveletCodedBytes = 1 << 27;
// The coded-byte buffer of a wavelet texture starts at this size and doubles as bytes arrive, so
// that its memory follows the bytes and not the length the record claims.
constexpr int32_t kWaveletCodedFirstPiece = 1 << 16;

// Bytes a texture's default load hands to its stream machine per call, and the piece size of
// the wavelet texture's own read loop.
constexpr int32_t kTextureReadPiece = 500;

// Bytes read per piece while the first sixteenth of a stored plane is kept aside (see
// read_plane): memory then grows only as far as bytes really come.
constexpr uint32_t kPlaneReadPiece = 1 << 16;

// A picture that arrives row by row gets its whole texel array only once this fraction of its
// rows has come (a stored grey or index plane, once this fraction of its bytes has); until then
// its rows are kept as they arrive, and a record ending before that leaves no texels. The header
// alone may claim 2^26 texels; this way the texels follow the bytes, at most 16 times the rows
// that really arrived.
constexpr uint32_t kStagedRowsFraction = 16;

// The row formats announce a change after the 18th delivered row and every 18 rows after that.
constexpr int32_t kRowChangeCountdown = 16;

// The palettised format and the quantiser work with at most this many colours.
constexpr uint32_t kPaletteColours = 256;

// ---- meshes ----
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

// ---- materials ----
// Highest material id the id table takes. The table has an entry for every id up to the highest,
// and ids come from the file: real worlds number their materials from 0, and a million entries
// keep the table at 8 MB whatever a file claims.
constexpr int32_t kMaxMaterialId = (1 << 20) - 1;
// A material id is entered only when it lies less than this far above the highest so far.
constexpr int32_t kMaterialIdStep = 100000;

// ---- sprites ----
// Largest side of a sprite picture from a record. A cursor is shown at 16 x 16; the sizes make the
// picture and mask buffers before their records are read (a 1024 x 1024 picture is 3 MB).
constexpr int32_t kMaxSpriteSide = 1024;

// ---- particles ----
// Live particles of one system at most. Birth rate and lifetime come from files and generators,
// so one frame could otherwise ask for billions; the defaults keep a few hundred alive.
constexpr int32_t kMaxLiveParticles = 65536;
// Particles a system charges to the world's budget at a time: one charge per few hundred births
// rather than one per particle.
constexpr int32_t kParticleChargeBlock = 256;

}  // namespace tvx::scene
