// Triangulation of polygon lists with their smooth-edge bits, id repair and dropping of
// degenerate triangles, the polygon list of a mesh, and the grouping of triangles by material.
#include "scene/mesh/Mesh.h"

#include "scene/materials/Material.h"
#include "support/scene/MeshFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace tvxtest;

// Gives the mesh n triangle records of flag 0, record t with edges t, index t and the material
// materials[t] (the mesh's table takes them in order of first use, whatever their addresses).
void set_records(CTvx_Mesh& mesh, const std::vector<CTvx_Material*>& materials) {
    const int32_t n = int32_t(materials.size());
    auto* tris = new CTvx_Triangle[size_t(n)]();
    for (int32_t t = 0; t < n; ++t) {
        tris[t].edges = uint32_t(t);
        tris[t].index = uint32_t(t);
    }
    mesh.SetTriangles(tris, n);
    mesh.SetVertIdx(new int32_t[size_t(n) * 3]());
    for (int32_t t = 0; t < n; ++t) mesh.SetTriangleMaterial(mesh.GetTriangles()[t], materials[size_t(t)]);
}

struct Expected {
    std::vector<int32_t> corners;  // corner numbers p0.. of the polygon
    uint32_t edges;
};

// The triangles of the mesh as corner numbers of a polygon whose vertex ids are 100 + corner.
std::vector<Expected> triangles_as_corners(const CTvx_Mesh& m) {
    std::vector<Expected> out;
    for (int32_t t = 0; t < m.GetNumTriangles(); ++t) {
        std::vector<int32_t> v = triangle_vertices(m, t);
        for (int32_t& id : v) id -= 100;
        out.push_back({v, m.GetTriangles()[t].edges});
    }
    return out;
}

struct SplitCase {
    int32_t k;
    std::vector<Expected> triangles;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << "K = " << c.k; }

// Edge word 0b10101101: edges 0, 2, 3, 5 and 7 smooth. Worked out from the splitting rule:
// first (p0, pa, p2a) with a = K / 3, then ranges (0, a), (a, 2a), (2a, K) taken last-pushed
// first, each split at its middle; outline edges keep their bits, diagonals are smooth (1).
const SplitCase kSplits[] = {
    {3, {{{0, 1, 2}, 0b101}}},
    {4, {{{0, 1, 2}, 0b101}, {{2, 3, 0}, 0b111}}},
    {5, {{{0, 1, 2}, 0b101}, {{2, 3, 0}, 0b111}, {{3, 4, 0}, 0b101}}},
    {6, {{{0, 2, 4}, 0b111}, {{4, 5, 0}, 0b110}, {{2, 3, 4}, 0b111}, {{0, 1, 2}, 0b101}}},
    {7, {{{0, 2, 4}, 0b111}, {{4, 5, 0}, 0b110}, {{5, 6, 0}, 0b101}, {{2, 3, 4}, 0b111}, {{0, 1, 2}, 0b101}}},
    {8,
     {{{0, 2, 4}, 0b111},
      {{4, 6, 0}, 0b111},
      {{6, 7, 0}, 0b110},
      {{4, 5, 6}, 0b110},
      {{2, 3, 4}, 0b111},
      {{0, 1, 2}, 0b101}}},
};

class MeshSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MeshSplit, PolygonOfKCornersGivesTheseTriangles) {
    const SplitCase& c = GetParam();
    MeshWorld w;
    CTvx_Material* mat = w.material(1);
    CTvx_Mesh* mesh = w.mesh();
    std::vector<int32_t> ids(size_t(c.k));
    std::iota(ids.begin(), ids.end(), 100);
    CTvx_GenericPolygon poly(c.k, false, ids.data(), nullptr, 0b10101101u, mat, true);
    ASSERT_TRUE(mesh->SetPolygons(&poly));
    ASSERT_EQ(mesh->GetNumTriangles(), c.k - 2);
    const std::vector<Expected> got = triangles_as_corners(*mesh);
    for (size_t t = 0; t < got.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(got[t].corners, c.triangles[t].corners);
        EXPECT_EQ(got[t].edges, c.triangles[t].edges);
        EXPECT_EQ(mesh->GetTriangleMaterial(mesh->GetTriangles()[t]), mat);
        EXPECT_EQ(mesh->GetTriangles()[t].flag, 0);
    }
    // One shared index array, 6 entries per triangle in creation order.
    EXPECT_EQ(mesh->GetIndexStride(), 6);
    for (int32_t t = 0; t < mesh->GetNumTriangles(); ++t) EXPECT_EQ(mesh->GetTriangles()[t].index, uint32_t(t));
}

