// The polygon filler's fill rules, depth test, change masks and clamping, on a 64 x 64 software
// device whose filler writes one constant colour; expected pictures are worked out by hand from
// the rules (rows from trunc(Ytop + 0.5), spans from trunc(x + 0.5), top rows and left columns
// exclusive, bottom rows and right columns inclusive).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "support/render/FillerRig.h"

using tvxtest::FillerRig;

namespace {

std::vector<std::string> picture(std::initializer_list<const char*> rows) {
    return std::vector<std::string>(rows.begin(), rows.end());
}

struct CoverageCase {
    const char* name;
    float v[6];
    std::vector<std::string> expected;
};

void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }

class FillRules : public ::testing::TestWithParam<CoverageCase> {};

TEST_P(FillRules, CoverageMatchesTheRulesForEveryRotationOfTheCorners) {
    const CoverageCase& c = GetParam();
    for (int rot = 0; rot < 3; ++rot) {
        SCOPED_TRACE(rot);
        FillerRig rig;
        const int a = rot, b = (rot + 1) % 3, d = (rot + 2) % 3;
        EXPECT_TRUE(rig.draw(c.v[2 * a], c.v[2 * a + 1], c.v[2 * b], c.v[2 * b + 1], c.v[2 * d], c.v[2 * d + 1]));
        const int32_t rows = int32_t(c.expected.size()), cols = int32_t(c.expected[0].size());
        EXPECT_EQ(rig.coverage(rows, cols), c.expected);
        int32_t expected_count = 0;
        for (const std::string& line : c.expected)
            for (char ch : line) expected_count += ch == '#';
        EXPECT_EQ(rig.covered(), expected_count);  // nothing outside the picture
    }
}

INSTANTIATE_TEST_SUITE_P(
    Triangles, FillRules,
    ::testing::Values(
        // Right triangle on integer corners: the hypotenuse x = 12 - y passes through pixel
        // centres, which count as inside on the right.
        CoverageCase{"integer",
                     {2, 2, 10, 2, 2, 10},
                     picture({"............", "............", "..########..", "..#######...", "..######....",
                              "..#####.....", "..####......", "..###.......", "..##........", "..#.........",
                              "............"})},
        // Corners on pixel centres: the top row (centre on Ytop) and the left column (centre on
        // the left edge) stay out, the bottom row and the right edge's centres are in.
        CoverageCase{"centres",
                     {4.5f, 1.5f, 12.5f, 9.5f, 4.5f, 9.5f},
                     picture({"..............", "..............", ".....#........", ".....##.......",
                              ".....###......", ".....####.....", ".....#####....", ".....######...",
                              ".....#######..", ".....########.", "..............", ".............."})},
        // The middle corner on the left: the long edge is the right edge (parity 0), and the
        // short edges take over from each other at the middle row.
        CoverageCase{"middle-left",
                     {10, 2, 10, 10, 2, 6},
                     picture({"............", "............", ".........#..", ".......###..", ".....#####..",
                              "...#######..", "...#######..", ".....#####..", ".......###..", ".........#..",
                              "............"})},
        // The middle corner on the right (parity 1): the long edge x = 2 is the left edge, whose
        // column 2 (centre 2.5) is in on every row; the right end rises by 2 a row to x = 9 at
        // rows 5 and 6 (centres 5.5 and 6.5) and falls back.
        CoverageCase{"middle-right",
                     {2, 2, 10, 6, 2, 10},
                     picture({"............", "............", "..#.........", "..###.......", "..#####.....",
                              "..#######...", "..#######...", "..#####.....", "..###.......", "..#.........",
                              "............"})}),
    [](const ::testing::TestParamInfo<CoverageCase>& i) {
        std::string n = i.param.name;
        for (char& ch : n)
            if (ch == '-') ch = '_';
        return n;
    });

