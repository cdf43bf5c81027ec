// Normal slots shared across smooth edges and kept apart across hard edges and on flat-shaded
// materials, face normals, vertex normals, and what initialisation announces.
#include "scene/mesh/Mesh.h"

#include "fileformat/io/Bytes.h"
#include "scene/materials/Material.h"
#include "support/fileformat/MathExpect.h"
#include "support/scene/MeshFixture.h"
#include "support/fileformat/TestContainers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

using namespace tvxtest;

struct Poly {
    std::vector<int32_t> ids;
    uint32_t edges;
};

// A mesh over `points` with the polygons, all of material `mat`.
void build(CTvx_Mesh& mesh, const std::vector<CTvx_Vector>& points, const std::vector<Poly>& polys,
           CTvx_Material* mat) {
    auto* v = new CTvx_Vector[points.size()];
    for (size_t i = 0; i < points.size(); ++i) v[i] = points[i];
    mesh.SetVerts(v, int32_t(points.size()));
    CTvx_GenericPolygon* list = nullptr;
    for (const Poly& p : polys) {
        auto* g = new CTvx_GenericPolygon(int32_t(p.ids.size()), false, p.ids.data(), nullptr, p.edges, mat, true);
        if (list)
            list->Add(g);
        else
            list = g;
    }
    ASSERT_TRUE(mesh.SetPolygons(list));
    delete list;
}

int32_t slot(const CTvx_Mesh& m, int32_t t, int k) { return m.GetIndex(m.GetTriangles()[t], CTvx_Mesh::kIdxNormal + k); }

const std::vector<CTvx_Vector> kPair = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

TEST(MeshNormalMap, SharedEdgeSmoothOrHard) {
    struct Case {
        const char* label;
        uint32_t method;
        uint32_t first_edges, second_edges;
        int32_t slots;
    };
    const Case cases[] = {
        {"smooth both ways", 4, 0b111, 0b111, 4},
        {"flat shading shares nothing", 3, 0b111, 0b111, 6},
        {"the first triangle's edge 1 is hard", 4, 0b101, 0b111, 6},
        {"the second triangle's edge 0 is hard", 4, 0b111, 0b110, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshWorld w;
        CTvx_Material* mat = w.material(1, c.method);
        CTvx_Mesh* mesh = w.mesh();
        // (0, 1, 2) and (2, 1, 3) share the edge 1-2, running the other way in the second.
        build(*mesh, kPair, {{{0, 1, 2}, c.first_edges}, {{2, 1, 3}, c.second_edges}}, mat);
        mesh->CreateVNormalMap();
        EXPECT_EQ(mesh->GetNumVertNorms(), c.slots);
        // Vertex 1 is corner 1 of both triangles, vertex 2 corner 2 of the first and 0 of the second.
        const bool shared = c.slots == 4;
        EXPECT_EQ(slot(*mesh, 0, 1) == slot(*mesh, 1, 1), shared);
        EXPECT_EQ(slot(*mesh, 0, 2) == slot(*mesh, 1, 0), shared);
        // Slots are numbered vertex by vertex.
        EXPECT_EQ(slot(*mesh, 0, 0), 0);
        EXPECT_EQ(slot(*mesh, 0, 1), 1);
        EXPECT_EQ(slot(*mesh, 1, 2), c.slots - 1);
    }
}

TEST(MeshNormalMap, TrianglesWithoutMaterialKeepTheirBits) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    build(*mesh, kPair, {{{0, 1, 2}, 0b111}, {{2, 1, 3}, 0b111}}, nullptr);
    mesh->CreateVNormalMap();
    EXPECT_EQ(mesh->GetNumVertNorms(), 4);
}

