// The index-stream stages on hand-made vertex graphs: the refusals a well-formed connectivity
// never reaches (a boundary vertex without its real corners, a ring that does not hold its
// neighbour back, a sector over a corner without triangle) and the sectors of a flagged edge.
#include "geomdecode/Attributes.h"
#include "support/geomdecode/GeomStreams.h"
#include "support/scene/MeshRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using tvx::geomdecode::DecodeContext;
using tvx::geomdecode::GeomVector;

constexpr int32_t kBad = 4;

// A graph from rings by slot; the first `real` slots are real vertices in creation order, the
// rest dummies. Corner ids are given per slot (or left -1).
TMeshGraphRecord graph_of(const std::vector<std::vector<int32_t>>& rings, int32_t real,
                          const std::vector<std::vector<int32_t>>& corners = {}) {
    TMeshGraphRecord g;
    uint32_t at = 0;
    for (size_t s = 0; s < rings.size(); ++s) {
        vertexType v;
        v.positionIndex = int32_t(s) < real ? int32_t(s) : -1;
        v.degree = int32_t(rings[s].size());
        v.ring = at;
        at += uint32_t(v.degree);
        for (size_t k = 0; k < rings[s].size(); ++k) {
            g.ring.push_back(rings[s][k]);
            g.cornerIds.push_back(s < corners.size() ? corners[s][k] : -1);
        }
        v.kind = int32_t(s) < real ? tvx::geomdecode::kVertexInterior : tvx::geomdecode::kVertexDummy;
        g.records.push_back(v);
    }
    for (int32_t s = 0; s < real; ++s)
        for (int32_t w : rings[size_t(s)])
            if (w >= real) g.records[size_t(s)].kind = tvx::geomdecode::kVertexBoundary;
    g.realCount = real;
    g.positionCount = real;
    g.edgeFlags.assign(g.ring.size(), 255);
    return g;
}

// The tetrahedron's rings and corner ids, as its connectivity decodes them.
const std::vector<std::vector<int32_t>> kTetraRings = {{2, 3, 1}, {0, 3, 2}, {1, 3, 0}, {2, 1, 0}};
const std::vector<std::vector<int32_t>> kTetraCorners = {{0, 3, 6}, {5, 9, 7}, {11, 1, 8}, {10, 4, 2}};

GeomVector<uint8_t> bits(std::initializer_list<uint8_t> v) { return GeomVector<uint8_t>(v); }

TEST(GeomBindings, FlaggedEdgeSplitsOnlyTheSidesItsBitsSay) {
    // The tetrahedron's interior edges from their lower-order end: A-C, A-D, A-B, B-D, B-C, C-D.
    // X = 1, Y = 1 on the first (A-C): A's slot 0 is flagged, C's slot of A is not. A's walk starts
    // at slot 0 and the other vertices have no flagged slot: one sector each.
    TMeshGraphRecord g = graph_of(kTetraRings, 4, kTetraCorners);
    DecodeContext ctx;
    GeomVector<PropertySectorType> sectors;
    ASSERT_TRUE(buildPropertySectorArray(ctx, g, bits({1, 0, 0, 0, 0, 0}), bits({1, 0, 0, 0, 0, 0}), sectors));
    ASSERT_EQ(sectors.size(), 4u);
    EXPECT_EQ(sectors[0].first, 0);
    EXPECT_EQ(sectors[0].length, 3);
    // X = 1, Y = 0 on A-D flags A's slot 1 and D's slot of A (slot 2): A's first flagged slot is 1,
    // and D, walking from its flagged slot 2, still makes one sector.
    ASSERT_TRUE(buildPropertySectorArray(ctx, g, bits({0, 1, 0, 0, 0, 0}), bits({0, 0, 0, 0, 0, 0}), sectors));
    ASSERT_EQ(sectors.size(), 4u);
    EXPECT_EQ(sectors[0].first, 1);
    EXPECT_EQ(sectors[3].first, 2);
    // Two flagged edges at A (A-C and A-D) split A into two sectors: slot 0 alone, then 1 and 2.
    ASSERT_TRUE(buildPropertySectorArray(ctx, g, bits({1, 1, 0, 0, 0, 0}), bits({1, 1, 0, 0, 0, 0}), sectors));
    ASSERT_EQ(sectors.size(), 5u);
    EXPECT_EQ(sectors[0].first, 0);
    EXPECT_EQ(sectors[0].length, 1);
    EXPECT_EQ(sectors[1].first, 1);
    EXPECT_EQ(sectors[1].length, 2);
    EXPECT_EQ(ctx.result(), 0);
}

