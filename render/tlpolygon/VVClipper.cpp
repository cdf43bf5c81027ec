// View-volume clipping of TL triangles: near/far, then y, then x, each against a pair of planes.
#include "render/tlpolygon/VVClipper.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "render/tlpolygon/TLLayout.h"

namespace oc = tvx::render::outcode;
namespace tl = tvx::render::tl;

namespace {

using tvx::render::kMaxClipVertices;
using tvx::render::tl::kMaxVertexFloats;
static_assert(kMaxClipVertices * kMaxVertexFloats <= tvx::render::kClipWorkFloats);

enum class Pass { NearFar, Y, X };

struct Raw {
    float x, y, z;
};

// The position of a work-area vertex as raw (x, y, z), whatever form it is stored in.
Raw raw_of(const float* v, uint8_t code) {
    if ((code & oc::kProjected) == 0) return {v[0], v[1], v[2]};
    const float z = 1 / v[2];
    return {v[0] * z, v[1] * z, z};
}

uint8_t plane_codes(float x, float y, float z, uint8_t mask) {
    uint8_t c = 0;
    if (x < z) c |= oc::kXBelowZ;
    if (x > -z) c |= oc::kXAboveMinusZ;
    if (y < z) c |= oc::kYBelowZ;
    if (y > -z) c |= oc::kYAboveMinusZ;
    return c & mask;
}

}  // namespace

CTvx_TLPolygon* CTvx_VVClipper::Clip(CTvx_TLPolygon* p, const uint8_t* codes, CTvx_TLPolygonList* list) {
    const uint8_t code_union = uint8_t(codes[0] | codes[1] | codes[2]);
    if ((code_union & oc::kPlanes) == 0) return p;
    if (!ClipPolygon(p, codes, code_union, list)) CTvx_TLPolygonList::Unlink(p);
    return p;
}

