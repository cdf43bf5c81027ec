// The mesh record readers of the three file generations, with the compressed geometry hunk
// through a stand-in decoder.
#include "scene/mesh/Mesh.h"

#include "fileformat/io/Bytes.h"
#include "scene/materials/Material.h"
#include "scene/WorldBudget.h"
#include "support/OutputCapture.h"
#include "support/scene/FakeGeometryDecoder.h"
#include "support/geomdecode/GeomAttributeStreams.h"
#include "support/geomdecode/TopologyFixtures.h"
#include "support/scene/MeshFixture.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/MeshRecords.h"
#include "support/scene/SceneRecords.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

using Tri = std::vector<int32_t>;

// The triangles as (v0, v1, v2) lists, in array order.
std::vector<Tri> triangles_of(const CTvx_Mesh& m) {
    std::vector<Tri> out;
    for (int32_t t = 0; t < m.GetNumTriangles(); ++t) out.push_back(triangle_vertices(m, t));
    return out;
}

const std::vector<Vec3> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

MrawFields one_quad() {
    MrawFields m;
    m.corner_counts = {4};
    m.vertex_ids = {0, 1, 2, 3};
    m.verts = kSquare;
    return m;
}

// ---- generation 3 ----

TEST(MeshLoad3, QuadWithMaterialGivesTwoTrianglesAndItsOwnBox) {
    MeshWorld w;
    CTvx_Material* mat = w.material(5);
    CTvx_Mesh* mesh = w.mesh();
    const Bytes hunks[] = {hunk("NODE", node_record("quad", kIdentity16, 0)), hunk("MRAW", mraw_payload(one_quad())),
                           hunk("MMAT", mmat_payload(std::vector<uint32_t>{5}))};
    ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0x1234, hunks), "0300"));

    EXPECT_FALSE(mesh->GetLoading());
    EXPECT_STREQ(mesh->GetName(), "quad");
    EXPECT_EQ(mesh->GetFlags(), 0x1234u);
    EXPECT_EQ(mesh->GetNumVerts(), 4);
    EXPECT_EQ(mesh->GetNumVertsUV(), 0);
    ASSERT_EQ(mesh->GetNumTriangles(), 2);
    EXPECT_FALSE(mesh->GetHasUVSlots());
    EXPECT_EQ(mesh->GetIndexStride(), 6);
    // The quad splits into (0, 1, 2) and (2, 3, 0); sorting two records of one material puts the
    // second run's head first.
    EXPECT_EQ(triangles_of(*mesh), (std::vector<Tri>{{2, 3, 0}, {0, 1, 2}}));
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(mesh->GetTriangleMaterial(mesh->GetTriangles()[t]), mat);
        EXPECT_EQ(mesh->GetTriangles()[t].flag, 0);
        EXPECT_EQ(mesh->GetTriangles()[t].edges, 0b100u);  // edge bits 0: hard outline, smooth diagonal
    }
    EXPECT_EQ(mesh->GetTouchCount(), 1);
    // No "BBOX": the box comes from the vertices.
    CTvx_BoundBox box;
    ASSERT_TRUE(mesh->GetBoundBox(box));
    EXPECT_EQ(box.minx, 0.0f);
    EXPECT_EQ(box.maxx, 1.0f);
    EXPECT_EQ(box.maxy, 1.0f);
    EXPECT_EQ(box.minz, 0.0f);
}

TEST(MeshLoad3, StoredBoxIsKept) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    const Bytes hunks[] = {hunk("BBOX", box_payload({-5, 5, -6, 6, -7, 7})), hunk("MRAW", mraw_payload(one_quad()))};
    ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
    const CTvx_BoundBox* box = mesh->GetBoundBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->minx, -5.0f);
    EXPECT_EQ(box->maxz, 7.0f);
}

// The same mesh under every payload compressor of "MRAW", "MMAT" and "MSMO".
class MeshLoad3Compressed : public ::testing::TestWithParam<int> {};

TEST_P(MeshLoad3Compressed, UvIdsEdgeWordsAndMaterials) {
    MeshWorld w;
    CTvx_Material* m1 = w.material(1);
    CTvx_Material* m2 = w.material(2);
    CTvx_Mesh* mesh = w.mesh();
    MrawFields raw;
    raw.has_uv = 1;
    raw.corner_counts = {3, 3};
    raw.vertex_ids = {0, 1, 2, 2, 3, 0};
    raw.uv_ids = {3, 2, 1, 1, 0, 3};
    raw.verts = kSquare;
    raw.uvs = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 0.5f}};
    const Bytes hunks[] = {hunk("MRAW", mraw_payload(raw, GetParam())),
                           hunk("MSMO", msmo_payload(std::vector<uint32_t>{0b011, 0b110}, GetParam())),
                           hunk("MMAT", mmat_payload(std::vector<uint32_t>{2, 1}, GetParam()))};
    ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
    ASSERT_EQ(mesh->GetNumTriangles(), 2);
    EXPECT_EQ(mesh->GetNumVertsUV(), 4);
    EXPECT_TRUE(mesh->GetHasUVSlots());
    EXPECT_EQ(mesh->GetVertsUV()[1].x, 0.5f);
    // Find each triangle by its material: their order depends on the materials' addresses.
    for (int t = 0; t < 2; ++t) {
        const CTvx_Triangle& tri = mesh->GetTriangles()[t];
        if (mesh->GetTriangleMaterial(tri) == m2) {
            EXPECT_EQ(triangle_entries(*mesh, tri, CTvx_Mesh::kIdxVert), (Tri{0, 1, 2}));
            EXPECT_EQ(triangle_entries(*mesh, tri, CTvx_Mesh::kIdxUV), (Tri{3, 2, 1}));
            EXPECT_EQ(tri.edges, 0b011u);
        } else {
            EXPECT_EQ(mesh->GetTriangleMaterial(tri), m1);
            EXPECT_EQ(triangle_entries(*mesh, tri, CTvx_Mesh::kIdxVert), (Tri{2, 3, 0}));
            EXPECT_EQ(triangle_entries(*mesh, tri, CTvx_Mesh::kIdxUV), (Tri{1, 0, 3}));
            EXPECT_EQ(tri.edges, 0b110u);
        }
    }
}

