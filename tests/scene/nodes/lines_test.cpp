// The lines node: chain order, box growth, and the triangles each segment becomes (cuts at the
// far and near planes, projection, pixel-width offset, header words, outcodes, clipping into the
// line's own list). Expected corners are worked out from the segment rules by hand.
#include "fileformat/io/Bytes.h"
#include "render/device/View.h"
#include "render/tlpolygon/TLLayout.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/nodes/Bone.h"
#include "scene/nodes/Lines.h"
#include "support/render/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using tvx::render::tl::get_float;

struct Corner {
    float sx, sy, w;
};
struct Triangle {
    uint32_t header;
    uint32_t alpha;  // the header block's alpha word, 0 without one
    uint32_t colour;
    Corner c[3];
};

struct Frame {
    tvxtest::RecordingDevice dev;
    CTvx_TLPolygonList opaque;
    CTvx_TLPolygonList transparent;
    CTvx_View view;
    // The near value is -near/far of the view: 1 / 100 gives -0.01.
    explicit Frame(int32_t w = 200, int32_t h = 100) {
        dev.Init();
        dev.SetRenderSize(w, h);
        view.SetFarClipPlane(100.0f);
        view.SetNearClipPlane(1.0f);
        dev.SetView(&view);
        dev.CreateMatrix();
        EXPECT_FLOAT_EQ(dev.GetZClipNear(), -0.01f);
    }
    static std::vector<Triangle> read(CTvx_TLPolygonList& list) {
        std::vector<Triangle> out;
        for (CTvx_TLPolygon* p = list.GetTLPolygonList(); p && p != list.GetTail(); p = p->next) {
            Triangle t{};
            t.header = p->header[0].as_word();
            if (tvx::render::tl::is_transparent(t.header)) t.alpha = p->header[1].as_word();
            t.colour = p->vertices[0];
            for (int k = 0; k < 3; ++k)
                t.c[k] = {get_float(p->vertices, 1 + 3 * k), get_float(p->vertices, 2 + 3 * k),
                          get_float(p->vertices, 3 + 3 * k)};
            out.push_back(t);
        }
        return out;
    }
    std::vector<Triangle> draw(CTvx_Lines& lines, const CTvx_Matrix& view = CTvx_Matrix()) {
        EXPECT_TRUE(lines.Render(&dev, &opaque, &transparent, view));
        EXPECT_TRUE(transparent.IsEmpty()) << "line pieces belong in the line's own list";
        return read(opaque);
    }
};

CTvx_Line* line(CTvx_Vector a, CTvx_Vector b, float width = 1.0f, uint32_t colour = 0xFF112233u, bool nodepth = false) {
    return new CTvx_Line(a, b, width, colour, nodepth);
}

TEST(Lines, ChainKeepsTheFirstLineFirstAndPutsEachNewOneRightAfterIt) {
    CTvx_Lines lines;
    CTvx_Line* l1 = line({0, 0, 0}, {1, 0, 0});
    CTvx_Line* l2 = line({0, 0, 0}, {2, 0, 0});
    CTvx_Line* l3 = line({0, 0, 0}, {3, 0, 0});
    lines.AddLine(l1);
    lines.AddLine(l2);
    lines.AddLine(l3);
    std::vector<CTvx_Line*> chain;
    for (CTvx_Line* l = lines.GetLines(); l; l = l->next) chain.push_back(l);
    EXPECT_EQ(chain, (std::vector<CTvx_Line*>{l1, l3, l2}));
}

TEST(Lines, BoxGrowsWithEveryEndPointAndSurvivesDeletingTheLines) {
    CTvx_Lines lines;
    EXPECT_TRUE(lines.GetBoundBox()->IsEmpty());
    lines.AddLine(line({1, -2, 3}, {-4, 5, 0.5f}));
    lines.AddLine(line({0, 0, 7}, {0, 0, 0}));
    lines.DeleteLines();
    EXPECT_EQ(lines.GetLines(), nullptr);
    CTvx_BoundBox b;
    ASSERT_TRUE(lines.GetBoundBox(b));
    EXPECT_EQ(b.minx, -4);
    EXPECT_EQ(b.maxx, 1);
    EXPECT_EQ(b.miny, -2);
    EXPECT_EQ(b.maxy, 5);
    EXPECT_EQ(b.minz, 0);
    EXPECT_EQ(b.maxz, 7);
    // The corners follow the limits: corner 0 is all maxima, corner 7 all minima.
    EXPECT_EQ(b.verts[0].x, 1);
    EXPECT_EQ(b.verts[7].z, 0);
}

