// Bound boxes in the drawing walk: twelve edges per boxed node when the world root asks for them
// (hidden nodes too, loading meshes not), no allocation per frame with boxes shown, and the
// pixels of line segments, bones and box edges through the software device.
#include "render/device/RenderDeviceSoft.h"
#include "render/device/View.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/nodes/Bone.h"
#include "scene/nodes/Lines.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/AllocationCounter.h"
#include "support/render/EngineTablesFixture.h"
#include "support/render/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

int32_t polygons_in(CTvx_TLPolygonList& l) {
    int32_t n = 0;
    for (CTvx_TLPolygon* p = l.GetTLPolygonList(); p && p != l.GetTail(); p = p->next) ++n;
    return n;
}

CTvx_Matrix at(float x, float y, float z) {
    CTvx_Matrix m;
    m(0, 3) = x;
    m(1, 3) = y;
    m(2, 3) = z;
    return m;
}

struct BoxScene {
    CTvx_Object root;
    CTvx_MovableMesh* mesh = new CTvx_MovableMesh(static_cast<tvx::scene::MeshDrawer*>(nullptr));  // no drawer
    CTvx_Bone* bone = new CTvx_Bone;
    CTvx_Node* plain = new CTvx_Node;
    BoxScene() {
        root.AddNode(mesh);
        root.AddNode(bone);
        root.AddNode(plain);
        const CTvx_Vector v[2] = {{-0.1f, -0.1f, -0.6f}, {0.1f, 0.1f, -0.4f}};
        mesh->SetVertices(v, 2);
        mesh->CreateBoundBox();
        bone->SetMatrix(at(0, 0, -0.5f) * CTvx_Matrix(CTvx_Vector(0.05f, 0.05f, 0.05f)));
    }
    // Opaque polygons of one walk with the identity view, near -0.01.
    int32_t draw() {
        tvxtest::RecordingDevice d;
        d.Init();
        d.SetRenderSize(200, 200);
        CTvx_View view;
        view.SetFarClipPlane(100.0f);
        view.SetNearClipPlane(1.0f);
        d.SetView(&view);
        d.CreateMatrix();
        root.GetNode()->TransformRecurse(CTvx_Matrix());
        CTvx_TLPolygonList opaque, transparent;
        root.GetNode()->RenderRecurse(&d, &opaque, &transparent, CTvx_Matrix());
        EXPECT_TRUE(transparent.IsEmpty());
        return polygons_in(opaque);
    }
};

TEST(BoundBoxDraw, EveryNodeWithABoxGetsTwelveEdgesWhenTheRootAsksForThem) {
    BoxScene s;
    const int32_t without = s.draw();
    EXPECT_EQ(without, 24) << "the bone's own twelve lines";
    s.root.SetRenderBoundBoxes(true);
    EXPECT_EQ(s.draw(), without + 2 * 24) << "the mesh's box and the bone's box";
    // Only the box is tested: a hidden node still shows it, and draws nothing else.
    s.bone->SetHiddenFlag(true, false);
    EXPECT_EQ(s.draw(), 2 * 24);
}

TEST(BoundBoxDraw, NodeWithAnEmptyBoxOrUntransformedCornersDrawsNoEdgesOfItsOwn) {
    CTvx_Object root;
    auto* lines = new CTvx_Lines;  // empty box
    root.AddNode(lines);
    root.SetRenderBoundBoxes(true);
    tvxtest::RecordingDevice d;
    d.Init();
    d.SetRenderSize(100, 100);
    CTvx_TLPolygonList opaque, transparent;
    root.GetNode()->RenderRecurse(&d, &opaque, &transparent, CTvx_Matrix());
    EXPECT_TRUE(opaque.IsEmpty());
}

TEST(BoundBoxDraw, SteadyFramesWithBoxesShownAllocateNothing) {
    BoxScene s;
    s.root.SetRenderBoundBoxes(true);
    tvxtest::RecordingDevice d;
    d.Init();
    d.recording = false;
    CTvx_View view;
    view.SetViewReferencePoint(CTvx_Vector(0, 0, 0));
    d.SetView(&view);
    d.SetRenderSize(160, 120);
    uint64_t per_frame[6] = {};
    for (int frame = 0; frame < 6; ++frame) {
        tvxtest::AllocationCounter counter;
        d.SceneBegin();
        s.root.Render(&d);
        d.SceneEnd();
        per_frame[frame] = counter.count();
    }
    for (int frame = 3; frame < 6; ++frame) EXPECT_EQ(per_frame[frame], 0u) << "frame " << frame;
    EXPECT_GT(d.polygon_total, 0);
}

// ---- pixels ----

class LinePixels : public tvxtest::EngineTablesTest {
protected:
    static constexpr int32_t kSize = 200;
    CTvx_RenderDeviceSoft dev;
    CTvx_View view;

