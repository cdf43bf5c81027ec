// The axis-aligned box that meshes, lines, particle systems and node subtrees report for culling,
// hit tests and the camera's near and far planes, with its corners before and after a transform.
#pragma once

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"

#include <cstdint>

class CTvx_HunkFile;

class CTvx_BoundBox {
public:
    // Limits of the empty box: the largest finite float (bits 0x7F7FFFFF) and its negative.
    static constexpr float kEmptyMin = 3.4028235e38f;
    static constexpr float kEmptyMax = -3.4028235e38f;

    CTvx_BoundBox() { Reset(); }
    CTvx_BoundBox(float minX, float maxX, float minY, float maxY, float minZ, float maxZ);
    // The box of n points (n <= 0: the empty box), with its corners computed.
    CTvx_BoundBox(const CTvx_Vector* points, int32_t n);

    // Empty limits, the face table, all corners 0.
    void Reset();
    // The eight corners from the six limits: bit 2 of the corner number selects x, bit 1 y, bit 0
    // z, with 0 meaning the maximum and 1 the minimum.
    void CreateVerts();
    void CreateIndex();

    // Only x decides: boxes from files may carry valid x limits and inverted y or z limits, and
    // callers have always treated those as not empty.
    bool IsEmpty() const { return !(maxx >= minx); }

    // Per axis the smaller minimum and the larger maximum; the new box's corners are 0.
    CTvx_BoundBox Concatenate(const CTvx_BoundBox& other) const;
    // The box enclosing this one transformed by m (affine, row 3 ignored); its corners are 0.
    CTvx_BoundBox Transform(const CTvx_Matrix& m) const;
    // The eight corners transformed by m (affine); an empty box writes nothing.
    void TransformVerts(const CTvx_Matrix& m);
    const CTvx_Vector* GetTransformedVerts() const { return tverts; }
    CTvx_Vector* GetTransformedVerts() { return tverts; }

    // The 24-byte box record: min x, max x, min y, max y, min z, max z. Load computes the corners
    // and answers true when the reader's status is 0.
    bool Load(CTvx_HunkFile* hunk);
    bool Save(CTvx_HunkFile* hunk) const;

    float minx, maxx, miny, maxy, minz, maxz;
    CTvx_Vector tverts[8];
    CTvx_Vector verts[8];
    int32_t faces[6][4];
};
