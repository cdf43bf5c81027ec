// The test world writer's byte output against fixtures worked out from the format rules.
#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/DeflateBlock.h"
#include "support/fileformat/WorldFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace tvxtest;

TEST(ByteWriter, ScalarsAreLittleEndian) {
    ByteWriter w;
    w.u8(0xAB).u16(0x1234).u32(0xDEADBEEF).i32(-2).f32(1.0f).f64(-2.0).tag("NODE");
    Bytes expected = {0xAB, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0xFE, 0xFF, 0xFF, 0xFF,
                      0x00, 0x00, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0x00, 0xC0, 'N', 'O', 'D', 'E'};
    EXPECT_EQ(w.bytes(), expected);
}

TEST(ByteWriter, StringsTakeTheFormOfTheFileVersion) {
    ByteWriter v3("0300");
    v3.str("ab").str(std::nullopt).str("");
    EXPECT_EQ(v3.bytes(), (Bytes{2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0}));
    ByteWriter v1("0100");
    v1.str("ab").str(std::nullopt);
    EXPECT_EQ(v1.bytes(), (Bytes{'a', 'b', 0, 0}));
    ByteWriter other("0200");
    EXPECT_FALSE(other.nul_strings());
}

TEST(ByteWriter, BlocksNestAndCanCarryAWrongSize) {
    ByteWriter w;
    size_t outer = w.begin_block();
    w.u8(1);
    size_t inner = w.begin_block();
    w.u16(0x0302);
    w.end_block(inner);
    w.end_block(outer);
    EXPECT_EQ(w.bytes(), (Bytes{7, 0, 0, 0, 1, 2, 0, 0, 0, 2, 3}));

    ByteWriter bad;
    size_t m = bad.begin_block();
    bad.u8(9);
    bad.end_block(m, -5);
    EXPECT_EQ(bad.bytes(), (Bytes{0xFB, 0xFF, 0xFF, 0xFF, 9}));
}

TEST(WorldFile, HeaderPreambleAndScrambledBody) {
    Bytes body = {0x00, 0x00, 0x10};
    WorldFileOptions o;
    o.version = "0940";
    o.seed = 0;
    o.spare = 0x11223344;
    Bytes f = world_file(body, o);
    // Keystream from seed 0: states 0x3C6EF35F, 0x47502932, 0xD1CCF6E9 give 0x5F, 0x32, 0xE9.
    Bytes expected = {'T', 'v', 'x', 'F', '0', '9', '4', '0', 0, 0, 0, 0, 0x44, 0x33, 0x22, 0x11,
                      23, 0, 0, 0, 0x5F, 0x32, 0xE9 ^ 0x10};
    EXPECT_EQ(f, expected);
}

TEST(WorldFile, FaultOptions) {
    Bytes body(10, 0xAA);
    WorldFileOptions o;
    o.magic = "XvxF";
    o.version = "0999";
    o.scrambled = false;
    o.total_length = -1;
    o.truncate_at = 22;
    Bytes f = world_file(body, o);
    ASSERT_EQ(f.size(), 22u);
    EXPECT_EQ(f[0], 'X');
    EXPECT_EQ(f[7], '9');
    EXPECT_EQ(f[16], 0xFF);  // the total length as given
    EXPECT_EQ(f[20], 0xAA);  // body as is
    EXPECT_EQ(f[21], 0xAA);
}

TEST(WorldFile, ScramblingIsItsOwnInverse) {
    Bytes body(1000);
    for (size_t i = 0; i < body.size(); ++i) body[i] = uint8_t(i * 7);
    EXPECT_EQ(scramble(scramble(body, 99), 99), body);
    EXPECT_NE(scramble(body, 99), body);
}

TEST(DeflateBlock, LayoutAndRoundTripThroughZlib) {
    Bytes payload(20000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t((i * i) >> 3);
    Bytes blk = deflate_block(payload);
    ASSERT_GT(blk.size(), 10u);
    EXPECT_EQ(blk[0], 8);
    EXPECT_EQ(blk[1], 0);
    size_t n = blk.size();
    uint32_t crc = uint32_t(crc32(0, payload.data(), uInt(payload.size())));
    EXPECT_EQ(blk[n - 8] | blk[n - 7] << 8 | blk[n - 6] << 16 | uint32_t(blk[n - 5]) << 24, crc);
    EXPECT_EQ(blk[n - 4] | blk[n - 3] << 8 | blk[n - 2] << 16 | uint32_t(blk[n - 1]) << 24, 20000u);

    // The stream between header and trailer inflates back to the payload.
    z_stream z{};
    ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
    Bytes out(payload.size());
    z.next_in = blk.data() + 2;
    z.avail_in = uInt(n - 10);
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    inflateEnd(&z);
    EXPECT_EQ(out, payload);
}

TEST(DeflateBlock, FaultOptions) {
    Bytes payload(5000, 7);
    DeflateOptions o;
    o.method = 0;
    o.crc = 1;
    o.length = 2;
    Bytes blk = deflate_block(payload, o);
    size_t n = blk.size();
    EXPECT_EQ(blk[0], 0);
    EXPECT_EQ(blk[n - 8], 1);
    EXPECT_EQ(blk[n - 4], 2);
    DeflateOptions cut;
    cut.cut_stream_at = 3;
    cut.trailer = false;
    EXPECT_EQ(deflate_block(payload, cut).size(), 5u);
}