INSTANTIATE_TEST_SUITE_P(ThreeToEight, MeshSplit, ::testing::ValuesIn(kSplits),
                         [](const auto& info) { return "K" + std::to_string(info.param.k); });

TEST(MeshTriangulate, QuadWithEdgeWord0101) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    const int32_t ids[] = {100, 101, 102, 103};
    CTvx_GenericPolygon quad(4, false, ids, nullptr, 0b0101, nullptr, false);
    ASSERT_TRUE(mesh->SetPolygons(&quad));
    const std::vector<Expected> got = triangles_as_corners(*mesh);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].corners, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(got[0].edges, 0b101u);
    EXPECT_EQ(got[1].corners, (std::vector<int32_t>{2, 3, 0}));
    EXPECT_EQ(got[1].edges, 0b101u);
}

TEST(MeshTriangulate, QuadOfEveryEdgeWord) {
    // (0, 1, 2) takes outline edges 0 and 1 as its edges 0 and 1, (2, 3, 0) outline edges 2 and
    // 3; the shared diagonal is smooth in both (bit 2); bits from 4 on belong to no edge.
    for (uint32_t e : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(e);
        MeshWorld w;
        CTvx_Mesh* mesh = w.mesh();
        const int32_t ids[] = {100, 101, 102, 103};
        CTvx_GenericPolygon quad(4, false, ids, nullptr, e, nullptr, false);
        ASSERT_TRUE(mesh->SetPolygons(&quad));
        const std::vector<Expected> got = triangles_as_corners(*mesh);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].corners, (std::vector<int32_t>{0, 1, 2}));
        EXPECT_EQ(got[0].edges, (e & 1u) | (e & 2u) | 4u);
        EXPECT_EQ(got[1].corners, (std::vector<int32_t>{2, 3, 0}));
        EXPECT_EQ(got[1].edges, (e >> 2 & 1u) | (e >> 3 & 1u) << 1 | 4u);
    }
}

TEST(MeshTriangulate, EveryOutlineEdgeLandsOnceAndEdgesFromThirtyTwoAreHard) {
    // 34 corners, every bit of the word set: the 32 outline edges 0-31 keep their set bit, the
    // outline edges 32 and 33 have no bit and come out hard, every diagonal is smooth.
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    std::vector<int32_t> ids(34);
    std::iota(ids.begin(), ids.end(), 100);
    CTvx_GenericPolygon poly(34, false, ids.data(), nullptr, 0xFFFFFFFFu, nullptr, true);
    ASSERT_TRUE(mesh->SetPolygons(&poly));
    ASSERT_EQ(mesh->GetNumTriangles(), 32);
    int hard = 0;
    std::vector<int> outline_seen(34, 0);
    for (const Expected& t : triangles_as_corners(*mesh)) {
        for (int k = 0; k < 3; ++k) {
            const int32_t from = t.corners[size_t(k)], to = t.corners[size_t((k + 1) % 3)];
            if ((from + 1) % 34 == to) ++outline_seen[size_t(from)];
            if (!((t.edges >> k) & 1u)) {
                ++hard;
                EXPECT_TRUE(from == 32 || from == 33) << "hard edge from corner " << from;
            }
        }
    }
    EXPECT_EQ(hard, 2);
    for (int e = 0; e < 34; ++e) EXPECT_EQ(outline_seen[size_t(e)], 1) << "outline edge " << e;
}

