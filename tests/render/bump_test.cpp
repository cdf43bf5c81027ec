// Bump frames of hand-made buckets and meshes, and the lookup coordinates of the light in a frame.
#include "render/mesh/Bump.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "render/mesh/MeshProcessor.h"
#include "render/mesh/PolygonBucket.h"
#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "support/render/EngineTablesFixture.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/MeshFixtures.h"

namespace {

using Frame = std::array<float, 9>;

constexpr float kR = 0.70710678f;  // 1 / sqrt(2)

// A bucket of the given triangles (vertex ids and coordinate ids per corner) over the given
// positions and texture coordinates.
struct BucketSpec {
    std::vector<CTvx_Vector> positions;
    std::vector<CTvx_Vector2D> uvs;
    std::vector<std::array<int, 3>> vertices;
    std::vector<std::array<int, 3>> coordinates;
};

std::unique_ptr<CTvx_PolygonBucket> make_bucket(const BucketSpec& s) {
    auto b = std::make_unique<CTvx_PolygonBucket>();
    b->vertex_count = int32_t(s.positions.size());
    b->texture_coordinate_count = int32_t(s.uvs.size());
    b->triangle_count = int32_t(s.vertices.size());
    b->vertices = std::make_unique<float[]>(s.positions.size() * 6);
    for (size_t i = 0; i < s.positions.size(); ++i) {
        b->vertices[6 * i] = s.positions[i].x;
        b->vertices[6 * i + 1] = s.positions[i].y;
        b->vertices[6 * i + 2] = s.positions[i].z;
    }
    b->texture_coordinates = std::make_unique<float[]>(s.uvs.size() * 2);
    for (size_t i = 0; i < s.uvs.size(); ++i) {
        b->texture_coordinates[2 * i] = s.uvs[i].x;
        b->texture_coordinates[2 * i + 1] = s.uvs[i].y;
    }
    b->triangles = std::make_unique<CTvx_PolygonBucket::Triangle[]>(s.vertices.size());
    for (size_t t = 0; t < s.vertices.size(); ++t)
        for (int k = 0; k < 3; ++k)
            b->triangles[t].corners[k] = tvx::render::tl::IndexPair{uint16_t(s.coordinates[t][size_t(k)]),
                                                            uint16_t(s.vertices[t][size_t(k)])};
    return b;
}

std::vector<float> frames_of(const CTvx_PolygonBucket& b) {
    std::vector<float> frames(size_t(b.triangle_count) * 27);
    std::vector<float> accumulators(size_t(b.vertex_count) * 9);
    std::vector<int32_t> first_uv(size_t(b.vertex_count));
    tvx::render::build_bump_frames(b, frames.data(), accumulators.data(), first_uv.data());
    return frames;
}

::testing::AssertionResult frame_near(const float* got, const Frame& want) {
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(got[i] - want[size_t(i)]) <= 1e-6f))
            return ::testing::AssertionFailure() << "row " << i / 3 << " column " << i % 3 << " is " << got[i]
                                                 << ", expected " << want[size_t(i)];
    return ::testing::AssertionSuccess();
}

// Two triangles in the plane z = 0 sharing vertices 0 and 2. Triangle 0 (0, 1, 2) maps u along x
// and v along y: T = (1, 0, 0), B = (0, 1, 0), rows the identity. Triangle 1 (0, 2, 3) maps u
// along y and v along -x: T = (0, 1, 0), B = (-1, 0, 0), rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
// Both normals T x B are (0, 0, 1) = e1 x e2 and stay. Each triangle has coordinates of its own,
// triangle 1's shifted by `shift` against triangle 0's.
BucketSpec two_triangles(float shift_u, float shift_v) {
    const float u0 = 0.25f, v0 = 0.5f;
    const float u1 = u0 + shift_u, v1 = v0 + shift_v;
    return BucketSpec{
        {CTvx_Vector(0, 0, 0), CTvx_Vector(1, 0, 0), CTvx_Vector(0, 1, 0), CTvx_Vector(-1, 0, 0)},
        {CTvx_Vector2D(u0, v0), CTvx_Vector2D(u0 + 1, v0), CTvx_Vector2D(u0, v0 + 1), CTvx_Vector2D(u1, v1),
         CTvx_Vector2D(u1 + 1, v1), CTvx_Vector2D(u1, v1 + 1)},
        {{0, 1, 2}, {0, 2, 3}},
        {{0, 1, 2}, {3, 4, 5}},
    };
}

