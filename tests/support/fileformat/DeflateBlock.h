// Test-only writer of deflate blocks: method byte, flags byte, raw deflate stream, CRC-32 and
// inflated length as little-endian words. Options make the faults tests need.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <optional>

namespace tvxtest {

struct DeflateOptions {
    uint8_t method = 8;
    uint8_t flags = 0;
    int level = 6;                               // zlib compression level
    std::optional<size_t> cut_stream_at;         // keep only this many bytes of the deflate stream
    std::optional<size_t> flip_stream_byte;      // XOR 0xFF into this byte of the stream
    std::optional<uint32_t> crc;                 // a wrong CRC-32
    std::optional<uint32_t> length;              // a wrong inflated length
    bool trailer = true;                         // false: no CRC and length words
};

Bytes deflate_block(std::span<const uint8_t> payload, const DeflateOptions& options = {});

// The raw deflate stream alone (zlib, window bits -15).
Bytes raw_deflate(std::span<const uint8_t> payload, int level = 6);

}  // namespace tvxtest
