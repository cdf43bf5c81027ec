// The drawing-surface natives' work on surfaces without Java: sizes, coordinate sums that would
// overflow, array bounds, and the pixels of lines and rectangles worked out from the drawing rules
// (a line sets the pixels it passes, its start always, even at length 0; a filled rectangle
// covers x0 <= x < x1, y0 <= y < y1).
#include "plugin/java/SurfaceDrawing.h"

#include "plugin/Limits.h"
#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using namespace tvx::plugin;

namespace {

// The bytes run alpha, red, green, blue: 0xFF is full alpha, then 0x0A = 10, 0x14 = 20 and 0x1E =
// 30, the colour SetUp selects.
constexpr uint32_t kInk = 0xFF0A141Eu;  // colour (10, 20, 30)

class SurfaceDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // The 12 x 10 size is built into the tests: the picture strings are 12 characters wide,
        // and the polyline test clears 12 * 10 = 120 pixels.
        surface = surfaces.addsurface(12, 10);
        ASSERT_NE(surface, nullptr);
        g = surface->getgraphics();
        ASSERT_NE(g, nullptr);
        SetColor(*g, 10, 20, 30);
    }

    // The surface as rows of '#' (ink) and '.' (untouched).
    std::vector<std::string> picture() const {
        // Pixels are stored row by row, so (x, y) is at y * width + x; on this surface (5, 5) is
        // index 65.
        std::vector<std::string> rows;
        for (int32_t y = 0; y < surface->getheight(); ++y) {
            std::string row;
            for (int32_t x = 0; x < surface->getwidth(); ++x) {
                const uint32_t p = surface->getpixels()[y * surface->getwidth() + x];
                // A pixel of some third value becomes '?', so a wrong colour fails the comparison
                // instead of passing for ink or for an untouched pixel.
                row += p == kInk ? '#' : p == 0 ? '.' : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Sized from the surface, so a test only has to overwrite the rows it expects to change.
    std::vector<std::string> blank() const {
        return std::vector<std::string>(size_t(surface->getheight()), std::string(size_t(surface->getwidth()), '.'));
    }

    SWsurfaces surfaces{nullptr};
    SWsurface* surface = nullptr;
    SWgraphics* g = nullptr;
};

TEST(SurfaceLimits, JavaMakesSurfacesOfOneToTheLargestSideOnly) {
    struct Case {
        int32_t w, h;
        bool allowed;
    };
    // The limit holds for each side by itself: 4096 x 4096 is allowed, while 4097 x 1 is not,
    // though it has far fewer pixels.
    const Case cases[] = {{1, 1, true},       {4096, 4096, true}, {4096, 1, true}, {0, 5, false},
                          {5, 0, false},      {4097, 1, false},   {1, 4097, false}, {-1, 10, false},
                          {INT_MAX, 1, false}, {INT_MIN, INT_MIN, false}};
    for (const Case& c : cases) EXPECT_EQ(SurfaceSizeAllowed(c.w, c.h), c.allowed) << c.w << " x " << c.h;
    EXPECT_EQ(kMaxJavaSurfaceSide, 4096);
}

TEST(SurfaceLimits, CoordinateSumsClampInsteadOfOverflowing) {
    struct Case {
        int32_t start, extent, end;
    };
    // Only a sum that leaves the 32-bit range is clamped. 2000000000 twice is 4000000000, above
    // INT_MAX, so it ends there; INT_MIN + INT_MAX is -1, which fits and must come back exactly.
    const Case cases[] = {
        {10, 0, 10},          {-5, 10, 5},          {INT_MAX, 1, INT_MAX},           {INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN, -1, INT_MIN}, {INT_MIN, INT_MIN, INT_MIN}, {INT_MIN, INT_MAX, -1}, {2000000000, 2000000000, INT_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(ClampedEnd(c.start, c.extent), c.end) << c.start << " + " << c.extent;
}

TEST_F(SurfaceDrawing, ARectangleIsFourLinesRoundIt) {
    // The outline reaches x + w and y + h themselves: columns 2 to 6 and rows 3 to 8, so a 4 x 5
    // rectangle is drawn 5 pixels wide and 6 high.
    DrawRect(*g, 2, 3, 4, 5);
    const std::vector<std::string> want = {
        "............", "............", "............", "..#####.....", "..#...#.....",
        "..#...#.....", "..#...#.....", "..#...#.....", "..#####.....", "............",
    };
    EXPECT_EQ(picture(), want);
}

TEST_F(SurfaceDrawing, ARectangleOfNoSizeDrawsFourLinesOfLengthZero) {
    // The four lines start at the same point and set only their start, which leaves a single pixel
    // at column 5 of row 5.
    DrawRect(*g, 5, 5, 0, 0);
    std::vector<std::string> want = blank();
    want[5] = ".....#......";
    EXPECT_EQ(picture(), want);
    // At (10, 10), below the last row, nothing shows.
    DrawRect(*g, 10, 10, 0, 0);
    EXPECT_EQ(picture(), want);
}

TEST_F(SurfaceDrawing, FillRectCoversItsCornersUpToTheFarOnes) {
    // Columns 1 to 3 and rows 2 to 3 are filled. The far corner (4, 4) stays out, unlike in
    // DrawRect, whose outline includes it.
    FillRect(*g, 1, 2, 3, 2);
    std::vector<std::string> want = blank();
    want[2] = ".###........";
    want[3] = ".###........";
    EXPECT_EQ(picture(), want);
}

TEST_F(SurfaceDrawing, HostileCoordinatesDrawOnlyWhatLiesOnTheSurface) {
    struct Case {
        const char* what;
        int32_t x, y, w, h;
    };
    // Rectangles that lie wholly off the surface, with sums past the 32-bit range.
    const Case off[] = {
        {"right of everything", INT_MAX - 1, 0, 10, 10},
        {"left, reaching past the minimum", INT_MIN, INT_MIN, -10, -10},
        {"huge and negative size", 100, 100, INT_MIN, INT_MIN},
        {"far below", 0, INT_MAX, INT_MAX, INT_MAX},
    };
    // With INT_MIN sizes at (100, 100) the far edge is 100 + INT_MIN = -2147483548, so the fill
    // has no x with x0 <= x < x1, and the outline runs along row 100 and column 100, past the
    // surface.
    for (const Case& c : off) {
        FillRect(*g, c.x, c.y, c.w, c.h);
        DrawRect(*g, c.x, c.y, c.w, c.h);
        ClipRect(*g, c.x, c.y, c.w, c.h);
        EXPECT_EQ(picture(), blank()) << c.what;
        // ClipRect has just narrowed the clip to an area off the surface. Unless the full clip is
        // put back, the later cases would stay blank whatever they drew, and the row fill after
        // the loop would fail.
        SetClip(*g, 0, 0, 12, 10);
    }
    // A rectangle from far left to far right fills whole rows.
    FillRect(*g, INT_MIN, 1, INT_MAX, 1);
    EXPECT_EQ(picture()[1], "............");  // INT_MIN + INT_MAX = -1: ends left of the surface
    // -10 + INT_MAX is 2147483637, which fits, so the span covers columns 0 to 11 of row 1.
    FillRect(*g, -10, 1, INT_MAX, 1);
    EXPECT_EQ(picture()[1], "############");
    // The distance from INT_MIN to INT_MAX is 4294967295, more than an int32_t holds. No picture
    // is compared after these two calls; they only have to return.
    DrawLine(*g, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    DrawPolyline(*g, std::vector<int32_t>{INT_MIN, INT_MAX, 0}, std::vector<int32_t>{INT_MAX, INT_MIN, 0}, 3);
}

TEST_F(SurfaceDrawing, PolylinesJoinThePointsAndStopAtTheShorterArray) {
    // The fourth x has no y to go with it, so at most three points can be used.
    const std::vector<int32_t> xs = {1, 5, 5, 9};
    const std::vector<int32_t> ys = {1, 1, 4};
    struct Case {
        const char* what;
        int32_t n;
        std::vector<std::string> rows;  // rows 0 to 4 only
    };
    // A line leaves out its end pixel. From (1, 1) to (5, 1) it sets columns 1 to 4; column 5
    // appears only when a third point starts another line there, and that line in turn stops at
    // row 3, short of (5, 4).
    const Case cases[] = {
        {"one point draws nothing",
         1,
         {"............", "............", "............", "............", "............"}},
        {"no points", 0, {"............", "............", "............", "............", "............"}},
        {"a negative count", -7, {"............", "............", "............", "............", "............"}},
        {"two points: one line", 2, {"............", ".####.......", "............", "............", "............"}},
        {"three points: two lines",
         3,
         {"............", ".#####......", ".....#......", ".....#......", "............"}},
        {"a count past both arrays stops at the shorter",
         100,
         {"............", ".#####......", ".....#......", ".....#......", "............"}},
    };
    for (const Case& c : cases) {
        // Wipes the 12 x 10 pixels, since the cases share one surface and ink from an earlier one
        // would show in the next.
        std::fill(surface->getpixels(), surface->getpixels() + 120, 0u);
        DrawPolyline(*g, xs, ys, c.n);
        const std::vector<std::string> got = picture();
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 5), c.rows) << c.what;
    }
}

TEST_F(SurfaceDrawing, ContentIsTakenOnlyFromAnArrayThatCoversTheSurface) {
    SWsurface* small = surfaces.addsurface(4, 2);
    ASSERT_NE(small, nullptr);
    std::vector<int32_t> pixels(8);
    // Distinct values from 0xFF000001 to 0xFF000008 make a shifted or swapped pixel visible in the
    // comparison.
    for (int32_t i = 0; i < 8; ++i) pixels[size_t(i)] = int32_t(0xFF000000u | uint32_t(i + 1));

    std::vector<int32_t> shorter(pixels.begin(), pixels.begin() + 7);
    // Seven values for 4 x 2 = 8 pixels are refused as a whole: the surface reads back as zeros,
    // with no partial copy.
    EXPECT_FALSE(SetSurfaceContent(*small, shorter));
    std::vector<int32_t> got;
    GetSurfaceContent(*small, got);
    EXPECT_EQ(got, std::vector<int32_t>(8, 0));

    EXPECT_TRUE(SetSurfaceContent(*small, pixels));
    GetSurfaceContent(*small, got);
    EXPECT_EQ(got, pixels);

    // Of twelve values the first eight are used and the rest ignored, and reading back still gives
    // exactly eight.
    std::vector<int32_t> longer(12, int32_t(0xFF00FF00u));
    EXPECT_TRUE(SetSurfaceContent(*small, longer));
    GetSurfaceContent(*small, got);
    EXPECT_EQ(got, std::vector<int32_t>(8, int32_t(0xFF00FF00u)));

    EXPECT_FALSE(SetSurfaceContent(*small, {}));
}

TEST_F(SurfaceDrawing, ColourChannelsKeepTheirLowEightBits) {
    // 266 and 542 exceed 10 and 30 by multiples of 256, so their low bytes give the same ink as
    // SetUp's colour.
    SetColor(*g, 256 + 10, -236, 30 + 512);  // -236 is 20 modulo 256
    EXPECT_EQ(g->getcolor(), kInk);
}

TEST_F(SurfaceDrawing, FontStyleAndSizeAreCutAndANullFamilyChangesNothing) {
    // The low byte of 0x102 is 2, and 65549 cut to its low 16 bits is 13.
    SetFont(*g, "fixed", 0x102, 65536 + 13);
    EXPECT_STREQ(g->getfamily(), "fixed");
    EXPECT_EQ(g->getstyle(), 2);
    EXPECT_EQ(g->getsize(), 13);
    // The null family drops the call as a whole, so the size of 20 is not taken either.
    SetFont(*g, nullptr, 4, 20);
    EXPECT_STREQ(g->getfamily(), "fixed");
    EXPECT_EQ(g->getsize(), 13);
}

TEST_F(SurfaceDrawing, ASurfaceDrawsIntoAnother) {
    SWsurface* source = surfaces.addsurface(2, 1);
    ASSERT_NE(source, nullptr);
    const std::vector<int32_t> two = {int32_t(kInk), int32_t(kInk)};
    ASSERT_TRUE(SetSurfaceContent(*source, two));
    // The 2 x 1 source just fits into the bottom right corner, at columns 10 and 11 of the last
    // row.
    DrawSurface(*g, 10, 9, *source);
    // INT_MAX plus the source's width would overflow; this copy must leave the picture as it is.
    DrawSurface(*g, INT_MAX, INT_MIN, *source);
    std::vector<std::string> want = blank();
    want[9] = "..........##";
    EXPECT_EQ(picture(), want);
}

}  // namespace