TEST(MeshNormals, FaceNormalOfTheRuleAndOfAZeroTriangle) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    build(*mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}}, {{{0, 1, 2}, 0}, {{3, 3, 3}, 0}}, nullptr);
    // The second triangle is degenerate by its ids; it stays because no cleaning ran.
    ASSERT_EQ(mesh->GetNumTriangles(), 2);
    const int32_t before = mesh->GetTouchCount();
    mesh->CreateNormals();
    EXPECT_EQ(mesh->GetTouchCount(), before + 1);
    // (A - B) x (C - B) = (-1, 0, 0) x (-1, 1, 0) = (0, 0, -1).
    EXPECT_TRUE(vector_near(mesh->GetFNorm()[0], {0, 0, -1}, 1e-6f));
    const CTvx_Vector zero = mesh->GetFNorm()[1];
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    EXPECT_FALSE(std::isnan(mesh->GetVNorm()[0].x));
}

// A cube of corners (+-1, +-1, +-1), vertex number x * 4 + y * 2 + z for the bits 1 = +1, as six
// outward quads, each starting at the corner where its two triangles meet: vertex 7 starts the
// three positive faces and vertex 0 the three negative ones.
const std::vector<CTvx_Vector> kCube = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
                                        {1, -1, -1},  {1, -1, 1},  {1, 1, -1},  {1, 1, 1}};
const std::vector<std::vector<int32_t>> kCubeQuads = {{7, 6, 4, 5}, {7, 3, 2, 6}, {7, 5, 1, 3},
                                                      {0, 2, 3, 1}, {0, 1, 5, 4}, {0, 4, 6, 2}};
const CTvx_Vector kCubeNormals[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};

std::vector<Poly> cube(uint32_t edges) {
    std::vector<Poly> out;
    for (const auto& q : kCubeQuads) out.push_back({q, edges});
    return out;
}

TEST(MeshNormals, CubeFlatShadedHasOneSlotPerCorner) {
    MeshWorld w;
    CTvx_Material* flat = w.material(1, 3);
    CTvx_Mesh* mesh = w.mesh();
    build(*mesh, kCube, cube(0b1111), flat);
    mesh->CreateNormals();
    ASSERT_EQ(mesh->GetNumTriangles(), 12);
    EXPECT_EQ(mesh->GetNumVertNorms(), 36);
    for (int32_t t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        const CTvx_Vector& face = kCubeNormals[t / 2];
        EXPECT_TRUE(vector_near(mesh->GetFNorm()[t], face, 1e-6f));
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(vector_near(mesh->GetVNorm()[slot(*mesh, t, k)], face, 1e-6f));
    }
}

