// The memory byte queue: blocks of at least 1024 bytes, reads across block borders, progressive
// writing and reading, Combine and the three Flush forms.
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "support/fileformat/ByteWriter.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using tvxtest::Bytes;

// Neighbouring bytes differ by 13 modulo 256, so a byte lost or doubled shifts the sequence and
// shows in a comparison. A different from value makes two runs distinguishable where they meet.
Bytes counting(size_t n, uint8_t from = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(from + i * 13);
    return b;
}

// The result is cut to the count that Read reports, so callers compare content and length at once.
// A negative n gets an empty buffer but is still passed on to Read unchanged.
Bytes read(CTvx_FileBuffer& f, int32_t n) {
    Bytes out(size_t(std::max(n, 0)), 0xEE);
    int32_t got = f.Read(out.data(), n);
    out.resize(size_t(got));
    return out;
}

TEST(FileBuffer, ReadsAcrossBlockBorders) {
    CTvx_FileBuffer f;
    const Bytes a = counting(10), b = counting(2000, 7);
    EXPECT_EQ(f.Write(a.data(), 10), 10);
    EXPECT_EQ(f.Write(b.data(), 2000), 2000);  // 1014 fill the first block, 986 a second
    EXPECT_EQ(f.GetContentSize(), 2010);
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    // This read runs over the border at 1024: it takes the whole first block and 476 bytes of the
    // second.
    EXPECT_EQ(read(f, 1500), Bytes(all.begin(), all.begin() + 1500));
    EXPECT_EQ(f.GetReadPos(), 1500);
    EXPECT_EQ(read(f, 1000), Bytes(all.begin() + 1500, all.end()));  // only 510 are left
    EXPECT_EQ(f.GetReadPos(), 2010);
    EXPECT_EQ(read(f, 5), Bytes());
}

// The way memory hunk readers are fed: bytes arrive between reads.
TEST(FileBuffer, InterleavedWritesAndReadsKeepTheOrder) {
    CTvx_FileBuffer f;
    const Bytes data = counting(20000, 3);
    size_t written = 0, readn = 0;
    Bytes out;
    const size_t writes[] = {5, 500, 3000, 1, 1024, 7000, 8470};
    // Some requests exceed what is queued, so the reads deliver 3, 400, 3102, 1, 1024, 7000 and
    // 8470 bytes, 20000 in total. After the third read the queue is empty, and the next write has
    // to continue it properly.
    const int32_t reads[] = {3, 400, 4000, 2, 2000, 7000, 9000};
    for (size_t i = 0; i < std::size(writes); ++i) {
        EXPECT_EQ(f.Write(data.data() + written, int32_t(writes[i])), int32_t(writes[i]));
        written += writes[i];
        Bytes got = read(f, reads[i]);
        readn += got.size();
        out.insert(out.end(), got.begin(), got.end());
        // The position is a running total over all blocks and does not restart when the queue runs
        // empty.
        EXPECT_EQ(f.GetReadPos(), int32_t(readn));
    }
    ASSERT_EQ(written, data.size());
    EXPECT_EQ(out, data);
}

TEST(FileBuffer, NothingIsWrittenOrReadForBadArguments) {
    CTvx_FileBuffer f;
    const uint8_t b[3] = {1, 2, 3};
    EXPECT_EQ(f.Write(b, 0), 0);
    EXPECT_EQ(f.Write(b, -4), 0);
    EXPECT_EQ(f.Write(nullptr, 3), 0);
    EXPECT_EQ(f.GetContentSize(), 0);
    uint8_t out[3];
    EXPECT_EQ(f.Read(out, 3), 0);  // no block yet
    f.Write(b, 3);
    EXPECT_EQ(f.Read(nullptr, 3), 0);
    EXPECT_EQ(f.Read(out, -1), 0);
    // A refused read must not move the position, or the three bytes just written would be skipped.
    EXPECT_EQ(f.GetReadPos(), 0);
    EXPECT_EQ(f.GetCompressorType(), 0);
}

TEST(FileBuffer, CombineKeepsTheUnreadBytesInOneBlock) {
    CTvx_FileBuffer f;
    const Bytes data = counting(3000);
    f.Write(data.data(), 1000);
    f.Write(data.data() + 1000, 2000);
    // 1200 bytes reach 200 bytes into the second write, so Combine has to drop data already read
    // and keep the rest.
    read(f, 1200);
    f.Combine();
    EXPECT_EQ(f.GetReadPos(), 0);
    // 3000 - 1200 = 1800. Both the size and the position now count from the first unread byte, so
    // positions noted before Combine no longer apply.
    EXPECT_EQ(f.GetContentSize(), 1800);
    const Bytes more = counting(50, 99);
    f.Write(more.data(), 50);
    Bytes expected(data.begin() + 1200, data.end());
    expected.insert(expected.end(), more.begin(), more.end());
    // The 50 bytes written afterwards follow the 1800 kept ones, so asking for 5000 gives 1850.
    EXPECT_EQ(read(f, 5000), expected);
}

TEST(FileBuffer, FlushForms) {
    const Bytes data = counting(2500);
    {
        SCOPED_TRACE("Flush()");
        CTvx_FileBuffer f;
        f.Write(data.data(), 2500);
        read(f, 10);
        f.Flush();
        EXPECT_EQ(f.GetContentSize(), 0);
        EXPECT_EQ(f.GetReadPos(), 0);
        EXPECT_EQ(read(f, 10), Bytes());
        // A flushed buffer can be used again, and its first new byte is the next one read.
        f.Write(data.data(), 4);
        EXPECT_EQ(read(f, 10), Bytes(data.begin(), data.begin() + 4));
    }
    {
        SCOPED_TRACE("Flush(destination): the unread bytes");
        CTvx_FileBuffer f;
        f.Write(data.data(), 1000);
        f.Write(data.data() + 1000, 1500);
        read(f, 300);
        // Flush takes no size, so the destination must have room for the unread bytes: 2500 - 300
        // = 2200.
        Bytes out(2200, 0xEE);
        f.Flush(out.data());
        EXPECT_EQ(out, Bytes(data.begin() + 300, data.end()));
        EXPECT_EQ(f.GetContentSize(), 0);
    }
    {
        SCOPED_TRACE("Flush(hunk): every block's bytes, in order");
        CTvx_FileBuffer f, sink;
        f.Write(data.data(), 1000);
        f.Write(data.data() + 1000, 1500);
        {
            // The writer sits in its own scope so that it is destroyed before the sink is read.
            // The sink is declared outside because it has to outlive the writer.
            CTvx_HunkFile w(&sink, true);
            f.Flush(&w);
            // The position equals the 2500 payload bytes, so the blocks are passed on without any
            // framing between them.
            EXPECT_EQ(w.GetPosition(), 2500);
        }
        EXPECT_EQ(f.GetContentSize(), 0);
        EXPECT_EQ(read(sink, 3000), data);
    }
    {
        SCOPED_TRACE("Init empties");
        CTvx_FileBuffer f;
        f.Write(data.data(), 100);
        // Init on a buffer in use discards its content, so it also serves as a reset.
        f.Init();
        EXPECT_EQ(f.GetContentSize(), 0);
        EXPECT_EQ(read(f, 10), Bytes());
    }
}

}  // namespace
