// Sprite masks: the stored monochrome layout, pixel access, colour counting, reduction to fewer
// colours, resizing and the picture records.
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "scene/Limits.h"
#include "scene/sprites/Palette.h"
#include "scene/sprites/SpriteMask.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/SpriteFixtures.h"
#include "support/scene/SpriteRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tvxtest;

namespace {

constexpr CTvx_SColor kBlack{0, 0, 0};
constexpr CTvx_SColor kWhite{255, 255, 255};

std::vector<CTvx_SColor> pixels_of(const CTvx_SpriteMask& m) {
    std::vector<CTvx_SColor> out;
    for (int32_t y = 0; y < m.GetHeight(); ++y)
        for (int32_t x = 0; x < m.GetWidth(); ++x) out.push_back(m.GetPixel(x, y));
    return out;
}

void fill(CTvx_ColorSpriteMask& m, const std::vector<CTvx_SColor>& colours) {
    for (int32_t i = 0; i < int32_t(colours.size()); ++i) m.SetPixel(i % m.GetWidth(), i / m.GetWidth(), colours[size_t(i)]);
}

std::vector<std::string> rows_of(const CTvx_MonochromeSpriteMask& m) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < m.GetHeight(); ++y) {
        std::string r;
        for (int32_t x = 0; x < m.GetWidth(); ++x) r += m.GetBit(x, y) ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

// ---- the monochrome layout ----

struct MonoGeometry {
    int32_t width, height, bytes_per_row, offset, buffer_size;
};

class MonochromeGeometry : public ::testing::TestWithParam<MonoGeometry> {};

TEST_P(MonochromeGeometry, RowsAndSpareByte) {
    const MonoGeometry g = GetParam();
    CTvx_MonochromeSpriteMask m(g.width, g.height);
    EXPECT_EQ(m.GetBytesPerRow(), g.bytes_per_row);
    EXPECT_EQ(m.GetLastColumnOffset(), g.offset);
    EXPECT_EQ(m.GetBufferSize(), g.buffer_size);
    for (int32_t i = 0; i < m.GetBufferSize(); ++i) EXPECT_EQ(m.GetBuffer()[i], 0) << "starts clear";
}

INSTANTIATE_TEST_SUITE_P(Sizes, MonochromeGeometry,
                         ::testing::Values(MonoGeometry{12, 2, 2, 1, 5}, MonoGeometry{16, 1, 2, 0, 3},
                                           MonoGeometry{8, 3, 1, 0, 4}, MonoGeometry{1, 1, 1, 1, 2},
                                           MonoGeometry{9, 2, 2, 1, 5}, MonoGeometry{0, 0, 0, 0, 1},
                                           // Out-of-range sides make an empty mask.
                                           MonoGeometry{-3, 4, 0, 0, 1},
                                           MonoGeometry{tvx::scene::kMaxSpriteSide + 1, 1, 0, 0, 1}),
                         [](const auto& info) {
                             const MonoGeometry& g = info.param;
                             return (g.width < 0 ? "minus" + std::to_string(-g.width) : std::to_string(g.width)) + "x" +
                                    std::to_string(g.height);
                         });

TEST(MonochromeMask, LastColumnSharesItsBitWithTheNextRow) {
    CTvx_MonochromeSpriteMask m(12, 2);
    m.SetBit(11, 0, true);
    EXPECT_EQ(m.GetBuffer()[2], 0x10);
    EXPECT_TRUE(m.GetBit(3, 1)) << "the same bit";
    EXPECT_EQ(m.GetByte(11, 0), 0x10);
    m.SetBit(3, 1, false);
    EXPECT_FALSE(m.GetBit(11, 0));
    m.SetBit(11, 1, true);
    EXPECT_EQ(m.GetBuffer()[4], 0x10) << "the spare byte";
    m.SetByte(0, 1, 0xFF);  // the byte of (0, 1) is byte 2
    EXPECT_TRUE(m.GetBit(11, 0));
    EXPECT_TRUE(m.GetBit(7, 1));
    EXPECT_FALSE(m.GetBit(8, 1)) << "byte 3";

    CTvx_MonochromeSpriteMask wide(16, 1);
    wide.SetBit(15, 0, true);
    EXPECT_EQ(wide.GetBuffer()[1], 0x01);
    EXPECT_EQ(wide.GetBuffer()[2], 0x00);
}

TEST(MonochromeMask, PixelsAreBitsAndTwoColours) {
    CTvx_MonochromeSpriteMask m(3, 1);
    m.SetPixel(0, 0, CTvx_SColor{0, 0, 1});
    m.SetPixel(1, 0, CTvx_SColor{9, 0, 0});
    m.SetPixel(2, 0, kBlack);
    EXPECT_EQ(pixels_of(m), (std::vector<CTvx_SColor>{kWhite, kWhite, kBlack}));
    m.SetPixel(1, 0, kBlack);
    EXPECT_EQ(m.GetPixel(1, 0), kBlack);
    SWlist list;
    EXPECT_EQ(m.IGetColorCount(&list), 2u);
    EXPECT_EQ(list.getnumelements(), 0) << "fills nothing";
    EXPECT_EQ(m.GetColorCount(), 2u);
}

TEST(SpriteMasks, CoordinatesOutsideAreIgnored) {
    const int32_t outside[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {INT32_MIN, INT32_MAX}};
    CTvx_MonochromeSpriteMask mono(4, 3);
    CTvx_ColorSpriteMask colour(4, 3);
    for (const auto& p : outside) {
        mono.SetBit(p[0], p[1], true);
        mono.SetByte(p[0], p[1], 0xFF);
        mono.SetPixel(p[0], p[1], kWhite);
        colour.SetPixel(p[0], p[1], kWhite);
        EXPECT_FALSE(mono.GetBit(p[0], p[1]));
        EXPECT_EQ(mono.GetByte(p[0], p[1]), 0);
        EXPECT_EQ(mono.GetPixel(p[0], p[1]), kBlack);
        EXPECT_EQ(colour.GetPixel(p[0], p[1]), kBlack);
    }
    for (int32_t i = 0; i < mono.GetBufferSize(); ++i) EXPECT_EQ(mono.GetBuffer()[i], 0);
    for (int32_t i = 0; i < colour.GetBufferSize(); ++i) EXPECT_EQ(colour.GetBuffer()[i], 0);
}

// ---- colour pictures ----

TEST(ColourMask, StoresThreeBytesPerPixelRowByRow) {
    CTvx_ColorSpriteMask m(2, 2);
    EXPECT_EQ(m.GetBufferSize(), 12);
    m.SetPixel(1, 1, CTvx_SColor{1, 2, 3});
    EXPECT_EQ(m.GetBuffer()[9], 1);
    EXPECT_EQ(m.GetBuffer()[10], 2);
    EXPECT_EQ(m.GetBuffer()[11], 3);
    EXPECT_EQ(m.GetPixel(1, 1), (CTvx_SColor{1, 2, 3}));
    EXPECT_EQ(m.GetPixel(0, 1), kBlack) << "a new picture is black";

    CTvx_ColorSpriteMask copy(&m);
    m.SetPixel(1, 1, kWhite);
    EXPECT_EQ(copy.GetPixel(1, 1), (CTvx_SColor{1, 2, 3}));
}

TEST(ColourMask, CountsDistinctColoursAndCachesTheCount) {
    CTvx_ColorSpriteMask m(3, 2);
    fill(m, std::vector<CTvx_SColor>(6, CTvx_SColor{5, 6, 7}));
    EXPECT_EQ(m.GetColorCount(), 1u);
    m.SetPixel(2, 1, CTvx_SColor{5, 6, 8});
    EXPECT_EQ(m.GetColorCount(), 1u) << "cached until invalidated";
    m.InvalidateColorCount();
    EXPECT_EQ(m.GetColorCount(), 2u);
    EXPECT_EQ(CTvx_ColorSpriteMask(0, 0).GetColorCount(), 0u);
    // Colours that differ only in one byte, or only in byte order, are distinct.
    CTvx_ColorSpriteMask n(4, 1);
    fill(n, {{1, 2, 3}, {3, 2, 1}, {1, 2, 3}, {1, 2, 4}});
    EXPECT_EQ(n.GetColorCount(), 3u);
}

TEST(ColourMask, CountingFillsAListFirstSeenFirst) {
    const CTvx_SColor a{10, 0, 0}, b{0, 10, 0}, c{0, 0, 10};
    CTvx_ColorSpriteMask m(2, 2);
    fill(m, {a, b, a, c});
    SWlist list;
    EXPECT_EQ(m.IGetColorCount(&list), 3u);
    std::vector<std::pair<CTvx_SColor, uint32_t>> got;
    for (SWlistnode* n = list.getfirst(); n; n = n->next) {
        auto* node = static_cast<ColorCountNode*>(n);
        got.emplace_back(node->color, node->count);
    }
    EXPECT_EQ(got, (std::vector<std::pair<CTvx_SColor, uint32_t>>{{a, 2}, {b, 1}, {c, 1}}));

    // A list that already holds a colour gains the counts; new colours follow it.
    SWlist held;
    held.add(new ColorCountNode(b, 5));
    EXPECT_EQ(m.IGetColorCount(&held), 3u);
    got.clear();
    for (SWlistnode* n = held.getfirst(); n; n = n->next) {
        auto* node = static_cast<ColorCountNode*>(n);
        got.emplace_back(node->color, node->count);
    }
    EXPECT_EQ(got, (std::vector<std::pair<CTvx_SColor, uint32_t>>{{b, 6}, {a, 2}, {c, 1}}));
}

// The two-colour dither. Each case puts a colour in row 0 of a 4 x 4 picture (an even row, whose
// phase starts at 2, so pixels 0..3 show phases 2, 3, 0, 1) and fills the other rows with three
// other colours so that two colours are fewer than the picture has. Pattern N holds bits b3..b0;
// the value at phase i is black when bit b(3 - i) is set.
struct DitherCase {
    const char* label;
    CTvx_SColor colour;
    unsigned pattern;
};

class TwoColourDither : public ::testing::TestWithParam<DitherCase> {};

TEST_P(TwoColourDither, PatternFromTheLevelTables) {
    const DitherCase d = GetParam();
    CTvx_ColorSpriteMask m(4, 4);
    std::vector<CTvx_SColor> colours(16, kBlack);
    for (int i = 0; i < 4; ++i) colours[size_t(i)] = d.colour;
    for (int i = 8; i < 12; ++i) colours[size_t(i)] = kWhite;
    for (int i = 12; i < 16; ++i) colours[size_t(i)] = CTvx_SColor{1, 2, 3};
    fill(m, colours);
    m.ColorQuantize(2);
    for (int32_t x = 0; x < 4; ++x) {
        const unsigned phase = unsigned(2 + x) % 4;
        const uint8_t v = (d.pattern >> (3 - phase)) & 1 ? 0 : 255;
        EXPECT_EQ(m.GetPixel(x, 0), (CTvx_SColor{v, v, v})) << "pixel " << x;
    }
}

// Levels: floor(v * 32 / 255), 255 taken as 31. 71 -> 8, 72 -> 9, 80 -> 10, 96 -> 12, 104 -> 13,
// 112 -> 14.
INSTANTIATE_TEST_SUITE_P(
    Levels, TwoColourDither,
    ::testing::Values(DitherCase{"White", {255, 255, 255}, 0x0}, DitherCase{"Black", {0, 0, 0}, 0xF},
                      DitherCase{"Grey80", {80, 80, 80}, 0xE},          // third 10 -> 2 clears b0
                      DitherCase{"First104", {104, 0, 0}, 0xD},         // first 13 -> 5 clears b1
                      DitherCase{"First96", {96, 0, 0}, 0xF},           // first 12 -> 4 clears nothing
                      DitherCase{"First112", {112, 0, 0}, 0xD},         // first 14 -> 6 clears b1
                      DitherCase{"Second104", {0, 104, 0}, 0xB},        // second 13 -> 5 clears b2
                      DitherCase{"Second96", {0, 96, 0}, 0xF},          // second 12 -> 4
                      DitherCase{"Third104", {0, 0, 104}, 0x6},         // third 13 -> 5 clears b0, b3
                      DitherCase{"Third96", {0, 0, 96}, 0x6},           // third 12 -> 4 clears b0, b3
                      DitherCase{"Third72", {0, 0, 72}, 0xE},           // third 9 -> 1 clears b0
                      DitherCase{"Third71", {0, 0, 71}, 0xF},           // third 8 -> 0
                      DitherCase{"AllThree", {112, 104, 72}, 0x8}),     // b1, b2 and b0 cleared
    [](const auto& info) { return std::string(info.param.label); });

TEST(ColourMask, DitherPhasesRunOnAcrossRows) {
    // 3 x 3, grey 80 (pattern 1110: only phase 3 is white) except white and black in row 1.
    // Row 0 (even) takes phases 2, 3, 0; row 1 (odd) 0, 1, 2; row 2 continues the even counter at
    // 1: phases 1, 2, 3.
    const CTvx_SColor g{80, 80, 80};
    CTvx_ColorSpriteMask m(3, 3);
    fill(m, {g, g, g, g, kWhite, kBlack, g, g, g});
    m.ColorQuantize(2);
    EXPECT_EQ(pixels_of(m), (std::vector<CTvx_SColor>{kBlack, kWhite, kBlack, kBlack, kWhite, kBlack, kBlack,
                                                      kBlack, kWhite}));
    EXPECT_EQ(m.GetColorCount(), 2u) << "recounted after the reduction";
}

TEST(ColourMask, PopularityKeepsTheExchangeSortsOrder) {
    // First seen: D once, B three times, C three times, A five times. The exchange sort gives
    // A, C, B, D (C overtakes B), so D, as near to B as to C, takes C.
    const CTvx_SColor d{50, 50, 0}, b{100, 0, 0}, c{0, 100, 0}, a{0, 0, 200};
    CTvx_ColorSpriteMask m(4, 3);
    fill(m, {d, b, b, b, c, c, c, a, a, a, a, a});
    m.ColorQuantize(3);
    EXPECT_EQ(pixels_of(m), (std::vector<CTvx_SColor>{c, b, b, b, c, c, c, a, a, a, a, a}));
    EXPECT_EQ(m.GetColorCount(), 3u);
}

TEST(ColourMask, PopularityMapsToTheNearestKeptColour) {
    // Counts 5, 3, 3, 1 in first-seen order: the first three stay, the fourth goes to the
    // nearest of them.
    const CTvx_SColor a{0, 0, 0}, b{100, 0, 0}, c{0, 100, 0}, d{90, 10, 0};
    CTvx_ColorSpriteMask m(4, 3);
    fill(m, {a, a, a, a, a, b, b, b, c, c, c, d});
    m.ColorQuantize(3);
    EXPECT_EQ(m.GetPixel(3, 2), b);
    EXPECT_EQ(m.GetPixel(0, 2), c);
    m.ColorQuantize(1);
    EXPECT_EQ(pixels_of(m), std::vector<CTvx_SColor>(12, a));
}

TEST(ColourMask, RequestsThatChangeNothing) {
    const CTvx_SColor a{1, 1, 1}, b{2, 2, 2}, c{3, 3, 3};
    const std::vector<CTvx_SColor> before{a, b, c, a};
    for (uint32_t colours : {0u, 3u, 4u, 1000u}) {
        CTvx_ColorSpriteMask m(2, 2);
        fill(m, before);
        m.ColorQuantize(colours);
        EXPECT_EQ(pixels_of(m), before) << colours;
    }
    CTvx_ColorSpriteMask m(2, 2);
    fill(m, before);
    m.ColorQuantize(static_cast<const CTvx_Palette*>(nullptr));
    CTvx_Palette empty;
    m.ColorQuantize(&empty);
    EXPECT_EQ(pixels_of(m), before);

    CTvx_MonochromeSpriteMask mono(2, 1);
    mono.SetBit(0, 0, true);
    mono.ColorQuantize(1u);
    EXPECT_TRUE(mono.GetBit(0, 0));
}

TEST(ColourMask, PaletteReductionTakesTheNearestEntry) {
    // Grey 100 lies 173.2 from black and 268.5 from white; grey 128 221.7 and 220.0.
    CTvx_Palette grey;
    grey.Add(kBlack);
    grey.Add(kWhite);
    CTvx_ColorSpriteMask m(2, 1);
    fill(m, {{100, 100, 100}, {128, 128, 128}});
    const uint32_t counted = m.GetColorCount();
    m.ColorQuantize(&grey);
    EXPECT_EQ(pixels_of(m), (std::vector<CTvx_SColor>{kBlack, kWhite}));
    EXPECT_EQ(m.GetColorCount(), counted) << "the palette reduction leaves the cached count";

    // (0, 0, 15) lies 5 from both blues; (0, 0, 5) 5 from the first blue and from black, which
    // comes later: the first of equally near entries wins.
    CTvx_Palette blues;
    blues.Add(CTvx_SColor{0, 0, 10});
    blues.Add(CTvx_SColor{0, 0, 20});
    blues.Add(kBlack);
    CTvx_ColorSpriteMask n(3, 1);
    fill(n, {{0, 0, 15}, {0, 0, 5}, {0, 0, 19}});
    n.ColorQuantize(&blues);
    EXPECT_EQ(pixels_of(n), (std::vector<CTvx_SColor>{{0, 0, 10}, {0, 0, 10}, {0, 0, 20}}));
}

TEST(Palette, EntriesInOrderAndCopies) {
    CTvx_Palette p;
    EXPECT_EQ(p.GetEntry(0), nullptr);
    p.Add(CTvx_SColor{1, 2, 3});
    p.Add(CTvx_SColor{4, 5, 6});
    EXPECT_EQ(p.GetNumEntries(), 2);
    ASSERT_NE(p.GetEntry(1), nullptr);
    EXPECT_EQ(p.GetEntry(1)->color, (CTvx_SColor{4, 5, 6}));
    EXPECT_EQ(p.GetEntry(2), nullptr);
    EXPECT_EQ(p.GetEntry(-1), nullptr);
    CTvx_Palette copy(&p);
    EXPECT_EQ(copy.GetNumEntries(), 2);
    EXPECT_EQ(copy.GetFirst()->color, (CTvx_SColor{1, 2, 3}));
    EXPECT_NE(copy.GetFirst(), p.GetFirst());
    EXPECT_EQ(CTvx_Palette(nullptr).GetNumEntries(), 0);
}

// ---- resizing ----

TEST(ColourMask, ShrinkingAveragesBlocksThatTheReferenceLeavesClear) {
    // 32 x 32 to 16 x 16: 2 x 2 blocks. Pixel (x, y) = (x, y, 7).
    CTvx_ColorSpriteMask m(32, 32);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) m.SetPixel(x, y, CTvx_SColor{uint8_t(x), uint8_t(y), 7});
    CTvx_MonochromeSpriteMask reference(32, 32);
    reference.SetBit(0, 0, true);  // block (0, 0) averages three pixels
    for (int32_t y = 2; y < 4; ++y)
        for (int32_t x = 2; x < 4; ++x) reference.SetBit(x, y, true);  // block (1, 1) none
    m.Resize(16, 16, &reference);
    ASSERT_EQ(m.GetWidth(), 16);
    ASSERT_EQ(m.GetHeight(), 16);
    EXPECT_EQ(m.GetBufferSize(), 16 * 16 * 3);
    EXPECT_EQ(m.GetPixel(0, 0), (CTvx_SColor{0, 0, 7}));  // (1+0+1)/3, (0+1+1)/3
    EXPECT_EQ(m.GetPixel(1, 1), kBlack);
    // Block (5, 3): x 10, 11 and y 6, 7: sums 42 and 26 over 4.
    EXPECT_EQ(m.GetPixel(5, 3), (CTvx_SColor{10, 6, 7}));
    EXPECT_EQ(m.GetPixel(15, 15), (CTvx_SColor{30, 30, 7}));
}

