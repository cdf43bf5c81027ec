// Axis-aligned box: limits, corners, face table, union and transforms.
#include "fileformat/math/BoundBox.h"

#include "fileformat/records/HunkFile.h"

namespace {

// Corner k of the box from its six limits; bit set means the minimum on that axis.
inline CTvx_Vector corner(const CTvx_BoundBox& b, int k) {
    return CTvx_Vector((k & 4) ? b.minx : b.maxx, (k & 2) ? b.miny : b.maxy, (k & 1) ? b.minz : b.maxz);
}

// Rows 0 to 2 of m applied to p as an affine transform; row 3 is not read.
inline CTvx_Vector affine(const CTvx_Matrix& m, const CTvx_Vector& p) {
    const float* a = m.data();
    return CTvx_Vector(a[0] * p.x + a[1] * p.y + a[2] * p.z + a[3],
                       a[4] * p.x + a[5] * p.y + a[6] * p.z + a[7],
                       a[8] * p.x + a[9] * p.y + a[10] * p.z + a[11]);
}

constexpr CTvx_Vector kZero(0.0f, 0.0f, 0.0f);

}  // namespace

CTvx_BoundBox::CTvx_BoundBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
    : minx(minX), maxx(maxX), miny(minY), maxy(maxY), minz(minZ), maxz(maxZ) {
    for (int k = 0; k < 8; ++k) tverts[k] = verts[k] = kZero;
    CreateIndex();
    CreateVerts();
}

CTvx_BoundBox::CTvx_BoundBox(const CTvx_Vector* points, int32_t n) {
    Reset();
    if (points) {
        for (int32_t i = 0; i < n; ++i) {
            const CTvx_Vector& p = points[i];
            // Two independent tests per axis, so that the first point sets both limits.
            if (p.x < minx) minx = p.x;
            if (p.x > maxx) maxx = p.x;
            if (p.y < miny) miny = p.y;
            if (p.y > maxy) maxy = p.y;
            if (p.z < minz) minz = p.z;
            if (p.z > maxz) maxz = p.z;
        }
    }
    CreateVerts();
}

void CTvx_BoundBox::Reset() {
    minx = miny = minz = kEmptyMin;
    maxx = maxy = maxz = kEmptyMax;
    CreateIndex();
    for (int k = 0; k < 8; ++k) tverts[k] = verts[k] = kZero;
}

void CTvx_BoundBox::CreateVerts() {
    for (int k = 0; k < 8; ++k) verts[k] = corner(*this, k);
}

void CTvx_BoundBox::CreateIndex() {
    static constexpr int32_t kFaces[6][4] = {
        {0, 1, 3, 2},  // max x
        {5, 4, 6, 7},  // min x
        {4, 0, 2, 6},  // max z
        {1, 5, 7, 3},  // min z
        {0, 4, 5, 1},  // max y
        {6, 2, 3, 7},  // min y
    };
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 4; ++i) faces[f][i] = kFaces[f][i];
}

CTvx_BoundBox CTvx_BoundBox::Concatenate(const CTvx_BoundBox& o) const {
    CTvx_BoundBox r;
    r.minx = o.minx < minx ? o.minx : minx;
    r.maxx = o.maxx > maxx ? o.maxx : maxx;
    r.miny = o.miny < miny ? o.miny : miny;
    r.maxy = o.maxy > maxy ? o.maxy : maxy;
    r.minz = o.minz < minz ? o.minz : minz;
    r.maxz = o.maxz > maxz ? o.maxz : maxz;
    return r;
}

CTvx_BoundBox CTvx_BoundBox::Transform(const CTvx_Matrix& m) const {
    CTvx_BoundBox r;
    if (IsEmpty()) return r;
    // Formed from the limits, not from the stored corners, which may be stale or never computed.
    const CTvx_Vector p0 = affine(m, corner(*this, 0));
    r.minx = r.maxx = p0.x;
    r.miny = r.maxy = p0.y;
    r.minz = r.maxz = p0.z;
    for (int k = 1; k < 8; ++k) {
        const CTvx_Vector p = affine(m, corner(*this, k));
        if (p.x < r.minx) r.minx = p.x;
        if (p.x > r.maxx) r.maxx = p.x;
        if (p.y < r.miny) r.miny = p.y;
        if (p.y > r.maxy) r.maxy = p.y;
        if (p.z < r.minz) r.minz = p.z;
        if (p.z > r.maxz) r.maxz = p.z;
    }
    return r;
}

void CTvx_BoundBox::TransformVerts(const CTvx_Matrix& m) {
    if (IsEmpty()) return;
    for (int k = 0; k < 8; ++k) tverts[k] = affine(m, corner(*this, k));
}

bool CTvx_BoundBox::Load(CTvx_HunkFile* hunk) {
    if (!hunk) return false;
    // Each axis's limits stand together in the record; a short record leaves the rest 0.
    hunk->Get(minx);
    hunk->Get(maxx);
    hunk->Get(miny);
    hunk->Get(maxy);
    hunk->Get(minz);
    hunk->Get(maxz);
    CreateVerts();
    return hunk->IsError() == 0;
}

bool CTvx_BoundBox::Save(CTvx_HunkFile* hunk) const {
    if (!hunk) return false;
    hunk->Put(minx);
    hunk->Put(maxx);
    hunk->Put(miny);
    hunk->Put(maxy);
    hunk->Put(minz);
    hunk->Put(maxz);
    return hunk->IsError() == 0;
}
