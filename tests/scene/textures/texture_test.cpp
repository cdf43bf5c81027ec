// Textures: texel addressing and conversions, and the stored formats "CI24", "CI32", "CIG8" and
// "CIMG" loaded in one piece and streamed, against texels worked out from the record layouts.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/TexCI32.h"
#include "scene/textures/TexCIG8.h"
#include "scene/textures/TexCIMG.h"
#include "scene/textures/Texture.h"
#include "scene/textures/TextureContainer.h"
#include "support/AllocationCounter.h"
#include "support/fileformat/StreamDriver.h"
#include "support/fileformat/TestContainers.h"
#include "support/scene/TextureRecords.h"
#include "support/scene/TextureWatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tvxtest;
using tvx::fourcc;

namespace {

constexpr uint32_t texel(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// A tree with a watcher that subscribes to 1002 from textures; textures join the tree as
// children and die with it.
class TextureWorld : public TextureWatchTest {
protected:
    TextureWorld() : TextureWatchTest(fourcc("TXTB")) {}
    template <class T>
    T* add(T* texture) {
        root_.AddChild(texture);
        return texture;
    }
};

// The 2 x 2 picture of the row-delta example: row 0 (10, 20, 30), (40, 50, 60); stored row 1
// (1, 1, 1, 255, 255, 255), so plain row 1 is (11, 21, 31), (39, 49, 59).
const Bytes kDeltaPicture = {10, 20, 30, 40, 50, 60, 11, 21, 31, 39, 49, 59};
const std::vector<uint32_t> kDeltaTexels = {texel(10, 20, 30, 255), texel(40, 50, 60, 255),
                                            texel(11, 21, 31, 255), texel(39, 49, 59, 255)};

Bytes bgr_ramp(uint32_t w, uint32_t h) {
    Bytes b;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            b.push_back(uint8_t(x * 13 + y * 7));
            b.push_back(uint8_t(200 - y * 11));
            b.push_back(uint8_t(x * y + 3));
        }
    return b;
}

// Keeps stores into `p` from being optimised away.
void keep_stores(void* p) { asm volatile("" : : "g"(p) : "memory"); }

std::vector<uint32_t> texels_from_bgr(const Bytes& b, uint8_t alpha) {
    std::vector<uint32_t> t;
    for (size_t i = 0; i + 2 < b.size(); i += 3) t.push_back(texel(b[i], b[i + 1], b[i + 2], alpha));
    return t;
}

}  // namespace

// ---- the texture base ----

TEST(Texture, AddressingWrapsAtThePowerOfTwoBelowTheSide) {
    auto* t4 = new uint32_t[16];
    for (uint32_t i = 0; i < 16; ++i) t4[i] = i;
    CTvx_Texture four(4, 4, t4);
    EXPECT_EQ(four.GetTouchCount(), 1);
    EXPECT_EQ(four.GetTexel(5, 1), 1u * 4 + 1);  // column 1, row 1
    EXPECT_EQ(four.GetTexel(-1, 0), 3u);         // -1 AND 3

    auto* t8 = new uint32_t[64];
    for (uint32_t i = 0; i < 64; ++i) t8[i] = i;
    CTvx_Texture eight(8, 8, t8);
    EXPECT_EQ(eight.GetTexel(0.5f, 0.25f), 2u * 8 + 4);  // column 4, row 2
    EXPECT_EQ(eight.GetTexel(-0.5f, 0.0f), 4u);          // trunc(-4) AND 7

    // Width 6 wraps at 4: column 5 is column 1; columns 4 and 5 are never reached.
    auto* t6 = new uint32_t[12];
    for (uint32_t i = 0; i < 12; ++i) t6[i] = i;
    CTvx_Texture six(6, 2, t6);
    EXPECT_EQ(six.GetTexel(5, 1), 6u + 1);
    EXPECT_TRUE(six.SetTexel(4, 0, 99u));
    EXPECT_EQ(t6[0], 99u);
    EXPECT_TRUE(six.SetTexel(0.5f, 0.5f, 77u));  // column trunc(3) = 3, row 1
    EXPECT_EQ(t6[6 + 3], 77u);
}

TEST(Texture, DegenerateSizesNeverReachOutsideTheTexels) {
    CTvx_Texture empty;
    EXPECT_EQ(empty.GetTexel(3, 3), 0u);
    EXPECT_FALSE(empty.SetTexel(0, 0, 1u));
    EXPECT_EQ(empty.GetTexel(0.5f, 0.5f), 0u);

    CTvx_Texture one(1, 1, new uint32_t[1]{42});
    EXPECT_EQ(one.GetTexel(7, -3), 42u);
    EXPECT_EQ(one.GetTexel(std::numeric_limits<float>::quiet_NaN(), 1e30f), 42u);

    CTvx_Texture zero_wide(0, 3, new uint32_t[1]{5});
    EXPECT_EQ(zero_wide.GetTexel(0, 0), 0u);
}

