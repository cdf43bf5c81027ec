// Sprite layer: the sprite list, pixel placement of the two polygons, clipping at the window edge,
// and the hit test with its texture coordinates.
#include "render/overlay/LayerSprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "fileformat/io/Bytes.h"
#include "render/overlay/RenderLayer.h"
#include "scene/textures/Texture.h"
#include "support/render/PolygonProbe.h"
#include "support/render/RecordingDevice.h"

using tvx::fourcc;
using tvxtest::probe;

namespace {

struct Device {
    tvxtest::RecordingDevice dev;
    Device(int32_t w = 128, int32_t h = 128) {
        dev.Init();
        dev.SetRenderSize(w, h);
        dev.CreateMatrix();  // the screen mapping
    }
    float column(float x) const { return x * dev.GetXScale() + dev.GetXTranslation(); }
    float row(float y) const { return y * dev.GetYScale() + dev.GetYTranslation(); }
};

// texel(x, y) = 0xFF000000 | y << 8 | x.
std::unique_ptr<CTvx_Texture> place_texture(int32_t w, int32_t h) {
    auto* texels = new uint32_t[size_t(w) * size_t(h)];
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) texels[y * w + x] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
    return std::make_unique<CTvx_Texture>(w, h, texels);
}

TEST(LayerSprites, ChainAndList) {
    CTvx_LayerSprites layer;
    EXPECT_EQ(layer.GetID(), fourcc("LSPR"));
    EXPECT_EQ(layer.GetID(1), fourcc("STRI"));
    auto tex = place_texture(64, 32);
    CTvx_LSprite* a = layer.CreateSprite({10, 20}, tex.get());
    CTvx_LSprite* b = layer.CreateSprite({0, 0}, nullptr);
    CTvx_LSprite* c = layer.CreateSprite({0, 0}, nullptr);
    EXPECT_EQ(layer.GetFirstSprite(), c);  // newest first
    EXPECT_EQ(c->GetNext(), b);
    EXPECT_EQ(b->GetNext(), a);
    EXPECT_EQ(a->GetNext(), nullptr);

    EXPECT_FALSE(a->GetVisible());
    EXPECT_FLOAT_EQ(a->GetRight().x, 64);
    EXPECT_FLOAT_EQ(a->GetRight().y, 0);
    EXPECT_FLOAT_EQ(a->GetDown().x, 0);
    EXPECT_FLOAT_EQ(a->GetDown().y, 32);
    EXPECT_EQ(a->GetColor(), 0xFFFFFFFFu);
    // Without a texture the defaults stay.
    EXPECT_FLOAT_EQ(b->GetRight().x, 0.1f);
    EXPECT_FLOAT_EQ(b->GetDown().y, 0.1f);
    EXPECT_FLOAT_EQ(b->GetUV()[2].x, 1);
    EXPECT_FLOAT_EQ(b->GetUV()[2].y, 1);

    b->DisconnectNKill();
    EXPECT_EQ(c->GetNext(), a);
    c->DisconnectNKill();
    EXPECT_EQ(layer.GetFirstSprite(), a);
    // The rest goes with the layer.
}

TEST(LayerSprites, SimpleRectShowsTexelsOnePerPixel) {
    CTvx_LayerSprites layer;
    auto tex = place_texture(64, 32);
    CTvx_LSprite* s = layer.CreateSprite({0, 0}, tex.get());
    s->SetSimpleRect(16, 8, 32, 0);
    const float expected[4][2] = {{0.5f, 0}, {0.75f, 0}, {0.75f, 0.25f}, {0.5f, 0.25f}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(s->GetUV()[k].x, expected[k][0]);
        EXPECT_FLOAT_EQ(s->GetUV()[k].y, expected[k][1]);
    }
    EXPECT_FLOAT_EQ(s->GetRight().x, 16);
    EXPECT_FLOAT_EQ(s->GetDown().y, 8);

    CTvx_LSprite* bare = layer.CreateSprite({0, 0}, nullptr);
    bare->SetSimpleRect(16, 8, 32, 0);
    EXPECT_FLOAT_EQ(bare->GetRight().x, 0.1f);
    CTvx_Texture empty;
    bare->SetTex(&empty);
    bare->SetSimpleRect(16, 8, 32, 0);
    EXPECT_FLOAT_EQ(bare->GetRight().x, 0.1f);
}

