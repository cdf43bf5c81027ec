// The rasterizer through a 64 x 64 software device: header blocks handed to the chains, constant
// colours per polygon, transparency and texture-alpha blends, groups without a chain, and the
// primitive path.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"
#include "render/raster/TLPolygonRasterizerSoft.h"
#include "render/tlpolygon/TLLayout.h"
#include "scene/materials/LightTables.h"
#include "scene/textures/Texture.h"
#include "support/render/EngineTablesFixture.h"

namespace {

namespace tl = tvx::render::tl;

// Gives each test a fresh 64 x 64 device whose frame and depth are read straight from its buffers.
// Tests describe triangles in pixels, and vertex() undoes the device's scaling so that the corners
// land on those pixels.
class Rasterizer : public tvxtest::EngineTablesTest {
protected:
    void SetUp() override {
        device.Init();
        view.SetNearClipPlane(1.0f);
        view.SetFarClipPlane(1024.0f);
        device.SetView(&view);
        device.SetRenderSize(64, 64);
        device.CreateMatrix();
        // Entry k is the grey with k in all three channels, so a drawn pixel tells which ramp
        // index was looked up: 85 reads back as 0x555555.
        for (uint32_t k = 0; k < 256; ++k) ramp[k] = k * 0x010101u;
    }

    // A vertex at pixel (X, Y) with depth Z, followed by `extra` floats.
    void vertex(uint32_t* out, float X, float Y, float Z, std::initializer_list<float> extra) {
        // Inverts X = x * scale + translation, so SetUp has to set the view, size and matrix
        // before a vertex is built. Depth is only scaled, with no translation to take off.
        tl::set_float(out, 0, (X - device.GetXTranslation()) / device.GetXScale());
        tl::set_float(out, 1, (Y - device.GetYTranslation()) / device.GetYScale());
        tl::set_float(out, 2, Z / device.GetZScale());
        int i = 3;
        for (float f : extra) tl::set_float(out, i++, f);
    }

    // A polygon of the list with colours first, then the big triangle (0,0) (40,0) (0,40).
    CTvx_TLPolygon* add(CTvx_TLPolygonList* list, tl::Slot* block, std::initializer_list<uint32_t> colours,
                        std::initializer_list<float> extra, float z = 1000.0f) {
        // The float count of a vertex comes from the header word, so the caller must set block[0]
        // before calling add. `extra` must then hold exactly that count less the three for x, y
        // and z.
        const uint32_t h = block[0].as_word();
        const int32_t f = int32_t(tl::header_floats(h));
        const int32_t c = int32_t(colours.size());
        // One allocation holds the colours and then the three vertices. With 2 colours and 5
        // floats a vertex that is 17 words, the vertices starting at words 2, 7 and 12.
        uint32_t* words = list->AllocTLData(c + 3 * f);
        int i = 0;
        for (uint32_t col : colours) words[i++] = col;
        vertex(words + c, 0, 0, z, extra);
        vertex(words + c + f, 40, 0, z, extra);
        vertex(words + c + 2 * f, 0, 40, z, extra);
        CTvx_TLPolygon* p = list->AllocTLPolygons(1);
        p->header = block;
        // Points at the colours, not at the first vertex; the colour count in the header must
        // match the number of colours passed in.
        p->vertices = words;
        list->AddTLPolygons(p);
        return p;
    }

    uint32_t pixel(int x, int y) const { return device.GetRBPtr()[y * 64 + x]; }
    int32_t depth(int x, int y) const { return device.GetZBPtr()[y * 64 + x]; }
    // Draws the frame without the scene end's depth clear: masks rotated away.
    void draw_keeping_depth() {
        CTvx_TLPolygonList* list = device.GetTLPolygonList();
        // The primitive chain is null, so this draws just the polygons queued in the list. They
        // are flushed by hand afterwards because the scene end is not run.
        device.Rasterize(nullptr, list->GetTLPolygonList());
        device.FlushTLPolygons();
    }