TEST(Texture, GenerateAlphaOpensEveryTexelButTheKeyColour) {
    CTvx_Texture t(3, 1, new uint32_t[3]{0x00102030u, 0x00000000u, 0x7F102030u});
    t.GenerateAlpha(0x55102030);  // the key's own alpha does not matter
    EXPECT_EQ(texels_of(t), (std::vector<uint32_t>{0x00102030u, 0xFF000000u, 0x7F102030u}));
}

TEST(Texture, ConversionsKeepTheByteOrderBGR) {
    const unsigned char triples[6] = {1, 2, 3, 250, 251, 252};
    uint32_t out[2] = {};
    CTvx_Texture::ConvertLine24To32(2, triples, out);
    EXPECT_EQ(out[0], 0xFF030201u);
    EXPECT_EQ(out[1], 0xFFFCFBFAu);
    unsigned char back[6] = {};
    CTvx_Texture::ConvertTexture32To24(1, 2, out, back);
    EXPECT_EQ(std::vector<unsigned char>(back, back + 6), std::vector<unsigned char>(triples, triples + 6));

    std::unique_ptr<uint32_t[]> copy(CTvx_Texture::CopyAllocTexture32To32(2, 1, out));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy[1], out[1]);
    CTvx_Texture::CopyTexture32To32(2, 1, out, nullptr);  // nothing to copy into
}

TEST(Texture, LinesOfEveryLengthConvertEachTripleToOpaqueBGR) {
    // Lengths around groups of four texels; the bytes count up, so each texel's bytes show where
    // they came from.
    for (int32_t n : {0, 1, 3, 4, 5, 8, 9, 11}) {
        SCOPED_TRACE(n);
        std::vector<unsigned char> bytes(size_t(n) * 3);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)(0x10 + i);
        std::vector<uint32_t> out(size_t(n) + 1, 0x12345678u);
        CTvx_Texture::ConvertLine24To32(n, bytes.data(), out.data());
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t b = 0x10u + 3u * uint32_t(i);
            EXPECT_EQ(out[size_t(i)], 0xFF000000u | (b + 2) << 16 | (b + 1) << 8 | b) << "texel " << i;
        }
        EXPECT_EQ(out[size_t(n)], 0x12345678u) << "nothing written past the line";
    }
}

TEST_F(TextureWorld, InitialiseMakesATextureAnnounceItsTexels) {
    auto* t = add(new CTvx_Texture(1, 1, new uint32_t[1]{0}));
    EXPECT_EQ(t->MessageHandler(tvx::kMsgInitialise, 0, nullptr, &root_), 0);
    EXPECT_EQ(changes(), 1);
    t->MessageHandler(tvx::kMsgLoaded, 0, nullptr, &root_);
    EXPECT_EQ(changes(), 1);
}

TEST(TextureFactories, EveryStoredFormatIsRegisteredWithItsChain) {
    // Naming the classes keeps their registrations linked in.
    const std::vector<std::pair<uint32_t, uint32_t>> ids = {
        {fourcc("CI24"), CTvx_TexCI24().GetID()},
        {fourcc("CI32"), CTvx_TexCI32().GetID()},
        {fourcc("CIG8"), CTvx_TexCIG8().GetID()},
        {fourcc("CIMG"), CTvx_TexCIMG().GetID()},
    };
    for (auto [id, own] : ids) {
        EXPECT_EQ(own, id);
        std::unique_ptr<CTvx_Container> made(static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(id)));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetID(0), id);
        EXPECT_EQ(made->GetID(1), fourcc("TXTB"));
        EXPECT_EQ(made->GetID(2), fourcc("CONT"));
        EXPECT_NE(dynamic_cast<CTvx_Texture*>(made.get()), nullptr);
    }
}

// ---- "CI24" ----

TEST_F(TextureWorld, CI24LoadAddsTheRowDifferences) {
    // "0100" files store the name NUL-terminated, later ones with a length.
    for (const char* version : {"0300", "0100"}) {
        clear_message_log();
        Bytes record = ci24_record({"brick", version}, 2, 2, kDeltaPicture);
        // The writer stored row 1 as differences: 1, 1, 1, 255, 255, 255.
        EXPECT_EQ(Bytes(record.end() - 6, record.end()), (Bytes{1, 1, 1, 255, 255, 255}));
        auto* t = add(new CTvx_TexCI24);
        EXPECT_TRUE(load_sized(t, record, version)) << version;
        EXPECT_STREQ(t->GetName(), "brick");
        EXPECT_EQ(t->GetWidth(), 2u);
        EXPECT_EQ(t->GetHeight(), 2u);
        EXPECT_EQ(texels_of(*t), kDeltaTexels) << version;
        EXPECT_EQ(changes(), 1);
    }
}

