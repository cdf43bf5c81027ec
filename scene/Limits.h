// Limits of the scene model on sizes that come from world files.
#pragma once

#include <cstdint>

namespace tvx::scene {

// Largest texture side accepted from a record: the texel addressing wraps at powers of two up to
// 65536, so a longer side could never be reached anyway.
constexpr uint32_t kMaxTextureSide = 65536;

// Largest number of texels of one texture (256 MB of texels): bounds what a streamed record,
// which announces no size, can make the loader allocate.
constexpr uint64_t kMaxTextureTexels = uint64_t(1) << 26;

// Largest coded wavelet image accepted from a record: streamed records announce no size, and the
// coded buffer is allocated whole before its bytes arrive (half the raw size of the largest
// accepted picture, far above what the format's compression yields).
constexpr int32_t kMaxWaveletCodedBytes = 1 << 27;

// Bytes a texture's default load hands to its stream machine per call, and the piece size of
// the wavelet texture's own read loop.
constexpr int32_t kTextureReadPiece = 500;

// The row formats announce a change after the 18th delivered row and every 18 rows after that.
constexpr int32_t kRowChangeCountdown = 16;

// The palettised format and the quantiser work with at most this many colours.
constexpr uint32_t kPaletteColours = 256;

}  // namespace tvx::scene
