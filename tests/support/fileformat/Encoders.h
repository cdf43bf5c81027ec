// Test-only encoders of the record payload formats (LZ, RLE32, RLE8 over LZ): the independent
// inverses of the viewer's decoders, plus item-level builders for hand-made and broken streams.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tvxtest {

// LZ items written bit by bit, most significant bit first; the last byte is padded with 0 bits.
//   literal run: 1, 3 bits (count - 1), then 1 to 8 bytes of 8 bits
//   copy:        0, 12 bits absolute window position (not 0), 4 bits (length - 2), length 2 to 17
//   end:         0, twelve 0 bits
// The decoder's window starts all 0 with write index 1: the n-th decoded byte (from 0) lands
// at window position (n + 1) mod 4096.
class LzItems {
public:
    LzItems& literals(std::span<const uint8_t> run);  // one item of 1 to 8 bytes
    // A copy item with a raw window position and length; no checks, so that tests can write a
    // position-0 copy (which reads as the end) or copies from the initial zero window.
    LzItems& copy(uint32_t position, uint32_t length);
    LzItems& end();
    LzItems& bits(uint32_t value, int count);  // up to 32 raw bits

    size_t bit_count() const { return bit_count_; }
    // The stream padded to whole bytes, or cut after `truncate_at` bytes.
    Bytes bytes(std::optional<size_t> truncate_at = std::nullopt) const;

private:
    Bytes bytes_;
    size_t bit_count_ = 0;
};

enum class LzMode {
    Literal,  // literal runs only: every byte's bits sit where a hand-worked fixture expects them
    Greedy,   // longest match (3 to 17 bytes) over hash chains of the last 4095 bytes
};

// The whole payload as LZ items, closed by the end item unless `end` is false.
Bytes lz_encode(std::span<const uint8_t> data, LzMode mode = LzMode::Greedy, bool end = true);

// RLE32 items: a little-endian count of decoded bytes, then items of a control byte c and a word.
//   c < 16: c + 1 literal words (the first follows c, the rest follow it)
//   c >= 16: the one word repeated c - 14 times (2 to 241)
class Rle32Items {
public:
    Rle32Items& count(uint32_t decoded_bytes);
    Rle32Items& literals(std::span<const uint32_t> words);  // 1 to 16 words
    Rle32Items& repeat(uint32_t word, uint32_t times);      // 2 to 241
    Rle32Items& raw(std::span<const uint8_t> b);
    Bytes bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

// The payload in RLE32: the count is the payload's length; a last partial word is padded with 0.
// `count` overrides the stored count (a wrong one on purpose).
Bytes rle32_encode(std::span<const uint8_t> data, std::optional<uint32_t> count = std::nullopt);

// RLE8: the escape byte e, then b (b != e), "e 00" for e itself, "e m v" for m + 5 copies of v
// (6 to 260). Without a given escape the least frequent byte value is used (the smallest on a tie).
Bytes rle8_encode(std::span<const uint8_t> data, std::optional<uint8_t> escape = std::nullopt);
uint8_t rle8_least_frequent(std::span<const uint8_t> data);

// A record payload under the compression number of its record flags: 0 stored, 1 LZ, 2 RLE32,
// 3 RLE8 then LZ over the result; any other number is stored as is.
Bytes compress(std::span<const uint8_t> payload, int method);

}  // namespace tvxtest
