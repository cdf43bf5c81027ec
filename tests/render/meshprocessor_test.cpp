// The mesh processor: what it emits for small meshes seen through the default view, culling,
// clipping, the choice between primitives and polygons, and the shading coordinates.
#include "render/mesh/MeshProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"
#include "scene/mesh/GenericPolygon.h"
#include "scene/materials/LightTables.h"
#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "scene/textures/Texture.h"
#include "support/render/EngineTablesFixture.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/MeshFixtures.h"
#include "support/render/PolygonProbe.h"
#include "support/render/RecordingDevice.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/SceneTestObjects.h"

namespace {

namespace tl = tvx::render::tl;
using tvxtest::make_mesh;
using tvxtest::MeshPolygon;
using tvxtest::quad_facing_z;

constexpr int32_t kWidth = 200;
constexpr int32_t kHeight = 150;

// The default view (window 1 x 0.75 at plane distance 1, eye at z = 1 looking along -z, near 0.15,
// far 50) maps a world point to the canonical volume as x' = 0.04 x, y' = (0.16 / 3) y,
// z' = 0.02 (z - 1): sx = -2 / (1 * -50), sy = -2 / (0.75 * -50), sz = -1 / -50. The near plane
// is z' = -0.003.
struct Projected {
    double x, y, w;  // x'/z', y'/z', 1/z'
};
Projected project(double x, double y, double z) {
    const double cx = 0.04 * x, cy = 0.16 / 3 * y, cz = 0.02 * (z - 1);
    return {cx / cz, cy / cz, 1 / cz};
}

// The light sits at (0, 600, 3000) in world space (600 and 3000 plane distances up and back); the
// unit direction from the origin is (0, 0.196116, 0.980581).
constexpr double kLightY = 600 / 3059.411708;
constexpr double kLightZ = 3000 / 3059.411708;

void near_rel(double got, double want, double rel = 2e-5) {
    EXPECT_NEAR(got, want, rel * std::fabs(want) + 1e-6);
}

void set_colours(CTvx_Material& m) {
    m.SetDiffuse(0.5f, CTvx_Color(1.0f, 0.6f, 0.2f));
    m.SetAmbient(0.2f, CTvx_Color(0.5f, 0.5f, 0.5f));
    m.SetSpecular(0.5f, CTvx_Color(1.0f, 0.8f, 0.4f));
    m.SetReflection(0.5f);
}

// The quad (0, 0, -1) of side 1 facing the eye, texture coordinates u = x + 0.5, v = 0.5 - y.
const std::vector<CTvx_Vector2D> kQuadUV = {CTvx_Vector2D(0, 0), CTvx_Vector2D(1, 0), CTvx_Vector2D(1, 1),
                                           CTvx_Vector2D(0, 1)};
std::unique_ptr<CTvx_Mesh> facing_quad(CTvx_Material* m, bool with_uv = false, float size = 1.0f) {
    return make_mesh(quad_facing_z(0, 0, -1, size), with_uv ? kQuadUV : std::vector<CTvx_Vector2D>{},
                     {MeshPolygon{{0, 1, 2, 3}, with_uv ? std::vector<int32_t>{0, 1, 2, 3} : std::vector<int32_t>{}, m}});
}
// The triangulation of that quad: (p0, p1, p2), (p2, p3, p0).
constexpr int kQuadCorner[6] = {0, 1, 2, 2, 3, 0};
// Its corners on the 200 x 150 screen.
constexpr float kQuadPixel[4][2] = {{50, 25}, {150, 25}, {150, 125}, {50, 125}};

class NoPrimitiveDevice : public tvxtest::RecordingDevice {
public:
    bool IsPrimitiveCapable() const override { return false; }
};

class MeshProcessorTest : public tvxtest::EngineTablesTest {
protected:
    void SetUp() override { prepare(device); }
    void prepare(CTvx_RenderDevice& d) {
        d.Init();
        d.SetRenderSize(kWidth, kHeight);
        d.SetView(&view);
    }
    // One frame's set-up as the scene layer makes it, then the mesh drawn into it. The lists stay
    // open for inspection.
    bool draw(CTvx_Mesh& mesh, tvxtest::RecordingDevice& d) {
        d.calls.clear();
        d.SceneBegin();
        opaque = d.AllocTLPolygonList();
        transparent = d.AllocTLPolygonList();
        transparent->SetSortMode(CTvx_TLPolygonList::kBackToFront);
        const CTvx_Matrix projection = d.CreateMatrix();
        return mesh.Render(&d, opaque, transparent, projection);
    }
    bool draw(CTvx_Mesh& mesh) { return draw(mesh, device); }
    void end_frame(CTvx_RenderDevice& d) { d.SceneEnd(); }

