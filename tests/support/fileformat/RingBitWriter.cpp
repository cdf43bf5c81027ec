// Test-only LSB-first bit writer over a circular byte buffer.
#include "support/fileformat/RingBitWriter.h"

namespace tvxtest {

// Writes values bit by bit into a fixed ring, clearing bits as well as setting them, so a second
// lap overwrites the first.
RingBitWriter::RingBitWriter(size_t size, size_t byte, unsigned bit) : ring_(size, 0), byte_(byte), bit_(bit) {}

RingBitWriter& RingBitWriter::put(uint32_t value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) {
        const uint8_t mask = uint8_t(1u << bit_);
        if ((value >> i) & 1u) ring_[byte_] |= mask;
        else ring_[byte_] &= uint8_t(~mask);
        // In a 4-byte ring, bit 7 of byte 3 is followed by bit 0 of byte 0.
        if (++bit_ == 8) {
            bit_ = 0;
            byte_ = (byte_ + 1) % ring_.size();
        }
        ++written_;
    }
    return *this;
}

}  // namespace tvxtest