TEST_F(TextureWorld, CI24RowsOfEveryWidthAddTheirDifferencesWrappingEachByte) {
    // Rows shorter than, as long as and longer than 16 bytes, with and without a remainder; the
    // ramp's channels wrap from row to row, so most differences wrap too.
    for (uint32_t w : {5u, 6u, 11u, 16u, 21u, 64u}) {
        SCOPED_TRACE(w);
        const Bytes picture = bgr_ramp(w, 9);
        auto* t = add(new CTvx_TexCI24);
        ASSERT_TRUE(load_sized(t, ci24_record({"ramp"}, w, 9, picture), "0300"));
        EXPECT_EQ(texels_of(*t), texels_from_bgr(picture, 255));
    }
}

TEST_F(TextureWorld, CI24StreamedInAnyPiecesGivesTheSameTexelsAndOneAnnouncement) {
    for (size_t piece : {size_t(1), size_t(5), size_t(500)}) {
        clear_message_log();
        auto* t = add(new CTvx_TexCI24);
        StreamRun run = stream_in_pieces(t, ci24_record({"brick", "0300", true}, 2, 2, kDeltaPicture), piece);
        EXPECT_TRUE(run.answers);
        EXPECT_EQ(run.unread_at_end, 0) << piece;
        EXPECT_STREQ(t->GetName(), "brick");
        EXPECT_EQ(texels_of(*t), kDeltaTexels) << piece;
        EXPECT_EQ(changes(), 1) << piece;
    }
}

TEST_F(TextureWorld, RowsCountAsAChangeEvery18Rows) {
    const uint32_t w = 3, h = 40;
    const Bytes picture = bgr_ramp(w, h);
    // One piece: a change per row but the last (39), and the last row's countdown step does not
    // reach the reset.
    auto* loaded = add(new CTvx_TexCI24);
    ASSERT_TRUE(load_sized(loaded, ci24_record({"r"}, w, h, picture)));
    EXPECT_EQ(texels_of(*loaded), texels_from_bgr(picture, 255));
    EXPECT_EQ(loaded->GetTouchCount(), 39);

    // Streamed: after the 18th and the 36th row, then once at the final call.
    auto* streamed = add(new CTvx_TexCI24);
    stream_in_pieces(streamed, ci24_record({"r", "0300", true}, w, h, picture), 1);
    EXPECT_EQ(texels_of(*streamed), texels_from_bgr(picture, 255));
    EXPECT_EQ(streamed->GetTouchCount(), 3);
}

TEST_F(TextureWorld, CI24OfHeightZeroReadsNoRows) {
    auto* t = add(new CTvx_TexCI24);
    Bytes record = ci24_record({"flat"}, 4, 0, {});
    record.push_back(0xEE);  // a stray byte that a row read would take
    EXPECT_TRUE(load_sized(t, record));
    EXPECT_EQ(t->GetHeight(), 0u);
    EXPECT_EQ(t->GetTouchCount(), 0);
    EXPECT_TRUE(texels_of(*t).empty());

    auto* s = add(new CTvx_TexCI24);
    stream_in_pieces(s, ci24_record({"flat", "0300", true}, 4, 0, {}), 1);
    EXPECT_EQ(s->GetWidth(), 4u);
    EXPECT_TRUE(texels_of(*s).empty());
}

TEST_F(TextureWorld, CI24RowsAfterAReadErrorStayZero) {
    // Three rows announced, two stored, and a reader without a size limit: the third row's read
    // fails, the load answers false and that row stays 0.
    const Bytes picture = bgr_ramp(2, 2);
    auto* t = add(new CTvx_TexCI24);
    EXPECT_FALSE(load_unsized(t, ci24_record({"cut"}, 2, 3, picture)));
    std::vector<uint32_t> expected = texels_from_bgr(picture, 255);
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(texels_of(*t), expected);
}

