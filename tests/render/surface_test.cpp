// Drawing surfaces without an X server: the surface list, clip arithmetic, filled rectangles,
// lines short and long, surfaces drawn onto surfaces (and onto themselves), pixels in and out,
// and the order in which fonts are asked for, seen through the font-name hook.
#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/Config.h"
#include "render/surface/FontQuery.h"
#include "support/render/SurfacePicture.h"
#include "support/TestNames.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr uint32_t kInk = 0xFF102030u;  // setcolor(0x10, 0x20, 0x30)

using tvxtest::Picture;

Picture picture(const SWsurface* s) { return tvxtest::surface_picture(s, kInk); }
Picture blank(int32_t width, int32_t height) { return tvxtest::blank_picture(width, height); }

// A surface list with one surface and an inked context on it.
struct Canvas {
    SWsurfaces surfaces{nullptr};
    SWsurface* surface;
    SWgraphics* g;
    Canvas(int32_t width, int32_t height) : surface(surfaces.addsurface(width, height)), g(surface->getgraphics()) {
        g->setcolor(0x10, 0x20, 0x30);
    }
};

std::vector<unsigned char> bytes_of(const std::vector<uint32_t>& words) {
    std::vector<unsigned char> out(words.size() * 4);
    std::memcpy(out.data(), words.data(), out.size());
    return out;
}

// ---- the surface list ----

struct SizeCase {
    const char* label;
    int32_t width, height;
    bool made;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.label; }

class SurfaceSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SurfaceSizes, AreCheckedIn64Bits) {
    const SizeCase& c = GetParam();
    SWsurfaces surfaces(nullptr);
    SWsurface* s = surfaces.addsurface(c.width, c.height);
    ASSERT_EQ(s != nullptr, c.made);
    EXPECT_EQ(surfaces.getnumelements(), c.made ? 1 : 0);
    if (!s) return;
    EXPECT_EQ(s->getwidth(), c.width);
    EXPECT_EQ(s->getheight(), c.height);
    EXPECT_EQ(s->getdisplay(), nullptr);
    EXPECT_FALSE(s->hastransparentcolor());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SurfaceSizes,
    ::testing::Values(SizeCase{"ordinary", 7, 5, true}, SizeCase{"empty width", 0, 5, true},
                      SizeCase{"empty height", 5, 0, true}, SizeCase{"negative width", -1, 5, false},
                      SizeCase{"negative height", 5, -1, false}, SizeCase{"at the cap", 4096, 4096, true},
                      SizeCase{"one beyond the cap", (1 << 24) + 1, 1, false},
                      // 2^32 pixels wrap to 0 in 32 bits.
                      SizeCase{"wrapping product", 65536, 65536, false}, SizeCase{"largest", kMax, kMax, false},
                      SizeCase{"most negative", kMin, kMin, false}),
    tvxtest::NameByLabel());

TEST(Surfaces, IdsCountFromZeroAndOnlyMadeSurfacesTakeOne) {
    SWsurfaces surfaces(nullptr);
    SWsurface* a = surfaces.addsurface(2, 2);
    ASSERT_EQ(surfaces.addsurface(-1, 2), nullptr);
    SWsurface* b = surfaces.addsurface(3, 1);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getid(), 0u);
    EXPECT_EQ(b->getid(), 1u);
    EXPECT_EQ(a->getsurfaces(), &surfaces);
    EXPECT_EQ(surfaces.getsurface(0), a);
    EXPECT_EQ(surfaces.getsurface(1), b);
    EXPECT_EQ(surfaces.getsurface(2), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a->getpixels()[i], 0u);

    surfaces.deletesurface(a);
    surfaces.deletesurface(nullptr);
    EXPECT_EQ(surfaces.getsurface(0), nullptr);
    EXPECT_EQ(surfaces.getnumelements(), 1);
    EXPECT_EQ(surfaces.addsurface(1, 1)->getid(), 2u);

    // A surface of another list stays where it is.
    SWsurfaces other(nullptr);
    SWsurface* foreign = other.addsurface(1, 1);
    surfaces.deletesurface(foreign);
    EXPECT_EQ(other.getsurface(0), foreign);
}

TEST(Surfaces, ASurfaceTakesItsDisplayFromTheSourceWhenMade) {
    static int marker;
    static _XDisplay* current = nullptr;
    int asked = 0;
    SWsurfaces surfaces([&asked]() -> _XDisplay* {
        ++asked;
        return current;
    });
    current = reinterpret_cast<_XDisplay*>(&marker);
    SWsurface* first = surfaces.addsurface(1, 1);
    current = nullptr;
    SWsurface* second = surfaces.addsurface(1, 1);
    EXPECT_EQ(first->getdisplay(), reinterpret_cast<_XDisplay*>(&marker));
    EXPECT_EQ(first->getgraphics()->getdisplay(), reinterpret_cast<_XDisplay*>(&marker));
    EXPECT_EQ(second->getdisplay(), nullptr);
    // Asked once per surface made, at the time it is made.
    EXPECT_EQ(asked, 2);
}