TEST(ColourMask, ShrinkingCountsPixelsBeyondTheSourceAsBlack) {
    // 5 x 5 of grey 90 to 2 x 2: f = 2.5, k = 3. Block (1, 0) holds 6 source pixels and 3 beyond,
    // block (1, 1) 4 and 5.
    CTvx_ColorSpriteMask m(5, 5);
    fill(m, std::vector<CTvx_SColor>(25, CTvx_SColor{90, 90, 90}));
    m.Resize(2, 2, nullptr);
    EXPECT_EQ(pixels_of(m), (std::vector<CTvx_SColor>{{90, 90, 90}, {60, 60, 60}, {60, 60, 60}, {40, 40, 40}}));

    // One side shrinking, the other growing: k = 2 serves both, so rows 2 and 3 lie beyond.
    CTvx_ColorSpriteMask n(4, 2);
    fill(n, std::vector<CTvx_SColor>(8, CTvx_SColor{80, 40, 20}));
    n.Resize(2, 4, nullptr);
    EXPECT_EQ(pixels_of(n), (std::vector<CTvx_SColor>{{80, 40, 20}, {80, 40, 20}, kBlack, kBlack, kBlack, kBlack,
                                                      kBlack, kBlack}));
}

TEST(ColourMask, ExactRatiosStayAndGrowingKeepsPositions) {
    // 6 x 3 to 2 x 1: f = 3 exactly, k = 3 (not 4): each target averages a whole 3 x 3 block.
    CTvx_ColorSpriteMask m(6, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) m.SetPixel(x, y, CTvx_SColor{uint8_t(10 * x), 0, 0});
    m.Resize(2, 1, nullptr);
    EXPECT_EQ(pixels_of(m), (std::vector<CTvx_SColor>{{10, 0, 0}, {40, 0, 0}}));

    CTvx_ColorSpriteMask g(2, 1);
    fill(g, {{1, 2, 3}, {4, 5, 6}});
    g.Resize(3, 2, nullptr);
    EXPECT_EQ(pixels_of(g), (std::vector<CTvx_SColor>{{1, 2, 3}, {4, 5, 6}, kBlack, kBlack, kBlack, kBlack}));
}

