// The X11 window handler on a real X server: frames shown at depths 24, 32, 16, 15 and 8
// (palette and 3-3-2 true colour), the refused depth 30, window and render sizes that differ,
// supersampling, stereo interleaving, and X errors that must not end the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/device/RenderDeviceSoft.h"
#include "render/display/WindowHandlerX11.h"
#include "scene/nodes/Background.h"
#include "support/render/XTestDisplay.h"

namespace {

using tvxtest::XTestDisplay;

// A handler with its own software device, bound to a test window through a record.
struct HandlerRig {
    HandlerRig(XTestDisplay& x, Window w, int32_t window_width, int32_t window_height, int32_t render_width,
               int32_t render_height) {
        device = new CTvx_RenderDeviceSoft;
        device->Init();
        handler.SetRenderDevice(device);
        EXPECT_TRUE(handler.SetRenderSize(render_width, render_height));
        record = x.record(w, window_width, window_height);
        EXPECT_TRUE(handler.SetWindow(&record));
    }
    // Writes `f(x, y)` into every pixel of the output frame, as a finished scene would leave it.
    template <class F>
    void paint(F f) {
        for (int32_t y = 0; y < device->GetHeight(); ++y)
            for (int32_t x = 0; x < device->GetWidth(); ++x) device->GetFBPtr()[y * device->GetWidth() + x] = f(x, y);
    }

