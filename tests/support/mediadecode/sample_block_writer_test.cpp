// The sample block writer against the worked block examples, worked the other way: the writer's
// bands, runs, differences and coefficients for the examples' samples.
#include "support/mediadecode/SampleBlockWriter.h"

#include <gtest/gtest.h>

using namespace tvxtest;

TEST(SampleBlockWriter, STransformOfTheWaveletExample) {
    const WaveletBands w = s_transform(Samples{12, 9, 19, 21}, 2);
    EXPECT_EQ(w.n, 4u);
    ASSERT_EQ(w.bands.size(), 2u);
    EXPECT_EQ(w.bands[0], (std::vector<int32_t>{3, -2}));
    EXPECT_EQ(w.bands[1], (std::vector<int32_t>{10, 20}));
    // Three samples pad to four for two bands; one band is the samples themselves.
    EXPECT_EQ(s_transform(Samples{1, 2, 3}, 2).n, 4u);
    EXPECT_EQ(s_transform(Samples{1, -2, 3}, 1).bands[0], (std::vector<int32_t>{1, -2, 3}));
    EXPECT_EQ(band_words(std::vector<int32_t>{10, -2}), (Bytes{138, 0, 126, 0}));
}

TEST(SampleBlockWriter, RunsDifferencesAndHeaders) {
    EXPECT_EQ(rle_pack(Samples{0, 1, -128}), (Bytes{0x02, 128, 129, 0}));
    EXPECT_EQ(rle_pack(Samples{4660}), (Bytes{0x80, 0x34, 0x12}));
    EXPECT_EQ(rle_pack(Samples(130, 1)).size(), size_t(1 + 128 + 1 + 2));
    EXPECT_EQ(differences(Samples{100, 101, 102, 100}), (Samples{100, 1, 1, -2}));
    EXPECT_EQ(differences(Samples{32767, -32768}), (Samples{32767, 1}));
    EXPECT_EQ(block_header(0x01020304, 5, kBlockDct), (Bytes{4, 3, 2, 1, 5, 0, 0, 0, 0, 0x80, 0, 0}));
    const Bytes stored = byte_block(ByteKind::Stored, Bytes{9, 8});
    EXPECT_EQ(stored, (Bytes{14, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 9, 8}));
}

// Eight samples of 8 with B = 8: X[0] = 64 / sqrt(16) = 16, every other coefficient 0.
TEST(SampleBlockWriter, DctOfAConstantBlock) {
    Samples expected(8, 0);
    expected[0] = 16;
    EXPECT_EQ(dct_coefficients(Samples(8, 8), {.b = 8}), expected);
    // Two transform blocks interleave coefficient-major: X_0[0], X_1[0], X_0[1], ...
    Samples two(16, 8);
    for (size_t i = 8; i < 16; ++i) two[i] = 4;
    const Samples packed = dct_coefficients(two, {.b = 8});
    EXPECT_EQ(packed[0], 16);
    EXPECT_EQ(packed[1], 8);
    EXPECT_EQ(packed[2], 0);
}