TEST(PolyFiller, OtherWindingSliversAndDegenerateTrianglesDrawNothing) {
    struct Case {
        const char* name;
        float v[6];
    };
    const Case cases[] = {
        {"reversed winding", {2, 2, 2, 10, 10, 2}},
        {"between two row centres", {2, 2.625f, 10, 2.625f, 2, 3.375f}},
        {"between two column centres", {2.625f, 2, 3.375f, 2, 2.625f, 10}},
        {"zero area", {2, 2, 6, 6, 10, 10}},
        {"one point", {5, 5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillerRig rig;
        rig.clear_masks();
        EXPECT_FALSE(rig.draw(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]));
        EXPECT_EQ(rig.covered(), 0);
        for (int32_t r = 0; r < 64; ++r) EXPECT_EQ(rig.mask(r), 0u) << r;
    }
}

TEST(PolyFiller, ARunDrawsWhatItsTrianglesDrawOneByOne) {
    // Two triangles at different depths that overlap, a missing entry between them: the run leaves
    // the same pixels and depths as drawing each triangle by itself, in the same order.
    FillerRig one, run;
    uint32_t first[9], second[9];
    one.set_vertex(0, 2, 2, 500);
    one.set_vertex(1, 30, 2, 500);
    one.set_vertex(2, 2, 30, 500);
    std::copy(std::begin(one.vertices), std::end(one.vertices), first);
    one.set_vertex(0, 10, 10, 900);
    one.set_vertex(1, 40, 12, 700);
    one.set_vertex(2, 12, 40, 800);
    std::copy(std::begin(one.vertices), std::end(one.vertices), second);
    one.target = one.device.GetFillTarget();
    ASSERT_TRUE(one.filler.Render(first));
    ASSERT_TRUE(one.filler.Render(second));

    run.target = run.device.GetFillTarget();
    const uint32_t* none[] = {first};
    run.filler.RenderRun(none, 0, 3);
    EXPECT_EQ(run.covered(), 0);
    const uint32_t* triangles[] = {first, nullptr, second};
    run.filler.RenderRun(triangles, 3, 3);
    EXPECT_GT(run.covered(), 28 * 29 / 2);
    EXPECT_EQ(run.coverage(64, 64), one.coverage(64, 64));
    for (int32_t r = 0; r < 64; ++r)
        for (int32_t c = 0; c < 64; ++c) ASSERT_EQ(run.depth(c, r), one.depth(c, r)) << c << "," << r;
}

TEST(PolyFiller, DepthStepsInIntegersFromTheTruncatedStart) {
    // Z = 100 + 3X: the start at a pixel centre is 3s + 101.5, truncated to 3s + 101, and each
    // pixel adds trunc(3) = 3, so pixel (c, r) holds 3c + 101.
    FillerRig rig;
    rig.set_vertex(0, 0, 0, 100);
    rig.set_vertex(1, 16, 0, 148);
    rig.set_vertex(2, 0, 16, 100);
    ASSERT_TRUE(rig.draw());
    int32_t checked = 0;
    for (int32_t r = 0; r < 16; ++r)
        for (int32_t c = 0; c < 16; ++c)
            if (rig.pixel(c, r) == FillerRig::kColour) {
                EXPECT_EQ(rig.depth(c, r), 3 * c + 101) << c << "," << r;
                ++checked;
            } else {
                EXPECT_EQ(rig.depth(c, r), 0);
            }
    EXPECT_EQ(checked, 16 * 17 / 2);
}

TEST(PolyFiller, DepthModesFollowTheTransparentAndIgnoreFlags) {
    FillerRig rig;
    auto big = [&](float z, uint32_t colour) {
        rig.constant.Init(colour);
        return rig.draw(0, 0, 128, 0, 0, 128, z);
    };
    ASSERT_TRUE(big(1000, FillerRig::kColour));
    EXPECT_EQ(rig.depth(10, 10), 1000);
    // Farther (smaller) depth is hidden behind it; equal depth is hidden too.
    big(500, 0x111111);
    big(1000, 0x222222);
    EXPECT_EQ(rig.pixel(10, 10), FillerRig::kColour);
    // Transparent: drawn where nearer, depth untouched, so a second one at the same place draws.
    rig.filler.SetTransparent(true);
    rig.filler.Init();
    EXPECT_EQ(rig.filler.GetDepthMode(), CTvx_ZBufferCheck::kTest);
    big(2000, 0x333333);
    EXPECT_EQ(rig.pixel(10, 10), 0x333333u);
    EXPECT_EQ(rig.depth(10, 10), 1000);
    big(2000, 0x444444);
    EXPECT_EQ(rig.pixel(10, 10), 0x444444u);
    // Ignoring depth wins over transparency: drawn although farther, depth untouched.
    rig.filler.SetIgnoreZ(true);
    rig.filler.Init();
    EXPECT_EQ(rig.filler.GetDepthMode(), CTvx_ZBufferCheck::kIgnore);
    big(10, 0x555555);
    EXPECT_EQ(rig.pixel(10, 10), 0x555555u);
    EXPECT_EQ(rig.depth(10, 10), 1000);
    rig.filler.SetIgnoreZ(false);
    rig.filler.SetTransparent(false);
    EXPECT_EQ(rig.filler.GetDepthMode(), CTvx_ZBufferCheck::kTestUpdate);
}

TEST(PolyFiller, ChunkMasksMarkTheTrianglesColumnsOnRowsWithVisiblePixels) {
    FillerRig rig;  // 64 wide: chunks of 8 pixels
    rig.clear_masks();
    // Columns 5..12 are chunks 0 and 1, on rows 2..9.
    ASSERT_TRUE(rig.draw(4.5f, 1.5f, 12.5f, 9.5f, 4.5f, 9.5f));
    for (int32_t r = 0; r < 64; ++r) EXPECT_EQ(rig.mask(r), r >= 2 && r <= 9 ? 0x3u : 0u) << r;
    // The same triangle again, now hidden: no record, no new mark.
    rig.clear_masks();
    rig.constant.Init(0x123456);
    rig.draw(4.5f, 1.5f, 12.5f, 9.5f, 4.5f, 9.5f, 10.0f);
    for (int32_t r = 0; r < 64; ++r) EXPECT_EQ(rig.mask(r), 0u) << r;
    EXPECT_EQ(rig.pixel(5, 9), FillerRig::kColour);
    // The whole width is all 8 chunks.
    rig.draw(-100, -100, 300, -100, -100, 300, 5000.0f);
    EXPECT_EQ(rig.mask(63), 0xFFu);
}

TEST(PolyFiller, GeometryOutsideTheAreaIsClampedToIt) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float v[6];
        int32_t covered;
    };
    const Case cases[] = {
        {"left and above", {-100, -100, -50, -100, -100, -50}, 0},
        {"right and below", {100, 100, 150, 100, 100, 150}, 0},
        {"far beyond int range", {-1e30f, -1e30f, 3e30f, -1e30f, -1e30f, 3e30f}, 64 * 64},
        {"edge through the origin", {-1e30f, -1e30f, 1e30f, -1e30f, -1e30f, 1e30f}, 0},
        {"whole screen", {-1000, -1000, 3000, -1000, -1000, 3000}, 64 * 64},
        // Rows 4..23 keep columns 0..23 - r: 20 + 19 + ... + 1.
        {"left part cut", {-8, 4, 20, 4, -8, 32}, 210},
        // Rows 0..23 keep columns 4..27 - r: 24 + 23 + ... + 1.
        {"top part cut", {4, -8, 36, -8, 4, 24}, 300},
        {"infinite corner", {0, 0, inf, 0, 0, 10}, 0},
        {"NaN corner", {0, 0, nan, 0, 0, 10}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillerRig rig;
        rig.clear_masks();
        rig.draw(c.v[0], c.v[1], c.v[2], c.v[3], c.v[4], c.v[5]);
        EXPECT_EQ(rig.covered(), c.covered);
        for (int32_t r = 0; r < 64; ++r) EXPECT_EQ(rig.mask(r) & ~0xFFu, 0u);
    }
    FillerRig rig;
    rig.draw(-8, 4, 20, 4, -8, 32);
    EXPECT_EQ(rig.coverage(6, 24)[4], "####################....");
    EXPECT_EQ(rig.coverage(6, 24)[5], "###################.....");
}

TEST(PolyFiller, WideRendersTakeFullyFragmentedRows) {
    // Every second pixel of row 1 is hidden: one span of 1,024 visible runs, a record of over
    // 4,000 words; with 2 x 2 supersampling the render line is 4,096 pixels.
    for (const bool supersample : {false, true}) {
        SCOPED_TRACE(supersample);
        FillerRig rig(2048, 4, supersample);
        const int32_t w = rig.device.GetRenderWidth();
        int32_t* depth = rig.device.GetZBPtr() + w;
        for (int32_t x = 0; x < w; ++x) depth[x] = (x & 1) != 0 ? std::numeric_limits<int32_t>::max() : 0;
        ASSERT_TRUE(rig.draw(-10, -10, 3 * float(w), -10, -10, 3 * float(w)));
        for (int32_t x = 0; x < w; ++x) {
            ASSERT_EQ(rig.pixel(x, 1), (x & 1) != 0 ? 0u : FillerRig::kColour) << x;
            ASSERT_EQ(rig.pixel(x, 0), FillerRig::kColour) << x;
        }
    }
}

}  // namespace