TEST(GeomBindings, MalformedGraphsAnswerFour) {
    struct Case {
        const char* label;
        std::vector<std::vector<int32_t>> rings;
        int32_t real;
    };
    const Case cases[] = {
        // Vertex 0 sees the dummy 3 twice round and has no "dummy, real, real" slot.
        {"boundary vertex without real corners", {{3, 1, 3, 2}, {0, 2, 3}, {1, 0, 3}, {0, 1, 2}}, 3},
        // A degree of 2 leaves a boundary vertex no corner at all.
        {"boundary vertex of degree 2", {{3, 1}, {0, 2, 3}, {1, 0, 3}, {0, 1, 2}}, 3},
        // B's ring does not hold A back: the slot of w that holds v is missing.
        {"ring without its neighbour", {{2, 3, 1}, {2, 3, 2}, {1, 3, 0}, {2, 1, 0}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TMeshGraphRecord g = graph_of(c.rings, c.real);
        DecodeContext ctx;
        GeomVector<PropertySectorType> sectors;
        EXPECT_FALSE(buildPropertySectorArray(ctx, g, bits({0, 0, 0, 0, 0, 0}), bits({0, 0, 0, 0, 0, 0}), sectors));
        EXPECT_EQ(ctx.result(), kBad);
    }
}

TEST(GeomBindings, SectorOverACornerWithoutTriangleSaysDebugError) {
    // The tetrahedron without its corner ids.
    TMeshGraphRecord g = graph_of(kTetraRings, 4);
    DecodeContext ctx;
    GeomVector<PropertySectorType> sectors;
    ASSERT_TRUE(buildPropertySectorArray(ctx, g, bits({0, 0, 0, 0, 0, 0}), bits({0, 0, 0, 0, 0, 0}), sectors));
    ASSERT_TRUE(decodeSharing(ctx, bits({0, 0, 0, 0}), GeomVector<int32_t>(), sectors));
    TMeshPropBindingType binding;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(decodeDiscontinuity(ctx, g, sectors, binding));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "debug Error\n");
    EXPECT_EQ(ctx.result(), kBad);
}

TEST(GeomBindings, SharingNumbersInSectorOrderAndTheOrderListsEachPropertyOnce) {
    // Six sectors with S = 0 1 1 0 1 1 and classes 9 4 9 4: properties 0 1 2 3 1 2.
    GeomVector<PropertySectorType> sectors(6);
    for (int32_t i = 0; i < 6; ++i) sectors[size_t(i)].vertex = i;
    DecodeContext ctx;
    ASSERT_TRUE(decodeSharing(ctx, bits({0, 1, 1, 0, 1, 1}), GeomVector<int32_t>({9, 4, 9, 4}), sectors));
    std::vector<int32_t> got;
    for (const auto& s : sectors) got.push_back(s.property);
    EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2, 3, 1, 2}));
    PropOrderRecord order;
    buildPropertyOrderArray(sectors, order);
    std::vector<int32_t> firsts;
    for (const auto& s : order.sectors) firsts.push_back(s.vertex);
    EXPECT_EQ(firsts, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(GeomBindings, SharingGroupsClassesThatDifferInAnyByteOrSign) {
    // Classes 0x10005, 5, 0x20005, (sector 3 unshared), 0x10005, -2^31, -5, 0x20005: alike in
    // their low byte, apart in higher ones and in sign. A shared sector takes the property of
    // the first sector of its class, so 0 1 2 3 0 4 5 2.
    GeomVector<PropertySectorType> sectors(8);
    DecodeContext ctx;
    const GeomVector<int32_t> classes({0x10005, 5, 0x20005, 0x10005, INT32_MIN, -5, 0x20005});
    ASSERT_TRUE(decodeSharing(ctx, bits({1, 1, 1, 0, 1, 1, 1, 1}), classes, sectors));
    std::vector<int32_t> got;
    for (const auto& s : sectors) got.push_back(s.property);
    EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 2, 3, 0, 4, 5, 2}));

    // Classes close together, negative ones among them: -3 7 -3 1000 7 give 0 1 0 2 1.
    GeomVector<PropertySectorType> near(5);
    ASSERT_TRUE(decodeSharing(ctx, bits({1, 1, 1, 1, 1}), GeomVector<int32_t>({-3, 7, -3, 1000, 7}), near));
    got.clear();
    for (const auto& s : near) got.push_back(s.property);
    EXPECT_EQ(got, (std::vector<int32_t>{0, 1, 0, 2, 1}));
}