    // Declared before the device, which is handed its address in SetUp, so the view is destroyed
    // after the device.
    CTvx_View view;
    CTvx_RenderDeviceSoft device;
    uint32_t ramp[256];
};

TEST_F(Rasterizer, GouraudPixelsReadTheirRampIndexBack) {
    struct Case {
        float cosine;
        uint32_t index;
    };
    // The ramp index is not linear in the cosine: 0.5 gives 85, a third of 255, just as its
    // arcsine of 30 degrees is a third of 90.
    const Case cases[] = {{0.0f, 0}, {0.5f, 85}, {1.0f, 255}};
    for (const Case& c : cases) {
        CTvx_TLPolygonList* list = device.AllocTLPolygonList();
        tl::Slot* block = list->AllocTLHeader(tl::polygon_block_slots(tl::kKindGouraud, 0, false));
        // Four floats a vertex are x, y, z and the cosine; the final 0 says that no colours
        // precede the vertices.
        block[0].set_word(tl::make_header(tl::kKindGouraud, 0, 4, 0));
        block[tl::base_ramp_slot(tl::kKindGouraud)].set_pointer(ramp);
        add(list, block, {}, {c.cosine});
        // The scene end also clears the depth, so the next case can draw its triangle at the same
        // z of 1000.
        device.SceneEnd();
        EXPECT_EQ(pixel(5, 5), c.index * 0x010101u) << c.cosine;
        EXPECT_EQ(pixel(39, 0), c.index * 0x010101u);
        EXPECT_EQ(pixel(50, 50), 0u);
    }
}

TEST_F(Rasterizer, ConstantColoursComePerPolygonAndTexturesPerBlock) {
    std::unique_ptr<CTvx_Texture> tex(new CTvx_Texture(1, 1, new uint32_t[1]{0xFF808080}));
    CTvx_TLPolygonList* list = device.AllocTLPolygonList();
    tl::Slot* block = list->AllocTLHeader(tl::polygon_block_slots(tl::kKindConstant, 1, false));
    block[0].set_word(tl::make_header(tl::kKindConstant, 1, 5, 2));
    block[tl::layer_bilinear_slot(tl::kKindConstant, 0, false)].set_word(0);
    block[tl::layer_texture_slot(tl::kKindConstant, 0, false)].set_pointer(tex.get());
    // base + texel x layer colour / 256 per channel: 0x10 + floor(0x80 x 0xFF / 256) = 0x8F.
    add(list, block, {0x00101010, 0x00FFFFFF}, {0.0f, 0.0f}, 1000);
    // The second polygon of the same block, nearer, with its own colours.
    add(list, block, {0x00000000, 0x00FF0000}, {0.0f, 0.0f}, 2000);
    device.SceneEnd();
    // Red is 0 + floor(0x80 x 0xFF / 256) = 0x7F, and the zero green and blue of the layer colour
    // remove those channels. The greater z is the nearer, so 2000 covers the first polygon's 0x8F
    // grey.
    EXPECT_EQ(pixel(5, 5), 0x007F0000u);
}

TEST_F(Rasterizer, TransparentPolygonsBlendOverTheFrameWithoutWritingDepth) {
    struct Case {
        uint32_t alpha_word;
        uint32_t expected;
    };
    // Frame 0x804020, colour 0x102030: min(255, colour + floor(frame x (255 - alpha) / 256)).
    const Case cases[] = {{0x00000000, 0x008F5F4F}, {0xFF000000, 0x00102030}, {0x80000000, 0x004F3F3F}};
    // Alpha is the top byte of the word and weights the frame, not the colour. For 0x80 the weight
    // is 127: red 0x10 + 0x3F = 0x4F, green 0x20 + 0x1F = 0x3F, blue 0x30 + 0x0F = 0x3F.
    for (const Case& c : cases) {
        // Refilled for each case, since the blend reads what the frame already holds.
        std::fill_n(device.GetRBPtr(), 64 * 64, 0x00804020u);
        CTvx_TLPolygonList* list = device.AllocTLPolygonList();
        tl::Slot* block = list->AllocTLHeader(tl::polygon_block_slots(tl::kKindConstant, 0, true));
        block[0].set_word(tl::make_header(tl::kKindConstant, 0, 3, 1, tl::kTransparent));
        block[tl::alpha_slot(tl::kKindConstant)].set_word(c.alpha_word);
        add(list, block, {0x00102030}, {});
        draw_keeping_depth();
        EXPECT_EQ(pixel(5, 5), c.expected) << std::hex << c.alpha_word;
        EXPECT_EQ(pixel(60, 60), 0x00804020u);
        // Means something only because draw_keeping_depth skipped the clear; after SceneEnd the
        // depth would be 0 whether or not the polygon wrote it.
        EXPECT_EQ(depth(5, 5), 0);
    }
}

TEST_F(Rasterizer, TextureAlphaBlendsTheModulatedTexelByItsAlpha) {
    // buf2 = min(255, 0x10 + floor(0x80 x 0xFF / 256)) = 0x8F; frame = 0x8F + floor(0x40 x 191 / 256)
    // = 0xBE, with the texel alpha 0x40.
    std::unique_ptr<CTvx_Texture> tex(new CTvx_Texture(1, 1, new uint32_t[1]{0x40808080}));
    // With a single texel, every neighbour the filter reads is that same texel, so both sampling
    // modes must give the same result.
    for (const bool bilinear : {false, true}) {
        std::fill_n(device.GetRBPtr(), 64 * 64, 0x00404040u);
        CTvx_TLPolygonList* list = device.AllocTLPolygonList();
        tl::Slot* block = list->AllocTLHeader(tl::polygon_block_slots(tl::kKindConstant, 1, false));
        // The alpha comes from the texel here, so the block is laid out without the alpha slot
        // that a transparent polygon uses.
        block[0].set_word(tl::make_header(tl::kKindConstant, 1, 5, 2, tl::kTextureAlpha));
        block[tl::layer_bilinear_slot(tl::kKindConstant, 0, false)].set_word(bilinear ? 1 : 0);
        block[tl::layer_texture_slot(tl::kKindConstant, 0, false)].set_pointer(tex.get());
        add(list, block, {0x00101010, 0x00FFFFFF}, {0.25f, 0.75f});
        device.SceneEnd();
        EXPECT_EQ(pixel(5, 5), 0x00BEBEBEu);
    }
}

TEST_F(Rasterizer, GroupsWithoutAChainDrawNoColourButTakePartInTheDepthTest) {
    struct Case {
        const char* name;
        uint32_t kind, layers, flags;
    };
    const Case cases[] = {
        {"Gouraud with texture alpha", tl::kKindGouraud, 1, tl::kTextureAlpha},
        {"three layers", tl::kKindGouraud, 3, 0},
        {"kind 6", 6, 0, 0},
        {"kind 10 (would alias a transparent key)", 10, 0, 0},
        {"kind 15 with every flag", 15, 3, tl::kTextureAlpha | tl::kTransparent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared by hand because draw_keeping_depth leaves the opaque cases' 1000 behind, and the
        // last, transparent case expects 0.
        std::fill_n(device.GetZBPtr(), 64 * 64, 0);
        std::fill_n(device.GetRBPtr(), 64 * 64, 0x00123456u);
        const uint32_t f = uint32_t(tl::vertex_floats(c.kind, c.layers));
        CTvx_TLPolygonList* list = device.AllocTLPolygonList();
        tl::Slot* block = list->AllocTLHeader(16);
        block[0].set_word(tl::make_header(c.kind, c.layers, f, 0, c.flags));
        std::vector<float> extra(f - 3, 0.5f);
        uint32_t* words = list->AllocTLData(int32_t(3 * f));
        const float xs[3] = {0, 40, 0}, ys[3] = {0, 0, 40};
        for (uint32_t k = 0; k < 3; ++k) {
            // The number of extra floats varies with the kind and layers, so they are filled in a
            // loop instead of going through add.
            vertex(words + k * f, xs[k], ys[k], 1000, {});
            for (uint32_t i = 3; i < f; ++i) tl::set_float(words + k * f, int32_t(i), 0.5f);
        }
        CTvx_TLPolygon* p = list->AllocTLPolygons(1);
        p->header = block;
        p->vertices = words;
        list->AddTLPolygons(p);
        draw_keeping_depth();
        EXPECT_EQ(pixel(5, 5), 0x00123456u);
        // An opaque group leaves its depth of 1000 even though no colour is drawn; the transparent
        // flag alone turns that write off.
        const bool writes = (c.flags & tl::kTransparent) == 0;
        EXPECT_EQ(depth(5, 5), writes ? 1000 : 0);
        EXPECT_EQ(depth(50, 50), 0);
    }
}

TEST_F(Rasterizer, PrimitivesInsertTheirTextureCoordinatesAndIgnoreLeftOverIndices) {
    std::unique_ptr<CTvx_Texture> tex(new CTvx_Texture(2, 1, new uint32_t[2]{0x00FF0000, 0x000000FF}));
    CTvx_TLPrimitive* prim = device.AllocTLPrimitive();
    tl::Slot* block = prim->AllocHeader(tl::primitive_block_slots(tl::kKindConstant, 1));
    // The header counts five floats although the vertex array stores three: u and v are inserted
    // from the coordinate array. The colour count is 0 because the colours sit in the block
    // itself.
    block[0].set_word(tl::make_header(tl::kKindConstant, 1, 5, 0));
    block[tl::kPrimitiveBaseColourSlot].set_word(0x00000010);
    block[tl::primitive_layer_colour_slot(0)].set_word(0x00808080);
    block[tl::primitive_layer_bilinear_slot(tl::kKindConstant, 0)].set_word(0);
    block[tl::primitive_layer_texture_slot(tl::kKindConstant, 0)].set_pointer(tex.get());
    // Four vertices of x, y, z (the (u, v) comes from the coordinate array at slot 3).
    float* v = prim->AllocVertices(4 * 3);
    const float px[4] = {0, 40, 0, 40}, py[4] = {0, 0, 40, 40};
    for (int k = 0; k < 4; ++k) {
        uint32_t w[3];
        vertex(w, px[k], py[k], 1000, {});
        for (int i = 0; i < 3; ++i) v[3 * k + i] = tl::get_float(w, i);
    }
    static const float uvs[4] = {0.25f, 0.5f, 0.75f, 0.5f};  // texel 0, texel 1
    // The primitive is given a pointer to the pairs, so the array has to stay alive until the
    // flush draws it.
    prim->texture_coordinates = uvs;
    prim->texture_slot = tl::primitive_texture_slot(tl::kKindConstant);
    // Each pair is a texture coordinate index, then a vertex index. Five of them make one whole
    // triangle, 5 / 3 = 1 with 2 left over.
    tl::IndexPair* idx = prim->AllocTriangles(5);
    // The lower-left triangle with texel 1; two left-over indices that name the fourth vertex.
    idx[0] = {1, 0};
    idx[1] = {1, 1};
    idx[2] = {1, 2};
    idx[3] = {0, 3};
    idx[4] = {0, 3};
    prim->count = 5;
    prim->triangles = idx;
    device.Flush();
    // Texel 1: 0x10 + floor(0xFF x 0x80 / 256) = 0x8F in blue, nothing in red (texel 0 would
    // give 0x7F red and 0x10 blue).
    EXPECT_EQ(pixel(5, 5), 0x0000008Fu);
    // Lies beyond the triangle's long edge, as 38 + 38 is more than 40, in the half of the square
    // next to the fourth vertex; colour here would mean the left-over indices were drawn.
    EXPECT_EQ(pixel(38, 38), 0u);
}

}  // namespace