TEST(Surfaces, ContextsStartWithTheirDefaultsAndGoWithTheirSurface) {
    SWsurfaces surfaces(nullptr);
    SWsurface* s = surfaces.addsurface(6, 4);
    SWgraphics* g = s->getgraphics();
    SWgraphics* h = s->getgraphics();
    EXPECT_EQ(g->getsurface(), s);
    EXPECT_EQ(g->getcliptop(), 0);
    EXPECT_EQ(g->getclipleft(), 0);
    EXPECT_EQ(g->getclipbottom(), 4);
    EXPECT_EQ(g->getclipright(), 6);
    EXPECT_EQ(g->getcolor(), 0xFF000000u);
    EXPECT_STREQ(g->getfamily(), "Helvetica");
    EXPECT_EQ(g->getsize(), 11);
    EXPECT_EQ(g->getstyle(), 0);
    EXPECT_FALSE(g->getfontloaded());
    EXPECT_TRUE(g->getfontchanged());
    EXPECT_EQ(s->getgraphicslist()->getnumelements(), 2);

    s->deletegraphics(g);
    s->deletegraphics(nullptr);
    EXPECT_EQ(s->getgraphicslist()->getnumelements(), 1);
    EXPECT_EQ(s->getgraphicslist()->getfirst(), h);
    // The remaining context goes with the surface (the sanitizer run sees a leak otherwise).
    surfaces.deletesurface(s);
}

TEST(Surfaces, AContextWithoutASurfaceDoesNothing) {
    SWgraphics g(nullptr);
    g.setcolor(1, 2, 3);
    g.setclip(0, 0, 5, 5);
    g.cliprect(1, 1, 2, 2);
    g.setfont("fixed", 2, 13);
    g.drawfilledrectangle(0, 0, 5, 5);
    g.drawline(0, 0, 5, 5);
    g.drawtext(0, 0, "text");
    EXPECT_EQ(g.getcolor(), 0xFF000000u);
    EXPECT_EQ(g.getclipright(), 0);
    EXPECT_STREQ(g.getfamily(), "Helvetica");
}

TEST(Surfaces, ColourWordsAreOpaqueRgb) {
    Canvas c(1, 1);
    c.g->setcolor(0x12, 0x34, 0x56);
    EXPECT_EQ(c.g->getcolor(), 0xFF123456u);
    EXPECT_EQ(c.g->getred(), 0x12);
    EXPECT_EQ(c.g->getgreen(), 0x34);
    EXPECT_EQ(c.g->getblue(), 0x56);
    c.g->settextcolor(0xFF, 0, 0x01);
    EXPECT_EQ(c.g->getcolor(), 0xFFFF0001u);
}

// ---- clip ----

struct ClipCase {
    const char* label;
    int32_t w, h;  // the surface
    std::vector<std::vector<int32_t>> steps;  // {x, y, w, h} for setclip, with a leading 1 for cliprect
    int32_t top, left, bottom, right;
};
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.label; }

class Clip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(Clip, IsCutToTheSurfaceAndStaysOrdered) {
    const ClipCase& c = GetParam();
    Canvas canvas(c.w, c.h);
    for (const auto& s : c.steps) {
        if (s.size() == 5)
            canvas.g->cliprect(s[1], s[2], s[3], s[4]);
        else
            canvas.g->setclip(s[0], s[1], s[2], s[3]);
    }
    EXPECT_EQ(canvas.g->getcliptop(), c.top);
    EXPECT_EQ(canvas.g->getclipleft(), c.left);
    EXPECT_EQ(canvas.g->getclipbottom(), c.bottom);
    EXPECT_EQ(canvas.g->getclipright(), c.right);