TEST(MeshTriangulate, ShortPolygonsGiveNothingAndUvSlotsFollowTheList) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    const int32_t two[] = {5, 6};
    const int32_t tri[] = {1, 2, 3};
    const int32_t uv[] = {7, 8, 9};
    auto* list = new CTvx_GenericPolygon(2, false, two, nullptr, 0, nullptr, true);
    list->Add(new CTvx_GenericPolygon(3, false, tri, nullptr, 0b010, nullptr, true));
    ASSERT_TRUE(mesh->SetPolygons(list));
    EXPECT_EQ(mesh->GetNumTriangles(), 1);
    EXPECT_FALSE(mesh->GetHasUVSlots());
    EXPECT_EQ(mesh->GetTriangles()[0].edges, 0b010u);

    // One polygon with uv ids gives every triangle uv slots, 0 for those without.
    list->Add(new CTvx_GenericPolygon(3, true, tri, uv, 0, nullptr, true));
    ASSERT_TRUE(mesh->SetPolygons(list));
    ASSERT_EQ(mesh->GetNumTriangles(), 2);
    EXPECT_EQ(mesh->GetIndexStride(), 9);
    EXPECT_EQ(triangle_entries(*mesh, mesh->GetTriangles()[0], CTvx_Mesh::kIdxUV), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(triangle_entries(*mesh, mesh->GetTriangles()[1], CTvx_Mesh::kIdxUV), (std::vector<int32_t>{7, 8, 9}));
    delete list;

    EXPECT_FALSE(mesh->SetPolygons(nullptr));
    EXPECT_EQ(mesh->GetNumTriangles(), 0);
    EXPECT_EQ(mesh->GetTriangles(), nullptr);
}

TEST(MeshTriangulate, TriangleTotalBeyondTheLimitIsRefusedWithoutWrapping) {
    // Two polygons claiming 2^31 - 1 corners each: their triangle total wraps in 32 bits.
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    const int32_t ids[] = {0, 1, 2};
    auto* list = new CTvx_GenericPolygon(3, false, ids, nullptr, 0, nullptr, true);
    ASSERT_TRUE(mesh->SetPolygons(list));
    list->Add(new CTvx_GenericPolygon(0x7FFFFFFF, false, ids, nullptr, 0, nullptr, false));
    list->Add(new CTvx_GenericPolygon(0x7FFFFFFF, false, ids, nullptr, 0, nullptr, false));
    EXPECT_FALSE(mesh->SetPolygons(list));
    EXPECT_EQ(mesh->GetNumTriangles(), 0);
    delete list;
}

TEST(MeshTriangulate, PolygonCopiesAndListDeletion) {
    int32_t ids[] = {1, 2, 3};
    int32_t uvs[] = {4, 5, 6};
    CTvx_GenericPolygon copied(3, true, ids, uvs, 0, nullptr, true);
    ids[0] = 9;
    EXPECT_EQ(copied.vertexIds[0], 1);
    EXPECT_EQ(copied.uvIds[2], 6);
    CTvx_GenericPolygon without_uv(3, false, ids, uvs, 0, nullptr, true);
    EXPECT_EQ(without_uv.uvIds, nullptr);
    CTvx_GenericPolygon borrowed(3, true, ids, uvs, 0, nullptr, false);
    EXPECT_EQ(borrowed.vertexIds, ids);
    EXPECT_FALSE(borrowed.ownsArrays);

    // A long list is deleted without recursing once per polygon.
    auto* head = new CTvx_GenericPolygon(3, false, ids, nullptr, 0, nullptr, true);
    CTvx_GenericPolygon* tail = head;
    for (int i = 0; i < 200000; ++i) {
        tail->next = new CTvx_GenericPolygon(3, false, ids, nullptr, 0, nullptr, true);
        tail = tail->next;
    }
    delete head;
}

// ---- cleaning ----

CTvx_Vector* verts(int n) {
    auto* v = new CTvx_Vector[size_t(n)];
    for (int i = 0; i < n; ++i) v[i] = CTvx_Vector(float(i), float(i % 2), 0.0f);
    return v;
}

