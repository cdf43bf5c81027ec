// The mesh's ray hit test (front faces, depth range, texture coordinates at the hit point) and
// the tests of its box against the view volume.
#include "scene/mesh/Mesh.h"

#include "fileformat/math/Matrix.h"
#include "support/fileformat/MathExpect.h"
#include "support/scene/MeshFixture.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

struct Tri {
    CTvx_Vector a, b, c;
    CTvx_Vector2D ta{0, 0}, tb{0, 0}, tc{0, 0};
};

// A mesh of the triangles (corners a, b, c in that order) with their texture coordinates,
// normals and box built.
CTvx_Mesh* mesh_of(MeshWorld& w, const std::vector<Tri>& tris, bool with_uv = true) {
    CTvx_Mesh* mesh = w.mesh();
    const size_t n = tris.size();
    auto* v = new CTvx_Vector[3 * n];
    auto* uv = new CTvx_Vector2D[3 * n];
    std::vector<int32_t> ids;
    for (size_t i = 0; i < n; ++i) {
        v[3 * i] = tris[i].a, v[3 * i + 1] = tris[i].b, v[3 * i + 2] = tris[i].c;
        uv[3 * i] = tris[i].ta, uv[3 * i + 1] = tris[i].tb, uv[3 * i + 2] = tris[i].tc;
    }
    mesh->SetVerts(v, int32_t(3 * n));
    if (with_uv)
        mesh->SetVertsUV(uv, int32_t(3 * n));
    else
        delete[] uv;
    CTvx_GenericPolygon* list = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const int32_t ids3[] = {int32_t(3 * i), int32_t(3 * i + 1), int32_t(3 * i + 2)};
        auto* p = new CTvx_GenericPolygon(3, with_uv, ids3, ids3, 7, nullptr, true);
        if (list)
            list->Add(p);
        else
            list = p;
    }
    mesh->SetPolygons(list);
    delete list;
    mesh->CreateNormals();
    mesh->CreateBoundBox();
    return mesh;
}

// Facing the eye (normal +z) at depth z: corners (-0.4, -0.4), (-0.4, 0.4), (0.4, -0.4).
Tri facing(float z) {
    return {{-0.4f, -0.4f, z}, {-0.4f, 0.4f, z}, {0.4f, -0.4f, z}, {0, 0}, {0, 1}, {1, 0}};
}

constexpr float kFront = -0.01f;

TEST(MeshHitTest, FrontFaceGivesDepthAndTextureCoordinates) {
    MeshWorld w;
    CTvx_Mesh* mesh = mesh_of(w, {facing(-0.5f)});
    ASSERT_TRUE(vector_near(mesh->GetFNorm()[0], {0, 0, 1}, 1e-6f));
    // The ray through (-0.2, -0.1) meets z = -0.5 at (-0.1, -0.05). Relative to corner 0 that is
    // (0.3, 0.35); the corners' coordinates make u = 0.3 / 0.8 and v = 0.35 / 0.8.
    const CTvx_NodeHit hit = mesh->HitTest(CTvx_Matrix(), -0.2f, -0.1f, kFront);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.depth, -0.5f, 1e-6f);
    EXPECT_NEAR(hit.u, 0.375f, 1e-5f);
    EXPECT_NEAR(hit.v, 0.4375f, 1e-5f);
    EXPECT_EQ(hit.triangleIndex, 0);
    EXPECT_EQ(hit.triangle, mesh->GetTriangles());
    EXPECT_EQ(hit.mesh, mesh);
    EXPECT_EQ(hit.material, nullptr);
}

