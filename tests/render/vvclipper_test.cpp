// View-volume clipping of hand-built TL triangles against each pair of planes, with intersection
// points worked out by hand from the plane equations.
#include "render/tlpolygon/VVClipper.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <vector>

namespace tl = tvx::render::tl;
namespace oc = tvx::render::outcode;

namespace {

// A vertex as given to or read back from the clipper: position floats, then the rest.
using Vertex = std::vector<float>;

class ClipTest : public testing::Test {
protected:
    void SetUp() override { clipper_.SetZClipNear(-0.125f); }

    // One polygon with the given header word, colour words and three vertices, in list_.
    CTvx_TLPolygon* make(uint32_t header_word, std::vector<uint32_t> colours, const std::array<Vertex, 3>& v) {
        header_ = list_.AllocTLHeader(1);
        header_[0].set_word(header_word);
        const int32_t f = int32_t(tl::header_floats(header_word));
        CTvx_TLPolygon* p = list_.AllocTLPolygons(1);
        p->header = header_;
        p->vertices = list_.AllocTLData(int32_t(colours.size()) + 3 * f);
        for (size_t i = 0; i < colours.size(); ++i) p->vertices[i] = colours[i];
        for (int k = 0; k < 3; ++k)
            for (int32_t i = 0; i < f; ++i) tl::set_float(p->vertices, int32_t(colours.size()) + k * f + i, v[k][i]);
        list_.AddTLPolygons(p);
        return p;
    }

    // Every polygon of the list as its three vertices.
    std::vector<std::array<Vertex, 3>> triangles() {
        std::vector<std::array<Vertex, 3>> out;
        for (CTvx_TLPolygon* p = list_.GetTLPolygonList(); p->next != nullptr; p = p->next) {
            const uint32_t h = p->header[0].as_word();
            const int32_t c = int32_t(tl::header_colours(h)), f = int32_t(tl::header_floats(h));
            std::array<Vertex, 3> t;
            for (int k = 0; k < 3; ++k)
                for (int32_t i = 0; i < f; ++i) t[k].push_back(tl::get_float(p->vertices, c + k * f + i));
            out.push_back(t);
        }
        return out;
    }

    static void expect_vertex(const Vertex& got, const Vertex& want) {
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-6f * (1 + std::abs(want[i]))) << "float " << i;
    }

    CTvx_TLPolygonList list_;
    CTvx_VVClipper clipper_;
    tl::Slot* header_ = nullptr;
};

const uint32_t kLine = 0x223;         // constant, C = 1, F = 3
const uint32_t kGouraud = 0x304;      // Gouraud, F = 4
const uint32_t kTextured = 0x1245;    // constant with one layer: C = 2, F = 5

TEST_F(ClipTest, TriangleInsideIsLeftAlone) {
    const uint8_t codes[3] = {oc::kProjected, oc::kProjected, oc::kProjected};
    CTvx_TLPolygon* p = make(kLine, {0x123456}, {{{0, 0, -2}, {-0.4f, 0, -2}, {0, -0.5f, -4}}});
    std::vector<uint32_t> before(p->vertices, p->vertices + 10);
    EXPECT_EQ(clipper_.Clip(p, codes, &list_), p);
    EXPECT_EQ(std::vector<uint32_t>(p->vertices, p->vertices + 10), before);
    EXPECT_EQ(triangles().size(), 1u);
}

TEST_F(ClipTest, NearPlaneCutGivesAQuadrilateralAsTwoTrianglesSharingTheHeader) {
    // A = (0, 0, -0.5) and B = (0.2, 0, -0.5) inside, stored projected; C = (0, 0.05, 0.125) raw,
    // in front of the near plane z = -0.125. Gouraud cosines 1, 0.5, 0.
    const uint8_t codes[3] = {oc::kProjected, oc::kProjected, oc::kNear};
    CTvx_TLPolygon* p = make(kGouraud, {}, {{{0, 0, -2, 1.0f}, {-0.4f, 0, -2, 0.5f}, {0, 0.05f, 0.125f, 0.0f}}});
    clipper_.Clip(p, codes, &list_);
    auto t = triangles();
    ASSERT_EQ(t.size(), 2u);
    // Edge C->A: t = (-0.125 - 0.125) / (-0.5 - 0.125) = 0.4 -> (0, 0.03, -0.125), cosine 0.4.
    // Edge B->C: t = (-0.125 + 0.5) / (0.125 + 0.5) = 0.6 -> (0.08, 0.03, -0.125), cosine 0.2.
    const Vertex i1 = {0, -0.24f, -8, 0.4f}, a = {0, 0, -2, 1}, b = {-0.4f, 0, -2, 0.5f}, i2 = {-0.64f, -0.24f, -8, 0.2f};
    expect_vertex(t[0][0], i1);
    expect_vertex(t[0][1], a);
    expect_vertex(t[0][2], b);
    expect_vertex(t[1][0], i1);
    expect_vertex(t[1][1], b);
    expect_vertex(t[1][2], i2);
    EXPECT_EQ(list_.GetTLPolygonList(), p);
    EXPECT_EQ(p->next->header, p->header);
    // Original vertices that survive are the very words they were, still projected.
    EXPECT_EQ(std::bit_cast<uint32_t>(t[0][2][0]), std::bit_cast<uint32_t>(-0.4f));
}

