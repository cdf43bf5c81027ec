// The connectivity decoder on hand-worked meshes: rings, kinds, triangles, corner ids, copies and
// polygons, each worked out by hand from the decoding rules; then the streams it must refuse.
#include "tests/geomdecode/GeomDecodeHarness.h"

#include "support/geomdecode/TopologyFixtures.h"

#include <gtest/gtest.h>

namespace {

using geomtest::as_vector;
using geomtest::corners;
using geomtest::decode_components;
using geomtest::ring;
using Ints = std::vector<int32_t>;
using namespace tvxtest;

constexpr int32_t kOk = 0;
constexpr int32_t kBad = 4;

// Slots of the tetrahedron A, B, C, D and the octahedron A..F (creation order).
enum { A, B, C, D, E, F, G, H };

TEST(GeomTopology, TetrahedronRingsTrianglesCornersAndPolygons) {
    geomtest::Decoded d = decode_components({tetrahedron()});
    ASSERT_EQ(d.result, kOk);
    ASSERT_EQ(d.graphs.size(), 1u);
    TMeshGraphRecord& g = d.graphs[0];
    // The first triangle runs A, B, C with A as focus; D goes in between C and A, fills A and C,
    // and the cut-off of A joins D and B, which finishes the list (B, C, D).
    EXPECT_EQ(ring(g, A), (Ints{C, D, B}));
    EXPECT_EQ(ring(g, B), (Ints{A, D, C}));
    EXPECT_EQ(ring(g, C), (Ints{B, D, A}));
    EXPECT_EQ(ring(g, D), (Ints{C, B, A}));
    for (int v = A; v <= D; ++v) EXPECT_EQ(g.records[size_t(v)].kind, tvx::geomdecode::kVertexInterior);
    EXPECT_EQ(g.realCount, 4);
    EXPECT_EQ(g.positionCount, 4);
    // Triangles (v, ring k, ring k + 1) from their lowest-order vertex.
    EXPECT_EQ(d.topologies[0].triangleCount, 4);
    EXPECT_EQ(as_vector(d.topologies[0].triangles), (Ints{A, C, D, A, D, B, A, B, C, B, D, C}));
    EXPECT_EQ(corners(g, A), (Ints{0, 3, 6}));
    EXPECT_EQ(corners(g, B), (Ints{5, 9, 7}));
    EXPECT_EQ(corners(g, C), (Ints{11, 1, 8}));
    EXPECT_EQ(corners(g, D), (Ints{10, 4, 2}));
    // No classes: every triangle is a polygon, emitted from its lowest-order vertex's corner.
    EXPECT_EQ(as_vector(d.topologies[0].polygons), (Ints{6, 7, 8, -1, 0, 1, 2, -1, 3, 4, 5, -1, 9, 10, 11, -1}));
}

TEST(GeomTopology, OctahedronClosesWithTwoCutsAndATerminatedList) {
    geomtest::Decoded d = decode_components({octahedron()});
    ASSERT_EQ(d.result, kOk);
    TMeshGraphRecord& g = d.graphs[0];
    EXPECT_EQ(ring(g, A), (Ints{C, D, E, B}));
    EXPECT_EQ(ring(g, B), (Ints{A, E, F, C}));
    EXPECT_EQ(ring(g, C), (Ints{B, F, D, A}));
    EXPECT_EQ(ring(g, D), (Ints{C, F, E, A}));
    EXPECT_EQ(ring(g, E), (Ints{D, F, B, A}));
    EXPECT_EQ(ring(g, F), (Ints{E, D, C, B}));
    EXPECT_EQ(as_vector(d.topologies[0].triangles),
              (Ints{A, C, D, A, D, E, A, E, B, A, B, C, B, E, F, B, F, C, C, F, D, D, F, E}));
    // Triangle 4 (B, E, F) at B's slot 1: corners 12 at B, 13 at E's slot holding F, 14 at F's
    // slot holding B.
    EXPECT_EQ(corners(g, B)[1], 12);
    EXPECT_EQ(corners(g, E)[1], 13);
    EXPECT_EQ(corners(g, F)[3], 14);
}

TEST(GeomTopology, SinkMakesItsNeighboursBoundaryAndBelongsToNoTriangle) {
    geomtest::Decoded d = decode_components({sink_fan()});
    ASSERT_EQ(d.result, kOk);
    TMeshGraphRecord& g = d.graphs[0];
    // The dummy takes the last slot; the rings are the octahedron's.
    EXPECT_EQ(g.realCount, 5);
    EXPECT_EQ(g.records[5].kind, tvx::geomdecode::kVertexDummy);
    EXPECT_EQ(g.records[5].positionIndex, -1);
    EXPECT_EQ(ring(g, 5), (Ints{E, D, C, B}));
    EXPECT_EQ(g.records[A].kind, tvx::geomdecode::kVertexInterior);
    for (int v = B; v <= E; ++v) EXPECT_EQ(g.records[size_t(v)].kind, tvx::geomdecode::kVertexBoundary);
    // 4 + 4 x (4 - 2) corners: four triangles, all round A.
    EXPECT_EQ(d.topologies[0].triangleCount, 4);
    EXPECT_EQ(as_vector(d.topologies[0].triangles), (Ints{A, C, D, A, D, E, A, E, B, A, B, C}));
    // Edges to the dummy are not polygon edges; the four triangles come out as polygons.
    EXPECT_EQ(geomtest::flags(g, B), (Ints{1, 1, 0, 1}));
    EXPECT_EQ(d.topologies[0].polygons.size(), 16u);
}

TEST(GeomTopology, OpenQuadComesOutAsOnePolygonWithoutHints) {
    geomtest::Decoded d = decode_components({open_quad()});
    ASSERT_EQ(d.result, kOk);
    TMeshGraphRecord& g = d.graphs[0];
    const int32_t S = 4;  // the dummy
    EXPECT_EQ(ring(g, A), (Ints{C, D, S, B}));
    EXPECT_EQ(ring(g, B), (Ints{A, S, C}));
    EXPECT_EQ(ring(g, C), (Ints{B, S, D, A}));
    EXPECT_EQ(ring(g, D), (Ints{C, S, A}));
    EXPECT_EQ(ring(g, S), (Ints{D, C, B, A}));
    EXPECT_EQ(as_vector(d.topologies[0].triangles), (Ints{A, C, D, A, B, C}));
    EXPECT_EQ(corners(g, A), (Ints{0, -1, -1, 3}));
    EXPECT_EQ(corners(g, C), (Ints{-1, -1, 1, 5}));
    // Rule 6 decides the diagonal A-C (both class-2 triangles have their other edges on the
    // boundary); the edges to the dummy are diagonals, the boundary edges polygon edges.
    EXPECT_EQ(geomtest::flags(g, A), (Ints{0, 1, 0, 1}));
    EXPECT_EQ(geomtest::flags(g, C), (Ints{1, 0, 1, 0}));
    // A, B, C, D: corner 3 (A in triangle 1), 4 (B), 1 (C in triangle 0), 2 (D).
    EXPECT_EQ(as_vector(d.topologies[0].polygons), (Ints{3, 4, 1, 2, -1}));
}

TEST(GeomTopology, PartsOfOneComponentEachStartWithTheirOwnTriangle) {
    // The first tetrahedron's four vertices come from one ADD with repeat count 4.
    geomtest::Decoded d = decode_components({two_tetrahedra()});
    ASSERT_EQ(d.result, kOk);
    TMeshGraphRecord& g = d.graphs[0];
    EXPECT_EQ(g.realCount, 8);
    EXPECT_EQ(ring(g, 4), (Ints{6, 7, 5}));
    EXPECT_EQ(ring(g, 7), (Ints{6, 5, 4}));
    EXPECT_EQ(as_vector(d.topologies[0].triangles),
              (Ints{0, 2, 3, 0, 3, 1, 0, 1, 2, 1, 3, 2, 4, 6, 7, 4, 7, 5, 4, 5, 6, 5, 7, 6}));
}

TEST(GeomTopology, TwoComponentsDecodeApart) {
    geomtest::Decoded d = decode_components({open_quad(), tetrahedron()});
    ASSERT_EQ(d.result, kOk);
    ASSERT_EQ(d.topologies.size(), 2u);
    EXPECT_EQ(as_vector(d.topologies[0].polygons), (Ints{3, 4, 1, 2, -1}));
    EXPECT_EQ(as_vector(d.topologies[1].triangles), (Ints{A, C, D, A, D, B, A, B, C, B, D, C}));
}

TEST(GeomTopology, BranchSplitsTheListIntoTwoHoles) {
    geomtest::Decoded d = decode_components({branched()});
    ASSERT_EQ(d.result, kOk);
    TMeshGraphRecord& g = d.graphs[0];
    // A fans to C, D, E, K and is cut (joining K and B); BRANCH 1 joins B to D with one slot of
    // D left on B's side; the new list (B, D, E, K) loses B at once (joining K and D); G fills
    // the hole (B, C, D) and H the hole (D, E, K).
    const int32_t K = 5, Gv = 6, Hv = 7;
    EXPECT_EQ(ring(g, A), (Ints{C, D, E, K, B}));
    EXPECT_EQ(ring(g, B), (Ints{A, K, D, Gv, C}));
    EXPECT_EQ(ring(g, C), (Ints{B, Gv, D, A}));
    EXPECT_EQ(ring(g, D), (Ints{C, Gv, B, K, Hv, E, A}));
    EXPECT_EQ(ring(g, E), (Ints{D, Hv, K, A}));
    EXPECT_EQ(ring(g, K), (Ints{E, Hv, D, B, A}));
    EXPECT_EQ(ring(g, Gv), (Ints{D, C, B}));
    EXPECT_EQ(ring(g, Hv), (Ints{K, E, D}));
    EXPECT_EQ(as_vector(d.topologies[0].triangles),
              (Ints{0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 1, 0, 1, 2, 1, 5, 3, 1, 3, 6, 1, 6, 2, 2, 6, 3, 3, 5, 7, 3, 7, 4,
                    4, 7, 5}));
}

TEST(GeomTopology, BindJoinsTheTwoListsOfATorus) {
    geomtest::Decoded d = decode_components({torus()});
    ASSERT_EQ(d.result, kOk);
    TMeshGraphRecord& g = d.graphs[0];
    // Every ring is the grid neighbourhood of its vertex in cyclic order, starting from the
    // neighbour the decoder placed first (see the fixture's working).
    const int32_t I = 8;
    EXPECT_EQ(ring(g, A), (Ints{C, D, E, F, G, B}));
    EXPECT_EQ(ring(g, B), (Ints{A, G, H, E, I, C}));
    EXPECT_EQ(ring(g, C), (Ints{B, I, F, H, D, A}));
    EXPECT_EQ(ring(g, D), (Ints{C, H, G, I, E, A}));
    EXPECT_EQ(ring(g, E), (Ints{D, I, B, H, F, A}));
    EXPECT_EQ(ring(g, F), (Ints{E, H, C, I, G, A}));
    EXPECT_EQ(ring(g, G), (Ints{F, I, D, H, B, A}));
    EXPECT_EQ(ring(g, H), (Ints{G, D, C, F, E, B}));
    EXPECT_EQ(ring(g, I), (Ints{E, D, G, F, C, B}));
    for (int v = A; v <= I; ++v) EXPECT_EQ(g.records[size_t(v)].kind, tvx::geomdecode::kVertexInterior);
    EXPECT_EQ(g.realCount, 9);
    EXPECT_EQ(g.positionCount, 9);
    // 9 x 6 / 3 triangles: six round A, then four from B, three from C, three from D, one from E
    // (E, H, F) and one from F (F, I, G); G, H and I are never the lowest of a triangle.
    EXPECT_EQ(d.topologies[0].triangleCount, 18);
    EXPECT_EQ(as_vector(d.topologies[0].triangles),
              (Ints{A, C, D, A, D, E, A, E, F, A, F, G, A, G, B, A, B, C, B, G, H, B, H, E, B, E, I,
                    B, I, C, C, I, F, C, F, H, C, H, D, D, H, G, D, G, I, D, I, E, E, H, F, F, I, G}));
    // Corner ids: 3t at the triangle's first vertex, 3t + 1 at its second, 3t + 2 at its third,
    // each in the slot that starts the triangle; all 54 used once.
    EXPECT_EQ(corners(g, A), (Ints{0, 3, 6, 9, 12, 15}));
    EXPECT_EQ(corners(g, B), (Ints{14, 18, 21, 24, 27, 16}));
    EXPECT_EQ(corners(g, C), (Ints{29, 30, 33, 36, 1, 17}));
    EXPECT_EQ(corners(g, D), (Ints{38, 39, 42, 45, 4, 2}));
    EXPECT_EQ(corners(g, E), (Ints{47, 25, 23, 48, 7, 5}));
    EXPECT_EQ(corners(g, F), (Ints{50, 34, 32, 51, 10, 8}));
    EXPECT_EQ(corners(g, G), (Ints{53, 43, 41, 19, 13, 11}));
    EXPECT_EQ(corners(g, H), (Ints{40, 37, 35, 49, 22, 20}));
    EXPECT_EQ(corners(g, I), (Ints{46, 44, 52, 31, 28, 26}));
    // No classes: eighteen triangles, each a polygon of three corners and its -1.
    EXPECT_EQ(d.topologies[0].polygons.size(), 72u);
}

TEST(GeomTopology, BindNamingTheCurrentListWritesNothing) {
    geomtest::Decoded plain = decode_components({tetrahedron()});
    geomtest::Decoded idle = decode_components({tetrahedron_with_idle_bind()});
    ASSERT_EQ(idle.result, kOk);
    for (int v = A; v <= D; ++v) EXPECT_EQ(ring(idle.graphs[0], v), ring(plain.graphs[0], v));
}

TEST(GeomTopology, CopiesShareTheirOriginalsPositionIndex) {
    TopoComponent c = tetrahedron();
    c.copies = {3, 1};  // D is a copy of B
    geomtest::Decoded d = decode_components({c});
    ASSERT_EQ(d.result, kOk);
    const TMeshGraphRecord& g = d.graphs[0];
    EXPECT_EQ(g.records[D].positionIndex, 1);
    EXPECT_EQ(g.copy_of(D), B);
    EXPECT_EQ(g.positionCount, 3);
    EXPECT_EQ(as_vector(d.topologies[0].triangles), (Ints{0, 2, 1, 0, 1, 1, 0, 1, 2, 1, 1, 2}));
}

TEST(GeomTopology, RepeatCountZeroAddsNothing) {
    TopoComponent c = tetrahedron();
    c.commands.insert(c.commands.begin() + 1, TopoCommand::add_repeat(9, 0));
    geomtest::Decoded d = decode_components({c});
    ASSERT_EQ(d.result, kOk);
    EXPECT_EQ(ring(d.graphs[0], A), (Ints{C, D, B}));
}

TEST(GeomTopology, HubVertexAndOnePolygonOfAHundredThousandCornersStayLinear) {
    // Every fan triangle of class 1: rule 4 makes every spoke a diagonal (the rim edges lie on the
    // boundary), so the whole rim is one polygon, emitted from B (slot 1) in the triangles'
    // winding: B, C, then the rim in creation order. Walking it from each of its corners, or
    // examining the hub's ring again for each neighbour, would be quadratic.
    constexpr int32_t kSpokes = 100000;
    TopoComponent c = fan(kSpokes);
    c.classes.assign(kSpokes, 1);
    geomtest::Decoded d = decode_components({c});
    ASSERT_EQ(d.result, kOk);
    const TMeshTopologyType& t = d.topologies[0];
    ASSERT_EQ(t.triangleCount, kSpokes);
    ASSERT_EQ(t.polygons.size(), size_t(kSpokes) + 1);
    EXPECT_EQ(t.polygons.back(), -1);
    for (int32_t k = 0; k < kSpokes; ++k) ASSERT_EQ(t.triangles[size_t(t.polygons[size_t(k)])], k + 1) << k;
}

// ---- refusals ----

struct Refusal {
    const char* label;
    TopoStream stream;
    uint32_t budget = tvx::geomdecode::kMaxVertexRecords;
};

TopoStream one(TopoComponent c) {
    TopoStream s;
    s.components = {std::move(c)};
    return s;
}

TopoComponent with(TopoComponent c, std::initializer_list<TopoCommand> more) {
    c.commands.insert(c.commands.end(), more);
    return c;
}

TopoComponent first_triangle() {
    TopoComponent c;
    c.commands = {TopoCommand::add(3), TopoCommand::add(3), TopoCommand::add(3)};
    return c;
}

std::vector<Refusal> refusals() {
    using T = TopoCommand;
    std::vector<Refusal> r;
    r.push_back({"commands left after the last record", one(with(tetrahedron(), {T::branch(0)}))});
    r.push_back({"ring slots never filled", one(first_triangle())});
    r.push_back({"degree above the record count", one(with(first_triangle(), {T::add(9)}))});
    {
        TopoComponent c;
        c.commands = {T::add_repeat(20, 20)};
        r.push_back({"ring slots above the budget", one(c)});
    }
    {
        TopoComponent c;
        c.commands = {T::add_repeat(3, 1000)};
        r.push_back({"records above the caller's budget", one(c), 100});
    }
    {
        TopoComponent c;
        c.commands = {T::add_repeat(3, 0x7FFFFFFF)};
        r.push_back({"repeat count of 2^31 - 1", one(c)});
    }
    {
        TopoStream s;
        s.components = {tetrahedron(), tetrahedron()};
        r.push_back({"records of all components above the budget", s, 7});
    }
    r.push_back({"BRANCH offset beyond the list's free slots", one(with(first_triangle(), {T::branch(1000)}))});
    r.push_back({"BIND list index past the chain", one(with(first_triangle(), {T::bind(5, 0)}))});
    {
        // The branched mesh up to its BRANCH, then a BIND into the new list with too large an
        // offset.
        TopoComponent c = branched();
        c.commands.resize(7);
        c.commands.push_back(T::bind(1, 1000));
        r.push_back({"BIND offset beyond the list's free slots", one(c)});
    }
    r.push_back({"degree 1", one(with(first_triangle(), {T::add(1)}))});
    for (auto [label, copies] : std::initializer_list<std::pair<const char*, std::vector<uint32_t>>>{
             {"copy of a later vertex", {1, 3}},
             {"copy of itself", {2, 2}},
             {"copy of a vertex that does not exist", {9, 0}},
             {"odd number of copy values", {3}}}) {
        TopoComponent c = tetrahedron();
        c.copies = copies;
        r.push_back({label, one(c)});
    }
    {
        TopoStream s = one(tetrahedron());
        s.component_count = 0xFFFF;
        r.push_back({"component count beyond the bits", s});
    }
    {
        TopoStream s = one(tetrahedron());
        s.command_counts = {0x7FFFFFFF};
        r.push_back({"command count beyond the bits", s});
    }
    {
        TopoComponent c = octahedron();
        c.first_classes = rle_bits({1, 1, 1, 1, 1, 1, 1, 1});
        c.second_classes = rle_bits({1});
        r.push_back({"second class array short", one(c)});
    }
    {
        TopoComponent c = octahedron();
        c.classes = {2, 2, 2, 2, 2, 2, 2, 2};
        r.push_back({"hints run out", one(c)});
    }
    {
        TopoComponent c = octahedron();
        c.classes = {2};
        r.push_back({"corner ids outside the class array", one(c)});
    }
    {
        TopoComponent c = octahedron();
        RleBits huge;
        huge.runs = {{BitRun::Ones, 1, {}}};
        huge.length = 0x7FFFFFFF;
        c.hint_array = huge;
        r.push_back({"hint array longer than the ring budget", one(c)});
    }
    return r;
}

class GeomTopologyRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(GeomTopologyRefusal, AnswersFourWithLittleMemory) {
    const Refusal& c = GetParam();
    geomtest::Decoded d = geomtest::decode_stream(connectivity_stream(c.stream), c.budget);
    EXPECT_EQ(d.result, kBad);
    EXPECT_TRUE(d.topologies.empty());
    EXPECT_TRUE(d.graphs.empty());
    EXPECT_LT(d.bytes, 64u * 1024u);
}

INSTANTIATE_TEST_SUITE_P(Streams, GeomTopologyRefusal, ::testing::ValuesIn(refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

}  // namespace
