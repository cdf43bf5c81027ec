// Sizes and limits of the rasterizer, the polygon fillers and the span shaders, each with its reason.
#pragma once

#include <cstdint>

namespace tvx::render {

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
// Ramps, highlight and look-up tables have 256 entries (0x00RRGGBB).
constexpr int32_t kRampEntries = 256;
// Largest texture side the 16.16 texel addressing can take.
constexpr uint32_t kMaxShaderTextureSide = 65536;

}  // namespace tvx::render

namespace tvx::render {

// Largest render frame (supersampled pixels) a software device builds: span records address a
// pixel with 32 bits, and no window comes near this.
constexpr int64_t kMaxRenderPixels = int64_t(1) << 28;

}  // namespace tvx::render