TEST_F(ClipTest, EdgeFromBeyondNearToBeyondFarYieldsTwoIntersections) {
    // A = (0, 0, 0.125) in front of near, B = (0, -0.5, -3) beyond far, C = (0.25, 0, -0.5) inside.
    const uint8_t codes[3] = {oc::kNear, oc::kFar, oc::kProjected};
    make(kLine, {7}, {{{0, 0, 0.125f}, {0, -0.5f, -3}, {-0.5f, 0, -2}}});
    clipper_.Clip(list_.GetTLPolygonList(), codes, &list_);
    auto t = triangles();
    ASSERT_EQ(t.size(), 3u);
    // C->A at near (t = 0.6): (0.1, 0, -0.125); A->B at near (t = 0.08): (0, -0.04, -0.125);
    // A->B at far (t = 0.36): (0, -0.18, -1); B->C at far (t = 0.8): (0.2, -0.1, -1); then C.
    const Vertex v0 = {-0.8f, 0, -8}, v1 = {0, 0.32f, -8}, v2 = {0, 0.18f, -1}, v3 = {-0.2f, 0.1f, -1}, v4 = {-0.5f, 0, -2};
    expect_vertex(t[0][0], v0);
    expect_vertex(t[0][1], v1);
    expect_vertex(t[0][2], v2);
    expect_vertex(t[1][1], v2);
    expect_vertex(t[1][2], v3);
    expect_vertex(t[2][0], v0);
    expect_vertex(t[2][1], v3);
    expect_vertex(t[2][2], v4);
}

TEST_F(ClipTest, TriangleBeyondTheFarPlaneIsUnlinked) {
    const uint8_t codes[3] = {oc::kFar, oc::kFar, oc::kFar};
    CTvx_TLPolygon* keep = make(kLine, {1}, {{{0, 0, -2}, {-0.4f, 0, -2}, {0, -0.5f, -2}}});
    CTvx_TLPolygon* p = make(kLine, {2}, {{{0, 0, -2}, {0.5f, 0, -3}, {0, 0.5f, -2.5f}}});
    EXPECT_EQ(clipper_.Clip(p, codes, &list_), p);
    EXPECT_EQ(list_.GetTLPolygonList(), keep);
    EXPECT_EQ(keep->next, list_.GetTail());
    EXPECT_EQ(list_.GetTail()->prev, keep);
}

TEST_F(ClipTest, NearCutLeavesVerticesForTheYPass) {
    // As the near-plane case, but C = (0, 0.25, 0.125): both near intersections land at
    // y = 0.15 > -z = 0.125 and are clipped again against y = -z.
    const uint8_t codes[3] = {oc::kProjected, oc::kProjected, uint8_t(oc::kNear | oc::kYAboveMinusZ)};
    make(kLine, {5}, {{{0, 0, -2}, {-0.4f, 0, -2}, {0, 0.25f, 0.125f}}});
    clipper_.Clip(list_.GetTLPolygonList(), codes, &list_);
    auto t = triangles();
    ASSERT_EQ(t.size(), 2u);
    // Raw (0, 0.15, -0.125) -> A: t = (0.125 - 0.15) / (-0.15 - 0.375) = 1/21 gives
    // (0, 1/7, -1/7); B -> raw (0.08, 0.15, -0.125): t = 0.5 / 0.525 = 20/21 gives
    // (0.6/7, 1/7, -1/7). Projected: (0, -1, -7) and (-0.6, -1, -7).
    const Vertex j1 = {0, -1, -7}, a = {0, 0, -2}, b = {-0.4f, 0, -2}, j2 = {-0.6f, -1, -7};
    expect_vertex(t[0][0], j1);
    expect_vertex(t[0][1], a);
    expect_vertex(t[0][2], b);
    expect_vertex(t[1][2], j2);
}

