// The bit reader, the chunk, the width rule, Huffman blocks, zero-run blocks and both run-length
// arrays: hand-worked bit strings, the format's own edge cases, round trips through the test
// writers, and the malformed blocks each answered with result 4.
#include "geomdecode/BinaryChunk.h"
#include "geomdecode/HuffmanBlocks.h"
#include "support/geomdecode/GeomStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>

namespace {

using tvxtest::BitWriter;
using tvxtest::Bytes;
using Ints = std::vector<int32_t>;

constexpr int32_t kOk = 0;
constexpr int32_t kBad = 4;

// A reader over bytes, with the decode context and the allocation count of what it read.
struct Reader {
    explicit Reader(const Bytes& b) {
        tvx::geomdecode::reset_allocation_hook();
        appendToChunk(chunk, b.data(), uint32_t(b.size()));
        in.chunk = &chunk;
        initBinReadStream(in);
    }
    explicit Reader(const BitWriter& w) : Reader(w.bytes()) {}
    BinaryChunk chunk;
    BinaryStrReadRec in;
    tvx::geomdecode::DecodeContext ctx;
};

std::vector<HuffmanDataType> coded_entries(size_t n) { return std::vector<HuffmanDataType>(n); }

Ints values(const std::vector<HuffmanDataType>& e) {
    Ints v;
    for (const HuffmanDataType& x : e) v.push_back(x.value);
    return v;
}

TEST(GeomBits, ReadsMostSignificantFirstAndZerosPastTheEnd) {
    Reader r(Bytes{0xA5, 0x3C});
    EXPECT_EQ(readBits(r.in, 3), 5u);     // 101
    EXPECT_EQ(readBits(r.in, 7), 20u);    // 00101 00
    EXPECT_EQ(readBit(r.in), 1u);         // bit 10
    EXPECT_EQ(readBits(r.in, 8), 0xE0u);  // 11100, then three bits past the end
    EXPECT_EQ(readBits(r.in, 32), 0u);
    EXPECT_EQ(tvx::geomdecode::bits_left(r.in), 0u);
    EXPECT_EQ(readBits(r.in, 0), 0u);

    Reader f(Bytes{0x3F, 0x80, 0x00, 0x00, 0xC0, 0x49, 0x0F, 0xDB});
    EXPECT_EQ(readFloat32(f.in), 1.0f);
    EXPECT_EQ(readFloat32(f.in), -3.14159274f);
}

TEST(GeomBits, DescriptorIsReadAsBytesBeforeTheBits) {
    Bytes good = {'V', 'C', 'B', 'i', 'n', 13, 2, 0, 0x80};
    Reader r(good);
    int32_t version = 0, id = 0, sub = 7;
    EXPECT_EQ(openBinInFile(r.in, r.chunk, &version, &id, &sub), 1);
    EXPECT_EQ(version, 13);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(sub, 0);
    EXPECT_EQ(readBit(r.in), 1u);
    // Without the magic the three bytes are not read: the bits go on from byte 5.
    Bytes bad = {'V', 'C', 'B', 'i', 'x', 0xFF, 2, 0};
    Reader b(bad);
    EXPECT_EQ(openBinInFile(b.in, b.chunk, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(readBits(b.in, 8), 0xFFu);
}

TEST(GeomBits, WidthRuleIsTheFormulaNotACeiling) {
    const std::pair<uint64_t, int32_t> cases[] = {{1, 0},       {2, 1},       {3, 2},       {4, 2},
                                                  {5, 3},       {8, 3},       {9, 4},       {2097152, 21},
                                                  {2097153, 21}, {2097154, 22}, {4294967297ull, 32}};
    for (auto [x, w] : cases) EXPECT_EQ(tvx::geomdecode::width_for(x), w) << x;
}

TEST(GeomBits, ChunkGrowsInWholeBlocks) {
    tvx::geomdecode::reset_allocation_hook();
    BinaryChunk c;
    const Bytes one(1, 7), many(16385, 9);
    ASSERT_TRUE(appendToChunk(c, one.data(), 1));
    EXPECT_EQ(c.capacity, 16384u);
    ASSERT_TRUE(appendToChunk(c, many.data(), 16383));
    EXPECT_EQ(c.capacity, 16384u);
    // 16385 more pass the capacity by 16385 bytes: (16385 >> 14) + 1 = 2 blocks.
    ASSERT_TRUE(appendToChunk(c, many.data(), 16385));
    EXPECT_EQ(c.capacity, 3u * 16384u);
    EXPECT_EQ(c.used, 32769u);
    uint8_t out[4] = {};
    c.readPos = 32767;
    EXPECT_EQ(readFromChunk(c, out, 4), 2u);
    EXPECT_EQ(out[0], 9);
}

// ---- Huffman blocks ----

TEST(GeomHuffman, HandWorkedBlockWithRawEntryTableAndEscape) {
    // Entries: coded, raw of 4 bits, coded. Minimum -2, maximum 5: w(9) = 4. Two table entries
    // of length 1: offset 3 (code 0) and the escape (code 1).
    BitWriter w;
    w.bits(9, 4);
    w.bits(uint32_t(-2), 32).bits(5, 32).bits(1, 8).bits(2, 32).bits(1, 32);
    w.bits(3, 4).bits(1, 1).bits(0, 4).bits(1, 1);
    w.bits(2, 32).bits(0, 1).bits(1, 1).bits(7, 4);
    Reader r(w);
    auto e = coded_entries(3);
    e[1].kind = tvx::geomdecode::kEntryRaw;
    e[1].width = 4;
    ASSERT_TRUE(decompress_by_huffman(r.ctx, r.in, 3, e.data()));
    EXPECT_EQ(values(e), (Ints{1, 9, 5}));
}

TEST(GeomHuffman, NoValuesMarkerLeavesRawEntries) {
    BitWriter w;
    w.bits(5, 3).bits(1, 32).bits(0, 32).bits(0xABC, 12);
    Reader r(w);
    auto e = coded_entries(1);
    e[0] = {0, tvx::geomdecode::kEntryRaw, 3};
    ASSERT_TRUE(decompress_by_huffman(r.ctx, r.in, 1, e.data()));
    EXPECT_EQ(e[0].value, 5);
    EXPECT_EQ(readBits(r.in, 12), 0xABCu);  // nothing more was read
    // A coded entry cannot be filled from such a block.
    Reader r2(w);
    auto c = coded_entries(2);
    c[0] = {0, tvx::geomdecode::kEntryRaw, 3};
    EXPECT_FALSE(decompress_by_huffman(r2.ctx, r2.in, 2, c.data()));
    EXPECT_EQ(r2.ctx.result(), kBad);
}

TEST(GeomHuffman, OnlyCodeOfOneBitDecodesZero) {
    // Minimum 10, maximum 12: w(4) = 2; one entry, offset 2, length 1, no escape.
    BitWriter w;
    w.bits(10, 32).bits(12, 32).bits(1, 8).bits(1, 32).bits(5, 32).bits(2, 2).bits(1, 1).bits(2, 32).bits(0, 2);
    Reader r(w);
    auto e = coded_entries(2);
    ASSERT_TRUE(decompress_by_huffman(r.ctx, r.in, 2, e.data()));
    EXPECT_EQ(values(e), (Ints{12, 12}));
}

TEST(GeomHuffman, MinimumPlusOffsetWrapsAsThirtyTwoBits) {
    // Minimum 2^31 - 2, maximum 2^31 - 1: w(3) = 2; the escape reads offset 3.
    BitWriter w;
    w.bits(INT32_MAX - 1, 32).bits(INT32_MAX, 32).bits(1, 8).bits(1, 32).bits(0, 32).bits(0, 2).bits(1, 1);
    w.bits(1, 32).bits(0, 1).bits(3, 2);
    Reader r(w);
    auto e = coded_entries(1);
    ASSERT_TRUE(decompress_by_huffman(r.ctx, r.in, 1, e.data()));
    EXPECT_EQ(e[0].value, INT32_MIN + 1);
}

// A table of the escape alone: every value is the escape's code (all zeros) and a raw offset of
// w bits, and a 1 where the code stands leads nowhere.
TEST(GeomHuffman, EscapeOnlyTables) {
    // The head of a block without raw entries: minimum, maximum, length width, one table entry
    // (offset 0 and the given length) that is the escape, and the count of coded values.
    const auto head = [](BitWriter& w, int32_t minimum, int32_t maximum, uint32_t lengthWidth, int offsetBits,
                         uint32_t length, uint32_t count) {
        w.bits(uint32_t(minimum), 32).bits(uint32_t(maximum), 32).bits(lengthWidth, 8).bits(1, 32).bits(0, 32);
        w.bits(0, offsetBits).bits(length, int(lengthWidth)).bits(count, 32);
    };
    {
        // Minimum 100, maximum 105: w(7) = 3; a code of 3 bits, offsets 5, 0, 3.
        BitWriter w;
        head(w, 100, 105, 2, 3, 3, 3);
        w.bits(5, 6).bits(0, 6).bits(3, 6).bits(0x2D, 6);
        Reader r(w);
        auto e = coded_entries(3);
        ASSERT_TRUE(decompress_by_huffman(r.ctx, r.in, 3, e.data()));
        EXPECT_EQ(values(e), (Ints{105, 100, 103}));
        EXPECT_EQ(readBits(r.in, 6), 0x2Du);
    }
    {
        // Minimum 5, maximum 4: w(1) = 0, so a value is its code of 1 bit and nothing more.
        BitWriter w;
        head(w, 5, 4, 1, 0, 1, 2);
        w.bits(0, 2).bits(0x2D, 6);
        Reader r(w);
        auto e = coded_entries(2);
        ASSERT_TRUE(decompress_by_huffman(r.ctx, r.in, 2, e.data()));
        EXPECT_EQ(values(e), (Ints{5, 5}));
        EXPECT_EQ(readBits(r.in, 6), 0x2Du);
    }
    {
        // 500 values of 31 bits each (a code of 1 bit, w(3 * 2^28) = 30), far more than one read
        // of the stream holds, and two of them more than it can: offset i * 2654435 mod 2^28 for
        // value i.
        BitWriter w;
        head(w, -7, 3 * (1 << 28) - 9, 1, 30, 1, 500);
        Ints expect;
        for (uint32_t i = 0; i < 500; ++i) {
            const uint32_t offset = i * 2654435u % (1u << 28);
            w.bits(offset, 31);  // the code's 0, then 30 bits of offset
            expect.push_back(int32_t(offset) - 7);
        }
        w.bits(0x2D, 6);
        Reader r(w);
        auto e = coded_entries(500);
        ASSERT_TRUE(decompress_by_huffman(r.ctx, r.in, 500, e.data()));
        EXPECT_EQ(values(e), expect);
        EXPECT_EQ(readBits(r.in, 6), 0x2Du);
    }
    {
        // The second value's code is 010 where only 000 exists.
        BitWriter w;
        head(w, 100, 105, 2, 3, 3, 3);
        w.bits(5, 6).bits(0b010000, 6).bits(3, 6);
        Reader r(w);
        auto e = coded_entries(3);
        EXPECT_FALSE(decompress_by_huffman(r.ctx, r.in, 3, e.data()));
        EXPECT_EQ(r.ctx.result(), kBad);
    }
}

TEST(GeomHuffman, WriterRoundTrips) {
    const Ints vals = {1, 1, 2, 3, 3, 3, 9, 40, -7, 3};
    struct Mode {
        const char* label;
        std::map<int32_t, uint32_t> lengths;
        uint32_t escape;
    };
    const Mode modes[] = {{"escape only", {}, 0},
                          {"canonical with escape", {{3, 1}, {1, 2}, {2, 3}}, 3},
                          {"canonical, every value coded", {{3, 2}, {1, 2}, {2, 3}, {9, 3}, {40, 3}, {-7, 3}}, 0}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.label);
        tvxtest::HuffmanBlock b = tvxtest::coded_block(vals);
        b.entries[4] = {77, true, 7};
        b.lengths = m.lengths;
        b.escape_length = m.escape;
        BitWriter w;
        write_huffman_block(w, b);
        w.bits(0x5A5, 12);
        Reader r(w);
        auto e = coded_entries(vals.size());
        e[4] = {0, tvx::geomdecode::kEntryRaw, 7};
        ASSERT_TRUE(decompress_by_huffman(r.ctx, r.in, uint32_t(e.size()), e.data()));
        Ints expect = vals;
        expect[4] = 77;
        EXPECT_EQ(values(e), expect);
        EXPECT_EQ(readBits(r.in, 12), 0x5A5u);
    }
}

// A block of enough values that its codes are looked up several bits at a time: codes of 1 to 11
// bits (the longest go past the lookup's bits), escaped values, raw entries and the bits after it
// decode as the plain walk down the tree gives them.
TEST(GeomHuffman, LongBlockWithCodesOfOneToTwelveBits) {
    std::map<int32_t, uint32_t> lengths;
    for (int32_t v = 0; v <= 10; ++v) lengths[v * 3] = uint32_t(v + 1);  // 1/2 + ... + 1/2048
    Ints vals;
    for (int32_t i = 0; i < 600; ++i) vals.push_back(i % 7 == 6 ? 1000 + i : (i * 5 % 11) * 3);
    tvxtest::HuffmanBlock b = tvxtest::coded_block(vals);
    b.lengths = lengths;
    b.escape_length = 11;  // the last free code: every code length is used up
    b.entries[17] = {0x1234, true, 13};
    BitWriter w;
    write_huffman_block(w, b);
    w.bits(0x2A, 6);
    Reader r(w);
    auto e = coded_entries(vals.size());
    e[17] = {0, tvx::geomdecode::kEntryRaw, 13};
    ASSERT_TRUE(decompress_by_huffman(r.ctx, r.in, uint32_t(e.size()), e.data()));
    Ints expect = vals;
    expect[17] = 0x1234;
    EXPECT_EQ(values(e), expect);
    EXPECT_EQ(readBits(r.in, 6), 0x2Au);
}

// The block cursor leaves the reader exactly where the reader's own reads of the same bits would:
// from every starting bit (inside the chunk, at its end and past it), for reads and skips of every
// size, the values, the reader's fields and the bits read after it agree.
TEST(GeomBits, CursorLeavesTheReaderAsItsOwnReadsWould) {
    const Bytes bytes = {0xA5, 0x3C, 0xF0, 0x0F, 0x96, 0x69, 0xC3, 0x3C, 0x81, 0x7E, 0x55};
    for (uint32_t start = 0; start < 8 * bytes.size() + 12; ++start) {
        for (int32_t width : {0, 1, 3, 8, 13, 24, 32}) {
            for (bool skip : {false, true}) {
                SCOPED_TRACE(testing::Message() << "start " << start << " width " << width << " skip " << skip);
                Reader plain(bytes), fast(bytes);
                for (uint32_t done = 0; done < start;) {
                    const int32_t n = int32_t(std::min<uint32_t>(start - done, 7));
                    readBits(plain.in, n);
                    readBits(fast.in, n);
                    done += uint32_t(n);
                }
                uint32_t want = 0, got = 0;
                if (skip) {
                    tvx::geomdecode::skip_bits(plain.in, uint64_t(width) * 3);
                    tvx::geomdecode::BitCursor c(fast.in);
                    c.skip(uint64_t(width) * 3);
                    EXPECT_EQ(c.left(), tvx::geomdecode::bits_left(plain.in));
                } else {
                    want = readBits(plain.in, width);
                    tvx::geomdecode::BitCursor c(fast.in);
                    EXPECT_EQ(c.peek(width), want);
                    got = c.take(width);
                    EXPECT_EQ(c.left(), tvx::geomdecode::bits_left(plain.in));
                }
                EXPECT_EQ(got, want);
                EXPECT_EQ(fast.in.current, plain.in.current);
                EXPECT_EQ(fast.in.bitsInByte, plain.in.bitsInByte);
                EXPECT_EQ(fast.chunk.readPos, plain.chunk.readPos);
                EXPECT_EQ(tvx::geomdecode::bits_left(fast.in), tvx::geomdecode::bits_left(plain.in));
                EXPECT_EQ(readBits(fast.in, 11), readBits(plain.in, 11));
                EXPECT_EQ(readBits(fast.in, 32), readBits(plain.in, 32));
            }
        }
    }
}

struct Malformed {
    const char* label;
    tvxtest::HuffmanBlock block;
    size_t entries = 2;
    std::optional<Bytes> raw;  // hand-written instead of the writer's
};

std::vector<Malformed> malformed_blocks() {
    using P = std::vector<std::pair<uint32_t, uint32_t>>;
    std::vector<Malformed> m;
    auto base = [] { return tvxtest::coded_block({1, 2}); };
    auto with = [&](const char* label, auto change) {
        tvxtest::HuffmanBlock b = base();
        change(b);
        m.push_back({label, b, 2, std::nullopt});
    };
    with("length width above 32", [](auto& b) { b.length_width = 33; });
    with("code length 0", [](auto& b) { b.table = P{{0, 0}}; });
    with("lengths out of order", [](auto& b) { b.table = P{{0, 2}, {1, 1}}; b.escape_index = 0; });
    with("more codes than the lengths allow", [](auto& b) { b.table = P{{0, 1}, {1, 1}, {2, 1}}; b.escape_index = 2; });
    with("tree needing more nodes than its pool", [](auto& b) { b.table = P{{0, 40}}; b.escape_index = 0; });
    with("code length above any Huffman code", [](auto& b) { b.table = P{{0, 65}}; b.escape_index = 0; });
    with("maximum below minimum", [](auto& b) { b.minimum = 5; b.maximum = 2; });
    with("fewer coded values than entries", [](auto& b) { b.coded_count = 1; });
    with("table size beyond the bits", [](auto& b) { b.table_size = 1u << 30; });
    with("coded count beyond the bits", [](auto& b) { b.coded_count = 0x7FFFFFFF; });
    {
        // Lengths 1 and 2 leave the code 11 without a leaf.
        BitWriter w;
        w.bits(0, 32).bits(3, 32).bits(2, 8).bits(2, 32).bits(0xFFFFFFFF, 32);
        w.bits(0, 3).bits(1, 2).bits(1, 3).bits(2, 2).bits(1, 32).bits(3, 2);
        m.push_back({"code runs into a missing child", {}, 1, w.bytes()});
    }
    {
        BitWriter w;
        w.bits(0, 32).bits(3, 32).bits(1, 8).bits(0, 32).bits(0, 32).bits(1, 32).bits(0, 8);
        m.push_back({"coded values without a table", {}, 1, w.bytes()});
    }
    {
        // The same incomplete code in a block long enough to be looked up: 199 good values, then
        // the code 11.
        BitWriter w;
        w.bits(0, 32).bits(3, 32).bits(2, 8).bits(2, 32).bits(0xFFFFFFFF, 32);
        w.bits(0, 3).bits(1, 2).bits(1, 3).bits(2, 2).bits(200, 32);
        for (int i = 0; i < 199; ++i) w.bits(i % 2 ? 0 : 2, i % 2 ? 1 : 2);
        w.bits(3, 2);
        m.push_back({"long block whose code runs into a missing child", {}, 200, w.bytes()});
    }
    return m;
}

class GeomHuffmanMalformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(GeomHuffmanMalformed, AnswersFour) {
    const Malformed& c = GetParam();
    Bytes bytes = c.raw ? *c.raw : Bytes{};
    if (!c.raw) {
        BitWriter w;
        write_huffman_block(w, c.block);
        bytes = w.bytes();
    }
    Reader r(bytes);
    auto e = coded_entries(c.entries);
    EXPECT_FALSE(decompress_by_huffman(r.ctx, r.in, uint32_t(e.size()), e.data()));
    EXPECT_EQ(r.ctx.result(), kBad);
    EXPECT_LT(tvx::geomdecode::allocation_hook().bytes, 64u * 1024u);
}

std::string label_name(const char* label) {
    std::string name;
    for (const char* p = label; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Blocks, GeomHuffmanMalformed, ::testing::ValuesIn(malformed_blocks()),
                         [](const ::testing::TestParamInfo<Malformed>& info) { return label_name(info.param.label); });

// ---- zero-run blocks ----

TEST(GeomZeroRun, MarkersBecomeRunsOfZeros) {
    // Packed 4, marker, 2, marker with runs 3 and 1 (and a third run nobody uses).
    tvxtest::ZeroRunBlock z;
    z.packed = {4, 99, 2, 99};
    z.marker = 99;
    z.runs = {3, 1, 5};
    BitWriter w;
    write_zero_run_block(w, z);
    w.bits(0xABC, 12);
    struct Case {
        const char* label;
        uint32_t n;
        bool ok;
        Ints expect;
    };
    const Case cases[] = {{"exactly", 6, true, {4, 0, 0, 0, 2, 0}},
                          {"cut at n", 4, true, {4, 0, 0, 0}},
                          {"fewer than n", 7, false, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reader r(w);
        auto e = coded_entries(c.n);
        EXPECT_EQ(decompressHuffmanRLE(r.ctx, r.in, e.data(), c.n), c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.ctx.result(), kBad);
            continue;
        }
        EXPECT_EQ(values(e), c.expect);
        EXPECT_EQ(readBits(r.in, 12), 0xABCu);  // the unused run was passed over
    }
    z.run_count = 1;
    BitWriter short_runs;
    write_zero_run_block(short_runs, z);
    Reader r(short_runs);
    auto e = coded_entries(6);
    EXPECT_FALSE(decompressHuffmanRLE(r.ctx, r.in, e.data(), 6));
    EXPECT_EQ(r.ctx.result(), kBad);
}

TEST(GeomZeroRun, PackedCountBeyondTheBitsIsRefused) {
    BitWriter w;
    w.bits(0x10000000, 32).bits(0, 32);
    Reader r(w);
    auto e = coded_entries(4);
    EXPECT_FALSE(decompressHuffmanRLE(r.ctx, r.in, e.data(), 4));
    EXPECT_EQ(r.ctx.result(), kBad);
    EXPECT_LT(tvx::geomdecode::allocation_hook().bytes, 64u * 1024u);
}

// ---- run-length arrays ----

TEST(GeomRunLength, BitArrayHandWorked) {
    // Length 10; widths 2, 2, 1: a ones run of 3 (0 1 10), a literal group of 2 (1 1 0 1), a
    // zeros run of 4 (0 0 11), then a ones run of 2 (0 1 01) that passes the length and is cut.
    BitWriter w;
    w.bits(10, 32).bits(2, 5).bits(2, 5).bits(1, 5);
    w.bits(0b0110, 4).bits(0b1101, 4).bits(0b0011, 4).bits(0b0101, 4);
    w.bits(0x3C, 6);
    Reader r(w);
    tvx::geomdecode::GeomVector<uint8_t> out;
    ASSERT_TRUE(rle_decode(r.ctx, r.in, 100, out));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), (std::vector<uint8_t>{1, 1, 1, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(readBits(r.in, 6), 0x3Cu);
}

TEST(GeomRunLength, BitArrayEdgeCases) {
    // A declared length of 0 or less is 32 bits and nothing more.
    for (int32_t n : {0, -5}) {
        BitWriter w;
        w.bits(uint32_t(n), 32).bits(0x2D, 6);
        Reader r(w);
        tvx::geomdecode::GeomVector<uint8_t> out{1};
        ASSERT_TRUE(rle_decode(r.ctx, r.in, 100, out));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(readBits(r.in, 6), 0x2Du);
    }
    {
        // A literal group of count 0 carries one value; a literal group passing the length is
        // read whole and cut.
        BitWriter w;
        w.bits(2, 32).bits(0, 5).bits(0, 5).bits(2, 5).bits(0b100, 3).bits(1, 1).bits(0b1, 1).bits(3, 2);
        w.bits(0b1011, 4).bits(0x15, 5);
        Reader r(w);
        tvx::geomdecode::GeomVector<uint8_t> out;
        ASSERT_TRUE(rle_decode(r.ctx, r.in, 100, out));
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), (std::vector<uint8_t>{1, 1}));
        EXPECT_EQ(readBits(r.in, 5), 0x15u);
    }
    {
        BitWriter w;
        w.bits(101, 32);
        Reader r(w);
        tvx::geomdecode::GeomVector<uint8_t> out;
        EXPECT_FALSE(rle_decode(r.ctx, r.in, 100, out));
        EXPECT_EQ(r.ctx.result(), kBad);
    }
    // Round trip through the writer's own choice of runs and literals.
    const std::vector<uint8_t> bits = {1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1};
    BitWriter w;
    write_rle_bits(w, tvxtest::rle_bits(bits));
    Reader r(w);
    tvx::geomdecode::GeomVector<uint8_t> out;
    ASSERT_TRUE(rle_decode(r.ctx, r.in, 100, out));
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), bits);
}