// The texels of a one-piece load are not zero-filled before the rows arrive: the rows a reader
// error leaves unread must still come out 0, also where the memory held other values before.
TEST_F(TextureWorld, CI24RowsAfterAReadErrorStayZeroInReusedMemory) {
    const uint32_t w = 16, h = 40;
    const Bytes picture = bgr_ramp(w, 10);  // 10 of 40 rows stored
    for (int round = 0; round < 3; ++round) {
        {
            // Memory of the texels' size, dirtied and handed back, for the allocator to reuse.
            std::vector<uint32_t> dirty(size_t(w) * h, 0xDEADBEEFu);
            keep_stores(dirty.data());
        }
        auto* t = add(new CTvx_TexCI24);
        EXPECT_FALSE(load_unsized(t, ci24_record({"cut"}, w, h, picture)));
        std::vector<uint32_t> expected = texels_from_bgr(picture, 255);
        expected.resize(size_t(w) * h, 0u);
        EXPECT_EQ(texels_of(*t), expected) << round;
    }
}

// Texels follow the rows that arrived, not the size a header claims: a streamed picture gets its
// texel array once a sixteenth of its rows has come, its earlier rows kept aside until then; a
// record that ends before that leaves no texels, as a stored picture its record cannot hold.
TEST_F(TextureWorld, StreamedTexelsFollowTheRowsThatArrived) {
    const uint32_t w = 4, h = 64;
    const Bytes picture = bgr_ramp(w, h);
    const Bytes record = ci24_record({"r", "0300", true}, w, h, picture);
    const size_t header = 4 + 1 + 8, row = 3 * w;
    auto* t = add(new CTvx_TexCI24);
    CTvx_FileBuffer buffer;
    CTvx_HunkFile writer(&buffer, true);
    CTvx_HunkFile reader(&buffer, false);
    size_t sent = 0;
    auto send_until = [&](size_t end) {
        writer.Put(record.data() + sent, int32_t(end - sent));
        sent = end;
        t->Stream(&reader, buffer.GetContentSize() - buffer.GetReadPos(), buffer.GetContentSize(), false);
    };
    send_until(header + 3 * row);  // three rows of 64: below a sixteenth
    EXPECT_EQ(t->Get32Bit(), nullptr);
    EXPECT_EQ(changes(), 0);
    send_until(header + 4 * row);  // the fourth: 64 / 16
    ASSERT_NE(t->Get32Bit(), nullptr);
    EXPECT_EQ(changes(), 1);
    std::vector<uint32_t> expected = texels_from_bgr(picture, 255);
    std::vector<uint32_t> got = texels_of(*t);
    ASSERT_EQ(got.size(), size_t(w) * h);
    EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + 4 * w),
              std::vector<uint32_t>(expected.begin(), expected.begin() + 4 * w));
    EXPECT_EQ(got[4 * w], 0u);  // not yet arrived
    send_until(record.size());
    t->Stream(&reader, 0, buffer.GetContentSize(), true);
    EXPECT_EQ(texels_of(*t), expected);
    EXPECT_EQ(changes(), 1);

    // A header claiming 2^26 texels over one row that arrives costs that row, not the picture.
    auto* big = add(new CTvx_TexCI24);
    ByteWriter bw;
    bw.i32(1).raw(Bytes{'b'}).u32(65536).u32(1024).zeros(3 * 65536);
    stream_in_pieces(big, bw.bytes(), 4096);
    EXPECT_EQ(big->Get32Bit(), nullptr);
    EXPECT_EQ(big->GetWidth(), 0u);
    // Cut inside its fourth row, a 64-row picture held less than a sixteenth: no texels either.
    auto* cut = add(new CTvx_TexCI24);
    stream_in_pieces(cut, record, 5, header + 4 * row - 1);
    EXPECT_EQ(cut->Get32Bit(), nullptr);
}

TEST_F(TextureWorld, ARecordEndingEarlyWhenStreamedLeavesTheRestZero) {
    const Bytes picture = bgr_ramp(2, 3);
    const Bytes record = ci24_record({"cut", "0300", true}, 2, 3, picture);
    auto* t = add(new CTvx_TexCI24);
    stream_in_pieces(t, record, 1, record.size() - 1);  // the last row lacks a byte
    std::vector<uint32_t> expected = texels_from_bgr(picture, 255);
    expected[4] = expected[5] = 0;
    EXPECT_EQ(texels_of(*t), expected);
}

// Sizes from a record are bounded: a side above 65536, more than 2^26 texels, or more pixel data
// than the record holds loads without texels.
struct BadSize {
    const char* label;
    uint32_t width, height;
    size_t stored_bytes;
};

