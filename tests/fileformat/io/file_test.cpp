// The world file byte source in disk and pipe mode: the clear header, the preamble read once,
// the descrambled body, the progress count and construction failures.
#include "fileformat/io/File.h"
#include "fileformat/io/Stream.h"
#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/Delivery.h"
#include "support/fileformat/WorldFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>

using tvxtest::Bytes;

namespace {

// A byte source over the given file bytes, in either mode; owns its pipe or temporary file.
struct Source {
    // Members are destroyed in reverse order, so the reader goes first and the pipe or temporary
    // file it works on is still there. Moving file above pipe would leave the reader with a
    // dangling pointer during teardown.
    std::unique_ptr<CTvx_Stream> pipe;
    std::unique_ptr<tvxtest::TempFile> temp;
    std::unique_ptr<CTvx_File> file;
    // Starts at -1, a value no byte count can have, so a later 0 shows that the constructor wrote
    // it.
    int32_t progress = -1;
};

std::unique_ptr<Source> open_source(const Bytes& bytes, bool disk) {
    // The reader is given the address of progress, so the Source lives on the heap, where
    // returning the owner does not move it.
    auto s = std::make_unique<Source>();
    if (disk) {
        s->temp = std::make_unique<tvxtest::TempFile>(bytes);
        s->file = std::make_unique<CTvx_File>(s->temp->path(), "rb", 8, &s->progress);
    } else {
        s->pipe = std::make_unique<CTvx_Stream>();
        tvxtest::feed_pipe(*s->pipe, bytes, 100);
        s->file = std::make_unique<CTvx_File>(s->pipe.get(), 8, &s->progress);
    }
    return s;
}

// A read shorter than the request marks the end. When the length is an exact multiple of piece,
// one more read returning 0 ends the loop. piece must be above zero, since 0 < 0 is false and the
// loop would not stop.
Bytes read_all(CTvx_File& f, int32_t piece) {
    Bytes out;
    Bytes buf(static_cast<size_t>(piece));
    for (;;) {
        int32_t n = f.Read(buf.data(), 1, piece);
        out.insert(out.end(), buf.begin(), buf.begin() + n);
        if (n < piece) return out;
    }
}

// The C++ standard fixes the output of mt19937, so a given seed yields the same bytes on every
// platform. The cast keeps the low 8 bits of each number.
Bytes seeded_body(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

tvxtest::WorldFileOptions with_seed(uint32_t seed, const char* version = "0300") {
    tvxtest::WorldFileOptions o;
    o.seed = seed;
    o.version = version;
    return o;
}

// The cut is counted from the start of the file, so it includes the 8 header bytes and the 12
// preamble bytes: 20 + 517 leaves 517 body bytes.
tvxtest::WorldFileOptions truncated_at(size_t n) {
    tvxtest::WorldFileOptions o;
    o.truncate_at = n;
    return o;
}

class FileModes : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(FileModes, DescramblesAVectorWorkedOutByHand) {
    // Seed 0: the states after one and two steps are 0x3C6EF35F and 0x47502932, so "AB"
    // (41 42) is stored as 41^5F = 1E and 42^32 = 70.
    tvxtest::ByteWriter w;
    // The layout is 8 clear bytes, then three 4-byte words (seed, spare word, total length), then
    // the scrambled body. The total covers everything: 8 + 12 + 2 = 22.
    w.raw("TvxF0300").u32(0).u32(0xDEADBEEF).i32(22).u8(0x1E).u8(0x70);
    auto s = open_source(w.bytes(), GetParam());
    ASSERT_TRUE(s->file->IsOk());
    EXPECT_EQ(s->progress, 0);
    EXPECT_EQ(s->file->GetMode(), GetParam() ? 0 : 2);
    char out[16] = {};
    // The 16 requested bytes are more than there are: 8 header bytes and 2 body bytes come back.
    // The 12 preamble bytes between them are consumed but not delivered.
    EXPECT_EQ(s->file->Read(out, 1, 16), 10);
    EXPECT_EQ(std::string(out, 10), "TvxF0300AB");
    EXPECT_EQ(s->file->GetFileLength(), 22);
    EXPECT_EQ(s->progress, 22);  // the file's size: 8 + 12 + 2
}

TEST_P(FileModes, TheKeystreamFoldsAtTheModulusAndRunsAcrossBlocks) {
    // Seed 0x29350596 steps to 0xFFFFFFFD, which the modulus 0xFFFFFFFB folds to 2; then come
    // 0x3CA1BF79 and 0x75C0E284. "xyz" (78 79 7A) is stored as 7A 00 FE.
    tvxtest::ByteWriter w;
    // The low byte of each state is the key: 78^02 = 7A, 79^79 = 00 and 7A^84 = FE. Without the
    // fold the first key would be FD and the x would come out wrong.
    w.raw("TvxF0300").u32(0x29350596).u32(0).i32(23).u8(0x7A).u8(0x00).u8(0xFE);
    auto s = open_source(w.bytes(), GetParam());
    char out[11] = {};
    // One item of 11 bytes returns 11, because Read counts bytes and not items as fread does.
    ASSERT_EQ(s->file->Read(out, 11, 1), 11);
    EXPECT_EQ(std::string(out + 8, 3), "xyz");

    // A body longer than several blocks matches the writer's scrambling byte for byte.
    Bytes body = seeded_body(256 * 5 + 13, 7);
    auto t = open_source(tvxtest::world_file(body, with_seed(0xCAFEF00D)), GetParam());
    Bytes all = read_all(*t->file, 100000);
    ASSERT_EQ(all.size(), 8 + body.size());
    EXPECT_EQ(Bytes(all.begin() + 8, all.end()), body);
    EXPECT_EQ(t->progress, int32_t(20 + body.size()));
}

TEST_P(FileModes, ReadingInPiecesGivesTheSameBytesAsOneRead) {
    Bytes body = seeded_body(3000, 11);
    Bytes file = tvxtest::world_file(body, with_seed(99, "0240"));
    auto whole = open_source(file, GetParam());
    Bytes expected = read_all(*whole->file, 1 << 20);
    ASSERT_EQ(expected.size(), 8 + body.size());
    EXPECT_EQ(std::string(expected.begin(), expected.begin() + 8), "TvxF0240");
    // Pieces of 7 make the second read straddle the header and the body, since the header has 8
    // bytes. Pieces of 1 divide the 3008 delivered bytes evenly, so the closing read returns 0 and
    // must leave progress alone.
    for (int32_t piece : {1, 7, 300}) {
        auto s = open_source(file, GetParam());
        EXPECT_EQ(read_all(*s->file, piece), expected) << "piece " << piece;
        EXPECT_EQ(s->progress, int32_t(file.size())) << "piece " << piece;
    }
}

TEST_P(FileModes, ProgressCountsDeliveredBytesAndThePreambleOnce) {
    Bytes body = seeded_body(600, 3);
    auto s = open_source(tvxtest::world_file(body), GetParam());
    uint8_t b[8];
    // This read stops exactly at the end of the header, so the preamble has not been consumed yet
    // and progress is 8, not 20.
    ASSERT_EQ(s->file->Read(b, 4, 2), 8);
    EXPECT_EQ(s->progress, 8);
    ASSERT_EQ(s->file->Read(b, 1, 1), 1);
    EXPECT_EQ(b[0], body[0]);
    // A whole block has been fetched, but only the bytes handed out count.
    EXPECT_EQ(s->progress, 8 + 12 + 1);
}

TEST_P(FileModes, AHeaderOnlyFileCountsThePreambleOnce) {
    auto s = open_source(tvxtest::world_file({}, {}), GetParam());  // preamble, empty body
    // Here even the preamble is missing. Progress still becomes 20, because the 12 bytes are
    // counted as a fixed amount once the preamble step has run, whether or not they arrived.
    auto h = open_source(Bytes{'T', 'v', 'x', 'F', '0', '3', '0', '0'}, GetParam());
    for (auto* src : {s.get(), h.get()}) {
        char out[8];
        ASSERT_EQ(src->file->Read(out, 1, 8), 8);
        EXPECT_EQ(src->file->Read(out, 1, 1), 0);
        EXPECT_EQ(src->progress, 20);
        // Later reads must not run the preamble again.
        EXPECT_EQ(src->file->Read(out, 1, 4), 0);
        EXPECT_EQ(src->file->Read(out, 1, 4), 0);
        EXPECT_EQ(src->progress, 20);
    }
    // The length comes from the preamble's third word, not from counting bytes, so the file
    // without a preamble reports 0.
    EXPECT_EQ(s->file->GetFileLength(), 20);
    EXPECT_EQ(h->file->GetFileLength(), 0);
}

TEST_P(FileModes, APreambleWordThatArrivesOnlyInPartReadsAsZero) {
    // Seed and spare word complete, the total length cut after two of its bytes (0x10 0x27).
    tvxtest::ByteWriter w;
    w.raw("TvxF0300").u32(5).u32(6).u8(0x10).u8(0x27);
    auto s = open_source(w.bytes(), GetParam());
    char out[16];
    EXPECT_EQ(s->file->Read(out, 1, 16), 8);
    // The two bytes that arrived are the low half of the word and would give 0x2710, or 10000, if
    // they were kept. An incomplete word counts as 0 instead, while progress still takes the full
    // 12 bytes.
    EXPECT_EQ(s->file->GetFileLength(), 0);
    EXPECT_EQ(s->progress, 20);
}

TEST_P(FileModes, ATruncatedBodyEndsTheRead) {
    Bytes body = seeded_body(1000, 5);
    auto s = open_source(tvxtest::world_file(body, truncated_at(20 + 517)), GetParam());
    // 525 bytes in pieces of 64 are eight full reads and a last one of 13, which ends the loop.
    Bytes all = read_all(*s->file, 64);
    ASSERT_EQ(all.size(), 8 + 517u);
    EXPECT_EQ(Bytes(all.begin() + 8, all.end()), Bytes(body.begin(), body.begin() + 517));
}

INSTANTIATE_TEST_SUITE_P(DiskAndPipe, FileModes, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Disk" : "Pipe"; });

TEST(File, ConstructionFailsForOtherModesAndBadPaths) {
    tvxtest::TempFile temp(tvxtest::world_file(Bytes{1, 2, 3}));
    // The path pointers belong to temp, so temp has to outlive this table.
    struct Case { const char* path; const char* mode; bool ok; } cases[] = {
        {temp.path(), "rb", true},   {temp.path(), "r", false},  {temp.path(), "wb", false},
        {temp.path(), "rb+", false}, {temp.path(), nullptr, false}, {nullptr, "rb", false},
        {"", "rb", false},           {"/nonexistent/dir/world.tvx", "rb", false},
    };
    for (const auto& c : cases) {
        int32_t progress = 77;
        CTvx_File f(c.path, c.mode, 8, &progress);
        EXPECT_EQ(f.IsOk(), c.ok) << (c.path ? c.path : "(null)") << " " << (c.mode ? c.mode : "(null)");
        // The counter is reset and the mode is set even when opening fails, so a caller has to ask
        // IsOk to learn of the failure.
        EXPECT_EQ(progress, 0);
        EXPECT_EQ(f.GetMode(), 0);
        if (!c.ok) {
            char b[4];
            EXPECT_EQ(f.Read(b, 1, 4), 0);
        }
    }
}

TEST(File, PipeModeNeedsAPipeAndWorksWithoutAProgressCounter) {
    int32_t progress = 77;
    CTvx_File none(static_cast<CTvx_Stream*>(nullptr), 8, &progress);
    EXPECT_FALSE(none.IsOk());
    EXPECT_EQ(progress, 0);
    EXPECT_EQ(none.GetMode(), 2);
    char b[4];
    EXPECT_EQ(none.Read(b, 1, 4), 0);

    CTvx_Stream pipe;
    tvxtest::feed_pipe(pipe, tvxtest::world_file(Bytes{'h', 'i'}));
    CTvx_File f(&pipe, 8, nullptr);
    ASSERT_TRUE(f.IsOk());
    char out[10];
    ASSERT_EQ(f.Read(out, 5, 2), 10);
    EXPECT_EQ(std::string(out + 8, 2), "hi");
}

TEST(File, ReadsOfNothingDeliverNothing) {
    CTvx_Stream pipe;
    tvxtest::feed_pipe(pipe, tvxtest::world_file(Bytes{1, 2}));
    int32_t progress = 0;
    CTvx_File f(&pipe, 8, &progress);
    char out[4];
    EXPECT_EQ(f.Read(out, 0, 4), 0);
    EXPECT_EQ(f.Read(out, 4, 0), 0);
    EXPECT_EQ(f.Read(out, -1, 4), 0);
    EXPECT_EQ(f.Read(nullptr, 1, 4), 0);
    EXPECT_EQ(progress, 0);
    // The refused reads took nothing from the pipe, so the first four header bytes are still to
    // come.
    EXPECT_EQ(f.Read(out, 1, 4), 4);
}

TEST(File, VersionIsKeptForTheLoader) {
    CTvx_Stream pipe;
    // The pipe is empty and not marked as ended, so neither construction nor the version calls may
    // wait for data.
    CTvx_File f(&pipe, 8, nullptr);
    EXPECT_EQ(f.GetVersion(), 0u);
    f.SetVersion(0x30303330);
    EXPECT_EQ(f.GetVersion(), 0x30303330u);
}

TEST(FileThreads, PipeModeWaitsForADownloadOnAnotherThread) {
    Bytes body = seeded_body(2000, 21);
    Bytes file = tvxtest::world_file(body, with_seed(4242));
    CTvx_Stream pipe;
    std::thread writer([&] {
        // Pieces that split the header and the preamble words.
        for (size_t i = 0; i < file.size(); i += 3 + i % 250) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            size_t n = std::min<size_t>(3 + i % 250, file.size() - i);
            pipe.WriteBuffer(reinterpret_cast<const char*>(file.data() + i), int32_t(n));
        }
        // The last read asks for 300 bytes but 208 remain, so the reader needs the end mark to
        // return a short count instead of waiting.
        pipe.SetEof(true);
    });
    int32_t progress = 0;
    CTvx_File f(&pipe, 8, &progress);
    Bytes all = read_all(f, 300);
    // Joined before the first ASSERT, which returns from the test on failure. Destroying a thread
    // that is still joinable would terminate the process.
    writer.join();
    ASSERT_EQ(all.size(), 8 + body.size());
    EXPECT_EQ(Bytes(all.begin() + 8, all.end()), body);
    EXPECT_EQ(progress, int32_t(file.size()));
}
