// Single-precision vector arithmetic for the mesh processor's inner loops, written out term by term
// so that every result is the one the float formulas give (no reordering, no fused operations).
#pragma once

#include <cmath>

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"

namespace tvx::render {

// The smallest normal single-precision float: added to squared lengths so that a zero vector
// normalises to the zero vector instead of dividing by zero.
constexpr float kSmallestNormal = 1.1754944e-38f;

inline CTvx_Vector add(const CTvx_Vector& a, const CTvx_Vector& b) {
    return CTvx_Vector(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline CTvx_Vector sub(const CTvx_Vector& a, const CTvx_Vector& b) {
    return CTvx_Vector(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline CTvx_Vector scale(const CTvx_Vector& a, float f) { return CTvx_Vector(a.x * f, a.y * f, a.z * f); }
inline float dot(const CTvx_Vector& a, const CTvx_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline CTvx_Vector cross(const CTvx_Vector& a, const CTvx_Vector& b) {
    return CTvx_Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// v / sqrt(|v|^2 + smallest normal float).
inline CTvx_Vector normalise(const CTvx_Vector& v) {
    const float len = std::sqrt(dot(v, v) + kSmallestNormal);
    return CTvx_Vector(v.x / len, v.y / len, v.z / len);
}
// Rows 0-2 of m applied to the point p (affine: the translation applies).
inline CTvx_Vector transform_point(const CTvx_Matrix& m, const CTvx_Vector& p) {
    const float* e = m.data();
    return CTvx_Vector(e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3], e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7],
                       e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]);
}

}  // namespace tvx::render
