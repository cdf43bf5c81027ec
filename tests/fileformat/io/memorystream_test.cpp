// Memory streams, memory files and inflating deflate blocks.
#include "fileformat/io/MemoryFile.h"
#include "fileformat/io/MemoryStream.h"
#include "fileformat/io/Unzip.h"

#include "support/fileformat/DeflateBlock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

using tvxtest::Bytes;
using tvxtest::deflate_block;
using tvxtest::DeflateOptions;

namespace {

// The i * 7 part alone would repeat every 256 bytes, and a lost 8192-byte block would go
// unnoticed. The slow i / 251 part changes the values from one block to the next, so swapped or
// missing blocks show.
Bytes pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t((i * 7 + i / 251) & 0xFF);
    return b;
}

// Deterministic bytes that do not compress, so that the deflate stream is longer than one input
// piece of the inflater.
Bytes noise(size_t n) {
    Bytes b(n);
    uint32_t s = 12345;
    for (auto& v : b) {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined and the same everywhere.
        // The low bits of such a generator repeat after short periods, so the next line takes bits
        // 23 to 30.
        s = s * 1103515245u + 12345u;
        v = uint8_t(s >> 23);
    }
    return b;
}

// Empties the stream. getsize counts the bytes ever put in, so the buffer is large enough even
// after partial reads, and the 16 spare bytes let a stream that delivers too much be noticed.
Bytes drain(SWstream& s) {
    Bytes out(s.getsize() + 16);
    uint32_t got = 0;
    s.getdata(out.data(), uint32_t(out.size()), &got);
    out.resize(got);
    return out;
}

// Lists the unread bytes of each block from front to back without consuming them, so it can be
// used before drain.
std::vector<uint32_t> block_sizes(const SWstream& s) {
    std::vector<uint32_t> v;
    for (const SWstreamblock* b = s.firstblock(); b; b = b->next()) v.push_back(b->used() - b->readoffset());
    return v;
}

// Unzip hands over a stream that the caller must delete, and the unique_ptr takes on that duty.
std::unique_ptr<SWstream> unzip(const Bytes& block) {
    return std::unique_ptr<SWstream>(Unzip(block.data(), uint32_t(block.size())));
}

bool is_prefix_of(const Bytes& part, const Bytes& whole) {
    // The length test has to come first: std::equal with three iterators reads as many bytes from
    // whole as part has.
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// Memory files are process-wide; every test leaves none open, which the next open checks.
void expect_no_memory_file_open() {
    // 4 is the first handle given out when none is open, so another value reveals a leak. The
    // check does not abort, so the probe file itself is closed again.
    const int h = OpenMemoryFile(nullptr, kMemoryFileRead, 0);
    EXPECT_EQ(h, 4) << "a memory file was left open";
    CloseMemoryFile(h);
}

}  // namespace

TEST(SWstream, EveryPutStartsNewBlocks) {
    SWstream s(8);
    const Bytes data = pattern(23);
    s.putdata(data.data(), 20);
    s.putdata(data.data() + 20, 3);
    EXPECT_EQ(s.getsize(), 23u);
    // 20 bytes split into 8, 8 and 4. The second put does not fill the 4 free bytes of the last
    // block but opens a new one for its 3 bytes.
    EXPECT_EQ(block_sizes(s), (std::vector<uint32_t>{8, 8, 4, 3}));
    for (const SWstreamblock* b = s.firstblock(); b; b = b->next()) EXPECT_EQ(b->capacity(), 8u);
    EXPECT_EQ(drain(s), data);
}

TEST(SWstream, GetdataDeletesBlocksOnceReadToTheirEnd) {
    SWstream s(8);
    const Bytes data = pattern(13);
    s.putdata(data.data(), 5);
    s.putdata(data.data() + 5, 8);
    EXPECT_EQ(block_sizes(s), (std::vector<uint32_t>{5, 8}));

    unsigned char out[16] = {};
    uint32_t got = 0;
    // Ten bytes are the whole first block and 5 of the 8 in the second. The first block is freed,
    // and the second stays with a read offset of 5 and 3 bytes left.
    s.getdata(out, 10, &got);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(Bytes(out, out + 10), Bytes(data.begin(), data.begin() + 10));
    EXPECT_EQ(block_sizes(s), (std::vector<uint32_t>{3}));
    EXPECT_EQ(s.firstblock()->readoffset(), 5u);

    s.getdata(out, 16, &got);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(Bytes(out, out + 3), Bytes(data.begin() + 10, data.end()));
    EXPECT_EQ(s.firstblock(), nullptr);
    EXPECT_EQ(s.getsize(), 13u) << "the total counts bytes put in, not bytes left";
    // The count pointer is optional. The next call then has to overwrite the old 3 in got with 0,
    // or a caller would take stale bytes for new ones.
    s.getdata(out, 16, nullptr);
    s.getdata(out, 16, &got);
    EXPECT_EQ(got, 0u);
}