TEST_F(TextureWorld, CI24SizesBeyondTheLimitsOrTheRecordLoadWithoutTexels) {
    const BadSize cases[] = {
        {"side above 65536", 65537, 1, 0},
        {"texel count above 2^26", 65536, 1025, 0},
        {"product wraps 32 bits", 65536, 65536, 0},
        {"more pixels than the record", 4, 4, 3 * 4 * 3},
    };
    for (const BadSize& c : cases) {
        auto* t = add(new CTvx_TexCI24);
        Bytes stored(c.stored_bytes, 7);
        ByteWriter w;
        w.str("big").u32(c.width).u32(c.height).raw(stored);
        EXPECT_FALSE(load_sized(t, w.bytes())) << c.label;
        EXPECT_EQ(t->Get32Bit(), nullptr) << c.label;
        EXPECT_EQ(t->GetWidth(), 0u) << c.label;
        EXPECT_EQ(t->GetHeight(), 0u) << c.label;
    }
    EXPECT_EQ(changes(), 0);
}

TEST_F(TextureWorld, StreamedSizesBeyondTheLimitsEndTheMachine) {
    struct Case {
        const char* label;
        int32_t name_length;
        uint32_t width, height;
    };
    const Case cases[] = {
        {"negative name length", -5, 2, 2},
        {"side above 65536", 0, 1, 70000},
        {"texel count above 2^26", 0, 8193, 8193},
    };
    for (const Case& c : cases) {
        ByteWriter w;
        w.i32(c.name_length).u32(c.width).u32(c.height).zeros(64);
        for (bool planar : {false, true}) {
            CTvx_Texture* t = planar ? static_cast<CTvx_Texture*>(add(new CTvx_TexCI32))
                                     : static_cast<CTvx_Texture*>(add(new CTvx_TexCI24));
            StreamRun run = stream_in_pieces(t, w.bytes(), 3);
            EXPECT_TRUE(run.answers);
            EXPECT_EQ(t->Get32Bit(), nullptr) << c.label;
            EXPECT_EQ(t->GetWidth(), 0u) << c.label;
        }
    }
    EXPECT_EQ(changes(), 0);
}

TEST(TexCI24, TexelConstructorCopiesNameAndTexels) {
    const uint32_t src[2] = {0x01020304u, 0xA0B0C0D0u};
    char name[] = "copy";
    CTvx_TexCI24 t(name, 2, 1, src);
    name[0] = 'X';
    EXPECT_STREQ(t.GetName(), "copy");
    EXPECT_EQ(texels_of(t), (std::vector<uint32_t>{0x01020304u, 0xA0B0C0D0u}));
    EXPECT_NE(t.Get32Bit(), src);
}

// ---- "CI32" ----

TEST_F(TextureWorld, CI32InterleavesThePlanesOfEachRow) {
    // Width 2, stored planes B0 B1 G0 G1 R0 R1 A0 A1 per row; three rows with differences.
    const std::vector<uint32_t> picture = {
        0x11223344u, 0xF0E0D0C0u,  //
        0x00000000u, 0xFFFFFFFFu,  //
        0x80402010u, 0x7F3F1F0Fu,
    };
    const Bytes record = ci32_record({"planes"}, 2, 3, picture);
    // Row 0 as stored: B0 B1 G0 G1 R0 R1 A0 A1.
    const Bytes row0(record.begin() + 4 + 6 + 8, record.begin() + 4 + 6 + 8 + 8);
    EXPECT_EQ(row0, (Bytes{0x44, 0xC0, 0x33, 0xD0, 0x22, 0xE0, 0x11, 0xF0}));
    for (size_t piece : {size_t(1), size_t(3), size_t(1000)}) {
        clear_message_log();
        auto* t = add(new CTvx_TexCI32);
        stream_in_pieces(t, record, piece);
        EXPECT_STREQ(t->GetName(), "planes");
        EXPECT_EQ(texels_of(*t), picture) << piece;
        EXPECT_EQ(changes(), 1);
        EXPECT_EQ(t->GetTouchCount(), 1);  // three rows: no cadence reset, one final change
    }
}

TEST_F(TextureWorld, CI32LoadsInOnePieceThroughItsStreamMachine) {
    // 30 x 12 planar texels: 120 bytes a row, so the container hands the record over in
    // several 500-byte pieces.
    std::vector<uint32_t> picture(30 * 12);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint32_t(i * 2654435761u);
    auto* t = add(new CTvx_TexCI32);
    EXPECT_TRUE(load_sized(t, ci32_record({"whole"}, 30, 12, picture)));
    EXPECT_STREQ(t->GetName(), "whole");
    EXPECT_EQ(texels_of(*t), picture);
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(t->GetTouchCount(), 1);
}

