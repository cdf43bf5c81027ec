// The payload decoders: hand-worked fixtures of the LZ, RLE32 and RLE8 formats, resumable reads,
// lazy input, bad and truncated input, and round trips of larger data through the writer's
// encoders.
#include "fileformat/io/Compressor.h"
#include "fileformat/records/HunkFile.h"
#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/Encoders.h"
#include "support/fileformat/MemoryReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using tvxtest::ByteWriter;
using tvxtest::Bytes;
using tvxtest::hex;
using tvxtest::MemoryReader;

Bytes repeat(const Bytes& unit, size_t times) {
    Bytes out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Everything the decoder delivers, in reads of `piece` bytes, until a read comes short.
Bytes drain(CTvx_Compressor& d, int32_t piece = 1000) {
    Bytes out, buf(size_t(piece), 0);
    for (;;) {
        int32_t n = d.Read(buf.data(), piece);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, piece);
        out.insert(out.end(), buf.begin(), buf.begin() + std::max(n, 0));
        if (n < piece) return out;
    }
}

Bytes seeded_data(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < n) {
        switch (rng() % 4) {
        case 0: out.insert(out.end(), 1 + rng() % 300, uint8_t(rng())); break;
        case 1:
            if (out.size() > 20) {
                size_t from = out.size() - 1 - rng() % std::min<size_t>(out.size() - 1, 5000);
                for (size_t i = 0, len = 2 + rng() % 40; i < len; ++i) out.push_back(out[from + i]);
                break;
            }
            [[fallthrough]];
        default:
            for (uint32_t i = 0, k = 1 + rng() % 80; i < k; ++i) out.push_back(uint8_t(rng()));
        }
    }
    out.resize(n);
    return out;
}

struct Fixture {
    const char* label;
    Bytes in;
    Bytes out;
};

// ---------------------------------------------------------------------------------------------
// LZ

TEST(CompressorLZ, HandWorkedStreams) {
    // Item bits (most significant first): literal run 1 kkk + bytes; copy 0 + 12-bit position +
    // 4-bit (length - 2); end 0 + twelve 0 bits; the last byte is padded with 0 bits.
    const Fixture cases[] = {
        {"one literal", hex("84 10 00 00"), hex("41")},
        {"two literals", hex("94 14 20 00 00"), hex("41 42")},
        {"copy overlapping its own output", hex("94 14 20 00 98 00 00"), hex("41 42 41 42 41 42 41")},
        {"copy from the initial zero window", hex("00 28 00 00"), hex("00 00")},
        // 'A' lands at window position 1; a 17-byte copy from 4095 wraps to 0, 1, 2... and
        // reads back what it has just written: 00 00 41 repeating.
        {"copy wrapping the window", hex("84 17 FF F8 00 00"),
         cat({hex("41"), repeat(hex("00 00 41"), 5), hex("00 00")})},
        {"empty source: the first header reads as the end", {}, {}},
        {"cut inside a literal: missing bits read as 0", hex("84"), hex("40")},
        {"no end item", hex("84 10"), hex("41")},
    };
    for (const Fixture& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryReader m(c.in);
        CTvx_CompressorLZ lz(&m.hunk);
        EXPECT_EQ(drain(lz), c.out);
        uint8_t more[4];
        EXPECT_EQ(lz.Read(more, 4), 0);
    }
}

