// Sizes, limits and tunables of the software renderer (pools, clipper, mesh buckets, rasterizer,
// fillers, span shaders, render frame), each with the reason it has its value. The light-angle
// tables keep their sizes beside them in scene/materials/LightTables.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::render {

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
// Every edge of a clipping pass emits at most two vertices, so three passes turn a triangle into
// at most 24 vertices whatever the codes say (a convex piece has at most 9).
constexpr int32_t kMaxClipVertices = 24;

// A mesh bucket closes as soon as it numbers more than this many vertices or texture coordinates,
// so that at most two more arrive with the last triangle and every index still fits 16 bits.
constexpr int32_t kBucketLimit = 65530;
// Most floats a transformed bucket vertex takes (position, the highlight's four, reflection's
// two): what a bucket's vertices may need of the per-frame transform targets.
constexpr int32_t kMaxTransformedFloats = 9;
// The clipper's extra triangles a bucket is charged for at a time, at least: a frame that clips
// more asks for more in steps of this or of a quarter of the bucket's triangles.
constexpr int32_t kClipRoomStep = 256;

// Scratch slots a render device keeps from frame to frame; the mesh processor uses slot 0.
constexpr int32_t kScratchSlots = 10;
// Side of the normal-lookup map: lookup coordinates 0.5 + 0.25x put the unit disk on the middle
// 512 texels and radii up to 2 (lights behind the surface) still inside the map.
constexpr int32_t kNormalMapSide = 1024;

// ---- rasterizer, polygon fillers and span shaders ----

