// Interpolated values restart from each span's own line: quads whose texture rows and ramp
// positions change down the screen, drawn in batches that gather many rows, must show each row's
// own texel row or ramp entry, on the plain and on the specialised paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"
#include "render/shaders/ShaderChains.h"
#include "render/shaders/ShaderManager.h"
#include "render/shaders/ShaderPhong.h"
#include "render/tlpolygon/TLLayout.h"
#include "scene/materials/LightTables.h"
#include "scene/textures/Texture.h"
#include "support/render/EngineTablesFixture.h"

namespace {

namespace tl = tvx::render::tl;

constexpr int kSide = 64;
constexpr int kQuadRows = 16;

class RowInterpolation : public tvxtest::EngineTablesTest {
protected:
    void SetUp() override {
        device.Init();
        view.SetNearClipPlane(1.0f);
        view.SetFarClipPlane(1024.0f);
        device.SetView(&view);
        device.SetRenderSize(kSide, kSide);
        device.CreateMatrix();
    }

    // A vertex at pixel (X, Y), followed by its data words.
    void vertex(uint32_t* out, float X, float Y, const std::vector<float>& data) const {
        tl::set_float(out, 0, (X - device.GetXTranslation()) / device.GetXScale());
        tl::set_float(out, 1, (Y - device.GetYTranslation()) / device.GetYScale());
        tl::set_float(out, 2, 1000.0f / device.GetZScale());
        for (size_t i = 0; i < data.size(); ++i) tl::set_float(out, 3 + int32_t(i), data[i]);
    }

    // The quad over columns 0..width and rows top..top + 16, split as the overlay items split
    // theirs: corners top-left, top-right, bottom-right, bottom-left; triangles (0, 1, 2) and
    // (2, 3, 0). Each triangle repeats the constant colours before its vertices.
    void draw_quad(uint32_t header, const std::vector<uint32_t>& colours, float width, float top,
                   const std::array<std::vector<float>, 4>& corner_data, tl::Slot** block_out = nullptr) {
        CTvx_TLPolygonList* list = device.AllocTLPolygonList();
        const uint32_t layers = tl::header_layers(header);
        tl::Slot* block = list->AllocTLHeader(tl::polygon_block_slots(tl::header_kind(header), layers, false));
        block[0].set_word(header);
        if (block_out) *block_out = block;
        const float cx[4] = {0.0f, width, width, 0.0f};
        const float cy[4] = {top, top, top + kQuadRows, top + kQuadRows};
        const int32_t f = int32_t(tl::header_floats(header));
        const int32_t c = int32_t(colours.size());
        CTvx_TLPolygon* first = list->AllocTLPolygons(2);
        list->AddTLPolygons(first);
        CTvx_TLPolygon* p = first;
        for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{2, 3, 0}}) {
            uint32_t* words = list->AllocTLData(c + 3 * f);
            for (int32_t i = 0; i < c; ++i) words[i] = colours[size_t(i)];
            for (int k = 0; k < 3; ++k) vertex(words + c + k * f, cx[tri[k]], cy[tri[k]], corner_data[size_t(tri[k])]);
            p->header = block;
            p->vertices = words;
            p = p->next;
        }
    }

    uint32_t pixel(int x, int y) const { return device.GetRBPtr()[y * kSide + x] & 0xFFFFFFu; }

    CTvx_View view;
    CTvx_RenderDeviceSoft device;
};

// Texel (column c, row r) of the 8-row test textures: red tells the row, green the column, and the
// alpha falls by 0x10 a row. No channel is 0, so the multiply-add below hands it through as it is.
uint32_t test_texel(uint32_t c, uint32_t r) { return (0xFFu - 0x10u * r) << 24 | 0x10u * (r + 1) << 16 | 0x10u * (c + 1) << 8 | 0x80u; }