    void SetUp() override {
        tvxtest::EngineTablesTest::SetUp();
        ASSERT_TRUE(dev.Init());
        ASSERT_TRUE(dev.SetRenderSize(kSize, kSize));
        view.SetFarClipPlane(100.0f);
        view.SetNearClipPlane(1.0f);
        dev.SetView(&view);
    }
    void draw(CTvx_Node& node) {
        dev.SceneBegin();
        dev.CreateMatrix();
        CTvx_TLPolygonList* opaque = dev.AllocTLPolygonList();
        CTvx_TLPolygonList* transparent = dev.AllocTLPolygonList();
        node.RenderRecurse(&dev, opaque, transparent, CTvx_Matrix());
        dev.Flush();
        dev.SceneEnd();
    }
    uint32_t px(int x, int y) const { return dev.GetFBPtr()[y * kSize + x] & 0xFFFFFFu; }
    // A point (x, y) at depth 1 in front of the eye lands on column W/2 (1 + x), row H/2 (1 - y).
    static int column(float x) { return int(kSize / 2.0f * (1 + x)); }
    static int row(float y) { return int(kSize / 2.0f * (1 - y)); }
    // Whether a pixel of the 3 x 3 block around (x, y) has the colour.
    bool near_colour(int x, int y, uint32_t rgb) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (px(x + dx, y + dy) == rgb) return true;
        return false;
    }
};

TEST_F(LinePixels, SegmentsInEveryDirectionAreDrawnAlongTheirLength) {
    struct Seg {
        CTvx_Vector a, b;
    };
    // Each direction both ways round: a sign slip in the offset would flip the winding and the
    // filler would draw nothing for half of them.
    const Seg segs[] = {{{-0.8f, 0.6f, -1}, {-0.2f, 0.6f, -1}}, {{0.8f, 0.6f, -1}, {0.2f, 0.6f, -1}},
                        {{-0.6f, -0.1f, -1}, {-0.6f, -0.7f, -1}}, {{0.6f, -0.7f, -1}, {0.6f, -0.1f, -1}},
                        {{-0.3f, 0.3f, -1}, {0.0f, 0.0f, -1}}, {{0.3f, 0.0f, -1}, {0.1f, 0.3f, -1}},
                        // Ends at different depths (the far plane of the identity view is z = -1),
                        // the nearer first and the farther first.
                        {{-0.36f, -0.27f, -0.9f}, {-0.06f, -0.36f, -0.6f}},
                        {{0.06f, -0.36f, -0.6f}, {0.36f, -0.27f, -0.9f}}};
    for (const Seg& s : segs) {
        CTvx_Lines lines;
        lines.AddLine(new CTvx_Line(s.a, s.b, 3.0f, 0xFF00FF00u));
        draw(lines);
        for (float t : {0.25f, 0.5f, 0.75f}) {
            const CTvx_Vector p(s.a.x + (s.b.x - s.a.x) * t, s.a.y + (s.b.y - s.a.y) * t, s.a.z + (s.b.z - s.a.z) * t);
            const float x = p.x / -p.z, y = p.y / -p.z;
            EXPECT_TRUE(near_colour(column(x), row(y), 0x00FF00u))
                << "(" << s.a.x << "," << s.a.y << ")-(" << s.b.x << "," << s.b.y << ") at " << t;
        }
        // Well off the segment the frame stays clear.
        const float ax = s.a.x / -s.a.z, ay = s.a.y / -s.a.z;
        EXPECT_EQ(px(column(ax) + (s.a.x == s.b.x ? 8 : 0), row(ay) + (s.a.x == s.b.x ? 0 : 8)), 0u);
    }
}

TEST_F(LinePixels, BoneAndBoxEdgeLandOnTheirPixels) {
    CTvx_Object root;
    auto* bone = new CTvx_Bone;
    root.AddNode(bone);
    // Scaled by 0.1 at depth 0.6 (inside the identity view's far plane z = -1): the apexes at
    // y = +-0.2, the square's corners at x and z offsets of +-0.2.
    bone->SetMatrix(at(0, 0, -0.6f) * CTvx_Matrix(CTvx_Vector(0.1f, 0.1f, 0.1f)));
    root.GetNode()->TransformRecurse(CTvx_Matrix());
    draw(*root.GetNode());
    // Half way from the far corner (-0.2, 0, -0.8) to the top apex (0, 0.2, -0.6): (-0.1, 0.1,
    // -0.7), which projects to (-0.1 / 0.7, 0.1 / 0.7); likewise towards the bottom apex.
    EXPECT_TRUE(near_colour(column(-0.1f / 0.7f), row(0.1f / 0.7f), 0xFFFF00u));
    EXPECT_TRUE(near_colour(column(-0.1f / 0.7f), row(-0.1f / 0.7f), 0xFFFF00u));
    // Half way along the near square edge (-0.2, 0, -0.4)-(0.2, 0, -0.4): the centre column.
    EXPECT_TRUE(near_colour(column(0), row(0), 0xFFFF00u));
    EXPECT_EQ(px(column(0), row(0.8f)), 0u);

    // With boxes shown the box's edge x = 0.2, y = 0.2 runs from z = -0.8 to -0.4: its point at
    // depth 0.5 projects to (0.4, 0.4).
    root.SetRenderBoundBoxes(true);
    draw(*root.GetNode());
    EXPECT_TRUE(near_colour(column(0.4f), row(0.4f), 0xFFFFFFu));
}

}  // namespace