// One filler per chain key: kind x 4 + layers, | 0x20 transparent, | 0x40 bilinear, | 0x80 texture
// alpha, for kinds up to 5 and layers up to 2; keys from here on can never have a chain.
constexpr int32_t kChainKeys = 248;
// Span buffers shared by all shader managers: 0 is the render frame, 1-7 packed scratch values.
constexpr int32_t kSpanBuffers = 8;
// Extra words per scratch buffer beyond the render width: a batch is closed once it holds more
// than kBatchPixels pixels, so it can hold that many plus one whole span.
constexpr int32_t kSpanBufferPad = 128;
// Pixels gathered before a batch goes to the shaders, so that per-call costs are amortised.
constexpr int32_t kBatchPixels = 128;
// Stage records of a shader manager; the longest chain has 10 stages, and a stage-list end marker
// keeps one record free.
constexpr int32_t kMaxStages = 16;
// Buffer indices one stage can bind (output plus inputs); the widest stage binds four.
constexpr int32_t kMaxBindings = 8;
// Span-record words collected before the filler hands them to the shaders; a record is never
// started unless the largest possible record for the render width still fits behind this mark.
constexpr int32_t kSpanFlushWords = 512;
// Fixed words of a span record: count, length, first pixel, line x, line y, line slope; and the
// terminator that closes it.
constexpr int32_t kSpanHeaderWords = 6;
constexpr uint32_t kSpanEnd = 0x80000000u;
// Perspective fill: triangles whose bounding box covers more pixels than this (and whose depth
// varies) are divided every N pixels; smaller ones are filled affinely.
constexpr float kPerspectiveArea = 256.0f;
// The shortest perspective subdivision; also bounds the pairs of a record to one per 16 pixels.
constexpr int32_t kMinSubdivision = 16;
// Cache lines of the row ahead that a span prefetches (per buffer): spans of the common triangle
// sizes fit, while a screen-wide span asks for no more than the hardware can have in flight.
constexpr int32_t kPrefetchLines = 8;
// How many rows below its own a span prefetches: the depth test reads its row as soon as the row
// before is done, which is too soon for a line that comes from memory; a few rows ahead the lines
// arrive in time, while the rows still mostly lie in the same triangle.
constexpr int32_t kPrefetchRows = 4;
// Depth-buffer row length, in words, from which the one-pass walk asks for its rows' lines ahead:
// rows a 4 KB page or more apart are beyond the hardware's prefetching (measured: at 1920 x 1080
// the 20,000-triangle grid gains about a tenth; at 640 x 480 the requests cost more than they save).
constexpr int64_t kPrefetchLineWords = 1024;
// On the general row walk (chains without the one-pass walk below), spans shorter than this are
// depth-tested and shaded in one pass, pixel by pixel; longer ones gain from a vector depth test
// first. (Without 128-bit vectors, runs this long or longer on average go stage by stage, whose
// loops then combine more pixels at a time than the fused ones.)
constexpr int32_t kShortRun = 12;
// In a triangle on a point-sampled fused chain, spans shorter than this (and, with perspective,
// left whole by the subdivision) are tested and shaded in one pass with the triangle's values read
// once; longer ones take the vector depth test and the chain's vector loops. Measured: at 12 the
// spans of 12-16 px triangles cost a third more per pixel than at 20; at 28 the grids of 24 and
// 32 px cells draw 8-13% faster than at 20 (paired runs), and 16 is slower than 20 throughout.
// Since the pixel loop lost its ramp clamp and pack, 36 draws the four point-sampled layers 2-9%
// and the grids of 32 and 48 px cells 2-8% faster than 28, with 64 px cells unchanged; 44 gains a
// little more back to front but loses 4-6% front to back (paired runs).
constexpr int32_t kOnePassRun = 36;
// The same where the 256-bit loops run without the 512-bit extensions' registers, whose longer
// spans cost more to set up: there 44 draws the four point-sampled layers 5-6% faster back to front
// and 9% front to back than 36, and the grids of 48 and 64 px cells 2% faster, with 2x2 level;
// 52, 64 and 80 are no better than 44 (paired runs).
constexpr int32_t kOnePassRunAvx2 = 44;
// Ramps, highlight and look-up tables have 256 entries (0x00RRGGBB).
constexpr int32_t kRampEntries = 256;
// Tables from the light-angle table's index straight to a bump group's two colours (128 KB
// each) that a look-up stage keeps: a frame seldom shows more bump colourings than this, and the
// others keep the two-step look-up.
constexpr int32_t kAngleTables = 4;
// Colourings without a table whose use is counted, as contenders for one.
constexpr int32_t kAngleTableContenders = 4;
// Pixels a colouring must have drawn the two-step way before it gets a table: about the pixels on
// which the one look-up saved pays for building the table's 16,384 entries.
constexpr int64_t kAngleTableBuildPixels = 65536;
// The pixels counted for tables and contenders are halved whenever this many more have been
// drawn, so that colourings no longer drawn give up their tables.
constexpr int64_t kAngleTableDecayPixels = int64_t(1) << 23;
// Largest texture side the 16.16 texel addressing can take.
constexpr uint32_t kMaxShaderTextureSide = 65536;

// Largest render frame (supersampled pixels) a software device builds: span records address a
// pixel with 32 bits, and no window comes near this.
constexpr int64_t kMaxRenderPixels = int64_t(1) << 28;

// ---- drawing surfaces and their text ----

// Largest drawing surface, in pixels: the texels of a 4096 x 4096 texture (64 MB of pixels), the
// largest picture a surface is ever copied into; Java code of a world chooses the size.
constexpr int64_t kMaxSurfacePixels = int64_t(1) << 24;
// Text wider or taller than this, in pixels, is not drawn: the pixmap it is drawn in stays small.
constexpr int32_t kMaxTextWidth = 1000;
constexpr int32_t kMaxTextHeight = 100;
// Longest text measured: a text that draws at most kMaxTextWidth pixels can be longer only
// through characters of no width, and Xlib measures lengths in int.
constexpr size_t kMaxTextChars = 1u << 16;
// Characters of a font family a drawing context keeps and compares.
constexpr size_t kFamilyChars = 256;
// A font is asked for in this many pixel sizes, from the requested size (at most the largest
// first size) upwards, before the next family is tried.
constexpr int32_t kFontSizesTried = 11;
constexpr int32_t kLargestFirstFontSize = 34;

}  // namespace tvx::render
