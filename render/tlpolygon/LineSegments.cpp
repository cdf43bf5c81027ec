// Line segments as transformed-and-lit triangles: each segment is cut at the far and near planes,
// projected and widened into a quad of two triangles a fixed number of pixels thick.
#include "render/tlpolygon/LineSegments.h"

#include "render/tlpolygon/TLLayout.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "render/tlpolygon/VVClipper.h"
#include "scene/nodes/Lines.h"

#include <cmath>

namespace {

using namespace tvx::render::tl;

// Serves two kinds of point: a transformed position, and a projected corner whose z holds 1/z,
// ready for kVertexW.
struct P3 {
    float x, y, z;
};

// Takes v as a column vector with a fourth component of 1, so column 3 of m is the translation;
// the bottom row is not read.
P3 affine(const CTvx_Matrix& m, const CTvx_Vector& v) {
    return {m(0, 0) * v.x + m(0, 1) * v.y + m(0, 2) * v.z + m(0, 3),
            m(1, 0) * v.x + m(1, 1) * v.y + m(1, 2) * v.z + m(1, 3),
            m(2, 0) * v.x + m(2, 1) * v.y + m(2, 2) * v.z + m(2, 3)};
}

bool finite(const P3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Keeps a zero-length segment finite when its perpendicular is normalised.
constexpr float kSmallestNormal = 1.1754944e-38f;
constexpr uint32_t kLineHeader = make_header(kKindConstant, 0, kVertexPositionFloats, 1);
// Colour word and three corners of (sx, sy, w); one more word is reserved and never written.
constexpr int32_t kLineBlockWords = 11;

// The flag names compare x with z while the code compares x/z with 1. Visible points have negative
// z, so multiplying by it turns sx > 1 into x < z. A corner at exactly 1 or -1 counts as inside.
uint8_t outcode_of(float sx, float sy) {
    uint8_t c = tvx::render::outcode::kProjected;
    if (sx > 1.0f) c |= tvx::render::outcode::kXBelowZ;
    if (sx < -1.0f) c |= tvx::render::outcode::kXAboveMinusZ;
    if (sy > 1.0f) c |= tvx::render::outcode::kYBelowZ;
    if (sy < -1.0f) c |= tvx::render::outcode::kYAboveMinusZ;
    return c;
}

}  // namespace

namespace tvx::render::tl {

void draw_line(const tvx::scene::LineFrame& f, const CTvx_Line& line) {
    P3 a = affine(f.mv, line.start);
    P3 b = affine(f.mv, line.end);
    // NaN makes the comparisons below false, so such a segment would slip past both cuts.
    if (!finite(a) || !finite(b)) return;
    if (b.z < a.z) std::swap(a, b);  // a: the smaller z, the first end point on a tie
    if (a.z < -1.0f) {
        if (b.z < -1.0f) return;
        // Measured from b towards the far end a: a.z = -3 and b.z = -0.5 give t = 0.2. The new z
        // is set to -1 outright, so rounding cannot leave it off the plane.
        const float t = (-1.0f - b.z) / (a.z - b.z);
        a = {b.x + (a.x - b.x) * t, b.y + (a.y - b.y) * t, -1.0f};
    }
    if (b.z > f.near) {
        if (a.z > f.near) return;
        // Starts from a as the far cut left it. The divisor is positive, because a.z <= f.near <
        // b.z here.
        const float t = (f.near - a.z) / (b.z - a.z);
        b = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, f.near};
    }
    const P3 pa{a.x / a.z, a.y / a.z, 1.0f / a.z};
    const P3 pb{b.x / b.z, b.y / b.z, 1.0f / b.z};
    // The direction is scaled to pixels before the quarter turn; without that, slanted lines would
    // get skewed ends on a frame that is not square.
    float px = f.height * (pa.y - pb.y);
    float py = -f.width * (pa.x - pb.x);
    const float len = std::sqrt(px * px + py * py + kSmallestNormal);
    px /= len;
    py /= len;
    // 1 for horizontal and vertical lines, about 0.71 at 45 degrees, where it thins the quad. A
    // horizontal line of width 2 in a frame 200 high gets oy of size 0.01, so the quad covers 0.02
    // of the range -1 to 1, which is 2 pixels.
    const float m = std::max(std::fabs(px), std::fabs(py));
    const float ox = px * m * line.width / f.width;
    const float oy = py * m * line.width / f.height;
    const P3 c[4] = {{pa.x - ox, pa.y - oy, pa.z}, {pa.x + ox, pa.y + oy, pa.z},
                     {pb.x + ox, pb.y + oy, pb.z}, {pb.x - ox, pb.y - oy, pb.z}};
    for (const P3& p : c)
        if (!finite(p)) return;
    uint8_t code[4];
    uint8_t any = 0;
    for (int k = 0; k < 4; ++k) any |= code[k] = outcode_of(c[k].x, c[k].y);
    // Without a clipper nothing can trim the quad, so one corner outside drops it whole. This and
    // the finite test come before the first allocation, so a dropped line leaves nothing in the
    // list.
    if (!f.clipper && (any & tvx::render::outcode::kPlanes) != 0) return;

    const bool transparent = (line.colour >> 24) != 0xFF;
    uint32_t header = kLineHeader;
    if (line.nodepth) header |= kIgnoreDepth;
    if (transparent) header |= kTransparent;
    CTvx_TLPolygonList* list = tvx::render::list_of(f.list);
    // One slot for an opaque line, two with the alpha word; both triangles share the block.
    Slot* block = list->AllocTLHeader(polygon_block_slots(kKindConstant, 0, transparent));
    block[kHeaderSlot].set_word(header);
    if (transparent) block[alpha_slot(kKindConstant)].set_word(line.colour & 0xFF000000u);

    static constexpr int kCorners[2][3] = {{0, 1, 2}, {2, 3, 0}};
    CTvx_TLPolygon* polygons[2];
    polygons[0] = list->AllocTLPolygons(2);
    polygons[1] = polygons[0]->next;
    list->AddTLPolygons(polygons[0]);
    for (int i = 0; i < 2; ++i) {
        uint32_t* words = list->AllocTLData(kLineBlockWords);
        words[0] = line.colour;
        uint32_t* vertex = words + 1;
        for (int k : kCorners[i]) {
            set_float(vertex, kVertexX, c[k].x);
            set_float(vertex, kVertexY, c[k].y);
            set_float(vertex, kVertexW, c[k].z);
            vertex += kVertexPositionFloats;
        }
        polygons[i]->header = block;
        polygons[i]->vertices = words;
    }
    if (f.clipper) {
        for (int i = 0; i < 2; ++i) {
            // Outcodes go in the same corner order as the vertices written above.
            const uint8_t codes[3] = {code[kCorners[i][0]], code[kCorners[i][1]], code[kCorners[i][2]]};
            tvx::render::clipper_of(f.clipper)->Clip(polygons[i], codes, list);
        }
    }
}

}  // namespace tvx::render::tl
