// The writer's sprite records against byte layouts worked out from the record formats.
#include "support/fileformat/MemoryReader.h"
#include "support/scene/SpriteRecords.h"

#include <gtest/gtest.h>

using namespace tvxtest;

TEST(SpriteRecords, MonochromeBuffersStoreTheLastColumnOneByteOn) {
    // Width 12: two bytes a row, five in all. (11, 0) is bit 4 of byte 2, shared with (3, 1);
    // (11, 1) is bit 4 of the spare byte 4.
    EXPECT_EQ(mono_buffer(12, 2, {"...........#", "...........#"}), hex("00 00 10 00 10"));
    EXPECT_EQ(mono_buffer(12, 2, {"", "...#"}), hex("00 00 10 00 00"));
    // Width 16 has no offset: (15, 0) is bit 0 of byte 1, and (0, 1) bit 7 of byte 2.
    EXPECT_EQ(mono_buffer(16, 2, {"...............#", "#"}), hex("00 01 80 00 00"));
    // Width 9: (0, 0) bit 7 of byte 0, (8, 0) bit 7 of the spare byte 2.
    EXPECT_EQ(mono_buffer(9, 1, {"#.......#"}), hex("80 00 80"));
    // Width 1: every pixel lies one byte on, byte 0 stays unused.
    EXPECT_EQ(mono_buffer(1, 3, {"#", "#", "."}), hex("00 80 80 00"));
}

TEST(SpriteRecords, LeafRecords) {
    EXPECT_EQ(sprite_size(2, 3, 2, "ab"),
              hex("37 32 53 74 0f000000 02000000 03000000 02 02000000 6162"));
    EXPECT_EQ(sprite_size(1, 1, 1, "ab", "0100"), hex("37 32 53 74 0c000000 01000000 01000000 01 616200"));
    EXPECT_EQ(sprite_size(1, 1, 1, std::nullopt), hex("37 32 53 74 0d000000 01000000 01000000 01 00000000"));
    EXPECT_EQ(hot_spot(1, -1), hex("37 32 53 48 08000000 01000000 ffffffff"));
    EXPECT_EQ(bank_info("c", 7), hex("37 32 53 62 09000000 01000000 63 07000000"));
    EXPECT_EQ(colour_record(1, 1, hex("0a0b0c")), hex("37 32 53 43 0b000000 01000000 01000000 0a0b0c"));
    EXPECT_EQ(mono_record(3, 1, hex("a0 00")), hex("37 32 53 4d 0a000000 03000000 01000000 a000"));
}

TEST(SpriteRecords, ListsNestSizedRecordsClosedByEnd) {
    EXPECT_EQ(sprite({hot_spot(1, -1)}), hex("37 32 53 54 14000000 "
                                             "37 32 53 48 08000000 01000000 ffffffff 454e4420"));
    EXPECT_EQ(picture({}), hex("37 32 53 58 04000000 454e4420"));
    EXPECT_EQ(transparency({}), hex("37 32 53 41 04000000 454e4420"));
    EXPECT_EQ(sprite_list({}), hex("37 32 53 73 04000000 454e4420"));
    EXPECT_EQ(sprite_list(std::vector<Bytes>{}), hex("37 32 53 73 04000000 454e4420"));
    EXPECT_EQ(bank({}), hex("37 32 53 42 04000000 454e4420"));
    EXPECT_EQ(sprites_record({bank({})}), hex("37 32 53 53 10000000 37 32 53 42 04000000 454e4420 454e4420"));
    EXPECT_EQ(sprites_payload({}), hex("454e4420"));
    EXPECT_EQ(sprite_hunk("72SB", {}, 99), hex("37 32 53 42 63000000"));
}

TEST(SpriteRecords, WholeSpriteFromItsPicture) {
    SpriteSpec s;
    s.width = 1;
    s.height = 1;
    s.type = 2;
    s.name = "n";
    s.hot_x = 0;
    s.hot_y = 0;
    s.colour = hex("010203");
    s.mask_rows = {"#"};
    const Bytes expected = hex(
        "37 32 53 54 67000000 "                                       // 72ST, 103 bytes
        "37 32 53 74 0e000000 01000000 01000000 02 01000000 6e "      // 72St
        "37 32 53 48 08000000 00000000 00000000 "                     // 72SH
        "37 32 53 58 17000000 37 32 53 43 0b000000 01000000 01000000 010203 454e4420 "  // 72SX
        "37 32 53 41 16000000 37 32 53 4d 0a000000 01000000 01000000 00 80 454e4420 "   // 72SA
        "454e4420");
    EXPECT_EQ(sprite(s), expected);
}