TEST(MeshClean, DegenerateTrianglesDroppedBadIdsRepaired) {
    struct Case {
        const char* label;
        std::vector<std::vector<int32_t>> triangles;
        bool answer;
        std::vector<std::vector<int32_t>> remaining;
    };
    const Case cases[] = {
        {"clean", {{0, 1, 2}, {2, 1, 3}}, true, {{0, 1, 2}, {2, 1, 3}}},
        {"(5, 5, 7) is dropped", {{0, 1, 2}, {5, 5, 7}, {1, 2, 3}}, true, {{0, 1, 2}, {1, 2, 3}}},
        {"an id equal to the vertex count becomes 0", {{8, 1, 2}}, false, {{0, 1, 2}}},
        {"a negative id becomes 0", {{1, -1, 2}}, false, {{1, 0, 2}}},
        // Repaired after the degenerate test: with a degenerate neighbour the second pass drops
        // what the repair made degenerate.
        {"repairs that make a degenerate triangle", {{0, 8, 1}, {3, 3, 2}, {4, 5, 6}}, false, {{4, 5, 6}}},
        {"only the repair is degenerate: kept", {{0, 8, 1}}, false, {{0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshWorld w;
        CTvx_Mesh* mesh = w.mesh();
        mesh->SetVerts(verts(8), 8);
        CTvx_GenericPolygon* list = nullptr;
        for (const auto& t : c.triangles) {
            auto* p = new CTvx_GenericPolygon(3, false, t.data(), nullptr, 0b011, nullptr, true);
            if (list)
                list->Add(p);
            else
                list = p;
        }
        ASSERT_TRUE(mesh->SetPolygons(list));
        delete list;
        EXPECT_EQ(mesh->IndexCleaning(), c.answer);
        ASSERT_EQ(mesh->GetNumTriangles(), int32_t(c.remaining.size()));
        for (size_t t = 0; t < c.remaining.size(); ++t) {
            EXPECT_EQ(triangle_vertices(*mesh, int32_t(t)), c.remaining[t]);
            EXPECT_EQ(mesh->GetTriangles()[t].edges, 0b011u);
        }
    }
}

TEST(MeshClean, UvIdsRepairedOnlyWhenTheMeshHasCoordinates) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    mesh->SetVerts(verts(3), 3);
    const int32_t ids[] = {0, 1, 2};
    const int32_t uv[] = {1, 2, 3};
    CTvx_GenericPolygon p(3, true, ids, uv, 0, nullptr, true);
    ASSERT_TRUE(mesh->SetPolygons(&p));
    EXPECT_TRUE(mesh->IndexCleaning());  // no coordinates: uv ids are not looked at
    const CTvx_Triangle& tri = mesh->GetTriangles()[0];
    EXPECT_EQ(mesh->GetIndex(tri, CTvx_Mesh::kIdxUV + 2), 3);
    mesh->SetVertsUV(new CTvx_Vector2D[3], 3);
    EXPECT_FALSE(mesh->IndexCleaning());
    EXPECT_EQ(mesh->GetIndex(tri, CTvx_Mesh::kIdxUV + 2), 0);
    EXPECT_EQ(mesh->GetIndex(tri, CTvx_Mesh::kIdxUV + 1), 2);
}

TEST(MeshClean, GenericPolygonsFollowTheTriangles) {
    MeshWorld w;
    CTvx_Material* mat = w.material(2);
    CTvx_Mesh* mesh = w.mesh();
    const int32_t ids[] = {0, 1, 2, 3};
    const int32_t uv[] = {3, 2, 1, 0};
    CTvx_GenericPolygon quad(4, true, ids, uv, 0b1001, mat, true);
    ASSERT_TRUE(mesh->SetPolygons(&quad));
    mesh->SetVertsUV(new CTvx_Vector2D[4], 4);
    std::unique_ptr<CTvx_GenericPolygon> list(mesh->GetGenericPolygons());
    ASSERT_NE(list, nullptr);
    const CTvx_GenericPolygon* second = list->next;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(second->count, 3);
    EXPECT_TRUE(second->hasUV);
    EXPECT_TRUE(second->ownsArrays);
    EXPECT_EQ(std::vector<int32_t>(second->vertexIds, second->vertexIds + 3), (std::vector<int32_t>{2, 3, 0}));
    EXPECT_EQ(std::vector<int32_t>(second->uvIds, second->uvIds + 3), (std::vector<int32_t>{1, 0, 3}));
    EXPECT_EQ(second->edges, 0b110u);
    EXPECT_EQ(second->material, mat);
}

// ---- sorting ----

TEST(MeshSort, GroupsByMaterialAddressSecondRunFirstOnTies) {
    // Materials in one array, so that m[0] < m[1] by address.
    CTvx_Material m[2];
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    set_records(*mesh, {&m[0], &m[1], &m[0]});
    mesh->SortPolygons();
    const CTvx_Triangle* sorted = mesh->GetTriangles();
    EXPECT_EQ(mesh->GetTriangleMaterial(sorted[0]), &m[0]);
    EXPECT_EQ(sorted[0].edges, 2u);  // the third record before the first
    EXPECT_EQ(mesh->GetTriangleMaterial(sorted[1]), &m[0]);
    EXPECT_EQ(sorted[1].edges, 0u);
    EXPECT_EQ(mesh->GetTriangleMaterial(sorted[2]), &m[1]);
    // Only the records move; each keeps its entries.
    EXPECT_EQ(sorted[0].index, 2u);
    EXPECT_EQ(sorted[2].index, 1u);
}

TEST(MeshSort, RecordsWhoseMaterialsNeverRiseEndReversed) {
    // Material k is m[k], so materials compare as k. Each case lists the material of each record
    // and the records in the order the merge leaves them, worked out pass by pass (width 1, 2, 4;
    // a tie takes the second run's head first).
    CTvx_Material m[3];
    struct Case {
        const char* label;
        std::vector<int> materials;
        std::vector<uint32_t> order;
    };
    const Case cases[] = {
        // 1 0 | 3 2 | 4  ->  3 2 1 0 | 4  ->  4 3 2 1 0
        {"one material", {1, 1, 1, 1, 1}, {4, 3, 2, 1, 0}},
        // 1 0 (tie) | 3 2 (material 0 before 1) | 4  ->  3 2 1 0 | 4  ->  4 3 2 1 0 (tie: 4 first)
        {"falling with ties", {2, 2, 1, 0, 0}, {4, 3, 2, 1, 0}},
        {"two of one material", {0, 0}, {1, 0}},
        // 1 0 | 2  ->  1 0 2: records 1 and 0 (material 0) before record 2 (material 1)
        {"one rise keeps the merge", {0, 0, 1}, {1, 0, 2}},
        // 0 1 | 3 2 | 4  ->  0 3 1 2 (tie of 1 and 3: 3 first) | 4  ->  0 3 1 4 2 (tie of 2 and 4)
        {"rising with ties", {0, 1, 2, 1, 2}, {0, 3, 1, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshWorld w;
        CTvx_Mesh* mesh = w.mesh();
        const int32_t n = int32_t(c.materials.size());
        std::vector<CTvx_Material*> materials;
        for (int k : c.materials) materials.push_back(&m[k]);
        set_records(*mesh, materials);
        mesh->SortPolygons();
        for (int32_t t = 0; t < n; ++t) {
            const CTvx_Triangle& r = mesh->GetTriangles()[t];
            EXPECT_EQ(r.edges, c.order[size_t(t)]) << "place " << t;
            EXPECT_EQ(mesh->GetTriangleMaterial(r), &m[c.materials[r.edges]]) << "place " << t;
            EXPECT_EQ(r.index, r.edges) << "place " << t;
        }
    }
}

TEST(MeshSort, MergeOrderOnLongerRuns) {
    // Keys 3 1 2 1 3 2 with the record number as payload: runs merge pairwise (width 1, 2, 4),
    // a tie taking the second run's head first.
    struct R {
        int key, id;
    };
    struct ByKey {
        static bool First(const R& a, const R& b) { return a.key < b.key; }
    };
    R r[] = {{3, 0}, {1, 1}, {2, 2}, {1, 3}, {3, 4}, {2, 5}};
    CTvx_Sort<R, ByKey>::Sort(r, 6);
    // width 1: [1,3] [1,2](3 before 2) [2,3](5 before 4)  -> ids 1 0 | 3 2 | 5 4
    // width 2: merge (1,0) with (3,2): 1 vs 3 tie -> 3; 1 vs 2 -> 1; 0 vs 2 -> 2; 0 -> ids 3 1 2 0
    // width 4: merge (3 1 2 0) with (5 4): key1 vs key2 -> 3, 1; key2 vs key2 tie -> 5; 2 vs 4 -> 2;
    //          0 vs 4 tie -> 4; then 0
    const int ids[] = {3, 1, 5, 2, 4, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(r[i].id, ids[i]) << i;
}

}  // namespace
