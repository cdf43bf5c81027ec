// The speech decoders' bit reader over a circular buffer: hand-worked edge cases, wrapping at the
// end of the ring, refusals, and random fields written by the test writer read back.
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "support/fileformat/RingBitWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Read {
    uint8_t value;
    uint16_t byte;
    uint8_t bit;
    int status;
};

Read read(std::vector<uint8_t> ring, uint16_t byte, uint8_t bit, int width) {
    CBuffer b{ring.data(), uint16_t(ring.size()), &byte, &bit};
    uint8_t v = 0xEE;
    int status = BitUnpackCBuffer(&b, &v, width);
    return {v, byte, bit, status};
}

TEST(TarvoiceBits, HandWorkedFields) {
    struct Case {
        const char* label;
        std::vector<uint8_t> ring;
        uint16_t byte;
        uint8_t bit;
        int width;
        Read expected;
    };
    const Case cases[] = {
        // Bits 6 and 7 of 0xC0 are the low bits (3), bits 0 and 1 of 0x02 the high bits (2): 0b1011.
        {"4 bits at bit 6 span two bytes", {0xC0, 0x02, 0xFF}, 0, 6, 4, {0x0B, 1, 2, VOX_OK}},
        {"4 bits at bit 6 of the last byte wrap to byte 0", {0x02, 0xFF, 0x40}, 2, 6, 4, {0x09, 0, 2, VOX_OK}},
        // Bits 5..7 of 0xA0 are 101; the field ends on the byte boundary.
        {"3 bits at bit 5 end the byte", {0xA0, 0x00}, 0, 5, 3, {0x05, 1, 0, VOX_OK}},
        {"ending the last byte wraps to byte 0", {0x00, 0xE0}, 1, 5, 3, {0x07, 0, 0, VOX_OK}},
        {"8 bits from bit 0", {0x5A, 0x00}, 0, 0, 8, {0x5A, 1, 0, VOX_OK}},
        {"8 bits from bit 7", {0x80, 0x7F}, 0, 7, 8, {0xFF, 1, 7, VOX_OK}},
        {"inside a byte", {0x6C}, 0, 2, 3, {0x03, 0, 5, VOX_OK}},
        {"width 0 stores 0, position kept", {0xFF, 0xFF}, 1, 3, 0, {0x00, 1, 3, VOX_OK}},
        {"one-byte ring reads itself again", {0x81}, 0, 4, 8, {0x18, 0, 4, VOX_OK}},
        {"width 9 refused", {0xFF, 0xFF}, 0, 0, 9, {0x00, 0, 0, VOX_CHECK_FAILED}},
        {"bit 8 refused", {0xFF, 0xFF}, 0, 8, 1, {0x00, 0, 8, VOX_CHECK_FAILED}},
        {"byte past the ring refused", {0xFF, 0xFF}, 2, 0, 1, {0x00, 2, 0, VOX_CHECK_FAILED}},
        {"empty ring refused", {}, 0, 0, 1, {0x00, 0, 0, VOX_CHECK_FAILED}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Read r = read(c.ring, c.byte, c.bit, c.width);
        EXPECT_EQ(r.status, c.expected.status);
        EXPECT_EQ(r.value, c.expected.value);
        EXPECT_EQ(r.byte, c.expected.byte);
        EXPECT_EQ(r.bit, c.expected.bit);
    }
}

TEST(TarvoiceBits, MissingPointersAreRefused) {
    uint8_t ring[2] = {1, 2};
    uint16_t byte = 0;
    uint8_t bit = 0, v = 7;
    CBuffer noBytes{nullptr, 2, &byte, &bit};
    CBuffer noPosition{ring, 2, nullptr, &bit};
    EXPECT_EQ(BitUnpackCBuffer(&noBytes, &v, 3), VOX_CHECK_FAILED);
    EXPECT_EQ(BitUnpackCBuffer(&noPosition, &v, 3), VOX_CHECK_FAILED);
    EXPECT_EQ(BitUnpackCBuffer(nullptr, &v, 3), VOX_CHECK_FAILED);
    CBuffer ok{ring, 2, &byte, &bit};
    EXPECT_EQ(BitUnpackCBuffer(&ok, nullptr, 3), VOX_CHECK_FAILED);
}

// Fields of random widths written bit by bit from a random start round the ring several times;
// reading them back in order gives the same values and positions.
TEST(TarvoiceBits, RandomFieldsRoundTripThroughTheRing) {
    std::mt19937 rng(45);
    for (int trial = 0; trial < 50; ++trial) {
        const size_t size = 1 + rng() % 12;
        const uint16_t startByte = uint16_t(rng() % size);
        const uint8_t startBit = uint8_t(rng() % 8);
        // At most one ring's worth of bits, so nothing is overwritten before it is read.
        std::vector<std::pair<uint8_t, int>> fields;
        tvxtest::RingBitWriter w(size, startByte, startBit);
        size_t bits = 0;
        for (;;) {
            int width = int(rng() % 9);
            if (bits + size_t(width) > size * 8) break;
            uint8_t value = uint8_t(rng() & ((1u << width) - 1u));
            w.put(value, unsigned(width));
            fields.emplace_back(value, width);
            bits += size_t(width);
        }
        std::vector<uint8_t> ring = w.bytes();
        uint16_t byte = startByte;
        uint8_t bit = startBit;
        CBuffer b{ring.data(), uint16_t(size), &byte, &bit};
        for (size_t i = 0; i < fields.size(); ++i) {
            uint8_t v = 0;
            ASSERT_EQ(BitUnpackCBuffer(&b, &v, fields[i].second), VOX_OK);
            ASSERT_EQ(v, fields[i].first) << "trial " << trial << " field " << i;
        }
        EXPECT_EQ(byte, w.byte());
        EXPECT_EQ(bit, w.bit());
    }
}

}  // namespace