TEST(SWstream, RemoveblockDropsTheFrontBlock) {
    SWstream s(4);
    const Bytes data = pattern(10);
    s.putdata(data.data(), 10);
    s.removeblock();
    // The blocks held 4, 4 and 2 bytes, so dropping the front one leaves the last 6 bytes.
    EXPECT_EQ(drain(s), Bytes(data.begin() + 4, data.end()));
    s.removeblock();  // on an empty stream: nothing
    EXPECT_EQ(s.firstblock(), nullptr);
}

TEST(SWstream, ABlockSizeBelowOneStillEnds) {
    SWstream s(0);
    const Bytes data = pattern(5);
    s.putdata(data.data(), 5);
    // A size of 0 works as 1, giving one block per byte. Taken literally, blocks of no bytes would
    // make no progress through the data.
    EXPECT_EQ(block_sizes(s).size(), 5u);
    EXPECT_EQ(drain(s), data);
}

TEST(MemoryFile, ReadFileDeliversItsBytesThenZero) {
    const Bytes data = pattern(10);
    const int h = OpenMemoryFile(data.data(), kMemoryFileRead, 10);
    EXPECT_EQ(h, 4);
    unsigned char out[8];
    EXPECT_EQ(ReadMemoryFile(h, out, 6), 6);
    // Success sets errno to 0, so here it does not keep an earlier failure as it would with the
    // usual C library calls.
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(Bytes(out, out + 6), Bytes(data.begin(), data.begin() + 6));
    EXPECT_EQ(ReadMemoryFile(h, out, 8), 4);
    EXPECT_EQ(Bytes(out, out + 4), Bytes(data.begin() + 6, data.end()));
    EXPECT_EQ(ReadMemoryFile(h, out, 8), 0);
    uint32_t size = 0;
    EXPECT_EQ(GetMemoryFileSize(h, &size), 0);
    // The size is that of the whole file and does not shrink as bytes are read.
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(RetrieveMemoryFile(h), nullptr);
    // A read file cannot be written.
    EXPECT_EQ(WriteMemoryFile(h, out, 1), -1);
    // 9 is EBADF: using a handle against its mode is reported just like using one that is not
    // open.
    EXPECT_EQ(errno, 9);
    EXPECT_EQ(CloseMemoryFile(h), 0);
    EXPECT_EQ(errno, 0);
    expect_no_memory_file_open();
}

TEST(MemoryFile, WriteFileCollectsIntoItsSink) {
    const Bytes data = pattern(9000);
    const int h = OpenMemoryFile(nullptr, kMemoryFileWrite, 0);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(WriteMemoryFile(h, data.data(), 9000), 9000);
    EXPECT_EQ(WriteMemoryFile(h, data.data(), 0), 0);
    uint32_t size = 0;
    EXPECT_EQ(GetMemoryFileSize(h, &size), 0);
    EXPECT_EQ(size, 9000u);
    unsigned char out[4];
    EXPECT_EQ(ReadMemoryFile(h, out, 4), -1) << "a write file cannot be read";
    EXPECT_EQ(errno, 9);
    // The sink has to be fetched while the handle is open, since a closed handle gives a null
    // pointer. From here on the caller owns it.
    std::unique_ptr<SWstream> sink(RetrieveMemoryFile(h));
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(CloseMemoryFile(h), 0);
    // Closing does not free the sink; its blocks are 8192 bytes.
    EXPECT_EQ(block_sizes(*sink), (std::vector<uint32_t>{8192, 808}));
    EXPECT_EQ(drain(*sink), data);
    expect_no_memory_file_open();
}

