// A static frame, repeated, allocates nothing once the pools, lists, primitives and scratch slots
// have grown: through a recording device, and through the software device with its rasterizer,
// fillers and shaders and a blitter that converts and clears the frame; the test allocation
// counter counts them while it is open.
#include "render/device/RenderDevice.h"
#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"
#include "render/display/BlitterSoft.h"
#include "render/raster/TLPolygonRasterizerSoft.h"
#include "scene/nodes/Background.h"
#include "scene/textures/Texture.h"
#include "support/AllocationCounter.h"
#include "support/render/BlitWiring.h"
#include "support/render/EngineTablesFixture.h"
#include "support/render/RasterScenes.h"
#include "support/render/RecordingDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using tvxtest::AllocationCounter;
namespace tl = tvx::render::tl;
namespace oc = tvx::render::outcode;

// What the producers of one frame do: a scene layer with an opaque and a sorted transparent list,
// Gouraud triangles of which some cross the near plane, a primitive flushed at once, scratch in
// slot 0, and three overlay items each with a list of its own, flushed after the layer.
void draw_frame(tvxtest::RecordingDevice& d) {
    d.SceneBegin();
    d.CreateMatrix();
    d.GetVVClipper()->SetZClipNear(-0.125f);
    CTvx_TLPolygonList* opaque = d.AllocTLPolygonList();
    CTvx_TLPolygonList* transparent = d.AllocTLPolygonList();
    transparent->SetSortMode(CTvx_TLPolygonList::kBackToFront);

    float* scratch = static_cast<float*>(d.SpecialAlloc(3000 * 4 * sizeof(float), 0));
    scratch[0] = 1.0f;

    const uint32_t gouraud = tl::make_header(tl::kKindGouraud, 0, 4, 0);
    for (CTvx_TLPolygonList* l : {opaque, transparent}) {
        tl::Slot* block = l->AllocTLHeader(tl::polygon_block_slots(tl::kKindGouraud, 0, true));
        block[0].set_word(l == transparent ? gouraud | tl::kTransparent : gouraud);
        block[tl::alpha_slot(tl::kKindGouraud)].set_word(tl::alpha_word(128));
        const int32_t count = 1500;
        CTvx_TLPolygon* chain = l->AllocTLPolygons(count);
        l->AddTLPolygons(chain);
        uint32_t* words = l->AllocTLData(count * 12);
        int32_t i = 0;
        for (CTvx_TLPolygon* p = chain; i < count; p = p->next, ++i) {
            p->header = block;
            p->vertices = words + 12 * i;
            const float w = -1.0f - float(i % 50);
            const float v[12] = {0, 0, w, 1, -0.4f, 0, w, 0.5f, 0, 0.05f, i % 10 == 0 ? 0.125f : w, 0};
            for (int k = 0; k < 12; ++k) tl::set_float(p->vertices, k, v[k]);
            const uint8_t codes[3] = {oc::kProjected, oc::kProjected, i % 10 == 0 ? oc::kNear : oc::kProjected};
            d.GetVVClipper()->Clip(p, codes, l);
        }
    }

    CTvx_TLPrimitive* prim = d.AllocTLPrimitive();
    prim->AllocHeader(tl::primitive_block_slots(tl::kKindConstant, 1))[0].set_word(
        tl::make_header(tl::kKindConstant, 1, 5, 0));
    prim->AllocTriangles(3 * 800);
    prim->AllocVertices(3 * 400);
    prim->count = 3 * 800;
    d.Flush();

    for (int item = 0; item < 3; ++item) {
        CTvx_TLPolygonList* l = d.AllocTLPolygonList();
        tl::Slot* block = l->AllocTLHeader(1);
        block[0].set_word(0x40000223);
        CTvx_TLPolygon* quad = l->AllocTLPolygons(2);
        for (CTvx_TLPolygon* p = quad; p != nullptr; p = p->next) {
            p->header = block;
            p->vertices = l->AllocTLData(10);
            for (int k = 0; k < 10; ++k) p->vertices[k] = 0;
        }
        l->AddTLPolygons(quad);
    }
    d.Flush();
    d.SceneEnd();
}