struct SpriteCase {
    const char* label;
    uint32_t colour;
    bool alpha_blend;
    uint32_t header;
};

TEST(LayerSprites, HeaderWordsAndPixelPlacement) {
    const SpriteCase cases[] = {
        {"opaque", 0xFF102030, false, 0x40001245},
        {"transparent", 0x80102030, false, 0xC0001245},
        {"alpha blended", 0x80102030, true, 0x60001245},
    };
    auto tex = place_texture(64, 32);
    for (const SpriteCase& c : cases) {
        SCOPED_TRACE(c.label);
        Device d;
        CTvx_LayerSprites layer;
        layer.SetBilinear(true);
        CTvx_LSprite* s = layer.CreateSprite({10, 20}, tex.get());
        s->SetVisible(true);
        s->SetColor(c.colour);
        s->SetAlphaBlend(c.alpha_blend);
        CTvx_TLPolygonList list;
        ASSERT_TRUE(layer.Render(&d.dev, &list));
        const auto polys = probe(list);
        ASSERT_EQ(polys.size(), 2u);
        for (const auto& p : polys) {
            EXPECT_EQ(p.header, c.header);
            EXPECT_EQ(p.block, polys[0].block);
            if (p.transparent()) {
                EXPECT_EQ(p.alpha_word(), 0x80000000u);
            }
            EXPECT_EQ(p.bilinear(), 1u);
            EXPECT_EQ(p.texture(), tex.get());
            EXPECT_EQ(p.words[0], 0u);
            EXPECT_EQ(p.words[1], c.colour);
        }
        // Polygon 1 holds c0, c1, c2; polygon 2 c2, c3, c0. Pixel (10, 20) on 128 x 128 is the
        // vertex (1 - 20/128, 40/128 - 1); the corners lie at pixels 10 and 74, 20 and 52, so
        // the sprite covers pixels 10..73 and 20..51.
        const float px[4][2] = {{10, 20}, {74, 20}, {74, 52}, {10, 52}};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const int order[2][3] = {{0, 1, 2}, {2, 3, 0}};
        for (int t = 0; t < 2; ++t)
            for (int v = 0; v < 3; ++v) {
                const int k = order[t][v];
                EXPECT_FLOAT_EQ(polys[t].at(v, 0), 1.0f - 2.0f * px[k][0] / 128);
                EXPECT_FLOAT_EQ(polys[t].at(v, 1), 2.0f * px[k][1] / 128 - 1.0f);
                EXPECT_FLOAT_EQ(polys[t].at(v, 2), -0.5f);
                EXPECT_FLOAT_EQ(polys[t].at(v, 3), uv[k][0]);
                EXPECT_FLOAT_EQ(polys[t].at(v, 4), uv[k][1]);
                EXPECT_FLOAT_EQ(d.column(polys[t].at(v, 0)), px[k][0]);
                EXPECT_FLOAT_EQ(d.row(polys[t].at(v, 1)), px[k][1]);
            }
    }
}

TEST(LayerSprites, InvisibleOrUntexturedSpritesAreNotDrawn) {
    Device d;
    CTvx_LayerSprites layer;
    auto tex = place_texture(4, 4);
    layer.CreateSprite({0, 0}, tex.get());                    // invisible
    layer.CreateSprite({0, 0}, nullptr)->SetVisible(true);    // no texture
    CTvx_LSprite* odd = layer.CreateSprite({0, 0}, tex.get());
    odd->SetVisible(true);
    odd->SetPos({std::numeric_limits<float>::quiet_NaN(), 0});  // nothing that is not a number is drawn
    CTvx_TLPolygonList list;
    layer.Render(&d.dev, &list);
    EXPECT_TRUE(list.IsEmpty());
    // Nor is anything hit.
    CTvxItemHit hit;
    EXPECT_FALSE(layer.Hittest(&d.dev, -0.99f, -0.99f, &hit));
}