    // The one primitive the last frame rasterized.
    const CTvx_TLPrimitive* only_primitive() {
        EXPECT_EQ(device.calls.size(), 1u);
        if (device.calls.size() != 1 || device.calls[0].primitives.size() != 1) {
            ADD_FAILURE() << "expected exactly one primitive";
            return nullptr;
        }
        EXPECT_FALSE(device.calls[0].polygons_given);
        return device.calls[0].primitives[0].primitive;
    }
    float column(float x) const { return x * device.GetXScale() + device.GetXTranslation(); }
    float row(float y) const { return y * device.GetYScale() + device.GetYTranslation(); }

    CTvx_View view;
    tvxtest::RecordingDevice device;
    CTvx_TLPolygonList* opaque = nullptr;
    CTvx_TLPolygonList* transparent = nullptr;
};

TEST_F(MeshProcessorTest, OpaqueConstantQuadInsideTheViewIsOnePrimitiveRasterizedAtOnce) {
    CTvx_Material m;
    set_colours(m);
    m.SetRenderMethod(2);
    auto mesh = facing_quad(&m);
    ASSERT_TRUE(draw(*mesh));

    EXPECT_TRUE(opaque->IsEmpty());
    EXPECT_TRUE(transparent->IsEmpty());
    const CTvx_TLPrimitive* p = only_primitive();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(device.calls[0].primitives[0].header_word, 0x203u);  // constant, no layer, F = 3, C = 0
    EXPECT_EQ(p->count, 6);
    EXPECT_EQ(p->texture_slot, -1);
    // (kd D + ka A)(1 - t) = (0.5 + 0.1, 0.3 + 0.1, 0.1 + 0.1): 153.5, 102.5, 51.5 truncated.
    EXPECT_EQ(p->header[1].as_word(), 0x996633u);
    for (int i = 0; i < 6; ++i) {
        const float* v = p->vertices + 3 * p->triangles[i].vertex;
        EXPECT_NEAR(column(v[0]), kQuadPixel[kQuadCorner[i]][0], 1e-3) << i;
        EXPECT_NEAR(row(v[1]), kQuadPixel[kQuadCorner[i]][1], 1e-3) << i;
        EXPECT_NEAR(v[2], -25.0f, 1e-4) << i;  // 1 / (0.02 * -2)
    }
}

TEST_F(MeshProcessorTest, BackFacesAreCulledAgainstTheEyeInTheMeshFrame) {
    struct Case {
        const char* name;
        float x, z, turn;  // cube centre and a turn about y in radians
        int visible;
    };
    const float quarter = float(std::numbers::pi / 4);
    const Case cases[] = {
        {"straight ahead: the front face", 0, -4, 0, 2},
        {"to the right: the front and the left face", 1, -4, 0, 4},
        {"turned by 45 degrees: two faces", 0, -4, quarter, 4},
        {"turned around: the back face in front", 0, -4, 4 * quarter, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTvx_Material m;
        set_colours(m);
        CTvx_Matrix world;
        world.settranslation(CTvx_Vector(c.x, 0, c.z));
        world = world * CTvx_Matrix(c.turn, short(1));
        auto mesh = make_mesh(tvxtest::cube_corners(), {}, tvxtest::cube_faces(&m), world);
        ASSERT_TRUE(draw(*mesh));
        int indices = 0;
        for (const auto& call : device.calls)
            for (const auto& p : call.primitives) indices += p.count;
        EXPECT_EQ(indices, 3 * c.visible);
        end_frame(device);
    }
}

TEST_F(MeshProcessorTest, QuadSeenFromBehindDrawsNothing) {
    CTvx_Material m;
    auto mesh = make_mesh(quad_facing_z(0, 0, -1, 1), {}, {MeshPolygon{{3, 2, 1, 0}, {}, &m}});
    EXPECT_FALSE(draw(*mesh));
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(opaque->IsEmpty());
    EXPECT_TRUE(transparent->IsEmpty());
}

TEST_F(MeshProcessorTest, EdgeOnTriangleStaysAtPlusZeroAndGoesAtMinusZero) {
    // eye . N - d with the eye at the origin: the products of (0, 0, 0) with a negative normal are
    // -0 each, and -0 - (+0) is -0.
    struct Case {
        CTvx_Vector normal;
        float d;
        bool kept;
    };
    const Case cases[] = {
        {CTvx_Vector(1, 1, 1), 0.0f, true},     // +0 - +0 = +0
        {CTvx_Vector(-1, -1, -1), 0.0f, false}, // -0 - +0 = -0
        {CTvx_Vector(-1, -1, -1), -0.0f, true}, // -0 - -0 = +0
        {CTvx_Vector(0, 0, 1), 0.5f, false},    // behind the plane
        {CTvx_Vector(0, 0, 1), -0.5f, true},
    };
    CTvx_PolygonBucket b;
    b.triangle_count = int32_t(std::size(cases));
    b.vertex_count = 3 * b.triangle_count;
    b.triangles = std::make_unique<CTvx_PolygonBucket::Triangle[]>(size_t(b.triangle_count));
    for (int t = 0; t < b.triangle_count; ++t) {
        b.triangles[t].normal = cases[t].normal;
        b.triangles[t].d = cases[t].d;
        for (int k = 0; k < 3; ++k) b.triangles[t].corners[k] = tl::IndexPair{0, uint16_t(3 * t + k)};
    }
    CTvx_CCScalarMeshProcessor processor;
    processor.BackfaceCull(&b, CTvx_Vector(0, 0, 0));
    std::vector<int> kept;
    for (int i = 0; i < processor.GetVisibleCount(); ++i) kept.push_back(processor.GetVisibleTriangles()[3 * i].vertex / 3);
    EXPECT_EQ(kept, (std::vector<int>{0, 2, 4}));
}

TEST_F(MeshProcessorTest, TransparentGouraudQuadCarriesTheDiffuseCosine) {
    CTvx_Material m;
    set_colours(m);
    m.SetRenderMethod(4);
    m.SetTransparency(0.5f);
    auto mesh = facing_quad(&m);
    ASSERT_TRUE(draw(*mesh));

    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(opaque->IsEmpty());
    const auto polygons = tvxtest::probe(*transparent);
    ASSERT_EQ(polygons.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const auto& p = polygons[k];
        EXPECT_EQ(p.header, 0x80000304u);                    // transparent, Gouraud, F = 4
        EXPECT_EQ(p.block, polygons[0].block);               // one block per bucket
        EXPECT_EQ(p.block[1].as_pointer<const uint32_t>(), m.GetShade());
        EXPECT_EQ(p.block[2].as_word(), 0x80000000u);        // (255 - trunc(0.5 * 255)) << 24
        for (int j = 0; j < 3; ++j) {
            const int corner = kQuadCorner[3 * k + j];
            EXPECT_NEAR(column(p.at(j, 0)), kQuadPixel[corner][0], 1e-3);
            EXPECT_NEAR(row(p.at(j, 1)), kQuadPixel[corner][1], 1e-3);
            EXPECT_NEAR(p.at(j, 3), kLightZ, 1e-6);          // n . l with n = (0, 0, 1)
        }
    }
}

TEST_F(MeshProcessorTest, PrimitiveOrPolygonPathAndList) {
    enum Path { kPrimitive, kOpaque, kTransparent };
    struct Case {
        const char* name;
        float transparency;
        float size;  // of the quad at z = -1; 3 reaches beyond every side plane
        bool primitives;
        Path path;
        uint32_t alpha;
    };
    const Case cases[] = {
        {"opaque and inside", 0.0f, 1, true, kPrimitive, 0},
        {"transparency just above 1/256 stays opaque", 0.00391f, 1, true, kOpaque, 0},
        {"transparency 1/255 goes to the transparent list", 0.003921569f, 1, true, kTransparent, 0xFE000000u},
        {"crossing the side planes is clipped", 0.0f, 3, true, kOpaque, 0},
        {"a device without primitives", 0.0f, 1, false, kOpaque, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTvx_Material m;
        set_colours(m);
        m.SetTransparency(c.transparency);
        auto mesh = facing_quad(&m, false, c.size);
        NoPrimitiveDevice no_primitives;
        prepare(no_primitives);
        tvxtest::RecordingDevice& d = c.primitives ? device : no_primitives;
        ASSERT_TRUE(draw(*mesh, d));
        int primitive_count = 0;
        for (const auto& call : d.calls) primitive_count += int(call.primitives.size());
        EXPECT_EQ(primitive_count, c.path == kPrimitive ? 1 : 0);
        EXPECT_EQ(opaque->IsEmpty(), c.path != kOpaque);
        EXPECT_EQ(transparent->IsEmpty(), c.path != kTransparent);
        for (CTvx_TLPolygonList* list : {opaque, transparent}) {
            for (const auto& p : tvxtest::probe(*list)) {
                EXPECT_EQ(p.header & 0x7FFFFFFFu, 0x304u);
                EXPECT_EQ(p.transparent(), c.path == kTransparent);
                if (p.transparent()) {
                    EXPECT_EQ(p.block[2].as_word(), c.alpha);
                }
                for (int j = 0; j < 3; ++j) {  // clipped to the side planes where needed
                    EXPECT_LE(std::fabs(p.at(j, 0)), 1.0f + 1e-5f);
                    EXPECT_LE(std::fabs(p.at(j, 1)), 1.0f + 1e-5f);
                }
            }
        }
        end_frame(d);
    }
}

TEST_F(MeshProcessorTest, TriangleCrossingTheNearPlaneIsClippedIntoTwo) {
    // A floor triangle just below the eye running from z = -1 to z = 0.95, 0.05 in front of the eye,
    // beyond the near plane at z = 0.85. Every point stays inside the side planes.
    CTvx_Material m;
    set_colours(m);
    const std::vector<CTvx_Vector> v = {CTvx_Vector(-0.05f, -0.01f, -1), CTvx_Vector(0.05f, -0.01f, -1),
                                        CTvx_Vector(0, -0.01f, 0.95f)};
    auto mesh = make_mesh(v, {}, {MeshPolygon{{0, 1, 2}, {}, &m}});
    ASSERT_TRUE(draw(*mesh));
    EXPECT_TRUE(device.calls.empty());

    // The cut points on C-A and B-C lie where z = 0.85, a fraction 0.1 / 1.95 of the way from C.
    const double s = 0.1 / 1.95;
    const Projected a = project(-0.05, -0.01, -1), b = project(0.05, -0.01, -1);
    const Projected ca = project(-0.05 * s, -0.01, 0.85), bc = project(0.05 * s, -0.01, 0.85);
    const Projected expected[2][3] = {{ca, a, b}, {ca, b, bc}};
    const auto polygons = tvxtest::probe(*opaque);
    ASSERT_EQ(polygons.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(polygons[k].header, 0x304u);
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE(testing::Message() << "polygon " << k << " corner " << j);
            near_rel(polygons[k].at(j, 0), expected[k][j].x, 1e-4);
            near_rel(polygons[k].at(j, 1), expected[k][j].y, 1e-4);
            near_rel(polygons[k].at(j, 2), expected[k][j].w, 1e-4);
            EXPECT_NEAR(polygons[k].at(j, 3), kLightY, 1e-5);  // n = (0, 1, 0) everywhere
        }
    }
    EXPECT_NEAR(polygons[0].at(0, 2), -1 / 0.003, 1e-2);  // on the near plane
}

TEST_F(MeshProcessorTest, HighlightCoordinatesMoveNormalsFacingAwayFromTheLightIntoTheRing) {
    CTvx_Material m;
    set_colours(m);
    m.SetRenderMethod(5);
    // A ceiling at y = 0.5 seen from below: its normal (0, -1, 0) faces away from the light.
    const std::vector<CTvx_Vector> ceiling = {CTvx_Vector(-0.5f, 0.5f, -0.5f), CTvx_Vector(0.5f, 0.5f, -0.5f),
                                              CTvx_Vector(0.5f, 0.5f, -1.5f), CTvx_Vector(-0.5f, 0.5f, -1.5f)};
    struct Case {
        const char* name;
        std::unique_ptr<CTvx_Mesh> mesh;
        double a;  // n . N2 after the ring mapping; n . N1 is 0 for both
    };
    // N1 = (1, 0, 0) and N2 = (0, -0.980581, 0.196116) are perpendicular to the light.
    // Facing the eye, n . N2 = 0.196116. The ceiling's n . N2 = 0.980581 = r, and (2 - r) / r
    // moves it to 2 - r.
    Case cases[] = {
        {"facing the eye and the light", facing_quad(&m), kLightY},
        {"ceiling lit from behind", make_mesh(ceiling, {}, {MeshPolygon{{0, 1, 2, 3}, {}, &m}}), 2 - kLightZ},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(draw(*c.mesh));
        const CTvx_TLPrimitive* p = only_primitive();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(device.calls[0].primitives[0].header_word, 0x407u);  // highlight, F = 7
        const float hs = m.GetSpecularScale(), ho = m.GetSpecularOffset();
        EXPECT_EQ(ho, 0.484375f);
        for (int i = 0; i < p->count; ++i) {
            const float* v = p->vertices + 7 * p->triangles[i].vertex;
            EXPECT_NEAR(v[3], c.a, 2e-6);  // diffuse pair: scale 1, offset 0 on this device
            EXPECT_NEAR(v[4], 0.0, 1e-6);
            EXPECT_NEAR(v[5], c.a * hs + ho, 2e-5);
            EXPECT_NEAR(v[6], ho, 1e-6);
        }
        end_frame(device);
    }
}

TEST_F(MeshProcessorTest, RenderMethodsAboveFiveAreDrawnAsHighlight) {
    // A record may carry any method from 2 up; 9 loads as 9 and is drawn as 5.
    tvxtest::MaterialFields f;
    f.render_method = 9;
    f.k_diffuse = 0.5f;
    f.diffuse = {1.0f, 0.6f, 0.2f};
    CTvx_Material m;
    tvxtest::MemoryReader r(tvxtest::material_record(f));
    ASSERT_TRUE(m.Load(&r.hunk));
    auto mesh = facing_quad(&m);
    ASSERT_TRUE(draw(*mesh));
    ASSERT_EQ(m.GetRenderMethodInternal(), 9u);
    const CTvx_TLPrimitive* p = only_primitive();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(device.calls[0].primitives[0].header_word, 0x407u);
    EXPECT_TRUE(transparent->IsEmpty());
    EXPECT_NEAR(p->vertices[7 * p->triangles[0].vertex + 3], kLightY, 2e-6);
}

TEST_F(MeshProcessorTest, ReflectionCoordinatesFollowTheHalfVector) {
    std::unique_ptr<CTvx_Texture> chrome(tvxtest::make_texture("chrome", 4, 4, 0xFF808080u));
    CTvx_Material m;
    set_colours(m);
    m.SetReflectionTexture(chrome.get());
    auto mesh = facing_quad(&m);
    ASSERT_TRUE(draw(*mesh));
    const CTvx_TLPrimitive* p = only_primitive();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(device.calls[0].primitives[0].header_word, 0x1306u);  // Gouraud, one layer, F = 6
    EXPECT_EQ(p->texture_slot, -1);                                   // the layer is no colour texture
    EXPECT_EQ(p->header[1].as_pointer<const uint32_t>(), m.GetShade());
    EXPECT_EQ(p->header[2].as_pointer<const uint32_t>(), m.GetPhongMulColRef());
    EXPECT_EQ(p->header[3].as_word(), 0u);
    EXPECT_EQ(p->header[4].as_pointer<CTvx_Texture>(), chrome.get());
    // D1 = (-1, 0, 0), D2 = (0, -1, 0) (the screen's left and down in the mesh frame). At corner
    // (-0.5, 0.5, -1): e = (-0.5, 0.5, -2) / sqrt(4.5), h = (0, 0, 1) + e, and
    // 0.375 (D . h) + 0.5 gives 0.5 +- 0.375 * 0.235702.
    const double u[4] = {0.5 + 0.375 * 0.2357023, 0.5 - 0.375 * 0.2357023, 0.5 - 0.375 * 0.2357023,
                         0.5 + 0.375 * 0.2357023};
    const double v[4] = {0.5 - 0.375 * 0.2357023, 0.5 - 0.375 * 0.2357023, 0.5 + 0.375 * 0.2357023,
                         0.5 + 0.375 * 0.2357023};
    for (int i = 0; i < 6; ++i) {
        const float* x = p->vertices + 6 * p->triangles[i].vertex;
        EXPECT_NEAR(x[3], kLightZ, 1e-6);
        EXPECT_NEAR(x[4], u[kQuadCorner[i]], 1e-6) << i;
        EXPECT_NEAR(x[5], v[kQuadCorner[i]], 1e-6) << i;
    }
}

TEST_F(MeshProcessorTest, ColourTextureCoordinatesAreInsertedAtThePrimitivesTextureSlot) {
    std::unique_ptr<CTvx_Texture> wood(tvxtest::make_texture("wood", 4, 4, 0xFF804020u));
    CTvx_Material m;
    set_colours(m);
    m.SetTexture(wood.get());
    m.SetBiLinearFlag(true);
    auto mesh = facing_quad(&m, true);
    ASSERT_TRUE(draw(*mesh));
    const CTvx_TLPrimitive* p = only_primitive();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(device.calls[0].primitives[0].header_word, 0x1306u);
    EXPECT_EQ(p->texture_slot, 4);  // after the Gouraud cosine
    EXPECT_EQ(p->header[1].as_pointer<const uint32_t>(), m.GetPhongAddCol());
    EXPECT_EQ(p->header[2].as_pointer<const uint32_t>(), m.GetPhongMulCol());
    EXPECT_EQ(p->header[3].as_word(), 1u);
    EXPECT_EQ(p->header[4].as_pointer<CTvx_Texture>(), wood.get());
    ASSERT_NE(p->texture_coordinates, nullptr);
    for (int i = 0; i < 6; ++i) {
        const tl::IndexPair c = p->triangles[i];
        const CTvx_Vector2D want = kQuadUV[size_t(kQuadCorner[i])];
        EXPECT_EQ(p->texture_coordinates[2 * c.uv], want.x) << i;
        EXPECT_EQ(p->texture_coordinates[2 * c.uv + 1], want.y) << i;
        // The primitive's own vertices hold F - 2 floats.
        EXPECT_NEAR(p->vertices[4 * c.vertex + 3], kLightZ, 1e-6);
    }
}

TEST_F(MeshProcessorTest, ConstantColoursPrecedeTheVerticesOfTransparentPolygons) {
    std::unique_ptr<CTvx_Texture> wood(tvxtest::make_texture("wood", 4, 4, 0xFF804020u));
    std::unique_ptr<CTvx_Texture> chrome(tvxtest::make_texture("chrome", 4, 4, 0xFF808080u));
    CTvx_Material m;
    set_colours(m);
    m.SetRenderMethod(2);
    m.SetTexture(wood.get());
    m.SetReflectionTexture(chrome.get());
    m.SetTexOpacity(0.25f);
    m.SetTransparency(0.5f);
    auto mesh = facing_quad(&m, true);
    ASSERT_TRUE(draw(*mesh));
    const auto polygons = tvxtest::probe(*transparent);
    ASSERT_EQ(polygons.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        const auto& p = polygons[k];
        // Transparent, two layers, constant, C = 3, F = 3 + 4.
        EXPECT_EQ(p.header, 0x80002267u);
        EXPECT_EQ(p.block[1].as_word(), 0x80000000u);
        EXPECT_EQ(p.block[3].as_pointer<CTvx_Texture>(), wood.get());
        EXPECT_EQ(p.block[5].as_pointer<CTvx_Texture>(), chrome.get());
        // Base (kd D (1 - o) + ka A)(1 - t) = (0.2375, 0.1625, 0.0875): 60.6, 41.4, 22.3 rounded;
        // colour layer grey (1 - t) o = 0.125; reflection layer 0.5 * (1, 0.8, 0.4).
        EXPECT_EQ(p.words[0], 0x3D2916u);
        EXPECT_EQ(p.words[1], 0x202020u);
        EXPECT_EQ(p.words[2], 0x806633u);
        for (int j = 0; j < 3; ++j) {
            const CTvx_Vector2D uv = kQuadUV[size_t(kQuadCorner[3 * k + j])];
            EXPECT_EQ(p.at(j, 3), uv.x);
            EXPECT_EQ(p.at(j, 4), uv.y);
        }
    }
}

TEST_F(MeshProcessorTest, BumpMappedBucketsGoToPolygonsWithNormalLookupCoordinates) {
    std::unique_ptr<CTvx_Texture> bumps(tvxtest::make_texture("bumps", 4, 4, 0xFF808080u));
    CTvx_Material m;
    set_colours(m);
    m.SetBumpTexture(bumps.get());
    m.SetBump(1.0f);
    auto mesh = facing_quad(&m, true);
    ASSERT_TRUE(draw(*mesh));
    EXPECT_TRUE(device.calls.empty());
    const auto polygons = tvxtest::probe(*opaque);
    ASSERT_EQ(polygons.size(), 2u);
    // u grows along x and v along -y, so the frame is T = (1, 0, 0), B = (0, -1, 0) and the
    // inward N = (0, 0, -1). The light (0, 0.196116, 0.980581) there is (0, -0.196116, -0.980581),
    // lit from the front: (0.5 + 0.25 * 0, 0.5 + 0.25 * 0.196116).
    for (size_t k = 0; k < 2; ++k) {
        const auto& p = polygons[k];
        EXPECT_EQ(p.header, 0x509u);  // bump, no layer, F = 9
        EXPECT_EQ(p.block[2].as_pointer<const uint32_t>(), m.GetShade());
        EXPECT_EQ(p.block[4].as_pointer<CTvx_Texture>(), device.GetDot3Map());
        EXPECT_NE(p.block[6].as_pointer<CTvx_Texture>(), nullptr);
        EXPECT_EQ(p.block[6].as_pointer<CTvx_Texture>(), m.GetDot3Texture());
        EXPECT_EQ(p.block[7].as_word(), 0u);
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(p.at(j, 3), 0.5, 1e-6);
            EXPECT_NEAR(p.at(j, 4), 0.5 + 0.25 * kLightY, 1e-6);
            EXPECT_EQ(p.at(j, 5), 0.0f);
            EXPECT_EQ(p.at(j, 6), 0.0f);
            const CTvx_Vector2D uv = kQuadUV[size_t(kQuadCorner[3 * k + j])];
            EXPECT_EQ(p.at(j, 7), uv.x);
            EXPECT_EQ(p.at(j, 8), uv.y);
        }
    }
    end_frame(device);

    // Without bump support the same mesh is an ordinary Gouraud primitive.
    device.bump_capable = false;
    ASSERT_TRUE(draw(*mesh));
    const CTvx_TLPrimitive* p = only_primitive();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(device.calls[0].primitives[0].header_word, 0x304u);
    end_frame(device);

    // Without texture coordinates there is no bump, but the bump bit still keeps the mesh off the
    // primitive path on a bump-capable device.
    device.bump_capable = true;
    auto bare = facing_quad(&m, false);
    ASSERT_TRUE(draw(*bare));
    EXPECT_TRUE(device.calls.empty());
    const auto plain = tvxtest::probe(*opaque);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].header, 0x304u);
    EXPECT_NEAR(plain[0].at(0, 3), kLightZ, 1e-6);
}