    // Filling everything touches exactly the clip.
    canvas.g->drawfilledrectangle(kMin, kMin, kMax, kMax);
    const Picture got = picture(canvas.surface);
    for (int32_t y = 0; y < c.h; ++y)
        for (int32_t x = 0; x < c.w; ++x)
            EXPECT_EQ(got[size_t(y)][size_t(x)] == '#', y >= c.top && y < c.bottom && x >= c.left && x < c.right)
                << "pixel " << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Clip,
    ::testing::Values(
        ClipCase{"whole surface", 10, 10, {}, 0, 0, 10, 10},
        ClipCase{"set beyond every edge", 10, 10, {{-5, -5, 20, 20}}, 0, 0, 10, 10},
        // Worked: the intersection with (20, 20)-(25, 25) is empty and stays so at the corner.
        ClipCase{"empty intersection", 10, 10, {{-5, -5, 20, 20}, {1, 20, 20, 5, 5}}, 10, 10, 10, 10},
        ClipCase{"inner rectangle", 10, 8, {{1, 2, 3, 4}}, 2, 1, 6, 4},
        ClipCase{"intersected twice", 10, 8, {{1, 1, 6, 6}, {1, 3, 0, 10, 3}, {1, 0, 2, 5, 10}}, 2, 3, 3, 5},
        ClipCase{"negative size", 10, 10, {{2, 3, -10, -10}}, 3, 2, -7, -8},
        // x + w is 2^32 - 2 in 64 bits (and -2 in 32): cut to the surface.
        ClipCase{"sum beyond 32 bits", 10, 10, {{kMax, kMax, kMax, kMax}}, kMax, kMax, 10, 10},
        ClipCase{"sum of largest size from zero", 10, 10, {{0, 0, kMax, kMax}}, 0, 0, 10, 10},
        // x + w is -2^32 in 64 bits (0 in 32): kept at the most negative clip edge.
        ClipCase{"sum below 32 bits", 10, 10, {{kMin, kMin, kMin, kMin}}, 0, 0, kMin, kMin},
        ClipCase{"intersected with a sum below 32 bits", 10, 10, {{1, kMin, kMin, -1, -1}}, kMin, kMin, kMin, kMin},
        ClipCase{"intersected with a sum beyond 32 bits", 10, 10, {{1, kMax, 5, kMax, 1}}, 5, 10, 6, 10}),
    tvxtest::NameByLabel());

// ---- filled rectangles and lines ----

enum class Figure { kRectangle, kLine };
struct FigureCase {
    const char* label;
    Figure figure;
    std::vector<int32_t> clip;  // setclip arguments, or none
    int32_t x0, y0, x1, y1;
    Picture expected;  // also gives the surface's size
};
void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.label; }

class Figures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(Figures, SetThePixelsOfTheRuleInsideTheClip) {
    const FigureCase& c = GetParam();
    Canvas canvas(int32_t(c.expected[0].size()), int32_t(c.expected.size()));
    if (!c.clip.empty()) canvas.g->setclip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    if (c.figure == Figure::kRectangle)
        canvas.g->drawfilledrectangle(c.x0, c.y0, c.x1, c.y1);
    else
        canvas.g->drawline(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(picture(canvas.surface), c.expected);
}

// Two corners, not a size: x0 <= x < x1 and y0 <= y < y1.
constexpr Figure R = Figure::kRectangle;
INSTANTIATE_TEST_SUITE_P(
    Rectangles, Figures,
    ::testing::Values(
        FigureCase{"inner", R, {}, 1, 1, 4, 3, {"......", ".###..", ".###..", "......"}},
        FigureCase{"no width", R, {}, 2, 2, 2, 5, {"......", "......", "......", "......"}},
        FigureCase{"corners swapped", R, {}, 4, 3, 1, 1, {"......", "......", "......", "......"}},
        FigureCase{"beyond the top left", R, {}, -5, -5, 3, 2, {"###...", "###...", "......", "......"}},
        FigureCase{"everything", R, {}, kMin, kMin, kMax, kMax, {"######", "######", "######", "######"}},
        FigureCase{"clipped", R, {2, 1, 3, 2}, kMin, kMin, kMax, kMax, {"......", "..###.", "..###.", "......"}},
        FigureCase{"crossing the clip", R, {2, 1, 3, 2}, 0, 0, 3, 4, {"......", "..#...", "..#...", "......"}},
        FigureCase{"far outside", R, {}, kMax - 1, 0, kMax, 4, {"......", "......", "......", "......"}}),
    tvxtest::NameByLabel());

constexpr Figure L = Figure::kLine;
// Worked by hand from L = sqrt(dx^2 + dy^2) + 0.5 and the point (x0 + dx t / L, y0 + dy t / L)
// truncated toward zero for t = 0, 0.5, ... below L.
INSTANTIATE_TEST_SUITE_P(
    Lines, Figures,
    ::testing::Values(
        // L = 3.5: x = 0, 0, 0, 1, 1, 2, 2; the end point is not drawn.
        FigureCase{"three to the right", L, {}, 0, 0, 3, 0, {"###.....", "........", "........", "........"}},
        // x = 3, 2.57, 2.14, 1.71, 1.29, 0.86, 0.43: truncation reaches the end point.
        FigureCase{"three to the left", L, {}, 3, 0, 0, 0, {"####....", "........", "........", "........"}},
        // L = 4.74: x = y = 0.63 t for t up to 4.5, at most 2.85.
        FigureCase{"diagonal", L, {}, 0, 0, 3, 3, {"#.......", ".#......", "..#.....", "........"}},
        // x = -2 + 0.89 t: -1.56 and -1.11 are left of the surface, -0.67 and -0.22 truncate to 0.
        FigureCase{"from the left of the surface", L, {}, -2, 1, 2, 1, {"........", "##......", "........", "........"}},
        // L = 0.5: the one sample t = 0.
        FigureCase{"a point", L, {}, 5, 2, 5, 2, {"........", "........", ".....#..", "........"}},
        // L = 8.5: x = 0.94 t reaches every column, three of them inside the clip.
        FigureCase{"crossing the clip", L, {2, 1, 3, 3}, 0, 3, 8, 3, {"........", "........", "........", "..###..."}},
        FigureCase{"beside the clip", L, {2, 1, 3, 2}, 0, 3, 8, 3, {"........", "........", "........", "........"}},
        FigureCase{"far outside", L, {}, 100, 100, 200, 300, {"........", "........", "........", "........"}},
        // dx = 2^32 - 1 (-1 in 32 bits): L = 2^32 and x = -2^31 + t exactly; near x = 0 the
        // single-precision t moves in steps of 256, so only x = 0 is met on the surface.
        FigureCase{"longest horizontal", L, {}, kMin, 0, kMax, 0, {"#.......", "........", "........", "........"}},
        FigureCase{"longest vertical beside", L, {}, 9, kMin, 9, kMax, {"........", "........", "........", "........"}}),
    tvxtest::NameByLabel());

TEST(LineLong, CrossingDiagonalSetsExactlyTheDiagonal) {
    // x and y are the same sum for every sample; each step is 0.35 pixel and single precision
    // keeps 1/16 pixel near 10^6, so every diagonal pixel is met.
    Canvas canvas(8, 8);
    canvas.g->drawline(-1000000, -1000000, 1000000, 1000000);
    Picture expected = blank(8, 8);
    for (size_t i = 0; i < 8; ++i) expected[i][i] = '#';
    EXPECT_EQ(picture(canvas.surface), expected);
}

TEST(LineLong, ExtremeDiagonalsStayOnTheDiagonal) {
    Canvas canvas(8, 8);
    canvas.g->drawline(kMin, kMin, kMax, kMax);
    canvas.g->drawline(kMax, kMax, kMin, kMin);
    const Picture got = picture(canvas.surface);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            if (x != y) {
                EXPECT_EQ(got[size_t(y)][size_t(x)], '.') << "pixel " << x << ", " << y;
            }
}

// A line of the rule: L = sqrt(dx^2 + dy^2) + 0.5 in single precision, and the sample at t set
// when it lies inside the rectangle.
struct RuleLine {
    int32_t x0, y0;
    int64_t dx, dy;
    float length;
    RuleLine(int32_t ax, int32_t ay, int32_t bx, int32_t by)
        : x0(ax), y0(ay), dx(int64_t(bx) - ax), dy(int64_t(by) - ay),
          length(float(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)) + 0.5)) {}
    void plot(Picture& out, float t, int64_t left, int64_t top, int64_t right, int64_t bottom) const {
        const int64_t x = int64_t(float(x0) + float(dx) * t / length);
        const int64_t y = int64_t(float(y0) + float(dy) * t / length);
        if (x >= left && x < right && y >= top && y < bottom) out[size_t(y)][size_t(x)] = '#';
    }
};

