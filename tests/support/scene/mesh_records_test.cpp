// The writer's mesh records against byte layouts worked out from the record formats.
#include "support/fileformat/MemoryReader.h"
#include "support/scene/MeshRecords.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tvxtest;

// Pins the mesh record writer to hand-worked bytes, so that tests built on its records rest on a
// checked layout. Numbers are little-endian: 1.0f appears as 0000803F. The cases go from the raw
// mesh through packed lists and sub-records to the heads of three record generations.
TEST(MeshRecords, RawMeshIsPlanarAfterItsIds) {
    MrawFields m;
    m.has_uv = 1;
    m.corner_counts = {3};
    m.vertex_ids = {0, 1, 2};
    m.uv_ids = {2, 1, 0};
    m.verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m.uvs = {{1, 0}};
    // After the corner and uv ids comes the vertex count 3, then x values 0 1 0, y values 0 0 1
    // and z values 0 0 0; the single uv follows the same way.
    EXPECT_EQ(mraw_payload(m),
              hex("00 01 01000000 03 00000000 01000000 02000000 02000000 01000000 00000000 03000000"
                  " 00000000 0000803F 00000000  00000000 00000000 0000803F  00000000 00000000 00000000"
                  " 01000000 0000803F 00000000"));
    // Counts can be given wrong on purpose; the uv ids are left out without the flag.
    m.has_uv = 0;
    m.polygon_count = -1;
    m.verts.clear();
    m.uvs.clear();
    // The body lacks the payload's leading byte and starts at the uv flag. The uv count is still
    // written, as 0, though the ids are gone.
    EXPECT_EQ(mraw_body(m), hex("00 FFFFFFFF 03 00000000 01000000 02000000 00000000 00000000"));
}

TEST(MeshRecords, PackedListTakesTheFewestBytesPerValue) {
    // A control byte precedes up to four values. The fifth value opens a second group, whose
    // control byte 01 marks a two-byte value.
    EXPECT_EQ(packed_list(std::vector<uint32_t>{7, 8, 9, 10, 0x220B}), hex("00 07 08 09 0A 01 0B 22"));
    // Widths 1, 3, 4, 2 in one control byte: 00, 10, 11, 01 from the lowest pair up.
    EXPECT_EQ(packed_list(std::vector<uint32_t>{1, 0x030201, 0x07060504, 0x0908}),
              hex("78 01 010203 04050607 0809"));
}

TEST(MeshRecords, SubRecordLayouts) {
    EXPECT_EQ(hunk("BBOX", box_payload({-1, 1, -2, 2, 0, 0.5f})),
              hex("42424F58 18000000 000080BF 0000803F 000000C0 00000040 00000000 0000003F"));
    // The size word says 9 although two bytes follow: the third argument overrides it.
    EXPECT_EQ(hunk("MMAT", Bytes{1, 2}, 9), hex("4D4D4154 09000000 0102"));
    EXPECT_EQ(mmat_payload(std::vector<uint32_t>{5}), hex("00 05000000"));
    PgonGroup g;
    g.corners = 9;
    g.material_id = 0x123456;
    g.edge_bytes = {{0xAA, 0x01}};
    // Corners and material id share one word: 9 in the top byte over 0x123456 gives 0x09123456.
    EXPECT_EQ(pgon_payload({&g, 1}), hex("56341209 01000000 AA01"));
    PchkFields p;
    p.material_id = 4;
    p.polygons = 1;
    p.corners = 3;
    p.flags = 1;
    p.ids = {0, 5, 1, 6, 2, 7};
    p.edge_words = {0b101};
    EXPECT_EQ(pchk_payload(p), hex("04000000 0100 03 01 00000000 05000000 01000000 06000000 02000000 07000000"
                                   " 05000000"));
    const McpsBlock blocks[] = {{vcbin_stream(1, Bytes{0xEE}), {}}, {{}, 7}};
    // The first size, 9, is counted from the stream; the second block has no bytes, only its given
    // size 7.
    EXPECT_EQ(mcps_payload(blocks), hex("09000000 564342696E 0D 01 00 EE 07000000"));
}

TEST(MeshRecords, RecordHeadsOfTheThreeGenerations) {
    const Bytes inner[] = {Bytes{0xAB}};
    EXPECT_EQ(mesh3_record(0x01020304, inner), hex("04030201 AB 454E4420"));
    // The final `false` leaves off the closing "END ".
    EXPECT_EQ(mesh2_record(2, 5, 0, 1, inner, false), hex("02000000 05000000 00000000 01000000 AB"));
    // Generation 1 in a "0100" file: the name NUL-terminated, the matrix, the box, the flags.
    const Bytes gen1 = mesh1_record("m", kIdentity16, {}, 1, {});
    // Name 2, matrix 64, box 24, flags 4 and "END " 4 make 98. This must be an ASSERT, since the
    // slices below would run out of bounds on a shorter record.
    ASSERT_EQ(gen1.size(), 2u + 64u + 24u + 4u + 4u);
    EXPECT_EQ(Bytes(gen1.begin(), gen1.begin() + 6), hex("6D00 0000803F"));
    EXPECT_EQ(Bytes(gen1.end() - 8, gen1.end()), hex("01000000 454E4420"));
}