TEST_F(MeshProcessorTest, MoreThan65530VerticesOfOneMaterialSpillIntoASecondBucket) {
    // 23,334 separate triangles give 70,002 normal slots. A bucket closes after the triangle
    // that takes it past 65,530, that is at 65,532 = 3 * 21,844; the rest is 4,470.
    CTvx_Material m;
    set_colours(m);
    constexpr int kTriangles = 23334;
    std::vector<CTvx_Vector> v;
    std::vector<MeshPolygon> polygons;
    for (int t = 0; t < kTriangles; ++t) {
        const float x = -0.5f + float(t % 160) / 160.0f, y = 0.4f - float(t / 160) / 160.0f;
        v.emplace_back(x, y, -1.0f);
        v.emplace_back(x + 0.005f, y, -1.0f);
        v.emplace_back(x + 0.005f, y - 0.005f, -1.0f);
        polygons.push_back(MeshPolygon{{3 * t, 3 * t + 1, 3 * t + 2}, {}, &m});
    }
    auto mesh = make_mesh(v, {}, polygons);
    ASSERT_TRUE(draw(*mesh));
    const CTvx_PolygonBucket* first = tvxtest::processor_of(*mesh)->GetBuckets();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    // The list runs newest first.
    EXPECT_EQ(first->vertex_count, 4470);
    EXPECT_EQ(first->triangle_count, 1490);
    EXPECT_EQ(first->next->vertex_count, 65532);
    EXPECT_EQ(first->next->triangle_count, 21844);
    int indices = 0;
    for (const auto& call : device.calls)
        for (const auto& p : call.primitives) indices += p.count;
    EXPECT_EQ(indices, 3 * kTriangles);
}