TEST_F(RowInterpolation, TexturedQuadShowsEachRowsOwnTexelRow) {
    // u runs 0..1 across the quad and v 0..1 down its 16 rows over an 8-row texture, so the 16.16
    // V at row y's centre is (y + 0.5) / 16 x 8 x 65536 = (2y + 1) x 16384: texel row y / 2, a
    // quarter texel away from either boundary. Across, U = (x + 0.5) / width x w x 65536: texel
    // column trunc((x + 0.5) x w / width). Every value is exact in single precision.
    //
    // Colours: base 0x010101 and layer 0xFFFFFF, so the multiply-add gives 1 + floor(t x 255 / 256)
    // = t per channel for t from 1 to 255: the texel itself. With texture alpha the frame 0x404040
    // adds floor(0x40 x (255 - alpha) / 256) = floor(0x40 x 16r / 256) = 4r to every channel.
    //
    // A 16-pixel-wide quad is drawn in one batch per triangle with rows of about 8 pixels; a
    // 64-pixel-wide one in batches of three rows of about 60: the specialised path takes the
    // one-pass loop for the first and the stage loops (eight pixels at a time) for the second.
    struct Case {
        uint32_t texture_width;
        float quad_width;
        bool texture_alpha;
    };
    const Case cases[] = {{1, 16, false}, {8, 16, false}, {1, 64, false}, {8, 64, false},
                          {1, 16, true},  {8, 16, true},  {1, 64, true},  {8, 64, true}};
    for (const Case& c : cases)
        for (const bool reference : {true, false}) {
            SCOPED_TRACE(testing::Message() << "texture width " << c.texture_width << ", quad width " << c.quad_width
                                            << (c.texture_alpha ? ", texture alpha" : "") << (reference ? ", plain" : ", specialised"));
            auto* texels = new uint32_t[c.texture_width * 8];
            for (uint32_t r = 0; r < 8; ++r)
                for (uint32_t col = 0; col < c.texture_width; ++col) texels[r * c.texture_width + col] = test_texel(col, r);
            std::unique_ptr<CTvx_Texture> tex(new CTvx_Texture(int32_t(c.texture_width), 8, texels));
            device.SetReferencePath(reference);
            const uint32_t frame = c.texture_alpha ? 0x00404040u : 0u;
            std::fill_n(device.GetRBPtr(), kSide * kSide, frame);

            const uint32_t flags = tl::kIgnoreDepth | (c.texture_alpha ? tl::kTextureAlpha : 0u);
            tl::Slot* block = nullptr;
            draw_quad(tl::make_header(tl::kKindConstant, 1, 5, 2, flags), {0x00010101u, 0x00FFFFFFu}, c.quad_width, 0.0f,
                      {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}}, &block);
            block[tl::layer_bilinear_slot(tl::kKindConstant, 0, false)].set_word(0);
            block[tl::layer_texture_slot(tl::kKindConstant, 0, false)].set_pointer(tex.get());
            device.SceneEnd();

            const int width = int(c.quad_width);
            for (int y = 0; y < kQuadRows; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint32_t row = uint32_t(y / 2);
                    const uint32_t column = uint32_t((2 * x + 1) * int(c.texture_width) / (2 * width));
                    const uint32_t add = c.texture_alpha ? 4 * row * 0x010101u : 0;
                    ASSERT_EQ(pixel(x, y), (test_texel(column, row) & 0xFFFFFFu) + add) << "pixel " << x << "," << y;
                }
            for (int x : {0, width - 1, kSide - 1}) EXPECT_EQ(pixel(x, kQuadRows), frame) << x;
            if (width < kSide) {
                EXPECT_EQ(pixel(width, 0), frame);
            }
        }
}

