// The world root drawn headless into the software device: a file overlay of plain items over the
// top of the view, and the load progress bar with its translucent texture at the bottom.
#include "scene/Object.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "render/device/RenderDeviceSoft.h"
#include "render/overlay/RenderLayer.h"
#include "render/overlay/StretchGroup.h"
#include "render/overlay/StretchItem.h"
#include "support/render/EngineTablesFixture.h"

namespace {

class WorldRootDraw : public tvxtest::EngineTablesTest {};

uint32_t grey_level(uint32_t pixel) { return pixel & 0xFF; }
bool is_grey(uint32_t pixel) {
    return (pixel & 0xFF) == ((pixel >> 8) & 0xFF) && (pixel & 0xFF) == ((pixel >> 16) & 0xFF);
}

TEST_F(WorldRootDraw, OverlayItemsAndProgressBarLandOnTheirPixels) {
    CTvx_RenderDeviceSoft dev;
    ASSERT_TRUE(dev.Init());
    ASSERT_TRUE(dev.SetRenderSize(400, 200));

    CTvx_Object root;
    // A vertical group: a row of two opaque items (1 : 3 across 400 pixels) over the top 100
    // rows, an invisible spacer below.
    auto* layer = new CTvxRenderLayer();
    auto* column = new CTvxStretchGroup();
    auto* row = new CTvxStretchGroup(true, 1, 0, 0, 0);
    row->SetVertical(false);
    row->AddChild(new CTvxStretchItem(true, 1, 0, 0, 0xFF0000FF, 0xFFFFFFFF, nullptr));
    row->AddChild(new CTvxStretchItem(true, 3, 0, 0, 0xFF00FF00, 0xFFFFFFFF, nullptr));
    column->AddChild(row);
    column->AddChild(new CTvxStretchItem(false, 1, 0, 0, 0xFFFF0000, 0xFFFFFFFF, nullptr));
    layer->AddChild(column);
    root.AddChild(layer);
    // The bar at half: rows 190..194, filled over columns 40..199, empty over 200..359.
    root.SetCustomProgress(true, 0.5f);

    dev.SceneBegin();
    root.Render(&dev);
    dev.SceneEnd();
    const uint32_t* fb = dev.GetFBPtr();
    auto px = [&](int x, int y) { return fb[y * 400 + x] & 0xFFFFFF; };

    for (int y : {0, 50, 99}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(px(0, y), 0x0000FFu);
        EXPECT_EQ(px(99, y), 0x0000FFu);
        EXPECT_EQ(px(100, y), 0x00FF00u);
        EXPECT_EQ(px(399, y), 0x00FF00u);
    }
    for (int y : {100, 150, 189, 195, 199}) EXPECT_EQ(px(200, y), 0u) << y;

    // The bar: its five rows carry the grey band over columns 40..199 and the grey of the empty
    // part over 200..359; nothing above, below or beside it.
    for (int y = 190; y <= 194; ++y)
        for (int x : {40, 100, 199, 200, 300, 359}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_TRUE(is_grey(px(x, y))) << std::hex << px(x, y);
            EXPECT_GT(grey_level(px(x, y)), 0u);
        }
    // The filled part, texel row by pixel row. The quad spans y = 190 to 194.96875 (its bottom
    // pulled in by a thirty-second of a pixel) with v from 0 to 0.625 over the 8-row texture, so
    // the 16.16 V is 0 at the top and 5 x 65536 at the bottom: 1.0063 texel rows a pixel row.
    // At the row centres 190.5 .. 194.5 that is 0.503, 1.509, 2.516, 3.522, 4.528: texel rows
    // 0 to 4, the same at every column. Constant colours 0 (base) and 0xFFFFFF (layer) make
    // floor(texel x 255 / 256): 0x80 -> 0x7F, 0xC0 -> 0xBF, 0xFF -> 0xFE; over the black frame
    // the texture-alpha blend adds floor(0 x (255 - 0x60) / 256) = 0.
    const uint32_t band[5] = {0x7F7F7F, 0xBFBFBF, 0xFEFEFE, 0xBFBFBF, 0x7F7F7F};
    for (int y = 190; y <= 194; ++y)
        for (int x = 40; x <= 199; ++x) ASSERT_EQ(px(x, y), band[y - 190]) << x << "," << y;
    for (int x : {40, 100, 200, 359}) {
        EXPECT_EQ(px(x, 189), 0u) << x;
        EXPECT_EQ(px(x, 195), 0u) << x;
    }
    // The empty part: a translucent colour adds itself to the frame, which keeps (255 - 0x60) / 256
    // of its own value; over black that is the colour, 0x5F in each channel.
    for (int y = 190; y <= 194; ++y)
        for (int x : {200, 280, 359}) EXPECT_EQ(px(x, y), 0x5F5F5Fu) << x << "," << y;
    // Margins stay background.
    EXPECT_EQ(px(39, 192), 0u);
    EXPECT_EQ(px(360, 192), 0u);
}

}  // namespace
