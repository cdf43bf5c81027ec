// The blitter on plain memory: dirty-chunk copies, the converters and their dither tables, the
// background reset behind the blit (colour, tiled and stretched textures), the roll of the change
// masks, supersampled and interleaved frames.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "render/display/BlitterSoft.h"
#include "scene/nodes/Background.h"
#include "scene/textures/Texture.h"

namespace {

constexpr uint8_t kSentinel = 0xA5;
constexpr uint32_t kSentinelWord = 0xA5A5A5A5u;

// Frames, masks and an image buffer owned by the test, wired into a blitter the way the window
// handler wires the device's. Chunks are 8 output pixels (shift 3).
struct Rig {
    Rig(int32_t w, int32_t h, int32_t bytes_per_pixel, bool supersample = false)
        : width(w), height(h), scale(supersample ? 2 : 1), bpp(bytes_per_pixel) {
        frame.assign(size_t(w) * h, 0);
        current.assign(size_t(h), 0);
        previous.assign(size_t(h), 0);
        if (supersample) {
            render.assign(size_t(w) * h * 4, 0);
            render_current.assign(size_t(h) * 2, 0);
            render_previous.assign(size_t(h) * 2, 0);
        }
        pitch = ((w * bpp + 3) / 4) * 4;
        image_words.assign(size_t(pitch) * h / 4, kSentinelWord);
        blitter.SetRes(w, h, scale, scale);
        blitter.SetFPtr(frame.data());
        blitter.SetFLineWidth(w * 4);
        blitter.SetFShift(3);
        blitter.SetChangeCtrlPtr(current.data(), previous.data());
        if (supersample) {
            blitter.SetCFPtr(render.data());
            blitter.SetCFLineWidth(w * 8);
            blitter.SetCFShift(4);
            blitter.SetCChangeCtrlPtr(render_current.data(), render_previous.data());
        } else {
            blitter.SetCFPtr(frame.data());
            blitter.SetCFLineWidth(w * 4);
            blitter.SetCFShift(3);
            blitter.SetCChangeCtrlPtr(current.data(), previous.data());
        }
    }

    void setup(int32_t type, uint32_t r = 0xFF0000u, uint32_t g = 0xFF00u, uint32_t b = 0xFFu) {
        blitter.Setup(type, r, g, b, 0, image(), pitch, 0, 0);
    }
    // Runs frames until the redraw requests of construction and background are consumed and every
    // mask is empty, so that later blits copy only what a test marks. The render frame is cleared
    // to the background on the way.
    void settle() {
        for (int32_t i = 0; i < 3; ++i) {
            blitter.BlitRect(0, 0, width, height, true);
            blitter.Clear(false);
        }
        std::fill(image_words.begin(), image_words.end(), kSentinelWord);
    }
    void fill_frame(uint32_t v) { std::fill(frame.begin(), frame.end(), v); }
    uint32_t& px(int32_t x, int32_t y) { return frame[size_t(y) * width + x]; }
    uint32_t& rpx(int32_t x, int32_t y) {
        return scale == 2 ? render[size_t(y) * width * 2 + x] : frame[size_t(y) * width + x];
    }
    uint8_t* image() { return reinterpret_cast<uint8_t*>(image_words.data()); }
    const uint8_t* at(int32_t x, int32_t y) { return image() + size_t(y) * pitch + size_t(x) * bpp; }
    uint32_t out32(int32_t x, int32_t y) {
        uint32_t v;
        std::memcpy(&v, at(x, y), 4);
        return v;
    }
    uint16_t out16(int32_t x, int32_t y) {
        uint16_t v;
        std::memcpy(&v, at(x, y), 2);
        return v;
    }
    bool untouched(int32_t x, int32_t y) {
        for (int32_t i = 0; i < bpp; ++i)
            if (at(x, y)[i] != kSentinel) return false;
        return true;
    }