// The rule as written: t starts at 0 and grows by 0.5 in single precision while below L, every
// sample tested against the clip. For lines shorter than 2^24 this is the drawn line exactly, so
// cutting the samples to the clip must lose and add nothing.
Picture reference_line(int32_t w, int32_t h, int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t x0,
                       int32_t y0, int32_t x1, int32_t y1) {
    Picture out = blank(w, h);
    const RuleLine line(x0, y0, x1, y1);
    for (float t = 0.0f; t < line.length; t += 0.5f) line.plot(out, t, left, top, right, bottom);
    return out;
}

TEST(LineLong, SamplesCutToTheClipMatchEverySample) {
    std::mt19937 random(27);
    const auto coordinate = [&](int32_t range) { return std::uniform_int_distribution<int32_t>(-range, range)(random); };
    for (int i = 0; i < 3000; ++i) {
        const int32_t range = i < 2950 ? 40 : i < 2990 ? 5000 : 1 << 20;
        Canvas canvas(16, 12);
        const int32_t cx = coordinate(4) + 4, cy = coordinate(3) + 3;
        const int32_t cw = coordinate(6) + 8, ch = coordinate(5) + 6;
        canvas.g->setclip(cx, cy, cw, ch);
        const int32_t x0 = coordinate(range) + 8, y0 = coordinate(range) + 6;
        const int32_t x1 = coordinate(range) + 8, y1 = coordinate(range) + 6;
        canvas.g->drawline(x0, y0, x1, y1);
        ASSERT_EQ(picture(canvas.surface),
                  reference_line(16, 12, canvas.g->getcliptop(), canvas.g->getclipleft(), canvas.g->getclipbottom(),
                                 canvas.g->getclipright(), x0, y0, x1, y1))
            << "line " << x0 << ", " << y0 << " to " << x1 << ", " << y1 << " in clip " << cx << ", " << cy << ", "
            << cw << ", " << ch;
    }
}

