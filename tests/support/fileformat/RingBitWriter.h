// Test-only writer of bit fields into a circular byte buffer, least significant bit first: the
// independent inverse of the speech decoders' bit reader. It writes one bit at a time, so it
// shares nothing with the reader's two-byte arithmetic.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>

namespace tvxtest {

class RingBitWriter {
public:
    // A ring of `size` zero bytes, writing from (byte, bit) on.
    explicit RingBitWriter(size_t size, size_t byte = 0, unsigned bit = 0);

    // The low `width` bits of value, lowest first; past the last byte the ring goes on at byte 0.
    RingBitWriter& put(uint32_t value, unsigned width);

    const Bytes& bytes() const { return ring_; }
    size_t byte() const { return byte_; }
    unsigned bit() const { return bit_; }
    // Bits written so far.
    size_t written() const { return written_; }

private:
    Bytes ring_;
    size_t byte_;
    unsigned bit_;
    size_t written_ = 0;
};

}  // namespace tvxtest
