// The byte buffer a geometry stream is decoded from, and the MSB-first bit reader over it.
#pragma once

#include "geomdecode/DecodeContext.h"

#include <bit>
#include <cstdint>
#include <cstring>

// A growable byte buffer: used length, capacity (whole blocks of 16384 bytes), read position.
struct BinaryChunk {
    BinaryChunk() = default;
    ~BinaryChunk() { tvx::geomdecode::release_allocation(data, capacity); }
    BinaryChunk(const BinaryChunk&) = delete;
    BinaryChunk& operator=(const BinaryChunk&) = delete;

    uint32_t used = 0;
    uint32_t capacity = 0;
    uint32_t readPos = 0;
    uint8_t* data = nullptr;
};

// Read position back to 0.
void resetBinaryChunk(BinaryChunk& chunk);
// Grows the capacity by `blocks` blocks; throws tvx::geom::ChunkGrowthFailure when memory runs
// out.
void allocateChunkBlocks(BinaryChunk& chunk, uint32_t blocks);
// Appends n bytes, growing by ((e >> 14) + 1) blocks when the append passes the capacity by e.
// False, with nothing appended, when the chunk would pass its cap.
bool appendToChunk(BinaryChunk& chunk, const void* bytes, uint32_t n);
// Copies min(n, bytes left) bytes and answers how many.
uint32_t readFromChunk(BinaryChunk& chunk, void* out, uint32_t n);

// The bit reader: bits of each byte most significant first; past the end of the chunk every bit
// is 0.
struct BinaryStrReadRec {
    BinaryChunk* chunk = nullptr;
    uint8_t current = 0;  // undelivered bits at the top
    uint8_t bitsInByte = 0;
    bool pastEnd = false;  // the current byte is padding after the chunk
};

void initBinReadStream(BinaryStrReadRec& in);
// Starts reading `chunk` from its beginning and reads the 8-byte descriptor. 1 with its version,
// content id and sub-version; 0 when the first 5 bytes are not "VCBin" (the three are then not
// read). Reading goes on after it either way.
int32_t openBinInFile(BinaryStrReadRec& in, BinaryChunk& chunk, int32_t* version, int32_t* contentId,
                      int32_t* subVersion);
void closeBinInFile(BinaryStrReadRec& in);
inline uint32_t readBit(BinaryStrReadRec& in);
// n bits, 0 to 32, most significant first.
inline uint32_t readBits(BinaryStrReadRec& in, int32_t n);
float readFloat32(BinaryStrReadRec& in);

namespace tvx::geomdecode {
// Bits not yet delivered before the end of the chunk: what every count is checked against.
uint64_t bits_left(const BinaryStrReadRec& in);
// Passes over n bits without delivering them (past the end of the chunk nothing is left).
void skip_bits(BinaryStrReadRec& in, uint64_t n);
// The width of a field that holds one of x values: ln x / ln 2 + 0.999999, truncated, in double
// precision as the streams were written (it differs from a ceiling of log2 above 2^21). x >= 1.
int32_t width_for(uint64_t x);
}  // namespace tvx::geomdecode

namespace tvx::geomdecode {

// A bit position over a reader's chunk for the block decoders' loops: it takes up to 32 bits at
// a time from a 64-bit load instead of walking them byte by byte, and hands the reader back, on
// destruction, the state its own reads of the same bits would have left. Bits past the end of
// the chunk read as 0, as the reader's do.
class BitCursor {
public:
    explicit BitCursor(BinaryStrReadRec& in) : in_(in) {
        if (in.chunk) {
            data_ = in.chunk->data;
            used_ = in.chunk->used;
        }
        // Past the end the reader stands in a zero byte after the chunk; where exactly does not
        // matter, as every bit from there on is 0.
        pos_ = in.pastEnd ? uint64_t(used_) * 8 + 8 - in.bitsInByte
                          : uint64_t(in.chunk ? in.chunk->readPos : 0) * 8 - in.bitsInByte;
    }
    ~BitCursor() {
        const uint64_t bytes = (pos_ + 7) / 8;  // bytes the reader would have fetched
        const uint32_t rest = uint32_t(bytes * 8 - pos_);
        in_.bitsInByte = uint8_t(rest);
        in_.pastEnd = bytes > used_;
        in_.current = bytes > 0 && bytes <= used_ ? uint8_t(unsigned(data_[bytes - 1]) << (8 - rest)) : 0;
        if (in_.chunk) in_.chunk->readPos = uint32_t(bytes < used_ ? bytes : used_);
    }
    BitCursor(const BitCursor&) = delete;
    BitCursor& operator=(const BitCursor&) = delete;

    // The next n bits (0 to 32) without taking them.
    uint32_t peek(int32_t n) const {
        if (n <= 0) return 0;
        return uint32_t((window() << (pos_ & 7)) >> (64 - n));
    }
    // The bits from the position on, most significant first: at least the top 57 are the
    // stream's.
    uint64_t peek_window() const { return window() << (pos_ & 7); }
    uint32_t take(int32_t n) {
        const uint32_t v = peek(n);
        if (n > 0) pos_ += uint32_t(n);
        return v;
    }
    uint32_t bit() { return take(1); }
    void skip(uint64_t n) { pos_ += n; }
    // As tvx::geom::bits_left of the reader.
    uint64_t left() const {
        const uint64_t end = uint64_t(used_) * 8;
        return pos_ < end ? end - pos_ : 0;
    }

private:
    // The eight bytes from the one that holds the position, most significant first.
    uint64_t window() const {
        const uint64_t at = pos_ >> 3;
        if (at + 8 <= used_) {
            uint64_t v;
            std::memcpy(&v, data_ + at, 8);
            if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
            return v;
        }
        uint64_t v = 0;
        for (uint64_t i = at; i < at + 8; ++i) v = v << 8 | (i < used_ ? data_[i] : 0u);
        return v;
    }

    BinaryStrReadRec& in_;
    const uint8_t* data_ = nullptr;
    uint32_t used_ = 0;
    uint64_t pos_ = 0;
};

}  // namespace tvx::geomdecode

// The bit reader is on every decoding loop's path, so it is defined here to be inlined.
namespace tvx::geomdecode::detail {
inline void next_byte(BinaryStrReadRec& in) {
    BinaryChunk* c = in.chunk;
    if (c && c->readPos < c->used) {
        in.current = c->data[c->readPos++];
        in.pastEnd = false;
    } else {
        in.current = 0;
        in.pastEnd = true;
    }
    in.bitsInByte = 8;
}
}  // namespace tvx::geomdecode::detail

inline uint32_t readBit(BinaryStrReadRec& in) {
    if (in.bitsInByte == 0) tvx::geomdecode::detail::next_byte(in);
    const uint32_t bit = in.current >> 7;
    in.current = uint8_t(in.current << 1);
    --in.bitsInByte;
    return bit;
}

inline uint32_t readBits(BinaryStrReadRec& in, int32_t n) {
    uint32_t v = 0;
    while (n > 0) {
        if (in.bitsInByte == 0) tvx::geomdecode::detail::next_byte(in);
        const int32_t k = n < in.bitsInByte ? n : in.bitsInByte;
        // k may be 8 only when v is still empty, so the shift of v stays below 32.
        v = uint32_t((uint64_t(v) << k) | uint32_t(in.current >> (8 - k)));
        in.current = uint8_t(unsigned(in.current) << k);
        in.bitsInByte = uint8_t(in.bitsInByte - k);
        n -= k;
    }
    return v;
}
