// The mesh's ray hit test and the tests of its box against the view volume, all in the
// normalised view frame (eye at the origin looking along -z, sides x = +-z and y = +-z, far
// plane z = -1, front limit given by the caller).
#include "scene/mesh/Mesh.h"

#include <cmath>

namespace {

// Outside flags of a point in the normalised view frame.
constexpr uint32_t kOutLeft = 1;     // Z > X
constexpr uint32_t kOutRight = 2;    // X > -Z
constexpr uint32_t kOutBottom = 4;   // Z > Y
constexpr uint32_t kOutTop = 8;      // Y > -Z
constexpr uint32_t kOutFront = 16;   // Z > front
constexpr uint32_t kOutBehind = 32;  // Z < -1

// Rows 0 to 2 of m applied to p as a point.
CTvx_Vector affine(const CTvx_Matrix& m, const CTvx_Vector& p) {
    return {m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
            m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
            m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3)};
}

float depth_of(const CTvx_Matrix& mw, const CTvx_Vector& q) {
    return mw(2, 0) * q.x + mw(2, 1) * q.y + mw(2, 2) * q.z + mw(2, 3);
}

// q lies on the inner side of every edge (p, next) of the outline, n being its normal.
template <int N>
bool inside(const CTvx_Vector (&outline)[N], const CTvx_Vector& n, const CTvx_Vector& q) {
    for (int i = 0; i < N; ++i) {
        const CTvx_Vector& p = outline[i];
        const CTvx_Vector& e = outline[(i + 1) % N];
        if (!(dot(cross(e - p, n), q - p) >= 0.0f)) return false;
    }
    return true;
}

}  // namespace

CTvx_NodeHit CTvx_Mesh::HitTest(const CTvx_Matrix& m, float x, float y, float front) {
    CTvx_NodeHit best;
    best.depth = CTvx_NodeHit::kNoHitDepth;
    if (!GetCheckHitFlag() || num_triangles_ <= 0 || !triangles_ || !has_index() || !verts_ || !fnorms_ || !vnorms_)
        return best;

    const CTvx_Matrix mw = m * GetTransformMatrix();
    const CTvx_Matrix inv = mw.Inv();
    const CTvx_Vector o = affine(inv, {0.0f, 0.0f, 0.0f});
    const CTvx_Vector p = affine(inv, {x, y, -1.0f});
    const CTvx_Vector d = normalised_by_reciprocal(p - o);

    // The ray must meet a face of the box within the depth range before any triangle is tried.
    // The face outlines are (c3, c0, c1, c2) so that the edges run c3-c0, c0-c1, c1-c2, c2-c3.
    for (int f = 0; f < 6; ++f) {
        const int32_t* face = box_.faces[f];
        CTvx_Vector c[4];
        for (int i = 0; i < 4; ++i) c[i] = box_.verts[uint32_t(face[i]) & 7u];
        const CTvx_Vector n = normalised_by_reciprocal(cross(c[0] - c[1], c[2] - c[1]));
        const float nd = dot(n, d);
        if (nd == 0.0f) continue;
        const float t = (dot(n, c[0]) - dot(n, o)) / nd;
        const CTvx_Vector q = o + d * t;
        const CTvx_Vector outline[4] = {c[3], c[0], c[1], c[2]};
        if (!inside(outline, n, q)) continue;
        const float z = depth_of(mw, q);
        if (!(z >= -1.0f && z <= front)) continue;
        hit_triangles(mw, o, d, front, best);
        break;
    }
    return best;
}