bool CTvx_VVClipper::ClipPolygon(CTvx_TLPolygon* p, const uint8_t* codes, uint8_t code_union,
                                 CTvx_TLPolygonList* list) {
    const uint32_t h = p->header[tl::kHeaderSlot].as_word();
    const int32_t c = int32_t(tl::header_colours(h));
    const int32_t f = int32_t(tl::header_floats(h));
    if (f < tl::kVertexPositionFloats) return false;

    WorkArea* from = &work_[0];
    WorkArea* to = &work_[1];
    for (int32_t k = 0; k < 3; ++k) {
        std::memcpy(from->floats + k * f, p->vertices + c + k * f, size_t(f) * sizeof(float));
        from->codes[k] = codes[k];
    }
    int32_t n = 3;

    for (Pass pass : {Pass::NearFar, Pass::Y, Pass::X}) {
        const uint8_t mask = pass == Pass::NearFar ? oc::kNearFar : pass == Pass::Y ? oc::kY : oc::kX;
        if ((code_union & mask) == 0) continue;
        // Codes a new vertex still needs: only the planes of the passes that follow.
        const uint8_t later = pass == Pass::NearFar ? uint8_t(oc::kX | oc::kY) : pass == Pass::Y ? oc::kX : 0;
        int32_t m = 0;
        uint8_t next_union = 0;

        auto emit_copy = [&](int32_t i) {
            std::memcpy(to->floats + m * f, from->floats + i * f, size_t(f) * sizeof(float));
            to->codes[m] = from->codes[i];
            next_union |= from->codes[i];
            ++m;
        };
        // The intersection of the edge from vertex a (previous) to vertex b (current) with the
        // plane named by the plane bit, interpolated always from a towards b.
        auto emit_intersection = [&](int32_t a, int32_t b, uint8_t plane) {
            const float* va = from->floats + a * f;
            const float* vb = from->floats + b * f;
            const Raw p1 = raw_of(va, from->codes[a]);
            const Raw p2 = raw_of(vb, from->codes[b]);
            float t;
            switch (pass) {
                case Pass::NearFar: {
                    const float zp = (plane & oc::kNear) ? zmin_ : -1.0f;
                    t = (zp - p1.z) / (p2.z - p1.z);
                    break;
                }
                case Pass::Y:
                    t = (plane & oc::kYBelowZ) ? (p1.z - p1.y) / ((p2.y - p1.y) - (p2.z - p1.z))
                                               : (-p1.z - p1.y) / ((p2.y - p1.y) + (p2.z - p1.z));
                    break;
                case Pass::X:
                default:
                    t = (plane & oc::kXBelowZ) ? (p1.z - p1.x) / ((p2.x - p1.x) - (p2.z - p1.z))
                                               : (-p1.z - p1.x) / ((p2.x - p1.x) + (p2.z - p1.z));
                    break;
            }
            // Mathematically t lies in [0, 1]; keep rounding (or a degenerate edge) from placing
            // the point off the edge or making it NaN.
            if (!(t >= 0.0f)) t = 0.0f;
            if (t > 1.0f) t = 1.0f;
            float* out = to->floats + m * f;
            const float x = p1.x + t * (p2.x - p1.x);
            const float y = p1.y + t * (p2.y - p1.y);
            const float z = p1.z + t * (p2.z - p1.z);
            for (int32_t k = tl::kVertexPositionFloats; k < f; ++k) out[k] = va[k] + t * (vb[k] - va[k]);
            const uint8_t code = plane_codes(x, y, z, later);
            if (code == 0) {
                out[0] = x / z;
                out[1] = y / z;
                out[2] = 1 / z;
                to->codes[m] = oc::kProjected;
            } else {
                out[0] = x;
                out[1] = y;
                out[2] = z;
                to->codes[m] = code;
            }
            next_union |= to->codes[m];
            ++m;
        };

        for (int32_t i = 0; i < n; ++i) {
            const int32_t prev = i == 0 ? n - 1 : i - 1;
            const uint8_t cp = from->codes[prev] & mask;
            const uint8_t cc = from->codes[i] & mask;
            if ((cp | cc) == 0) {
                emit_copy(i);
                continue;
            }
            if ((cp & cc) != 0) continue;  // both beyond the same plane
            if (cp != 0) emit_intersection(prev, i, cp);
            if (cc != 0) emit_intersection(prev, i, cc);
            else emit_copy(i);
        }
        std::swap(from, to);
        n = m;
        code_union = next_union;
        // A pass that leaves fewer than three vertices leaves no area for the later ones either.
        if (n < 3) return false;
    }

    // Original vertices that were never beyond a plane come through in the form they arrived in;
    // the filler reads only projected vertices, so any that arrived raw is projected here.
    for (int32_t i = 0; i < n; ++i) {
        if (from->codes[i] & oc::kProjected) continue;
        float* v = from->floats + i * f;
        const float x = v[0], y = v[1], z = v[2];
        v[0] = x / z;
        v[1] = y / z;
        v[2] = 1 / z;
        from->codes[i] = oc::kProjected;
    }

    // Fan around the first vertex: p keeps (0, 1, 2); (0, k + 1, k + 2) go into new polygons that
    // share p's header block and colour words.
    auto store = [&](uint32_t* dest, int32_t vertex) {
        std::memcpy(dest, from->floats + vertex * f, size_t(f) * sizeof(float));
    };
    for (int32_t k = 0; k < 3; ++k) store(p->vertices + c + k * f, k);
    // A producer that pays for what the clipper adds may hold it to a room: the fan then ends
    // where the room does, and the rest of the piece is not drawn.
    const int32_t extra = int32_t(std::min<int64_t>(n - 3, room_));
    if (extra > 0) {
        room_ -= extra;
        CTvx_TLPolygon* chain = list->AllocTLPolygons(extra);
        CTvx_TLPolygon* q = chain;
        for (int32_t k = 1; k <= extra; ++k, q = q->next) {
            uint32_t* words = list->AllocTLData(c + 3 * f);
            std::memcpy(words, p->vertices, size_t(c) * sizeof(uint32_t));
            store(words + c, 0);
            store(words + c + f, k + 1);
            store(words + c + 2 * f, k + 2);
            q->header = p->header;
            q->vertices = words;
        }
        list->AddTLPolygons(chain);
    }
    return true;
}