// Material and edge lists longer than one read piece, each shorter than the polygon list: every
// polygon takes its own value in order, and those beyond the list take 0 (material id 0, no
// smooth edge).
TEST_P(MeshLoad3Compressed, LongMaterialAndEdgeListsReachEveryPolygonInOrder) {
    constexpr uint32_t kPolygons = 16384 * 2 + 5;
    MeshWorld w;
    CTvx_Material* m[4] = {w.material(0), w.material(1), w.material(2), w.material(3)};
    CTvx_Mesh* mesh = w.mesh();
    MrawFields raw;
    raw.verts = kSquare;
    std::vector<uint32_t> materials, edges;
    for (uint32_t i = 0; i < kPolygons; ++i) {
        raw.corner_counts.push_back(3);
        for (int32_t v : {0, 1, 2}) raw.vertex_ids.push_back(v);
        if (i + 2 < kPolygons) materials.push_back(1 + i % 3);
        if (i + 1 < kPolygons) edges.push_back(i % 8);
    }
    const Bytes hunks[] = {hunk("MRAW", mraw_payload(raw, GetParam())),
                           hunk("MMAT", mmat_payload(materials, GetParam())),
                           hunk("MSMO", msmo_payload(edges, GetParam()))};
    ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
    ASSERT_EQ(mesh->GetNumTriangles(), int32_t(kPolygons));
    // (material number, edge bits) of every triangle: as a multiset, since sorting moves them.
    std::vector<std::pair<int, uint32_t>> expected, got;
    for (uint32_t i = 0; i < kPolygons; ++i)
        expected.emplace_back(i + 2 < kPolygons ? int(1 + i % 3) : 0, i + 1 < kPolygons ? i % 8 : 0u);
    for (int32_t t = 0; t < mesh->GetNumTriangles(); ++t) {
        const CTvx_Triangle& tri = mesh->GetTriangles()[t];
        const int k = int(std::find(m, m + 4, mesh->GetTriangleMaterial(tri)) - m);
        ASSERT_LT(k, 4) << "triangle " << t;
        got.emplace_back(k, tri.edges);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Compressors, MeshLoad3Compressed, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "method" + std::to_string(info.param); });

// The index data is kept in 16 bits only when every id of the mesh fits them: an id that needs
// more reads back whole, and one outside the vertices or coordinates is repaired to 0 rather
// than cut to a low half that would land inside them.
TEST(MeshLoadIdWidths, EveryIdReadsBackAsStoredOrRepaired) {
    struct Case {
        const char* label;
        int32_t verts, uvs;
        Tri vids, uvids;  // one triangle
        bool narrow;
        Tri want_vids, want_uvids;
    };
    const Case cases[] = {
        {"ids up to 65535 fit 16 bits", 65536, 65536, {0, 65534, 65535}, {65535, 1, 0}, true, {0, 65534, 65535},
         {65535, 1, 0}},
        {"a vertex id of 65536", 65537, 3, {0, 1, 65536}, {0, 1, 2}, false, {0, 1, 65536}, {0, 1, 2}},
        {"a coordinate id of 65536", 3, 65537, {0, 1, 2}, {65536, 0, 1}, false, {0, 1, 2}, {65536, 0, 1}},
        // 70000 is 4464 in its low 16 bits, a vertex of this mesh.
        {"a vertex id past the vertices", 5000, 3, {1, 2, 70000}, {0, 1, 2}, false, {1, 2, 0}, {0, 1, 2}},
        // -1 is 65535 in its low 16 bits, a vertex of this mesh.
        {"a negative vertex id", 65536, 3, {1, 2, -1}, {0, 1, 2}, false, {1, 2, 0}, {0, 1, 2}},
        {"a coordinate id past the coordinates", 3, 5000, {0, 1, 2}, {70000, 1, 2}, false, {0, 1, 2}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MeshWorld w;
        CTvx_Mesh* mesh = w.mesh();
        MrawFields raw;
        raw.has_uv = 1;
        raw.corner_counts = {3};
        raw.vertex_ids = c.vids;
        raw.uv_ids = c.uvids;
        for (int32_t i = 0; i < c.verts; ++i) raw.verts.push_back({float(i), float(i % 7), 0.0f});
        for (int32_t i = 0; i < c.uvs; ++i) raw.uvs.push_back({0.0f, 0.0f});
        const Bytes hunks[] = {hunk("MRAW", mraw_payload(raw))};
        ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
        ASSERT_EQ(mesh->GetNumTriangles(), 1);
        EXPECT_EQ(mesh->GetNarrowIndex(), c.narrow);
        const CTvx_Triangle& tri = mesh->GetTriangles()[0];
        EXPECT_EQ(triangle_entries(*mesh, tri, CTvx_Mesh::kIdxVert), c.want_vids);
        EXPECT_EQ(triangle_entries(*mesh, tri, CTvx_Mesh::kIdxUV), c.want_uvids);
    }
}

// Every polygon of a mesh naming hundreds of materials keeps its own (none is cut to a small
// table), and the records end in the order of their materials' addresses.
TEST(MeshLoadManyMaterials, EachTriangleKeepsItsMaterialAndTheRecordsFollowTheAddresses) {
    constexpr uint32_t kMaterials = 300;
    MeshWorld w;
    std::vector<CTvx_Material*> named;
    for (uint32_t i = 0; i < kMaterials; ++i) named.push_back(w.material(int32_t(i)));
    CTvx_Mesh* mesh = w.mesh();
    MrawFields raw;
    raw.verts = kSquare;
    std::vector<uint32_t> ids;
    // Polygon i names material (i * 7) % 300, so the table is not made in id order; the last
    // polygon names an id without a material.
    for (uint32_t i = 0; i <= kMaterials; ++i) {
        raw.corner_counts.push_back(3);
        for (int32_t v : {0, 1, 2}) raw.vertex_ids.push_back(v);
        ids.push_back(i < kMaterials ? (i * 7) % kMaterials : 5000);
    }
    const Bytes hunks[] = {hunk("MRAW", mraw_payload(raw)), hunk("MMAT", mmat_payload(ids))};
    ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
    ASSERT_EQ(mesh->GetNumTriangles(), int32_t(kMaterials + 1));
    std::vector<CTvx_Material*> got;
    for (int32_t t = 0; t < mesh->GetNumTriangles(); ++t) got.push_back(mesh->GetTriangleMaterial(mesh->GetTriangles()[t]));
    // The unknown id's null first, then one triangle per material, ascending by address.
    std::vector<CTvx_Material*> want = named;
    want.push_back(nullptr);
    std::sort(want.begin(), want.end(), [](const CTvx_Material* a, const CTvx_Material* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
    });
    EXPECT_EQ(got, want);
}

TEST(MeshLoad3, NoPolygonsOrNoVerticesEndTheHunkLoop) {
    for (bool no_polygons : {true, false}) {
        SCOPED_TRACE(no_polygons ? "P = 0" : "V = 0");
        MeshWorld w;
        w.material(0);
        CTvx_Mesh* mesh = w.mesh();
        MrawFields raw = one_quad();
        if (no_polygons) {
            raw.corner_counts.clear();
            raw.vertex_ids.clear();
        } else {
            raw.verts.clear();
        }
        // The loop ends there, so the node hunk behind it is never read.
        const Bytes hunks[] = {hunk("MRAW", mraw_payload(raw)), hunk("NODE", node_record("late", kIdentity16, 1))};
        EXPECT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
        EXPECT_EQ(mesh->GetNumTriangles(), 0);
        EXPECT_EQ(mesh->GetNumVerts(), 0);
        EXPECT_EQ(mesh->GetName(), nullptr);
        EXPECT_FALSE(mesh->GetHiddenFlag());
        EXPECT_FALSE(mesh->GetLoading());
    }
}

TEST(MeshLoad3, WithoutWorldRootNothingIsRead) {
    CTvx_ContainerBase plain_root;
    auto* mesh = new CTvx_Mesh(nullptr);
    plain_root.AddChild(mesh);
    const Bytes hunks[] = {hunk("MRAW", mraw_payload(one_quad()))};
    EXPECT_FALSE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
    EXPECT_TRUE(mesh->GetLoading());
    EXPECT_EQ(mesh->GetNumVerts(), 0);
    CTvx_BoundBox box;
    EXPECT_FALSE(mesh->GetBoundBox(box));
    EXPECT_EQ(mesh->GetBoundBox(), nullptr);
}

// ---- compressed geometry hunk ----

Bytes mcps_hunk(size_t tex_bytes, size_t tex_index_bytes) {
    std::vector<McpsBlock> blocks = {{vcbin_stream(1, Bytes(12, 0xAA)), {}}, {vcbin_stream(2, Bytes(5, 0xBB)), {}}};
    blocks.push_back({tex_bytes ? vcbin_stream(5, Bytes(tex_bytes, 1)) : Bytes{}, {}});
    blocks.push_back({tex_index_bytes ? vcbin_stream(6, Bytes(tex_index_bytes, 2)) : Bytes{}, {}});
    return hunk("MCPS", mcps_payload(blocks));
}

const std::vector<Vec3> kFive = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 2}};

