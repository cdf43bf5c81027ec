// The connectivity and edge-flag stages on graphs that do not close up into a surface: rings that
// name a vertex twice, rings that name their own vertex, and triangle walks that find more than
// the corners allow or a far slot that is not there. Hand-worked cases first, then a sweep of
// small hostile command lists checked against what must hold whatever the input.
#include "tests/geomdecode/GeomDecodeHarness.h"

#include "support/geomdecode/TopologyFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <random>
#include <set>
#include <string>

namespace {

using geomtest::as_vector;
using geomtest::corners;
using geomtest::decode_components;
using geomtest::ring;
using Ints = std::vector<int32_t>;
using namespace tvxtest;
using T = TopoCommand;

constexpr int32_t kOk = 0;
constexpr int32_t kBad = 4;
const char* const kTriangleStage = "topology3 (build topology)";
const char* const kFlagStage = "topology5 (quads/polys)";

enum { A, B, C, D };

TopoComponent of(std::initializer_list<TopoCommand> commands, std::vector<uint8_t> classes = {},
                 std::vector<uint8_t> hints = {}) {
    TopoComponent c;
    c.commands = commands;
    c.classes = std::move(classes);
    c.hints = std::move(hints);
    return c;
}

// Degrees 4, 2, 4, 2. A starts alone (its slots 0 and 3 name A), B and C close the first triangle,
// so A = [C, _, _, B], B = [A, C], C = [B, _, _, A], list A B C with focus A. D goes in between C
// and A: D = [C, A], A's slot 1 and C's slot 2 take D, and D is full. The cut-off reaches B (full)
// and cuts it: A's slot 2 takes C and C's slot 1 takes A; the list A C D is then full and ends.
// A and C are joined twice, on both sides of B and of D.
TopoComponent doubled_edge() { return of({T::add(4), T::add(2), T::add(4), T::add(2)}); }

// Where a ring names a vertex twice, the far slot of an edge is the first slot of the far ring
// that names this vertex, and a triangle's corners go to the first slot of p's ring naming q and
// of q's ring naming v (later triangles overwrite earlier ones).
TEST(GeomRareRings, RingNamingAVertexTwiceTakesTheFirstSlotThatNamesIt) {
    geomtest::Decoded d = decode_components({doubled_edge()});
    ASSERT_EQ(d.result, kOk);
    TMeshGraphRecord& g = d.graphs[0];
    EXPECT_EQ(ring(g, A), (Ints{C, D, C, B}));
    EXPECT_EQ(ring(g, B), (Ints{A, C}));
    EXPECT_EQ(ring(g, C), (Ints{B, A, D, A}));
    EXPECT_EQ(ring(g, D), (Ints{C, A}));
    EXPECT_FALSE(g.distinctRings);
    for (int v = A; v <= D; ++v) EXPECT_EQ(g.records[size_t(v)].kind, tvx::geomdecode::kVertexInterior);
    // A's slots 0 and 2 both lead to C's slot 1 (the first A there), C's slots 1 and 3 to A's
    // slot 0; the single edges pair up as usual.
    const std::vector<Ints> mates = {{1, 1, 1, 0}, {3, 0}, {1, 0, 0, 0}, {2, 1}};
    for (int v = A; v <= D; ++v)
        for (int k = 0; k < int(mates[size_t(v)].size()); ++k)
            EXPECT_EQ(g.mate(g.records[size_t(v)], k), mates[size_t(v)][size_t(k)]) << v << " " << k;
    // Every triangle has A as its lowest vertex: (A, C, D), (A, D, C), (A, C, B), (A, B, C), from
    // A's slots 0 to 3; 4 + 2 + 4 + 2 corners allow four.
    ASSERT_EQ(d.topologies[0].triangleCount, 4);
    EXPECT_EQ(as_vector(d.topologies[0].triangles), (Ints{A, C, D, A, D, C, A, C, B, A, B, C}));
    // t0: C's first D is slot 2 (1), D's first A slot 1 (2). t1: D's first C slot 0 (4), C's
    // first A slot 1 (5). t2: C's first B slot 0 (7), B's A slot 0 (8). t3: B's C slot 1 (10),
    // C's first A slot 1 again (11, in place of 5); C's slot 3 keeps none.
    EXPECT_EQ(corners(g, A), (Ints{0, 3, 6, 9}));
    EXPECT_EQ(corners(g, B), (Ints{8, 10}));
    EXPECT_EQ(corners(g, C), (Ints{7, 11, 1, -1}));
    EXPECT_EQ(corners(g, D), (Ints{4, 2}));
    EXPECT_EQ(g.largestRealCorner, 11);
    // No classes: every flag a polygon edge. The walks enter a slot once each: from A's slot 0
    // round C (slot 1, id 11), D (slot 0, id 4), back to A (slot 1, id 3); from A's slot 1 round
    // D (slot 1), C (slot 2), A (slot 0); A's slot 2 enters C's slot 1 again and yields nothing,
    // as does A's slot 3 (B, C's slot 0, then A's slot 0 again), and B's and C's walks.
    EXPECT_EQ(as_vector(d.topologies[0].polygons), (Ints{3, 4, 11, -1, 0, 1, 2, -1}));
}

// Degrees 3, 4, 7, 5, 6, 2, 3 (A to G). A alone, then B and C close the first triangle; D fills A
// (A is cut, joining D and B); E fills B (B is cut, joining E and C); F (degree 2) goes in
// between E and C and is cut at once, joining C's slot 3 and E's slot 2 a second time; G fills
// C (C is cut, joining G and D) and the list G D E ends full:
//   A = [C, D, B], B = [A, D, E, C], C = [B, E, F, E, G, D, A], D = [C, G, E, B, A],
//   E = [D, G, C, F, C, B], F = [E, C], G = [E, D, C].
// The triangles, from their lowest vertex: (A C D), (A D B), (A B C) from A; (B D E), (B E C) from
// B; (C E F), (C F E), (C E G), (C G D) from C; (D G E) from D.
TEST(GeomRareRings, CornerGoesToTheFirstSlotEvenWhereTheEdgeBesideNamesAnother) {
    enum { Av, Bv, Cv, Dv, Ev, Fv, Gv };
    geomtest::Decoded d = decode_components(
        {of({T::add(3), T::add(4), T::add(7), T::add(5), T::add(6), T::add(2), T::add(3)})});
    ASSERT_EQ(d.result, kOk);
    TMeshGraphRecord& g = d.graphs[0];
    EXPECT_EQ(ring(g, Cv), (Ints{Bv, Ev, Fv, Ev, Gv, Dv, Av}));
    EXPECT_EQ(ring(g, Ev), (Ints{Dv, Gv, Cv, Fv, Cv, Bv}));
    EXPECT_FALSE(g.distinctRings);
    EXPECT_EQ(as_vector(d.topologies[0].triangles),
              (Ints{Av, Cv, Dv, Av, Dv, Bv, Av, Bv, Cv, Bv, Dv, Ev, Bv, Ev, Cv, Cv, Ev, Fv, Cv, Fv, Ev, Cv, Ev, Gv,
                    Cv, Gv, Dv, Dv, Gv, Ev}));
    // Triangle t puts 3t at its first vertex's slot, 3t + 1 at the first slot of the second's
    // ring naming the third, 3t + 2 at the first slot of the third's ring naming the first. For
    // t4 (B, E, C), E's slot 4 (C, with B after it) is the slot beside B's far slot in E (5), but
    // the first slot naming C is 2: id 13 goes there, and t6 (C, F, E) puts 20 there after it.
    // E's slot 4 keeps none.
    EXPECT_EQ(corners(g, Av), (Ints{0, 3, 6}));
    EXPECT_EQ(corners(g, Bv), (Ints{5, 9, 12, 7}));
    EXPECT_EQ(corners(g, Cv), (Ints{14, 15, 18, 21, 24, 1, 8}));
    EXPECT_EQ(corners(g, Dv), (Ints{26, 27, 10, 4, 2}));
    EXPECT_EQ(corners(g, Ev), (Ints{29, 22, 20, 16, -1, 11}));
    EXPECT_EQ(corners(g, Fv), (Ints{19, 17}));
    EXPECT_EQ(corners(g, Gv), (Ints{28, 25, 23}));
}

// A2 A2 A2 make a triangle of degree-2 vertices: A = [C, B], B = [A, C], C = [B, A], two
// triangles back to back. The BIND names the current list: its cut-off ends the full list. The
// SINK then starts a second part alone, its ring [S, S] naming itself twice, so the rings are not
// distinct and the edge flags take whole passes over each ring.
TEST(GeomRareRings, DummyNamingItselfSendsTheEdgeFlagsThroughWholePasses) {
    const int32_t S = 3;
    geomtest::Decoded d = decode_components(
        {of({T::add(2), T::add(2), T::add(2), T::bind(0, 0), T::sink(2)}, {2, 3}, {1, 1, 1, 0, 0, 0})});
    ASSERT_EQ(d.result, kOk);
    TMeshGraphRecord& g = d.graphs[0];
    EXPECT_EQ(ring(g, A), (Ints{C, B}));
    EXPECT_EQ(ring(g, B), (Ints{A, C}));
    EXPECT_EQ(ring(g, C), (Ints{B, A}));
    EXPECT_EQ(ring(g, S), (Ints{S, S}));
    EXPECT_FALSE(g.distinctRings);
    EXPECT_EQ(g.realCount, 3);
    EXPECT_EQ(g.records[S].kind, tvx::geomdecode::kVertexDummy);
    // No real ring names the dummy: A, B and C are interior.
    for (int v = A; v <= C; ++v) EXPECT_EQ(g.records[size_t(v)].kind, tvx::geomdecode::kVertexInterior);
    EXPECT_EQ(g.mate(g.records[S], 0), 0);
    EXPECT_EQ(g.mate(g.records[S], 1), 0);
    // t0 = (A, C, B) from A's slot 0, t1 = (A, B, C) from slot 1.
    EXPECT_EQ(as_vector(d.topologies[0].triangles), (Ints{A, C, B, A, B, C}));
    EXPECT_EQ(corners(g, A), (Ints{0, 3}));
    EXPECT_EQ(corners(g, B), (Ints{2, 4}));
    EXPECT_EQ(corners(g, C), (Ints{1, 5}));
    EXPECT_EQ(corners(g, S), (Ints{-1, -1}));
    // Every edge lies beside t1, which stands alone: the first rule makes all three polygon
    // edges at once, and no hint is read. The dummy's edges are diagonals.
    for (int v = A; v <= C; ++v) EXPECT_EQ(geomtest::flags(g, v), (Ints{1, 1})) << v;
    EXPECT_EQ(geomtest::flags(g, S), (Ints{0, 0}));
    // From A's slot 0 round C (id 5), B (id 4), A (id 3): t1; from slot 1 round B (2), C (1), A
    // (0): t0. B's walk to C enters C's slot 0 again.
    EXPECT_EQ(as_vector(d.topologies[0].polygons), (Ints{3, 4, 5, -1, 0, 1, 2, -1}));
}

// BRANCH and BIND among the first three commands are passed over, so A (degree 6) starts alone
// and names itself in its slots 0 and 5. The dummy X (degree 6) and B (5) fill A's slots 1 and 4,
// then 2; C (4) fills A's slot 3, and the cut of A joins C and X. The dummy Y (4) goes in between
// C and X, C is cut (joining B and Y), then E (3) fills X and Y and the cut of X joins E and B;
// the list B Y E is then full and ends:
//   A = [A, X, B, C, X, A], B = [X, E, Y, C, A], C = [B, Y, X, A], E = [Y, B, X],
//   Y = [C, B, E, X], X = [A, C, Y, E, B, A] (records: A B C E real, then Y and X).
// Every real vertex names a dummy. A's slots that name A lie beside X, so they start decided as
// polygon edges, like every other edge between real vertices here; the edge flags need neither
// the one triangle's class nor a hint. The polygon walk along A's slot 0 comes straight back to A
// and closes on a slot without a corner id: the stream is refused there.
TEST(GeomRareRings, RealVertexNamingItselfGetsItsFlagsAndIsRefusedByThePolygonWalk) {
    enum { Av, Bv, Cv, Ev, Yv, Xv };
    TopoComponent c = of({T::branch(1), T::bind(0, 1), T::add(6), T::sink(6), T::add(5), T::add(4), T::sink(4),
                          T::add(3)},
                         {1});
    TopoStream s;
    s.components = {c};
    const Bytes stream = connectivity_stream(s);
    tvx::geomdecode::DecodeContext ctx;
    BinaryChunk chunk;
    ASSERT_TRUE(appendToChunk(chunk, stream.data(), uint32_t(stream.size())));
    tvx::geomdecode::GeomVector<TopologyRecord> records;
    ASSERT_TRUE(decompressTopology(ctx, chunk, tvx::geomdecode::kMaxVertexRecords, records));
    ASSERT_EQ(records.size(), 1u);
    TMeshGraphRecord g;
    TMeshTopologyType t;
    ASSERT_TRUE(decodeTopology(ctx, records[0], g));
    ASSERT_TRUE(decodeCopyGroups(ctx, records[0], g));
    EXPECT_EQ(ring(g, Av), (Ints{Av, Xv, Bv, Cv, Xv, Av}));
    EXPECT_EQ(ring(g, Bv), (Ints{Xv, Ev, Yv, Cv, Av}));
    EXPECT_EQ(ring(g, Cv), (Ints{Bv, Yv, Xv, Av}));
    EXPECT_EQ(ring(g, Ev), (Ints{Yv, Bv, Xv}));
    EXPECT_EQ(ring(g, Yv), (Ints{Cv, Bv, Ev, Xv}));
    EXPECT_EQ(ring(g, Xv), (Ints{Av, Cv, Yv, Ev, Bv, Av}));
    EXPECT_FALSE(g.distinctRings);
    for (int v = Av; v <= Ev; ++v) EXPECT_EQ(g.records[size_t(v)].kind, tvx::geomdecode::kVertexBoundary) << v;
    // Both of A's slots that name A have A's slot 0 as their far slot, the first that names A.
    EXPECT_EQ(g.mate(g.records[Av], 0), 0);
    EXPECT_EQ(g.mate(g.records[Av], 5), 0);
    // 4 + 3 + 2 + 1 corners allow three triangles; only (A, B, C), from A's slot 2, exists.
    ASSERT_TRUE(buildTMeshTopology(ctx, g, t));
    EXPECT_EQ(as_vector(t.triangles), (Ints{Av, Bv, Cv}));
    EXPECT_EQ(corners(g, Av), (Ints{-1, -1, 0, -1, -1, -1}));
    EXPECT_EQ(corners(g, Bv), (Ints{-1, -1, -1, 1, -1}));
    EXPECT_EQ(corners(g, Cv), (Ints{-1, -1, -1, 2}));
    ASSERT_TRUE(decodeEdgeFlagHint(ctx, records[0], g));
    EXPECT_EQ(geomtest::flags(g, Av), (Ints{1, 0, 1, 1, 0, 1}));
    EXPECT_EQ(geomtest::flags(g, Bv), (Ints{0, 1, 0, 1, 1}));
    EXPECT_EQ(geomtest::flags(g, Cv), (Ints{1, 0, 0, 1}));
    EXPECT_EQ(geomtest::flags(g, Ev), (Ints{0, 1, 0}));
    EXPECT_EQ(geomtest::flags(g, Yv), (Ints{0, 0, 0, 0}));
    EXPECT_EQ(geomtest::flags(g, Xv), (Ints{0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(buildTMeshFacetBinding(ctx, g, t));
    EXPECT_EQ(ctx.result(), kBad);
}

struct RareRefusal {
    const char* label;
    TopoComponent component;
    const char* stage;
};

std::vector<RareRefusal> rare_refusals() {
    std::vector<RareRefusal> r;
    // The BRANCH among the first three commands is passed over, so the first part starts with A
    // and B alone: A = [B, S, B], B = [A, S, A] once the dummy S (degree 2) fills them and the
    // list of three full entries ends. Only A's slot 2 (B, then B at slot 0) has two real
    // vertices after A: the triangle (A, B, B), where 1 + 1 corners allow none.
    r.push_back({"more triangles than the corners allow", of({T::branch(2), T::add(3), T::add(3), T::sink(2)}),
                 kTriangleStage});
    // The same, then a second part of a lone degree-2 vertex E = [E, E]: 1 + 1 + 2 corners allow
    // one triangle, and (A, B, B) needs the slot of B's ring that names B, which is none.
    r.push_back({"triangle whose far slot is not there",
                 of({T::branch(2), T::add(3), T::add(3), T::sink(2), T::add(2)}), kTriangleStage});
    // The doubled edge with classes: C's slot 3 keeps no corner id (see above), and no other ring
    // names it as a far slot, so C's own pass meets it undecided and finds no class beside it.
    r.push_back({"ring naming a vertex twice leaves a slot without a corner",
                 of({T::add(4), T::add(2), T::add(4), T::add(2)}, {2, 2, 2, 2}, {1, 0, 1, 0, 1, 0, 1, 0}),
                 kFlagStage});
    return r;
}

void PrintTo(const RareRefusal& r, std::ostream* os) { *os << r.label; }

class GeomRareRefusal : public ::testing::TestWithParam<RareRefusal> {};

TEST_P(GeomRareRefusal, AnswersFourAtItsStage) {
    const RareRefusal& c = GetParam();
    geomtest::Decoded d = decode_components({c.component});
    EXPECT_EQ(d.result, kBad);
    EXPECT_EQ(d.stage, c.stage);
    EXPECT_TRUE(d.topologies.empty());
    EXPECT_TRUE(d.graphs.empty());
}

INSTANTIATE_TEST_SUITE_P(Streams, GeomRareRefusal, ::testing::ValuesIn(rare_refusals()),
                         [](const ::testing::TestParamInfo<RareRefusal>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// ---- the sweep ----

// The first slot of u's ring that names v, or -1.
int32_t first_slot(const TMeshGraphRecord& g, int32_t u, int32_t v) {
    const Ints r = ring(g, u);
    const auto at = std::find(r.begin(), r.end(), v);
    return at == r.end() ? -1 : int32_t(at - r.begin());
}

// What the corner ids must be: triangle t (v, ring k, ring k + 1) from its lowest vertex, in
// creation order; 3t at v's slot k, 3t + 1 at the first slot of p's ring naming q, 3t + 2 at the
// first slot of q's ring naming v, each write replacing what was there.
std::vector<Ints> expected_corners(const TMeshGraphRecord& g, Ints& triangles) {
    std::vector<Ints> ids(g.records.size());
    for (size_t s = 0; s < g.records.size(); ++s) ids[s].assign(size_t(g.records[s].degree), -1);
    int32_t t = 0;
    for (int32_t v = 0; v < g.realCount; ++v) {
        const Ints r = ring(g, v);
        for (size_t k = 0; k < r.size(); ++k) {
            const int32_t p = r[k], q = r[(k + 1) % r.size()];
            if (p <= v || q <= v || p >= g.realCount || q >= g.realCount) continue;
            for (int32_t x : {v, p, q}) triangles.push_back(g.records[size_t(x)].positionIndex);
            ids[size_t(v)][k] = 3 * t;
            ids[size_t(p)][size_t(first_slot(g, p, q))] = 3 * t + 1;
            ids[size_t(q)][size_t(first_slot(g, q, v))] = 3 * t + 2;
            ++t;
        }
    }
    return ids;
}

struct Reach {
    int decoded = 0, repeated = 0, repeatedWithClasses = 0, selfNamed = 0, triangleRefusals = 0,
        flagRefusals = 0;
};

void check_decoded(geomtest::Decoded& d, const TopoComponent& c, Reach& reach) {
    TMeshGraphRecord& g = d.graphs[0];
    const TMeshTopologyType& t = d.topologies[0];
    const int32_t n = int32_t(g.records.size());
    ++reach.decoded;
    bool distinct = true, selfNamed = false;
    for (int32_t v = 0; v < n; ++v) {
        const vertexType& rec = g.records[size_t(v)];
        const Ints r = ring(g, v);
        distinct &= std::set<int32_t>(r.begin(), r.end()).size() == r.size();
        selfNamed |= std::count(r.begin(), r.end(), v) > 0;
        // The kind: a real vertex is a boundary vertex exactly when its ring names a dummy.
        const bool dummyNear = std::any_of(r.begin(), r.end(), [&](int32_t u) { return u >= g.realCount; });
        const uint8_t kind = v >= g.realCount ? tvx::geomdecode::kVertexDummy
                             : dummyNear       ? tvx::geomdecode::kVertexBoundary
                                               : tvx::geomdecode::kVertexInterior;
        ASSERT_EQ(rec.kind, kind) << v;
        for (int32_t k = 0; k < rec.degree; ++k) {
            const int32_t u = r[size_t(k)];
            ASSERT_TRUE(u >= 0 && u < n);
            // The far slot names this vertex, and is the first that does.
            const int32_t m = g.mate(rec, k);
            ASSERT_EQ(m, first_slot(g, u, v)) << v << " " << k;
        }
    }
    ASSERT_EQ(g.distinctRings, distinct);
    if (distinct) {
        // With distinct rings each edge's two slots name each other.
        for (int32_t v = 0; v < n; ++v)
            for (int32_t k = 0; k < g.records[size_t(v)].degree; ++k) {
                const int32_t u = g.neighbour(g.records[size_t(v)], k), m = g.mate(g.records[size_t(v)], k);
                if (m >= 0) { ASSERT_EQ(g.mate(g.records[size_t(u)], m), k) << v << " " << k; }
            }
    }
    reach.repeated += !distinct;
    reach.repeatedWithClasses += !distinct && !c.classes.empty();
    reach.selfNamed += selfNamed;

    // Triangles and corner ids by the rule; on distinct rings every id sits once, in the slot
    // that starts its triangle at that vertex.
    Ints triangles;
    const std::vector<Ints> ids = expected_corners(g, triangles);
    ASSERT_EQ(as_vector(t.triangles), triangles);
    ASSERT_EQ(t.triangleCount * 3, int32_t(triangles.size()));
    ASSERT_EQ(g.largestRealCorner, int64_t(3) * t.triangleCount - 1);
    std::vector<int> used(size_t(3 * t.triangleCount), 0);
    for (int32_t v = 0; v < n; ++v) {
        ASSERT_EQ(corners(g, v), ids[size_t(v)]) << v;
        for (int32_t id : ids[size_t(v)])
            if (id >= 0) ++used[size_t(id)];
    }
    if (distinct) { EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](int u) { return u == 1; })); }

    // Edge flags: all decided; edges to a dummy and a dummy's own are diagonals; with no classes
    // every edge between real vertices is a polygon edge; with distinct rings both ends agree.
    for (int32_t v = 0; v < n; ++v) {
        const Ints r = ring(g, v), f = geomtest::flags(g, v);
        for (size_t k = 0; k < r.size(); ++k) {
            ASSERT_TRUE(f[k] == 0 || f[k] == 1) << v << " " << k;
            const bool real = v < g.realCount && r[k] < g.realCount;
            if (!real) { ASSERT_EQ(f[k], 0) << v << " " << k; }
            if (real && c.classes.empty()) { ASSERT_EQ(f[k], 1) << v << " " << k; }
            const int32_t m = g.mate(g.records[size_t(v)], int64_t(k));
            if (distinct && m >= 0) { ASSERT_EQ(geomtest::flags(g, r[k])[size_t(m)], f[k]) << v << " " << k; }
        }
    }

    // Polygons: corner ids of real vertices, each group closed by -1, at most four entries per
    // triangle, each group starting at its lowest vertex.
    ASSERT_LE(t.polygons.size(), size_t(4 * t.triangleCount));
    ASSERT_TRUE(t.polygons.empty() || t.polygons.back() == -1);
    Ints group;
    for (int32_t id : t.polygons) {
        if (id >= 0) {
            ASSERT_LT(id, 3 * t.triangleCount);
            group.push_back(t.triangles[size_t(id)]);
            continue;
        }
        ASSERT_FALSE(group.empty());
        EXPECT_EQ(group.front(), *std::min_element(group.begin(), group.end()));
        group.clear();
    }
}

TopoCommand random_command(std::mt19937& rng) {
    const uint32_t r = rng() % 10;
    const int32_t degree = 2 + int32_t(rng() % 6);
    if (r < 6) return T::add(degree);
    if (r < 7) return T::sink(degree);
    if (r < 9) return T::branch(rng() % 7);
    return T::bind(rng() % 3, rng() % 7);
}

// One edit of a command list: a degree one up or down, an ADD made a SINK or back, an offset one
// up or down, a command inserted or removed.
void mutate(std::mt19937& rng, std::vector<TopoCommand>& commands) {
    const size_t at = rng() % (commands.size() + 1);
    const uint32_t what = rng() % 5;
    if (what == 0 || at == commands.size()) {
        commands.insert(commands.begin() + ptrdiff_t(at), random_command(rng));
        return;
    }
    TopoCommand& c = commands[at];
    const bool vertex = c.value > 1 || c.value < 0;
    const int32_t step = rng() % 2 ? 1 : -1;
    if (what == 1 && commands.size() > 1) {
        commands.erase(commands.begin() + ptrdiff_t(at));
    } else if (what == 2 && vertex) {
        c.value = -c.value;  // ADD of degree d (2d) to SINK of degree 2d, and back
        if (c.value > 0) c.value &= ~1;
    } else if (vertex && c.value > 0) {
        c.value = std::max(4, c.value + 2 * step);
    } else if (vertex) {
        c.value = std::min(-2, c.value - step);
    } else {
        c.offset = uint32_t(std::max(0, int32_t(c.offset) + step));
    }
}

// A hub of up to a few hundred spokes: the triangles round a hub are found in runs of its ring
// (a triangle at the end of one run reaches into the next, and the last one round to the first),
// and every rule above holds whatever the hub's degree.
TEST(GeomRareRings, WideHubsKeepEveryRule) {
    for (int32_t spokes : {63, 64, 65, 127, 128, 129, 200}) {
        SCOPED_TRACE(::testing::Message() << spokes << " spokes");
        const TopoComponent c = fan(spokes);
        geomtest::Decoded d = decode_components({c});
        ASSERT_EQ(d.result, kOk);
        // One triangle per spoke: the sink closes the rim with a dummy, whose triangles are none.
        EXPECT_EQ(d.topologies[0].triangleCount, spokes);
        Reach reach;
        check_decoded(d, c, reach);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A hub created after one of its neighbours, which sits at ring slot 64: the triangle on slot 63
// of the hub's ring reaches into the second run of 64 slots, and belongs to that earlier
// neighbour, not to the hub. A bipyramid, built as a graph by hand: rim r0 .. r65 round the hub H
// (its ring r0, r1, ...) and the far apex (its ring r65, r64, ...), each rim vertex with ring
// r(k+1), H, r(k-1), far apex. Creation order: r64, H, r0 .. r63, r65, the far apex. Each of the
// 132 faces is found once, from its earliest vertex, turned to start there.
TEST(GeomRareRings, HubRunsReachIntoTheNextRunForTheLastTriangle) {
    constexpr int32_t kRim = 66;
    const auto rim = [](int32_t k) {
        k = (k + kRim) % kRim;
        return k == 64 ? 0 : k == 65 ? 66 : k + 2;
    };
    constexpr int32_t kHub = 1, kApex = 67;
    std::vector<Ints> rings(68);
    for (int32_t k = 0; k < kRim; ++k) {
        rings[size_t(kHub)].push_back(rim(k));
        rings[size_t(kApex)].push_back(rim(kRim - 1 - k));
        rings[size_t(rim(k))] = {rim(k + 1), kHub, rim(k - 1), kApex};
    }
    ASSERT_EQ(rings[size_t(kHub)][64], 0);  // the earlier neighbour opens the hub's second run
    TMeshGraphRecord g;
    for (size_t slot = 0; slot < rings.size(); ++slot) {
        vertexType v;
        v.positionIndex = int32_t(slot);
        v.degree = int32_t(rings[slot].size());
        v.ring = uint32_t(g.ring.size());
        g.ring.insert(g.ring.end(), rings[slot].begin(), rings[slot].end());
        g.records.push_back(v);
    }
    g.realCount = int32_t(rings.size());
    g.positionCount = g.realCount;

    tvx::geomdecode::DecodeContext ctx;
    TMeshTopologyType t;
    ASSERT_TRUE(buildTMeshTopology(ctx, g, t));
    ASSERT_EQ(t.triangleCount, 2 * kRim);
    // Each face turned to start at its lowest slot, keeping its direction.
    const auto turned = [](Ints f) {
        std::rotate(f.begin(), std::min_element(f.begin(), f.end()), f.end());
        return f;
    };
    std::vector<Ints> expected, found;
    for (int32_t k = 0; k < kRim; ++k) {
        expected.push_back(turned({kHub, rim(k), rim(k + 1)}));
        expected.push_back(turned({kApex, rim(k + 1), rim(k)}));
    }
    for (size_t i = 0; i + 2 < t.triangles.size(); i += 3)
        found.push_back({t.triangles[i], t.triangles[i + 1], t.triangles[i + 2]});
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    // A closed surface: every ring slot holds a corner, each corner id once.
    Ints ids(g.cornerIds.begin(), g.cornerIds.end()), all(g.ring.size());
    std::sort(ids.begin(), ids.end());
    for (size_t i = 0; i < all.size(); ++i) all[i] = int32_t(i);
    EXPECT_EQ(ids, all);
}

// Command lists from the hand-worked meshes (and the two degenerate ones above) after one to four
// random edits, and random lists of degrees 2 to 7 with SINKs, BRANCHes and BINDs anywhere (the
// first three commands too); those that decode are decoded again with random classes and hints
// on half the tries. A decoded graph meets every rule above; a refused one answers 4 and keeps
// nothing.
TEST(GeomRareRings, SmallHostileCommandListsKeepEveryRuleOrAnswerFour) {
    const std::vector<TopoComponent> bases = {
        tetrahedron(), octahedron(), sink_fan(), open_quad(), two_tetrahedra(), branched(), torus(),
        tetrahedron_with_idle_bind(), fan(6), fan(18), doubled_edge(),
        of({T::add(2), T::add(2), T::add(2), T::bind(0, 0), T::sink(2)})};
    std::mt19937 rng(20261216);
    Reach reach;
    for (int list = 0; list < 60000; ++list) {
        TopoComponent c;
        if (list % 4 == 3) {
            const int length = 3 + int(rng() % 10);
            for (int i = 0; i < length; ++i) c.commands.push_back(random_command(rng));
        } else {
            c.commands = bases[rng() % bases.size()].commands;
            for (uint32_t edits = 1 + rng() % 4; edits > 0; --edits) mutate(rng, c.commands);
        }
        geomtest::Decoded d = decode_components({c});
        if (d.result == kOk && d.topologies[0].triangleCount > 0 && rng() % 2) {
            for (int32_t i = 0; i < d.topologies[0].triangleCount; ++i) c.classes.push_back(uint8_t(1 + rng() % 3));
            for (int32_t i = 0; i < 3 * d.topologies[0].triangleCount; ++i) c.hints.push_back(uint8_t(rng() % 2));
            d = decode_components({c});
        }
        SCOPED_TRACE(::testing::Message() << "list " << list);
        if (d.result != kOk) {
            ASSERT_EQ(d.result, kBad);
            ASSERT_TRUE(d.topologies.empty());
            ASSERT_TRUE(d.graphs.empty());
            reach.triangleRefusals += d.stage == kTriangleStage;
            reach.flagRefusals += d.stage == kFlagStage;
            continue;
        }
        check_decoded(d, c, reach);
        if (::testing::Test::HasFatalFailure()) return;
    }
    // The sweep reaches what it is for.
    EXPECT_GT(reach.decoded, 1000);
    EXPECT_GT(reach.repeated, 0);
    EXPECT_GT(reach.repeatedWithClasses, 0);
    EXPECT_GT(reach.selfNamed, 0);
    EXPECT_GT(reach.triangleRefusals, 0);
    EXPECT_GT(reach.flagRefusals, 0);
}

}  // namespace