TEST(LayerSprites, ClippedAtTheWindowEdge) {
    Device d;
    CTvx_LayerSprites layer;
    auto tex = place_texture(64, 64);
    CTvx_LSprite* half = layer.CreateSprite({96, 32}, tex.get());  // reaches 64 pixels past the right edge
    half->SetVisible(true);
    CTvx_TLPolygonList list;
    layer.Render(&d.dev, &list);
    const auto polys = probe(list);
    ASSERT_FALSE(polys.empty());
    for (const auto& p : polys)
        for (int v = 0; v < 3; ++v) {
            const float col = d.column(p.at(v, 0));
            EXPECT_GE(col, 96.0f - 1e-3f);
            EXPECT_LE(col, 128.0f + 1e-3f);
            // The texture coordinate follows the cut: at the window edge half the texture shows.
            if (std::fabs(col - 128.0f) < 1e-3f) {
                EXPECT_NEAR(p.at(v, 3), 0.5f, 1e-5);
            }
        }

    CTvx_LayerSprites far_layer;
    far_layer.CreateSprite({200, 10}, tex.get())->SetVisible(true);  // wholly outside
    CTvx_TLPolygonList none;
    far_layer.Render(&d.dev, &none);
    EXPECT_TRUE(none.IsEmpty());
}

TEST(LayerSprites, HitTestSolvesForTheTexelUnderThePoint) {
    Device d;
    CTvx_LayerSprites layer;
    layer.Layout(&d.dev, -1, 1, -1, 1, 1, 1);
    auto tex = place_texture(64, 32);
    CTvx_LSprite* s = layer.CreateSprite({0, 0}, tex.get());
    s->SetVisible(true);
    // Overlay coordinates of pixel (px, py): 2 px / 128 - 1.
    auto ox = [](float px) { return 2 * px / 128 - 1; };
    struct Case {
        float px, py, u, v;
    };
    // Upper-right triangle, the diagonal, lower-left triangle.
    for (const Case& c : {Case{48, 8, 0.75f, 0.25f}, Case{16, 8, 0.25f, 0.25f}, Case{8, 24, 0.125f, 0.75f}}) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        CTvxItemHit hit;
        ASSERT_TRUE(layer.Hittest(&d.dev, ox(c.px), ox(c.py), &hit));
        EXPECT_EQ(hit.item, &layer);
        EXPECT_EQ(hit.sprite, s);
        EXPECT_TRUE(hit.texel_valid);
        EXPECT_NEAR(hit.u, c.u, 1e-5);
        EXPECT_NEAR(hit.v, c.v, 1e-5);
        EXPECT_EQ(hit.colour, tex->GetTexel(c.u, c.v));
    }
    // A texture window moves the coordinates with it.
    s->SetSimpleRect(32, 16, 16, 8);
    CTvxItemHit hit;
    ASSERT_TRUE(layer.Hittest(&d.dev, ox(24), ox(4), &hit));  // (0.75, 0.25) of the window
    EXPECT_NEAR(hit.u, (16 + 24) / 64.0f, 1e-5);
    EXPECT_NEAR(hit.v, (8 + 4) / 32.0f, 1e-5);
    EXPECT_EQ(hit.colour, 0xFF000000u | 12u << 8 | 40u);

    // Outside: no hit, the record untouched.
    CTvxItemHit untouched;
    EXPECT_FALSE(layer.Hittest(&d.dev, ox(40), ox(20), &untouched));
    EXPECT_EQ(untouched.item, nullptr);
}

TEST(LayerSprites, OnTheLeftEdgeTheCoordinatesComeFromTheLayerRectangle) {
    Device d;
    CTvx_LayerSprites layer;
    layer.Layout(&d.dev, -1, 1, -1, 1, 1, 1);
    auto tex = place_texture(64, 32);
    layer.CreateSprite({32, 32}, tex.get())->SetVisible(true);
    CTvxItemHit hit;
    const float x = -0.5f, y = -0.25f;  // pixel (32, 48): on the edge from corner 0 to corner 3
    ASSERT_TRUE(layer.Hittest(&d.dev, x, y, &hit));
    EXPECT_FLOAT_EQ(hit.u, (x + 1) / (2 - 1.0f / 2048));
    EXPECT_FLOAT_EQ(hit.v, (y + 1) / (2 - 1.0f / 2048));
}

