// Stretch items and groups: box layout in whole pixels, the two-triangle quad and its header words,
// hit tests, records and the texture binding by name.
#include "render/overlay/StretchGroup.h"
#include "render/overlay/StretchItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/textures/Texture.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/OverlayRecords.h"
#include "support/render/PolygonProbe.h"
#include "support/render/RecordingDevice.h"

using tvx::fourcc;
using tvxtest::probe;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Device {
    tvxtest::RecordingDevice dev;
    Device(int32_t w, int32_t h) {
        dev.Init();
        dev.SetRenderSize(w, h);
    }
};

// An item's laid-out length in pixels along x or y, with the thirty-second of a pixel that the
// far edge gives up added back.
float width_px(const CTvxStretchItem& i, float w) { return (i.GetX1() - i.GetX0()) * w / 2 + 1.0f / 32; }
float height_px(const CTvxStretchItem& i, float h) { return (i.GetY1() - i.GetY0()) * h / 2 + 1.0f / 32; }

CTvxStretchItem* add_item(CTvx_Container* parent, float weight, float min_size, int32_t min_mode) {
    auto* item = new CTvxStretchItem(true, weight, min_size, min_mode, 0xFFFFFFFF, 0xFFFFFFFF, nullptr);
    parent->AddChild(item);
    return item;
}

// texel(x, y) = 0xFF000000 | y << 8 | x: each texel names its own place.
std::unique_ptr<CTvx_Texture> place_texture(const char* name, int32_t w, int32_t h) {
    auto* texels = new uint32_t[size_t(w) * size_t(h)];
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) texels[y * w + x] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
    auto t = std::make_unique<CTvx_Texture>(w, h, texels);
    if (name) t->SetName(name);
    return t;
}

// A stand-in for the texture group: the binding looks for "TXTR" children of the root.
class TextureGroup : public CTvx_Container {
public:
    TextureGroup() { AddID(fourcc("TXTR")); }
};

// ---- defaults and mode bits ----