TEST(SpriteMasks, ResizesThatChangeNothing) {
    const int32_t sizes[][2] = {{3, 2}, {0, 2}, {3, 0}, {-1, -1}, {tvx::scene::kMaxSpriteSide + 1, 2}};
    for (const auto& s : sizes) {
        CTvx_ColorSpriteMask m(3, 2);
        fill(m, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}});
        const uint32_t counted = m.GetColorCount();
        m.SetPixel(1, 0, CTvx_SColor{1, 0, 0});  // five colours now, not recounted yet
        m.Resize(s[0], s[1], nullptr);
        EXPECT_EQ(m.GetWidth(), 3);
        EXPECT_EQ(m.GetHeight(), 2);
        EXPECT_EQ(m.GetPixel(1, 0), (CTvx_SColor{1, 0, 0}));
        EXPECT_EQ(m.GetColorCount(), counted) << s[0] << " x " << s[1];
        CTvx_MonochromeSpriteMask mono(3, 2);
        mono.Resize(s[0], s[1], &mono);
        EXPECT_EQ(mono.GetWidth(), 3);
    }
}

TEST(MonochromeMask, ShrinkingItselfKeepsOnlyWholeSetBlocks) {
    CTvx_MonochromeSpriteMask m(4, 4);
    const std::vector<std::string> rows{"###.", "##.#", "..##", "..##"};
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) m.SetBit(x, y, rows[size_t(y)][size_t(x)] == '#');
    m.Resize(2, 2, &m);
    EXPECT_EQ(rows_of(m), (std::vector<std::string>{"#.", ".#"}));
    EXPECT_EQ(m.GetBufferSize(), 3);

    // 3 x 3 all set to 2 x 2 (k = 2): every block but (0, 0) reaches beyond the source.
    CTvx_MonochromeSpriteMask n(3, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) n.SetBit(x, y, true);
    n.Resize(2, 2, &n);
    EXPECT_EQ(rows_of(n), (std::vector<std::string>{"#.", ".."}));
}