TEST(SteadyFrame, RepeatedStaticFrameAllocatesNothingAfterTheThird) {
    tvxtest::RecordingDevice d;
    d.Init();
    d.recording = false;
    CTvx_View view;
    d.SetView(&view);
    d.SetRenderSize(320, 240);
    uint64_t per_frame[8] = {};
    for (int frame = 0; frame < 8; ++frame) {
        AllocationCounter counter;
        draw_frame(d);
        per_frame[frame] = counter.count();
    }
    EXPECT_GT(per_frame[0], 0u) << "the counter must see the first frame's pools being made";
    for (int frame = 3; frame < 8; ++frame) EXPECT_EQ(per_frame[frame], 0u) << "frame " << frame;
    // 1500 + 150 fan triangles per scene list, 6 overlay triangles, 8 frames.
    EXPECT_EQ(d.polygon_total, 8 * (2 * 1650 + 6));
    EXPECT_EQ(d.primitive_total, 8);
}

// The software path of a window's frame: the device draws several materials (textured Gouraud,
// bilinear, highlight, transparent, bump, two layers, texture alpha, so that every filler family
// and shader kind runs), then the blitter converts the frame into a 16-bit dithered image and
// resets it to a texture background, as the window handler wires them.
class SoftwareSteadyFrame : public tvxtest::EngineTablesTest {
protected:
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 120;

    void SetUp() override {
        tvxtest::EngineTablesTest::SetUp();
        device.Init();
        device.SetView(&view);
        device.SetRenderSize(kWidth, kHeight);
        blitter.Init(2, 1);
        tvxtest::wire_blitter(blitter, device, kWidth, kHeight);
        auto* texels = new uint32_t[16 * 16];
        for (uint32_t i = 0; i < 16 * 16; ++i) texels[i] = 0xFF000000u | (i * 0x010203u);
        background = std::make_unique<CTvx_Background>(new CTvx_Texture(16, 16, texels), 1);
        blitter.SetBackground(background.get());
        image.assign(size_t(kWidth) * kHeight / 2 + 1, 0);
        blitter.Setup(16, 0xF800u, 0x07E0u, 0x001Fu, 0, image.data(), kWidth * 2, 0, 0);
        layers = tvxtest::make_layers(2, 32, false);
        small = tvxtest::make_small_triangles(300, 12.0f, kWidth, kHeight);
    }

    void draw_frame() {
        device.SceneBegin();
        device.CreateMatrix();
        using M = tvxtest::SceneMaterial;
        for (const M m : {M::Gouraud, M::Bilinear, M::Highlight, M::Transparent, M::Bump, M::GouraudTwoLayer,
                          M::Constant, M::TextureAlpha})
            res.Submit(device, m == M::Gouraud || m == M::Bump ? layers : small, m);
        device.SceneEnd();
        blitter.BlitRect(0, 0, kWidth, kHeight, true);
        blitter.Clear(false);
    }

    CTvx_View view;
    CTvx_RenderDeviceSoft device;
    CTvx_BlitterSoft blitter;
    std::unique_ptr<CTvx_Background> background;
    std::vector<uint32_t> image;
    tvxtest::SceneResources res;
    std::vector<tvxtest::SceneTriangle> layers;
    std::vector<tvxtest::SceneTriangle> small;
};

TEST_F(SoftwareSteadyFrame, DeviceRasterizerAndBlitterAllocateNothingAfterTheThird) {
    uint64_t per_frame[8] = {};
    for (int frame = 0; frame < 8; ++frame) {
        AllocationCounter counter;
        draw_frame();
        per_frame[frame] = counter.count();
    }
    EXPECT_GT(per_frame[0], 0u) << "the counter must see the first frame's pools being made";
    for (int frame = 3; frame < 8; ++frame) EXPECT_EQ(per_frame[frame], 0u) << "frame " << frame;
    // The frames really drew and converted something.
    EXPECT_GT(device.GetRasterizer()->GetShadedPixels(), 8 * kWidth * kHeight);
    size_t lit = 0;
    for (uint32_t w : image) lit += w != 0;
    EXPECT_GT(lit, image.size() / 2);
}

}  // namespace
