// The software render device: buffers, chunk shifts, the screen mapping, and the scene end's area
// sampling and depth clearing under the change masks.
#include <gtest/gtest.h>

#include <vector>

#include "fileformat/io/Bytes.h"
#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"

namespace {

// The frame shift is the smallest one from 3 upwards at which 32 chunks cover the line: 256 pixels
// fit 32 x 8, while 257 need 32 x 16 and so shift 4. With 2x2 supersampling the render shift is
// the frame shift plus one, even where a smaller shift would do: 128 output pixels give 256 render
// pixels, yet shift 4. One mask bit therefore covers the same screen area in both buffers.
TEST(RenderDeviceSoft, ChunkShiftsGiveThirtyTwoChunksPerLine) {
    struct Case {
        int32_t width;
        bool supersample;
        int32_t frame_shift, render_shift;
    };
    const Case cases[] = {{64, false, 3, 3},  {256, false, 3, 3}, {257, false, 4, 4}, {1000, false, 5, 5},
                          {2048, false, 6, 6}, {128, true, 3, 4},  {256, true, 3, 4},  {640, true, 5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        CTvx_RenderDeviceSoft d;
        d.Init();
        if (c.supersample) {
            ASSERT_TRUE(d.SetSuperSampling(2, 2));
        }
        ASSERT_TRUE(d.SetRenderSize(c.width, 4));
        EXPECT_EQ(d.GetFBShift(), c.frame_shift);
        EXPECT_EQ(d.GetRBShift(), c.render_shift);
        EXPECT_EQ(d.GetRenderWidth(), c.width * (c.supersample ? 2 : 1));
        // Line widths are in bytes, at four bytes a pixel, not in pixels as the render width is.
        EXPECT_EQ(d.GetRBLineWidth(), d.GetRenderWidth() * 4);
        EXPECT_EQ(d.GetFBLineWidth(), c.width * 4);
    }
}

// At 2x2 the 10 x 6 size gives a 20 x 12 render buffer. The change masks hold one word per line,
// hence 6 frame words and 12 render words.
TEST(RenderDeviceSoft, NewBuffersAreZeroWithEveryChunkMarked) {
    CTvx_RenderDeviceSoft d;
    EXPECT_EQ(d.GetType(), tvx::fourcc("SOFT"));
    ASSERT_TRUE(d.Init());
    ASSERT_NE(d.GetVVClipper(), nullptr);
    EXPECT_EQ(d.GetVVClipper()->GetRenderDevice(), &d);
    EXPECT_TRUE(d.IsBumpCapable());
    EXPECT_EQ(d.GetDiffuseScale(), 1.0f);
    EXPECT_EQ(d.GetDiffuseOffset(), 0.0f);
    ASSERT_TRUE(d.SetSuperSampling(2, 2));
    ASSERT_TRUE(d.SetRenderSize(10, 6));
    uint32_t *fprev = nullptr, *rprev = nullptr;
    const uint32_t* fcur = d.GetFBChangeCtrlPtr(&fprev);
    const uint32_t* rcur = d.GetRBChangeCtrlPtr(&rprev);
    // The AND equals all ones only if both the current and the previous mask are full, so one
    // comparison covers the pair.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fcur[i] & fprev[i], 0xFFFFFFFFu);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(rcur[i] & rprev[i], 0xFFFFFFFFu);
    for (int i = 0; i < 20 * 12; ++i) {
        EXPECT_EQ(d.GetZBPtr()[i], 0);
        EXPECT_EQ(d.GetRBPtr()[i], 0u);
    }
    EXPECT_NE(d.GetRBPtr(), d.GetFBPtr());
    ASSERT_TRUE(d.SetSuperSampling(1, 1));
    ASSERT_TRUE(d.SetRenderSize(10, 6));
    // At factor 1 the render buffer and the frame buffer are the same memory and share their
    // masks, so a write through one pointer shows through the other. The size is set again after
    // the factor changes, and the pointers are fetched anew.
    EXPECT_EQ(d.GetRBPtr(), d.GetFBPtr());
    EXPECT_EQ(d.GetRBChangeCtrlPtr(nullptr), d.GetFBChangeCtrlPtr(nullptr));
}

// A refused call returns false and leaves the former setting in place: the factors stay 1 x 1, the
// mode stays 1 and the destination stays 1. The setters are used here before Init.
TEST(RenderDeviceSoft, RefusesOtherFactorsModesAndDestinations) {
    CTvx_RenderDeviceSoft d;
    EXPECT_FALSE(d.SetSuperSampling(2, 1));
    EXPECT_FALSE(d.SetSuperSampling(4, 4));
    int32_t x = 0, y = 0;
    d.GetSuperSampling(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_TRUE(d.SetMode(1));
    EXPECT_FALSE(d.SetMode(2));
    EXPECT_EQ(d.GetMode(), 1);
    EXPECT_TRUE(d.SetDestination(1));
    EXPECT_FALSE(d.SetDestination(-1));
    EXPECT_EQ(d.GetDestination(), 1);
}

TEST(RenderDeviceSoft, CreateMatrixMapsTheViewOntoTheRenderFrame) {
    CTvx_RenderDeviceSoft d;
    d.Init();
    CTvx_View view;  // near 0.15, far 50
    d.SetView(&view);
    d.SetSuperSampling(2, 2);
    d.SetRenderSize(100, 50);
    d.CreateMatrix();
    // The render frame is 200 x 100, so the view centre lands on (100, 50). The x scale is
    // negative and the y scale positive.
    EXPECT_EQ(d.GetXTranslation(), 100.0f);
    EXPECT_EQ(d.GetXScale(), -100.0f);
    EXPECT_EQ(d.GetYTranslation(), 50.0f);
    EXPECT_EQ(d.GetYScale(), 50.0f);
    // The near clip value is minus near over far: -(0.15 / 50) = -0.003. Depth is the reciprocal
    // of z times the z scale, so dividing by this value gives 2^30 on the near plane.
    EXPECT_FLOAT_EQ(d.GetZClipNear(), -0.003f);
    EXPECT_EQ(d.GetZScale(), d.GetZClipNear() * 1073741824.0f);
    EXPECT_EQ(d.GetVVClipper()->GetZClipNear(), d.GetZClipNear());
    // A point on the near plane has depth 2^30; on the far plane 2^30 x 0.003.
    EXPECT_NEAR((1.0f / d.GetZClipNear()) * d.GetZScale(), 1073741824.0f, 128.0f);
    EXPECT_NEAR((1.0f / -1.0f) * d.GetZScale(), 1073741824.0f * 0.003f, 1.0f);
    // Two half-height images: (100 + 1) >> 1 = 50 render lines each.
    d.SetMode(1);
    d.SetDestination(0);
    d.CreateMatrix();
    EXPECT_EQ(d.GetYScale(), 25.0f);
    EXPECT_EQ(d.GetYTranslation(), 25.0f);
    d.SetDestination(1);
    // The matrix is rebuilt after each change of mode or destination. The lower image keeps the
    // scale of 25 but is centred on 50 + 25 = 75.
    d.CreateMatrix();
    EXPECT_EQ(d.GetYScale(), 25.0f);
    EXPECT_EQ(d.GetYTranslation(), 75.0f);
    int32_t first = 0, end = 0;
    d.GetRenderRows(first, end);
    EXPECT_EQ(first, 50);
    EXPECT_EQ(end, 100);
    // The window is restored after the sub-pixel shift.
    d.SetOffset(CTvx_Vector2D(0.5f, 0.5f));
    d.CreateMatrix();
    // CreateMatrix shifts the view window by the offset while it computes and then puts it back.
    // If the shift stayed in the view, repeated calls would add up.
    EXPECT_EQ(view.GetUmin(), -0.5f);
    EXPECT_EQ(view.GetVmin(), -0.375f);
}

class SuperSampled : public ::testing::Test {
protected:
    void SetUp() override {
        d.Init();
        d.SetSuperSampling(2, 2);
        d.SetRenderSize(16, 5);  // render 32 x 10, frame chunks of 8, render chunks of 16
        uint32_t* prev = nullptr;
        cur = d.GetRBChangeCtrlPtr(&prev);
        previous = prev;
        // New buffers start with all chunks marked, which would make the scene end resolve and
        // clear everything. Zeroed masks let each test choose its own marks.
        for (int i = 0; i < 10; ++i) cur[i] = previous[i] = 0;
        // A filler value no test draws, so an output pixel still holding it was not written by the
        // scene end.
        std::fill_n(d.GetFBPtr(), 16 * 5, 0xEEEEEEEEu);
    }
    uint32_t* render_pixel(int x, int y) { return d.GetRBPtr() + y * 32 + x; }
    uint32_t frame_pixel(int x, int y) { return d.GetFBPtr()[y * 16 + x]; }

    CTvx_RenderDeviceSoft d;
    uint32_t* cur = nullptr;
    uint32_t* previous = nullptr;
};

TEST_F(SuperSampled, AreaSamplingAveragesFourPixelsPerChannelRoundingDown) {
    // Output (1, 1) from render (2, 2), (3, 2), (2, 3), (3, 3): red (255 + 255 + 254 + 1) / 4 =
    // 191.25, blue (1 + 2 + 3 + 4) / 4 = 2.5; the top bytes never reach the frame.
    *render_pixel(2, 2) = 0xFFFF0001;
    *render_pixel(3, 2) = 0x00FF0002;
    *render_pixel(2, 3) = 0x00FE0003;
    *render_pixel(3, 3) = 0x00010004;
    // Marked only in the second render line of the pair, and only in the previous frame.
    previous[3] = 0x1;
    d.SceneEnd();
    EXPECT_EQ(frame_pixel(1, 1), 0x00BF0002u);
    // Zero rather than the filler: the chunk is resolved as a whole, including pixels whose four
    // sources are black. Column 7 is the last one in it.
    EXPECT_EQ(frame_pixel(0, 1), 0u);
    EXPECT_EQ(frame_pixel(7, 1), 0u);
    EXPECT_EQ(frame_pixel(8, 1), 0xEEEEEEEEu);  // chunk 1 not marked
    EXPECT_EQ(frame_pixel(1, 0), 0xEEEEEEEEu);
    const uint32_t* fcur = d.GetFBChangeCtrlPtr(nullptr);
    EXPECT_EQ(fcur[0], 0u);
    // The render marks of the line pair, current and previous together, become the frame mask of
    // the output row. The fixture leaves the frame masks full, so the zeros in rows 0 and 2 show
    // that those words were rewritten too.
    EXPECT_EQ(fcur[1], 0x1u);
    EXPECT_EQ(fcur[2], 0u);
}

TEST_F(SuperSampled, DepthIsClearedUnderCurrentOrPreviousMarks) {
    std::fill_n(d.GetZBPtr(), 32 * 10, 7);
    cur[4] = 0x2;       // render columns 16..31 of line 4
    previous[6] = 0x1;  // columns 0..15 of line 6
    d.SceneEnd();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool cleared = (y == 4 && x >= 16) || (y == 6 && x < 16);
            EXPECT_EQ(d.GetZBPtr()[y * 32 + x], cleared ? 0 : 7) << x << "," << y;
        }
}

TEST_F(SuperSampled, HalfImagesOfAnOddHeightResolveEveryLineAndClearTheirDepth) {
    d.SetMode(1);
    // With all chunks marked, the destination alone limits what a scene end resolves and clears.
    for (int i = 0; i < 10; ++i) cur[i] = 0xFFFFFFFFu;
    std::fill_n(d.GetZBPtr(), 32 * 10, 7);
    std::fill_n(d.GetRBPtr(), 32 * 10, 0x00040404u);
    d.SetDestination(0);
    d.SceneEnd();
    // Upper image: render lines 0..4 (output rows 0..2, row 2 pairing lines 4 and 5).
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(frame_pixel(3, y), y <= 2 ? 0x00040404u : 0xEEEEEEEEu) << y;
        EXPECT_EQ(d.GetZBPtr()[y * 32], 0);
        EXPECT_EQ(d.GetZBPtr()[(y + 5) * 32], 7);
    }
    std::fill_n(d.GetRBPtr() + 5 * 32, 5 * 32, 0x00080808u);
    d.SetDestination(1);
    d.SceneEnd();
    EXPECT_EQ(frame_pixel(3, 1), 0x00040404u);
    EXPECT_EQ(frame_pixel(3, 2), 0x00060606u);  // lines 4 and 5, both halves drawn
    EXPECT_EQ(frame_pixel(3, 3), 0x00080808u);
    EXPECT_EQ(frame_pixel(3, 4), 0x00080808u);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(d.GetZBPtr()[y * 32 + 31], 0);
}

// A zero width is accepted as a size without buffers, and the scene end then succeeds with nothing
// to do. A size of 2^20 by 2^20 is 2^40 pixels, beyond 32-bit counts, and is refused with the
// buffer pointer still null.
TEST(RenderDeviceSoft, SizesWithoutPixelsLeaveNoBuffersAndDrawNothing) {
    CTvx_RenderDeviceSoft d;
    d.Init();
    EXPECT_TRUE(d.SetRenderSize(0, 10));
    EXPECT_EQ(d.GetRBPtr(), nullptr);
    EXPECT_TRUE(d.SceneEnd());
    EXPECT_FALSE(d.SetRenderSize(1 << 20, 1 << 20));
    EXPECT_EQ(d.GetRBPtr(), nullptr);
}

}  // namespace
