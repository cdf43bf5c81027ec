// The render device base: frame end, primitives, scratch slots and the normal-lookup map, through
// a test device that records what reaches Rasterize.
#include "render/device/RenderDevice.h"
#include "render/device/View.h"
#include "scene/textures/Texture.h"
#include "support/render/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tl = tvx::render::tl;
using tvxtest::RecordingDevice;

namespace {

// Holds the state before Init: no view, no clipper, size zero and 1x1 supersampling, while Clear
// and SceneBegin already answer true. The clipper exists only once Init has run, and it points
// back at its device, so a caller that needs GetVVClipper must call Init first.
TEST(RenderDevice, StartsWithoutViewClipperOrSize) {
    RecordingDevice d;
    int32_t x = 0, y = 0;
    d.GetSuperSampling(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(d.GetView(), nullptr);
    EXPECT_EQ(d.GetVVClipper(), nullptr);
    EXPECT_EQ(d.GetWidth(), 0);
    EXPECT_EQ(d.GetHeight(), 0);
    EXPECT_EQ(d.GetTLPrimitives(), nullptr);
    EXPECT_FALSE(d.HasLists());
    EXPECT_TRUE(d.IsPrimitiveCapable());
    EXPECT_TRUE(d.Clear(0x123456));
    EXPECT_TRUE(d.SceneBegin());
    ASSERT_TRUE(d.Init());
    ASSERT_NE(d.GetVVClipper(), nullptr);
    EXPECT_EQ(d.GetVVClipper()->GetRenderDevice(), &d);
}

TEST(RenderDevice, SuperSamplingAcceptsOneOrTwoPerAxis) {
    RecordingDevice d;
    struct Case { int32_t x, y; bool ok; };
    const Case cases[] = {{2, 2, true}, {2, 1, true}, {1, 2, true}, {1, 1, true},
                          {0, 1, false}, {3, 2, false}, {2, -1, false}, {4, 4, false}};
    int32_t sx = 1, sy = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "x" << c.y);
        // Every case starts again from 1x2. A rejected pair has to leave both axes alone, and the
        // uneven start shows a half-done write: for 2x-1, storing x before checking y would read
        // back 2 instead of 1.
        d.SetSuperSampling(1, 2);
        EXPECT_EQ(d.SetSuperSampling(c.x, c.y), c.ok);
        d.GetSuperSampling(sx, sy);
        EXPECT_EQ(sx, c.ok ? c.x : 1);
        EXPECT_EQ(sy, c.ok ? c.y : 2);
    }
}

TEST(RenderDevice, PlainAccessors) {
    RecordingDevice d;
    CTvx_View view;
    d.SetView(&view);
    EXPECT_EQ(d.GetView(), &view);
    d.SetTime(123456);
    EXPECT_EQ(d.GetTime(), 123456u);
    d.SetOffset(CTvx_Vector2D(0.5f, -0.25f));
    // Both offsets are exact binary fractions, so plain equality is enough here.
    EXPECT_EQ(d.GetOffset().x, 0.5f);
    EXPECT_EQ(d.GetOffset().y, -0.25f);
}

TEST(RenderDevice, ZClipNearIsTheNegativeNearOverFar) {
    RecordingDevice d;
    // Init comes first because the test reads the clipper further down, and that pointer is null
    // until then.
    d.Init();
    CTvx_View view;  // near 0.15, far 50
    d.SetView(&view);
    d.SetRenderSize(200, 100);
    d.CreateMatrix();
    // -0.15 / 50 gives -0.003. The clipper must hold the same value as the device, or clipping and
    // projection would disagree about the near plane.
    EXPECT_FLOAT_EQ(d.GetZClipNear(), -0.003f);
    EXPECT_FLOAT_EQ(d.GetVVClipper()->GetZClipNear(), -0.003f);
    EXPECT_FLOAT_EQ(d.GetZScale(), -0.003f * 1073741824.0f);
    // Half of the 200x100 render size gives 100 and 50. The x scale is negative while the y scale
    // is positive, so a sign change on either axis would mirror the picture.
    EXPECT_EQ(d.GetXTranslation(), 100.0f);
    EXPECT_EQ(d.GetXScale(), -100.0f);
    EXPECT_EQ(d.GetYTranslation(), 50.0f);
    EXPECT_EQ(d.GetYScale(), 50.0f);
}

// ---- Scratch slots ----

