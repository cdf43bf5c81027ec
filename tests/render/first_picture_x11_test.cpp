// The first picture of a world, end to end: a generation-"0300" world file made with the test
// writer (two cubes of 12 triangles with constant-shaded materials, one of them textured with a
// "CI24" texture, and a background colour) goes through the download pipe into the world root,
// which is drawn by a software device under the default view into an X window made by the engine
// root's window manager, at depth 24 and at depth 16 (dithered). The pixels checked follow from
// the record values, the default view and the shading and dither rules; the whole window is then
// held against its golden table, so that a change anywhere in the pixel path shows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fileformat/math/Matrix.h"
#include "golden/GoldenFrame.h"
#include "render/device/RenderDevice.h"
#include "render/device/View.h"
#include "render/display/WindowManagerX11.h"
#include "render/engineroot/Tarvex.h"
#include "scene/Object.h"
#include "support/scene/BoxMesh.h"
#include "support/render/EngineTablesFixture.h"
#include "support/fileformat/LoaderContainers.h"
#include "support/scene/MeshRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/TextureRecords.h"
#include "support/fileformat/WorldFile.h"
#include "support/render/XTestDisplay.h"

namespace {

using namespace tvxtest;

constexpr int kWidth = 64;
constexpr int kHeight = 48;

Record record(const char (&t)[5], int32_t parent, Bytes payload) {
    Record r;
    r.tag = tag(t);
    r.parent = parent;
    r.payload = std::move(payload);
    return r;
}

// A cube of 12 triangles around `centre` with half side `half`, every triangle of material `id`.
Bytes cube_mesh(const char* name, Vec3 centre, float half, uint32_t id) {
    BoxMeshFields box;
    box.name = name;
    box.centre = centre;
    box.half = {half, half, half};
    box.material = id;
    return box_mesh_record(box);
}

// The world: cube A (material 1, untextured) nearer the eye and to the left, cube B (material 2,
// textured "stone") farther away and centred, overlapping A on the screen, and a background.
Bytes world() {
    MaterialFields a;
    a.render_method = 2;  // constant shading: no light takes part
    a.material_id = 1;
    a.k_diffuse = 1;
    a.diffuse = {1.0f, 0.5f, 0.25f};
    a.name = "orange";
    MaterialFields b;
    b.render_method = 2;
    b.material_id = 2;
    b.k_diffuse = 1;
    b.diffuse = {0.4f, 0.8f, 1.0f};
    b.tex_opacity = 0.5f;
    b.name = "stone-coloured";
    b.texture_name = "stone";

    std::vector<uint8_t> bgr;
    for (int i = 0; i < 64; ++i) bgr.insert(bgr.end(), {0x40, 0xC0, 0x80});  // texel 0x80C040
    ByteWriter textures;
    textures.tag("CI24").block(ci24_record({"stone"}, 8, 8, bgr));
    textures.tag("END ");

    RecordList list;
    list.add(record("OBJ ", 0, node_group_record("scene")));         // 1
    list.add(record("MAT ", 0, material_group_record()));            // 2
    list.add(record("MATN", 2, material_record(a)));                 // 3
    list.add(record("MATN", 2, material_record(b)));                 // 4
    list.add(record("MESH", 1, cube_mesh("A", {-0.5f, 0, -3}, 0.5f, 1)));  // 5, drawn first
    list.add(record("MESH", 1, cube_mesh("B", {0, 0, -5}, 0.5f, 2)));      // 6
    list.add(record("BGND", 0, background_group_record()));          // 7
    list.add(record("BGDI", 7, background_record(0, 0x00204060)));   // 8
    list.add(record("TXTR", 0, textures.bytes()));                   // 9: the material finds it later
    list.end();
    return world_file(list.bytes());
}

// Expected colours (0x00RRGGBB). A: trunc(255 x (1, 0.5, 0.25) + 0.5). B: base kd x D x (1 - o) =
// (0.2, 0.4, 0.5) gives (51, 102, 128); the texture layer's grey trunc(255 x 0.5 + 0.5) = 128
// adds floor(texel x 128 / 256) = (0x40, 0x60, 0x20).
constexpr uint32_t kBackground = 0x204060;
constexpr uint32_t kCubeA = 0xFF8040;
constexpr uint32_t kCubeB = 0x73C6A0;

// 16-bit 5-6-5 values of the three colours under the 2 x 2 dither: [line AND 1][column AND 1].
struct Dithered {
    uint32_t colour;
    unsigned long v[2][2];
};
constexpr Dithered kDithered[] = {
    {kBackground, {{0x220C, 0x220B}, {0x19EB, 0x220C}}},
    {kCubeA, {{0xFC08, 0xFBE8}, {0xFBE7, 0xFC08}}},
    {kCubeB, {{0x7634, 0x7633}, {0x6E13, 0x7633}}},
};

unsigned long expected_pixel(int depth, uint32_t colour, int x, int y) {
    if (depth == 24) return colour;
    for (const Dithered& d : kDithered)
        if (d.colour == colour) return d.v[y & 1][x & 1];
    return ~0ul;
}

// Screen positions under the default view (eye at z = 1, window 1 x 0.75 at distance 1): A's
// front face (z = -2.5, 3.5 away) covers columns 13.7..32 and rows 14.9..33.1; B's (z = -4.5,
// 5.5 away) columns 26.2..37.8 and rows 18.2..29.8.
struct Probe {
    int x, y;
    uint32_t colour;
    const char* what;
};
constexpr Probe kProbes[] = {
    {0, 0, kBackground, "top left corner"},
    {63, 0, kBackground, "top right corner"},
    {0, 47, kBackground, "bottom left corner"},
    {63, 47, kBackground, "bottom right corner"},
    {22, 24, kCubeA, "centre of A"},
    {16, 16, kCubeA, "A alone"},
    {29, 24, kCubeA, "A in front of B"},
    {28, 20, kCubeA, "A in front of B"},
    {35, 24, kCubeB, "B alone"},
    {36, 20, kCubeB, "B alone"},
    {35, 15, kBackground, "above B"},
    {45, 24, kBackground, "right of B"},
};

class FirstPicture : public EngineTablesTest, public ::testing::WithParamInterface<int> {};

TEST_P(FirstPicture, TwoCubesOverABackground) {
    const int depth = GetParam();
    XTestDisplay x;
    TVX_REQUIRE_X(x);
    const int screen = x.screen_of_depth(depth);
    ASSERT_GE(screen, 0);
    const Window w = x.create_window(screen, kWidth, kHeight);

    loader_containers_registered();
    CTvx_Object root;
    ASSERT_EQ(load_bytes(root, world(), Via::Pipe), 0);
    ASSERT_NE(root.GetNode("A"), nullptr);
    ASSERT_NE(root.GetNode("B"), nullptr);
    ASSERT_NE(root.GetBackground(), nullptr);
    root.Init();
    root.Transform(CTvx_Matrix());

    std::unique_ptr<CTvx_WindowManager> manager(gTarvexBaseObject.CreateWindowManager(1));
    ASSERT_NE(manager, nullptr);
    auto* x11 = dynamic_cast<CTvx_WindowManagerX11*>(manager.get());
    ASSERT_NE(x11, nullptr);
    CTvx_View view;
    Tvx_XWindow window = x.record(w, kWidth, kHeight);
    ASSERT_TRUE(manager->SetSuperSampling(1, 1));
    ASSERT_TRUE(x11->SetWindow(&window));
    ASSERT_TRUE(manager->SetView(&view));
    ASSERT_TRUE(manager->SetRenderSize(kWidth, kHeight));
    ASSERT_TRUE(manager->SetBackground(root.GetBackground()));

    // The background shows from the frame after it was set; later frames must not change.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        std::vector<unsigned long> pixels;
        {
            auto hold = x.hold(w);
            ASSERT_TRUE(manager->Clear());
            ASSERT_TRUE(manager->SceneBegin());
            ASSERT_TRUE(root.Render(manager->GetRenderDevice()));
            ASSERT_TRUE(manager->SceneEnd());
            ASSERT_TRUE(manager->Blit());
            pixels = x.read_pixels(w, kWidth, kHeight);
        }
        ASSERT_EQ(pixels.size(), size_t(kWidth * kHeight));
        if (frame == 0) continue;
        for (const Probe& p : kProbes)
            EXPECT_EQ(pixels[size_t(p.y * kWidth + p.x)], expected_pixel(depth, p.colour, p.x, p.y))
                << p.what << " at " << p.x << "," << p.y;
        const std::vector<uint32_t> words(pixels.begin(), pixels.end());
        EXPECT_TRUE(matches_golden("first_picture_depth" + std::to_string(depth), words, kWidth, kHeight));
    }
    EXPECT_EQ(XTestDisplay::errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, FirstPicture, ::testing::Values(24, 16),
                         [](const ::testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

}  // namespace