// Literal groups longer than a byte, with the runs around them: the entries must follow the
// stream's bits one for one, whatever the group's length and wherever it ends.
TEST(GeomRunLength, BitArrayLongLiteralGroups) {
    struct Field {
        uint32_t value;
        int bits;
    };
    struct Case {
        const char* label;
        uint32_t length, zeroWidth, oneWidth, literalWidth;
        std::vector<Field> steps;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        // Eleven literals (count 10), a zeros run of 4, five literals that end the array.
        {"bytes and a tail", 20, 2, 2, 5,
         {{1, 1}, {10, 5}, {0b10110011101, 11}, {0, 1}, {0, 1}, {3, 2}, {1, 1}, {4, 5}, {0b11111, 5}},
         {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1}},
        // A ones run of 2, then three literals and a zeros run of 3 inside what the run's
        // write reached, then sixteen literals (two whole bytes) to the end.
        {"after a ones run", 24, 2, 2, 4,
         {{0, 1}, {1, 1}, {1, 2}, {1, 1}, {2, 4}, {0b010, 3}, {0, 1}, {0, 1}, {2, 2}, {1, 1}, {15, 4}, {0xA5C3, 16}},
         {1, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1}},
        // Thirteen literals where ten are left: the first ten are kept, the other three read
        // and dropped.
        {"cut at the length", 10, 1, 1, 4,
         {{1, 1}, {12, 4}, {0b1111000011110, 13}},
         {1, 1, 1, 1, 0, 0, 0, 0, 1, 1}},
        // Nine literals (a byte and one more) between two runs.
        {"nine between runs", 13, 3, 3, 4,
         {{0, 1}, {1, 1}, {1, 3}, {1, 1}, {8, 4}, {0b011011001, 9}, {0, 1}, {0, 1}, {1, 3}},
         {1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BitWriter w;
        w.bits(c.length, 32).bits(c.zeroWidth, 5).bits(c.oneWidth, 5).bits(c.literalWidth, 5);
        for (const Field& f : c.steps) w.bits(f.value, f.bits);
        w.bits(0x2B, 6);
        Reader r(w);
        tvx::geomdecode::GeomVector<uint8_t> out;
        ASSERT_TRUE(rle_decode(r.ctx, r.in, 100, out));
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), c.expected);
        // The reader stands just past the array's bits.
        EXPECT_EQ(readBits(r.in, 6), 0x2Bu);
    }
    {
        // A literal group whose bits run past the end of the stream: those entries read as 0.
        BitWriter w;
        w.bits(12, 32).bits(1, 5).bits(1, 5).bits(4, 5).bits(1, 1).bits(11, 4).bits(0b10111, 5);
        Reader r(w);
        tvx::geomdecode::GeomVector<uint8_t> out;
        ASSERT_TRUE(rle_decode(r.ctx, r.in, 100, out));
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()),
                  (std::vector<uint8_t>{1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    }
}

TEST(GeomRunLength, IntegerArrayRunsAndLiteralGroups) {
    // M = 5: v = w(7) = 3. A value equal to M starts a run (5 twice); 6 = M + 1 starts a literal
    // group of two values 7 and 0; then a run of 1 x 2 that passes the length is cut.
    BitWriter w;
    w.bits(5, 32).bits(5, 32).bits(1, 5).bits(1, 5);
    w.bits(5, 3).bits(1, 1).bits(6, 3).bits(1, 1).bits(7, 3).bits(0, 3).bits(1, 3).bits(1, 1);
    w.bits(0x9, 4);
    Reader r(w);
    tvx::geomdecode::GeomVector<int32_t> out;
    ASSERT_TRUE(rle_index_decode(r.ctx, r.in, 100, out));
    EXPECT_EQ(Ints(out.begin(), out.end()), (Ints{5, 5, 7, 0, 1}));
    EXPECT_EQ(readBits(r.in, 4), 0x9u);

    {
        // The widest values: M = 2^32 - 3 gives v = w(2^32 - 1) = 32. A literal group of two
        // 32-bit values, then a run of 7 twice.
        BitWriter wide;
        wide.bits(4, 32).bits(0xFFFFFFFDu, 32).bits(1, 5).bits(2, 5);
        wide.bits(0xFFFFFFFEu, 32).bits(1, 2).bits(0xFFFFFFFDu, 32).bits(0x80000001u, 32);
        wide.bits(7, 32).bits(1, 1).bits(0x5, 3);
        Reader r(wide);
        ASSERT_TRUE(rle_index_decode(r.ctx, r.in, 100, out));
        EXPECT_EQ(Ints(out.begin(), out.end()), (Ints{-3, INT32_MIN + 1, 7, 7}));
        EXPECT_EQ(readBits(r.in, 3), 0x5u);
    }

    // A length above the caller's cap.
    BitWriter huge;
    huge.bits(0x7FFFFFFF, 32).bits(5, 32).bits(0, 10);
    Reader h(huge);
    EXPECT_FALSE(rle_index_decode(h.ctx, h.in, 100, out));
    EXPECT_EQ(h.ctx.result(), kBad);

    const std::vector<uint32_t> ints = {3, 3, 3, 7, 1, 2, 0, 0, 0, 0, 9};
    BitWriter rt;
    write_rle_ints(rt, tvxtest::rle_ints(ints, 9));
    Reader t(rt);
    ASSERT_TRUE(rle_index_decode(t.ctx, t.in, 100, out));
    EXPECT_EQ(Ints(out.begin(), out.end()), (Ints{3, 3, 3, 7, 1, 2, 0, 0, 0, 0, 9}));
    EXPECT_EQ(kOk, t.ctx.result());
}

}  // namespace