TEST_F(TextureWorld, CI32WithAnEmptyNameHasNone) {
    auto* t = add(new CTvx_TexCI32);
    stream_in_pieces(t, ci32_record({std::nullopt}, 1, 1, std::vector<uint32_t>{0x80FF0001u}), 2);
    EXPECT_EQ(t->GetName(), nullptr);
    EXPECT_EQ(texels_of(*t), (std::vector<uint32_t>{0x80FF0001u}));
}

TEST(TexCI32, TexelConstructorKeepsAlpha) {
    const uint32_t src[3] = {0x00000001u, 0x7F000002u, 0xFF000003u};
    CTvx_TexCI32 t("dot3", 3, 1, src);
    EXPECT_EQ(texels_of(t), (std::vector<uint32_t>{0x00000001u, 0x7F000002u, 0xFF000003u}));
    EXPECT_EQ(t.GetID(), fourcc("CI32"));
}

// ---- "CIG8" ----

TEST_F(TextureWorld, CIG8GreyBecomesEqualChannelsWithAlphaZero) {
    auto* t = add(new CTvx_TexCIG8);
    const Bytes grey = {128, 0, 255, 7};
    EXPECT_TRUE(load_sized(t, cig8_record({"g"}, 2, 2, grey)));
    EXPECT_EQ(texels_of(*t), (std::vector<uint32_t>{0x00808080u, 0x00000000u, 0x00FFFFFFu, 0x00070707u}));
    EXPECT_EQ(std::vector<unsigned char>(t->Get8Bit(), t->Get8Bit() + 4), grey);
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(t->GetTouchCount(), 1);
}

TEST_F(TextureWorld, CIG8LongerThanItsRecordLoadsWithoutTexels) {
    auto* t = add(new CTvx_TexCIG8);
    EXPECT_TRUE(load_sized(t, cig8_record({"g"}, 3, 3, Bytes(8, 1))));
    EXPECT_EQ(t->Get32Bit(), nullptr);
    EXPECT_EQ(t->GetWidth(), 0u);
}

TEST(TexCIG8, TexelConstructorWeighsBlueMoreThanRed) {
    // grey = trunc(0.31 B + 0.51 G + 0.18 R) with single-precision weights: 100 blue gives 31,
    // 100 red 18, and 100 green 50 (0.51f is 0.50999999...).
    const uint32_t src[5] = {texel(100, 0, 0, 0), texel(0, 0, 100, 0), texel(0, 100, 0, 9), texel(255, 255, 255, 255),
                             texel(10, 20, 30, 0)};
    CTvx_TexCIG8 t("grey", 5, 1, src);
    EXPECT_EQ(t.GetWidth(), 5u);
    const unsigned char* g = t.Get8Bit();
    ASSERT_NE(g, nullptr);
    // 3.1 + 10.2 + 5.4 = 18.7 for the last one.
    EXPECT_EQ(std::vector<unsigned char>(g, g + 5), (std::vector<unsigned char>{31, 18, 50, 255, 18}));
    EXPECT_EQ(texels_of(t), (std::vector<uint32_t>{0x001F1F1Fu, 0x00121212u, 0x00323232u, 0x00FFFFFFu, 0x00121212u}));
}

// ---- "CIMG" ----

TEST_F(TextureWorld, CIMGLooksUpThePaletteWithAlphaZero) {
    Bytes palette(768, 0);
    palette[3 * 5 + 0] = 18;  // entry 5: R 18, G 52, B 86
    palette[3 * 5 + 1] = 52;
    palette[3 * 5 + 2] = 86;
    palette[3 * 255 + 0] = 255;
    auto* t = add(new CTvx_TexCIMG);
    EXPECT_TRUE(load_sized(t, cimg_record({"pal"}, 3, 2, palette, Bytes{5, 0, 255, 255, 5, 5})));
    EXPECT_EQ(texels_of(*t), (std::vector<uint32_t>{0x00123456u, 0u, 0x00FF0000u, 0x00FF0000u, 0x00123456u, 0x00123456u}));
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(t->GetTouchCount(), 3);  // after each of the two rows, and once at the end
}

TEST_F(TextureWorld, CIMGLongerThanItsRecordLoadsWithoutTexels) {
    auto* t = add(new CTvx_TexCIMG);
    EXPECT_TRUE(load_sized(t, cimg_record({"pal"}, 4, 4, Bytes(768, 0), Bytes(15, 0))));
    EXPECT_EQ(t->Get32Bit(), nullptr);
    EXPECT_EQ(t->GetWidth(), 0u);
}