    CTvx_WindowHandlerX11 handler;
    CTvx_RenderDeviceSoft* device = nullptr;  // owned by the handler
    Tvx_XWindow record{};
};

// Blits and reads the window back while holding the server with the window on top; empty when
// the blit fails.
std::vector<unsigned long> show(XTestDisplay& x, HandlerRig& rig, Window w, int width, int height) {
    auto hold = x.hold(w);
    if (!rig.handler.Blit()) return {};
    return x.read_pixels(w, width, height);
}

uint32_t pattern(int32_t x, int32_t y) { return uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | uint32_t(x + y); }

TEST(WindowHandlerX11, Depth24ShowsTheFrameThenTheBackgroundBehindIt) {
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(24);
    ASSERT_GE(screen, 0);
    const Window w = x.create_window(screen, 40, 30);
    HandlerRig rig(x, w, 40, 30, 40, 30);
    CTvx_Background bg(0x00204080);
    rig.handler.SetBackground(&bg);
    rig.paint(pattern);
    auto pixels = show(x, rig, w, 40, 30);
    EXPECT_EQ(rig.handler.GetDepth(), 24);
    ASSERT_EQ(pixels.size(), 40u * 30u);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t i = 0; i < 40; ++i) ASSERT_EQ(pixels[size_t(y * 40 + i)], pattern(i, y)) << i << "," << y;
    // The next frame draws nothing: what the last one showed is replaced by the background.
    ASSERT_TRUE(rig.handler.Clear());
    ASSERT_TRUE(rig.handler.SceneBegin());
    ASSERT_TRUE(rig.handler.SceneEnd());
    pixels = show(x, rig, w, 40, 30);
    ASSERT_FALSE(pixels.empty());
    for (unsigned long p : pixels) ASSERT_EQ(p, 0x204080u);
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

TEST(WindowHandlerX11, Depth32VisualCopiesTheFrameWords) {
    XTestDisplay x(XTestDisplay::argb_variable());
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(24);
    ASSERT_GE(screen, 0);
    const Window w = x.create_window(screen, 16, 8, 32, TrueColor);
    TVX_REQUIRE_VISUAL(w != 0, "no depth-32 TrueColor visual on its 24-bit screen");
    HandlerRig rig(x, w, 16, 8, 16, 8);
    rig.paint(pattern);
    const auto pixels = show(x, rig, w, 16, 8);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(rig.handler.GetDepth(), 32);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(pixels[size_t(y * 16 + i)] & 0xFFFFFFu, pattern(i, y));
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

TEST(WindowHandlerX11, FifteenAndSixteenBitDisplaysAreDithered) {
    struct Case {
        int depth;
        uint32_t colour;
        unsigned long expected[2][2];  // line AND 1, column AND 1
    };
    // Red 0x12, green 0x9A, blue 0x77 under the 2 x 2 offsets 12, 4 / 0, 8.
    const Case cases[] = {
        {16, 0x00129A77u, {{0x14CF, 0x14CE}, {0x14CE, 0x14CE}}},
        {15, 0x00129A77u, {{0x0A6F, 0x0A4E}, {0x0A4E, 0x0A6E}}},
        {16, 0x00FFFFFFu, {{0xFFFF, 0xFFFF}, {0xFFFF, 0xFFFF}}},
        {15, 0x00FFFFFFu, {{0x7FFF, 0x7FFF}, {0x7FFF, 0x7FFF}}},
    };
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const int screen = x.screen_of_depth(c.depth);
        ASSERT_GE(screen, 0);
        const Window w = x.create_window(screen, 9, 5);
        HandlerRig rig(x, w, 9, 5, 9, 5);
        rig.paint([&](int32_t, int32_t) { return c.colour; });
        const auto pixels = show(x, rig, w, 9, 5);
        ASSERT_FALSE(pixels.empty());
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(pixels[size_t(y * 9 + i)], c.expected[y & 1][i & 1]) << i << "," << y;
    }
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

// Cells 0-39 a colour near black, cells 40-255 the 6 x 6 x 6 cube in reverse order.
void store_reversed_cube(XTestDisplay& x) {
    std::vector<XColor> cells(256);
    for (int i = 0; i < 256; ++i) {
        cells[size_t(i)].pixel = static_cast<unsigned long>(i);
        cells[size_t(i)].flags = DoRed | DoGreen | DoBlue;
        int r = 1, g = 2, b = 3;
        if (i >= 40) {
            const int k = 215 - (i - 40);
            r = 51 * (k / 36), g = 51 * (k / 6 % 6), b = 51 * (k % 6);
        }
        cells[size_t(i)].red = uint16_t(r * 257), cells[size_t(i)].green = uint16_t(g * 257);
        cells[size_t(i)].blue = uint16_t(b * 257);
    }
    XStoreColors(x.display(), x.colormap(), cells.data(), 256);
    XSync(x.display(), False);
}

// An 8-bit display of one visual class, each colour painted over two columns of the window.
struct EightBitCase {
    const char* label;
    int visual_class;  // PseudoColor: its own colormap, holding the reversed cube above
    int height;
    std::vector<uint32_t> colours;
    // The pixel each colour shows as, given the visual (TrueColor reads its masks).
    std::vector<unsigned long> (*expected)(const XVisualInfo& visual);
};

class WindowHandlerX11EightBit : public ::testing::TestWithParam<EightBitCase> {};

TEST_P(WindowHandlerX11EightBit, EachColourShowsAsItsCell) {
    const EightBitCase& c = GetParam();
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(8);
    ASSERT_GE(screen, 0);
    const int width = int(2 * c.colours.size());
    XVisualInfo info{};
    Window w = 0;
    if (c.visual_class == PseudoColor) {
        w = x.create_window(screen, width, c.height, 8, PseudoColor, true);
        ASSERT_NE(w, 0u);
        store_reversed_cube(x);
    } else {
        TVX_REQUIRE_VISUAL(XMatchVisualInfo(x.display(), screen, 8, c.visual_class, &info) != 0,
                           "no 8-bit visual of that class");
        w = x.create_window(screen, width, c.height, 8, c.visual_class);
    }
    HandlerRig rig(x, w, width, c.height, width, c.height);
    const std::vector<unsigned long> expected = c.expected(info);
    ASSERT_EQ(expected.size(), c.colours.size());
    rig.paint([&](int32_t i, int32_t) { return c.colours[size_t(i / 2)]; });
    const auto pixels = show(x, rig, w, width, c.height);
    ASSERT_FALSE(pixels.empty());
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t i = 0; i < width; ++i)
            EXPECT_EQ(pixels[size_t(y * width + i)], expected[size_t(i / 2)]) << i << "," << y;
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

const EightBitCase kEightBitCases[] = {
    // Palette displays get the nearest colormap cell. White, black, pure red (cube 180) and cube
    // entry 1 * 36 + 2 * 6 + 3 = 51 (51, 102, 153).
    {"PaletteNearestCell", PseudoColor, 4, {0x00FFFFFFu, 0x00000000u, 0x00FF0000u, 0x00336699u},
     [](const XVisualInfo&) { return std::vector<unsigned long>{40, 255, 40 + 215 - 180, 40 + 215 - 51}; }},
    // TrueColor maps through its queried cells: full channels are exact cells of the visual, so
    // each lands on its own mask.
    {"TrueColourQueriedCells", TrueColor, 2, {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu, 0},
     [](const XVisualInfo& v) {
         return std::vector<unsigned long>{v.red_mask, v.green_mask, v.blue_mask,
                                           v.red_mask | v.green_mask | v.blue_mask, 0};
     }},
};

INSTANTIATE_TEST_SUITE_P(Visuals, WindowHandlerX11EightBit, ::testing::ValuesIn(kEightBitCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(WindowHandlerX11, ThirtyBitDisplaysAreRefusedWithTheMessage) {
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(30);
    TVX_REQUIRE_VISUAL(screen >= 0, "no depth-30 screen");
    const Window w = x.create_window(screen, 8, 8);
    HandlerRig rig(x, w, 8, 8, 8, 8);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rig.handler.Blit());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sorry, 30-bit displays are not supported.");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rig.handler.Blit());  // every frame
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Sorry, 30-bit displays are not supported.");
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

TEST(WindowHandlerX11, WindowAndRenderSizesAreKeptApart) {
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(24);
    ASSERT_GE(screen, 0);
    const Window w = x.create_window(screen, 48, 40);
    // A window larger than the render frame: only the frame's part is copied, the rest is black.
    HandlerRig rig(x, w, 48, 40, 32, 24);
    rig.paint(pattern);
    auto pixels = show(x, rig, w, 48, 40);
    ASSERT_FALSE(pixels.empty());
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t i = 0; i < 48; ++i)
            ASSERT_EQ(pixels[size_t(y * 48 + i)], i < 32 && y < 24 ? pattern(i, y) : 0u) << i << "," << y;
    EXPECT_EQ(rig.handler.GetWidth(), 32);
    EXPECT_EQ(rig.handler.GetWindowWidth(), 48);

    // The record shrinks without a new render size: the image is rebuilt at the record's size.
    rig.record.width = 20;
    rig.record.height = 12;
    ASSERT_TRUE(rig.handler.Clear());
    ASSERT_TRUE(rig.handler.Blit());
    EXPECT_EQ(rig.handler.GetWindowWidth(), 20);
    EXPECT_EQ(rig.handler.GetWindowHeight(), 12);
    // A render size equal to the old window size is a change and reaches the device.
    ASSERT_TRUE(rig.handler.SetRenderSize(48, 40));
    EXPECT_EQ(rig.device->GetWidth(), 48);
    EXPECT_EQ(rig.device->GetHeight(), 40);
    rig.record.width = 48;
    rig.record.height = 40;
    rig.paint([](int32_t, int32_t) { return 0x00505050u; });
    pixels = show(x, rig, w, 48, 40);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[size_t(39 * 48 + 47)], 0x505050u);
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

TEST(WindowHandlerX11, RefusedSupersamplingIsNotStored) {
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(24);
    ASSERT_GE(screen, 0);
    const Window w = x.create_window(screen, 20, 10);
    HandlerRig rig(x, w, 20, 10, 20, 10);
    EXPECT_FALSE(rig.handler.SetSuperSampling(2, 1));
    EXPECT_EQ(rig.device->GetRenderWidth(), 20);
    // Still a plain frame: a full blit with its clear stays inside the buffers.
    rig.paint(pattern);
    ASSERT_TRUE(rig.handler.Blit());
    ASSERT_TRUE(rig.handler.Clear());

    ASSERT_TRUE(rig.handler.SetSuperSampling(2, 2));
    EXPECT_EQ(rig.device->GetRenderWidth(), 40);
    EXPECT_EQ(rig.device->GetRenderHeight(), 20);
    // Four render pixels per output pixel, averaged by the scene end.
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t i = 0; i < 40; ++i) rig.device->GetRBPtr()[y * 40 + i] = (i + y) % 2 == 0 ? 0x00804020u : 0x00400010u;
    ASSERT_TRUE(rig.handler.SceneBegin());
    ASSERT_TRUE(rig.handler.SceneEnd());
    const auto pixels = show(x, rig, w, 20, 10);
    ASSERT_FALSE(pixels.empty());
    for (unsigned long p : pixels) ASSERT_EQ(p, 0x602018u);  // (0x80 + 0x40) / 2, (0x40 + 0) / 2, (0x20 + 0x10) / 2
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

TEST(WindowHandlerX11, StereoModeInterleavesTheTwoHalves) {
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(24);
    ASSERT_GE(screen, 0);
    const Window w = x.create_window(screen, 8, 6);
    HandlerRig rig(x, w, 8, 6, 8, 6);
    ASSERT_TRUE(rig.handler.SetMode(1));
    EXPECT_FALSE(rig.handler.SetDestination(2));
    ASSERT_TRUE(rig.handler.SetDestination(1));
    rig.paint([](int32_t, int32_t y) { return y < 3 ? 0x00AA0000u + uint32_t(y) : 0x000000BBu + (uint32_t(y) << 8); });
    const auto pixels = show(x, rig, w, 8, 6);
    ASSERT_FALSE(pixels.empty());
    const unsigned long expected[6] = {0xAA0000, 0x3BB, 0xAA0001, 0x4BB, 0xAA0002, 0x5BB};
    for (int32_t y = 0; y < 6; ++y) EXPECT_EQ(pixels[size_t(y * 8 + 5)], expected[y]) << y;
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

TEST(WindowHandlerX11, MissingWindowsAndXErrorsLeaveTheProcessRunning) {
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(24);
    ASSERT_GE(screen, 0);
    CTvx_WindowHandlerX11 bare;
    EXPECT_FALSE(bare.Blit());  // no record
    EXPECT_FALSE(bare.SceneBegin());
    EXPECT_FALSE(bare.SetSuperSampling(2, 2));
    EXPECT_FALSE(bare.SetMode(1));
    EXPECT_FALSE(bare.SetView(nullptr));

    const Window w = x.create_window(screen, 16, 16);
    HandlerRig rig(x, w, 16, 16, 16, 16);
    rig.record.width = 0;
    EXPECT_FALSE(rig.handler.Blit());
    rig.record.width = 16;
    ASSERT_TRUE(rig.handler.Blit());
    EXPECT_EQ(XTestDisplay::errors(), 0);

    // The browser destroys the window: the put fails on the server, reported to the handler
    // the test installed.
    x.destroy_window(w);
    EXPECT_TRUE(rig.handler.Blit());
    XSync(x.display(), False);
    EXPECT_GT(XTestDisplay::errors(), 0);
    // A record that changes to the dead window cannot be set up.
    XTestDisplay::reset_errors();
    rig.record.height = 15;
    EXPECT_FALSE(rig.handler.Blit());
    XSync(x.display(), False);
    EXPECT_GT(XTestDisplay::errors(), 0);
}

}  // namespace