TEST(StretchItem, DefaultsAndConstructorArguments) {
    CTvxStretchItem a;
    EXPECT_EQ(a.GetID(), fourcc("STRI"));
    EXPECT_EQ(a.GetMode(), 0x15u);  // minimum mode 1, visible, draw polygon, hit test off
    EXPECT_FLOAT_EQ(a.GetMinSize(), 0.2f);
    EXPECT_FLOAT_EQ(a.GetWeight(), 1.0f);
    EXPECT_EQ(a.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(a.GetTexColor(), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(a.GetTexRight(), 1.0f);
    EXPECT_FLOAT_EQ(a.GetTexBottom(), 1.0f);
    EXPECT_EQ(a.GetPriority(), 0);
    EXPECT_TRUE(a.GetSaveable());

    CTvxStretchItem b(false, 0.5f, 7.0f, 6, 0x11223344, 0x55667788, "tex");
    EXPECT_EQ(b.GetMode(), 0x12u);  // 0x10, invisible, minimum mode 6 & 3 = 2
    EXPECT_FLOAT_EQ(b.GetWeight(), 0.5f);
    EXPECT_FLOAT_EQ(b.GetMinSize(), 7.0f);
    EXPECT_EQ(b.GetColor(), 0x11223344u);
    EXPECT_EQ(b.GetTexColor(), 0x55667788u);
    EXPECT_STREQ(b.GetTextureName(), "tex");
    EXPECT_EQ(b.GetTexture(), nullptr);

    CTvxStretchGroup g(true, 2.0f, 3.0f, 0, 0x01020304);
    EXPECT_TRUE(g.HasID(fourcc("STRI")));
    EXPECT_EQ(g.GetID(), fourcc("STRG"));
    EXPECT_TRUE(g.GetVertical());
    EXPECT_EQ(g.GetMinMode(), 0);
    EXPECT_EQ(g.GetColor(), 0x01020304u);
    EXPECT_FLOAT_EQ(g.GetWeight(), 2.0f);
}

TEST(StretchItem, HitTestAndBilinearAreOneBit) {
    CTvxStretchItem i;
    i.SetHittest(true);
    EXPECT_TRUE(i.GetBilinear());
    i.SetBilinear(false);
    EXPECT_FALSE(i.GetHittest());
    i.SetMinMode(2);
    EXPECT_EQ(i.GetMode(), 0x16u);
    i.SetAlphaBlending(true);
    i.SetVisible(false);
    EXPECT_EQ(i.GetMode(), 0x32u);
}

TEST(StretchItem, ActionTextsAreHandedOver) {
    CTvxStretchItem i;
    auto text = std::make_unique<char[]>(6);
    std::strcpy(text.get(), "click");
    const char* raw = text.get();
    i.SetOnClick(std::move(text));
    EXPECT_EQ(i.GetOnClick(), raw);  // the item keeps the very text, not a copy
    i.SetOnMouseOver(nullptr);
    EXPECT_EQ(i.GetOnMouseOver(), nullptr);
    i.SetName("n");
    i.SetName(nullptr);  // null leaves the name
    EXPECT_STREQ(i.GetName(), "n");
}

// ---- layout ----

TEST(StretchLayout, ItemPullsItsFarEdgesInByAThirtySecondOfAPixel) {
    Device d(400, 200);
    CTvxStretchItem i;
    i.Layout(&d.dev, -1, 1, -0.5f, 0.5f, 0.25f, 0.75f);
    EXPECT_FLOAT_EQ(i.GetX0(), -1.0f);
    EXPECT_FLOAT_EQ(i.GetX1(), 1.0f - 1.0f / 6400);
    EXPECT_FLOAT_EQ(i.GetY0(), -0.5f);
    EXPECT_FLOAT_EQ(i.GetY1(), 0.5f - 1.0f / 3200);
    EXPECT_FLOAT_EQ(i.GetScaleX(), 0.25f);
    EXPECT_FLOAT_EQ(i.GetScaleY(), 0.75f);
    // An empty side keeps its edge.
    i.Layout(&d.dev, 0.5f, 0.5f, 0.25f, 0.25f, 1, 1);
    EXPECT_EQ(i.GetX1(), 0.5f);
    EXPECT_EQ(i.GetY1(), 0.25f);
}

// Children's minimums (pixels, mode), weights and the pixel lengths they get, on 400 x 200.
struct LayoutCase {
    const char* label;
    bool vertical;
    float from, to;  // the group's extent along its main axis
    std::vector<std::array<float, 3>> children;  // weight, minimum, minimum mode
    std::vector<float> pixels;
    std::vector<float> scales;  // texture scale along the main axis
};

TEST(StretchLayout, ChildrenShareTheLengthInWholePixels) {
    const LayoutCase cases[] = {
        // 400 px, weights 1 and 3: 100 and 300.
        {"weights 1:3", false, -1, 1, {{1, 0, 0}, {3, 0, 0}}, {100, 300}, {1, 1}},
        // 100 px in thirds: 33.83 -> 33, then the carried remainders make 33 and 34.
        {"thirds", false, -1, -0.5f, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {33, 33, 34}, {1, 1, 1}},
        // 200 px high: a 50 px minimum of weight 0, the rest to weight 1.
        {"vertical minimum", true, -1, 1, {{0, 50, 0}, {1, 0, 0}}, {50, 150}, {1, 1}},
        // Half of the 400 px width: the 50 px minimum converts with the group's 200 px (a = 0.5,
        // 100 px) while the free length uses 50 of 400 (R = 0.75, 150 px): the second child is
        // cut to the 100 px left.
        {"half width", false, -1, 0, {{0, 50, 0}, {1, 0, 0}}, {100, 100}, {1, 1}},
        // 150 + 100 px of minimums in 200 px: the second is cut to 50, half its minimum.
        {"cut below minimum", true, -1, 1, {{0, 150, 0}, {0, 100, 0}}, {150, 50}, {1, 0.5f}},
        // Minimum fractions: 0.1 of the width is 40 px, 0.25 of the height 50 px.
        {"fractions", false, -1, 1, {{0, 0.1f, 1}, {0, 0.25f, 2}, {1, 0, 0}}, {40, 50, 310}, {1, 1, 1}},
        // Mode 3 counts pixels as mode 0 does.
        {"mode 3", false, -1, 1, {{0, 30, 3}, {1, 0, 0}}, {30, 370}, {1, 1}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.label);
        Device d(400, 200);
        CTvxStretchGroup g;
        g.SetVertical(c.vertical);
        std::vector<CTvxStretchItem*> kids;
        for (const auto& k : c.children) kids.push_back(add_item(&g, k[0], k[1], int32_t(k[2])));
        if (c.vertical)
            g.Layout(&d.dev, -1, 1, c.from, c.to, 1, 1);
        else
            g.Layout(&d.dev, c.from, c.to, -1, 1, 1, 1);
        float pos = c.from;
        for (size_t i = 0; i < kids.size(); ++i) {
            SCOPED_TRACE(i);
            const CTvxStretchItem& k = *kids[i];
            if (c.vertical) {
                EXPECT_NEAR(height_px(k, 200), c.pixels[i], 1e-3);
                EXPECT_NEAR(k.GetY0(), pos, 1e-5);
                EXPECT_FLOAT_EQ(k.GetScaleY(), c.scales[i]);
                EXPECT_FLOAT_EQ(k.GetX0(), -1.0f);  // the cross axis is the group's
                pos += c.pixels[i] / 100;
            } else {
                EXPECT_NEAR(width_px(k, 400), c.pixels[i], 1e-3);
                EXPECT_NEAR(k.GetX0(), pos, 1e-5);
                EXPECT_FLOAT_EQ(k.GetScaleX(), c.scales[i]);
                EXPECT_FLOAT_EQ(k.GetY0(), -1.0f);
                pos += c.pixels[i] / 200;
            }
        }
    }
}

TEST(StretchLayout, NonItemChildrenTakeNoPart) {
    Device d(400, 200);
    CTvxStretchGroup g;
    g.SetVertical(false);
    g.AddChild(new CTvx_Container());
    CTvxStretchItem* a = add_item(&g, 1, 0, 0);
    g.AddChild(new CTvx_Container());
    CTvxStretchItem* b = add_item(&g, 1, 0, 0);
    g.Layout(&d.dev, -1, 1, -1, 1, 1, 1);
    EXPECT_NEAR(width_px(*a, 400), 200, 1e-3);
    EXPECT_NEAR(width_px(*b, 400), 200, 1e-3);
}

// A weight-0, minimum-0 group with children gets the extent 0; a render size of 0 leaves nothing
// to share. Either way every child is laid out with size 0 and finite numbers.
TEST(StretchLayout, ZeroExtentOrRenderSizeGivesEveryChildSizeZero) {
    for (const auto& [w, h] : {std::pair{400, 200}, std::pair{0, 0}}) {
        SCOPED_TRACE(w);
        Device d(w, h);
        CTvxStretchGroup outer;
        outer.SetVertical(false);
        add_item(&outer, 1, 0, 0);
        auto* inner = new CTvxStretchGroup(true, 0, 0, 0, 0);
        outer.AddChild(inner);
        CTvxStretchItem* c1 = add_item(inner, 1, 10, 0);
        CTvxStretchItem* c2 = add_item(inner, 0, 0, 0);
        outer.Layout(&d.dev, -1, 1, -1, 1, 1, 1);
        for (const CTvxStretchItem* k : std::vector<const CTvxStretchItem*>{inner, c1, c2}) {
            EXPECT_TRUE(std::isfinite(k->GetX0()) && std::isfinite(k->GetX1()));
            EXPECT_TRUE(std::isfinite(k->GetScaleX()) && std::isfinite(k->GetScaleY()));
        }
        EXPECT_EQ(c1->GetX0(), c1->GetX1());
        EXPECT_EQ(c2->GetX0(), c2->GetX1());
    }
    // A reversed extent counts as empty.
    Device d(400, 200);
    CTvxStretchGroup g;
    CTvxStretchItem* k = add_item(&g, 1, 0, 0);
    g.Layout(&d.dev, -1, 1, 0.5f, -0.5f, 1, 1);
    EXPECT_EQ(k->GetY0(), k->GetY1());
}

// Minimums and weights that a file may carry: no child leaves the group's extent, nothing turns
// into a number that is not one.
TEST(StretchLayout, HostileMinimumsAndWeightsStayInsideTheGroup) {
    const std::array<float, 2> hostile[] = {{1, kNaN}, {1, kInf}, {1, -kInf}, {-1, 0}, {kInf, 0},
                                            {kNaN, 0},  {1, 1e30f}, {1, -50},  {-3, 20}};
    for (const auto& [weight, minimum] : hostile) {
        SCOPED_TRACE(testing::Message() << "weight " << weight << " minimum " << minimum);
        Device d(400, 200);
        CTvxStretchGroup g;
        g.SetVertical(false);
        CTvxStretchItem* a = add_item(&g, 1, 20, 0);
        CTvxStretchItem* b = add_item(&g, weight, minimum, 0);
        CTvxStretchItem* c = add_item(&g, 1, 0, 0);
        g.Layout(&d.dev, -1, 1, -1, 1, 1, 1);
        for (const CTvxStretchItem* k : {a, b, c}) {
            EXPECT_TRUE(std::isfinite(k->GetX0()) && std::isfinite(k->GetX1()));
            EXPECT_TRUE(std::isfinite(k->GetScaleX()));
            EXPECT_GE(k->GetX0(), -1.0f);
            EXPECT_LE(k->GetX1(), 1.0f);
            EXPECT_LE(k->GetX0(), k->GetX1() + 1.0f / 6400);
        }
    }
}

// ---- drawing ----

struct QuadCase {
    const char* label;
    bool textured;
    uint32_t colour, tex_colour;
    bool alpha_blending, hittest;
    uint32_t header;
    uint32_t alpha_word;  // when transparent
};

TEST(StretchRender, HeaderWordsColourWordsAndLayerPair) {
    const QuadCase cases[] = {
        {"plain opaque", false, 0xFF123456, 0x00000000, false, false, 0x40000223, 0},
        {"plain transparent", false, 0x80123456, 0xFF000000, true, false, 0xC0000223, 0x80000000},
        {"textured opaque", true, 0x00000000, 0xFFABCDEF, false, false, 0x40001245, 0},
        {"textured, bilinear", true, 0x00000000, 0xFFABCDEF, false, true, 0x40001245, 0},
        {"textured, alpha blending", true, 0x00000000, 0xFFABCDEF, true, false, 0x60001245, 0},
        {"textured transparent", true, 0xFF000000, 0x80ABCDEF, false, false, 0xC0001245, 0x80000000},
        {"textured, blending over transparency", true, 0xFF000000, 0x80ABCDEF, true, false, 0x60001245, 0},
    };
    for (const QuadCase& c : cases) {
        SCOPED_TRACE(c.label);
        Device d(400, 200);
        CTvx_ContainerBase root;
        auto* group = new TextureGroup();
        root.AddChild(group);
        CTvxStretchItem* item = new CTvxStretchItem(true, 1, 0, 0, c.colour, c.tex_colour, nullptr);
        root.AddChild(item);
        if (c.textured) {
            group->AddChild(place_texture("t", 2, 2).release());
            item->SetTextureName("t");
            ASSERT_NE(item->GetTexture(), nullptr);
        }
        item->SetAlphaBlending(c.alpha_blending);
        item->SetHittest(c.hittest);
        item->Layout(&d.dev, -1, 1, -1, 1, 1, 1);
        CTvx_TLPolygonList list;
        ASSERT_TRUE(item->Render(&d.dev, &list));
        const auto polys = probe(list);
        ASSERT_EQ(polys.size(), 2u);
        for (const auto& p : polys) {
            EXPECT_EQ(p.header, c.header);
            EXPECT_EQ(p.block, polys[0].block);  // one block for both triangles
            if (p.transparent()) {
                EXPECT_EQ(p.alpha_word(), c.alpha_word);
            }
            if (c.textured) {
                ASSERT_EQ(p.colours(), 2u);
                EXPECT_EQ(p.words[0], 0u);
                EXPECT_EQ(p.words[1], c.tex_colour);
                EXPECT_EQ(p.bilinear(), c.hittest ? 1u : 0u);
                EXPECT_EQ(p.texture(), item->GetTexture());
            } else {
                ASSERT_EQ(p.colours(), 1u);
                EXPECT_EQ(p.words[0], c.colour);
            }
        }
    }
}

TEST(StretchRender, CornersAndTextureCoordinates) {
    Device d(400, 200);
    CTvx_ContainerBase root;
    auto* group = new TextureGroup();
    root.AddChild(group);
    group->AddChild(place_texture("t", 2, 2).release());
    auto* item = new CTvxStretchItem(true, 1, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, "t");
    root.AddChild(item);
    item->SetTexLeft(0.25f);
    item->SetTexRight(0.75f);
    item->SetTexTop(0.1f);
    item->SetTexBottom(0.9f);
    item->Layout(&d.dev, -0.5f, 0.5f, -0.25f, 0.75f, 0.5f, 0.25f);
    CTvx_TLPolygonList list;
    item->Render(&d.dev, &list);
    const auto polys = probe(list);
    ASSERT_EQ(polys.size(), 2u);
    const float x1 = 0.5f - 1.0f / 6400, y1 = 0.75f - 1.0f / 3200;
    // K0 top-left, K1 top-right, K2 bottom-right, K3 bottom-left, x negated.
    const float k[4][4] = {{0.5f, -0.25f, 0.25f, 0.1f},
                           {-x1, -0.25f, 0.75f * 0.5f, 0.1f},
                           {-x1, y1, 0.75f * 0.5f, 0.9f * 0.25f},
                           {0.5f, y1, 0.25f, 0.9f * 0.25f}};
    const int order[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int t = 0; t < 2; ++t)
        for (int v = 0; v < 3; ++v) {
            SCOPED_TRACE(testing::Message() << "triangle " << t << " vertex " << v);
            const float* e = k[order[t][v]];
            EXPECT_FLOAT_EQ(polys[t].at(v, 0), e[0]);
            EXPECT_FLOAT_EQ(polys[t].at(v, 1), e[1]);
            EXPECT_FLOAT_EQ(polys[t].at(v, 2), -0.5f);
            EXPECT_FLOAT_EQ(polys[t].at(v, 3), e[2]);
            EXPECT_FLOAT_EQ(polys[t].at(v, 4), e[3]);
        }
    // On screen (column = x * -W/2 + W/2, row = y * H/2 + H/2) the first triangle runs top-left,
    // top-right, bottom-right: the winding the filler draws.
    auto col = [](float x) { return x * -200.0f + 200.0f; };
    auto row = [](float y) { return y * 100.0f + 100.0f; };
    const float dx1 = col(polys[0].at(1, 0)) - col(polys[0].at(0, 0)), dy1 = row(polys[0].at(1, 1)) - row(polys[0].at(0, 1));
    const float dx2 = col(polys[0].at(2, 0)) - col(polys[0].at(0, 0)), dy2 = row(polys[0].at(2, 1)) - row(polys[0].at(0, 1));
    EXPECT_GT(dx1 * dy2 - dx2 * dy1, 0.0f);
    EXPECT_FLOAT_EQ(col(polys[0].at(0, 0)), 100.0f);
}

TEST(StretchRender, WhatDrawsAndWhatDoesNot) {
    Device d(400, 200);
    {
        // A texture name alone does not make the quad textured.
        CTvxStretchItem i(true, 1, 0, 0, 0xFF00FF00, 0xFFFFFFFF, "missing");
        i.Layout(&d.dev, -1, 1, -1, 1, 1, 1);
        CTvx_TLPolygonList list;
        i.Render(&d.dev, &list);
        const auto polys = probe(list);
        ASSERT_EQ(polys.size(), 2u);
        EXPECT_EQ(polys[0].header, 0x40000223u);
    }
    {
        CTvxStretchItem i(false, 1, 0, 0, 0xFF00FF00, 0xFFFFFFFF, nullptr);
        i.Layout(&d.dev, -1, 1, -1, 1, 1, 1);
        CTvx_TLPolygonList list;
        EXPECT_TRUE(i.Render(&d.dev, &list));
        EXPECT_TRUE(list.IsEmpty());
    }
    {
        // Corners that are not numbers never reach the list.
        CTvxStretchItem i;
        for (float bad : {kNaN, kInf}) {
            i.Layout(&d.dev, -1, bad, -1, 1, 1, 1);
            CTvx_TLPolygonList list;
            EXPECT_TRUE(i.Render(&d.dev, &list));
            EXPECT_TRUE(list.IsEmpty());
        }
    }
    {
        // A group with children draws only them; an empty group draws itself; an invisible one
        // nothing at all.
        CTvxStretchGroup g(true, 1, 0, 0, 0xFF111111);
        CTvxStretchItem* a = add_item(&g, 1, 0, 0);
        a->SetColor(0xFF222222);
        auto* inner = new CTvxStretchGroup(true, 1, 0, 0, 0xFF333333);
        g.AddChild(inner);
        g.Layout(&d.dev, -1, 1, -1, 1, 1, 1);
        CTvx_TLPolygonList list;
        g.Render(&d.dev, &list);
        const auto polys = probe(list);
        ASSERT_EQ(polys.size(), 4u);
        EXPECT_EQ(polys[0].words[0], 0xFF222222u);
        EXPECT_EQ(polys[2].words[0], 0xFF333333u);
        g.SetVisible(false);
        CTvx_TLPolygonList none;
        g.Render(&d.dev, &none);
        EXPECT_TRUE(none.IsEmpty());
    }
}

// ---- hit test ----

TEST(StretchHittest, StrictlyInsideTheLaidOutRectangle) {
    Device d(400, 200);
    CTvxStretchItem i(false, 1, 0, 0, 0x80654321, 0xFFFFFFFF, nullptr);
    i.Layout(&d.dev, -0.5f, 0.5f, -0.5f, 0.5f, 1, 1);
    CTvxItemHit hit;
    ASSERT_TRUE(i.Hittest(&d.dev, 0, 0, &hit));  // its own visible and hit-test bits are not asked
    EXPECT_EQ(hit.item, &i);
    EXPECT_FALSE(hit.texel_valid);
    EXPECT_EQ(hit.colour, 0x80654321u);

    CTvxItemHit untouched;
    untouched.colour = 7;
    for (const auto& [x, y] : {std::pair{-0.5f, 0.0f}, {0.0f, -0.5f}, {0.5f, 0.0f}, {0.0f, 0.6f}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_FALSE(i.Hittest(&d.dev, x, y, &untouched));
        EXPECT_EQ(untouched.item, nullptr);
        EXPECT_EQ(untouched.colour, 7u);
    }
}

TEST(StretchHittest, TexelUnderThePointIgnoresTextureRectangleAndScales) {
    Device d(400, 200);
    CTvx_ContainerBase root;
    auto* group = new TextureGroup();
    root.AddChild(group);
    group->AddChild(place_texture("t", 4, 4).release());
    auto* item = new CTvxStretchItem(true, 1, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, "t");
    root.AddChild(item);
    item->SetTexLeft(0.5f);
    item->SetTexTop(0.5f);
    // Rectangle 0..1 x 0..1 (far edges pulled in by 1/6400 and 1/3200); scales 0.5.
    item->Layout(&d.dev, 0, 1, 0, 1, 0.5f, 0.5f);
    CTvxItemHit hit;
    hit.sprite = reinterpret_cast<tvx::scene::OverlaySprite*>(&hit);  // a textured item clears it
    ASSERT_TRUE(item->Hittest(&d.dev, 0.3f, 0.6f, &hit));
    const float u = 0.3f / (1.0f - 1.0f / 6400), v = 0.6f / (1.0f - 1.0f / 3200);
    EXPECT_FLOAT_EQ(hit.u, u);
    EXPECT_FLOAT_EQ(hit.v, v);
    EXPECT_TRUE(hit.texel_valid);
    EXPECT_EQ(hit.colour, 0xFF000000u | 2u << 8 | 1u);  // column trunc(4u) = 1, row trunc(4v) = 2
    EXPECT_EQ(hit.sprite, nullptr);
}

TEST(StretchHittest, GroupsAskTheirChildren) {
    Device d(400, 200);
    CTvxStretchGroup g;  // vertical: a over the top half, b over the bottom half
    CTvxStretchItem* a = add_item(&g, 1, 0, 0);
    auto* b = new CTvxStretchGroup(true, 1, 0, 0, 0);
    g.AddChild(b);
    g.Layout(&d.dev, -1, 1, -1, 1, 1, 1);

    CTvxItemHit hit;
    EXPECT_FALSE(g.Hittest(&d.dev, 0, -0.5f, &hit)) << "a's hit test bit is off";
    a->SetHittest(true);
    hit = {};
    ASSERT_TRUE(g.Hittest(&d.dev, 0, -0.5f, &hit));
    EXPECT_EQ(hit.item, a);
    a->SetVisible(false);
    EXPECT_FALSE(g.Hittest(&d.dev, 0, -0.5f, &hit));

    // The empty inner group answers its own visible and hit-test bits.
    EXPECT_FALSE(g.Hittest(&d.dev, 0, 0.5f, &hit));
    b->SetHittest(true);
    hit = {};
    ASSERT_TRUE(g.Hittest(&d.dev, 0, 0.5f, &hit));
    EXPECT_EQ(hit.item, b);
    // Outside the group nothing is asked.
    EXPECT_FALSE(g.Hittest(&d.dev, 0, 1.5f, &hit));
}

TEST(StretchHittest, InnerGroupsAreAskedWhateverTheirOwnBits) {
    Device d(400, 200);
    CTvxStretchGroup g;
    auto* inner = new CTvxStretchGroup(true, 1, 0, 0, 0);  // hit test bit off
    g.AddChild(inner);
    CTvxStretchItem* leaf = add_item(inner, 1, 0, 0);
    leaf->SetHittest(true);
    g.Layout(&d.dev, -1, 1, -1, 1, 1, 1);
    CTvxItemHit hit;
    ASSERT_TRUE(g.Hittest(&d.dev, 0.1f, 0.1f, &hit));
    EXPECT_EQ(hit.item, leaf);
}

// ---- records ----

TEST(StretchRecord, ItemFieldsInStoredOrder) {
    tvxtest::ItemFields f;
    f.mode = 0x6E;
    f.colour = 0x80112233;
    f.min_size = 12.5f;
    f.weight = 0.25f;
    f.name = "bar";
    f.on_click = "click";
    f.on_mouse_over = "over";
    f.on_mouse_out = "out";
    f.tex_left = 0.125f;
    f.tex_right = 0.875f;
    f.tex_top = 0.0625f;
    f.tex_bottom = 0.625f;
    f.tex_name = "chrome";
    f.tex_colour = 0x40FFEEDD;
    for (const char* version : {"0300", "0100"}) {
        SCOPED_TRACE(version);
        tvxtest::MemoryReader r(tvxtest::stretch_item_record(f, version));
        r.hunk.SetVersion(fourcc(version[1] == '1' ? "0100" : "0300"));
        CTvxStretchItem i;
        ASSERT_TRUE(i.Load(&r.hunk));
        EXPECT_EQ(r.hunk.IsError(), 0);
        EXPECT_EQ(i.GetMode(), 0x6Eu);
        EXPECT_EQ(i.GetColor(), 0x80112233u);
        EXPECT_FLOAT_EQ(i.GetMinSize(), 12.5f);
        EXPECT_FLOAT_EQ(i.GetWeight(), 0.25f);
        EXPECT_STREQ(i.GetName(), "bar");
        EXPECT_STREQ(i.GetOnClick(), "click");
        EXPECT_STREQ(i.GetOnMouseOver(), "over");
        EXPECT_STREQ(i.GetOnMouseOut(), "out");
        EXPECT_FLOAT_EQ(i.GetTexLeft(), 0.125f);
        EXPECT_FLOAT_EQ(i.GetTexRight(), 0.875f);
        EXPECT_FLOAT_EQ(i.GetTexTop(), 0.0625f);
        EXPECT_FLOAT_EQ(i.GetTexBottom(), 0.625f);
        EXPECT_STREQ(i.GetTextureName(), "chrome");
        EXPECT_EQ(i.GetTexColor(), 0x40FFEEDDu);
    }
    CTvxStretchItem i;
    EXPECT_FALSE(i.Load(nullptr));
}

TEST(StretchRecord, GroupWithNestedItemPayload) {
    tvxtest::GroupFields g;
    g.vertical = 6;  // bit 0 clear: horizontal
    for (int i = 0; i < 16; ++i) g.values[i] = 100 * (i / 4) + i % 4;
    g.item.colour = 0xFF0000FF;
    g.item.weight = 3.0f;
    g.item.name = "row";
    g.nested_tail = {1, 2, 3, 4, 5};  // unread bytes of the payload are skipped
    tvxtest::Bytes bytes = tvxtest::stretch_group_record(g);
    tvxtest::ByteWriter after;
    after.u32(0xCAFEF00D);
    bytes.insert(bytes.end(), after.bytes().begin(), after.bytes().end());

    tvxtest::MemoryReader r(bytes);
    CTvxStretchGroup grp;
    ASSERT_TRUE(grp.Load(&r.hunk));
    EXPECT_FALSE(grp.GetVertical());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(grp.GetValue(i), 300 + i);  // the fourth set counts
    EXPECT_EQ(grp.GetColor(), 0xFF0000FFu);
    EXPECT_FLOAT_EQ(grp.GetWeight(), 3.0f);
    EXPECT_STREQ(grp.GetName(), "row");
    uint32_t next = 0;
    r.hunk.Get(next);
    EXPECT_EQ(next, 0xCAFEF00Du);
    EXPECT_FALSE(grp.Load(nullptr));
}

TEST(StretchRecord, NestedLengthIsBoundedByTheRecord) {
    for (int32_t lie : {0x7FFFFFFF, -5, 3}) {
        SCOPED_TRACE(lie);
        tvxtest::GroupFields g;
        g.vertical = 1;
        g.item.name = "x";
        g.nested_length = lie;
        const tvxtest::Bytes bytes = tvxtest::stretch_group_record(g);
        tvxtest::ByteWriter sized;
        sized.block(bytes);
        tvxtest::MemoryReader r(sized.bytes());
        CTvx_HunkFile record(&r.hunk);  // the record's own sized view
        CTvxStretchGroup grp;
        EXPECT_TRUE(grp.Load(&record));
        EXPECT_TRUE(grp.GetVertical());
        EXPECT_LE(record.GetPosition(), record.GetSize());
    }
}

TEST(StretchRecord, SaveWritesWhatLoadReads) {
    CTvxStretchGroup g(true, 0.5f, 4.0f, 2, 0x12345678);
    g.SetVertical(false);
    g.SetName("name");
    g.SetTextureName("tex");
    g.SetTexBottom(0.625f);
    auto click = std::make_unique<char[]>(3);
    std::strcpy(click.get(), "go");
    g.SetOnClick(std::move(click));
    CTvx_FileBuffer buffer;
    {
        CTvx_HunkFile w(&buffer, true);
        ASSERT_TRUE(g.Save(&w));
    }
    CTvx_HunkFile r(&buffer, false);
    CTvxStretchGroup back;
    ASSERT_TRUE(back.Load(&r));
    EXPECT_FALSE(back.GetVertical());
    EXPECT_EQ(back.GetMode(), g.GetMode());
    EXPECT_EQ(back.GetColor(), 0x12345678u);
    EXPECT_FLOAT_EQ(back.GetMinSize(), 4.0f);
    EXPECT_STREQ(back.GetName(), "name");
    EXPECT_STREQ(back.GetTextureName(), "tex");
    EXPECT_STREQ(back.GetOnClick(), "go");
    EXPECT_FLOAT_EQ(back.GetTexBottom(), 0.625f);
}

TEST(StretchRecord, FactoriesMakeItemsAndGroups) {
    std::unique_ptr<CTvx_Container> item(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("STRI"))));
    std::unique_ptr<CTvx_Container> group(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("STRG"))));
    ASSERT_TRUE(item && group);
    EXPECT_EQ(item->GetID(), fourcc("STRI"));
    EXPECT_EQ(group->GetID(), fourcc("STRG"));
    EXPECT_EQ(group->GetID(1), fourcc("STRI"));
    EXPECT_EQ(group->GetID(2), fourcc("CONT"));
    EXPECT_NE(dynamic_cast<CTvxStretchGroup*>(group.get()), nullptr);
}