TEST(MeshLoadCompressed, CoordinateIndexClosesPolygonsAtMinusOne) {
    FakeGeometryDecoder decoder;
    decoder.face_sets = {{kFive, {0, 1, 2, -1, 0, 2, 3, -1, 4}, std::nullopt, {}}};
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    const Bytes hunks[] = {mcps_hunk(0, 0)};
    ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));

    ASSERT_EQ(decoder.calls, 1);
    EXPECT_TRUE(decoder.seen[VCIFS_COORD].present);
    EXPECT_EQ(decoder.seen[VCIFS_COORD].length, 20u);
    EXPECT_EQ(decoder.seen[VCIFS_COORD].content_id, 1u);
    EXPECT_TRUE(decoder.seen[VCIFS_COORD_INDEX].present);
    EXPECT_EQ(decoder.seen[VCIFS_COORD_INDEX].length, 13u);
    EXPECT_EQ(decoder.seen[VCIFS_COORD_INDEX].content_id, 2u);
    EXPECT_FALSE(decoder.seen[VCIFS_TEXCOORD].present);
    EXPECT_FALSE(decoder.seen[VCIFS_TEXCOORD_INDEX].present);
    EXPECT_FALSE(decoder.seen[VCIFS_COLOR].present);

    EXPECT_EQ(mesh->GetNumVerts(), 5);
    EXPECT_EQ(mesh->GetVerts()[4].z, 2.0f);
    ASSERT_EQ(mesh->GetNumTriangles(), 2);  // the trailing 4 closes no polygon
    EXPECT_EQ(mesh->GetIndexStride(), 6);
    // Two records of one (null) material: the second goes first.
    EXPECT_EQ(triangles_of(*mesh), (std::vector<Tri>{{0, 2, 3}, {0, 1, 2}}));
}