TEST_F(RowInterpolation, BilinearQuadBlendsEachRowWithItsOwnNeighbour) {
    // A 1-wide texture: both columns of the filter are column 0, so only the vertical weight
    // counts. V less half a texel at row y's centre is y / 2 - 0.25 texels: even y = 2k sits a
    // quarter texel below row k - 1 (wrapping to row 7 for k = 0) towards row k, fv = 12; odd
    // y = 2k + 1 a quarter past row k, fv = 4. Each channel is then
    // (16 x (16 - fv) x upper + 16 x fv x lower) >> 8; only red differs between rows.
    auto red = [](uint32_t r) { return 0x10u * ((r & 7) + 1); };
    for (const bool reference : {true, false}) {
        SCOPED_TRACE(reference ? "plain" : "specialised");
        auto* texels = new uint32_t[8];
        for (uint32_t r = 0; r < 8; ++r) texels[r] = test_texel(0, r);
        std::unique_ptr<CTvx_Texture> tex(new CTvx_Texture(1, 8, texels));
        device.SetReferencePath(reference);
        std::fill_n(device.GetRBPtr(), kSide * kSide, 0u);
        tl::Slot* block = nullptr;
        draw_quad(tl::make_header(tl::kKindConstant, 1, 5, 2, tl::kIgnoreDepth), {0x00010101u, 0x00FFFFFFu}, 64.0f, 0.0f,
                  {{{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}}}, &block);
        block[tl::layer_bilinear_slot(tl::kKindConstant, 0, false)].set_word(1);
        block[tl::layer_texture_slot(tl::kKindConstant, 0, false)].set_pointer(tex.get());
        device.SceneEnd();
        for (int y = 0; y < kQuadRows; ++y) {
            const uint32_t k = uint32_t(y / 2);
            const uint32_t upper = y % 2 == 0 ? k + 7 : k;  // row k - 1, wrapped
            const uint32_t fv = y % 2 == 0 ? 12 : 4;
            const uint32_t r = (16 * (16 - fv) * red(upper) + 16 * fv * red(upper + 1)) >> 8;
            for (int x : {0, 1, 17, 40, 63}) ASSERT_EQ(pixel(x, y), r << 16 | 0x1080u) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(RowInterpolation, GouraudQuadReadsEachRowsOwnRampEntry) {
    // Cosine 0 along the top edge (ramp position ACosInv[0] x 256.0019... + 128 = 128) and 1 along
    // the bottom (65535 x 256.0019... + 128, 2^24 in single precision), over 16 rows from
    // y = 0.25: at row y's centre the position is 128 + (y + 0.25) x (2^24 - 128) / 16, entry
    // 16y + 4 with (126 - 8y) / 65536 to spare. The quarter-pixel offset keeps the row centres
    // off the entry boundaries.
    uint32_t ramp[256];
    for (uint32_t k = 0; k < 256; ++k) ramp[k] = k * 0x010101u;
    ASSERT_EQ(ACosInv[0], 0);
    ASSERT_EQ(ACosInv[16383], 65535);
    for (const float width : {16.0f, 64.0f})
        for (const bool reference : {true, false}) {
            SCOPED_TRACE(testing::Message() << "quad width " << width << (reference ? ", plain" : ", specialised"));
            device.SetReferencePath(reference);
            std::fill_n(device.GetRBPtr(), kSide * kSide, 0u);
            tl::Slot* block = nullptr;
            draw_quad(tl::make_header(tl::kKindGouraud, 0, 4, 0, tl::kIgnoreDepth), {}, width, 0.25f,
                      {{{0.0f}, {0.0f}, {1.0f}, {1.0f}}}, &block);
            block[tl::base_ramp_slot(tl::kKindGouraud)].set_pointer(ramp);
            device.SceneEnd();
            for (int y = 0; y < kQuadRows; ++y)
                for (int x = 0; x < int(width); ++x)
                    ASSERT_EQ(pixel(x, y), uint32_t(16 * y + 4) * 0x010101u) << "pixel " << x << "," << y;
        }
}

TEST_F(RowInterpolation, HighlightRecordsOfOneBatchStartFromTheirOwnLines) {
    // One highlight stage over a batch of three records on the lines y = 0, 1 and 0. The vertex
    // values make s = 1.5 y and t = 0 (unit gradients: value = a0 + (a1 - a0) x + (a2 - a0) y), so
    // S = 16383 x 1.5 y: 0 on the first and third lines, index 0; on the second 24574.5, whose
    // square is 603906048 in single precision, index 603906048 >> 14 = 36859: beyond the ring,
    // where the table reads 0.
    uint32_t ramp[256];
    for (uint32_t k = 0; k < 256; ++k) ramp[k] = k * 0x010101u;
    ASSERT_NE(ACosByteMaskedLong[0] & 0xFF, 0u);
    ASSERT_EQ(ACosByteMaskedLong[36859] & 0xFF, 0u);
    CTvx_ShaderPhong1 phong;
    phong.Init(ramp);
    for (const bool reference : {true, false}) {
        SCOPED_TRACE(reference ? "plain" : "specialised");
        phong.SetReferencePath(reference);
        std::vector<uint32_t> scratch(8 * 64, 0xDEADBEEFu);
        uint32_t* block = scratch.data();
        uint32_t* table[8] = {};
        std::vector<uint32_t> frame(64, 0);
        CTvx_ShaderManager manager;
        manager.SetBuffers(table, &block);
        ASSERT_TRUE(manager.AddMoniker(&phong, Tvx_BufferIdx1));
        manager.Init();
        // Vertex words of stride 7: x, y, z, then s, t and two unused words.
        std::vector<uint32_t> v(21, 0);
        tl::set_float(v.data(), 2 * 7 + 3, 1.5f);
        manager.InitTriangle(CTvx_TriGradientCalc{0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}, v.data());

        std::vector<Union32> records;
        for (const float line_y : {0.0f, 1.0f, 0.0f}) {
            const size_t start = records.size();
            for (const Union32 w : {Union32::of_int(4), Union32::of_int(11), Union32{0}, Union32::of_float(0.0f),
                                    Union32::of_float(line_y), Union32::of_float(0.0f), Union32::of_int(0),
                                    Union32::of_float(0.0f), Union32::of_int(4), Union32::of_float(1.0f), Union32{0x80000000u}})
                records.push_back(w);
            ASSERT_EQ(records.size() - start, 11u);
        }
        manager.DoSpans(3, 12, records.data(), frame.data());
        const uint32_t inside = (ACosByteMaskedLong[0] & 0xFF) * 0x010101u;
        const uint32_t* out = block + 12;  // scratch buffer 1 of a 12-pixel batch
        for (int k = 0; k < 12; ++k) EXPECT_EQ(out[k], k / 4 == 1 ? 0u : inside) << k;
    }
}

}  // namespace
