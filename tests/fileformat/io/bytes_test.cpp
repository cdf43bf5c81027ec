// Four-character codes, little-endian decoding, the x86 float conversion and the keystream.
#include "fileformat/io/Bytes.h"
#include "fileformat/io/Keystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace tvx;

TEST(FourCC, CodesAreTheAsciiBytesReadLittleEndian) {
    struct Case { uint32_t code; uint32_t expected; } cases[] = {
        {fourcc("TvxF"), 0x46787654}, {fourcc("END "), 0x20444E45}, {fourcc("CONT"), 0x544E4F43},
        {fourcc("CONB"), 0x424E4F43}, {fourcc("NODE"), 0x45444F4E}, {fourcc("MESH"), 0x4853454D},
        {fourcc("MSTR"), 0x5254534D}, {fourcc("ZOBJ"), 0x4A424F5A}, {fourcc("0940"), 0x30343930},
        {fourcc("0300"), 0x30303330}, {fourcc("0200"), 0x30303230}, {fourcc("0100"), 0x30303130},
    };
    for (auto c : cases) EXPECT_EQ(c.code, c.expected);
    static_assert(fourcc("TvxF") == 0x46787654, "usable at compile time");
    char s[5];
    fourcc_chars(0x20444E45, s);
    EXPECT_STREQ(s, "END ");
}

TEST(FourCC, VersionsCompareWithTheFourthDigitWeighingMost) {
    EXPECT_GT(fourcc("0240"), fourcc("0300"));
    EXPECT_GT(fourcc("0210"), fourcc("0300"));
    EXPECT_GT(fourcc("0301"), fourcc("0300"));
    EXPECT_LT(fourcc("0100"), fourcc("0200"));
}