// The whole index stream of one component against its stages run one after the other: the
// stream decodes each component in a single walk, which must give the stages' bindings, order,
// results and diagnostic. The stages refuse a corner without id only once the sectors and their
// sharing are sound, so a stream short of sharing bits or classes says nothing.
TEST(GeomBindings, StreamGivesWhatItsStagesGive) {
    struct Case {
        const char* label;
        bool cornerIds;
        std::vector<uint8_t> x, y, s;
        std::vector<uint32_t> classes;
        int32_t result;
        const char* said;
    };
    const Case cases[] = {
        {"unflagged, every sector its own property", true, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, {}, 0,
         ""},
        {"flagged edges split A, classes close together", true, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0},
         {0, 1, 1, 0, 1}, {7, 3, 7}, 0, ""},
        {"flags on both sides of an edge, all shared", true, {0, 1, 1, 0, 0, 1}, {0, 0, 1, 1, 0, 0},
         {1, 1, 1, 1, 1, 1, 1, 1}, {4, 4, 9, 4, 9, 2, 2, 9}, 0, ""},
        {"classes far apart", true, {1, 1, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {1, 1, 1, 1, 1},
         {0x10005, 0xFFFFFFF0u, 0x7FFF0000, 0x10005, 0xFFFFFFF0u}, 0, ""},
        {"corners without ids", false, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, {}, kBad,
         "debug Error\n"},
        {"fewer sharing bits than sectors", false, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0}, {}, kBad, ""},
        {"fewer classes than shared sectors", false, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 1, 0, 1}, {5}, kBad,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto corners = c.cornerIds ? kTetraCorners : std::vector<std::vector<int32_t>>{};
        uint32_t maximum = 0;
        for (uint32_t v : c.classes) maximum = std::max(maximum, v);

        // The stages.
        TMeshGraphRecord g = graph_of(kTetraRings, 4, corners);
        DecodeContext stages;
        GeomVector<PropertySectorType> sectors;
        TMeshPropBindingType binding;
        PropOrderRecord order;
        GeomVector<int32_t> classes;
        for (uint32_t v : c.classes) classes.push_back(int32_t(v));
        ::testing::internal::CaptureStdout();
        if (buildPropertySectorArray(stages, g, GeomVector<uint8_t>(c.x.begin(), c.x.end()),
                                     GeomVector<uint8_t>(c.y.begin(), c.y.end()), sectors) &&
            decodeSharing(stages, GeomVector<uint8_t>(c.s.begin(), c.s.end()), classes, sectors) &&
            decodeDiscontinuity(stages, g, sectors, binding))
            buildPropertyOrderArray(sectors, order);
        const std::string stagesSaid = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(stages.result(), c.result);
        EXPECT_EQ(stagesSaid, c.said);

        // The stream.
        tvxtest::BitWriter w;
        w.bits(1, 16);
        tvxtest::write_rle_bits(w, tvxtest::rle_bits(c.x));
        tvxtest::write_rle_bits(w, tvxtest::rle_bits(c.y));
        tvxtest::write_rle_bits(w, tvxtest::rle_bits(c.s));
        tvxtest::write_rle_ints(w, tvxtest::rle_ints(c.classes, maximum));
        const tvxtest::Bytes bytes = tvxtest::vcbin_stream(4, w.bytes());
        BinaryChunk chunk;
        ASSERT_TRUE(appendToChunk(chunk, bytes.data(), uint32_t(bytes.size())));
        GeomVector<TMeshGraphRecord> graphs;
        graphs.push_back(graph_of(kTetraRings, 4, corners));
        GeomVector<PropOrderRecord> orders;
        GeomVector<TMeshPropBindingType> bindings;
        DecodeContext stream;
        ::testing::internal::CaptureStdout();
        const bool ok = binaryDecodeTMeshPropBindingArray(stream, chunk, graphs, orders, bindings);
        const std::string streamSaid = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, c.result == 0);
        EXPECT_EQ(stream.result(), c.result);
        EXPECT_EQ(streamSaid, c.said);
        if (c.result != 0) continue;
        ASSERT_EQ(bindings.size(), 1u);
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(bindings[0].triangleCount, binding.triangleCount);
        EXPECT_EQ(std::vector<int32_t>(bindings[0].corners.begin(), bindings[0].corners.end()),
                  std::vector<int32_t>(binding.corners.begin(), binding.corners.end()));
        ASSERT_EQ(orders[0].sectors.size(), order.sectors.size());
        for (size_t k = 0; k < order.sectors.size(); ++k) {
            const PropertySectorType &a = orders[0].sectors[k], &b = order.sectors[k];
            EXPECT_EQ(std::vector<int32_t>({a.vertex, a.first, a.length, a.property}),
                      std::vector<int32_t>({b.vertex, b.first, b.length, b.property}))
                << k;
        }
    }
}

}  // namespace