// Far beyond 2^24 the samples drift from the exact line by up to a few thousand pixels. The
// reference visits every sample whose exact point lies within a margin of 2^-10 of the
// coordinates (hundreds of times the drift) around the surface, along the longer axis.
Picture wide_reference_line(int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Picture out = blank(w, h);
    const RuleLine line(x0, y0, x1, y1);
    const bool along_x = std::llabs(line.dx) >= std::llabs(line.dy);
    const double a0 = along_x ? x0 : y0, d = double(along_x ? line.dx : line.dy), extent = along_x ? w : h;
    const double margin = (std::fabs(a0) + std::fabs(d)) / 1024.0 + 64.0;
    const double t1 = (-margin - a0) * double(line.length) / d, t2 = (extent + margin - a0) * double(line.length) / d;
    const int64_t first = std::max<int64_t>(0, int64_t(2.0 * std::min(t1, t2)));
    const int64_t last = int64_t(2.0 * std::max(t1, t2)) + 1;
    for (int64_t k = first; k <= last; ++k) {
        const float t = float(double(k) / 2.0);
        if (!(t < line.length)) break;
        line.plot(out, t, 0, 0, w, h);
    }
    return out;
}

TEST(LineLong, FarLinesCutToTheSurfaceMatchAWideSearch) {
    std::mt19937 random(2027);
    // Near 2^31 a sample lands only on every 128th or 256th pixel, so most of those lines miss a
    // small surface; from 2^26 away samples are 4 to 8 pixels apart and more lines meet it.
    int32_t range = kMax;
    const auto far = [&] { return std::uniform_int_distribution<int32_t>(-range, range)(random); };
    const auto inside = [&](int32_t size) { return std::uniform_int_distribution<int32_t>(1, size - 2)(random); };
    int crossing = 0;
    for (int i = 0; i < 24; ++i) {
        // From far away to a point inside the surface, or on through it to the far side.
        range = i % 3 == 0 ? kMax : 1 << 26;
        const int32_t x0 = far(), y0 = far(), cx = inside(24), cy = inside(16);
        int32_t x1 = cx, y1 = cy;
        if (i % 2 == 0) x1 = cx - (x0 - cx) / 7, y1 = cy - (y0 - cy) / 7;
        Canvas canvas(24, 16);
        canvas.g->drawline(x0, y0, x1, y1);
        const Picture expected = wide_reference_line(24, 16, x0, y0, x1, y1);
        ASSERT_EQ(picture(canvas.surface), expected) << "line " << x0 << ", " << y0 << " to " << x1 << ", " << y1;
        crossing += expected != blank(24, 16);
    }
    // Most lines meet the surface, so the comparison is not one of empty pictures.
    EXPECT_GE(crossing, 12);
}

// ---- surfaces onto surfaces ----

// Surfaces whose pixels are written as rows of letters: 'a' + n is 0xFF000000 + n, 'K' the
// transparent key 0x00ABCDEF, '.' is 0.
constexpr uint32_t kKey = 0x00ABCDEFu;
std::vector<uint32_t> words_of(const Picture& rows) {
    std::vector<uint32_t> out;
    for (const std::string& row : rows)
        for (char ch : row) out.push_back(ch == '.' ? 0u : ch == 'K' ? kKey : 0xFF000000u + uint32_t(ch - 'a'));
    return out;
}
Picture letters(const SWsurface* s) {
    return tvxtest::surface_picture(
        s, [](uint32_t p) { return p == 0 ? '.' : p == kKey ? 'K' : char('a' + (p - 0xFF000000u)); });
}
void fill(SWsurface* s, const Picture& rows) {
    const std::vector<unsigned char> bytes = bytes_of(words_of(rows));
    s->acquire(bytes.data(), bytes.size());
}

struct BlitCase {
    const char* label;
    Picture destination;
    Picture source;  // empty: the destination draws itself
    std::vector<int32_t> clip;
    int32_t x, y;
    Picture expected;
};
void PrintTo(const BlitCase& c, std::ostream* os) { *os << c.label; }

class DrawSurface : public ::testing::TestWithParam<BlitCase> {};

