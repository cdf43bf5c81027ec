// The lines node: 3D segments drawn a fixed number of pixels thick, one colour each. It draws the
// wireframe of bound boxes and is the base of skeleton bones.
#pragma once

#include "fileformat/math/BoundBox.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"
#include "scene/nodes/Node.h"

#include <cstdint>

class CTvx_Line {
public:
    CTvx_Line() = default;
    CTvx_Line(const CTvx_Vector& s, const CTvx_Vector& e, float w, uint32_t argb, bool no_depth = false)
        : start(s), end(e), width(w), colour(argb), nodepth(no_depth) {}
    // Deletes the whole chain behind this line, one successor after the other.
    ~CTvx_Line();
    CTvx_Line(const CTvx_Line&) = delete;
    CTvx_Line& operator=(const CTvx_Line&) = delete;

    CTvx_Vector start{0.0f, 0.0f, 0.0f};
    CTvx_Vector end{0.0f, 0.0f, 0.0f};
    float width = 1.0f;             // pixels
    uint32_t colour = 0xFFFFFFFFu;  // 0xAARRGGBB, alpha 0xFF opaque
    bool nodepth = false;           // the polygons ignore the depth buffer
    CTvx_Line* next = nullptr;
};

class CTvx_Lines : public CTvx_Node {
public:
    CTvx_Lines() = default;
    ~CTvx_Lines() override;

    // Takes ownership of l (and any chain behind it). The first line added stays first; each later
    // one goes right after it, so the chain reads first, newest, ..., second added. The box grows
    // to hold both end points.
    void AddLine(CTvx_Line* l);
    // Twelve new white lines of width 1 along the edges between the box's transformed corners,
    // added in edge order.
    void AddBoxEdges(const CTvx_BoundBox& box);
    CTvx_Line* GetLines() const { return first_; }
    // Deletes every line; the box keeps its limits.
    void DeleteLines();
    bool GetBoundBox(CTvx_BoundBox& box) override;
    CTvx_BoundBox* GetBoundBox() override { return &box_; }
    void Transform() override;
    // Two screen-space triangles per segment into `opaque`, clipped into the same list. A hidden
    // node answers false; otherwise true, even when every segment was dropped.
    bool Render(tvx::scene::DrawTarget* device, tvx::scene::PolygonSink* opaque,
                tvx::scene::PolygonSink* transparent, const CTvx_Matrix& view) override;

private:
    CTvx_BoundBox box_;
    CTvx_Line* first_ = nullptr;
};

namespace tvx::scene {

// What drawing segments needs of one frame: the model-view matrix, the render size, the near
// value, the clipper and the list the triangles go to.
struct LineFrame {
    CTvx_Matrix mv;
    float width = 0.0f;
    float height = 0.0f;
    float near = 0.0f;
    ViewClipper* clipper = nullptr;
    PolygonSink* list = nullptr;
};

// The twelve edges of a transformed box, in the order a lines node that received them through
// AddLine draws them, into caller-owned lines (their chain links are left null). Used by the
// drawing walk, which must not allocate per frame.
void box_edge_lines(const CTvx_BoundBox& box, CTvx_Line (&out)[12]);

}  // namespace tvx::scene