TEST(MeshHitTest, NoHitCases) {
    struct Case {
        const char* label;
        Tri tri;
        float x, y;
    };
    Tri back = facing(-0.5f);
    std::swap(back.b, back.c);
    const Case cases[] = {
        {"beside the triangle", facing(-0.5f), 0.4f, 0.4f},
        {"seen from its back", back, -0.2f, -0.1f},
        {"beyond the far plane", facing(-1.5f), -0.2f, -0.1f},
        {"in front of the front limit", facing(-0.005f), -0.2f, -0.1f},
        {"behind the eye", facing(0.5f), -0.2f, -0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshWorld w;
        CTvx_Mesh* mesh = mesh_of(w, {c.tri});
        const CTvx_NodeHit hit = mesh->HitTest(CTvx_Matrix(), c.x, c.y, kFront);
        EXPECT_FALSE(hit.hit);
        EXPECT_EQ(hit.depth, -3.4028235e38f);
        EXPECT_EQ(hit.mesh, nullptr);
    }
}

TEST(MeshHitTest, HiddenOrUnbuiltMeshIsNeverHit) {
    MeshWorld w;
    CTvx_Mesh* mesh = mesh_of(w, {facing(-0.5f)});
    mesh->SetHiddenFlag(true, true);
    EXPECT_FALSE(mesh->HitTest(CTvx_Matrix(), -0.2f, -0.1f, kFront).hit);
    mesh->SetHiddenFlag(false, true);
    EXPECT_TRUE(mesh->HitTest(CTvx_Matrix(), -0.2f, -0.1f, kFront).hit);
    // Without normals (built but never derived) there is nothing to test against.
    CTvx_Mesh* fresh = w.mesh();
    fresh->SetVerts(new CTvx_Vector[3]{{-0.4f, -0.4f, -0.5f}, {-0.4f, 0.4f, -0.5f}, {0.4f, -0.4f, -0.5f}}, 3);
    const int32_t ids[] = {0, 1, 2};
    CTvx_GenericPolygon p(3, false, ids, nullptr, 0, nullptr, true);
    fresh->SetPolygons(&p);
    fresh->CreateBoundBox();
    EXPECT_FALSE(fresh->HitTest(CTvx_Matrix(), -0.2f, -0.1f, kFront).hit);
}

TEST(MeshHitTest, NearestTriangleWinsAndItsIndexIsAnswered) {
    MeshWorld w;
    CTvx_Mesh* mesh = mesh_of(w, {facing(-0.8f), facing(-0.3f), facing(-0.6f)});
    const CTvx_NodeHit hit = mesh->HitTest(CTvx_Matrix(), -0.2f, -0.1f, kFront);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.depth, -0.3f, 1e-6f);
    EXPECT_EQ(hit.triangleIndex, 1);
    EXPECT_EQ(hit.triangle, mesh->GetTriangles() + 1);
}

TEST(MeshHitTest, OnTheEdgeFromCornerZeroToTwoTheCoordinatesAreZero) {
    // The ray along -z meets (0, 0, -0.5) exactly, on the edge from corner 0 to corner 2, which
    // counts as inside; the coordinates there are (0, 0), not those of the corners.
    MeshWorld w;
    Tri t{{-0.5f, 0, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0, -0.5f}, {0.25f, 0.25f}, {0.25f, 1}, {1, 0.25f}};
    CTvx_Mesh* mesh = mesh_of(w, {t});
    const CTvx_NodeHit hit = mesh->HitTest(CTvx_Matrix(), 0, 0, kFront);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.u, 0.0f);
    EXPECT_EQ(hit.v, 0.0f);
}

TEST(MeshHitTest, WithoutTextureCoordinatesUVAreZero) {
    MeshWorld w;
    CTvx_Mesh* mesh = mesh_of(w, {facing(-0.5f)}, false);
    const CTvx_NodeHit hit = mesh->HitTest(CTvx_Matrix(), -0.2f, -0.1f, kFront);
    ASSERT_TRUE(hit.hit);
    EXPECT_EQ(hit.u, 0.0f);
    EXPECT_EQ(hit.v, 0.0f);
}

TEST(MeshHitTest, WorldMatrixAndViewMatrixBothApply) {
    // The triangle is built at z = 0 and moved to z = -0.5 by its node; the view matrix then
    // shifts everything by -0.1 in z, so the hit lies at depth -0.6.
    MeshWorld w;
    CTvx_Mesh* mesh = mesh_of(w, {facing(0)});
    CTvx_Matrix world;
    world(2, 3) = -0.5f;
    w.root.Transform(world);
    CTvx_Matrix view;
    view(2, 3) = -0.1f;
    const CTvx_NodeHit hit = mesh->HitTest(view, -0.2f, -0.1f, kFront);
    ASSERT_TRUE(hit.hit);
    EXPECT_NEAR(hit.depth, -0.6f, 1e-6f);
    // Same point on the triangle: (-0.12, -0.06) in the mesh frame, (0.28, 0.34) from corner 0.
    EXPECT_NEAR(hit.u, 0.28f / 0.8f, 1e-5f);
    EXPECT_NEAR(hit.v, 0.34f / 0.8f, 1e-5f);
}