TEST_P(DrawSurface, CopiesInsideTheClip) {
    const BlitCase& c = GetParam();
    SWsurfaces surfaces(nullptr);
    SWsurface* to = surfaces.addsurface(int32_t(c.destination[0].size()), int32_t(c.destination.size()));
    fill(to, c.destination);
    SWsurface* from = to;
    if (!c.source.empty()) {
        from = surfaces.addsurface(int32_t(c.source[0].size()), int32_t(c.source.size()));
        fill(from, c.source);
    }
    SWgraphics* g = to->getgraphics();
    if (!c.clip.empty()) g->setclip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    g->drawsurface(c.x, c.y, from);
    EXPECT_EQ(letters(to), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawSurface,
    ::testing::Values(
        BlitCase{"whole spans", {"....", "....", "...."}, {"ab", "cd"}, {}, 1, 1, {"....", ".ab.", ".cd."}},
        BlitCase{"cut at the surface", {"....", "....", "...."}, {"abc", "def"}, {}, -1, 2, {"....", "....", "bc.."}},
        BlitCase{"cut at the clip", {"....", "....", "...."}, {"abc", "def"}, {1, 0, 2, 3}, 0, 0,
                 {".bc.", ".ef.", "...."}},
        // The last row starts with an alpha-0 pixel: that is the key, and those pixels are skipped.
        BlitCase{"transparent key", {"zzz", "zzz"}, {"aK", "Kb"}, {}, 1, 0, {"zaz", "zzb"}},
        BlitCase{"beyond 32 bits", {"..", ".."}, {"ab", "cd"}, {}, kMax - 1, kMax - 1, {"..", ".."}},
        BlitCase{"below 32 bits", {"..", ".."}, {"ab", "cd"}, {}, kMin, kMin, {"..", ".."}},
        BlitCase{"onto itself to the right", {"abcd"}, {}, {}, 1, 0, {"aabc"}},
        BlitCase{"onto itself to the left", {"abcd"}, {}, {}, -1, 0, {"bcdd"}},
        BlitCase{"onto itself downwards", {"ab", "cd", "ef"}, {}, {}, 0, 1, {"ab", "ab", "cd"}},
        BlitCase{"onto itself upwards", {"ab", "cd", "ef"}, {}, {}, 0, -1, {"cd", "ef", "ef"}},
        BlitCase{"onto itself diagonally", {"abc", "def", "ghi"}, {}, {}, 1, 1, {"abc", "dab", "gde"}},
        // Pixels equal to the key keep what is under them, also when the source is the target.
        BlitCase{"onto itself to the right with a key", {"aKcd"}, {}, {}, 1, 0, {"aacc"}},
        BlitCase{"onto itself to the left with a key", {"abKd"}, {}, {}, -1, 0, {"bbdd"}},
        BlitCase{"onto itself downwards with a key", {"aK", "Kd", "ef"}, {}, {}, 0, 1, {"aK", "ad", "ed"}}),
    tvxtest::NameByLabel());

TEST(DrawSurface, NoSourceDrawsNothing) {
    Canvas canvas(2, 2);
    canvas.g->drawsurface(0, 0, nullptr);
    EXPECT_EQ(picture(canvas.surface), blank(2, 2));
}

// ---- pixels in and out ----

TEST(Acquire, TakesWholePicturesAndFindsTheKeyFromTheLastRowUp) {
    SWsurfaces surfaces(nullptr);
    SWsurface* s = surfaces.addsurface(3, 2);
    // Row 0 holds an alpha-0 pixel too, but row 1 is searched first, left to right.
    std::vector<uint32_t> words{0xFF000001u, 0x00000002u, 0xFF000003u, 0xFF000004u, 0x00112233u, 0x00445566u};
    std::vector<unsigned char> bytes = bytes_of(words);
    s->acquire(bytes.data(), bytes.size());
    EXPECT_EQ(std::vector<uint32_t>(s->getpixels(), s->getpixels() + 6), words);
    ASSERT_TRUE(s->hastransparentcolor());
    EXPECT_EQ(s->gettransparentcolor(), 0x00112233u);

    // A short source is refused whole: pixels and key stay.
    const std::vector<unsigned char> other = bytes_of({1, 2, 3, 4, 5, 6});
    s->acquire(other.data(), other.size() - 1);
    s->acquire(nullptr, 1000);
    s->acquire(static_cast<CTvx_Texture*>(nullptr), 0, 0);
    EXPECT_EQ(std::vector<uint32_t>(s->getpixels(), s->getpixels() + 6), words);
    EXPECT_EQ(s->gettransparentcolor(), 0x00112233u);

    // A longer source gives its first width x height words; an opaque picture has no key.
    const std::vector<unsigned char> opaque =
        bytes_of({0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u, 0xFF000006u, 0u});
    s->acquire(opaque.data(), opaque.size());
    EXPECT_EQ(s->getpixels()[5], 0xFF000006u);
    EXPECT_FALSE(s->hastransparentcolor());

    // The key is only the first one met: row 0's alpha-0 pixel when row 1 has none.
    words[4] = words[5] = 0xFF000000u;
    bytes = bytes_of(words);
    s->acquire(bytes.data(), bytes.size());
    ASSERT_TRUE(s->hastransparentcolor());
    EXPECT_EQ(s->gettransparentcolor(), 0x00000002u);
}

TEST(Acquire, AnEmptySurfaceTakesNothing) {
    SWsurfaces surfaces(nullptr);
    SWsurface* s = surfaces.addsurface(0, 4);
    const unsigned char byte = 0;
    s->acquire(&byte, 0);
    EXPECT_FALSE(s->hastransparentcolor());
}

TEST(Acquire, EmptySurfacesOfTheLargestSideAreQuick) {
    // No row of an empty surface is visited, however many it has.
    SWsurfaces surfaces(nullptr);
    for (SWsurface* s : {surfaces.addsurface(0, kMax), surfaces.addsurface(kMax, 0)}) {
        ASSERT_NE(s, nullptr);
        const std::vector<unsigned char> bytes = bytes_of({0x00123456u});
        s->acquire(bytes.data(), bytes.size());
        EXPECT_FALSE(s->hastransparentcolor());
        std::vector<uint32_t> out(4, 0xEEu);
        s->render(reinterpret_cast<unsigned char*>(out.data()), 0, 0, 0, 0, false, false);
        s->render(reinterpret_cast<unsigned char*>(out.data()), 1, 4, 0, 0, 0, 0, false, false);
        EXPECT_EQ(out, (std::vector<uint32_t>{0xEE, 0xEE, 0xEE, 0xEE}));
        SWgraphics* g = s->getgraphics();
        g->drawfilledrectangle(kMin, kMin, kMax, kMax);
        g->drawline(kMin, kMin, kMax, kMax);
        g->drawsurface(0, 0, s);
    }
}

TEST(Render, TheWholeSurfaceForm) {
    SWsurfaces surfaces(nullptr);
    SWsurface* s = surfaces.addsurface(4, 2);
    const std::vector<uint32_t> words{1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<unsigned char> bytes = bytes_of(words);
    s->acquire(bytes.data(), bytes.size());
    std::vector<uint32_t> out(9, 0xEEu);
    s->render(reinterpret_cast<unsigned char*>(out.data()), 0, 0, 0, 0, false, false);
    EXPECT_EQ(out, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 0xEE}));
    s->render(nullptr, 0, 0, 0, 0, false, false);
}