TEST(MonochromeMask, ShrinkingAPictureLooksOnlyAtUncoveredPixels) {
    // The picture is clear everywhere. Where the reference covers a whole block nothing is
    // counted and the bit is set; one uncovered clear pixel clears it.
    CTvx_MonochromeSpriteMask picture(4, 2);
    CTvx_MonochromeSpriteMask reference(4, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) reference.SetBit(x, y, !(x == 3 && y == 1));
    picture.Resize(2, 1, &reference);
    EXPECT_EQ(rows_of(picture), (std::vector<std::string>{"#."}));
}

TEST(MonochromeMask, GrowingCopiesSetBitsIntoTheNewLayout) {
    // (11, 0) of a 12-wide mask shares its bit with (3, 1): both read set and both are copied.
    CTvx_MonochromeSpriteMask m(12, 2);
    m.SetBit(11, 0, true);
    m.SetBit(0, 0, true);
    m.Resize(16, 3, &m);
    EXPECT_EQ(m.GetBytesPerRow(), 2);
    EXPECT_EQ(m.GetLastColumnOffset(), 0);
    EXPECT_EQ(m.GetBufferSize(), 7);
    EXPECT_EQ(rows_of(m), (std::vector<std::string>{"#..........#....", "...#............", "................"}));
}

// ---- records ----

