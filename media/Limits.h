// Limits of the media codecs: the fixed table sizes and the caps that bound every buffer a coded
// stream can make the decoders allocate.
#pragma once

#include <cstdint>

namespace tvx::media {

// Characters the arithmetic decoder's tables hold: the tables are allocated once at this size, so
// a stream may not name more.
constexpr int32_t kMaxCodeCharacters = 16383;
// Largest total of a fixed count table: above it the coded interval can collapse to nothing.
constexpr int32_t kMaxFixedTotal = 16383;

// Wavelet levels of a still image: the level-size table of the header holds ten entries.
constexpr int32_t kMaxWaveletLevels = 9;
// Pixels of one still image: the wavelet texture's own texel cap, which also keeps the 32-bit
// buffer sizes of a decode from overflowing.
constexpr uint64_t kMaxStillImagePixels = uint64_t(1) << 26;
// Colours of a byte-plane palette: the bitmap leaves room for a 1,024-byte colour table.
constexpr int32_t kMaxBytePlanePalette = 256;

}  // namespace tvx::media
