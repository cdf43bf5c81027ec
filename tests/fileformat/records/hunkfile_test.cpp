// The hunk reader: typed reads and their end-of-hunk and short-source rules, tags, skipping,
// sub-hunks and views, look-ahead hand-back, strings, the writer side, and the read-ahead's
// invisibility.
#include "fileformat/io/Bytes.h"
#include "fileformat/io/File.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "fileformat/io/Stream.h"
#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/Delivery.h"
#include "support/fileformat/Encoders.h"
#include "support/fileformat/MemoryReader.h"
#include "support/fileformat/WorldFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

// Lets the differential test switch a hunk's read-ahead off, or make it tiny so that reads
// straddle its refills all the time.
struct HunkFileTestAccess {
    static void no_read_ahead(CTvx_HunkFile& h) { h.ahead_allowed_ = 0; }
    static void tiny_read_ahead(CTvx_HunkFile& h, int32_t capacity) {
        if (!h.parent_ || h.kind_ == 1 || h.ahead_allowed_ >= 0) return;
        h.ahead_cap_ = capacity;
        h.ahead_ = new uint8_t[size_t(capacity)];
        h.ahead_allowed_ = 1;
    }
};

namespace {

using tvx::fourcc;
using tvxtest::ByteWriter;
using tvxtest::Bytes;
using tvxtest::hex;
using tvxtest::MemoryReader;

constexpr uint32_t kEnd = fourcc("END ");

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes sized(const Bytes& body) { return ByteWriter().block(body).take(); }

Bytes filler(size_t n, uint8_t v) { return Bytes(n, v); }

// ---------------------------------------------------------------------------------------------
// Typed reads

TEST(HunkFileRead, ScalarsDecodeLittleEndian) {
    MemoryReader m(hex("FE FE 01 00 34 12 FE FF 78 56 34 12 FF FF FF FF 00 00 80 3F"
                       "00 00 00 00 00 00 04 C0"));
    CTvx_HunkFile& h = m.hunk;
    unsigned char uc = 0;
    signed char sc = 0;
    bool t = false, f = true;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    float fl = 0;
    double d = 0;
    EXPECT_EQ(h.Get(uc), 1);
    EXPECT_EQ(h.Get(sc), 1);
    EXPECT_EQ(h.Get(t), 1);
    EXPECT_EQ(h.Get(f), 1);
    EXPECT_EQ(h.Get(u16), 1);
    EXPECT_EQ(h.Get(i16), 1);
    EXPECT_EQ(h.Get(u32), 1);
    EXPECT_EQ(h.Get(i32), 1);
    EXPECT_EQ(h.Get(fl), 1);
    EXPECT_EQ(h.Get(d), 1);
    EXPECT_EQ(uc, 0xFE);
    EXPECT_EQ(sc, -2);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(i32, -1);
    EXPECT_EQ(fl, 1.0f);
    EXPECT_EQ(d, -2.5);
    EXPECT_EQ(h.GetPosition(), 28);
    EXPECT_EQ(h.IsError(), 0);
}

// A value that does not fit in what is left of a sized hunk: 0, the rest consumed, status 1,
// and the next read reads nothing. The end stays inside the hunk.
TEST(HunkFileRead, ShortScalarAtTheEndOfASizedHunk) {
    struct Case {
        const char* label;
        int width;
        int left;
    };
    const Case cases[] = {
        {"int32 with 2 left", 4, 2}, {"double with 5 left", 8, 5}, {"int16 with 1 left", 2, 1},
        {"float with 0 left", 4, 0}, {"char with 0 left", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryReader m(cat({sized(filler(size_t(c.left), 0xAA)), hex("5A")}));
        {
            CTvx_HunkFile sub(&m.hunk);
            int32_t answer = -1;
            uint64_t bits = 1;
            switch (c.width) {
            case 1: { char v = 1; answer = sub.Get(v); bits = uint64_t(uint8_t(v)); break; }
            case 2: { int16_t v = 1; answer = sub.Get(v); bits = uint64_t(uint16_t(v)); break; }
            case 4: { float v = 1; answer = sub.Get(v); bits = std::bit_cast<uint32_t>(v); break; }
            case 8: { double v = 1; answer = sub.Get(v); bits = std::bit_cast<uint64_t>(v); break; }
            }
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(bits, 0u);
            EXPECT_EQ(sub.GetPosition(), c.left);
            EXPECT_EQ(sub.IsError(), 1);
            unsigned char next = 7;
            EXPECT_EQ(sub.Get(next), 0);
            EXPECT_EQ(next, 0);
            EXPECT_EQ(sub.GetPosition(), c.left);
        }
        EXPECT_EQ(m.hunk.IsError(), 0);
        EXPECT_EQ(m.hunk.GetPosition(), 4 + c.left);
        unsigned char marker = 0;
        EXPECT_EQ(m.hunk.Get(marker), 1);
        EXPECT_EQ(marker, 0x5A);
    }
}

TEST(HunkFileRead, ACountFitsWhenWithinItsCapAndTheBytesLeft) {
    // A sized hunk of 4 + 12 bytes: the count word, then 12 bytes of values.
    struct Case {
        const char* label;
        int32_t count;
        int64_t bytes_each;
        int64_t cap;
        bool fits;
    };
    const Case cases[] = {
        {"three words in 12 bytes", 3, 4, 100, true},
        {"four words in 12 bytes", 4, 4, 100, false},
        {"twelve bytes", 12, 1, 12, true},
        {"at the cap", 2, 4, 2, true},
        {"above the cap", 3, 4, 2, false},
        {"zero", 0, 4, 0, true},
        {"negative", -1, 4, 100, false},
        {"huge", INT32_MAX, 1, INT32_MAX, false},
        {"huge values of a huge width", INT32_MAX, int64_t(1) << 40, int64_t(1) << 40, false},
        {"a count that sizes no bytes", 1000, 0, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryReader m(sized(cat({ByteWriter().u32(uint32_t(c.count)).take(), filler(12, 0x11)})));
        CTvx_HunkFile sub(&m.hunk);
        int32_t n = 7;
        EXPECT_EQ(sub.GetCount(n, c.bytes_each, c.cap), c.fits);
        EXPECT_EQ(n, c.count);  // read either way
        EXPECT_EQ(sub.GetPosition(), 4);
        EXPECT_EQ(sub.Fits(c.count, c.bytes_each, c.cap), c.fits);
    }
}

TEST(HunkFileRead, ACountCutShortReadsAsZeroAndTheShortReadShows) {
    MemoryReader m(sized(hex("01 00")));
    CTvx_HunkFile sub(&m.hunk);
    int32_t n = 7;
    EXPECT_TRUE(sub.GetCount(n, 1, 100));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(sub.IsError(), 1);
}

TEST(HunkFileRead, ReadingPastAMemoryReaderIsASourceFailure) {
    MemoryReader m(hex("01 02"));
    int32_t v = 5;
    EXPECT_EQ(m.hunk.Get(v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(m.hunk.IsError(), -1);
    EXPECT_EQ(m.hunk.GetPosition(), 2);  // the bytes that came are counted
    unsigned char b = 9;
    EXPECT_EQ(m.hunk.Get(b), 0);
    EXPECT_EQ(b, 0);
}

TEST(HunkFileRead, RawReadZeroFillsAndIgnoresCountsBelowOne) {
    MemoryReader m(cat({sized(hex("01 02 03")), hex("04 05")}));
    {
        CTvx_HunkFile sub(&m.hunk);
        uint8_t buf[6];
        std::memset(buf, 0x55, sizeof buf);
        EXPECT_EQ(sub.Get(static_cast<void*>(buf), 6), 3);
        EXPECT_EQ(Bytes(buf, buf + 6), hex("01 02 03 00 00 00"));
        EXPECT_EQ(sub.IsError(), 1);
    }
    uint8_t guard[4] = {0x55, 0x55, 0x55, 0x55};
    EXPECT_EQ(m.hunk.Get(static_cast<void*>(guard), -5), 0);
    EXPECT_EQ(m.hunk.Get(static_cast<void*>(guard), 0), 0);
    EXPECT_EQ(Bytes(guard, guard + 4), hex("55 55 55 55"));
    EXPECT_EQ(m.hunk.IsError(), 0);
    EXPECT_EQ(m.hunk.GetPosition(), 7);
    EXPECT_EQ(m.hunk.Get(static_cast<void*>(guard), 2), 2);
    EXPECT_EQ(Bytes(guard, guard + 2), hex("04 05"));
}

// Arrays: complete elements while they fit; the bytes of a partial element are consumed; every
// element from the first incomplete one on is 0.
TEST(HunkFileRead, ArraysReadWholeElementsThenZeros) {
    {
        SCOPED_TRACE("three doubles with 20 bytes left");
        MemoryReader m(sized(hex("00 00 00 00 00 00 F8 3F 00 00 00 00 00 00 E8 BF 01 02 03 04")));
        CTvx_HunkFile sub(&m.hunk);
        double d[3] = {9, 9, 9};
        EXPECT_EQ(sub.Get(d, 3), 2);
        EXPECT_EQ(d[0], 1.5);
        EXPECT_EQ(d[1], -0.75);
        EXPECT_EQ(d[2], 0.0);
        EXPECT_EQ(sub.GetPosition(), 20);
        EXPECT_EQ(sub.IsError(), 1);
    }
    {
        SCOPED_TRACE("int16 with 5 bytes left");
        MemoryReader m(sized(hex("01 00 FF FF 07")));
        CTvx_HunkFile sub(&m.hunk);
        int16_t v[4] = {9, 9, 9, 9};
        EXPECT_EQ(sub.Get(v, 3), 2);
        EXPECT_EQ(v[0], 1);
        EXPECT_EQ(v[1], -1);
        EXPECT_EQ(v[2], 0);
        EXPECT_EQ(v[3], 9);  // beyond the request: untouched
        EXPECT_EQ(sub.GetPosition(), 5);
        EXPECT_EQ(sub.IsError(), 1);
    }
    {
        SCOPED_TRACE("uint32 exactly fitting");
        MemoryReader m(sized(hex("01 00 00 00 00 00 00 80")));
        CTvx_HunkFile sub(&m.hunk);
        uint32_t v[2] = {9, 9};
        EXPECT_EQ(sub.Get(v, 2), 2);
        EXPECT_EQ(v[0], 1u);
        EXPECT_EQ(v[1], 0x80000000u);
        EXPECT_EQ(sub.IsError(), 0);
    }
    {
        SCOPED_TRACE("uint16 and float at the end");
        MemoryReader m(sized(hex("34 12 00 00 80 3F")));
        CTvx_HunkFile sub(&m.hunk);
        float f[2] = {9, 9};
        uint16_t u[1] = {9};
        EXPECT_EQ(sub.Get(u, 1), 1);
        EXPECT_EQ(u[0], 0x1234);
        EXPECT_EQ(sub.Get(f, 2), 1);
        EXPECT_EQ(f[0], 1.0f);
        EXPECT_EQ(f[1], 0.0f);
        EXPECT_EQ(sub.IsError(), 1);
        int32_t after[2] = {9, 9};
        EXPECT_EQ(sub.Get(after, 2), 0);
        EXPECT_EQ(after[0], 0);
        EXPECT_EQ(after[1], 0);
    }
    {
        SCOPED_TRACE("short source");
        MemoryReader m(hex("05 00 00 00 06 00"));
        int32_t v[3] = {9, 9, 9};
        EXPECT_EQ(m.hunk.Get(v, 3), 1);
        EXPECT_EQ(v[0], 5);
        EXPECT_EQ(v[1], 0);
        EXPECT_EQ(v[2], 0);
        EXPECT_EQ(m.hunk.IsError(), -1);
        EXPECT_EQ(m.hunk.GetPosition(), 6);
    }
}

// ---------------------------------------------------------------------------------------------
// Tags

TEST(HunkFileTags, PeekTypeReadsOnceAndEndsWithoutConsuming) {
    MemoryReader m(sized(cat({hex("4E 4F 44 45 4D 45 53 48"), hex("01 02 03")})));  // NODE MESH
    CTvx_HunkFile sub(&m.hunk);
    EXPECT_EQ(sub.PeekType(), fourcc("NODE"));
    EXPECT_EQ(sub.PeekType(), fourcc("NODE"));
    EXPECT_EQ(sub.GetPosition(), 4);
    EXPECT_EQ(sub.SkipType(), fourcc("NODE"));
    EXPECT_EQ(sub.PeekType(), fourcc("MESH"));
    EXPECT_EQ(sub.GetPosition(), 8);
    sub.SkipType();
    EXPECT_EQ(sub.PeekType(), kEnd);  // 3 bytes left
    EXPECT_EQ(sub.GetPosition(), 8);
    EXPECT_EQ(sub.IsError(), 0);
}

TEST(HunkFileTags, PeekTypeIgnoresTheStatus) {
    MemoryReader m({});
    unsigned char b;
    m.hunk.Get(b);
    ASSERT_EQ(m.hunk.IsError(), -1);
    const Bytes later = ByteWriter().tag("NODE").take();
    m.buffer.Write(later.data(), int32_t(later.size()));
    EXPECT_EQ(m.hunk.PeekType(), fourcc("NODE"));
}

TEST(HunkFileTags, IsHunkTypeConsumesOnlyAMatch) {
    MemoryReader m(sized(ByteWriter().tag("MESH").tag("NODE").u16(0).take()));
    CTvx_HunkFile sub(&m.hunk);
    EXPECT_FALSE(sub.IsHunkType(fourcc("NODE")));
    EXPECT_EQ(sub.GetPosition(), 4);
    EXPECT_TRUE(sub.IsHunkType(fourcc("MESH")));
    EXPECT_TRUE(sub.IsHunkType(fourcc("NODE")));
    EXPECT_EQ(sub.GetPosition(), 8);
    EXPECT_FALSE(sub.IsHunkType(fourcc("NODE")));  // 2 bytes left: nothing read
    EXPECT_EQ(sub.GetPosition(), 8);
    EXPECT_EQ(sub.PeekType(), kEnd);
}

// A tag that the source cannot deliver puts the position past the size; for a hunk without a
// limit that must saturate instead of overflowing.
TEST(HunkFileTags, IsHunkTypeOnAShortSourceEndsTheHunk) {
    {
        MemoryReader m(hex("41 42"));
        EXPECT_FALSE(m.hunk.IsHunkType(fourcc("NODE")));
        EXPECT_EQ(m.hunk.GetPosition(), INT32_MAX);
        EXPECT_EQ(m.hunk.Remaining(), 0);
    }
    {
        MemoryReader m(ByteWriter().i32(10).u16(0x4241).take());
        {
            CTvx_HunkFile sub(&m.hunk);
            EXPECT_FALSE(sub.IsHunkType(fourcc("NODE")));
            EXPECT_EQ(sub.GetPosition(), 11);
            int32_t v = 3;
            EXPECT_EQ(sub.Get(v), 0);
            EXPECT_EQ(sub.IsError(), 1);
        }
        EXPECT_EQ(m.hunk.GetPosition(), 15);
    }
}

// ---------------------------------------------------------------------------------------------
// Sub-hunks and views

// Closing consumes the rest of the record, whatever its size (the larger sizes use read-ahead).
TEST(HunkFileNest, ClosingASubHunkConsumesTheWholeRecord) {
    for (size_t size : {size_t(10), size_t(100), size_t(5000)}) {
        SCOPED_TRACE(size);
        Bytes body(size);
        for (size_t i = 0; i < size; ++i) body[i] = uint8_t(i * 7 + 1);
        MemoryReader m(cat({sized(body), hex("41 42")}));
        {
            CTvx_HunkFile sub(&m.hunk);
            EXPECT_EQ(sub.GetSize(), int32_t(size));
            uint8_t three[3];
            EXPECT_EQ(sub.Get(static_cast<void*>(three), 3), 3);
            EXPECT_EQ(Bytes(three, three + 3), Bytes(body.begin(), body.begin() + 3));
            EXPECT_EQ(sub.GetPosition(), 3);
        }
        EXPECT_EQ(m.hunk.GetPosition(), int32_t(4 + size));
        unsigned char next = 0;
        EXPECT_EQ(m.hunk.Get(next), 1);
        EXPECT_EQ(next, 0x41);
        EXPECT_EQ(m.buffer.GetReadPos(), int32_t(4 + size + 1));
    }
}

TEST(HunkFileNest, SubHunkSizeIsClampedToItsParent) {
    {
        SCOPED_TRACE("larger than the parent");
        MemoryReader m(cat({sized(ByteWriter().i32(1000).u32(0x11111111).u32(0x22222222).take()), hex("5A")}));
        {
            CTvx_HunkFile outer(&m.hunk);
            EXPECT_EQ(outer.GetSize(), 12);
            {
                CTvx_HunkFile inner(&outer);
                EXPECT_EQ(inner.GetSize(), 8);
            }
            EXPECT_EQ(outer.GetPosition(), 12);
            EXPECT_EQ(outer.IsError(), 0);
        }
        unsigned char next = 0;
        m.hunk.Get(next);
        EXPECT_EQ(next, 0x5A);
    }
    {
        SCOPED_TRACE("negative");
        MemoryReader m(cat({sized(ByteWriter().i32(-5).u32(7).take())}));
        CTvx_HunkFile outer(&m.hunk);
        {
            CTvx_HunkFile inner(&outer);
            EXPECT_EQ(inner.GetSize(), 0);
            unsigned char b;
            EXPECT_EQ(inner.Get(b), 0);
            EXPECT_EQ(inner.IsError(), 1);
        }
        EXPECT_EQ(outer.GetPosition(), 4);
        EXPECT_EQ(outer.IsError(), 0);
        uint32_t v = 0;
        EXPECT_EQ(outer.Get(v), 1);
        EXPECT_EQ(v, 7u);
    }
}

// The nest keeps its first fault, as zlib keeps its message: the record being read and the byte
// where the source came up short. The end of a hunk is no fault; a later failure keeps the first.
TEST(HunkFileNest, TheFirstSourceFailureIsKeptWithItsRecordAndByte) {
    // Byte 0: outer size 100; byte 4: a tag; byte 8: inner size 50; bytes 12 to 21: 10 of its 50.
    MemoryReader m(ByteWriter().i32(100).tag("MESH").i32(50).raw(filler(10, 1)).take());
    EXPECT_FALSE(m.hunk.GetFault());
    {
        CTvx_HunkFile outer(&m.hunk);
        uint32_t tag = 0;
        outer.Get(tag);
        outer.SetRecordTag(tag);
        {
            CTvx_HunkFile inner(&outer);
            EXPECT_EQ(inner.GetOffset(), 12);
            int32_t v = 0;
            inner.Get(v);
            EXPECT_EQ(inner.GetOffset(), 16);
            EXPECT_FALSE(inner.GetFault());
            uint8_t buf[20];
            inner.Get(static_cast<void*>(buf), 20);
            const tvx::LoadFault& f = inner.GetFault();
            EXPECT_EQ(f.reason, tvx::FaultReason::kSourceEnded);
            EXPECT_EQ(f.tag, fourcc("MESH"));
            EXPECT_EQ(f.offset, 22);
        }
        // Closing found the rest of both hunks missing too: the first fault stays.
        outer.SetRecordTag(fourcc("LATE"));
        outer.Fault(tvx::FaultReason::kOutOfMemory);
    }
    EXPECT_EQ(m.hunk.GetFault().reason, tvx::FaultReason::kSourceEnded);
    EXPECT_EQ(m.hunk.GetFault().tag, fourcc("MESH"));
    EXPECT_EQ(m.hunk.GetFault().offset, 22);
    char text[96];
    tvx::describe(m.hunk.GetFault(), text, sizeof text);
    EXPECT_STREQ(text, "the file ended inside a record (record \"MESH\", byte 22)");

    MemoryReader end(sized(sized(hex("01 02"))));
    {
        CTvx_HunkFile outer(&end.hunk);
        CTvx_HunkFile inner(&outer);
        int32_t v;
        inner.Get(v);
        EXPECT_EQ(inner.IsError(), 1);
    }
    EXPECT_FALSE(end.hunk.GetFault()) << "the end of a hunk stays inside it and is no fault";
}

// How a record's reader takes the bytes after the record's tag and size (byte 8 of the file).
enum class Take : uint8_t {
    CountOf4Bytes,  // a count of 4-byte values, capped at 8
    List,           // a tagged list: "STOP" stops the list unread, "READ" reads 12 bytes
    Lz,             // two 32-bit values through an LZ view
    Rle32,          // two 32-bit values through an RLE32 view
};

struct RefusalCase {
    const char* label;
    Bytes file;
    Take take;
    int32_t status;    // of the hunk the reader read last
    bool cut;          // the byte source itself came up short
    const char* text;  // the nest's fault as one line
};

// Runs one case: the record "MESH" opened on the top reader, read as the case says.
std::string refusal_of(const RefusalCase& k, int32_t& status, bool& cut) {
    MemoryReader m(k.file);
    {
        uint32_t tag = 0;
        m.hunk.Get(tag);
        m.hunk.SetRecordTag(tag);
        CTvx_HunkFile record(&m.hunk);
        switch (k.take) {
        case Take::CountOf4Bytes: {
            int32_t n = 0;
            record.GetCount(n, 4, 8);
            status = record.IsError();
            break;
        }
        case Take::List:
            tvx::walk_records(&record, [&](uint32_t t) {
                if (t == fourcc("STOP")) return tvx::RecordStep::Stop;
                if (t != fourcc("READ")) return tvx::RecordStep::Skip;
                record.SkipType();
                CTvx_HunkFile sub(&record);
                uint8_t got[12];
                return sub.Get(static_cast<void*>(got), 12) == 12 ? tvx::RecordStep::Read : tvx::RecordStep::Stop;
            });
            status = record.IsError();
            break;
        case Take::Lz:
        case Take::Rle32: {
            CTvx_HunkFile view(&record, char(k.take == Take::Lz ? 1 : 2));
            int32_t v[2] = {};
            view.Get(v, 2);
            status = view.IsError();
            break;
        }
        }
    }
    cut = bool(m.hunk.GetCut());
    char text[128];
    tvx::describe(m.hunk.GetFault(), text, sizeof text);
    return text;
}

// A record's own bytes that break a rule give a reason of their own, with the record and the
// byte where the reader noticed it, and never read as a file cut short; a real cut still does,
// even when a reader stops because of it or it falls inside compressed data.
TEST(HunkFileNest, ARefusalInsideARecordNamesItsOwnReason) {
    const auto record = [](int32_t size, const Bytes& bytes) {
        return ByteWriter().tag("MESH").i32(size).raw(bytes).take();
    };
    // Literals "AB" (1, count-1 = 1 in 3 bits, two bytes of 8 bits) and the end item (0 and
    // twelve 0 bits): 33 bits, so 5 bytes; the reader wants 8 decoded bytes.
    const Bytes lz_ab = tvxtest::LzItems().literals(hex("41 42")).end().bytes();
    ASSERT_EQ(lz_ab.size(), 5u);
    const Bytes lz_cut(lz_ab.begin(), lz_ab.begin() + 3);
    // Claims 8 decoded bytes, holds one literal word: control 0, then 01 02 03 04.
    const Bytes rle_short = ByteWriter().u32(8).u8(0).raw(hex("01 02 03 04")).take();
    const Bytes stop_list = ByteWriter().tag("STOP").i32(4).i32(0).tag("END ").take();
    const Bytes read_cut = ByteWriter().tag("READ").i32(12).i32(7).take();
    const RefusalCase cases[] = {
        {"CountWithinItsLimit", record(12, ByteWriter().i32(2).i32(1).i32(2).take()), Take::CountOf4Bytes, 0,
         false, "no fault"},
        {"CountOverItsLimit", record(40, ByteWriter().i32(9).zeros(36).take()), Take::CountOf4Bytes, 0, false,
         "a count in a record is over its limit (record \"MESH\", byte 12)"},
        {"CountOverTheBytesThere", record(12, ByteWriter().i32(3).zeros(8).take()), Take::CountOf4Bytes, 0, false,
         "a count in a record is over its limit (record \"MESH\", byte 12)"},
        {"NegativeCount", record(4, ByteWriter().i32(-1).take()), Take::CountOf4Bytes, 0, false,
         "a count in a record is over its limit (record \"MESH\", byte 12)"},
        // The list's tag has been read when the reader stops: byte 8 + 4.
        {"ReaderStops", record(int32_t(stop_list.size()), stop_list), Take::List, 0, false,
         "a record's reader refused its contents (record \"MESH\", byte 12)"},
        // "READ" claims 12 bytes at byte 16; 4 came, so the file ends at byte 20.
        {"ReaderStopsAtACut", record(40, read_cut), Take::List, -1, true,
         "the file ended inside a record (record \"MESH\", byte 20)"},
        // The decoder met the end item after all 5 bytes: byte 8 + 5.
        {"LzDataEndsEarly", record(5, lz_ab), Take::Lz, -1, false,
         "the compressed data ended early or is corrupt (record \"MESH\", byte 13)"},
        // The record claims the 5 bytes, the file holds 3 of them.
        {"LzDataCutWithTheFile", record(5, lz_cut), Take::Lz, -1, true,
         "the file ended inside a record (record \"MESH\", byte 11)"},
        // Count, control and word: 9 bytes, all of the record, and 4 of the 8 bytes claimed.
        {"Rle32CountOverItsWords", record(9, rle_short), Take::Rle32, -1, false,
         "the compressed data ended early or is corrupt (record \"MESH\", byte 17)"},
    };
    for (const RefusalCase& k : cases) {
        SCOPED_TRACE(k.label);
        int32_t status = 99;
        bool cut = false;
        EXPECT_EQ(refusal_of(k, status, cut), k.text);
        EXPECT_EQ(status, k.status);
        EXPECT_EQ(cut, k.cut);
    }
}

TEST(HunkFileNest, SourceFailureTravelsUpAndTheEndStaysInside) {
    {
        SCOPED_TRACE("failure");
        // Two nested sizes that promise far more than the source holds.
        MemoryReader m(ByteWriter().i32(100).i32(50).raw(filler(10, 1)).take());
        {
            CTvx_HunkFile outer(&m.hunk);
            {
                CTvx_HunkFile inner(&outer);
                uint8_t buf[20];
                EXPECT_EQ(inner.Get(static_cast<void*>(buf), 20), 10);
                EXPECT_EQ(inner.IsError(), -1);
                EXPECT_EQ(outer.IsError(), 0);
            }
            EXPECT_EQ(outer.IsError(), -1);
            EXPECT_EQ(m.hunk.IsError(), 0);
        }
        EXPECT_EQ(m.hunk.IsError(), -1);
    }
    {
        SCOPED_TRACE("end of hunk");
        MemoryReader m(sized(sized(hex("01 02"))));
        {
            CTvx_HunkFile outer(&m.hunk);
            {
                CTvx_HunkFile inner(&outer);
                int32_t v;
                inner.Get(v);
                EXPECT_EQ(inner.IsError(), 1);
            }
            EXPECT_EQ(outer.IsError(), 0);
        }
        EXPECT_EQ(m.hunk.IsError(), 0);
    }
}

TEST(HunkFileNest, ANewViewStartsWithTheRootsFailure) {
    MemoryReader m(ByteWriter().i32(100).u32(1).take());
    CTvx_HunkFile outer(&m.hunk);
    // Reading the root while a child is open is not how loaders work; here it gives the root
    // a failure that its open child has not seen.
    uint32_t v;
    m.hunk.Get(v);
    m.hunk.Get(v);
    ASSERT_EQ(m.hunk.IsError(), -1);
    ASSERT_EQ(outer.IsError(), 0);
    CTvx_HunkFile view(&outer, char(0));
    EXPECT_EQ(view.IsError(), -1);
}

TEST(HunkFileNest, PlainViewReadsTheRestOfItsParent) {
    MemoryReader m(cat({sized(hex("01 02 03 04 05 06 07 08 09 0A")), hex("5A")}));
    {
        CTvx_HunkFile sub(&m.hunk);
        uint16_t first;
        sub.Get(first);
        {
            CTvx_HunkFile view(&sub, char(0));
            EXPECT_EQ(view.GetSize(), 8);
            unsigned char b = 0;
            view.Get(b);
            EXPECT_EQ(b, 0x03);
        }
        EXPECT_EQ(sub.GetPosition(), 10);  // the view consumed the rest
        unsigned char b = 1;
        EXPECT_EQ(sub.Get(b), 0);
        EXPECT_EQ(sub.IsError(), 1);
    }
    unsigned char next = 0;
    m.hunk.Get(next);
    EXPECT_EQ(next, 0x5A);
}

TEST(HunkFileNest, EveryReaderCarriesTheVersion) {
    MemoryReader m(sized(filler(200, 0)));
    EXPECT_EQ(m.hunk.GetVersion(), fourcc("0300"));
    m.hunk.SetVersion(fourcc("0100"));
    CTvx_HunkFile sub(&m.hunk);
    EXPECT_EQ(sub.GetVersion(), fourcc("0100"));
    for (char compressor : {char(0), char(1), char(2), char(3), char(9)}) {
        SCOPED_TRACE(int(compressor));
        CTvx_HunkFile view(&sub, compressor);
        EXPECT_EQ(view.GetVersion(), fourcc("0100"));
    }
}

// ---------------------------------------------------------------------------------------------
// Look-ahead handed back on closing

TEST(HunkFileLookAhead, ASubHunksOwnEndTagStaysInside) {
    // A record payload that stops at an explicit "END " of its own, then the next record.
    MemoryReader m(cat({sized(ByteWriter().u32(7).tag("END ").take()), ByteWriter().tag("NODE").take()}));
    {
        CTvx_HunkFile sub(&m.hunk);
        uint32_t v;
        sub.Get(v);
        EXPECT_EQ(sub.PeekType(), kEnd);
    }
    EXPECT_EQ(m.hunk.PeekType(), fourcc("NODE"));
    EXPECT_EQ(m.hunk.GetPosition(), 16);
}

TEST(HunkFileLookAhead, AnInheritedTagIsHandedBackOnlyWhileUntouched) {
    const Bytes bytes = cat({ByteWriter().tag("MESH").take(), sized(hex("01 02 03 04")),
                             ByteWriter().tag("NODE").take()});
    {
        SCOPED_TRACE("untouched");
        MemoryReader m(bytes);
        ASSERT_EQ(m.hunk.PeekType(), fourcc("MESH"));
        {
            CTvx_HunkFile sub(&m.hunk);
            uint32_t v;
            sub.Get(v);
        }
        EXPECT_EQ(m.hunk.GetPosition(), 12);
        EXPECT_EQ(m.hunk.PeekType(), fourcc("MESH"));  // still held, nothing read
        EXPECT_EQ(m.hunk.GetPosition(), 12);
    }
    {
        SCOPED_TRACE("consumed inside");
        MemoryReader m(bytes);
        ASSERT_EQ(m.hunk.PeekType(), fourcc("MESH"));
        {
            CTvx_HunkFile sub(&m.hunk);
            EXPECT_EQ(sub.SkipType(), fourcc("MESH"));
        }
        EXPECT_EQ(m.hunk.PeekType(), fourcc("NODE"));
        EXPECT_EQ(m.hunk.GetPosition(), 16);
    }
}

TEST(HunkFileLookAhead, PlainViewsHandTheirTagBack) {
    {
        SCOPED_TRACE("view of a top reader");
        MemoryReader m(ByteWriter().tag("NODE").tag("MESH").take());
        {
            CTvx_HunkFile view(&m.hunk, char(0));
            EXPECT_EQ(view.PeekType(), fourcc("NODE"));
        }
        // The view consumed the rest of its parent; the tag it read is the parent's.
        EXPECT_EQ(m.hunk.PeekType(), fourcc("NODE"));
    }
    {
        SCOPED_TRACE("view inside a record");
        MemoryReader m(cat({sized(ByteWriter().tag("END ").take()), ByteWriter().tag("NODE").take()}));
        {
            CTvx_HunkFile sub(&m.hunk);
            {
                CTvx_HunkFile view(&sub, char(0));
                EXPECT_EQ(view.PeekType(), kEnd);
            }
            EXPECT_EQ(sub.GetPosition(), 4);
            EXPECT_EQ(sub.PeekType(), kEnd);  // handed to the record, without a read
            EXPECT_EQ(sub.GetPosition(), 4);
        }
        EXPECT_EQ(m.hunk.PeekType(), fourcc("NODE"));  // but not beyond it
    }
}

TEST(HunkFileLookAhead, DecompressingViewsHandNothingBack) {
    // "NODE" as four LZ literals and the end item, then a marker after the stream.
    MemoryReader m(cat({hex("B4 E4 F4 44 50 00 00"), hex("5A")}));
    {
        CTvx_HunkFile view(&m.hunk, char(1));
        EXPECT_EQ(view.PeekType(), fourcc("NODE"));
    }
    EXPECT_EQ(m.hunk.GetPosition(), 5);  // the decoder took the bytes of the literals only
    EXPECT_EQ(m.hunk.IsError(), 0);
    uint8_t rest[3];
    EXPECT_EQ(m.hunk.Get(static_cast<void*>(rest), 3), 3);
    EXPECT_EQ(Bytes(rest, rest + 3), hex("00 00 5A"));
}

// ---------------------------------------------------------------------------------------------
// Strings

TEST(HunkFileString, NulTerminatedInVersion0100) {
    struct Case {
        const char* label;
        Bytes bytes;
        const char* text;  // null: a null string
        int32_t answer;
        int32_t position;
    };
    const Case cases[] = {
        {"two characters", hex("61 62 00 5A"), "ab", 2, 3},
        {"empty", hex("00 5A"), nullptr, 0, 1},
        {"source ends first", hex("61 62"), "ab", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryReader m(c.bytes);
        m.hunk.SetVersion(fourcc("0100"));
        char* s = reinterpret_cast<char*>(1);
        EXPECT_EQ(m.hunk.Get(s), c.answer);
        if (c.text) {
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s, c.text);
        } else {
            EXPECT_EQ(s, nullptr);
        }
        delete[] s;
        EXPECT_EQ(m.hunk.GetPosition(), c.position);
    }
}

TEST(HunkFileString, NulTerminatedKeepsAtMost2047Characters) {
    MemoryReader m(ByteWriter("0100").str_nul(std::string(3000, 'x')).u8(0x5A).take());
    m.hunk.SetVersion(fourcc("0100"));
    std::string s;
    EXPECT_EQ(m.hunk.Get(s), 2047);
    EXPECT_EQ(s, std::string(2047, 'x'));
    EXPECT_EQ(m.hunk.GetPosition(), 3001);
    unsigned char next = 0;
    m.hunk.Get(next);
    EXPECT_EQ(next, 0x5A);
}

TEST(HunkFileString, LengthPrefixed) {
    struct Case {
        const char* label;
        Bytes bytes;
        bool in_sized_hunk;
        const char* text;
        int32_t answer;
        int32_t status;
    };
    const Case cases[] = {
        {"two characters", hex("02 00 00 00 61 62"), false, "ab", 2, 0},
        {"length 0", hex("00 00 00 00 61"), false, nullptr, 0, 0},
        {"negative length", hex("FF FF FF FF 61"), false, nullptr, 0, 0},
        {"missing length", hex("02 00"), false, nullptr, 0, -1},
        {"longer than its hunk", hex("05 00 00 00 61 62"), true, "ab", 2, 1},
        {"no bytes left for it", hex("05 00 00 00"), true, nullptr, 0, 1},
        {"huge length, three bytes", hex("F0 FF FF 7F 61 62 63"), false, "abc", 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryReader m(c.in_sized_hunk ? sized(c.bytes) : c.bytes);
        std::unique_ptr<CTvx_HunkFile> sub;
        CTvx_HunkFile* h = &m.hunk;
        if (c.in_sized_hunk) h = (sub = std::make_unique<CTvx_HunkFile>(&m.hunk)).get();
        char* s = reinterpret_cast<char*>(1);
        EXPECT_EQ(h->Get(s), c.answer);
        if (c.text) {
            ASSERT_NE(s, nullptr);
            EXPECT_STREQ(s, c.text);
        } else {
            EXPECT_EQ(s, nullptr);
        }
        delete[] s;
        EXPECT_EQ(h->IsError(), c.status);
    }
}

// A corrupt size and length in a tiny file: memory grows only as bytes arrive.
TEST(HunkFileString, AHugeLengthInAHugeRecordAllocatesOnlyWhatArrives) {
    MemoryReader m(ByteWriter().i32(0x7FFFFFF0).i32(0x7FFFFF00).raw(std::string_view("abc")).take());
    {
        CTvx_HunkFile sub(&m.hunk);
        std::string s;
        EXPECT_EQ(sub.Get(s), 3);
        EXPECT_EQ(s, "abc");
        EXPECT_EQ(sub.IsError(), -1);
    }
    EXPECT_EQ(m.hunk.IsError(), -1);
}

// ---------------------------------------------------------------------------------------------
// SkipHunk

TEST(HunkFileSkip, SkipHunkClampsToTheBytesRemaining) {
    struct Case {
        const char* label;
        Bytes record;   // the contents of a sized hunk, or of the whole reader
        bool sized;
        int32_t position;
        int32_t status;
    };
    const Case cases[] = {
        {"exact", hex("02 00 00 00 01 02 03"), true, 6, 0},
        {"stored size beyond the hunk", hex("64 00 00 00 01 02 03 04 05 06"), true, 10, 0},
        {"negative size", hex("FF FF FF FF 01 02"), true, 4, 0},
        {"size cut short", hex("01 00"), true, 2, 1},
        {"source short", hex("64 00 00 00 01 02 03 04 05 06 07 08 09 0A"), false, 14, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryReader m(c.sized ? sized(c.record) : c.record);
        std::unique_ptr<CTvx_HunkFile> sub;
        CTvx_HunkFile* h = &m.hunk;
        if (c.sized) h = (sub = std::make_unique<CTvx_HunkFile>(&m.hunk)).get();
        h->SkipHunk();
        EXPECT_EQ(h->GetPosition(), c.position);
        EXPECT_EQ(h->IsError(), c.status);
    }
}

TEST(HunkFileSkip, SkipHunkDropsTheLookAheadAndSkipsNothingAfterAFailure) {
    MemoryReader m(ByteWriter().tag("NODE").i32(2).u16(0x0201).u8(0x5A).take());
    EXPECT_EQ(m.hunk.PeekType(), fourcc("NODE"));
    m.hunk.SkipHunk();
    EXPECT_EQ(m.hunk.GetPosition(), 10);
    unsigned char b = 0;
    m.hunk.Get(b);
    EXPECT_EQ(b, 0x5A);
    m.hunk.Get(b);  // past the bytes: -1
    ASSERT_EQ(m.hunk.IsError(), -1);
    const Bytes more = ByteWriter().i32(1).u8(1).take();
    m.buffer.Write(more.data(), int32_t(more.size()));
    m.hunk.SkipHunk();
    EXPECT_EQ(m.hunk.GetPosition(), 11);
    EXPECT_EQ(m.buffer.GetReadPos(), 11);
}

// ---------------------------------------------------------------------------------------------
// Decompressing views over records

// The decoder takes from the record exactly the bytes the output needs, although the record
// is read ahead; a view past its stream's end reports -1, the record only the end of hunk.
TEST(HunkFileViews, DecoderMovesTheRecordExactlyAsFarAsItsOutputNeeds) {
    for (size_t padding : {size_t(2), size_t(200)}) {
        SCOPED_TRACE(padding);
        MemoryReader m(cat({sized(cat({hex("84 10 00 00"), filler(padding, 0xEE)})), hex("5A")}));
        {
            CTvx_HunkFile record(&m.hunk);
            {
                CTvx_HunkFile view(&record, char(1));
                unsigned char b = 0;
                EXPECT_EQ(view.Get(b), 1);
                EXPECT_EQ(b, 0x41);
                EXPECT_EQ(record.GetPosition(), 2);
                EXPECT_EQ(view.Get(b), 0);
                EXPECT_EQ(view.IsError(), -1);
                EXPECT_EQ(record.GetPosition(), 4);
            }
            EXPECT_EQ(record.GetPosition(), 4);
            EXPECT_EQ(record.IsError(), 0);
            unsigned char next = 0;
            record.Get(next);
            EXPECT_EQ(next, 0xEE);
        }
        EXPECT_EQ(m.hunk.GetPosition(), int32_t(4 + 4 + padding));
        unsigned char marker = 0;
        m.hunk.Get(marker);
        EXPECT_EQ(marker, 0x5A);
    }
}

// Bad payloads: what a view delivers, its status, the record's status after the view, and the
// top reader's status after the record (only a short source travels up).
TEST(HunkFileViews, BadPayloads) {
    struct Case {
        const char* label;
        char method;
        Bytes record;      // the record's bytes after its size
        int32_t declared;  // the record's stored size; -1: the real one
        int32_t delivered;
        int32_t view_status;
        int32_t record_status;
        int32_t top_status;
    };
    const Case cases[] = {
        {"LZ empty payload", 1, {}, -1, 0, -1, 1, 0},
        {"LZ cut inside a literal", 1, hex("84"), -1, 1, -1, 1, 0},
        {"LZ without an end item", 1, hex("84 10"), -1, 1, -1, 1, 0},
        {"LZ record cut short by the file", 1, hex("94 14"), 40, 2, -1, -1, -1},
        {"RLE32 empty payload", 2, {}, -1, 0, -1, 1, 0},
        {"RLE32 count beyond the items", 2, hex("FF FF FF 7F 10 01 02 03 04"), -1, 8, -1, 1, 0},
        {"RLE32 cut inside a word", 2, hex("08 00 00 00 01 01 02 03 04 05"), -1, 4, -1, 1, 0},
        {"RLE8 escape only", 3, hex("8F F0 00 00"), -1, 0, -1, 0, 0},  // LZ of "FF"
        {"plain view past the record", 0, hex("01 02"), -1, 2, 1, 0, 0},
        {"unknown method reads plain", 9, hex("01 02"), -1, 2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ByteWriter w;
        w.i32(c.declared >= 0 ? c.declared : int32_t(c.record.size())).raw(c.record);
        MemoryReader m(w.bytes());
        {
            CTvx_HunkFile record(&m.hunk);
            {
                CTvx_HunkFile view(&record, c.method);
                uint8_t out[64];
                EXPECT_EQ(view.Get(static_cast<void*>(out), 64), c.delivered);
                EXPECT_EQ(view.IsError(), c.view_status);
            }
            EXPECT_EQ(record.IsError(), c.record_status);
        }
        EXPECT_EQ(m.hunk.IsError(), c.top_status);
    }
}

TEST(HunkFileViews, RoundTripsThroughEveryMethod) {
    std::mt19937 rng(11);
    Bytes payload;
    while (payload.size() < 20000) {
        if (rng() % 3 == 0)
            payload.insert(payload.end(), 1 + rng() % 100, uint8_t(rng()));
        else
            for (int i = 0, k = 1 + int(rng() % 50); i < k; ++i) payload.push_back(uint8_t(rng() % 16));
    }
    for (int method : {0, 1, 2, 3, 77}) {
        SCOPED_TRACE(method);
        MemoryReader m(cat({sized(tvxtest::compress(payload, method)), hex("5A")}));
        {
            CTvx_HunkFile record(&m.hunk);
            CTvx_HunkFile view(&record, char(method));
            Bytes out(payload.size());
            size_t done = 0;
            while (done < out.size()) {
                int32_t piece = int32_t(std::min<size_t>(out.size() - done, 1 + rng() % 700));
                ASSERT_EQ(view.Get(static_cast<void*>(out.data() + done), piece), piece);
                done += size_t(piece);
            }
            EXPECT_EQ(out, payload);
            EXPECT_EQ(view.IsError(), 0);
        }
        unsigned char marker = 0;
        m.hunk.Get(marker);
        EXPECT_EQ(marker, 0x5A);
    }
}

TEST(HunkFileViews, NulStringsInsideAnOldBodyView) {
    MemoryReader m(hex("A6 16 20 00 00 00"));  // LZ literals 'a' 'b' 0, then the end item
    m.hunk.SetVersion(fourcc("0100"));
    CTvx_HunkFile view(&m.hunk, char(1));
    std::string s;
    EXPECT_EQ(view.Get(s), 2);
    EXPECT_EQ(s, "ab");
}

// ---------------------------------------------------------------------------------------------
// Top reader over a world file

TEST(HunkFileTop, TopReaderTakesKindAndVersionFromTheFile) {
    const Bytes body = ByteWriter().i32(4).u32(0x01020304).take();
    const Bytes file = tvxtest::world_file(body);
    CTvx_Stream pipe;
    tvxtest::feed_pipe(pipe, file, 7);
    int32_t progress = 0;
    CTvx_File source(&pipe, 8, &progress);
    source.SetVersion(fourcc("0300"));
    CTvx_HunkFile top(&source);
    EXPECT_EQ(top.GetKind(), 2);
    EXPECT_EQ(top.GetVersion(), fourcc("0300"));
    uint8_t header[8];
    EXPECT_EQ(top.Get(static_cast<void*>(header), 8), 8);
    EXPECT_EQ(Bytes(header, header + 4), ByteWriter().tag("TvxF").take());
    {
        CTvx_HunkFile sub(&top);
        uint32_t v = 0;
        EXPECT_EQ(sub.Get(v), 1);
        EXPECT_EQ(v, 0x01020304u);
        EXPECT_EQ(sub.GetKind(), 2);
    }
    EXPECT_EQ(top.IsError(), 0);
    EXPECT_EQ(top.PeekType(), kEnd);
}

// The short-read contract of Get(void*, n) over a world file that ends: it answers the bytes that
// came, writes them, and sets the rest of the n to 0 (never leaving what the caller's memory held);
// a source that came up short is status -1 with the bytes that came counted. Through the pipe and
// from disk alike, the file's clear header being where a cut is first met.
TEST(HunkFileTop, AShortReadWritesTheBytesThatCameThenZeros) {
    struct Case {
        size_t arrived;  // bytes of the file there are
        int32_t asked;
        const char* expected;  // the n bytes of the destination afterwards
        int32_t status;
    };
    const Case cases[] = {
        {0, 8, "00 00 00 00 00 00 00 00", -1},
        {1, 8, "54 00 00 00 00 00 00 00", -1},
        {3, 8, "54 76 78 00 00 00 00 00", -1},
        {4, 8, "54 76 78 46 00 00 00 00", -1},
        {7, 8, "54 76 78 46 30 39 34 00", -1},
        {8, 8, "54 76 78 46 30 39 34 30", 0},
        {2, 4, "54 76 00 00", -1},
        {8, 4, "54 76 78 46", 0},
    };
    const Bytes header = ByteWriter().tag("TvxF").tag("0940").take();
    for (const Case& c : cases) {
        for (const bool from_disk : {false, true}) {
            SCOPED_TRACE(std::to_string(c.arrived) + " bytes there, " + std::to_string(c.asked) + " asked, " +
                         (from_disk ? "from disk" : "through the pipe"));
            const Bytes file(header.begin(), header.begin() + ptrdiff_t(c.arrived));
            CTvx_Stream pipe;
            tvxtest::feed_pipe(pipe, file, 1);
            tvxtest::TempFile temp(file);
            int32_t progress = 0;
            std::unique_ptr<CTvx_File> source = from_disk ? std::make_unique<CTvx_File>(temp.path(), "rb", 8, &progress)
                                                          : std::make_unique<CTvx_File>(&pipe, 8, &progress);
            ASSERT_TRUE(source->IsOk());
            CTvx_HunkFile top(source.get());
            uint8_t dest[12];
            std::memset(dest, 0xEE, sizeof dest);
            const int32_t expected_answer = int32_t(std::min<size_t>(c.arrived, size_t(c.asked)));
            EXPECT_EQ(top.Get(static_cast<void*>(dest), c.asked), expected_answer);
            EXPECT_EQ(Bytes(dest, dest + c.asked), hex(c.expected));
            EXPECT_EQ(Bytes(dest + c.asked, dest + sizeof dest), Bytes(sizeof dest - size_t(c.asked), 0xEE))
                << "nothing past the n bytes";
            EXPECT_EQ(top.IsError(), c.status);
            EXPECT_EQ(top.GetPosition(), expected_answer);
            // Once failed, a read takes nothing and still writes its zeros.
            if (c.status != 0) {
                std::memset(dest, 0xEE, sizeof dest);
                EXPECT_EQ(top.Get(static_cast<void*>(dest), 3), 0);
                EXPECT_EQ(Bytes(dest, dest + 3), hex("00 00 00"));
                EXPECT_EQ(top.GetPosition(), expected_answer);
            }
        }
    }
}

TEST(HunkFileTop, ATruncatedFileFailsTheTopReader) {
    const Bytes body = ByteWriter().i32(100).u32(0x01020304).u16(0).take();
    tvxtest::TempFile temp(tvxtest::world_file(body));
    int32_t progress = 0;
    CTvx_File source(temp.path(), "rb", 8, &progress);
    ASSERT_TRUE(source.IsOk());
    CTvx_HunkFile top(&source);
    EXPECT_EQ(top.GetKind(), 0);
    uint8_t header[8];
    top.Get(static_cast<void*>(header), 8);
    {
        CTvx_HunkFile outer(&top);
        {
            CTvx_HunkFile inner(&outer);  // its size reads 0x01020304, clamped to 96
            EXPECT_EQ(inner.GetSize(), 96);
        }
        EXPECT_EQ(outer.IsError(), -1);
    }
    EXPECT_EQ(top.IsError(), -1);
}

// ---------------------------------------------------------------------------------------------
// Writing into memory buffers

TEST(HunkFileWrite, PutWritesLittleEndianAndReadsBack) {
    CTvx_FileBuffer buffer;
    const Bytes big(5000, 0x77);
    {
        CTvx_HunkFile w(&buffer, true);
        EXPECT_EQ(w.GetKind(), 1);
        w.Put('a');
        w.Put(true);
        w.Put(static_cast<unsigned char>(0xFE));
        w.Put(int16_t(-2));
        w.Put(uint16_t(0x1234));
        w.Put(int32_t(-1));
        w.Put(uint32_t(0x12345678));
        w.Put(1.0f);
        w.Put(-2.5);
        w.Put("ab");
        w.Put(static_cast<const char*>(nullptr));
        const int16_t shorts[2] = {1, -1};
        w.Put(shorts, 2);
        w.Put(static_cast<const void*>(big.data()), int32_t(big.size()));
        EXPECT_EQ(w.GetPosition(), 1 + 1 + 1 + 2 + 2 + 4 + 4 + 4 + 8 + 6 + 4 + 4 + 5000);
        EXPECT_EQ(w.IsError(), 0);
    }
    const Bytes expected = cat({hex("61 01 FE FE FF 34 12 FF FF FF FF 78 56 34 12 00 00 80 3F"
                                    "00 00 00 00 00 00 04 C0 02 00 00 00 61 62 00 00 00 00"
                                    "01 00 FF FF"),
                                big});
    ASSERT_EQ(buffer.GetContentSize(), int32_t(expected.size()));
    Bytes content(expected.size());
    buffer.Read(content.data(), int32_t(content.size()));
    EXPECT_EQ(content, expected);
}

TEST(HunkFileWrite, AWritingSubHunkHandsItsPositionBack) {
    CTvx_FileBuffer buffer;
    CTvx_HunkFile w(&buffer, true);
    w.Put(uint32_t(1));
    {
        CTvx_HunkFile sub(&w);
        EXPECT_EQ(sub.GetKind(), 1);
        sub.Put(uint16_t(2));
        sub.Put(uint16_t(3));
    }
    EXPECT_EQ(w.GetPosition(), 8);
    EXPECT_EQ(buffer.GetContentSize(), 8);
}

// ---------------------------------------------------------------------------------------------
// The read-ahead is invisible: random reading scripts over random nests give the same answers,
// positions, statuses and source consumption with and without it.

struct Trace {
    std::vector<int64_t> log;
    void add(int64_t v) { log.push_back(v); }
};

enum class ReadAhead { Normal, Tiny, Off };

void run_script(CTvx_HunkFile& h, std::mt19937& rng, int depth, ReadAhead read_ahead, Trace& t) {
    if (read_ahead == ReadAhead::Off) HunkFileTestAccess::no_read_ahead(h);
    if (read_ahead == ReadAhead::Tiny) HunkFileTestAccess::tiny_read_ahead(h, 9 + 2 * depth);
    const int steps = 1 + int(rng() % (depth == 0 ? 60 : 30));
    for (int i = 0; i < steps; ++i) {
        // Small scalar reads are the common case and the one the read-ahead serves.
        uint32_t op = rng() % 20;
        if (op >= 12) op = op % 3 == 0 ? 0 : op % 3 == 1 ? 11 : 1;
        switch (op) {
        case 0: { unsigned char v; t.add(h.Get(v)); t.add(v); break; }
        case 11: { int16_t v; t.add(h.Get(v)); t.add(v); break; }
        case 1: { int32_t v; t.add(h.Get(v)); t.add(v); break; }
        case 2: { double v; t.add(h.Get(v)); t.add(std::bit_cast<int64_t>(v)); break; }
        case 3: {
            uint8_t buf[3000];
            int32_t n = int32_t(rng() % (rng() % 4 ? 40 : 3000));
            t.add(h.Get(static_cast<void*>(buf), n));
            for (int32_t k = 0; k < n; ++k) t.add(buf[k]);
            break;
        }
        case 4: {
            float f[400];
            int32_t n = int32_t(rng() % 400);
            t.add(h.Get(f, n));
            for (int32_t k = 0; k < n; ++k) t.add(std::bit_cast<int32_t>(f[k]));
            break;
        }
        case 5: t.add(h.PeekType()); break;
        case 6: t.add(h.IsHunkType(uint32_t(rng() % 4))); break;
        case 7: t.add(h.SkipType()); break;
        case 8: h.SkipHunk(); break;
        case 9:
            if (depth < 4) {
                CTvx_HunkFile sub(&h);
                run_script(sub, rng, depth + 1, read_ahead, t);
            }
            break;
        case 10:
            if (depth < 4) {
                CTvx_HunkFile view(&h, char(rng() % 5));
                run_script(view, rng, depth + 1, read_ahead, t);
            }
            break;
        }
        t.add(h.GetPosition());
        t.add(h.IsError());
        t.add(h.Remaining());
    }
}

TEST(HunkFileReadAhead, IsInvisibleToEveryReader) {
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 data_rng(seed);
        // Mostly small little-endian words, so that sizes and tags read from anywhere are often
        // plausible; the first word sizes the top record, at times beyond the bytes.
        Bytes bytes(4 + size_t(data_rng() % 20000));
        for (size_t i = 4; i < bytes.size(); i += 4) {
            uint32_t w = data_rng() % 8 ? data_rng() % 60 : data_rng();
            for (size_t k = 0; k < 4 && i + k < bytes.size(); ++k) bytes[i + k] = uint8_t(w >> (8 * k));
        }
        tvx::store_le32(bytes.data(), uint32_t(bytes.size() - 4 + (seed % 5 == 0 ? 100 : 0)));
        Trace traces[3];
        for (ReadAhead read_ahead : {ReadAhead::Normal, ReadAhead::Tiny, ReadAhead::Off}) {
            Trace& t = traces[int(read_ahead)];
            MemoryReader m(bytes);
            std::mt19937 rng(seed * 7919);
            {
                CTvx_HunkFile top(&m.hunk);  // a sized top record, so that read-ahead applies
                run_script(top, rng, 0, read_ahead, t);
            }
            t.add(m.hunk.GetPosition());
            t.add(m.hunk.IsError());
            t.add(m.buffer.GetReadPos());
        }
        ASSERT_EQ(traces[0].log, traces[2].log);
        ASSERT_EQ(traces[1].log, traces[2].log);
    }
}

}  // namespace
