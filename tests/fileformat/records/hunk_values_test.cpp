// Reading n values that grow with the data: whatever count a decompressing view is asked for, the
// array holds only the values that arrived, and the admission asked before each piece can stop it.
#include "fileformat/Limits.h"
#include "fileformat/records/HunkFile.h"
#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/Encoders.h"
#include "support/fileformat/MemoryReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvxtest;

// Ten words 0 .. 9 behind an LZ view: a view with no size, which bounds no count.
Bytes lz_words(int n) {
    ByteWriter w;
    for (int i = 0; i < n; ++i) w.i32(i);
    return lz_encode(w.bytes());
}

TEST(HunkFileValues, GrowOnlyToTheValuesThatArriveWhateverTheCount) {
    struct Case {
        const char* label;
        int64_t asked;
        bool all;
        size_t kept;
    };
    const Case cases[] = {
        {"Fewer", 4, true, 4},
        {"Exactly", 10, true, 10},
        {"HalfABillion", 500000000, false, 10},
        {"Negative", -1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MemoryReader m(lz_words(10));
        CTvx_HunkFile view(&m.hunk, char(1));
        std::vector<int32_t> out;
        uint64_t admitted = 0;
        EXPECT_EQ(view.GetValues(out, c.asked, [&](uint64_t bytes) {
            admitted += bytes;
            return true;
        }), c.all);
        ASSERT_EQ(out.size(), c.kept);
        for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], int32_t(i));
        // Memory is asked for a piece at a time: never more than one piece past what came.
        EXPECT_LE(admitted, uint64_t(c.kept) * 4 + uint64_t(tvx::limits::kHunkValuePiece));
        EXPECT_LE(out.capacity() * 4, uint64_t(c.kept) * 4 + uint64_t(tvx::limits::kHunkValuePiece));
    }
}

TEST(HunkFileValues, ARefusedPieceStopsTheReadAndKeepsTheEarlierPieces) {
    // Bytes of three pieces and a half; the third piece is refused.
    const int64_t piece = tvx::limits::kHunkValuePiece;
    ByteWriter w;
    for (int64_t i = 0; i < piece * 7 / 2; ++i) w.u8(uint8_t(i));
    SizedRecord r(w.bytes());
    std::vector<uint8_t> out;
    int asked = 0;
    EXPECT_FALSE(r.record.GetValues(out, piece * 7 / 2, [&](uint64_t bytes) {
        EXPECT_LE(bytes, uint64_t(piece));
        return ++asked < 3;
    }));
    EXPECT_EQ(asked, 3);
    ASSERT_EQ(out.size(), size_t(piece * 2));
    EXPECT_EQ(out.back(), uint8_t(piece * 2 - 1));
    EXPECT_EQ(r.record.IsError(), 0);
}

}  // namespace