TEST(TexCIMG, TexelConstructorShowsTheQuantisedPicture) {
    // Red three times, blue once: two palette entries, red at levels 63 * 4 = 252, alpha 0.
    const uint32_t src[4] = {0xFFFF0000u, 0xFFFF0000u, 0x000000FFu, 0xFFFF0000u};
    CTvx_TexCIMG t("q", 2, 2, src);
    EXPECT_EQ(texels_of(t), (std::vector<uint32_t>{0x00FC0000u, 0x00FC0000u, 0x000000FCu, 0x00FC0000u}));
    ASSERT_NE(t.GetPalette(), nullptr);
    EXPECT_EQ(t.GetIndices()[2], 0);  // the blue cell is the lower part of the first cut
}

TEST(TexCIMG, TexelConstructorOfAnEmptyPicture) {
    CTvx_TexCIMG t("none", 0, 3, nullptr);
    EXPECT_TRUE(texels_of(t).empty());
    const uint32_t one = 0;
    CTvx_TexCIMG u("none", 0, 3, &one);
    EXPECT_TRUE(texels_of(u).empty());
}

// ---- memory that follows the bytes of a stored plane ----

// A grey or index plane read through a reader without a size of its own (a decompressing view):
// its header may claim far more than the record holds. The plane's first sixteenth is kept as it
// arrives; a record ending before that leaves no texels, one ending later keeps what came and
// leaves the rest 0.
struct CutPlaneCase {
    const char* label;
    bool cimg;
    uint32_t width, height;
    size_t stored;  // plane bytes actually in the record
    bool texels;    // whether the texture keeps texels
};

class CutPlane : public TextureWorld, public ::testing::WithParamInterface<CutPlaneCase> {};