TEST(MemoryFile, BadHandlesAndModes) {
    unsigned char buf[4] = {};
    uint32_t size = 77;
    // The calls run while this table is being built, in the order listed and with no file open, so
    // each meets an unused handle.
    struct Case { const char* what; int result; } cases[] = {
        {"read", ReadMemoryFile(4, buf, 4)},
        {"write", WriteMemoryFile(5, buf, 4)},
        {"size", GetMemoryFileSize(4, &size)},
        {"close", CloseMemoryFile(-1)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, -1) << c.what;
    // errno is cleared before each call so that the 9 checked afterwards must come from that call.
    errno = 0;
    EXPECT_EQ(ReadMemoryFile(123, buf, 4), -1);
    EXPECT_EQ(errno, 9);
    errno = 0;
    EXPECT_EQ(CloseMemoryFile(4), -1);
    EXPECT_EQ(errno, 9);
    errno = 0;
    EXPECT_EQ(GetMemoryFileSize(4, &size), -1);
    EXPECT_EQ(errno, 9);
    // A failed size query leaves the output untouched, so callers must look at the return value
    // first.
    EXPECT_EQ(size, 77u);
    EXPECT_EQ(RetrieveMemoryFile(4), nullptr);
    // A bad mode is answered with 22, the value of EINVAL, and not with -1. It is positive like a
    // handle, so callers have to test for it explicitly. No slot is taken, as the last check
    // confirms.
    for (unsigned char mode : {1, 2, 127, 254}) EXPECT_EQ(OpenMemoryFile(buf, mode, 4), 22) << int(mode);
    expect_no_memory_file_open();
}

TEST(MemoryFile, HandlesAreFourThenFiveAndNeverShared) {
    const Bytes data = pattern(4);
    const int a = OpenMemoryFile(data.data(), kMemoryFileRead, 4);
    // Both files share the same data but differ in size, 4 against 2, so the size query below can
    // tell which of them a handle names.
    const int b = OpenMemoryFile(data.data(), kMemoryFileRead, 2);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);
    // With 4 closed and 5 still open, a new file must not get 5 again.
    EXPECT_EQ(CloseMemoryFile(a), 0);
    const int c = OpenMemoryFile(nullptr, kMemoryFileWrite, 0);
    EXPECT_NE(c, b);
    EXPECT_NE(c, 22);
    uint32_t size = 0;
    GetMemoryFileSize(b, &size);
    EXPECT_EQ(size, 2u) << "handle " << b << " still names the second file";
    // Closing does not free the sink, so it is fetched and deleted while its handle is still
    // valid.
    delete RetrieveMemoryFile(c);
    EXPECT_EQ(CloseMemoryFile(c), 0);
    EXPECT_EQ(CloseMemoryFile(b), 0);
    expect_no_memory_file_open();
}

TEST(Unzip, InflatesABlockWholly) {
    struct Case { const char* what; Bytes payload; int level; } cases[] = {
        {"20000-byte pattern", pattern(20000), 6},
        {"incompressible, several input pieces", noise(100000), 6},
        {"stored blocks", noise(3000), 0},
        {"one byte", pattern(1), 9},
        {"empty", Bytes(), 6},
    };
    for (const auto& c : cases) {
        // Level 0 makes deflate store the data uncompressed, which takes a different path through
        // the inflater than coded blocks do.
        DeflateOptions o;
        o.level = c.level;
        auto s = unzip(deflate_block(c.payload, o));
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->getsize(), c.payload.size()) << c.what;
        EXPECT_EQ(drain(*s), c.payload) << c.what;
        // The inflater uses memory files for its input and output, and both must be closed when it
        // returns.
        expect_no_memory_file_open();
    }
}

TEST(Unzip, OutputComesInPiecesOfOneWindow) {
    const Bytes payload = pattern(70000);
    auto s = unzip(deflate_block(payload));
    // Every 32768-byte write starts new 8192-byte blocks: 4 + 4 + 1 (4464 bytes).
    const auto sizes = block_sizes(*s);
    ASSERT_EQ(sizes.size(), 9u);
    // 70000 - 65536 = 4464 bytes, which fit into one block. The two full windows before it fill
    // four blocks each.
    EXPECT_EQ(sizes.back(), 70000u - 2 * 32768u);
}

TEST(Unzip, TrailerAndFlagsAreNotChecked) {
    const Bytes payload = pattern(5000);
    DeflateOptions wrong_crc, flags;
    wrong_crc.crc = 0xDEADBEEF;
    flags.flags = 0xFF;
    // Neither a wrong checksum nor odd flag bits change the output, so a caller cannot take a full
    // result as proof that the block is undamaged.
    for (const auto& o : {wrong_crc, flags}) EXPECT_EQ(drain(*unzip(deflate_block(payload, o))), payload);
}

TEST(Unzip, OtherMethodsAndShortBlocksGiveAnEmptyStream) {
    DeflateOptions stored;
    stored.method = 0;
    // Method 8 is deflate. The two short blocks name it but end before any usable data, while the
    // first has a full payload under another method.
    const Bytes blocks[] = {deflate_block(pattern(100), stored), Bytes{8}, Bytes{8, 0}, Bytes{}};
    for (const auto& b : blocks) {
        auto s = unzip(b);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getsize(), 0u) << b.size() << " bytes";
    }
    // A null block counts as empty although the size says 50. The result is still a stream object,
    // so callers can use it without a null test.
    std::unique_ptr<SWstream> none(Unzip(nullptr, 50));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getsize(), 0u);
    expect_no_memory_file_open();
}

