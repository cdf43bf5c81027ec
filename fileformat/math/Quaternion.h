// The rotation type of animation and properties: Hamilton products that compose like matrices,
// conversions to and from matrices and Euler angles, and spherical interpolation.
#pragma once

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"

class CTvx_HunkFile;

class CTvx_Quaternion {
public:
    // The identity rotation.
    constexpr CTvx_Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr CTvx_Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Rotation by angle radians about axis; the axis is taken as given, not normalised.
    CTvx_Quaternion(const CTvx_Vector& axis, float angle);
    // Euler angles in radians, rotation Rz(z) * Ry(y) * Rx(x): a different order from
    // CTvx_Vector::quaternion(), kept because stored rotations were made with each.
    explicit CTvx_Quaternion(const CTvx_Vector& angles);
    CTvx_Quaternion(const CTvx_Quaternion&) = default;
    CTvx_Quaternion& operator=(const CTvx_Quaternion&) = default;
    virtual ~CTvx_Quaternion() = default;

    // 0 x, 1 y, 2 z, 3 w; any other index refers to x.
    float& operator[](int i) { return i == 1 ? y : i == 2 ? z : i == 3 ? w : x; }
    float operator[](int i) const { return i == 1 ? y : i == 2 ? z : i == 3 ? w : x; }

    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetZ() const { return z; }
    float GetW() const { return w; }
    void SetX(float v) { x = v; }
    void SetY(float v) { y = v; }
    void SetZ(float v) { z = v; }
    void SetW(float v) { w = v; }

    CTvx_Quaternion conjugate() const { return CTvx_Quaternion(-x, -y, -z, w); }
    // The conjugate divided by the squared length.
    CTvx_Quaternion inverse() const;

    CTvx_Quaternion operator+(const CTvx_Quaternion& q) const { return CTvx_Quaternion(x + q.x, y + q.y, z + q.z, w + q.w); }
    CTvx_Quaternion operator-(const CTvx_Quaternion& q) const { return CTvx_Quaternion(x - q.x, y - q.y, z - q.z, w - q.w); }
    CTvx_Quaternion& operator+=(const CTvx_Quaternion& q) {
        x += q.x, y += q.y, z += q.z, w += q.w;
        return *this;
    }
    CTvx_Quaternion& operator-=(const CTvx_Quaternion& q) {
        x -= q.x, y -= q.y, z -= q.z, w -= q.w;
        return *this;
    }
    CTvx_Quaternion operator-() const { return CTvx_Quaternion(-x, -y, -z, -w); }
    CTvx_Quaternion operator*(float f) const { return CTvx_Quaternion(x * f, y * f, z * f, w * f); }
    CTvx_Quaternion& operator*=(float f) {
        x *= f, y *= f, z *= f, w *= f;
        return *this;
    }
    // Hamilton product this * q; its matrix is matrix() * q.matrix(), so q applies first.
    CTvx_Quaternion operator*(const CTvx_Quaternion& q) const {
        return CTvx_Quaternion(w * q.x + x * q.w + y * q.z - z * q.y,
                               w * q.y - x * q.z + y * q.w + z * q.x,
                               w * q.z + x * q.y - y * q.x + z * q.w,
                               w * q.w - x * q.x - y * q.y - z * q.z);
    }
    CTvx_Quaternion& operator*=(const CTvx_Quaternion& q) {
        *this = *this * q;
        return *this;
    }
    // v rotated: this * (v, 1) * conjugate, divided by the scalar part, which is exact for any
    // non-zero quaternion whatever its length.
    CTvx_Vector operator*(const CTvx_Vector& v) const {
        const CTvx_Quaternion p = *this * CTvx_Quaternion(v.x, v.y, v.z, 1.0f) * conjugate();
        return CTvx_Vector(p.x / p.w, p.y / p.w, p.z / p.w);
    }

    float dot(const CTvx_Quaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
    // Divides by the length, in place.
    void norm();
    // Length of the vector part alone.
    float magnitude() const;

    // The rotation matrix built from the components as stored; (3,3) is the squared length, so
    // that the matrix converts back to this quaternion's direction even when it is not a unit.
    CTvx_Matrix matrix() const;
    // Euler angles (x, y, z) in the convention of CTvx_Vector::quaternion().
    CTvx_Vector euler() const;
    // Spherical interpolation from this (t = 0) to q (t = 1) along the shorter arc; the result is
    // not renormalised.
    CTvx_Quaternion slerp(const CTvx_Quaternion& q, float t) const;
    // Raises this unit quaternion to the power t, in place or into dst.
    void interpolate(float t);
    void interpolate(float t, CTvx_Quaternion* dst) const;
    // out = (a, b, c) rescaled so that, with w, out has length 1. This object is not used.
    void IntNormalize(float a, float b, float c, float w, CTvx_Quaternion* out) const;
    // "%s%f %f %f %f" with the prefix and x, y, z, w on standard output, no line end.
    void print(const char* prefix) const;

    // The 16-byte quaternion record x, y, z, w. Load answers true even on a short record.
    bool Load(CTvx_HunkFile* hunk);
    bool Save(CTvx_HunkFile* hunk) const;

    float x, y, z, w;
};