struct RowsCase {
    const char* label;
    int32_t destination_width, rows;
    std::vector<uint32_t> expected;  // the destination_width x rows buffer (at least 1 word), then two guards
};
void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.label; }

class RenderRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(RenderRows, CopiesWhatFitsAndWritesNothingBeyond) {
    const RowsCase& c = GetParam();
    SWsurfaces surfaces(nullptr);
    SWsurface* s = surfaces.addsurface(3, 2);  // rows 1 2 3 / 4 5 6
    const std::vector<unsigned char> bytes = bytes_of({1, 2, 3, 4, 5, 6});
    s->acquire(bytes.data(), bytes.size());
    std::vector<uint32_t> out(c.expected.size(), 0xEEu);
    s->render(reinterpret_cast<unsigned char*>(out.data()), c.destination_width, c.rows, 7, 7, 7, 7, true, true);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(s->getheight(), 2);
}

constexpr uint32_t E = 0xEEu;
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRows,
    ::testing::Values(RowsCase{"exact", 3, 2, {1, 2, 3, 4, 5, 6, E, E}},
                      RowsCase{"wider and taller", 4, 3, {1, 2, 3, E, 4, 5, 6, E, E, E, E, E, E, E}},
                      RowsCase{"narrower", 2, 2, {1, 2, 4, 5, E, E}}, RowsCase{"fewer rows", 3, 1, {1, 2, 3, E, E}},
                      RowsCase{"narrower and taller", 2, 3, {1, 2, 4, 5, E, E, E, E}},
                      RowsCase{"no width", 0, 2, {E, E, E}}, RowsCase{"negative width", -3, 2, {E, E, E}},
                      RowsCase{"no rows", 3, 0, {E, E, E}}, RowsCase{"negative rows", 3, -1, {E, E, E}}),
    tvxtest::NameByLabel());

// ---- fonts ----

TEST(SetFont, KeepsTheFamilyBoundedWithItsFirstLetterLowered) {
    Canvas c(1, 1);
    c.g->setfont("Courier", 6, 20);
    EXPECT_STREQ(c.g->getfamily(), "courier");
    EXPECT_EQ(c.g->getstyle(), 6);
    EXPECT_EQ(c.g->getsize(), 20);
    EXPECT_TRUE(c.g->getfontchanged());

    c.g->setfont(nullptr, 0, 11);
    EXPECT_STREQ(c.g->getfamily(), "");

    const std::string long_name = "N" + std::string(300, 'x');
    c.g->setfont(long_name.c_str(), 0, 11);
    EXPECT_EQ(std::string(c.g->getfamily()), "n" + std::string(tvx::render::kFamilyChars - 1, 'x'));
}