TEST(LittleEndian, LoadAndStoreAreByteOrderExplicit) {
    const uint8_t b[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(load_le16(b), 0x0201);
    EXPECT_EQ(load_le32(b), 0x04030201u);
    EXPECT_EQ(load_le64(b), 0x8807060504030201ull);
    const uint8_t one[4] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f
    EXPECT_EQ(load_le_float(one), 1.0f);
    const uint8_t dbl[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0xBF};  // -1.0
    EXPECT_EQ(load_le_double(dbl), -1.0);
    uint8_t out[8] = {};
    store_le32(out, 0xA1B2C3D4);
    EXPECT_EQ(out[0], 0xD4);
    EXPECT_EQ(out[3], 0xA1);
    store_le_float(out, 1.0f);
    EXPECT_EQ(out[2], 0x80);
    EXPECT_EQ(out[3], 0x3F);
}

TEST(Ftoi, TruncatesTowardZeroAndGivesTheIndefiniteIntegerOutOfRange) {
    struct Case { double in; int32_t out; } cases[] = {
        {0.0, 0}, {0.99, 0}, {-0.99, 0}, {1.5, 1}, {-1.5, -1}, {255.499, 255},
        {2147483647.0, 2147483647}, {2147483647.9, 2147483647}, {2147483648.0, INT32_MIN},
        {-2147483648.0, INT32_MIN}, {-2147483648.9, INT32_MIN}, {-2147483649.0, INT32_MIN},
        {1e30, INT32_MIN}, {-1e30, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MIN},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::nan(""), INT32_MIN},
    };
    for (auto c : cases) EXPECT_EQ(ftoi(c.in), c.out) << c.in;
    EXPECT_EQ(ftoi(-3.75f), -3);
    EXPECT_EQ(ftoi(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(ftoi(3.0e9f), INT32_MIN);
}

TEST(Keystream, StepsMatchAVectorWorkedOutByHand) {
    // From state 0: (0 * 1664525 + 1013904223) mod 2^32 = 1013904223 = 0x3C6EF35F, below the
    // modulus; the next states follow the same rule.
    uint32_t s = 0;
    const uint32_t expected[] = {0x3C6EF35F, 0x47502932, 0xD1CCF6E9, 0xAAF95334};
    for (uint32_t e : expected) {
        s = keystream_step(s);
        EXPECT_EQ(s, e);
    }
    uint32_t t = 0;
    EXPECT_EQ(keystream_next(t), 0x5F);
    EXPECT_EQ(keystream_next(t), 0x32);
}

TEST(Keystream, TheModulusFoldsTheTopFiveValues) {
    // 0x29350596 * 1664525 + 1013904223 wraps to 0xFFFFFFFD, which is at or above the modulus
    // 0xFFFFFFFB, so the state becomes 2.
    EXPECT_EQ(keystream_step(0x29350596u), 2u);
}

// The block descrambler must give exactly the byte-by-byte keystream, also where a step folds at
// the modulus: early or late in a group of lanes, at the end of a block of groups or just after
// it, in a later block, in the tail after the last whole group.
TEST(Keystream, BlocksMatchTheStepByStepStreamWhereverAStepFolds) {
    // The step written out in 64 bits, and its wrapped inverse, to place a fold where wanted.
    auto step = [](uint32_t s) {
        const uint64_t wrapped = (uint64_t(s) * 1664525u + 1013904223u) & 0xFFFFFFFFu;
        return uint32_t(wrapped % 4294967291u);
    };
    uint32_t inverse = 1664525u;  // Newton's iteration doubles the correct low bits each round
    for (int i = 0; i < 5; ++i) inverse *= 2u - 1664525u * inverse;
    ASSERT_EQ(inverse * 1664525u, 1u);
    auto unstep = [&](uint32_t s) { return (s - 1013904223u) * inverse; };

    // Seeds whose k-th step (from 1) lands on a value the modulus folds.
    auto fold_at = [&](int k, uint32_t top) {
        uint32_t s = unstep(top);
        for (int i = 1; i < k; ++i) s = unstep(s);
        return s;
    };
    struct Case {
        const char* label;
        uint32_t seed;
        size_t length;
        int first_fold;  // the step (from 1) that folds first, 0 for none in the block
    };
    const Case cases[] = {
        {"no fold, several groups and a tail", 0xCAFEF00Du, 203, 0},
        {"empty block", 7u, 0, 0},
        {"shorter than a group", 99u, 5, 0},
        {"fold in the first step", fold_at(1, 0xFFFFFFFDu), 64, 1},
        {"fold in step 8", fold_at(8, 0xFFFFFFFBu), 64, 8},
        {"fold in step 13", fold_at(13, 0xFFFFFFFFu), 64, 13},
        {"fold in step 16", fold_at(16, 0xFFFFFFFEu), 64, 16},
        {"fold in the tail", fold_at(67, 0xFFFFFFFCu), 69, 67},
        {"fold in the very last step", fold_at(256, 0xFFFFFFFEu), 256, 256},
        {"fold in step 256 of more", fold_at(256, 0xFFFFFFFDu), 300, 256},
        {"fold in step 257", fold_at(257, 0xFFFFFFFBu), 300, 257},
        {"fold in a later block", fold_at(700, 0xFFFFFFFFu), 1000, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> bytes(c.length), expected(c.length);
        uint32_t s = c.seed;
        int first_fold = 0;
        for (size_t i = 0; i < c.length; ++i) {
            bytes[i] = uint8_t(i * 37 + 11);
            const uint64_t wrapped = (uint64_t(s) * 1664525u + 1013904223u) & 0xFFFFFFFFu;
            if (wrapped >= 4294967291u && first_fold == 0) first_fold = int(i) + 1;
            s = step(s);
            expected[i] = uint8_t(bytes[i] ^ (s & 0xFF));
        }
        EXPECT_EQ(first_fold, c.first_fold) << "the case does not fold where it says";
        uint32_t state = c.seed;
        keystream_xor(bytes.data(), bytes.size(), state);
        EXPECT_EQ(bytes, expected);
        EXPECT_EQ(state, s);
    }
    // Any split of a block into pieces gives the same bytes and state.
    std::vector<uint8_t> whole(300, 0x5A), split(300, 0x5A);
    uint32_t a = fold_at(150, 0xFFFFFFFBu), b = a;
    keystream_xor(whole.data(), whole.size(), a);
    for (size_t at = 0, piece = 1; at < split.size(); at += piece, piece = piece * 3 % 29 + 1)
        keystream_xor(split.data() + at, std::min(piece, split.size() - at), b);
    EXPECT_EQ(split, whole);
    EXPECT_EQ(a, b);
}