TEST(Lines, LongChainIsDeletedWithoutRecursion) {
    auto* lines = new CTvx_Lines;
    for (int i = 0; i < 200000; ++i) lines->AddLine(line({0, 0, 0}, {float(i), 0, 0}));
    delete lines;  // a recursive chain delete would exhaust the stack here
    SUCCEED();
}

// The segment from (0, 0, -0.5) to (0.2, 0.1, -0.25) at 200 x 100 pixels, width 1: the
// projected ends are (0, 0, w -2) and (-0.8, -0.4, w -4); the perpendicular (100 * 0.4, -200 *
// 0.8) = (40, -160) normalises to (0.24254, -0.97014), m = 0.97014, so the offset is
// (0.24254 * 0.97014 / 200, -0.97014 * 0.97014 / 100) = (0.0011765, -0.0094117).
TEST(LinesRender, WorkedSegmentGivesTwoTrianglesOfTheQuad) {
    Frame f;
    CTvx_Lines lines;
    lines.AddLine(line({0, 0, -0.5f}, {0.2f, 0.1f, -0.25f}));
    const auto tris = f.draw(lines);
    ASSERT_EQ(tris.size(), 2u);
    const float ox = 0.0011765f, oy = -0.0094117f;
    const Corner c[4] = {{-ox, -oy, -2}, {ox, oy, -2}, {-0.8f + ox, -0.4f + oy, -4}, {-0.8f - ox, -0.4f - oy, -4}};
    const int order[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(tris[t].header, 0x223u);
        EXPECT_EQ(tris[t].colour, 0xFF112233u);
        for (int k = 0; k < 3; ++k) {
            const Corner& e = c[order[t][k]];
            EXPECT_NEAR(tris[t].c[k].sx, e.sx, 2e-6f) << t << "/" << k;
            EXPECT_NEAR(tris[t].c[k].sy, e.sy, 2e-6f) << t << "/" << k;
            EXPECT_NEAR(tris[t].c[k].w, e.w, 1e-6f) << t << "/" << k;
        }
    }
}

struct CutCase {
    const char* name;
    CTvx_Vector a, b;
    size_t triangles;
    float w_near_end;  // w of corners 0 and 1 (the end with the smaller z)
    float w_far_end;   // w of corners 2 and 3
};

class LinesCut : public testing::TestWithParam<CutCase> {};

TEST_P(LinesCut, EndsAreCutAtThePlanesOrTheSegmentIsDropped) {
    const CutCase& k = GetParam();
    Frame f;
    CTvx_Lines lines;
    lines.AddLine(line(k.a, k.b));
    const auto tris = f.draw(lines);
    ASSERT_EQ(tris.size(), k.triangles);
    if (k.triangles == 0) return;
    EXPECT_FLOAT_EQ(tris[0].c[0].w, k.w_near_end);
    EXPECT_FLOAT_EQ(tris[0].c[1].w, k.w_near_end);
    EXPECT_FLOAT_EQ(tris[0].c[2].w, k.w_far_end);
    EXPECT_FLOAT_EQ(tris[1].c[1].w, k.w_far_end);
}