// Records every name asked and finds no font.
struct FontNames {
    static std::vector<std::string>& asked() {
        static std::vector<std::string> names;
        return names;
    }
    static XFontStruct* none(Display*, const char* name) {
        asked().push_back(name);
        return nullptr;
    }
    tvx::render::FontQuery previous;
    FontNames() : previous(tvx::render::SetFontQuery(&none)) { asked().clear(); }
    ~FontNames() { tvx::render::SetFontQuery(previous); }
};

// A display that is never used: with the hook in place, a failed load asks the server nothing.
_XDisplay* unused_display() {
    static int marker;
    return reinterpret_cast<_XDisplay*>(&marker);
}

std::vector<std::string> names(const std::string& family, const char* weight, const char* slant, int first) {
    std::vector<std::string> out;
    for (int size = first; size < first + 11; ++size)
        out.push_back("-*-" + family + "-" + weight + "-" + slant + "-*-*-" + std::to_string(size) + "-*-*-*-*-*-*");
    return out;
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct FontCase {
    const char* label;
    const char* family;
    unsigned char style;
    int16_t size;
    std::vector<std::string> expected;
    const char* after = "times";  // the family once no font was found
};
void PrintTo(const FontCase& c, std::ostream* os) { *os << c.label; }

class FontLoading : public ::testing::TestWithParam<FontCase> {};

TEST_P(FontLoading, AsksElevenSizesOfTheFamilyThenOfTimes) {
    const FontCase& c = GetParam();
    FontNames hook;
    SWsurfaces surfaces(&unused_display);
    SWsurface* s = surfaces.addsurface(4, 4);
    SWgraphics* g = s->getgraphics();
    g->setcolor(0x10, 0x20, 0x30);
    g->setfont(c.family, c.style, c.size);
    g->drawtext(0, 3, "text");
    EXPECT_EQ(FontNames::asked(), c.expected);
    EXPECT_FALSE(g->getfontloaded());
    EXPECT_FALSE(g->getfontchanged());
    EXPECT_STREQ(g->getfamily(), c.after);
    EXPECT_EQ(picture(s), blank(4, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FontLoading,
    ::testing::Values(
        FontCase{"plain", "Helvetica", 0, 11, names("helvetica", "medium", "r", 11) + names("times", "medium", "r", 11)},
        FontCase{"bold", "fixed", 2, 13, names("fixed", "bold", "r", 13) + names("times", "bold", "r", 13)},
        FontCase{"oblique", "fixed", 4, 13, names("fixed", "medium", "o", 13) + names("times", "medium", "o", 13)},
        FontCase{"bold oblique", "fixed", 0xFF, 13, names("fixed", "bold", "o", 13) + names("times", "bold", "o", 13)},
        FontCase{"large sizes start at 34", "Helvetica", 0, 50,
                 names("helvetica", "medium", "r", 34) + names("times", "medium", "r", 34)},
        FontCase{"size 34", "Helvetica", 0, 34, names("helvetica", "medium", "r", 34) + names("times", "medium", "r", 34)},
        FontCase{"negative size", "Helvetica", 0, -5,
                 names("helvetica", "medium", "r", -5) + names("times", "medium", "r", -5)},
        FontCase{"times itself", "Times", 0, 12, names("times", "medium", "r", 12)},
        FontCase{"times in capitals", "TIMES", 0, 12, names("tIMES", "medium", "r", 12), "tIMES"},
        FontCase{"no family", nullptr, 0, 12, names("", "medium", "r", 12) + names("times", "medium", "r", 12)}),
    tvxtest::NameByLabel());

TEST(FontLoadingRetry, AFailedLoadIsTriedAgainAtTheNextTextAndAChangeIsSeen) {
    FontNames hook;
    SWsurfaces surfaces(&unused_display);
    SWgraphics* g = surfaces.addsurface(4, 4)->getgraphics();
    g->drawtext(0, 3, "a");
    EXPECT_EQ(FontNames::asked().size(), 22u);
    FontNames::asked().clear();
    // The family is "times" now; the next text asks for it again.
    g->drawtext(0, 3, "a");
    EXPECT_EQ(FontNames::asked(), names("times", "medium", "r", 11));
    // No font is loaded, so even the same font counts as a change.
    g->setfont("times", 0, 11);
    EXPECT_TRUE(g->getfontchanged());
}

TEST(FontLoadingRetry, NothingIsAskedWithoutADisplayOrAText) {
    FontNames hook;
    SWsurfaces surfaces(nullptr);
    SWgraphics* g = surfaces.addsurface(4, 4)->getgraphics();
    g->drawtext(0, 3, "a");
    EXPECT_TRUE(FontNames::asked().empty());
    EXPECT_FALSE(g->getfontchanged());

    SWsurfaces with_display(&unused_display);
    with_display.addsurface(4, 4)->getgraphics()->drawtext(0, 3, nullptr);
    EXPECT_TRUE(FontNames::asked().empty());
}

}  // namespace
