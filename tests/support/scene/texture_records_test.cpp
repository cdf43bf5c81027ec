// The writer's texture records against byte layouts worked out from the record formats.
#include "support/scene/TextureRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tvxtest;

// Compares the texture writer's output byte by byte with hand-computed arrays, so a change in
// field order, width or sign shows up. The cases go from differenced rows, through complete image
// records with their name and size fields, to nested hunks whose length fields must agree with
// what they enclose.
TEST(TextureRecords, RowFormatsCodeRowsAsDifferences) {
    // Plain rows (10, 250) and (9, 4): stored (10, 250) and (255, 10).
    EXPECT_EQ(delta_rows(Bytes{10, 250, 9, 4, 77}, 2), (Bytes{10, 250, 255, 10}));

    // One pixel a row makes a row three bytes: the second, (0, 2, 4) minus (1, 2, 3), wraps to
    // (255, 0, 1).
    const Bytes ci24 = ci24_record({"ab"}, 1, 2, Bytes{1, 2, 3, 0, 2, 4});
    EXPECT_EQ(ci24, (Bytes{2, 0, 0, 0, 'a', 'b', 1, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 255, 0, 1}));
    // In a "0100" file the name ends with a zero byte and has no length, which leaves nine zeros:
    // the terminator and two empty 32-bit sizes.
    const Bytes old = ci24_record({"ab", "0100"}, 0, 0, {});
    EXPECT_EQ(old, (Bytes{'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // CI32 is always streamed: the name as a length and bytes even in a "0100" file; planes B G R A.
    const Bytes ci32 = ci32_record({"n", "0100"}, 2, 1, std::vector<uint32_t>{0x44332211u, 0x88776655u});
    EXPECT_EQ(ci32, (Bytes{1, 0, 0, 0, 'n', 2, 0, 0, 0, 1, 0, 0, 0, 0x11, 0x55, 0x22, 0x66, 0x33, 0x77, 0x44, 0x88}));
    // A streamed name can lie about its length.
    EXPECT_EQ(ci24_record({"x", "0300", true, -3}, 0, 0, {}),
              (Bytes{0xFD, 0xFF, 0xFF, 0xFF, 'x', 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TextureRecords, PaletteAndWaveletLayouts) {
    const Bytes cimg = cimg_record({std::nullopt}, 1, 1, Bytes{9, 8, 7}, Bytes{0});
    // A missing name still takes a zero length of 4 bytes; the 768 are 256 palette entries of
    // three bytes. The assertion stops the test before the indexing below could run past a short
    // record.
    ASSERT_EQ(cimg.size(), 4u + 8u + 768u + 1u);
    EXPECT_EQ(cimg[12], 9);
    EXPECT_EQ(cimg[14], 7);
    EXPECT_EQ(cimg[15], 0);  // padded palette

    EXPECT_EQ(wavl_record({"w"}, 3, 2, Bytes{0xAA, 0xBB}),
              (Bytes{1, 0, 0, 0, 'w', 3, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0xAA, 0xBB}));
    // The last argument replaces the stored data length, so the record announces 100 bytes and
    // holds none.
    EXPECT_EQ(wavl_record({"w"}, 0, 0, {}, 100),
              (Bytes{1, 0, 0, 0, 'w', 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0}));
}

TEST(TextureRecords, ProceduralRecordNestsSizedSubHunks) {
    const Bytes params = corner_parameters(rgb(1, 2, 3), 0, 0, 0x00FFFFFFu);
    EXPECT_EQ(params, (Bytes{3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
    const Bytes record = cipr_record({cipr_header("p", 4, 1), blender_hunk("7481", &params)});
    // The first 13 counts only the header fields (4 + 1 + 4 + 4), while 28 covers the whole nested
    // hunk: 8 + 16 + 4 for its own "END ".
    Bytes expected = {'C', 'I', 'P', 'R', 13, 0, 0, 0, 1, 0, 0, 0, 'p', 4, 0, 0, 0, 1, 0, 0, 0,
                      '7', '4', '8', '1', 28, 0, 0, 0, '7', '4', '7', '5', 16, 0, 0, 0};
    expected.insert(expected.end(), params.begin(), params.end());
    // The first "END " lies inside the 28 bytes of "7481", the second closes the whole record.
    for (char c : std::string("END END ")) expected.push_back(uint8_t(c));
    EXPECT_EQ(record, expected);

    EXPECT_EQ(linear_parameters(0, 0, 0, 1.0f, 0.5f, true).size(), 12u + 4u + 4u + 1u);
    EXPECT_EQ(radial_parameters(0, 0, 0, 0, 0, 0, false).size(), 12u + 12u + 1u);
    EXPECT_EQ(checker_parameters(0, 0, 0, 0, 0).size(), 8u + 12u);
    EXPECT_EQ(blender_hunk("7480", nullptr), (Bytes{'7', '4', '8', '0', 4, 0, 0, 0, 'E', 'N', 'D', ' '}));
}