TEST(Unzip, FaultyStreamsEndWithWhatTheyGave) {
    // Noise hardly shrinks, so the deflate stream is long enough for cuts at a half or a third to
    // fall well inside real data.
    const Bytes payload = noise(60000);
    const size_t stream_size = tvxtest::raw_deflate(payload).size();
    const auto cut = [](size_t at, bool trailer = true) {
        DeflateOptions o;
        o.cut_stream_at = at;
        o.trailer = trailer;
        return o;
    };
    const auto flip = [](size_t at) {
        DeflateOptions o;
        o.flip_stream_byte = at;
        return o;
    };
    DeflateOptions no_trailer;
    no_trailer.trailer = false;
    struct Case { const char* what; DeflateOptions o; } cases[] = {
        {"cut after 2 bytes", cut(2)},
        {"cut in the middle", cut(stream_size / 2)},
        {"cut one byte short", cut(stream_size - 1)},
        {"cut, no trailer", cut(stream_size / 3, false)},
        {"cut near the end, no trailer", cut(stream_size - 3, false)},
        {"corrupt first byte", flip(0)},
        {"corrupt in the middle", flip(stream_size / 2)},
        {"no trailer", no_trailer},
    };
    for (const auto& c : cases) {
        auto s = unzip(deflate_block(payload, c.o));
        ASSERT_NE(s, nullptr) << c.what;
        const Bytes out = drain(*s);
        // This bound holds for every kind of damage: a faulty stream may lose bytes but must not
        // yield more than the payload had.
        EXPECT_LE(out.size(), payload.size()) << c.what;
        // Behind a cut the inflater meets the trailer as if it were stream data, so only a block
        // without trailer and without corruption is sure to give a clean prefix.
        if (!c.o.flip_stream_byte && !c.o.trailer) {
            EXPECT_TRUE(is_prefix_of(out, payload)) << c.what << ": " << out.size() << " bytes";
        }
        expect_no_memory_file_open();
    }
    // A truncated stream keeps what was inflated before the cut.
    DeflateOptions half;
    half.cut_stream_at = stream_size / 2;
    EXPECT_GT(unzip(deflate_block(payload, half))->getsize(), 0u);
}

TEST(Unzip, OutputIsBoundedByTheTrailerLength) {
    const Bytes payload = pattern(20000);
    // The result is the smaller of the stated and the real length. 19999 drops the last byte,
    // while 20001 adds no padding.
    struct Case { uint32_t stated; size_t expected; } cases[] = {
        {100, 100}, {0, 0}, {19999, 19999}, {20000, 20000}, {20001, 20000}, {0xFFFFFFFFu, 20000},
    };
    for (const auto& c : cases) {
        DeflateOptions o;
        o.length = c.stated;
        const Bytes out = drain(*unzip(deflate_block(payload, o)));
        EXPECT_EQ(out.size(), c.expected) << c.stated;
        EXPECT_TRUE(is_prefix_of(out, payload)) << c.stated;
    }
}

TEST(Unzip, ABombStopsAtTheFixedCap) {
    // 65 MiB of zeros deflate to some 65 KB; the trailer claims more than the cap.
    const Bytes zeros(65u * 1024u * 1024u, 0);
    DeflateOptions o;
    o.level = 1;
    // With the largest possible stated length the trailer sets no limit below the real size, so
    // what stops the output at 64 MiB, one short of the 65 available, is the fixed cap.
    o.length = 0xFFFFFFFFu;
    auto s = unzip(deflate_block(zeros, o));
    EXPECT_EQ(s->getsize(), 64u * 1024u * 1024u);
    expect_no_memory_file_open();
}

TEST(Unzip, WorksBesideAnOpenMemoryFile) {
    // The caller holds handle 4; the inflater's two files must not collide with it or each other.
    const Bytes other = pattern(3);
    const int h = OpenMemoryFile(other.data(), kMemoryFileRead, 3);
    ASSERT_EQ(h, 4);
    const Bytes payload = pattern(40000);
    EXPECT_EQ(drain(*unzip(deflate_block(payload))), payload);
    unsigned char b[3];
    // The caller's file still delivers its bytes from the start, so the inflater neither closed it
    // nor moved its read position.
    EXPECT_EQ(ReadMemoryFile(h, b, 3), 3);
    EXPECT_EQ(Bytes(b, b + 3), other);
    EXPECT_EQ(CloseMemoryFile(h), 0);
    expect_no_memory_file_open();
}
