// The bump chain's tables from light-angle index to colour pair: frames drawn with a table come
// out as the reference path draws them, also after the colours change in place under it; and a
// table is made only once the pixels drawn pay for it, kept while its colours stay, and not
// handed back and forth between more colourings than there are tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "render/Config.h"
#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"
#include "render/raster/TLPolygonRasterizerSoft.h"
#include "render/shaders/ShaderAlphaLut.h"
#include "render/shaders/WideBilinear.h"
#include "support/AllocationCounter.h"
#include "support/render/EngineTablesFixture.h"
#include "support/render/RasterScenes.h"

namespace {

using tvx::render::AngleColours;
using tvx::render::kAngleTableBuildPixels;
using tvx::render::kAngleTables;
using tvx::render::kSpanFlushWords;
using tvx::render::kSpanHeaderWords;
using tvxtest::SceneMaterial;
using tvxtest::SceneResources;
using tvxtest::SceneTriangle;

constexpr uint32_t kBackground = 0x00302010u;

// One list of triangles in the ramps and maps of `res`.
struct Pass {
    const std::vector<SceneTriangle>* tris;
    const SceneResources* res;
    SceneMaterial material = SceneMaterial::Bump;
};

// One device drawing frame after frame, as a viewer does.
class Viewer {
public:
    Viewer(int32_t w, int32_t h, bool reference) {
        d_.Init();
        d_.SetView(&view_);
        d_.SetRenderSize(w, h);
        d_.SetReferencePath(reference);
    }

    // Draws the passes in order over the background.
    void Draw(std::initializer_list<Pass> passes) {
        d_.SceneBegin();
        d_.CreateMatrix();
        std::fill_n(d_.GetRBPtr(), pixels(), kBackground);
        for (const Pass& p : passes) p.res->Submit(d_, *p.tris, p.material);
        d_.SceneEnd();
    }
    // The render frame they make.
    std::vector<uint32_t> Frame(std::initializer_list<Pass> passes) {
        Draw(passes);
        return std::vector<uint32_t>(d_.GetRBPtr(), d_.GetRBPtr() + pixels());
    }

    AngleColours::Counts Counts() const {
        const auto* lookup = dynamic_cast<const tvx::render::LookupShader*>(
            d_.GetRasterizer()->GetShader(tvx::render::ShaderId::AlphaLut2));
        return lookup->angle_counts();
    }
    int64_t Shaded() const { return d_.GetRasterizer()->GetShadedPixels(); }

private:
    int64_t pixels() const { return int64_t(d_.GetRenderWidth()) * d_.GetRenderHeight(); }