TEST(LayerSprites, TheOlderOfTwoOverlappingSpritesIsHit) {
    Device d;
    CTvx_LayerSprites layer;
    auto tex = place_texture(8, 8);
    CTvx_LSprite* older = layer.CreateSprite({0, 0}, tex.get());
    CTvx_LSprite* newer = layer.CreateSprite({4, 4}, tex.get());
    older->SetVisible(true);
    newer->SetVisible(true);
    CTvxItemHit hit;
    ASSERT_TRUE(layer.Hittest(&d.dev, 2 * 6.0f / 128 - 1, 2 * 6.0f / 128 - 1, &hit));
    EXPECT_EQ(hit.sprite, older);
    // Only the newer one covers pixel (10, 10).
    ASSERT_TRUE(layer.Hittest(&d.dev, 2 * 10.0f / 128 - 1, 2 * 10.0f / 128 - 1, &hit));
    EXPECT_EQ(hit.sprite, newer);
}

TEST(LayerSprites, SpritesWithoutAreaAreNeverHit) {
    Device d;
    CTvx_LayerSprites layer;
    layer.Layout(&d.dev, -1, 1, -1, 1, 1, 1);
    auto tex = place_texture(64, 32);
    // The flat sprite is the older one, so it would win wherever it counted as hit. Zero width,
    // zero height, and a sheared one whose sides run along one line.
    CTvx_LSprite* flat = layer.CreateSprite({0, 0}, tex.get());
    flat->SetVisible(true);
    CTvx_LSprite* behind = layer.CreateSprite({0, 0}, tex.get());
    behind->SetVisible(true);
    for (int shape = 0; shape < 3; ++shape) {
        SCOPED_TRACE(shape);
        if (shape == 0) flat->SetSimpleRect(0, 32, 0, 0);
        if (shape == 1) flat->SetSimpleRect(64, 0, 0, 0);
        if (shape == 2) {
            flat->SetRight({16, 16});
            flat->SetDown({8, 8});
        }
        // Points on the flat sprite's line: the other sprite is reported, with finite numbers.
        for (float p : {0.0f, 4.0f, 8.0f}) {
            CTvxItemHit hit;
            const float o = 2 * p / 128 - 1;
            if (layer.Hittest(&d.dev, o, o, &hit)) {
                EXPECT_EQ(hit.sprite, behind);
                EXPECT_TRUE(std::isfinite(hit.u) && std::isfinite(hit.v));
            }
        }
        CTvxItemHit hit;
        const float o = 2 * 8.0f / 128 - 1;
        ASSERT_TRUE(layer.Hittest(&d.dev, o, o, &hit));
        EXPECT_EQ(hit.sprite, behind);
    }
}

TEST(LayerSprites, DrawnAndHitThroughARenderLayer) {
    Device d;
    CTvxRenderLayer rl;
    rl.SetHittest(true);
    auto* sprites = new CTvx_LayerSprites();
    rl.AddChild(sprites);
    auto tex = place_texture(16, 16);
    sprites->CreateSprite({8, 8}, tex.get())->SetVisible(true);
    rl.Render(&d.dev);
    d.dev.SceneEnd();
    ASSERT_EQ(d.dev.calls.size(), 1u);
    EXPECT_EQ(d.dev.calls[0].polygons.size(), 2u);
    CTvxItemHit hit;
    // The sprite layer's own hit-test bit is off: a render layer still asks it (the bits are
    // checked only inside groups).
    EXPECT_TRUE(rl.Hittest(&d.dev, 2 * 12.0f / 128 - 1, 2 * 12.0f / 128 - 1, &hit));
    EXPECT_EQ(hit.item, sprites);
}

}  // namespace
