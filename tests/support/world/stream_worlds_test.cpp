// The front end's writer layers: the plan of a stream's writes, and world streams whose clear
// header carries the magic and version asked for.
#include "support/world/StreamWorlds.h"
#include "support/fileformat/WritePlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tvxtest::plan_writes;
using Sizes = std::vector<size_t>;

// Checks how a stream's length is cut into write sizes, and that the world builders put the
// requested magic and version in the first eight bytes.
TEST(WritePlan, CutsTheStreamIntoTheSizesInTurn) {
    struct Case {
        const char* label;
        size_t total;
        Sizes sizes;
        Sizes plan;
    };
    // Sizes are used in order, the last one repeats, and the final write is cut to what remains:
    // 10 bytes with {1, 4} give 1, 4, 4 and 1. A size of 0 still writes one byte, so the plan
    // advances.
    const Case cases[] = {
        {"Whole", 10, {}, {10}},
        {"Nothing", 0, {3}, {}},
        {"LastRepeated", 10, {3}, {3, 3, 3, 1}},
        {"InTurn", 10, {1, 4}, {1, 4, 4, 1}},
        {"ZeroCountsAsOne", 3, {0}, {1, 1, 1}},
        {"LargerThanTheStream", 5, {100, 2}, {5}},
        {"ExactEnd", 8, {4, 4}, {4, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(plan_writes(c.total, c.sizes), c.plan) << c.label;
}

TEST(StreamWorlds, TheClearHeaderIsTheMagicAndVersionAskedFor) {
    // Needs at least eight bytes, since the end iterator is not checked against the size.
    const auto head = [](const tvxtest::Bytes& b) { return std::string(b.begin(), b.begin() + 8); };
    EXPECT_EQ(head(tvxtest::scene_stream_world()), "TvxF0500");
    EXPECT_EQ(head(tvxtest::scene_stream_world("RIFF", "1000")), "RIFF1000");
    EXPECT_EQ(head(tvxtest::version1_stream_world()), "TvxF0100");
    const tvxtest::Bytes bare = tvxtest::bare_header("TvxF", "0941");
    EXPECT_EQ(std::string(bare.begin(), bare.end()), "TvxF0941");
    EXPECT_GT(tvxtest::scene_stream_world().size(), 8u + 12u) << "a preamble and a body follow";
}

}  // namespace