INSTANTIATE_TEST_SUITE_P(
    Planes, LinesCut,
    testing::Values(
        // Cut at z = -1: the far corners get w = -1.
        CutCase{"FarCut", {0, 0, -0.5f}, {0, 0, -2}, 2, -1.0f, -2.0f},
        // Cut at the near value -0.01: those corners get w = 1 / -0.01 = -100.
        CutCase{"NearCut", {0, 0, -0.5f}, {0, 0, 0.5f}, 2, -2.0f, -100.0f},
        // An end exactly on a plane is not moved.
        CutCase{"EndOnFarPlane", {0, 0, -1}, {0, 0, -0.5f}, 2, -1.0f, -2.0f},
        CutCase{"BeyondFar", {0, 0, -2}, {0, 0, -3}, 0, 0, 0},
        CutCase{"InFrontOfNear", {0, 0, 0.5f}, {0, 0, -0.005f}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinesRender, WidthIsMeasuredInPixelsAcrossTheSegment) {
    // A horizontal line of width 2 at 200 x 100: offset 2 / 100 = 0.02 in sy, none in sx.
    Frame f;
    CTvx_Lines lines;
    lines.AddLine(line({-0.25f, 0, -0.5f}, {0.25f, 0, -0.5f}, 2.0f));
    const auto tris = f.draw(lines);
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_NEAR(std::fabs(tris[0].c[0].sy - tris[0].c[1].sy), 0.04f, 1e-6f);
    EXPECT_NEAR(std::fabs(tris[0].c[0].sy), 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(tris[0].c[0].sx, tris[0].c[1].sx);
}

struct HeaderCase {
    const char* name;
    uint32_t colour;
    bool nodepth;
    uint32_t header;
    uint32_t alpha;
};

class LinesHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(LinesHeader, HeaderWordCarriesDepthAndAlpha) {
    const HeaderCase& k = GetParam();
    Frame f;
    CTvx_Lines lines;
    lines.AddLine(line({0, 0, -0.5f}, {0.1f, 0, -0.5f}, 1.0f, k.colour, k.nodepth));
    const auto tris = f.draw(lines);
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_EQ(tris[0].header, k.header);
    EXPECT_EQ(tris[0].alpha, k.alpha);
    EXPECT_EQ(tris[1].colour, k.colour);
}

INSTANTIATE_TEST_SUITE_P(Flags, LinesHeader,
                         testing::Values(HeaderCase{"Opaque", 0xFF00FF00u, false, 0x223u, 0},
                                         HeaderCase{"NoDepth", 0xFF00FF00u, true, 0x40000223u, 0},
                                         HeaderCase{"HalfAlpha", 0x8000FF00u, false, 0x80000223u, 0x80000000u},
                                         HeaderCase{"Both", 0x10FFFFFFu, true, 0xC0000223u, 0x10000000u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinesRender, HiddenNodeAnswersFalseAndDrawsNothing) {
    Frame f;
    CTvx_Lines lines;
    lines.AddLine(line({0, 0, -0.5f}, {0.1f, 0, -0.5f}));
    lines.SetHiddenFlag(true, false);
    EXPECT_FALSE(lines.Render(&f.dev, &f.opaque, &f.transparent, CTvx_Matrix()));
    EXPECT_TRUE(f.opaque.IsEmpty());
}

TEST(LinesRender, UnusableInputDrawsNothingAndStillAnswersTrue) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    {
        Frame f(0, 100);
        CTvx_Lines lines;
        lines.AddLine(line({0, 0, -0.5f}, {0.1f, 0, -0.5f}));
        EXPECT_TRUE(f.draw(lines).empty()) << "no render size";
    }
    for (const CTvx_Vector& bad : {CTvx_Vector(nan, 0, -0.5f), CTvx_Vector(0, inf, -0.5f), CTvx_Vector(0, 0, -inf)}) {
        Frame f;
        CTvx_Lines lines;
        lines.AddLine(line({0, 0, -0.5f}, bad));
        EXPECT_TRUE(f.draw(lines).empty());
    }
}

TEST(LinesRender, ZeroLengthSegmentStaysFinite) {
    Frame f;
    CTvx_Lines lines;
    lines.AddLine(line({0.1f, 0.1f, -0.5f}, {0.1f, 0.1f, -0.5f}));
    const auto tris = f.draw(lines);
    ASSERT_EQ(tris.size(), 2u);
    for (const Triangle& t : tris)
        for (const Corner& c : t.c) EXPECT_TRUE(std::isfinite(c.sx) && std::isfinite(c.sy) && std::isfinite(c.w));
}

TEST(LinesRender, SegmentCrossingTheScreenEdgeIsClippedIntoItsOwnList) {
    Frame f;
    CTvx_Lines lines;
    // From the centre to twice the right edge (sx = -x/z: x = 1 at z = -0.5 gives sx = -2).
    lines.AddLine(line({0, 0, -0.5f}, {1.0f, 0, -0.5f}));
    const auto tris = f.draw(lines);
    ASSERT_FALSE(tris.empty());
    for (const Triangle& t : tris)
        for (const Corner& c : t.c) EXPECT_GE(c.sx, -1.0f - 1e-5f);
}

TEST(LinesRender, WorldAndViewMatricesApplyWorldFirst) {
    // The node moved by (0, 0, -0.5) and the view by (0.2, 0, 0): the segment from the origin to
    // (0, 0.1, 0) lands at x = 0.2, z = -0.5, so sx = 0.2 / -0.5 = -0.4.
    Frame f;
    CTvx_Lines lines;
    CTvx_Matrix world;
    world(2, 3) = -0.5f;
    lines.TransformRecurse(world);
    lines.AddLine(line({0, 0, 0}, {0, 0.1f, 0}));
    CTvx_Matrix view;
    view(0, 3) = 0.2f;
    const auto tris = f.draw(lines, view);
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_NEAR((tris[0].c[0].sx + tris[0].c[1].sx) / 2, -0.4f, 1e-6f);
}

TEST(Bone, WireframeIsTwelveYellowLinesSpanningTwoUnitsEachWay) {
    CTvx_Bone bone;
    int n = 0;
    for (CTvx_Line* l = bone.GetLines(); l; l = l->next, ++n) {
        EXPECT_EQ(l->colour, 0xFFFFFF00u);
        EXPECT_EQ(l->width, 1.0f);
        EXPECT_FALSE(l->nodepth);
    }
    EXPECT_EQ(n, 12);
    const CTvx_BoundBox* b = bone.GetBoundBox();
    EXPECT_EQ(b->minx, -2);
    EXPECT_EQ(b->maxx, 2);
    EXPECT_EQ(b->miny, -2);
    EXPECT_EQ(b->maxy, 2);
    EXPECT_EQ(b->minz, -2);
    EXPECT_EQ(b->maxz, 2);
    // The first line (corner (-2, 0, -2) to the top apex) heads the chain; the last added (the
    // square's closing edge) comes right after it.
    EXPECT_EQ(bone.GetLines(), bone.GetWireLine(0));
    EXPECT_EQ(bone.GetLines()->next, bone.GetWireLine(11));
    EXPECT_EQ(bone.GetWireLine(0)->end.y, 2);
    EXPECT_EQ(bone.GetWireLine(11)->start.x, 2);
    EXPECT_EQ(bone.GetWireLine(11)->end.z, -2);
}

TEST(BoundBoxLines, AddBoxEdgesJoinsTheTransformedCornersInOrder) {
    CTvx_BoundBox box(-1, 1, -2, 2, -3, 3);
    CTvx_Matrix shift;
    shift(0, 3) = 10;
    box.TransformVerts(shift);
    CTvx_Lines lines;
    lines.AddBoxEdges(box);
    // Edge order 0-1, 1-3, 3-2, 2-0, 5-4, 4-6, 6-7, 7-5, 4-0, 2-6, 1-5, 7-3; the chain reads the
    // first edge, then the others newest first.
    const int edges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {5, 4}, {4, 6}, {6, 7}, {7, 5}, {4, 0}, {2, 6}, {1, 5}, {7, 3}};
    std::vector<const CTvx_Line*> chain;
    for (CTvx_Line* l = lines.GetLines(); l; l = l->next) chain.push_back(l);
    ASSERT_EQ(chain.size(), 12u);
    // Corner k: bit 2 selects x, bit 1 y, bit 0 z, 0 the maximum; x shifted by 10.
    auto corner = [](int k) {
        return CTvx_Vector((k & 4) ? 9.0f : 11.0f, (k & 2) ? -2.0f : 2.0f, (k & 1) ? -3.0f : 3.0f);
    };
    CTvx_Line arr[12];
    tvx::scene::box_edge_lines(box, arr);
    for (int i = 0; i < 12; ++i) {
        const int e = i == 0 ? 0 : 12 - i;
        const CTvx_Vector s = corner(edges[e][0]), t = corner(edges[e][1]);
        EXPECT_EQ(chain[i]->start.x, s.x) << i;
        EXPECT_EQ(chain[i]->start.y, s.y) << i;
        EXPECT_EQ(chain[i]->start.z, s.z) << i;
        EXPECT_EQ(chain[i]->end.x, t.x) << i;
        EXPECT_EQ(chain[i]->end.y, t.y) << i;
        EXPECT_EQ(chain[i]->end.z, t.z) << i;
        EXPECT_EQ(chain[i]->colour, 0xFFFFFFFFu);
        EXPECT_EQ(chain[i]->width, 1.0f);
        // The drawing walk's in-place lines are the same, in the same order.
        EXPECT_EQ(arr[i].start.x, s.x) << i;
        EXPECT_EQ(arr[i].end.z, t.z) << i;
        EXPECT_EQ(arr[i].colour, chain[i]->colour);
    }
}

}  // namespace