TEST(SpriteMaskRecords, LoadMatchingRecords) {
    CTvx_ColorSpriteMask colour(2, 1);
    const Bytes pixels = hex("010203 0a0b0c");
    ASSERT_TRUE(load_record(picture({sprite_hunk("JUNK", hex("ff")), mono_record(2, 1, hex("c000")),
                                     colour_record(2, 1, pixels)}),
                            [&](CTvx_HunkFile* f) { return colour.Load(f); }));
    EXPECT_EQ(pixels_of(colour), (std::vector<CTvx_SColor>{{1, 2, 3}, {10, 11, 12}}));
    EXPECT_EQ(colour.GetColorCount(), 2u);

    CTvx_MonochromeSpriteMask mono(12, 2);
    ASSERT_TRUE(load_record(transparency({mono_record(12, 2, mono_buffer(12, 2, {"#..........#"}))}),
                            [&](CTvx_HunkFile* f) { return mono.Load(f); }));
    EXPECT_EQ(rows_of(mono), (std::vector<std::string>{"#..........#", "...#........"}));
}

struct BadMaskRecord {
    const char* label;
    Bytes record;
};

class SpriteMaskRecordFailures : public ::testing::TestWithParam<BadMaskRecord> {};

TEST_P(SpriteMaskRecordFailures, AnswerFalse) {
    CTvx_ColorSpriteMask colour(2, 1);
    colour.SetPixel(0, 0, kWhite);
    EXPECT_FALSE(load_record(GetParam().record, [&](CTvx_HunkFile* f) { return colour.Load(f); }));
    EXPECT_EQ(colour.GetWidth(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteMaskRecordFailures,
    ::testing::Values(BadMaskRecord{"WiderRecord", picture({colour_record(3, 1, hex("000000 000000 000000"))})},
                      BadMaskRecord{"TallerRecord", picture({colour_record(2, 2, Bytes(12, 0))})},
                      BadMaskRecord{"Truncated", [] {
                                        Bytes b = picture({colour_record(2, 1, hex("010203 040506"))});
                                        b.resize(b.size() - 8);
                                        return b;
                                    }()}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SpriteMaskRecords, SaveWritesTheRecordsThatLoadReads) {
    CTvx_ColorSpriteMask colour(2, 1);
    colour.SetPixel(1, 0, CTvx_SColor{4, 5, 6});
    CTvx_MonochromeSpriteMask mono(9, 1);
    mono.SetBit(8, 0, true);
    const auto saved = [](CTvx_SpriteMask& m) {
        CTvx_FileBuffer buffer;
        {
            CTvx_HunkFile writer(&buffer, true);
            EXPECT_TRUE(m.Save(&writer));
        }
        Bytes out(size_t(buffer.GetContentSize()));
        buffer.Read(out.data(), int32_t(out.size()));
        return out;
    };
    EXPECT_EQ(saved(colour), colour_record(2, 1, hex("000000 040506")));
    EXPECT_EQ(saved(mono), mono_record(9, 1, hex("00 00 80")));
}