const Frame kIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const Frame kTurned = {0, -1, 0, 1, 0, 0, 0, 0, 1};
// Rows of the sum of both frames, (1, -1, 0), (1, 1, 0), (0, 0, 2), each made unit.
const Frame kSmoothed = {kR, -kR, 0, kR, kR, 0, 0, 0, 1};

TEST(BumpFrames, SharedVertexIsSmoothedWhenItsCoordinatesDifferByWholeNumbers) {
    // Vertex 0 has (0.25, 0.5) in one triangle and (1.25, 0.5) in the other; vertex 2 has
    // (0.25, 1.5) and (1.25, 0.5): whole-number differences, the same texel.
    const auto b = make_bucket(two_triangles(1.0f, 0.0f));
    const auto f = frames_of(*b);
    EXPECT_TRUE(frame_near(&f[0], kSmoothed));       // triangle 0, vertex 0
    EXPECT_TRUE(frame_near(&f[9], kIdentity));       // triangle 0, vertex 1 (only in triangle 0)
    EXPECT_TRUE(frame_near(&f[18], kSmoothed));      // triangle 0, vertex 2
    EXPECT_TRUE(frame_near(&f[27], kSmoothed));      // triangle 1, vertex 0
    EXPECT_TRUE(frame_near(&f[36], kSmoothed));      // triangle 1, vertex 2
    EXPECT_TRUE(frame_near(&f[45], kTurned));        // triangle 1, vertex 3
}

TEST(BumpFrames, SharedVertexOnATextureSeamKeepsEachTrianglesOwnFrame) {
    // (0.25, 0.5) against (0.75, 0.5): half a texture apart.
    const auto b = make_bucket(two_triangles(0.5f, 0.0f));
    const auto f = frames_of(*b);
    for (int corner = 0; corner < 3; ++corner) {
        EXPECT_TRUE(frame_near(&f[size_t(9 * corner)], kIdentity)) << corner;
        EXPECT_TRUE(frame_near(&f[size_t(27 + 9 * corner)], kTurned)) << corner;
    }
}

TEST(BumpFrames, NormalPointsIntoTheSurface) {
    // Seen from +z (face normal (0, 0, 1)), the corners run clockwise, so e1 x e2 = (0, 0, -1).
    // With u along x and v along -y, T x B = (0, 0, -1) agrees and stays.
    BucketSpec s{{CTvx_Vector(0, 1, 0), CTvx_Vector(1, 1, 0), CTvx_Vector(1, 0, 0)},
                 {CTvx_Vector2D(0, 0), CTvx_Vector2D(1, 0), CTvx_Vector2D(1, 1)},
                 {{0, 1, 2}},
                 {{0, 1, 2}}};
    const auto f = frames_of(*make_bucket(s));
    EXPECT_TRUE(frame_near(&f[0], Frame{1, 0, 0, 0, -1, 0, 0, 0, -1}));

    // With v along +y instead, T x B = (0, 0, 1) is flipped to point into the surface.
    s.uvs = {CTvx_Vector2D(0, 1), CTvx_Vector2D(1, 1), CTvx_Vector2D(1, 0)};
    const auto g = frames_of(*make_bucket(s));
    EXPECT_TRUE(frame_near(&g[0], Frame{1, 0, 0, 0, 1, 0, 0, 0, -1}));
}