    CTvx_RenderDeviceSoft d_;
    CTvx_View view_;
};

std::vector<uint32_t> reference_frame(int32_t w, int32_t h, std::initializer_list<Pass> passes) {
    Viewer v(w, h, true);
    return v.Frame(passes);
}

// Pixels that differ between two frames.
size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Gives the ramps of `res` colours of their own, numbered by `n`, rewritten in place.
void recolour(SceneResources& res, uint32_t n) {
    for (uint32_t k = 0; k < 256; ++k) {
        res.writable_ramp(0)[k] = ((k * (n + 2)) & 0xFF) << 16 | (255 - k) << 8 | (n * 40 + 7);
        res.writable_ramp(1)[k] = (k / (n + 1)) << 16 | ((k + 50 * n) & 0xFF) << 8 | (k ^ 0x5A);
    }
}

class AngleColourTables : public tvxtest::EngineTablesTest {
protected:
    void SetUp() override {
        // The tables serve the 256-bit bump loop; without it every pixel looks the angle up.
        if (!tvx::render::WideVectors()) GTEST_SKIP() << "no 256-bit loops on this processor";
    }
};

TEST_F(AngleColourTables, FramesFollowTheColoursTheTablesWereMadeFrom) {
    // Four screen-filling layers at 640 x 480: far more pixels than a table's cost in every frame.
    const std::vector<SceneTriangle> four = tvxtest::make_layers(4, 512, false);
    SceneResources res;
    Viewer fast(640, 480, false);
    const std::vector<uint32_t> first = fast.Frame({{&four, &res}});
    const std::vector<uint32_t> second = fast.Frame({{&four, &res}});
    EXPECT_EQ(fast.Counts().builds, 1) << "one colouring, one table, kept from frame to frame";
    const std::vector<uint32_t> plain = reference_frame(640, 480, {{&four, &res}});
    EXPECT_EQ(differing(first, plain), 0u);
    EXPECT_EQ(differing(second, plain), 0u);
    const int64_t through_table = fast.Counts().table_pixels;
    EXPECT_GT(through_table, fast.Shaded() / 2);

    // The same ramps with other colours: a table keyed by anything but its entries draws the old
    // colours here.
    recolour(res, 3);
    const std::vector<uint32_t> changed = fast.Frame({{&four, &res}});
    const std::vector<uint32_t> plain_changed = reference_frame(640, 480, {{&four, &res}});
    EXPECT_GT(differing(plain_changed, plain), plain.size() / 2) << "the new colours show";
    EXPECT_EQ(differing(changed, plain_changed), 0u);
    EXPECT_EQ(fast.Counts().builds, 2);
    EXPECT_GT(fast.Counts().table_pixels, through_table);

    // Back to the first colours: their table is still there.
    const SceneResources original;
    std::copy_n(original.ramp(0), 256, res.writable_ramp(0));
    std::copy_n(original.ramp(1), 256, res.writable_ramp(1));
    EXPECT_EQ(differing(fast.Frame({{&four, &res}}), plain), 0u);
    EXPECT_EQ(fast.Counts().builds, 2);
}

TEST_F(AngleColourTables, ATableIsMadeOncePixelsDrawnTheTwoStepWayPayForIt) {
    // Two layers at 160 x 120: fewer pixels in a frame than a table must save before it is made,
    // so the first frame looks every angle up, and the second makes the table part way through.
    const std::vector<SceneTriangle> two = tvxtest::make_layers(2, 32, false);
    SceneResources res;
    Viewer fast(160, 120, false);
    const std::vector<uint32_t> plain = reference_frame(160, 120, {{&two, &res}});
    EXPECT_EQ(differing(fast.Frame({{&two, &res}}), plain), 0u);
    const int64_t frame_pixels = fast.Shaded();
    ASSERT_GT(frame_pixels, kAngleTableBuildPixels / 2);
    ASSERT_LT(frame_pixels, kAngleTableBuildPixels);
    EXPECT_EQ(fast.Counts().builds, 0);
    EXPECT_EQ(fast.Counts().looked_up_pixels, frame_pixels);
    EXPECT_EQ(fast.Counts().table_pixels, 0);

    EXPECT_EQ(differing(fast.Frame({{&two, &res}}), plain), 0u);
    EXPECT_EQ(fast.Counts().builds, 1);
    // Made in the batch that took the count to the cost: a batch closes once its records pass
    // kSpanFlushWords words, each record longer than its header and at most a row of 160 pixels.
    EXPECT_GE(fast.Counts().looked_up_pixels, kAngleTableBuildPixels);
    EXPECT_LE(fast.Counts().looked_up_pixels,
              kAngleTableBuildPixels + (kSpanFlushWords / kSpanHeaderWords + 1) * 160);
    EXPECT_EQ(fast.Counts().looked_up_pixels + fast.Counts().table_pixels, 2 * frame_pixels);
}

TEST_F(AngleColourTables, ATableMadeInALaterFrameAllocatesNothing) {
    // One layer at 160 x 120 draws between a quarter and a third of a table's cost a frame, so the
    // fourth frame makes the table, long after the device's pools have reached their size.
    const std::vector<SceneTriangle> one = tvxtest::make_layers(1, 32, false);
    SceneResources res;
    Viewer fast(160, 120, false);
    fast.Frame({{&one, &res}});
    const int64_t frame_pixels = fast.Shaded();
    ASSERT_GT(4 * frame_pixels, kAngleTableBuildPixels);
    ASSERT_LT(3 * frame_pixels, kAngleTableBuildPixels);
    fast.Frame({{&one, &res}});
    fast.Frame({{&one, &res}});
    EXPECT_EQ(fast.Counts().builds, 0);
    tvxtest::AllocationCounter counter;
    fast.Draw({{&one, &res}});
    EXPECT_EQ(counter.count(), 0u);
    EXPECT_EQ(fast.Counts().builds, 1);
}

TEST_F(AngleColourTables, ColoursThatChangeEveryFrameKeepTheTwoStepLookUp) {
    // Each frame's colours are drawn on fewer pixels than a table costs and never again: no table
    // is made, and every frame is still drawn in its own colours.
    const std::vector<SceneTriangle> two = tvxtest::make_layers(2, 32, false);
    SceneResources res;
    Viewer fast(160, 120, false);
    for (uint32_t frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        recolour(res, frame);
        const std::vector<uint32_t> drawn = fast.Frame({{&two, &res}});
        EXPECT_EQ(differing(drawn, reference_frame(160, 120, {{&two, &res}})), 0u);
    }
    EXPECT_EQ(fast.Counts().builds, 0);
    EXPECT_EQ(fast.Counts().table_pixels, 0);
    EXPECT_EQ(fast.Counts().looked_up_pixels, fast.Shaded());
}

TEST_F(AngleColourTables, MoreColouringsThanTablesDoNotTakeTurns) {
    // Six screen-filling layers, each in colours of its own and drawn alike: the first four drawn
    // get the tables and keep them, and the other two keep the two-step look-up, frame after frame.
    const int32_t kLayers = 6;
    static_assert(kLayers > kAngleTables);
    const std::vector<SceneTriangle> all = tvxtest::make_layers(kLayers, 128, false);
    std::vector<std::vector<SceneTriangle>> layers(kLayers);
    for (size_t i = 0; i < all.size(); ++i) layers[i * kLayers / all.size()].push_back(all[i]);
    std::vector<std::unique_ptr<SceneResources>> colours;
    for (int32_t i = 0; i < kLayers; ++i) {
        colours.push_back(std::make_unique<SceneResources>(64, 64));
        recolour(*colours.back(), uint32_t(i));
    }
    const std::initializer_list<Pass> passes = {{&layers[0], colours[0].get()}, {&layers[1], colours[1].get()},
                                                {&layers[2], colours[2].get()}, {&layers[3], colours[3].get()},
                                                {&layers[4], colours[4].get()}, {&layers[5], colours[5].get()}};
    Viewer fast(320, 240, false);
    std::vector<uint32_t> last;
    int64_t looked_up = 0, shaded = 0;
    for (int frame = 0; frame < 12; ++frame) {
        looked_up = fast.Counts().looked_up_pixels;
        shaded = fast.Shaded();
        last = fast.Frame(passes);
    }
    EXPECT_EQ(fast.Counts().builds, kAngleTables);
    // In the last frame, two layers of six took the look-up.
    const int64_t frame_pixels = fast.Shaded() - shaded;
    const int64_t frame_looked_up = fast.Counts().looked_up_pixels - looked_up;
    EXPECT_GT(frame_looked_up, frame_pixels / 4);
    EXPECT_LT(frame_looked_up, frame_pixels / 2);
    EXPECT_EQ(differing(last, reference_frame(320, 240, passes)), 0u);
}

}  // namespace