TEST_F(MeshProcessorTest, HiddenOutsideOrUninitialisedMeshesDrawNothing) {
    CTvx_Material m;
    set_colours(m);
    auto hidden = facing_quad(&m);
    hidden->SetHiddenFlag(true, true);
    EXPECT_FALSE(draw(*hidden));
    EXPECT_TRUE(device.calls.empty());
    end_frame(device);

    auto beyond_far = make_mesh(quad_facing_z(0, 0, -60, 1), {}, {MeshPolygon{{0, 1, 2, 3}, {}, &m}});
    EXPECT_FALSE(draw(*beyond_far));
    EXPECT_TRUE(device.calls.empty());
    end_frame(device);

    // A mesh not yet initialised is initialised by its first frame, which draws nothing.
    auto fresh = std::make_unique<CTvx_Mesh>();
    auto* corners = new CTvx_Vector[4];
    const auto q = quad_facing_z(0, 0, -1, 1);
    std::copy(q.begin(), q.end(), corners);
    fresh->SetVerts(corners, 4);
    const int32_t ids[4] = {0, 1, 2, 3};
    auto* polygon = new CTvx_GenericPolygon(4, false, ids, nullptr, 0, &m, true);
    fresh->SetPolygons(polygon);
    delete polygon;
    fresh->CreateBoundBox();
    fresh->TransformRecurse(CTvx_Matrix());
    ASSERT_FALSE(fresh->GetInitialized());
    EXPECT_FALSE(draw(*fresh));
    EXPECT_TRUE(device.calls.empty());
    EXPECT_TRUE(fresh->GetInitialized());
    end_frame(device);
    EXPECT_TRUE(draw(*fresh));
    EXPECT_EQ(device.calls.size(), 1u);
}