TEST(CompressorLZ, ReadsResumeInsideRunsAndCopies) {
    // "AB", then a 5-byte copy from 2 back: A B A B A B A. Each case is a sequence of reads and
    // what each one delivers; a read past the end delivers nothing.
    struct Case {
        const char* label;
        std::vector<int32_t> reads;
        std::vector<const char*> delivered;
    };
    const Bytes stream = hex("94 14 20 00 98 00 00");
    const Case cases[] = {
        {"byte by byte", {1, 1, 1, 1, 1, 1, 1, 1}, {"41", "42", "41", "42", "41", "42", "41", ""}},
        {"3 in the middle of the copy, then the other 2 first", {2, 3, 10, 10}, {"41 42", "41 42 41", "42 41", ""}},
        {"all at once", {7, 1}, {"41 42 41 42 41 42 41", ""}},
        {"into the copy, then the rest", {3, 4}, {"41 42 41", "42 41 42 41"}},
        {"all but the last, then more than is left", {6, 5}, {"41 42 41 42 41 42", "41"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(c.reads.size(), c.delivered.size());
        MemoryReader m(stream);
        CTvx_CompressorLZ lz(&m.hunk);
        for (size_t i = 0; i < c.reads.size(); ++i) {
            uint8_t buf[16];
            const int32_t n = lz.Read(buf, c.reads[i]);
            EXPECT_EQ(Bytes(buf, buf + std::max(n, 0)), hex(c.delivered[i])) << "read " << i;
        }
    }
}

// Input is taken only as far as the output asked for needs: the item header and the bits of
// the bytes delivered, nothing of the next item.
TEST(CompressorLZ, TakesInputOnlyAsOutputNeedsIt) {
    const Bytes run = hex("01 02 03 04 05 06 07 08");
    const Bytes stream = tvxtest::LzItems().literals(run).literals(run).end().bytes();
    MemoryReader m(stream);
    CTvx_CompressorLZ lz(&m.hunk);
    uint8_t buf[16];
    ASSERT_EQ(lz.Read(buf, 1), 1);
    EXPECT_EQ(m.hunk.GetPosition(), 2);   // 4 + 8 bits
    ASSERT_EQ(lz.Read(buf, 7), 7);
    EXPECT_EQ(m.hunk.GetPosition(), 9);   // 68 bits
    ASSERT_EQ(lz.Read(buf, 1), 1);
    EXPECT_EQ(m.hunk.GetPosition(), 10);  // 80 bits
    ASSERT_EQ(lz.Read(buf, 16), 7);
    EXPECT_EQ(m.hunk.GetPosition(), int32_t(stream.size()));
    EXPECT_EQ(m.hunk.IsError(), 0);
}

TEST(CompressorLZ, RoundTripsLargeDataInRandomPieces) {
    const Bytes data = seeded_data(300000, 5);
    for (auto mode : {tvxtest::LzMode::Greedy, tvxtest::LzMode::Literal}) {
        const Bytes stream = tvxtest::lz_encode(data, mode);
        MemoryReader m(stream);
        CTvx_CompressorLZ lz(&m.hunk);
        std::mt19937 rng(3);
        Bytes out;
        std::vector<uint8_t> buf(5000);
        for (;;) {
            int32_t piece = 1 + int32_t(rng() % 5000);
            int32_t n = lz.Read(buf.data(), piece);
            out.insert(out.end(), buf.begin(), buf.begin() + n);
            if (n < piece) break;
        }
        EXPECT_EQ(out, data);
        EXPECT_EQ(m.hunk.GetPosition(), int32_t(stream.size()));
        EXPECT_EQ(m.hunk.IsError(), 0);
    }
}

// A record's payload is read through its read-ahead, where the decoder takes whole items from
// the buffered bytes. Items of every kind (runs of 1 to 8 literals, copies of 2 to 17 bytes that
// overlap their own output, wrap the window or read where nothing was written yet) come out as
// the rules give them, and after every read the record has given exactly the bytes that the bits
// of the delivered items fill, nothing of the next item.
TEST(CompressorLZ, ItemsReadFromARecordTakeTheirBitsAndNoMore) {
    // The expected output, worked from the rules: a zeroed 4096-byte window, writing from 1.
    std::vector<uint8_t> window(4096, 0);
    uint32_t write = 1;
    Bytes expected;
    auto put = [&](uint8_t b) {
        window[write] = b;
        write = (write + 1) % 4096;
        expected.push_back(b);
    };
    std::mt19937 rng(21);
    tvxtest::LzItems items;
    std::vector<size_t> output_after, bits_after;  // per item: output bytes and bits so far
    for (int i = 0; i < 3000; ++i) {
        if (rng() % 3 == 0) {
            Bytes run(1 + rng() % 8);
            for (uint8_t& b : run) b = uint8_t(rng());
            items.literals(run);
            for (uint8_t b : run) put(b);
        } else {
            const uint32_t length = 2 + rng() % 16;
            // Mostly just behind the write index (overlapping copies among them), sometimes
            // just ahead of it (reading the oldest bytes, which the copy itself overwrites next),
            // sometimes anywhere in the window.
            const uint32_t kind = rng() % 8;
            const uint32_t back = kind < 2 ? rng() % 4096 : kind < 4 ? 4096 - (1 + rng() % 16) : 1 + rng() % 40;
            uint32_t position = (write + 4096 - back) % 4096;
            if (position == 0) position = 1;
            items.copy(position, length);
            for (uint32_t j = 0; j < length; ++j) put(window[(position + j) % 4096]);
        }
        output_after.push_back(expected.size());
        bits_after.push_back(items.bit_count());
    }
    const Bytes stream = items.end().bytes();
    tvxtest::SizedRecord r(stream);
    CTvx_CompressorLZ lz(&r.record);
    size_t item = 0, delivered = 0;
    std::vector<uint8_t> buf(4000);
    while (item < output_after.size()) {
        // Whole items, up to 60 at a time.
        item = std::min(output_after.size(), item + 1 + rng() % 60);
        const size_t want = output_after[item - 1] - delivered;
        ASSERT_LE(want, buf.size());
        ASSERT_EQ(lz.Read(buf.data(), int32_t(want)), int32_t(want)) << "through item " << item;
        ASSERT_EQ(Bytes(buf.begin(), buf.begin() + std::ptrdiff_t(want)),
                  Bytes(expected.begin() + std::ptrdiff_t(delivered), expected.begin() + std::ptrdiff_t(delivered + want)))
            << "through item " << item;
        delivered += want;
        ASSERT_EQ(size_t(r.record.GetPosition()), (bits_after[item - 1] + 7) / 8) << "through item " << item;
    }
    EXPECT_EQ(lz.Read(buf.data(), 100), 0);
    EXPECT_EQ(r.record.GetPosition(), int32_t(stream.size()));
    EXPECT_EQ(r.record.IsError(), 0);
}

// Decoding from a record's read-ahead gives what decoding byte by byte from a plain reader gives:
// the same bytes, the same input taken and the same status, also for streams cut anywhere and
// whatever the sizes of the reads.
TEST(CompressorLZ, ARecordsReadAheadDecodesAsAPlainReader) {
    const Bytes data = seeded_data(60000, 8);
    const Bytes whole = tvxtest::lz_encode(data);
    std::mt19937 rng(4);
    for (size_t cut : {whole.size(), whole.size() - 1, size_t(4096), size_t(4095), size_t(23), size_t(24),
                       size_t(25), size_t(1), size_t(rng() % whole.size())}) {
        SCOPED_TRACE(cut);
        const Bytes stream(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        for (int32_t piece : {1, 16, 17, 18, 1000, 70000}) {
            SCOPED_TRACE(piece);
            MemoryReader plain(stream);
            CTvx_CompressorLZ reference(&plain.hunk);
            const Bytes expected = drain(reference, piece);
            tvxtest::SizedRecord r(stream);
            CTvx_CompressorLZ lz(&r.record);
            EXPECT_EQ(drain(lz, piece), expected);
            EXPECT_EQ(r.record.GetPosition(), plain.hunk.GetPosition());
            // The plain reader has no end of its own: running out of bytes is a source failure
            // there (-1) and the end of the record here (1).
            EXPECT_EQ(r.record.IsError() != 0, plain.hunk.IsError() != 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// RLE32

TEST(CompressorRLE32, HandWorkedStreams) {
    const Fixture cases[] = {
        {"repeat, then one literal", hex("0C 00 00 00 10 01 02 03 04 00 05 06 07 08"),
         hex("01 02 03 04 01 02 03 04 05 06 07 08")},
        {"the count cuts the last word", hex("06 00 00 00 01 01 02 03 04 05 06 07 08"), hex("01 02 03 04 05 06")},
        {"count 0", hex("00 00 00 00 10 01 02 03 04"), {}},
        {"longest literal run", cat({hex("40 00 00 00 0F"), repeat(hex("11 22 33 44"), 16)}),
         repeat(hex("11 22 33 44"), 16)},
        {"longest repeat", hex("C4 03 00 00 FF AA BB CC DD"), repeat(hex("AA BB CC DD"), 241)},
        {"count beyond the items", hex("64 00 00 00 10 01 02 03 04"), hex("01 02 03 04 01 02 03 04")},
        {"cut inside the first word", hex("08 00 00 00 00 01 02"), {}},
        {"cut inside the second literal word", hex("08 00 00 00 01 01 02 03 04 05 06 07"), hex("01 02 03 04")},
        {"cut inside the count", hex("0C 00"), {}},
        {"empty", {}, {}},
    };
    for (const Fixture& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryReader m(c.in);
        CTvx_CompressorRLE32 rle(&m.hunk);
        EXPECT_EQ(drain(rle), c.out);
        uint8_t more[4];
        EXPECT_EQ(rle.Read(more, 4), 0);
    }
}

TEST(CompressorRLE32, ReadsResumeAcrossWordsAndStopAtTheCount) {
    const Bytes stream = hex("0C 00 00 00 10 01 02 03 04 00 05 06 07 08");
    const Bytes expected = hex("01 02 03 04 01 02 03 04 05 06 07 08");
    for (int32_t piece : {1, 3, 5, 20}) {
        SCOPED_TRACE(piece);
        MemoryReader m(stream);
        CTvx_CompressorRLE32 rle(&m.hunk);
        EXPECT_EQ(drain(rle, piece), expected);
    }
    MemoryReader m(stream);
    CTvx_CompressorRLE32 rle(&m.hunk);
    uint8_t buf[20];
    EXPECT_EQ(rle.Read(buf, 20), 12);
    EXPECT_EQ(m.hunk.GetPosition(), int32_t(stream.size()));
    EXPECT_EQ(m.hunk.IsError(), 0);  // nothing is taken beyond the count
}

TEST(CompressorRLE32, TakesInputOnlyAsOutputNeedsIt) {
    MemoryReader m(hex("0C 00 00 00 10 01 02 03 04 00 05 06 07 08"));
    CTvx_CompressorRLE32 rle(&m.hunk);
    uint8_t buf[8];
    ASSERT_EQ(rle.Read(buf, 4), 4);
    EXPECT_EQ(m.hunk.GetPosition(), 9);  // count, control byte, one word
    ASSERT_EQ(rle.Read(buf, 4), 4);
    EXPECT_EQ(m.hunk.GetPosition(), 9);  // the repeat needs no input
    ASSERT_EQ(rle.Read(buf, 1), 1);
    EXPECT_EQ(m.hunk.GetPosition(), 14);
}

TEST(CompressorRLE32, RoundTripsLargeData) {
    Bytes data = seeded_data(200001, 9);  // odd length: the last word is partial
    for (size_t i = 0; i < 40000; ++i) data[50000 + i] = uint8_t(i % 4 == 0 ? 7 : 0);
    const Bytes stream = tvxtest::rle32_encode(data);
    MemoryReader m(stream);
    CTvx_CompressorRLE32 rle(&m.hunk);
    EXPECT_EQ(drain(rle, 777), data);
}

// ---------------------------------------------------------------------------------------------
// RLE8

TEST(CompressorRLE8, HandWorkedStreams) {
    const Fixture cases[] = {
        {"escape pair", hex("FF FF 00"), hex("FF")},
        {"shortest run", hex("FF FF 01 41"), repeat(hex("41"), 6)},
        {"plain bytes", hex("FF 41 42"), hex("41 42")},
        {"longest run", hex("FF FF FF 41"), repeat(hex("41"), 260)},
        {"escape 0", hex("00 41 00 00 00 02 07"), cat({hex("41 00"), repeat(hex("07"), 7)})},
        // The take that meets the end of the input fails: nothing is added for it.
        {"end of input after a byte", hex("FF 41"), hex("41")},
        {"end of input after the escape", hex("FF 41 FF"), hex("41")},
        {"end of input inside a run", hex("FF 41 FF 03"), hex("41")},
        {"escape byte only", hex("FF"), {}},
        {"empty", {}, {}},
    };
    for (const Fixture& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryReader m(c.in);
        CTvx_CompressorRLE8 rle(&m.hunk);
        EXPECT_EQ(drain(rle), c.out);
        uint8_t more[4];
        EXPECT_EQ(rle.Read(more, 4), 0);
    }
}

TEST(CompressorRLE8, RunsAreHandedOutAcrossReads) {
    const Bytes expected = cat({repeat(hex("41"), 10), hex("42")});
    for (int32_t piece : {1, 3, 4, 11, 50}) {
        SCOPED_TRACE(piece);
        MemoryReader m(hex("FF FF 05 41 42"));
        CTvx_CompressorRLE8 rle(&m.hunk);
        EXPECT_EQ(drain(rle, piece), expected);
    }
}

// Compression 3 is RLE8 read from an LZ view of the payload.
TEST(CompressorRLE8, OverLZThroughAView) {
    const Fixture cases[] = {
        {"run", hex("BF FF F0 14 10 00 00"), repeat(hex("41"), 6)},             // LZ of FF FF 01 41
        {"escape pair and bytes", hex("CF F4 1F F0 04 20 00 00"), hex("41 FF 42")},  // LZ of FF 41 FF 00 42
    };
    for (const Fixture& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryReader m(c.in);
        CTvx_HunkFile view(&m.hunk, char(3));
        uint8_t buf[300];
        EXPECT_EQ(view.Get(static_cast<void*>(buf), 300), int32_t(c.out.size()));
        EXPECT_EQ(Bytes(buf, buf + c.out.size()), c.out);
        EXPECT_EQ(view.IsError(), -1);
        EXPECT_EQ(m.hunk.GetPosition(), int32_t(c.in.size()));
        EXPECT_EQ(m.hunk.IsError(), 0);  // the LZ end item was reached, not the end of the bytes
    }
}

TEST(CompressorRLE8, RoundTripsLargeDataWithEveryEscape) {
    Bytes data = seeded_data(100000, 13);
    for (size_t i = 0; i < 3000; ++i) data[20000 + i] = 0xFF;
    for (int escape : {0x00, 0xFF, 0x41}) {
        SCOPED_TRACE(escape);
        MemoryReader m(tvxtest::rle8_encode(data, uint8_t(escape)));
        CTvx_CompressorRLE8 rle(&m.hunk);
        EXPECT_EQ(drain(rle, 333), data);
    }
}

// ---------------------------------------------------------------------------------------------
// Plain copy

TEST(CompressorPlain, CopiesTheSourceBytes) {
    MemoryReader m(ByteWriter().block(hex("01 02 03")).take());
    CTvx_HunkFile record(&m.hunk);
    CTvx_Compressor plain(&record);
    uint8_t buf[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(plain.Read(buf, 5), 3);
    EXPECT_EQ(Bytes(buf, buf + 3), hex("01 02 03"));
    EXPECT_EQ(plain.Read(buf, 0), 0);
    EXPECT_EQ(plain.Read(nullptr, 4), 0);
}

}  // namespace