TEST(MeshHitTest, StaleNormalsNeverGiveNaNCoordinates) {
    // Normals built for a triangle facing (0, 0.6, 0.8); then its vertices move (as animation
    // does before the normals are rebuilt) onto a line in the x-y plane. The solve for the
    // coordinates then has a zero divisor: the hit keeps finite coordinates, those of corner 0.
    MeshWorld w;
    Tri t{{0.5f, 0, 0}, {-0.5f, 0, 0}, {0, 0.8f, -0.6f}, {0.25f, 0.5f}, {1, 1}, {0, 1}};
    CTvx_Mesh* mesh = mesh_of(w, {t});
    ASSERT_TRUE(vector_near(mesh->GetFNorm()[0], {0, 0.6f, 0.8f}, 1e-6f));
    // Two more points widen the box, so that the ray passes its pre-test.
    mesh->SetVerts(new CTvx_Vector[5]{{-0.5f, 0, -0.9f}, {0.5f, 0, -0.9f}, {0, 0, -0.5f}, {-1, -1, -1}, {1, 1, 0}}, 5);
    mesh->CreateBoundBox();
    const CTvx_NodeHit hit = mesh->HitTest(CTvx_Matrix(), 0, -0.2f, kFront);
    ASSERT_TRUE(hit.hit);
    EXPECT_TRUE(std::isfinite(hit.u));
    EXPECT_TRUE(std::isfinite(hit.v));
    EXPECT_EQ(hit.u, 0.25f);
    EXPECT_EQ(hit.v, 0.5f);
}

TEST(MeshHitTest, SingularMatrixInvertsToIdentity) {
    MeshWorld w;
    CTvx_Mesh* mesh = mesh_of(w, {facing(-0.5f)});
    CTvx_Matrix zero = CTvx_Matrix() * 0.0f;
    // Mw = 0 inverts to the identity, so the ray is the plain one; but every depth is then 0
    // (row 2 of Mw), outside [-1, front]: no hit, and no failure.
    EXPECT_FALSE(mesh->HitTest(zero, -0.2f, -0.1f, kFront).hit);
    EXPECT_TRUE(mesh->HitTest(zero, -0.2f, -0.1f, 0.5f).hit);
}

// ---- box against the view volume ----

struct BoxCase {
    const char* label;
    float minx, maxx, miny, maxy, minz, maxz;
    bool passes, whole_inside;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.label; }

const BoxCase kBoxes[] = {
    {"well inside", -0.1f, 0.1f, -0.1f, 0.1f, -0.6f, -0.4f, true, true},
    {"behind the far plane", -0.1f, 0.1f, -0.1f, 0.1f, -3, -2, false, false},
    {"one corner in front of the far plane", -0.1f, 0.1f, -0.1f, 0.1f, -3, -0.5f, true, false},
    {"crossing the front limit", -0.1f, 0.1f, -0.1f, 0.1f, -0.5f, 0.5f, true, false},
    {"wholly in front of the front limit", -0.001f, 0.001f, -0.001f, 0.001f, -0.005f, -0.002f, false, false},
    {"left of the view", -3, -2, -0.1f, 0.1f, -0.6f, -0.4f, false, false},
    {"right of the view", 2, 3, -0.1f, 0.1f, -0.6f, -0.4f, false, false},
    {"below the view", -0.1f, 0.1f, -3, -2, -0.6f, -0.4f, false, false},
    {"above the view", -0.1f, 0.1f, 2, 3, -0.6f, -0.4f, false, false},
    {"wider than the view on both sides", -3, 3, -0.1f, 0.1f, -0.6f, -0.4f, true, false},
};

class MeshBoxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MeshBoxTest, OutcodesOfTheEightCorners) {
    const BoxCase& c = GetParam();
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    mesh->SetVerts(new CTvx_Vector[2]{{c.minx, c.miny, c.minz}, {c.maxx, c.maxy, c.maxz}}, 2);
    mesh->CreateBoundBox();
    EXPECT_EQ(mesh->TestBoundBox(CTvx_Matrix(), kFront), c.passes);
    EXPECT_EQ(mesh->TestBoundBoxWholeInside(CTvx_Matrix(), kFront), c.whole_inside);
}

INSTANTIATE_TEST_SUITE_P(Table, MeshBoxTest, ::testing::ValuesIn(kBoxes), NameByLabel());

TEST(MeshBoxTest, MatrixMovesTheBoxAndNaNSetsNoFlag) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    mesh->SetVerts(new CTvx_Vector[2]{{-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}}, 2);
    mesh->CreateBoundBox();
    CTvx_Matrix m;
    m(2, 3) = -0.5f;
    EXPECT_TRUE(mesh->TestBoundBoxWholeInside(m, kFront));
    m(2, 3) = -5.0f;
    EXPECT_FALSE(mesh->TestBoundBox(m, kFront));
    CTvx_Matrix nan;
    for (int i = 0; i < 16; ++i) nan(i / 4, i % 4) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(mesh->TestBoundBox(nan, kFront));
    EXPECT_TRUE(mesh->TestBoundBoxWholeInside(nan, kFront));
}

}  // namespace