void CTvx_Mesh::hit_triangles(const CTvx_Matrix& mw, const CTvx_Vector& o, const CTvx_Vector& d, float front,
                              CTvx_NodeHit& best) {
    const bool with_uv = num_verts_uv_ > 0 && uvs_ && uv_slots_;
    for (int32_t i = 0; i < num_triangles_; ++i) {
        CTvx_Triangle& tri = triangles_[size_t(i)];
        const CTvx_Vector n = fnorms_[size_t(i)];
        const CTvx_Vector a = GetVertice(GetIndex(tri, kIdxVert));
        const CTvx_Vector b = GetVertice(GetIndex(tri, kIdxVert + 1));
        const CTvx_Vector c = GetVertice(GetIndex(tri, kIdxVert + 2));
        // Front faces only: the eye on the side the normal points to.
        if (!(dot(n, o - a) > 0.0f)) continue;
        const float nd = dot(n, d);
        if (nd == 0.0f) continue;
        const float t = (dot(n, a) - dot(n, o)) / nd;
        if (!(t > 0.0f)) continue;
        const CTvx_Vector q = o + d * t;
        const CTvx_Vector outline[3] = {c, a, b};
        if (!inside(outline, n, q)) continue;

        float u = 0.0f, v = 0.0f;
        if (with_uv) {
            CTvx_Vector ea = c - a, eb = b - a, r = q - a;
            // Points on the edge from corner 0 to corner 2 keep (0, 0): stored worlds place
            // their hotspots knowing it.
            if (dot(cross(ea, n), r) < 0.0f) {
                // Solve in the plane where the normal is smallest: drop its largest axis.
                const float nx = std::fabs(n.x), ny = std::fabs(n.y), nz = std::fabs(n.z);
                if (ny < nx) {
                    if (nz < nx) ea.x = ea.z, eb.x = eb.z, r.x = r.z;
                } else if (nz < ny) {
                    ea.y = ea.z, eb.y = eb.z, r.y = r.z;
                }
                float f = 0.0f, g = 0.0f;
                // A triangle too thin for single precision gives a zero divisor: its point then
                // takes corner 0's coordinates rather than a NaN.
                if (eb.y == 0.0f) {
                    if (ea.y != 0.0f && eb.x != 0.0f) {
                        f = r.y / ea.y;
                        g = (r.x - f * ea.x) / eb.x;
                    }
                } else {
                    const float det = eb.y * ea.x - eb.x * ea.y;
                    if (det != 0.0f) {
                        f = (eb.y * r.x - eb.x * r.y) / det;
                        g = (r.y - ea.y * f) / eb.y;
                    }
                }
                if (!std::isfinite(f) || !std::isfinite(g)) f = g = 0.0f;
                auto uv = [&](int k) {
                    const int32_t id = GetIndex(tri, kIdxUV + k);
                    return uint32_t(id) < uint32_t(num_verts_uv_) ? uvs_[size_t(id)] : uvs_[0];
                };
                const CTvx_Vector2D t0 = uv(0), t1 = uv(1), t2 = uv(2);
                u = t0.x + g * (t1.x - t0.x) + f * (t2.x - t0.x);
                v = t0.y + g * (t1.y - t0.y) + f * (t2.y - t0.y);
            }
        }

        const float z = depth_of(mw, q);
        if (!(z >= -1.0f && z <= front) || !(z > best.depth)) continue;
        best.hit = true;
        best.depth = z;
        best.u = u;
        best.v = v;
        best.triangleIndex = i;
        best.triangle = &tri;
        best.mesh = this;
        best.material = GetTriangleMaterial(tri);
    }
}

void CTvx_Mesh::box_outcodes(const CTvx_Matrix& m, float front, uint32_t& all, uint32_t& any) const {
    all = ~0u;
    any = 0;
    for (const CTvx_Vector& corner : box_.verts) {
        const CTvx_Vector q = affine(m, corner);
        uint32_t flags = 0;
        if (q.z > q.x) flags |= kOutLeft;
        if (q.x > -q.z) flags |= kOutRight;
        if (q.z > q.y) flags |= kOutBottom;
        if (q.y > -q.z) flags |= kOutTop;
        if (q.z > front) flags |= kOutFront;
        if (q.z < -1.0f) flags |= kOutBehind;
        all &= flags;
        any |= flags;
    }
}

bool CTvx_Mesh::TestBoundBox(const CTvx_Matrix& m, float front) {
    uint32_t all = 0, any = 0;
    box_outcodes(m, front, all, any);
    return all == 0;
}

bool CTvx_Mesh::TestBoundBoxWholeInside(const CTvx_Matrix& m, float front) {
    uint32_t all = 0, any = 0;
    box_outcodes(m, front, all, any);
    return any == 0;
}