TEST_F(MeshProcessorTest, TurningAMaterialFlatRebuildsNormalsAndBuckets) {
    // The quad's diagonal is smooth: with a Gouraud material its two triangles share the normals
    // of the diagonal's ends (4 slots); flat, every corner has its own (6).
    CTvx_Material m;
    set_colours(m);
    auto mesh = facing_quad(&m);
    ASSERT_TRUE(draw(*mesh));
    EXPECT_EQ(tvxtest::processor_of(*mesh)->GetBuckets()->vertex_count, 4);
    end_frame(device);

    m.SetRenderMethod(3);
    ASSERT_TRUE(draw(*mesh));  // initialises the material again
    end_frame(device);
    EXPECT_TRUE(tvxtest::processor_of(*mesh)->GetBuckets()->flat == false);
    ASSERT_TRUE(draw(*mesh));  // sees the flat material, rebuilds
    EXPECT_TRUE(tvxtest::processor_of(*mesh)->GetBuckets()->flat);
    EXPECT_EQ(tvxtest::processor_of(*mesh)->GetBuckets()->vertex_count, 6);
}

TEST_F(MeshProcessorTest, RasterizedQuadShowsTheMaterialColours) {
    // Through the software device: the constant colour, and the shade table at the light-angle
    // byte of the Gouraud cosine 0.980581 (constant over the quad).
    for (uint32_t method : {2u, 4u}) {
        SCOPED_TRACE(method);
        CTvx_Material m;
        set_colours(m);
        m.SetRenderMethod(method);
        auto mesh = facing_quad(&m);
        CTvx_RenderDeviceSoft soft;
        prepare(soft);
        soft.Clear(0);
        soft.SceneBegin();
        CTvx_TLPolygonList* o = soft.AllocTLPolygonList();
        CTvx_TLPolygonList* t = soft.AllocTLPolygonList();
        t->SetSortMode(CTvx_TLPolygonList::kBackToFront);
        ASSERT_TRUE(mesh->Render(&soft, o, t, soft.CreateMatrix()));
        soft.SceneEnd();
        const uint32_t expected =
            method == 2 ? 0x996633u
                        : m.GetShade()[ACosInv[int(float(kLightZ) * 16383.0f)] >> 8];
        for (auto [x, y] : {std::pair{100, 75}, std::pair{60, 30}, std::pair{140, 120}})
            EXPECT_EQ(soft.GetFBPtr()[y * kWidth + x] & 0xFFFFFFu, expected) << x << "," << y;
        EXPECT_EQ(soft.GetFBPtr()[10 * kWidth + 10], 0u);  // outside the quad
    }
}

}  // namespace