TEST_P(CutPlane, KeepsWhatCameOnceASixteenthArrived) {
    const CutPlaneCase& c = GetParam();
    Bytes plane(c.stored);
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(1 + i % 3);  // indices 1..3
    Bytes palette(768, 0);
    const uint8_t rgb[4][3] = {{0, 0, 0}, {0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, {0x77, 0x88, 0x99}};
    for (int e = 0; e < 4; ++e)
        for (int k = 0; k < 3; ++k) palette[size_t(3 * e + k)] = rgb[e][k];
    CTvx_Texture* t = c.cimg ? static_cast<CTvx_Texture*>(add(new CTvx_TexCIMG)) : add(new CTvx_TexCIG8);
    const Bytes record = c.cimg ? cimg_record({"cut"}, c.width, c.height, palette, plane)
                                : cig8_record({"cut"}, c.width, c.height, plane);
    EXPECT_FALSE(load_unsized(t, record));
    EXPECT_EQ(changes(), 1);
    if (!c.texels) {
        EXPECT_EQ(t->Get32Bit(), nullptr);
        EXPECT_EQ(t->GetWidth(), 0u);
        return;
    }
    // Texels of the bytes that came; for "CIMG" only whole rows, the rest 0.
    const size_t n = size_t(c.width) * c.height;
    const size_t shown = c.cimg ? c.stored / c.width * c.width : c.stored;
    std::vector<uint32_t> expected(n, 0u);
    for (size_t i = 0; i < shown; ++i) {
        const uint8_t b = plane[i];
        expected[i] = c.cimg ? uint32_t(rgb[b][0]) << 16 | uint32_t(rgb[b][1]) << 8 | rgb[b][2] : b * 0x010101u;
    }
    EXPECT_EQ(texels_of(*t), expected);
    if (c.cimg) {
        // A change after each whole row, after the row the reader stopped in, and at the end.
        EXPECT_EQ(t->GetTouchCount(), int32_t(c.stored / c.width + 2));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texture, CutPlane,
    ::testing::Values(
        // 64 x 4: a sixteenth is 16 bytes.
        CutPlaneCase{"Grey15Of256", false, 64, 4, 15, false}, CutPlaneCase{"Grey16Of256", false, 64, 4, 16, true},
        CutPlaneCase{"Grey200Of256", false, 64, 4, 200, true}, CutPlaneCase{"Index15Of256", true, 64, 4, 15, false},
        CutPlaneCase{"Index16Of256", true, 64, 4, 16, true}, CutPlaneCase{"Index130Of256", true, 64, 4, 130, true},
        // 3 x 3: a sixteenth rounds up to one byte.
        CutPlaneCase{"GreyNoneOf9", false, 3, 3, 0, false}, CutPlaneCase{"Grey1Of9", false, 3, 3, 1, true},
        CutPlaneCase{"Index7Of9", true, 3, 3, 7, true}),
    [](const ::testing::TestParamInfo<CutPlaneCase>& info) { return std::string(info.param.label); });

// Hears the texture-changed messages and keeps the texels the sender shows at that moment.
class TexelsAtAnnouncement : public TestContainer {
public:
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override {
        if (message == tvx::kMsgTextureChanged)
            if (auto* t = dynamic_cast<CTvx_Texture*>(sender)) seen.push_back(texels_of(*t));
        return TestContainer::MessageHandler(message, param, data, sender);
    }
    std::vector<std::vector<uint32_t>> seen;
};

TEST_F(TextureWorld, PlanesAreAnnouncedWithTheirTexels) {
    // The grey and index planes exist only once their bytes have come; subscribers hear of the
    // texture once, and then see its whole picture.
    auto* listener = new TexelsAtAnnouncement;
    root_.AddChild(listener);
    listener->Subscribe(tvx::kMsgTextureChanged, fourcc("TXTB"));
    auto* grey = add(new CTvx_TexCIG8);
    EXPECT_TRUE(load_sized(grey, cig8_record({"g"}, 2, 1, Bytes{0x40, 0xC0})));
    Bytes palette(768, 0);
    palette[3] = 0xAB;  // entry 1: R 0xAB
    auto* indexed = add(new CTvx_TexCIMG);
    EXPECT_TRUE(load_sized(indexed, cimg_record({"i"}, 1, 2, palette, Bytes{1, 0})));
    ASSERT_EQ(listener->seen.size(), 2u);
    EXPECT_EQ(listener->seen[0], (std::vector<uint32_t>{0x00404040u, 0x00C0C0C0u}));
    EXPECT_EQ(listener->seen[1], (std::vector<uint32_t>{0x00AB0000u, 0u}));
}

TEST_F(TextureWorld, AHeaderClaimingHugePlanesCostsOnlyTheBytesThatCame) {
    // 8192 x 8192 claimed (64 MB of grey or indices, 256 MB of texels), 100 bytes stored.
    for (bool cimg : {false, true}) {
        CTvx_Texture* t = cimg ? static_cast<CTvx_Texture*>(add(new CTvx_TexCIMG)) : add(new CTvx_TexCIG8);
        const Bytes record = cimg ? cimg_record({"big"}, 8192, 8192, Bytes(768, 0), Bytes(100, 7))
                                  : cig8_record({"big"}, 8192, 8192, Bytes(100, 7));
        AllocationCounter counter;
        EXPECT_FALSE(load_unsized(t, record));
        EXPECT_LE(counter.largest(), uint64_t(1) << 20) << (cimg ? "CIMG" : "CIG8");
        EXPECT_EQ(t->Get32Bit(), nullptr);
    }
}

// ---- the texture group "TXTR" ----

TEST(TextureContainer, IsASaveableGroupOfPriority100) {
    CTvx_TextureContainer group;
    EXPECT_EQ(group.GetID(), fourcc("TXTR"));
    EXPECT_EQ(group.GetID(1), fourcc("CONT"));
    EXPECT_EQ(group.GetPriority(), 100);
    EXPECT_TRUE(group.GetSaveable());
    std::unique_ptr<CTvx_Container> made(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("TXTR"))));
    ASSERT_TRUE(made);
    EXPECT_NE(dynamic_cast<CTvx_TextureContainer*>(made.get()), nullptr);
    EXPECT_FALSE(group.Load(nullptr));
    // A group record without members.
    EXPECT_TRUE(load_sized(&group, Bytes{'E', 'N', 'D', ' '}));
    EXPECT_EQ(group.GetChild(), nullptr);
}

TEST_F(TextureWorld, TheGroupReadsNestedTextureRecordsAsChildren) {
    // Members are old-style records (tag, payload block) whatever the file's version; an unknown
    // kind is passed over.
    ByteWriter w;
    w.tag("CI24").block(ci24_record({"nested"}, 2, 2, kDeltaPicture));
    w.tag("ZZZZ").block(Bytes{1, 2, 3});
    w.tag("CIG8").block(cig8_record({"grey"}, 1, 1, Bytes{9}));
    w.tag("END ");
    auto* group = add(new CTvx_TextureContainer);
    EXPECT_TRUE(load_sized(group, w.bytes()));
    ASSERT_EQ(group->GetNumberOfChildren(), 2);
    auto* t = dynamic_cast<CTvx_TexCI24*>(group->GetChild());
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetName(), "nested");
    EXPECT_EQ(texels_of(*t), kDeltaTexels);
    auto* g = dynamic_cast<CTvx_TexCIG8*>(t->GetNext());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(texels_of(*g), (std::vector<uint32_t>{0x00090909u}));
    EXPECT_EQ(changes(), 2);
}
