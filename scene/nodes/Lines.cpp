// The lines node, its chain of segments and the wireframe of a bound box.
#include "scene/nodes/Lines.h"

#include "scene/RenderServices.h"

#include <algorithm>

namespace {

// Box corner pairs of the twelve edges, in the order the box creates them.
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {5, 4}, {4, 6},
                                  {6, 7}, {7, 5}, {4, 0}, {2, 6}, {1, 5}, {7, 3}};
constexpr uint32_t kBoxColour = 0xFFFFFFFFu;

// Per-axis growth of the box by one point; true when a limit moved.
bool grow(CTvx_BoundBox& b, const CTvx_Vector& p) {
    bool changed = false;
    auto axis = [&changed](float v, float& lo, float& hi) {
        if (v < lo) lo = v, changed = true;
        if (v > hi) hi = v, changed = true;
    };
    axis(p.x, b.minx, b.maxx);
    axis(p.y, b.miny, b.maxy);
    axis(p.z, b.minz, b.maxz);
    return changed;
}

}  // namespace

CTvx_Line::~CTvx_Line() {
    CTvx_Line* n = next;
    while (n) {
        CTvx_Line* after = n->next;
        n->next = nullptr;
        delete n;
        n = after;
    }
}

CTvx_Lines::~CTvx_Lines() { DeleteLines(); }

void CTvx_Lines::AddLine(CTvx_Line* l) {
    if (!l) return;
    bool changed = false;
    CTvx_Line* last = l;
    for (CTvx_Line* p = l; p; p = p->next) {
        changed = grow(box_, p->start) || changed;
        changed = grow(box_, p->end) || changed;
        last = p;
    }
    if (changed) box_.CreateVerts();
    if (!first_) {
        first_ = l;
        return;
    }
    last->next = first_->next;
    first_->next = l;
}

void CTvx_Lines::DeleteLines() {
    delete first_;
    first_ = nullptr;
}

bool CTvx_Lines::GetBoundBox(CTvx_BoundBox& box) {
    box = box_;
    return true;
}

void CTvx_Lines::Transform() { box_.TransformVerts(GetTransformMatrix()); }

bool CTvx_Lines::Render(tvx::scene::DrawTarget* device, tvx::scene::PolygonSink* opaque, tvx::scene::PolygonSink*,
                        const CTvx_Matrix& view) {
    if (GetHiddenFlag()) return false;
    // The pieces the clipper cuts off stay in the line's own list: the other is the frame's
    // transparent list, drawn later and sorted, where an opaque piece would be drawn out of turn.
    tvx::scene::LineFrame frame;
    tvx::scene::RenderServices& renderer = tvx::scene::render_services();
    if (!renderer.BeginLines(frame, device, opaque, view * GetTransformMatrix())) return true;
    for (const CTvx_Line* l = first_; l; l = l->next) renderer.DrawLine(frame, *l);
    return true;
}

namespace tvx::scene {

void box_edge_lines(const CTvx_BoundBox& box, CTvx_Line (&out)[12]) {
    // AddLine keeps the first line first and puts each later one right after it: the chain is
    // edge 0, then edges 11 down to 1.
    const CTvx_Vector* c = box.GetTransformedVerts();
    for (int k = 0; k < 12; ++k) {
        const int e = k == 0 ? 0 : 12 - k;
        CTvx_Line& l = out[k];
        l.start = c[kBoxEdges[e][0]];
        l.end = c[kBoxEdges[e][1]];
        l.width = 1.0f;
        l.colour = kBoxColour;
        l.nodepth = false;
        l.next = nullptr;
    }
}

}  // namespace tvx::scene

void CTvx_Lines::AddBoxEdges(const CTvx_BoundBox& box) {
    const CTvx_Vector* c = box.GetTransformedVerts();
    for (const auto& e : kBoxEdges) AddLine(new CTvx_Line(c[e[0]], c[e[1]], 1.0f, kBoxColour, false));
}