    int32_t width, height, scale, bpp, pitch = 0;
    std::vector<uint32_t> frame, render, current, previous, render_current, render_previous;
    std::vector<uint32_t> image_words;  // word storage keeps the image 4-byte aligned
    CTvx_BlitterSoft blitter;
};

// A background owning a width x height texture whose texel (x, y) is 0xFF000000 | y << 8 | x.
std::unique_ptr<CTvx_Background> textured_background(int32_t w, int32_t h, int32_t mode) {
    auto* texels = new uint32_t[size_t(w) * h];
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) texels[y * w + x] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
    return std::make_unique<CTvx_Background>(new CTvx_Texture(w, h, texels), mode);
}

TEST(Blitter, ConvertersWriteTheDisplayByteOrder) {
    struct Case {
        const char* name;
        int32_t type;
        uint32_t rmask;
        int32_t bpp;
        uint8_t bytes[4];
    };
    // Frame word 0xFF123456: red 0x12, green 0x34, blue 0x56, and a texel's alpha on top.
    const Case cases[] = {
        {"32 BGR copies the word", 32, 0xFF0000u, 4, {0x56, 0x34, 0x12, 0xFF}},
        {"32 RGB swaps red and blue", 32, 0xFFu, 4, {0x12, 0x34, 0x56, 0x00}},
        {"24 BGR", 24, 0xFF0000u, 3, {0x56, 0x34, 0x12, 0}},
        {"24 RGB", 24, 0xFFu, 3, {0x12, 0x34, 0x56, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(16, 2, c.bpp);
        rig.fill_frame(0xFF123456u);
        rig.setup(c.type, c.rmask, 0xFF00u, c.rmask == 0xFFu ? 0xFF0000u : 0xFFu);
        EXPECT_EQ(rig.blitter.GetBytesPerPixel(), c.bpp);
        rig.blitter.BlitRect(3, 1, 5, 1, false);  // the first blit redraws, within the rectangle
        for (int32_t x = 0; x < 16; ++x) {
            const bool inside = x >= 3 && x < 8;
            EXPECT_EQ(rig.untouched(x, 0), true) << x;
            if (!inside) {
                EXPECT_TRUE(rig.untouched(x, 1)) << x;
                continue;
            }
            for (int32_t i = 0; i < c.bpp; ++i) EXPECT_EQ(rig.at(x, 1)[i], c.bytes[i]) << x << " byte " << i;
        }
    }
}

TEST(Blitter, OnlyMarkedChunksAreCopiedAndCleared) {
    Rig rig(64, 3, 4);
    rig.setup(32);
    rig.settle();
    rig.fill_frame(0x00102030u);
    rig.current[0] = 0b10100001u;  // chunks 0, 5, 7: pixels 0-7, 40-47, 56-63
    rig.previous[1] = 0b10u;       // chunk 1 of the frame before: pixels 8-15
    rig.blitter.BlitRect(0, 0, 64, 3, true);
    for (int32_t x = 0; x < 64; ++x) {
        const int32_t chunk = x / 8;
        const bool line0 = chunk == 0 || chunk == 5 || chunk == 7;
        EXPECT_EQ(rig.untouched(x, 0), !line0) << x;
        EXPECT_EQ(rig.untouched(x, 1), chunk != 1) << x;
        EXPECT_TRUE(rig.untouched(x, 2)) << x;  // a line with no mark is neither copied
        if (line0) {
            EXPECT_EQ(rig.out32(x, 0), 0x00102030u);
        }
        // ... nor cleared: the background (colour 0) replaced exactly the copied chunks.
        EXPECT_EQ(rig.px(x, 0), line0 ? 0u : 0x00102030u) << x;
        EXPECT_EQ(rig.px(x, 1), chunk == 1 ? 0u : 0x00102030u) << x;
        EXPECT_EQ(rig.px(x, 2), 0x00102030u) << x;
    }
}

TEST(Blitter, ARectangleStartingInsideAChunkCopiesOnlyItsMarkedPixels) {
    Rig rig(32, 1, 4);
    rig.setup(32);
    rig.settle();
    rig.fill_frame(0x00ABCDEFu);
    rig.current[0] = 0b0110u;  // pixels 8-23
    rig.blitter.BlitRect(5, 0, 14, 1, false);  // pixels 5-18
    for (int32_t x = 0; x < 32; ++x) EXPECT_EQ(rig.untouched(x, 0), !(x >= 8 && x <= 18)) << x;
}

TEST(Blitter, MasksRollFromFrameToFrame) {
    Rig rig(32, 2, 4);
    rig.setup(32);
    rig.settle();
    EXPECT_EQ(rig.current[0], 0u);
    EXPECT_EQ(rig.previous[0], 0u);
    rig.current[0] = 0b0001u;
    rig.previous[0] = 0b0100u;
    rig.blitter.BlitRect(0, 0, 32, 2, true);
    // During the blit: current holds everything shown, previous what this frame drew.
    EXPECT_EQ(rig.current[0], 0b0101u);
    EXPECT_EQ(rig.previous[0], 0b0001u);
    EXPECT_TRUE(rig.blitter.Clear(false));
    EXPECT_EQ(rig.current[0], 0u);
    EXPECT_EQ(rig.previous[0], 0b0001u);
    // A second clear without a blit in between keeps what the last frame drew.
    rig.blitter.Clear(false);
    EXPECT_EQ(rig.previous[0], 0b0001u);
    // The next frame draws nothing: the chunk the last one drew is still refreshed once.
    std::fill(rig.image_words.begin(), rig.image_words.end(), kSentinelWord);
    rig.blitter.BlitRect(0, 0, 32, 2, true);
    for (int32_t x = 0; x < 32; ++x) EXPECT_EQ(rig.untouched(x, 0), x >= 8) << x;
}

TEST(Blitter, RedrawCopiesAndClearsEveryChunkOnce) {
    Rig rig(32, 2, 4);
    rig.setup(32);
    rig.settle();
    CTvx_Background bg(0x00445566);
    rig.blitter.SetBackground(&bg);  // asks for a redraw itself
    rig.fill_frame(0x00111111u);
    rig.blitter.BlitRect(0, 0, 32, 2, true);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            EXPECT_EQ(rig.out32(x, y), 0x00111111u);
            EXPECT_EQ(rig.px(x, y), 0x00445566u);
        }
    rig.blitter.Clear(false);
    rig.blitter.Clear(false);
    rig.blitter.SetRedraw();
    rig.fill_frame(0x00222222u);
    rig.blitter.BlitRect(0, 0, 32, 2, true);
    EXPECT_EQ(rig.out32(31, 1), 0x00222222u);
    EXPECT_EQ(rig.px(31, 1), 0x00445566u);
}

TEST(Blitter, ClearResetsTheRenderFrameOnlyWhenTheBlitDidNot) {
    Rig rig(16, 2, 4);
    // Without a clear operation (no set-up, no background) a clear only rolls the masks.
    rig.fill_frame(0x00999999u);
    EXPECT_TRUE(rig.blitter.Clear(true));
    EXPECT_EQ(rig.px(0, 0), 0x00999999u);

    CTvx_Background bg(0x00010203);
    rig.blitter.SetBackground(&bg);
    rig.setup(32);
    rig.blitter.BlitRect(0, 0, 16, 2, false);  // redraw: everything copied, nothing cleared
    EXPECT_EQ(rig.px(5, 1), 0x00999999u);
    EXPECT_TRUE(rig.blitter.Clear(false));  // resets under the merged masks (everything)
    EXPECT_EQ(rig.px(5, 1), 0x00010203u);

    rig.settle();
    rig.fill_frame(0x00999999u);
    rig.current[0] = 1;
    rig.blitter.BlitRect(0, 0, 16, 2, true);
    EXPECT_EQ(rig.px(0, 0), 0x00010203u);
    EXPECT_EQ(rig.px(8, 0), 0x00999999u);
    rig.blitter.Clear(false);  // already cleared behind the blit
    EXPECT_EQ(rig.px(8, 0), 0x00999999u);
    EXPECT_TRUE(rig.blitter.Clear(true));
    EXPECT_EQ(rig.px(8, 0), 0x00010203u);
    EXPECT_EQ(rig.px(15, 1), 0x00010203u);

    // No render frame: nothing to reset.
    rig.blitter.SetCFPtr(nullptr);
    EXPECT_FALSE(rig.blitter.Clear(true));
}

TEST(Blitter, BlitsAreClippedToTheOutputFrame) {
    Rig rig(16, 4, 4);
    rig.fill_frame(0x00777777u);
    rig.setup(32);
    // A rectangle reaching far past the frame (the window larger than the render size).
    rig.blitter.BlitRect(-4, -2, 100, 100, true);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(rig.out32(x, y), 0x00777777u);
    // The image is exactly the frame's size: anything beyond would have been caught by the
    // sanitizers; an empty rectangle writes nothing.
    std::fill(rig.image_words.begin(), rig.image_words.end(), kSentinelWord);
    rig.blitter.SetRedraw();
    rig.blitter.Clear(false);
    rig.blitter.BlitRect(16, 0, 8, 4, true);
    EXPECT_TRUE(rig.untouched(15, 3));
}

TEST(Blitter, SetupOffsetsTheDestinationAndRejectsUnknownTypes) {
    Rig rig(8, 3, 4);
    rig.fill_frame(0x00ABCDEFu);
    rig.blitter.Setup(32, 0xFF0000u, 0xFF00u, 0xFFu, 0, rig.image(), rig.pitch, 2, 1);
    rig.blitter.BlitRect(0, 0, 2, 1, false);
    EXPECT_TRUE(rig.untouched(1, 1));
    EXPECT_EQ(rig.out32(2, 1), 0x00ABCDEFu);
    EXPECT_EQ(rig.out32(3, 1), 0x00ABCDEFu);
    EXPECT_TRUE(rig.untouched(4, 1));
    EXPECT_TRUE(rig.untouched(2, 0));

    for (int32_t type : {0, 12, 15, 64}) {
        Rig other(8, 2, 4);
        other.fill_frame(0x00ABCDEFu);
        other.setup(type);
        EXPECT_FALSE(other.blitter.HasConverter()) << type;
        other.blitter.BlitRect(0, 0, 8, 2, true);
        for (int32_t x = 0; x < 8; ++x) EXPECT_TRUE(other.untouched(x, 0)) << type;
    }
}

TEST(Blitter, EightBitCubeAndDither) {
    CTvx_BlitterSoft b;
    const uint8_t* e = b.GetCubeEntry(2 * 36 + 5 * 6 + 1);
    EXPECT_EQ(e[0], 102);
    EXPECT_EQ(e[1], 255);
    EXPECT_EQ(e[2], 51);
    EXPECT_EQ(e[3], 0);
    EXPECT_EQ(b.GetPaletteMap(77), 77);  // identity before any palette

    // 4 x 4 positions of one colour, each row and column of the dither matrix once.
    struct Case {
        uint32_t colour;
        uint8_t expected[4][4];
    };
    const Case cases[] = {
        {0x00FFFFFFu, {{215, 215, 215, 215}, {215, 215, 215, 215}, {215, 215, 215, 215}, {215, 215, 215, 215}}},
        {0x00000000u, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        // Grey 128 falls between levels 2 and 3 (indices 86 and 129).
        {0x00808080u, {{129, 86, 129, 86}, {86, 129, 86, 129}, {129, 86, 129, 86}, {86, 129, 86, 129}}},
        {0x00C08040u, {{164, 157, 164, 157}, {121, 163, 121, 163}, {163, 157, 164, 157}, {121, 163, 121, 163}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        Rig rig(8, 4, 1);
        rig.blitter.Init(2, 1);
        rig.fill_frame(c.colour);
        rig.setup(8, 0, 0, 0);
        EXPECT_EQ(rig.blitter.GetBytesPerPixel(), 1);
        rig.blitter.BlitRect(0, 0, 8, 4, false);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(*rig.at(x, y), c.expected[y][x & 3]) << x << "," << y;
    }

    // A run that starts off a word boundary keeps each pixel's column: pixels 1-10 of a line.
    Rig part(12, 1, 1);
    part.blitter.Init(2, 1);
    part.fill_frame(0x00C08040u);
    part.setup(8, 0, 0, 0);
    part.blitter.BlitRect(1, 0, 10, 1, false);
    EXPECT_TRUE(part.untouched(0, 0));
    for (int32_t x = 1; x <= 10; ++x) EXPECT_EQ(*part.at(x, 0), cases[3].expected[0][x & 3]) << x;
    EXPECT_TRUE(part.untouched(11, 0));

    // Without the dither mode every position rounds down the same way: 128 is level 2.
    Rig plain(4, 1, 1);
    plain.blitter.Init(0, 0);
    plain.fill_frame(0x00808080u);
    plain.setup(8, 0, 0, 0);
    plain.blitter.BlitRect(0, 0, 4, 1, false);
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(*plain.at(x, 0), 86);
}

TEST(Blitter, PaletteMapsEachCubeColourToTheNearestFirstCell) {
    // Cells 0 and 1 black and white, the rest a repeat of black that never wins a tie.
    std::vector<Tvx_Win32PEntry> two(256, Tvx_Win32PEntry{0, 0, 0, 0});
    two[1] = {255, 255, 255, 0};
    CTvx_BlitterSoft b;
    b.SetupPal(two.data());
    EXPECT_TRUE(b.IsPaletteMapped());
    EXPECT_EQ(b.GetPaletteMap(0), 0);
    EXPECT_EQ(b.GetPaletteMap(215), 1);
    EXPECT_EQ(b.GetPaletteMap(2 * 43), 0);  // grey 102 is nearer black
    EXPECT_EQ(b.GetPaletteMap(3 * 43), 1);  // grey 153 is nearer white
    b.Init(2, 1);
    EXPECT_FALSE(b.IsPaletteMapped());

    // The cube stored in reverse order from cell 40 on: each entry finds its exact cell.
    std::vector<Tvx_Win32PEntry> reversed(256, Tvx_Win32PEntry{1, 2, 3, 0});
    for (int32_t i = 0; i < 216; ++i) {
        const int32_t k = 215 - i;
        reversed[size_t(40 + i)] = {uint8_t(51 * (k / 36)), uint8_t(51 * (k / 6 % 6)), uint8_t(51 * (k % 6)), 0};
    }
    Rig rig(4, 1, 1);
    rig.blitter.Init(2, 1);
    rig.blitter.SetupPal(reversed.data());
    for (int32_t i = 1; i < 216; ++i) EXPECT_EQ(rig.blitter.GetPaletteMap(i), 40 + 215 - i) << i;
    // Black's exact cell beats the earlier, merely near (1, 2, 3).
    EXPECT_EQ(rig.blitter.GetPaletteMap(0), 40 + 215);
    rig.px(0, 0) = 0x00FFFFFFu;
    rig.px(1, 0) = 0x00000000u;
    rig.setup(8, 0, 0, 0);
    rig.blitter.BlitRect(0, 0, 2, 1, false);
    EXPECT_EQ(*rig.at(0, 0), 40);
    EXPECT_EQ(*rig.at(1, 0), 255);
}

TEST(Blitter, SixteenBitDitherPerRowAndPixelOfAPair) {
    struct Case {
        const char* name;
        uint32_t r, g, b;
        uint32_t colour;
        uint16_t expected[2][2];  // row (line AND 1), pixel of the pair
    };
    const Case cases[] = {
        {"white 565", 0xF800u, 0x07E0u, 0x001Fu, 0x00FFFFFFu, {{0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}}},
        {"white 555", 0x7C00u, 0x03E0u, 0x001Fu, 0x00FFFFFFu, {{0x7FFF, 0x7FFF}, {0x7FFF, 0x7FFF}}},
        {"black", 0xF800u, 0x07E0u, 0x001Fu, 0x00000000u, {{0, 0}, {0, 0}}},
        {"colour 565", 0xF800u, 0x07E0u, 0x001Fu, 0x00129A77u, {{0x14CF, 0x14CE}, {0x14CE, 0x14CE}}},
        {"colour 555", 0x7C00u, 0x03E0u, 0x001Fu, 0x00129A77u, {{0x0A6F, 0x0A4E}, {0x0A4E, 0x0A6E}}},
        // Channels of 3, 6 and 7 bits: white still fills every channel.
        {"narrow 3-6-7", 0xE000u, 0x1F80u, 0x007Fu, 0x00FFFFFFu, {{0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}}},
        // One bit of red, ten of green: the byte lands in the top 8 of the 10 bits.
        {"1 and 10 bits", 0x8000u, 0x7FE0u, 0x001Fu, 0x00FFFFFFu, {{0xFF9F, 0xFF9F}, {0xFF9F, 0xFF9F}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(6, 2, 2);
        rig.blitter.Init(2, 1);
        rig.fill_frame(c.colour);
        rig.setup(16, c.r, c.g, c.b);
        EXPECT_EQ(rig.blitter.GetBytesPerPixel(), 2);
        rig.blitter.BlitRect(0, 0, 6, 2, false);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 6; ++x) EXPECT_EQ(rig.out16(x, y), c.expected[y][x & 1]) << x << "," << y;
        // Runs that start or end in the middle of a 32-bit word take the same values.
        std::fill(rig.image_words.begin(), rig.image_words.end(), kSentinelWord);
        rig.blitter.SetRedraw();
        rig.blitter.Clear(false);
        rig.fill_frame(c.colour);
        rig.blitter.BlitRect(1, 0, 3, 2, false);
        for (int32_t y = 0; y < 2; ++y) {
            EXPECT_TRUE(rig.untouched(0, y));
            for (int32_t x = 1; x < 4; ++x) EXPECT_EQ(rig.out16(x, y), c.expected[y][x & 1]) << x << "," << y;
            EXPECT_TRUE(rig.untouched(4, y));
        }
    }
}

TEST(Blitter, TiledAndStretchedBackgrounds) {
    // A 3 x 2 texture (texel (x, y) = 0xFF000000 | y << 8 | x) behind an 8 x 4 frame.
    struct Case {
        const char* name;
        int32_t mode;
        bool supersample;
        int32_t columns[8];  // texture column of each render column
        int32_t rows[4];     // texture row of render rows 0..3
    };
    const Case cases[] = {
        {"tiled", 0, false, {0, 1, 2, 0, 1, 2, 0, 1}, {0, 1, 0, 1}},
        {"stretched", 1, false, {0, 0, 0, 1, 1, 1, 2, 2}, {0, 0, 1, 1}},
        // 4 x 2 output pixels supersampled into 8 x 4: each texel column covers both halves of
        // an output pixel and both render rows of an output line.
        {"tiled supersampled", 0, true, {0, 0, 1, 1, 2, 2, 0, 0}, {0, 0, 1, 1}},
        {"stretched supersampled", 1, true, {0, 0, 0, 0, 1, 1, 2, 2}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.supersample ? 4 : 8, c.supersample ? 2 : 4, 4, c.supersample);
        auto bg = textured_background(3, 2, c.mode);
        rig.blitter.SetBackground(bg.get());
        rig.setup(32);
        ASSERT_TRUE(rig.blitter.Clear(true));
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_EQ(rig.rpx(x, y), 0xFF000000u | uint32_t(c.rows[y]) << 8 | uint32_t(c.columns[x]))
                    << x << "," << y;
        // The reset behind a blit gives the same picture.
        std::fill(rig.render.begin(), rig.render.end(), 0u);
        std::fill(rig.frame.begin(), rig.frame.end(), 0u);
        rig.blitter.SetRedraw();
        rig.blitter.BlitRect(0, 0, rig.width, rig.height, true);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x)
                EXPECT_EQ(rig.rpx(x, y), 0xFF000000u | uint32_t(c.rows[y]) << 8 | uint32_t(c.columns[x]))
                    << x << "," << y;
    }
}

TEST(Blitter, StretchingSixtyFourTexelsOverOneHundredTwentyEightRepeatsEachColumnTwice) {
    Rig rig(128, 1, 4);
    auto bg = textured_background(64, 1, 1);
    rig.blitter.SetBackground(bg.get());
    rig.setup(32);
    ASSERT_TRUE(rig.blitter.Clear(true));
    for (int32_t x = 0; x < 128; ++x) EXPECT_EQ(rig.px(x, 0), 0xFF000000u | uint32_t(x / 2)) << x;
}

TEST(Blitter, ATextureWithoutTexelsOrWithAZeroSideShowsTheColour) {
    struct Case {
        const char* name;
        CTvx_Texture* texture;
    };
    const Case cases[] = {
        {"no texels", new CTvx_Texture()},
        {"zero height", new CTvx_Texture(4, 0, new uint32_t[1])},
        {"zero width", new CTvx_Texture(0, 4, new uint32_t[1])},
    };
    for (const Case& c : cases) {
        for (int32_t mode : {0, 1}) {
            SCOPED_TRACE(c.name);
            Rig rig(8, 2, 4);
            CTvx_Background bg(nullptr, mode);
            bg.SetTex(c.texture);
            bg.SetColor(0x00336699);
            rig.blitter.SetBackground(&bg);
            rig.setup(32);
            ASSERT_TRUE(rig.blitter.Clear(true));
            EXPECT_EQ(rig.px(7, 1), 0x00336699u);
            rig.fill_frame(1);
            rig.blitter.BlitRect(0, 0, 8, 2, true);
            EXPECT_EQ(rig.px(3, 0), 0x00336699u);
        }
        delete c.texture;
    }
}

TEST(Blitter, ABackgroundChangeRedrawsTheWholeWindow) {
    Rig rig(16, 2, 4);
    CTvx_Background bg(0x00000001);
    rig.blitter.SetBackground(&bg);
    rig.setup(32);
    rig.settle();
    // Nothing marked, nothing changed: nothing copied.
    rig.blitter.BlitRect(0, 0, 16, 2, true);
    rig.blitter.Clear(false);
    EXPECT_TRUE(rig.untouched(9, 1));
    // The colour changes: the blit that notices it resets what it clears to the new colour, and
    // the one after it shows and clears every chunk.
    bg.SetColor(0x00000002);
    rig.blitter.BlitRect(0, 0, 16, 2, true);
    rig.blitter.Clear(false);
    rig.fill_frame(0x00000003);
    rig.blitter.BlitRect(0, 0, 16, 2, true);
    EXPECT_EQ(rig.out32(9, 1), 0x00000003u);
    EXPECT_EQ(rig.px(9, 1), 0x00000002u);
    rig.blitter.Clear(false);
    // A change the background reports itself (a texture that streamed in) does the same.
    rig.settle();
    bg.SetUpdate(true);
    rig.blitter.BlitRect(0, 0, 16, 2, true);
    rig.blitter.Clear(false);
    EXPECT_TRUE(rig.untouched(0, 0));
    rig.blitter.BlitRect(0, 0, 16, 2, true);
    EXPECT_FALSE(rig.untouched(0, 0));
}

TEST(Blitter, InterleavedStereoPutsTheUpperHalfOnEvenLines) {
    for (int32_t height : {4, 5}) {
        SCOPED_TRACE(height);
        Rig rig(8, height, 4);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < 8; ++x) rig.px(x, y) = uint32_t(0x100 + y);
        rig.blitter.SetInterleaved(true);
        rig.setup(32);
        rig.blitter.BlitRect(0, 0, 8, height, false);
        // Height 4: lines show rows 0, 2, 1, 3. Height 5: the upper half has 3 rows.
        const uint32_t even4[] = {0, 2, 1, 3}, odd5[] = {0, 3, 1, 4, 2};
        for (int32_t line = 0; line < height; ++line)
            EXPECT_EQ(rig.out32(5, line), 0x100u + (height == 4 ? even4[line] : odd5[line])) << line;
    }
}

TEST(Blitter, InterleavedClearsFollowTheWindowLines) {
    // A tiled texture four rows high: window line L shows texture row L, so render row 1 (shown
    // on line 2) gets row 2 and render row 2 (line 1) gets row 1.
    Rig rig(8, 4, 4);
    auto bg = textured_background(8, 4, 0);
    rig.blitter.SetBackground(bg.get());
    rig.blitter.SetInterleaved(true);
    rig.setup(32);
    ASSERT_TRUE(rig.blitter.Clear(true));
    const uint32_t texture_row_of_render_row[] = {0, 2, 1, 3};
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(rig.px(3, y), 0xFF000003u | texture_row_of_render_row[y] << 8) << y;
    rig.fill_frame(0);
    rig.blitter.SetRedraw();
    rig.blitter.BlitRect(0, 0, 8, 4, true);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(rig.px(3, y), 0xFF000003u | texture_row_of_render_row[y] << 8) << y;
}

TEST(Blitter, SupersampledFramesClearBothRenderRowsUnderTheirOwnMasks) {
    Rig rig(16, 2, 4, true);  // render frame 32 x 4, render chunks of 16 pixels
    CTvx_Background bg(0x00000042);
    rig.blitter.SetBackground(&bg);
    rig.setup(32);
    rig.settle();
    std::fill(rig.render.begin(), rig.render.end(), 0x00FFFFFFu);
    rig.fill_frame(0x00123456u);
    rig.current[1] = 0b01u;         // output pixels 0-7 of line 1
    rig.render_current[2] = 0b01u;  // render pixels 0-15 of render row 2
    rig.render_current[3] = 0b10u;  // render pixels 16-31 of render row 3
    rig.blitter.BlitRect(0, 0, 16, 2, true);
    for (int32_t x = 0; x < 16; ++x) {
        EXPECT_EQ(rig.untouched(x, 1), x >= 8) << x;
        EXPECT_TRUE(rig.untouched(x, 0)) << x;
    }
    for (int32_t x = 0; x < 32; ++x) {
        EXPECT_EQ(rig.rpx(x, 0), 0x00FFFFFFu);
        EXPECT_EQ(rig.rpx(x, 1), 0x00FFFFFFu);
        EXPECT_EQ(rig.rpx(x, 2), x < 16 ? 0x42u : 0x00FFFFFFu) << x;
        EXPECT_EQ(rig.rpx(x, 3), x >= 16 ? 0x42u : 0x00FFFFFFu) << x;
    }
    // The clear rolls the render masks: what this frame drew becomes the previous frame's.
    rig.blitter.Clear(false);
    EXPECT_EQ(rig.render_previous[2], 0b01u);
    EXPECT_EQ(rig.render_previous[3], 0b10u);
    EXPECT_EQ(rig.render_current[2], 0u);
    EXPECT_EQ(rig.current[1], 0u);
}

TEST(Blitter, SupersampledRedrawCopiesEveryOutputChunk) {
    // The output masks are separate from the render masks here: a redraw (a new image) must still
    // reach every output chunk, not only the render frame's.
    Rig rig(16, 2, 4, true);
    rig.setup(32);
    rig.settle();
    rig.fill_frame(0x00ABCDEFu);
    rig.blitter.SetRedraw();
    rig.blitter.BlitRect(0, 0, 16, 2, true);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(rig.out32(x, y), 0x00ABCDEFu) << x << "," << y;
    for (uint32_t m : rig.render_current) EXPECT_EQ(m, 0xFFFFFFFFu);
}

}  // namespace