TEST(RenderDevice, ScratchCapacityIsWhatWasReallyAllocated) {
    RecordingDevice d;
    // (3 + 64) | 16 = 83, rounded down to a multiple of four: 80 bytes.
    auto* first = static_cast<uint8_t*>(d.SpecialAlloc(3, 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(d.GetSpecialAllocCapacity(0), 80);
    // 79 bytes fit the 80 that exist: reused, and every requested byte is writable.
    auto* again = static_cast<uint8_t*>(d.SpecialAlloc(79, 0));
    EXPECT_EQ(again, first);
    std::memset(again, 0xAB, 79);
    // A request equal to the capacity reallocates: (80 + 64) | 16 = 144.
    auto* grown = static_cast<uint8_t*>(d.SpecialAlloc(80, 0));
    // From here on the test uses only the grown pointer, since a reallocation may leave the
    // earlier one dangling.
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(d.GetSpecialAllocCapacity(0), 144);
    std::memset(grown, 0xCD, 80);
    // The old rule would have recorded 83 with 80 allocated and handed out 80 bytes for 82.
    d.SpecialAlloc(3, 1);
    auto* slot1 = static_cast<uint8_t*>(d.SpecialAlloc(82, 1));
    // Slot 1 held 80 bytes, too few for 82, so it grows: (82 + 64) | 16 = 146, rounded down to
    // 144. The check asks only for more than the 82 bytes written next.
    EXPECT_GE(d.GetSpecialAllocCapacity(1), 83);
    std::memset(slot1, 0xEF, 82);
    // A smaller request keeps the grown buffer.
    EXPECT_EQ(d.SpecialAlloc(10, 0), grown);
    EXPECT_EQ(d.GetSpecialAllocCapacity(0), 144);
}

TEST(RenderDevice, ScratchSlotsAreIndependentAndBounded) {
    RecordingDevice d;
    void* a = d.SpecialAlloc(1000, 0);
    void* b = d.SpecialAlloc(1000, 9);
    EXPECT_NE(a, b);
    // Valid slots run from 0 to 9. An index on either side gets a null pointer, and its capacity
    // reads as 0.
    EXPECT_EQ(d.SpecialAlloc(10, 10), nullptr);
    EXPECT_EQ(d.SpecialAlloc(10, -1), nullptr);
    EXPECT_EQ(d.GetSpecialAllocCapacity(10), 0);
    EXPECT_NE(d.SpecialAlloc(-5, 2), nullptr);  // a negative size counts as 0
    // (0 + 64) | 16 = 80. Using -5 unclamped would give 59, rounded down to 56, so this value
    // proves the clamp.
    EXPECT_EQ(d.GetSpecialAllocCapacity(2), 80);
}

// ---- Normal-lookup map ----

uint32_t texel(CTvx_RenderDevice& d, int row, int col) { return d.GetDot3Map()->Get32Bit()[row * 1024 + col]; }

// A texel packs x in the low byte, y in the next and z in the upper 16 bits; x follows the column
// and y the row. For row 600, column 700, a = 0.3483 and b = 0.7397, so x = 128 + 127b = 221, y =
// 128 + 127a = 172 and z = 32768 + 32767 * sqrt(c) = 51633, all truncated.
TEST(RenderDevice, NormalLookupMapTexels) {
    RecordingDevice d;
    ASSERT_NE(d.GetDot3Map(), nullptr);
    EXPECT_EQ(d.GetDot3Map()->GetWidth(), 1024u);
    EXPECT_EQ(d.GetDot3Map()->GetHeight(), 1024u);
    struct Case { int row, col; uint32_t x, y, z; };
    // Worked out in single precision: a = 2(row/511 - 1), b = 2(col/511 - 1), c = 1 - a^2 - b^2.
    const Case cases[] = {
        {511, 511, 128, 128, 65535},  // straight up
        {511, 639, 191, 128, 61126},  // b = 0.50098
        {383, 511, 128, 64, 61126},   // a = -0.50098
        {256, 511, 128, 123, 32848},  // rim: c = 0.0039, scaled by 10c
        {766, 511, 128, 132, 32848},
        {511, 766, 132, 128, 32848},
        {600, 700, 221, 172, 51633},
        {300, 400, 72, 23, 44548},
        {450, 300, 23, 97, 49508},
        {255, 511, 128, 128, 32768},  // just outside the disk
        {767, 511, 128, 128, 32768},
    };
    for (const Case& c : cases) {
        const uint32_t t = texel(d, c.row, c.col);
        EXPECT_EQ(t & 0xFF, c.x) << c.row << "," << c.col;
        EXPECT_EQ((t >> 8) & 0xFF, c.y) << c.row << "," << c.col;
        EXPECT_EQ(t >> 16, c.z) << c.row << "," << c.col;
    }
}

TEST(RenderDevice, NormalLookupMapOutsideTheDiskIsTheZeroVector) {
    RecordingDevice d;
    const uint32_t* t = d.GetDot3Map()->Get32Bit();
    uint64_t h = 0xcbf29ce484222325ull;
    for (int row = 0; row < 1024; ++row) {
        for (int col = 0; col < 1024; ++col) {
            const uint32_t v = t[row * 1024 + col];
            h = (h ^ v) * 0x100000001b3ull;
            // The disk is centred on 511, not 512, so its rim lies at 256 and 766. This tests only
            // the area outside the enclosing square; the corners between square and disk are
            // covered by the hash alone.
            if (row < 256 || row > 766 || col < 256 || col > 766) {
                // ASSERT stops at the first wrong texel, which avoids up to a million failure
                // messages.
                ASSERT_EQ(v, 0x80008080u) << row << "," << col;
            }
        }
    }
    // The whole map against an independent single-precision computation.
    EXPECT_EQ(h, 0xae5e9b71e8c6528full);
}

// ---- Primitives and the frame end ----

TEST(RenderDevice, NewPrimitivesAreBlankAndKeptInOrder) {
    RecordingDevice d;
    CTvx_TLPrimitive* a = d.AllocTLPrimitive();
    // Fills the first primitive with non-default values, so that the blank checks on the second
    // one and on the recycled one mean something.
    a->count = 6;
    a->texture_slot = 4;
    a->AllocHeader(2)[0].set_word(0x304);
    a->AllocTriangles(6);
    a->AllocVertices(12);
    CTvx_TLPrimitive* b = d.AllocTLPrimitive();
    EXPECT_EQ(d.GetTLPrimitives(), a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(b->header, nullptr);
    EXPECT_EQ(b->count, 0);
    EXPECT_EQ(b->texture_slot, -1);
    EXPECT_EQ(b->triangles, nullptr);
    EXPECT_EQ(b->vertices, nullptr);
    EXPECT_EQ(b->texture_coordinates, nullptr);

    d.FlushTLPrimitives();
    EXPECT_EQ(d.GetTLPrimitives(), nullptr);
    // A recycled primitive starts blank again (its storage is kept behind the scenes).
    CTvx_TLPrimitive* c = d.AllocTLPrimitive();
    EXPECT_EQ(c, a);
    EXPECT_EQ(c->header, nullptr);
    EXPECT_EQ(c->count, 0);
    EXPECT_EQ(c->texture_slot, -1);
    // Before the flush this same object linked to b. A stale link would pull a released primitive
    // back into the new list.
    EXPECT_EQ(c->next, nullptr);
}

TEST(RenderDevice, FlushRasterizesPendingPrimitivesAtOnce) {
    RecordingDevice d;
    EXPECT_TRUE(d.Flush());
    EXPECT_EQ(d.rasterize_count, 0);
    CTvx_TLPrimitive* p = d.AllocTLPrimitive();
    p->AllocHeader(2)[0].set_word(0x203);
    p->count = 3;
    EXPECT_TRUE(d.Flush());
    ASSERT_EQ(d.calls.size(), 1u);
    EXPECT_FALSE(d.calls[0].polygons_given);
    ASSERT_EQ(d.calls[0].primitives.size(), 1u);
    // Only the address is compared. Flush has already taken the primitive back, so its contents
    // are read from the recorded copy.
    EXPECT_EQ(d.calls[0].primitives[0].primitive, p);
    EXPECT_EQ(d.calls[0].primitives[0].header_word, 0x203u);
    EXPECT_EQ(d.GetTLPrimitives(), nullptr);
}

TEST(RenderDevice, SceneEndWithNothingAnswersTrueAndDrawsNothing) {
    RecordingDevice d;
    EXPECT_TRUE(d.SceneEnd());
    EXPECT_EQ(d.rasterize_count, 0);
}

TEST(RenderDevice, SceneEndDrawsPrimitivesLeftPendingWithoutAnyList) {
    RecordingDevice d;
    CTvx_TLPrimitive* p = d.AllocTLPrimitive();
    EXPECT_TRUE(d.SceneEnd());
    ASSERT_EQ(d.calls.size(), 1u);
    EXPECT_FALSE(d.calls[0].polygons_given);
    ASSERT_EQ(d.calls[0].primitives.size(), 1u);
    EXPECT_EQ(d.calls[0].primitives[0].primitive, p);
    EXPECT_EQ(d.GetTLPrimitives(), nullptr);
}

// One polygon tagged by its colour word (constant kind, F = 3) with the given 1/z values.
void add_polygon(CTvx_TLPolygonList* l, tl::Slot* header, uint32_t tag, float w) {
    CTvx_TLPolygon* p = l->AllocTLPolygons(1);
    p->header = header;
    // Ten slots: one colour word, then three floats for each of three vertices, the last at index
    // 3 + 3 * 2 = 9. The first two floats stay 0, so polygons differ only in tag and w.
    p->vertices = l->AllocTLData(10);
    p->vertices[0] = tag;
    for (int k = 0; k < 3; ++k) {
        tl::set_float(p->vertices, 1 + 3 * k, 0);
        tl::set_float(p->vertices, 2 + 3 * k, 0);
        tl::set_float(p->vertices, 3 + 3 * k, w);
    }
    l->AddTLPolygons(p);
}

TEST(RenderDevice, SceneEndSortsBackToFrontListsJoinsAllAndReleasesTheFrame) {
    RecordingDevice d;
    d.SceneBegin();
    CTvx_TLPolygonList* opaque = d.AllocTLPolygonList();
    CTvx_TLPolygonList* transparent = d.AllocTLPolygonList();
    transparent->SetSortMode(CTvx_TLPolygonList::kBackToFront);
    CTvx_TLPolygonList* overlay = d.AllocTLPolygonList();
    // All three lists share this header although the opaque list allocated it. That works because
    // the lists are released together at SceneEnd.
    tl::Slot* h = opaque->AllocTLHeader(1);
    h[0].set_word(0x223);
    // The opaque list keeps its order even though it is not back to front.
    add_polygon(opaque, h, 1, -10);
    add_polygon(opaque, h, 2, -1);
    add_polygon(transparent, h, 3, -5);
    add_polygon(transparent, h, 4, -2);
    add_polygon(transparent, h, 5, -8);
    add_polygon(overlay, h, 6, -1);
    CTvx_TLPrimitive* prim = d.AllocTLPrimitive();

    EXPECT_TRUE(d.SceneEnd());
    ASSERT_EQ(d.calls.size(), 1u);
    const tvxtest::RasterizeCall& call = d.calls[0];
    ASSERT_EQ(call.primitives.size(), 1u);
    EXPECT_EQ(call.primitives[0].primitive, prim);
    std::vector<uint32_t> order;
    for (const auto& p : call.polygons) order.push_back(p.words[0]);
    // Lists follow each other in allocation order. Within the transparent list the smallest 1/z
    // magnitude is farthest and goes first: -2, -5, -8 gives tags 4, 3, 5.
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 4, 3, 5, 6}));

    EXPECT_FALSE(d.HasLists());
    EXPECT_EQ(d.GetTLPrimitives(), nullptr);
    // A second SceneEnd must find nothing to draw, so the count stays at 1.
    EXPECT_TRUE(d.SceneEnd());
    EXPECT_EQ(d.rasterize_count, 1);
}

