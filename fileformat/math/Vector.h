// A point or direction of three floats: the value type every subsystem speaks positions in.
#pragma once

#include <cmath>

class CTvx_HunkFile;
class CTvx_Quaternion;

class CTvx_Vector {
public:
    // Left unset on purpose: vertex arrays are allocated in bulk and filled right after.
    CTvx_Vector() = default;
    constexpr CTvx_Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // The rotation Rx(x)·Ry(y)·Rz(z) of the three components taken as angles in radians.
    CTvx_Quaternion quaternion() const;

    // Reads x, y, z; answers true even on a short record (missing components read as 0), which
    // callers rely on.
    bool Load(CTvx_HunkFile* hunk);

    float x, y, z;
};

// The vector arithmetic every subsystem shares. Each component is computed in single precision in
// the order written, one rounding per operation (the build forbids fused multiply-adds): the
// renderer's pictures are defined to the bit by these formulas, so they are never reordered.
inline CTvx_Vector operator+(const CTvx_Vector& a, const CTvx_Vector& b) {
    return CTvx_Vector(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline CTvx_Vector operator-(const CTvx_Vector& a, const CTvx_Vector& b) {
    return CTvx_Vector(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline CTvx_Vector operator*(const CTvx_Vector& a, float f) { return CTvx_Vector(a.x * f, a.y * f, a.z * f); }
inline float dot(const CTvx_Vector& a, const CTvx_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline CTvx_Vector cross(const CTvx_Vector& a, const CTvx_Vector& b) {
    return CTvx_Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The smallest normal float, added to a squared length under the root so that a zero vector
// normalises to the zero vector instead of dividing by zero.
inline constexpr float kVectorLengthFloor = 1.17549435e-38f;

// v / sqrt(|v|^2 + kVectorLengthFloor), each component divided by the length.
inline CTvx_Vector normalised(const CTvx_Vector& v) {
    const float length = std::sqrt(dot(v, v) + kVectorLengthFloor);
    return CTvx_Vector(v.x / length, v.y / length, v.z / length);
}
// v * (1 / sqrt(|v|^2 + kVectorLengthFloor)): one division and three products, which rounds
// differently from normalised(); the meshes' stored normals and hit tests are made this way.
inline CTvx_Vector normalised_by_reciprocal(const CTvx_Vector& v) {
    return v * (1.0f / std::sqrt(dot(v, v) + kVectorLengthFloor));
}