TEST_F(ClipTest, EdgeFromBeyondLeftToBeyondRightYieldsTwoIntersectionsInTheXPass) {
    // z = -0.5 throughout. A = (-0.75, 0) beyond x = z, B = (0.75, 0) beyond x = -z, both raw;
    // C = (0, 0.25) inside, projected. Texture layer (u, v) rides along in floats 3 and 4.
    const uint8_t codes[3] = {oc::kXBelowZ, oc::kXAboveMinusZ, oc::kProjected};
    CTvx_TLPolygon* p = make(kTextured, {0x00FF0000, 0x00808080},
                             {{{-0.75f, 0, -0.5f, 0.0f, 0.0f}, {0.75f, 0, -0.5f, 1.0f, 0.0f}, {0, -0.5f, -2, 0.5f, 1.0f}}});
    clipper_.Clip(p, codes, &list_);
    auto t = triangles();
    ASSERT_EQ(t.size(), 3u);
    // C->A at x = z: t = 2/3 -> (-0.5, 1/12), uv (1/6, 1/3); A->B at x = z: t = 1/6 ->
    // (-0.5, 0), uv (1/6, 0); A->B at x = -z: t = 5/6 -> (0.5, 0), uv (5/6, 0); B->C at x = -z:
    // t = 1/3 -> (0.5, 1/12), uv (5/6, 1/3); then C unchanged.
    const Vertex v0 = {1, -1.0f / 6, -2, 1.0f / 6, 1.0f / 3}, v1 = {1, 0, -2, 1.0f / 6, 0},
                 v2 = {-1, 0, -2, 5.0f / 6, 0}, v3 = {-1, -1.0f / 6, -2, 5.0f / 6, 1.0f / 3},
                 v4 = {0, -0.5f, -2, 0.5f, 1.0f};
    expect_vertex(t[0][0], v0);
    expect_vertex(t[0][1], v1);
    expect_vertex(t[0][2], v2);
    expect_vertex(t[1][0], v0);
    expect_vertex(t[1][1], v2);
    expect_vertex(t[1][2], v3);
    expect_vertex(t[2][0], v0);
    expect_vertex(t[2][1], v3);
    expect_vertex(t[2][2], v4);
    // Every fan triangle carries the clipped polygon's colour words and header block.
    for (CTvx_TLPolygon* q = p; q->next != nullptr; q = q->next) {
        EXPECT_EQ(q->header, p->header);
        EXPECT_EQ(q->vertices[0], 0x00FF0000u);
        EXPECT_EQ(q->vertices[1], 0x00808080u);
    }
}

TEST_F(ClipTest, YPassAgainstBothPlanes) {
    // z = -1/2 throughout; A = (0, -0.75) beyond y = z (y/z = 1.5), B = (0, 0.75) beyond y = -z,
    // C = (0.25, 0) inside.
    const uint8_t codes[3] = {oc::kYBelowZ, oc::kYAboveMinusZ, oc::kProjected};
    make(kLine, {3}, {{{0, -0.75f, -0.5f}, {0, 0.75f, -0.5f}, {-0.5f, 0, -2}}});
    clipper_.Clip(list_.GetTLPolygonList(), codes, &list_);
    auto t = triangles();
    ASSERT_EQ(t.size(), 3u);
    // C->A at y = z: t = 2/3 -> (1/12, -0.5); A->B at y = z: (0, -0.5); at y = -z: (0, 0.5);
    // B->C at y = -z: t = 1/3 -> (1/6, 0.5); then C.
    expect_vertex(t[0][0], {-1.0f / 6, 1, -2});
    expect_vertex(t[0][1], {0, 1, -2});
    expect_vertex(t[0][2], {0, -1, -2});
    expect_vertex(t[1][2], {-1.0f / 6, -1, -2});
    expect_vertex(t[2][2], {-0.5f, 0, -2});
}

TEST_F(ClipTest, EveryVertexLeavesTheClipperProjected) {
    // A surviving original vertex that arrived raw with no plane bits is projected on the way out.
    const uint8_t codes[3] = {0, 0, oc::kNear};
    make(kLine, {4}, {{{0, 0, -0.5f}, {0.2f, 0, -0.5f}, {0, 0.05f, 0.125f}}});
    clipper_.Clip(list_.GetTLPolygonList(), codes, &list_);
    auto t = triangles();
    ASSERT_EQ(t.size(), 2u);
    expect_vertex(t[0][1], {0, 0, -2});
    expect_vertex(t[0][2], {-0.4f, 0, -2});
    for (const auto& tri : t)
        for (const Vertex& v : tri) EXPECT_LT(v[2], -1.0f + 1e-6f) << "1/z of a projected vertex lies at or below -1";
}

TEST_F(ClipTest, TriangleBeyondOneSidePlaneIsUnlinked) {
    const uint8_t codes[3] = {oc::kYAboveMinusZ, oc::kYAboveMinusZ, oc::kYAboveMinusZ};
    make(kLine, {6}, {{{0, 0.75f, -0.5f}, {0.1f, 0.8f, -0.5f}, {0, 0.9f, -0.5f}}});
    clipper_.Clip(list_.GetTLPolygonList(), codes, &list_);
    EXPECT_TRUE(list_.IsEmpty());
}

TEST_F(ClipTest, ExtraTrianglesGoToTheListGiven) {
    const uint8_t codes[3] = {oc::kProjected, oc::kProjected, oc::kNear};
    CTvx_TLPolygon* p = make(kLine, {9}, {{{0, 0, -2}, {-0.4f, 0, -2}, {0, 0.05f, 0.125f}}});
    CTvx_TLPolygonList other;
    clipper_.Clip(p, codes, &other);
    EXPECT_EQ(triangles().size(), 1u);
    ASSERT_FALSE(other.IsEmpty());
    CTvx_TLPolygon* q = other.GetTLPolygonList();
    EXPECT_EQ(q->next, other.GetTail());
    EXPECT_EQ(q->header, p->header);
    EXPECT_EQ(q->vertices[0], 9u);
    EXPECT_NEAR(tl::get_float(q->vertices, 1 + 2 * 3), -0.64f, 1e-6f);
}

}  // namespace