TEST(MeshNormals, CubeWithHardOutlinesSharesOnlyAcrossEachDiagonal) {
    MeshWorld w;
    CTvx_Material* smooth = w.material(1, 4);
    CTvx_Mesh* mesh = w.mesh();
    build(*mesh, kCube, cube(0), smooth);
    mesh->CreateNormals();
    // Four corners per face, the two on the diagonal shared by its two triangles.
    EXPECT_EQ(mesh->GetNumVertNorms(), 24);
    for (int32_t t = 0; t < 12; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(vector_near(mesh->GetVNorm()[slot(*mesh, t, k)], kCubeNormals[t / 2], 1e-6f));
}

TEST(MeshNormals, CubeSmoothSharesOneNormalPerVertex) {
    MeshWorld w;
    CTvx_Material* smooth = w.material(1, 4);
    CTvx_Mesh* mesh = w.mesh();
    build(*mesh, kCube, cube(0b1111), smooth);
    mesh->CreateNormals();
    EXPECT_EQ(mesh->GetNumVertNorms(), 8);
    // Vertex 7 has two triangles of each of its three faces: (2, 2, 2) normalised.
    const float d = 1.0f / std::sqrt(3.0f);
    for (int32_t t = 0; t < 12; ++t) {
        for (int k = 0; k < 3; ++k) {
            const int32_t v = mesh->GetIndex(mesh->GetTriangles()[t], k);
            const CTvx_Vector n = mesh->GetVNorm()[slot(*mesh, t, k)];
            if (v == 7) {
                EXPECT_TRUE(vector_near(n, {d, d, d}, 1e-6f));
            }
            if (v == 0) {
                EXPECT_TRUE(vector_near(n, {-d, -d, -d}, 1e-6f));
            }
            EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
        }
    }
    // One slot per vertex, numbered in vertex order.
    std::set<std::pair<int32_t, int32_t>> vertex_slot;
    for (int32_t t = 0; t < 12; ++t)
        for (int k = 0; k < 3; ++k) vertex_slot.insert({mesh->GetIndex(mesh->GetTriangles()[t], k), slot(*mesh, t, k)});
    EXPECT_EQ(vertex_slot.size(), 8u);
    for (const auto& [v, s] : vertex_slot) EXPECT_EQ(v, s);
}

TEST(MeshNormals, FanAroundAVertexSplitsAtItsHardEdge) {
    // Four triangles around the centre 0, each (0, i, i + 1) over a square rim 1..4; the edge
    // between the last and the first triangle (vertex 1) is hard in both, all others smooth.
    MeshWorld w;
    CTvx_Material* smooth = w.material(1, 4);
    CTvx_Mesh* mesh = w.mesh();
    const std::vector<CTvx_Vector> points = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    // Edge 0 of a triangle is 0 -> i, edge 2 is i+1 -> 0.
    build(*mesh, points,
          {{{0, 1, 2}, 0b110}, {{0, 2, 3}, 0b111}, {{0, 3, 4}, 0b111}, {{0, 4, 1}, 0b011}}, smooth);
    mesh->CreateNormals();
    // The centre keeps one slot (the walk goes round from both sides), the rim vertices 2, 3, 4
    // one each, vertex 1 two.
    EXPECT_EQ(mesh->GetNumVertNorms(), 1 + 2 + 1 + 1 + 1);
    for (int t = 1; t < 4; ++t) EXPECT_EQ(slot(*mesh, t, 0), slot(*mesh, 0, 0));
    EXPECT_NE(slot(*mesh, 0, 1), slot(*mesh, 3, 2));
}

// ---- initialisation ----

TEST(MeshInit, BuildsNormalsOnceAndAnnouncesIt) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    build(*mesh, kPair, {{{0, 1, 2}, 7}}, nullptr);
    auto* listener = new TestContainer("listener");
    w.root.AddChild(listener);
    ASSERT_TRUE(listener->Subscribe(tvx::kMsgTextureChanged, tvx::fourcc("MESH")));
    int heard = 0;
    listener->react_to = tvx::kMsgTextureChanged;
    // A subscriber that initialises the mesh again from inside the announcement.
    listener->on_message = [&](const MessageRecord&) {
        ++heard;
        mesh->Init();
    };
    EXPECT_FALSE(mesh->GetInitialized());
    EXPECT_EQ(mesh->MessageHandler(tvx::kMsgInitialise, 0, nullptr, nullptr), 0);
    EXPECT_TRUE(mesh->GetInitialized());
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(mesh->GetNumVertNorms(), 3);
    EXPECT_NE(mesh->GetFNorm(), nullptr);
}

TEST(MeshInit, NothingWithoutGeometry) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    mesh->Init();
    EXPECT_FALSE(mesh->GetInitialized());
    mesh->SetVerts(new CTvx_Vector[1]{{0, 0, 0}}, 1);
    mesh->Init();
    EXPECT_FALSE(mesh->GetInitialized());
    EXPECT_EQ(mesh->GetTouchCount(), 0);
}

TEST(MeshInit, VerticesOutsideTheArrayReadAsOrigin) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    mesh->SetVerts(new CTvx_Vector[2]{{1, 2, 3}, {4, 5, 6}}, 2);
    EXPECT_TRUE(vector_near(mesh->GetVertice(1), {4, 5, 6}, 0));
    EXPECT_TRUE(vector_near(mesh->GetVertice(-1), {0, 0, 0}, 0));
    EXPECT_TRUE(vector_near(mesh->GetVertice(2), {0, 0, 0}, 0));
    // Setters with nothing to take change nothing.
    EXPECT_TRUE(mesh->SetVerts(nullptr, 5));
    EXPECT_EQ(mesh->GetNumVerts(), 2);
    EXPECT_FALSE(mesh->SetVertsUV(nullptr, 0));
}

}  // namespace