TEST(MeshLoadCompressed, TextureCoordinatesNeedAnIdForEveryCorner) {
    struct Case {
        const char* label;
        std::vector<int32_t> tex_index;
        int32_t uvs;
        int stride;
    };
    const Case cases[] = {
        {"index as long as the coordinate index", {2, 1, 0, -1}, 3, 9},
        {"index shorter", {2, 1, 0}, 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeGeometryDecoder decoder;
        decoder.face_sets = {{kFive, {0, 1, 2, -1}, std::vector<Vec2>{{0, 0}, {1, 0}, {0, 1}}, c.tex_index}};
        MeshWorld w;
        CTvx_Mesh* mesh = w.mesh();
        const Bytes hunks[] = {mcps_hunk(9, 10)};
        ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
        EXPECT_TRUE(decoder.seen[VCIFS_TEXCOORD].present);
        EXPECT_EQ(decoder.seen[VCIFS_TEXCOORD].content_id, 5u);
        EXPECT_EQ(decoder.seen[VCIFS_TEXCOORD_INDEX].length, 18u);
        EXPECT_EQ(mesh->GetNumVertsUV(), c.uvs);
        EXPECT_EQ(mesh->GetIndexStride(), c.stride);
        ASSERT_EQ(mesh->GetNumTriangles(), 1);
        if (c.stride == 9) {
            EXPECT_EQ(triangle_entries(*mesh, mesh->GetTriangles()[0], CTvx_Mesh::kIdxUV), (Tri{2, 1, 0}));
        }
    }
}

TEST(MeshLoadCompressed, PolygonsAppendToTheListAndTakeMaterialsInOrder) {
    FakeGeometryDecoder decoder;
    decoder.face_sets = {{kFive, {0, 1, 2, -1, 0, 3, 4, -1}, std::nullopt, {}}};
    MeshWorld w;
    CTvx_Material* m0 = w.material(0);
    CTvx_Material* m1 = w.material(1);
    CTvx_Mesh* mesh = w.mesh();
    // The "MRAW" polygon comes first in the list, then the two decoded ones.
    MrawFields raw;
    raw.corner_counts = {3};
    raw.vertex_ids = {1, 2, 3};
    raw.verts = kFive;
    const Bytes hunks[] = {hunk("MRAW", mraw_payload(raw)), mcps_hunk(0, 0),
                           hunk("MMAT", mmat_payload(std::vector<uint32_t>{1, 0, 1}))};
    ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
    ASSERT_EQ(mesh->GetNumTriangles(), 3);
    int with_m0 = 0;
    for (int t = 0; t < 3; ++t) {
        const CTvx_Triangle& tri = mesh->GetTriangles()[t];
        if (mesh->GetTriangleMaterial(tri) == m0) {
            ++with_m0;
            EXPECT_EQ(triangle_entries(*mesh, tri, CTvx_Mesh::kIdxVert), (Tri{0, 1, 2}));
        } else {
            EXPECT_EQ(mesh->GetTriangleMaterial(tri), m1);
        }
    }
    EXPECT_EQ(with_m0, 1);
}

TEST(MeshLoadCompressed, DecoderFailureOrMissingStreamsAddNothingAndTheLoopGoesOn) {
    struct Case {
        const char* label;
        bool install_fake;
        std::vector<McpsBlock> blocks;
        int expected_calls;
    };
    const Bytes coord = vcbin_stream(1, Bytes(4, 0));
    const Bytes index = vcbin_stream(2, Bytes(4, 0));
    const Case cases[] = {
        {"the real decoder finds no component in these streams", false, {{coord, {}}, {index, {}}, {{}, {}}, {{}, {}}}, 0},
        {"the stand-in answers 4", true, {{coord, {}}, {index, {}}, {{}, {}}, {{}, {}}}, 1},
        {"no coordinate bytes", true, {{{}, {}}, {index, {}}}, 0},
        {"no coordinate-index bytes", true, {{coord, {}}, {{}, {}}, {Bytes(3, 7), {}}}, 0},
        // Not in the decoder's format: handed over as an empty stream.
        {"not a stream", true, {{Bytes{'X', 'Y'}, {}}, {index, {}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<FakeGeometryDecoder> decoder;
        if (c.install_fake) {
            decoder.emplace();
            decoder->result = 4;
        }
        MeshWorld w;
        CTvx_Mesh* mesh = w.mesh();
        const Bytes hunks[] = {hunk("MCPS", mcps_payload(c.blocks)), hunk("NODE", node_record("after", kIdentity16, 0))};
        EXPECT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
        if (decoder) {
            EXPECT_EQ(decoder->calls, c.expected_calls);
        }
        EXPECT_EQ(mesh->GetNumTriangles(), 0);
        EXPECT_EQ(mesh->GetNumVerts(), 0);
        EXPECT_STREQ(mesh->GetName(), "after");
    }
}

// A triangle's vertex ids and (with uv slots) its uv ids, for comparing as sorted lists.
std::vector<Tri> triangles_with_uvs(const CTvx_Mesh& m) {
    std::vector<Tri> out;
    for (int32_t t = 0; t < m.GetNumTriangles(); ++t) {
        Tri tri = triangle_entries(m, m.GetTriangles()[t], CTvx_Mesh::kIdxVert);
        if (m.GetHasUVSlots()) {
            const Tri uv = triangle_entries(m, m.GetTriangles()[t], CTvx_Mesh::kIdxUV);
            tri.insert(tri.end(), uv.begin(), uv.end());
        }
        out.push_back(tri);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(MeshLoadCompressed, EveryFaceSetIsTakenWithItsIdsOffset) {
    // Face set 0: indexed texture coordinates (3 pairs); face set 1: one pair per position and no
    // index list; face set 2: two pairs for three positions and no index list, so no uv ids.
    FakeGeometryDecoder decoder;
    const std::vector<Vec3> three = {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}};
    decoder.face_sets = {
        {kSquare, {0, 1, 2, -1, 0, 2, 3, -1}, std::vector<Vec2>{{0, 0}, {1, 0}, {1, 1}}, {0, 1, 2, -1, 0, 2, 1, -1}},
        {three, {0, 1, 2, -1}, std::vector<Vec2>{{.5f, 0}, {.5f, .5f}, {0, .5f}}, {}},
        {three, {2, 1, 0, -1}, std::vector<Vec2>{{0, 0}, {1, 1}}, {}}};
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    const Bytes hunks[] = {mcps_hunk(9, 10)};
    ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
    EXPECT_EQ(mesh->GetNumVerts(), 10);
    EXPECT_EQ(mesh->GetVerts()[4].x, 5.0f);
    EXPECT_EQ(mesh->GetVerts()[9].x, 7.0f);
    ASSERT_EQ(mesh->GetNumVertsUV(), 6);
    EXPECT_EQ(mesh->GetVertsUV()[3].x, 0.5f);
    EXPECT_EQ(mesh->GetVertsUV()[5].y, 0.5f);
    ASSERT_EQ(mesh->GetNumTriangles(), 4);
    const std::vector<Tri> tris = triangles_with_uvs(*mesh);
    EXPECT_EQ(Tri(tris[0].begin(), tris[0].end()), (Tri{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(Tri(tris[1].begin(), tris[1].end()), (Tri{0, 2, 3, 0, 2, 1}));
    EXPECT_EQ(Tri(tris[2].begin(), tris[2].end()), (Tri{4, 5, 6, 3, 4, 5}));
    EXPECT_EQ(Tri(tris[3].begin(), tris[3].begin() + 3), (Tri{9, 8, 7}));
}

TEST(MeshLoadCompressed, RealDecoderLoadsEveryComponentWithPerPositionTextureCoordinates) {
    // Two tetrahedra as two components. Positions at 4 bits (D = 15) over origin 0 and range 15,
    // so the quantised values come out unchanged; texture coordinates per position at 8 bits
    // (D = 255) over origin 0 and range 255.
    const MeshModel m = tetrahedron_model();
    TopoStream topo;
    topo.components = {tetrahedron(), tetrahedron()};
    PositionsStream p;
    p.range = 15;
    p.components = {{{{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}, {{10, 11, 12}}}, 4},
                    {{{{15, 0, 0}}, {{0, 15, 0}}, {{0, 0, 15}}, {{15, 15, 15}}}, 4}};
    TexCoordComponent t0, t1;
    t0.values = {{{0, 0}}, {{10, 0}}, {{0, 10}}, {{10, 10}}};
    t1.values = {{{20, 20}}, {{30, 20}}, {{20, 30}}, {{30, 30}}};
    t0.range = t1.range = 255;
    const std::vector<McpsBlock> blocks = {{positions_stream({m, m}, p), {}},
                                           {connectivity_stream(topo), {}},
                                           {texcoords_stream({m, m}, {t0, t1}), {}},
                                           {{}, {}}};
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    const Bytes hunks[] = {hunk("MCPS", mcps_payload(blocks))};
    ASSERT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
    ASSERT_EQ(mesh->GetNumVerts(), 8);
    EXPECT_EQ(mesh->GetVerts()[1].y, 5.0f);
    EXPECT_EQ(mesh->GetVerts()[7].z, 15.0f);
    ASSERT_EQ(mesh->GetNumVertsUV(), 8);
    EXPECT_EQ(mesh->GetVertsUV()[1].x, 10.0f);
    EXPECT_EQ(mesh->GetVertsUV()[6].y, 30.0f);
    ASSERT_EQ(mesh->GetNumTriangles(), 8);
    // The tetrahedron's polygons (A B C) (A C D) (A D B) (B D C), the second component's offset by 4,
    // and per-position uv ids equal to the vertex ids.
    std::vector<Tri> expected;
    for (int32_t base : {0, 4})
        for (Tri t : std::vector<Tri>{{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}}) {
            for (int32_t& v : t) v += base;
            Tri e = t;
            e.insert(e.end(), t.begin(), t.end());
            expected.push_back(e);
        }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(triangles_with_uvs(*mesh), expected);
}

TEST(MeshLoadCompressed, NotAStreamReachesTheDecoderEmpty) {
    FakeGeometryDecoder decoder;
    decoder.result = 4;
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    const std::vector<McpsBlock> blocks = {{Bytes{'V', 'C', 'B', 'i', 'x', 1, 1, 0, 9}, {}},
                                           {vcbin_stream(2, Bytes(1, 0)), {}}};
    const Bytes hunks[] = {hunk("MCPS", mcps_payload(blocks))};
    EXPECT_TRUE(load_mesh(*mesh, mesh3_record(0, hunks), "0300"));
    ASSERT_EQ(decoder.calls, 1);
    EXPECT_TRUE(decoder.seen[VCIFS_COORD].present);
    EXPECT_EQ(decoder.seen[VCIFS_COORD].length, 0u);
    EXPECT_EQ(decoder.seen[VCIFS_COORD_INDEX].length, 9u);
}

// ---- generation 2 ----

TEST(MeshLoad2, PackedListWithAWideValueFeedsThePolygons) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    PgonGroup pentagon;
    pentagon.corners = 5;
    pentagon.edge_bytes = {{0x1F}};
    // 0x220C vertices, so that id 0x220B is in range.
    const std::vector<Vec3> verts(0x220C, Vec3{0, 0, 0});
    const Bytes hunks[] = {hunk("VIDX", hex("00 07 08 09 0A 01 0B 22")), hunk("PGON", pgon_payload({&pentagon, 1})),
                           hunk("VERT", vert_payload(verts))};
    ASSERT_TRUE(load_mesh(*mesh, mesh2_record(1, 5, 0, 1, hunks), "0200"));
    // Not sorted; the pentagon splits into (p0, p1, p2), (p2, p3, p0), (p3, p4, p0).
    EXPECT_EQ(triangles_of(*mesh), (std::vector<Tri>{{7, 8, 9}, {9, 10, 7}, {10, 0x220B, 7}}));
    EXPECT_EQ(mesh->GetTouchCount(), 0);
}

TEST(MeshLoad2, PgonWordGivesCornerCountAndMaterialAndEdgeBytes) {
    MeshWorld w;
    w.material(3);
    CTvx_Material* m7 = w.material(7);
    CTvx_Material* m9 = w.material(9);
    CTvx_Mesh* mesh = w.mesh();
    PgonGroup quads;
    quads.word = 0x04000007;
    quads.edge_bytes = {{0x0F}, {0x00}};
    PgonGroup nonagon;
    nonagon.corners = 9;
    nonagon.material_id = 9;
    nonagon.edge_bytes = {{0x00, 0x01}};  // only edge 8 (the closing one) is smooth
    const PgonGroup groups[] = {quads, nonagon};
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < 17; ++i) ids.push_back(i);
    std::vector<uint32_t> uv_ids(17, 1);
    std::vector<Vec3> verts(17, Vec3{0, 0, 0});
    for (size_t i = 0; i < verts.size(); ++i) verts[i] = {float(i), float(i * i), 0};
    const std::vector<Vec2> uvs = {{0, 0}, {1, 1}};
    const Bytes hunks[] = {hunk("VIDX", packed_list(ids)), hunk("UVI1", packed_list(uv_ids)),
                           hunk("PGON", pgon_payload(groups)), hunk("VERT", vert_payload(verts)),
                           hunk("VTUV", vtuv_payload(uvs)), hunk("BBOX", box_payload({-9, 9, -9, 9, -9, 9}))};
    ASSERT_TRUE(load_mesh(*mesh, mesh2_record(2, 17, 0, 3, hunks), "0200"));
    // 2 + 2 + 7 triangles: two quads of material 7, the nonagon of material 9.
    ASSERT_EQ(mesh->GetNumTriangles(), 11);
    EXPECT_TRUE(mesh->GetHasUVSlots());
    EXPECT_EQ(mesh->GetTriangleMaterial(mesh->GetTriangles()[0]), m7);
    EXPECT_EQ(mesh->GetTriangles()[0].edges, 0b111u);
    EXPECT_EQ(triangles_of(*mesh)[2], (Tri{4, 5, 6}));
    EXPECT_EQ(mesh->GetTriangles()[2].edges, 0b100u);
    EXPECT_EQ(mesh->GetTriangleMaterial(mesh->GetTriangles()[4]), m9);
    // Nonagon: a = 3, first triangle (p0, p3, p6) all smooth; the triangle with the closing
    // edge (p8, p0) is (p6, p8, p0) then (p6, p7, p8): see the triangulation tests.
    EXPECT_EQ(triangles_of(*mesh)[4], (Tri{8, 11, 14}));
    // The fifth triangle made keeps its first uv id whatever place sorting gave its record.
    ASSERT_NE(triangle_numbered(*mesh, 4), nullptr);
    EXPECT_EQ(mesh->GetIndex(*triangle_numbered(*mesh, 4), CTvx_Mesh::kIdxUV), 1);
    // The box is recomputed from the vertices, replacing the stored one.
    EXPECT_EQ(mesh->GetBoundBox()->maxx, 16.0f);
    EXPECT_EQ(mesh->GetBoundBox()->maxy, 256.0f);
    EXPECT_EQ(mesh->GetBoundBox()->minz, 0.0f);
}

TEST(MeshLoad2, ShortVertexHunkFailsTheLoad) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    PgonGroup tri;
    tri.edge_bytes = {{0x07}};
    const Bytes hunks[] = {hunk("VIDX", packed_list(std::vector<uint32_t>{0, 1, 2})),
                           hunk("PGON", pgon_payload({&tri, 1})),
                           hunk("VERT", vert_payload(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}, 3))};
    EXPECT_FALSE(load_mesh(*mesh, mesh2_record(1, 3, 0, 1, hunks), "0200"));
    EXPECT_TRUE(mesh->GetLoading());
    EXPECT_EQ(mesh->GetNumVerts(), 0);
    EXPECT_EQ(mesh->GetBoundBox(), nullptr);
    mesh->Init();
    EXPECT_FALSE(mesh->GetInitialized());
}

// ---- generation 1 ----

TEST(MeshLoad1, FanTriangulationCarriesEdgeBits) {
    MeshWorld w;
    CTvx_Material* mat = w.material(2);
    CTvx_Mesh* mesh = w.mesh();
    PchkFields quad;
    quad.material_id = 2;
    quad.polygons = 1;
    quad.corners = 4;
    quad.ids = {10, 11, 12, 13};
    quad.edge_words = {0b1011};
    std::vector<Vec3> verts(14, Vec3{0, 0, 0});
    verts[13] = {3, 4, 5};
    const Matrix16 moved = {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1};
    const Bytes records[] = {hunk("VERT", vert_payload(verts)), hunk("PCHK", pchk_payload(quad))};
    ASSERT_TRUE(load_mesh(*mesh, mesh1_record("fan", moved, {-1, 1, -1, 1, -1, 1}, 1, records), "0100"));
    EXPECT_STREQ(mesh->GetName(), "fan");
    EXPECT_EQ(mesh->GetMatrix()(0, 3), 4.0f);
    EXPECT_TRUE(mesh->GetHiddenFlag());
    EXPECT_FALSE(mesh->GetCheckHitFlag());
    EXPECT_EQ(mesh->GetFlags(), 0u);
    EXPECT_EQ(triangles_of(*mesh), (std::vector<Tri>{{11, 12, 10}, {12, 13, 10}}));
    EXPECT_EQ(mesh->GetTriangles()[0].edges, 0b101u);
    EXPECT_EQ(mesh->GetTriangles()[1].edges, 0b110u);
    EXPECT_EQ(mesh->GetTriangleMaterial(mesh->GetTriangles()[0]), mat);
    // The stored box is replaced by the vertices' box.
    EXPECT_EQ(mesh->GetBoundBox()->maxx, 3.0f);
    EXPECT_EQ(mesh->GetBoundBox()->minx, 0.0f);
}

TEST(MeshLoad1, EdgesFromThirtyTwoOnCountAsHard) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    PchkFields big;
    big.polygons = 1;
    big.corners = 35;
    for (int32_t i = 0; i < 35; ++i) big.ids.push_back(i);
    big.edge_words = {0xFFFFFFFFu};
    const Bytes records[] = {hunk("VERT", vert_payload(std::vector<Vec3>(35, Vec3{0, 0, 0}))),
                             hunk("PCHK", pchk_payload(big))};
    ASSERT_TRUE(load_mesh(*mesh, mesh1_record("big", kIdentity16, {}, 0, records), "0100"));
    ASSERT_EQ(mesh->GetNumTriangles(), 33);
    // Triangle j (from 1) takes bits j and j + 1 of the word, and bit 0 as its third.
    EXPECT_EQ(mesh->GetTriangles()[29].edges, 0b111u);  // j = 30
    EXPECT_EQ(mesh->GetTriangles()[30].edges, 0b101u);  // j = 31: bit 32 does not exist
    EXPECT_EQ(mesh->GetTriangles()[31].edges, 0b100u);  // j = 32
    EXPECT_EQ(mesh->GetTriangles()[32].edges, 0b100u);  // j = 33
}

TEST(MeshLoad1, UvIdsOnlyWithTextureCoordinatesAndNestedChildren) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh();
    PchkFields with_uv;
    with_uv.polygons = 1;
    with_uv.flags = 1;
    with_uv.ids = {0, 2, 1, 1, 2, 0};  // (vertex id, uv id) pairs
    with_uv.edge_words = {7};
    PchkFields plain;
    plain.polygons = 1;
    plain.ids = {2, 1, 0};
    plain.edge_words = {0};
    const std::vector<Vec3> verts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<Vec2> uvs = {{0, 0}, {1, 0}, {0, 1}};
    const Bytes child = old_record("MESH", mesh1_record("child", kIdentity16, {}, 0, {}));
    for (bool give_uvs : {true, false}) {
        SCOPED_TRACE(give_uvs ? "with VTUV" : "without VTUV");
        std::vector<Bytes> records = {hunk("VERT", vert_payload(verts)), hunk("PCHK", pchk_payload(with_uv)),
                                      hunk("PCHK", pchk_payload(plain)), child};
        if (give_uvs) records.insert(records.begin(), hunk("VTUV", vtuv_payload(uvs)));
        CTvx_Mesh* m = give_uvs ? mesh : w.mesh();
        ASSERT_TRUE(load_mesh(*m, mesh1_record("parent", kIdentity16, {}, 0, records), "0100"));
        ASSERT_EQ(m->GetNumTriangles(), 2);
        EXPECT_EQ(m->GetIndexStride(), give_uvs ? 9 : 6);
        // Fan triangle j = 1 of a triangle is (c1, c2, c0).
        EXPECT_EQ(triangles_of(*m)[0], (Tri{1, 2, 0}));
        if (give_uvs) {
            ASSERT_NE(triangle_numbered(*m, 0), nullptr);
            ASSERT_NE(triangle_numbered(*m, 1), nullptr);
            EXPECT_EQ(triangle_entries(*m, *triangle_numbered(*m, 0), CTvx_Mesh::kIdxUV), (Tri{1, 0, 2}));
            EXPECT_EQ(triangle_entries(*m, *triangle_numbered(*m, 1), CTvx_Mesh::kIdxUV), (Tri{0, 0, 0}));
        }
        ASSERT_NE(m->GetChild(), nullptr);
        auto* nested = dynamic_cast<CTvx_Mesh*>(m->GetChild());
        ASSERT_NE(nested, nullptr);
        EXPECT_STREQ(nested->GetName(), "child");
    }
}

// ---- hostile counts ----

// A good "MRAW": one triangle over (0,0,0), (1,0,0), (0,1,0), no texture coordinates.
const std::string kGoodMraw =
    "4D524157 3F000000 00 00 01000000 03 00000000 01000000 02000000 03000000"
    " 00000000 0000803F 00000000 00000000 00000000 0000803F 00000000 00000000 00000000 00000000 ";
// A good "VERT" of three vertices at the origin (generations 1 and 2).
const std::string kGoodVert = "56455254 28000000 03000000" + std::string(36 * 2, '0') + " ";
const std::string kEnd = "454E4420";

struct Hostile {
    const char* label;
    const char* version;
    std::string payload;
    bool answer;         // Load's answer
    bool still_loading;  // the loading flag afterwards
    int32_t verts;
    int32_t triangles;
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.label; }

class MeshHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(MeshHostile, LoadsEmptyOrWithoutTheBadPart) {
    const Hostile& h = GetParam();
    MeshWorld w;
    w.material(0);
    CTvx_Mesh* mesh = w.mesh();
    EXPECT_EQ(load_mesh(*mesh, hex(h.payload), h.version), h.answer);
    EXPECT_EQ(mesh->GetLoading(), h.still_loading);
    EXPECT_EQ(mesh->GetNumVerts(), h.verts);
    EXPECT_EQ(mesh->GetNumTriangles(), h.triangles);
    // Whatever loaded can be initialised and hit-tested.
    mesh->Init();
    mesh->HitTest(CTvx_Matrix(), 0, 0, -0.01f);
}

const Hostile kHostile[] = {
    {"good control", "0300", "00000000 " + kGoodMraw + kEnd, true, false, 3, 1},
    {"MRAW negative polygon count", "0300", "00000000 4D524157 06000000 00 00 FFFFFFFF " + kEnd, true, false, 0, 0},
    {"MRAW polygon count beyond the hunk", "0300", "00000000 4D524157 07000000 00 00 FFFFFF7F 03 " + kEnd, true, false,
     0, 0},
    {"MRAW negative corner count", "0300", "00000000 4D524157 07000000 00 00 01000000 FD " + kEnd, true, false, 0, 0},
    {"MRAW corner ids beyond the hunk", "0300",
     "00000000 4D524157 0B000000 00 00 01000000 7F 00000000 " + kEnd, true, false, 0, 0},
    {"MRAW uv ids beyond the hunk", "0300",
     "00000000 4D524157 13000000 00 01 01000000 03 00000000 01000000 02000000 " + kEnd, true, false, 0, 0},
    {"MRAW huge vertex count", "0300",
     "00000000 4D524157 17000000 00 00 01000000 03 00000000 01000000 02000000 00000010 " + kEnd, true, false, 0, 0},
    {"MRAW negative vertex count", "0300",
     "00000000 4D524157 17000000 00 00 01000000 03 00000000 01000000 02000000 FFFFFFFF " + kEnd, true, false, 0, 0},
    {"MRAW negative uv count after a good mesh", "0300",
     "00000000 " + kGoodMraw +
         "4D524157 3F000000 00 00 01000000 03 00000000 01000000 02000000 03000000 00000000 0000803F 00000000"
         " 00000000 00000000 0000803F 00000000 00000000 00000000 FFFFFFFF " + kEnd,
     true, false, 0, 0},
    // Repaired after the degenerate test: the triangle stays, as (0, 0, 0).
    {"MRAW vertex ids out of range are repaired to 0", "0300",
     "00000000 4D524157 3F000000 00 00 01000000 03 00000000 09000000 F0FFFFFF 03000000"
     " 00000000 0000803F 00000000 00000000 00000000 0000803F 00000000 00000000 00000000 00000000 " + kEnd,
     true, false, 3, 1},
    {"MCPS negative length after a good mesh", "0300",
     "00000000 " + kGoodMraw + "4D435053 04000000 FFFFFFFF " + kEnd, true, false, 0, 0},
    {"MCPS length beyond the hunk", "0300", "00000000 " + kGoodMraw + "4D435053 06000000 64000000 5643 " + kEnd,
     true, false, 0, 0},
    {"MMAT and MSMO shorter than the polygon list", "0300",
     "00000000 " + kGoodMraw + "4D4D4154 01000000 00 4D534D4F 03000000 00 0700 " + kEnd, true, false, 3, 1},
    {"gen 2 negative corner count", "0200", "01000000 FFFFFFFF 00000000 00000000 " + kEnd, true, false, 0, 0},
    {"gen 2 corner count beyond the record", "0200", "01000000 00000001 00000000 01000000 " + kEnd, true, false, 0,
     0},
    {"gen 2 negative polygon count", "0200", "01000000 03000000 00000000 FFFFFFFF " + kEnd, true, false, 0, 0},
    {"gen 2 PGON negative corner count", "0200",
     "01000000 03000000 00000000 01000000 50474F4E 09000000 000000FF 01000000 07 " + kGoodVert + kEnd, true, false,
     0, 0},
    {"gen 2 PGON needs more corners than the id lists", "0200",
     "01000000 03000000 00000000 01000000 50474F4E 09000000 00000004 01000000 0F " + kGoodVert + kEnd, true, false,
     0, 0},
    {"gen 2 PGON group larger than the polygon count", "0200",
     "01000000 03000000 00000000 01000000 50474F4E 0A000000 00000003 02000000 07 07 " + kGoodVert + kEnd, true,
     false, 0, 0},
    {"gen 2 PGON before VIDX reads ids 0", "0200",
     "01000000 03000000 00000000 01000000 50474F4E 09000000 00000003 01000000 07 " + kGoodVert + kEnd, true, false,
     3, 0},
    {"gen 2 VERT negative count fails the load", "0200",
     "01000000 00000000 00000000 00000000 56455254 04000000 FFFFFFFF " + kEnd, false, true, 0, 0},
    {"gen 2 VERT count beyond the hunk fails the load", "0200",
     "01000000 00000000 00000000 00000000 56455254 10000000 00000010 000000000000000000000000 " + kEnd, false, true,
     0, 0},
    {"gen 1 PCHK values beyond the hunk add nothing", "0100",
     "00 " + std::string(64 * 2 + 24 * 2, '0') + " 00000000 " + kGoodVert +
         "5043484B 0C000000 00000000 FFFF FF 01 00000000 " + kEnd,
     true, false, 3, 0},
    {"gen 1 PCHK with two corners adds nothing", "0100",
     "00 " + std::string(64 * 2 + 24 * 2, '0') + " 00000000 " + kGoodVert +
         "5043484B 14000000 00000000 0100 02 00 00000000 01000000 00000000 " + kEnd,
     true, false, 3, 0},
    {"gen 1 VTUV negative count leaves no coordinates", "0100",
     "00 " + std::string(64 * 2 + 24 * 2, '0') + " 00000000 " + kGoodVert + "56545556 04000000 FFFFFFFF " + kEnd,
     true, false, 3, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, MeshHostile, ::testing::ValuesIn(kHostile), NameByLabel());

}  // namespace

namespace {

// 1000 quads over vertices of their own: quad k is (4k, 4k + 1, 4k + 2, 4k + 3).
Bytes thousand_quads() {
    MrawFields raw;
    for (int32_t k = 0; k < 1000; ++k) {
        raw.corner_counts.push_back(4);
        for (int32_t c = 0; c < 4; ++c) raw.vertex_ids.push_back(4 * k + c);
        raw.verts.insert(raw.verts.end(), {{0, 0, float(k)}, {1, 0, float(k)}, {1, 1, float(k)}, {0, 1, float(k)}});
    }
    const Bytes hunks[] = {hunk("MRAW", mraw_payload(raw, 1))};
    return mesh3_record(0, hunks);
}

}  // namespace

// While the record is read its arrays are charged as they arrive: 1000 corner counts of a byte,
// 4000 vertex ids of 4 bytes, the x plane of 4000 floats and then the 4000 vertices of 12 bytes,
// 81000 bytes. What the mesh keeps is charged after: its 4000 vertices (48000 bytes) and 2000
// triangles of 74 bytes each (an 8-byte record, three 16-bit ids and 60 bytes of normals).
TEST(MeshLoad, ARecordsArraysAreChargedAsTheyArriveAndPastTheBudgetTheRecordIsRejected) {
    struct Case {
        const char* name;
        uint64_t limit;
        int32_t verts, triangles;
    };
    const Case cases[] = {
        {"the arrays do not fit: nothing is kept", 80999, 0, 0},
        {"the arrays fit, the triangles do not: the vertices are kept", 81000, 4000, 0},
        {"the whole mesh fits", 48000 + 148000, 4000, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto budget = std::make_shared<tvx::scene::WorldBudget>(c.limit, 0, 0);
        MeshWorld world;
        world.root.SetBudget(budget);
        CTvx_Mesh* mesh = world.mesh(false);
        OutputCapture out(OutputCapture::kStdout);
        load_mesh(*mesh, thousand_quads(), "0500");
        const std::string said = out.take();
        EXPECT_EQ(said, c.triangles == 0 ? "Tarvex: the world's meshes passed its memory budget; meshes left out have no triangles\n" : "");
        EXPECT_EQ(mesh->GetNumVerts(), c.verts);
        EXPECT_EQ(mesh->GetNumTriangles(), c.triangles);
        EXPECT_LE(budget->Used(tvx::scene::WorldBudget::Pool::kMemory), c.limit);
    }
}