TEST(BumpFrames, DegenerateTextureCoordinatesStillGiveFiniteFrames) {
    struct Case {
        const char* name;
        std::vector<CTvx_Vector2D> uvs;
    };
    const Case cases[] = {
        {"all three coordinates equal", {CTvx_Vector2D(0.5f, 0.5f), CTvx_Vector2D(0.5f, 0.5f), CTvx_Vector2D(0.5f, 0.5f)}},
        {"coordinates on one line", {CTvx_Vector2D(0, 0), CTvx_Vector2D(1, 0), CTvx_Vector2D(2, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BucketSpec s{{CTvx_Vector(0, 1, 0), CTvx_Vector(1, 1, 0), CTvx_Vector(1, 0, 0)}, c.uvs, {{0, 1, 2}}, {{0, 1, 2}}};
        for (float v : frames_of(*make_bucket(s))) EXPECT_TRUE(std::isfinite(v)) << v;
    }
}

TEST(BumpLookup, LightInTheFrameAddressesTheNormalLookupMap) {
    struct Case {
        CTvx_Vector light;  // already in the frame's axes (identity frame)
        float u, v;
    };
    const Case cases[] = {
        {CTvx_Vector(0, 0, -1), 0.5f, 0.5f},            // straight on: the centre of the map
        {CTvx_Vector(-0.6f, 0, -0.8f), 0.65f, 0.5f},    // lit at an angle: inside the unit disk
        {CTvx_Vector(0.6f, 0, 0.8f), 0.15f, 0.5f},      // from behind: radius 1.4, in the ring
        {CTvx_Vector(0, 1.2f, 1.6f), 0.5f, 0.15f},      // not unit: normalised first
    };
    for (const Case& c : cases) {
        float u = -1, v = -1;
        tvx::render::bump_lookup(kIdentity.data(), c.light, u, v);
        EXPECT_NEAR(u, c.u, 1e-6f);
        EXPECT_NEAR(v, c.v, 1e-6f);
    }
    // The frame's rows take the light into the tangent frame: with the turned frame, T = (0, 1, 0)
    // so a light along -y reads as -T.
    float u = 0, v = 0;
    tvx::render::bump_lookup(kTurned.data(), CTvx_Vector(0, -0.6f, -0.8f), u, v);
    EXPECT_NEAR(u, 0.65f, 1e-6f);
    EXPECT_NEAR(v, 0.5f, 1e-6f);
}

class BumpProcessorTest : public tvxtest::EngineTablesTest {};

TEST_F(BumpProcessorTest, FramesAreMadeOncePerMeshChange) {
    CTvx_Material m;
    // The quad (p0, p1, p2), (p2, p3, p0) facing +z with u along x and v along -y: every corner
    // gets T = (1, 0, 0), B = (0, -1, 0), N = (0, 0, -1).
    auto mesh = tvxtest::make_mesh(tvxtest::quad_facing_z(0, 0, -1, 1),
                                   {CTvx_Vector2D(0, 0), CTvx_Vector2D(1, 0), CTvx_Vector2D(1, 1), CTvx_Vector2D(0, 1)},
                                   {tvxtest::MeshPolygon{{0, 1, 2, 3}, {0, 1, 2, 3}, &m}});
    CTvx_MeshProcessor* p = tvxtest::processor_of(*mesh);
    p->CreateBuckets();
    CTvx_PolygonBucket* b = p->GetBuckets();
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->bump_frames);
    p->PreCalcBump(b);
    ASSERT_TRUE(b->bump_frames);
    ASSERT_TRUE(b->triangle_numbers);
    const Frame down = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(frame_near(&b->bump_frames[size_t(9 * c)], down)) << c;

    // Unchanged mesh: the frames stay as they are.
    b->bump_frames[0] = 42.0f;
    p->PreCalcBump(b);
    EXPECT_EQ(b->bump_frames[0], 42.0f);

    // A change of the mesh rebuilds them.
    mesh->Invalidate();
    p->PreCalcBump(b);
    EXPECT_TRUE(frame_near(&b->bump_frames[0], down));
}

}  // namespace
