// The connectivity decoder over random valid meshes from the constrained generator: the rings
// the generator's own model built, the invariants of the triangles and corner ids, and the
// polygons of the generator's chosen partition.
#include "tests/geomdecode/GeomDecodeHarness.h"

#include "support/geomdecode/TopologyGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using Ints = std::vector<int32_t>;

struct Shape {
    const char* name;
    tvxtest::GeneratorOptions options;
};

class GeomGeneratedTopology : public ::testing::TestWithParam<Shape> {};

// Polygons as vertex cycles, compared as a sorted list.
std::vector<Ints> sorted(std::vector<Ints> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_P(GeomGeneratedTopology, DecodesTheModelsGraphTrianglesAndPolygons) {
    int decoded = 0;
    size_t hints = 0, largest = 0, sinks = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        const std::optional<tvxtest::GeneratedMesh> m = tvxtest::generate_mesh(seed, GetParam().options);
        if (!m) continue;
        geomtest::Decoded d = geomtest::decode_components({m->component});
        ASSERT_EQ(d.result, 0);
        ++decoded;
        hints += m->component.hints.size();
        for (const auto& p : m->polygons) largest = std::max(largest, p.size());
        sinks += size_t(std::count(m->dummy.begin(), m->dummy.end(), true));
        TMeshGraphRecord& g = d.graphs[0];
        const TMeshTopologyType& t = d.topologies[0];
        ASSERT_EQ(g.records.size(), m->rings.size());
        EXPECT_EQ(g.realCount, m->real_count);
        for (size_t s = 0; s < m->rings.size(); ++s) ASSERT_EQ(geomtest::ring(g, int32_t(s)), m->rings[s]) << s;
        // Each ring slot knows where its neighbour's ring holds the vertex back.
        EXPECT_TRUE(g.distinctRings);
        for (size_t s = 0; s < m->rings.size(); ++s)
            for (size_t k = 0; k < m->rings[s].size(); ++k) {
                const Ints& far = m->rings[size_t(m->rings[s][k])];
                const auto back = std::find(far.begin(), far.end(), int32_t(s));
                ASSERT_NE(back, far.end());
                ASSERT_EQ(g.mate(g.records[s], int64_t(k)), int32_t(back - far.begin())) << s << " " << k;
            }

        // Every triangle once, from its lowest-order vertex; every edge in at most two.
        ASSERT_EQ(size_t(t.triangleCount), m->triangles.size());
        std::map<std::pair<int32_t, int32_t>, int> edgeUse;
        std::set<std::array<int32_t, 3>> seen;
        for (int32_t i = 0; i < t.triangleCount; ++i) {
            const std::array<int32_t, 3> tri = {t.triangles[size_t(3 * i)], t.triangles[size_t(3 * i + 1)],
                                                t.triangles[size_t(3 * i + 2)]};
            EXPECT_EQ(tri, m->triangles[size_t(i)]);
            EXPECT_LT(tri[0], tri[1]);
            EXPECT_LT(tri[0], tri[2]);
            std::array<int32_t, 3> key = tri;
            std::sort(key.begin(), key.end());
            EXPECT_TRUE(seen.insert(key).second);
            for (int e = 0; e < 3; ++e)
                ++edgeUse[{std::min(tri[size_t(e)], tri[size_t((e + 1) % 3)]),
                           std::max(tri[size_t(e)], tri[size_t((e + 1) % 3)])}];
        }
        for (const auto& [edge, uses] : edgeUse) EXPECT_LE(uses, 2);
        // Every corner id used once, at the vertex it names.
        std::vector<int> used(size_t(3 * t.triangleCount), 0);
        for (int32_t s = 0; s < g.realCount; ++s)
            for (int32_t c : geomtest::corners(g, s)) {
                if (c < 0) continue;
                ASSERT_LT(c, 3 * t.triangleCount);
                ++used[size_t(c)];
                EXPECT_EQ(t.triangles[size_t(c)], s);
            }
        EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](int u) { return u == 1; }));

        // The polygons: corner ids to vertices, each cycle starting at its lowest vertex.
        std::vector<Ints> polygons;
        Ints current;
        for (int32_t c : t.polygons) {
            if (c < 0) {
                polygons.push_back(current);
                current.clear();
            } else {
                current.push_back(t.triangles[size_t(c)]);
            }
        }
        EXPECT_TRUE(current.empty());
        for (const Ints& p : polygons) EXPECT_EQ(p.front(), *std::min_element(p.begin(), p.end()));
        std::vector<Ints> expected;
        for (Ints p : m->polygons) {
            std::rotate(p.begin(), std::min_element(p.begin(), p.end()), p.end());
            expected.push_back(p);
        }
        EXPECT_EQ(sorted(polygons), sorted(expected));
    }
    EXPECT_GE(decoded, 30);
    // The shapes reach what they are for: hints, polygons beyond triangles, dummies.
    const tvxtest::GeneratorOptions& o = GetParam().options;
    if (o.merge_chance > 0) {
        EXPECT_GT(hints, 0u);
        EXPECT_GT(largest, 4u);
    }
    if (o.sink_chance > 0) {
        EXPECT_GT(sinks, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, GeomGeneratedTopology,
    ::testing::Values(Shape{"Triangles", {60, 0.3, 0.0, 0.0}}, Shape{"Polygons", {120, 0.3, 0.0, 0.6}},
                      Shape{"PolygonsAndHoles", {150, 0.25, 0.08, 0.5}}, Shape{"SmallParts", {40, 0.7, 0.05, 0.8}},
                      Shape{"Large", {600, 0.2, 0.02, 0.7}}),
    [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