TEST(RenderDevice, ClippedPolygonsReachTheRasterizerProjected) {
    RecordingDevice d;
    d.Init();
    d.GetVVClipper()->SetZClipNear(-0.125f);
    CTvx_TLPolygonList* l = d.AllocTLPolygonList();
    tl::Slot* h = l->AllocTLHeader(1);
    h[0].set_word(0x223);
    CTvx_TLPolygon* p = l->AllocTLPolygons(1);
    p->header = h;
    p->vertices = l->AllocTLData(10);
    const float v[9] = {0, 0, -2, -0.4f, 0, -2, 0, 0.05f, 0.125f};  // the last vertex raw, in front
    p->vertices[0] = 0xABCDEF;
    for (int i = 0; i < 9; ++i) tl::set_float(p->vertices, 1 + i, v[i]);
    l->AddTLPolygons(p);
    const uint8_t codes[3] = {tvx::render::outcode::kProjected, tvx::render::outcode::kProjected, tvx::render::outcode::kNear};
    d.GetVVClipper()->Clip(p, codes, l);
    d.SceneEnd();
    ASSERT_EQ(d.calls.size(), 1u);
    // Cutting one corner off a triangle leaves four corners, hence two triangles. The uncut
    // polygon was already in the list, so a count of two also shows that it is not drawn beside
    // its pieces.
    ASSERT_EQ(d.calls[0].polygons.size(), 2u);
    for (const auto& poly : d.calls[0].polygons) {
        EXPECT_EQ(poly.words[0], 0xABCDEFu);
        // The kept corners hold -2 and a cut at -0.125 has the reciprocal -8, so both pass. The
        // raw 0.125 of the last vertex would fail if it got through.
        for (int k = 0; k < 3; ++k) EXPECT_LE(tl::get_float(poly.words.data(), 1 + 3 * k + 2), -1.0f);
    }
}

}  // namespace
