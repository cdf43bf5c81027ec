// Single-precision point transforms for the mesh processor's inner loops, written out term by term
// so that every result is the one the float formulas give (no reordering, no fused operations).
// The vector arithmetic itself is CTvx_Vector's (fileformat/math/Vector.h).
#pragma once

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"

namespace tvx::render {

// Rows 0-2 of m applied to the point p (affine: the translation applies).
inline CTvx_Vector transform_point(const CTvx_Matrix& m, const CTvx_Vector& p) {
    const float* e = m.data();
    return CTvx_Vector(e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3], e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
                       e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]);
}

}  // namespace tvx::render
