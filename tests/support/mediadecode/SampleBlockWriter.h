// Test-only writer of coded sample block streams: 12-byte block headers, stored, empty and
// arithmetic byte blocks, byte planes, delta, run packing, the forward integer S-transform and a
// forward DCT with window and shifts, each with raw overrides for malformed blocks. It is the
// independent inverse of the block stream decoder and shares no product code.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tvxtest {

// Method words.
constexpr uint32_t kBlockDelta = 0x2000;
constexpr uint32_t kBlockWavelet = 0x4000;
constexpr uint32_t kBlockDct = 0x8000;
constexpr uint32_t kBlockPlanes = 0x1000;
constexpr uint32_t kBytesArithmetic = 0x200;
constexpr uint32_t kBytesEmpty = 0x400;
constexpr uint32_t kBytesStored = 0x100;

using Samples = std::vector<int16_t>;

enum class ByteKind { Stored, Empty, Arithmetic, Unflagged };

// A 12-byte header.
Bytes block_header(uint32_t complen, uint32_t datalen, uint32_t method);
// A header and its payload; the compressed length is 12 plus the payload unless overridden.
Bytes sample_block(uint32_t method, uint32_t datalen, std::span<const uint8_t> payload,
                   std::optional<uint32_t> complen = std::nullopt);
// The block of 0 samples that ends a stream.
Bytes end_block();

// A byte block holding `data`: stored as is, arithmetic-coded (each byte b as the character
// (b + 128) mod 256 of 257, then the end symbol), empty, or with no kind bit at all. The data
// length is data.size() unless overridden; so is the compressed length.
Bytes byte_block(ByteKind kind, std::span<const uint8_t> data, std::optional<uint32_t> datalen = std::nullopt,
                 std::optional<uint32_t> complen = std::nullopt);

// Byte planes: the high bytes, then the low bytes, as two byte blocks of the given kind.
Bytes planes_block(std::span<const int16_t> samples, ByteKind kind);
// The high and low planes given as byte blocks.
Bytes planes_block_raw(uint32_t samples, std::span<const uint8_t> high_block, std::span<const uint8_t> low_block);
// The differences a delta block stores: the first sample, then each sample minus the one before
// (16-bit wrap-around).
Samples differences(std::span<const int16_t> samples);
// A delta block around an already written nested block.
Bytes delta_block(std::span<const uint8_t> nested, uint32_t samples, std::optional<uint32_t> complen = std::nullopt);
// The plain form: one byte block.
Bytes plain_block(std::span<const uint8_t> byte_block, uint32_t samples);

// The forward S-transform: band 0 the finest detail up to band L - 1, the approximation. The
// samples are padded with zeros to a multiple of 2^(L - 1).
struct WaveletBands {
    uint32_t n = 0;
    std::vector<std::vector<int32_t>> bands;
};
WaveletBands s_transform(std::span<const int16_t> samples, int bands);

// A shift table: per segment, one byte per band. The writer divides each segment's coefficients
// by 2^e (arithmetic shift right; e as the decoder reads it).
struct ShiftTable {
    int8_t segments = 1;
    std::vector<int8_t> bytes = {};
};
Bytes wavelet_block(const WaveletBands& w, uint32_t samples, ByteKind kind,
                    const std::optional<ShiftTable>& table = std::nullopt);
// Every head field raw, the table bytes and the bands' byte blocks as given.
struct WaveletHead {
    uint8_t table = 0;
    int8_t bands = 1;
    uint32_t n = 0;
    int8_t segments = 0;
};
Bytes wavelet_block_raw(uint32_t samples, const WaveletHead& head, std::span<const uint8_t> table_bytes,
                        std::span<const uint8_t> band_blocks);
// A band's coefficients as the words a byte block carries: coefficient + 128, little-endian.
Bytes band_words(std::span<const int32_t> coefficients);

// Run packing: runs of up to 128 values, one byte each (value + 128) when all fit -128..127,
// else 16-bit each.
Bytes rle_pack(std::span<const int16_t> values);

// A DCT block. The forward transform inverts y[n] = sqrt(2/B) sum X[k] cos((2n + 1)k pi / 2B)
// (so X[0] = sum x / sqrt(2B)) of each window-weighted transform block; coefficients are rounded
// after division by 2^shift[k], packed coefficient-major.
struct DctParams {
    uint32_t b = 256;
    int8_t window = 0;
    std::vector<uint8_t> shifts = {};  // B entries, or empty for all 0
    ByteKind kind = ByteKind::Stored;
    uint8_t flags = 1;
};
Bytes dct_block(std::span<const int16_t> samples, const DctParams& p);
// Quantised coefficients, coefficient-major (value k * G + g), for G = ceil(samples / B).
Samples dct_coefficients(std::span<const int16_t> samples, const DctParams& p);
// A DCT block from coefficient-major coefficients as given.
Bytes dct_block_from(std::span<const int16_t> coefficients, uint32_t samples, const DctParams& p);
// Every field raw: flags, B, W and the byte block.
Bytes dct_block_raw(uint32_t samples, uint8_t flags, uint32_t b, int8_t window, std::span<const uint8_t> byte_block);

// Concatenates blocks into a stream.
Bytes concat(std::initializer_list<Bytes> parts);

}  // namespace tvxtest