// ---- texture binding ----

TEST(StretchTexture, FoundInTheTextureGroupsWhenLinked) {
    CTvx_ContainerBase root;
    auto* g1 = new TextureGroup();
    auto* g2 = new TextureGroup();
    root.AddChild(g1);
    root.AddChild(g2);
    g1->AddChild(new CTvx_Texture());  // no texels
    CTvx_Texture* empty_named = new CTvx_Texture();
    empty_named->SetName("t");
    g1->AddChild(empty_named);
    CTvx_Texture* first = place_texture("t", 1, 1).release();
    g1->AddChild(first);
    CTvx_Texture* later = place_texture("t", 1, 1).release();
    g2->AddChild(later);
    g2->AddChild(place_texture("other", 1, 1).release());

    auto* item = new CTvxStretchItem(true, 1, 0, 0, 0, 0, "t");
    root.AddChild(item);
    EXPECT_EQ(item->GetTexture(), later);  // a later match replaces an earlier one
}

TEST(StretchTexture, TexturesArrivingLaterAttachThemselves) {
    CTvx_ContainerBase root;
    auto* group = new TextureGroup();
    root.AddChild(group);
    auto* item = new CTvxStretchItem(true, 1, 0, 0, 0, 0, "t");
    root.AddChild(item);
    EXPECT_EQ(item->GetTexture(), nullptr);

    CTvx_Texture* wrong = place_texture("u", 1, 1).release();
    group->AddChild(wrong);
    EXPECT_EQ(item->GetTexture(), nullptr);
    // Linked anywhere in the tree (the world root attaches its own), it announces itself.
    CTvx_Texture* t = place_texture("t", 1, 1).release();
    root.Attach(t);
    EXPECT_EQ(item->GetTexture(), t);
    // A renamed item looks again at once; a texture that changes under another name does not
    // take it away.
    item->SetTextureName("u");
    EXPECT_EQ(item->GetTexture(), wrong);
    t->SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    EXPECT_EQ(item->GetTexture(), wrong);
}

// Counts the deliveries a texture's messages make to the item.
class CountingItem : public CTvxStretchItem {
public:
    using CTvxStretchItem::CTvxStretchItem;
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override {
        if (sender != this) ++from_others;
        return CTvxStretchItem::MessageHandler(message, param, data, sender);
    }
    int from_others = 0;
};

TEST(StretchTexture, OneSetOfSubscriptionsHoweverOftenTheNameIsSet) {
    CTvx_ContainerBase root;
    auto* item = new CountingItem(true, 1, 0, 0, 0, 0, "t");
    root.AddChild(item);
    for (int i = 0; i < 5; ++i) item->SetTextureName("t");
    item->MessageHandler(tvx::kMsgLoaded, 0, nullptr, item);
    CTvx_Texture* t = place_texture("t", 1, 1).release();
    root.Attach(t);
    item->from_others = 0;
    t->SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    t->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_EQ(item->from_others, 2);

    // Unlinked and linked again, it subscribes afresh.
    item->Disconnect();
    root.AddChild(item);
    item->from_others = 0;
    t->SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    EXPECT_EQ(item->from_others, 1);
}

}  // namespace
