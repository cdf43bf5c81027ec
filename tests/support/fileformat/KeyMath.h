// Test-only math for expected keyframe keys, in double precision and written from the rules
// alone: single-axis rotations composed as Rx * Ry * Rz, unit quaternions and their halfway
// blend, and key matrices (the rotation transposed, with the translation).
#pragma once

#include "support/fileformat/MathExpect.h"

#include <array>
#include <cmath>

namespace tvxtest {

using Mat3 = std::array<std::array<double, 3>, 3>;

inline Mat3 mul3(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

// Right-handed turns by radians, acting on column vectors.
inline Mat3 euler_rotation(double ax, double ay, double az) {
    const Mat3 rx{{{1, 0, 0}, {0, std::cos(ax), -std::sin(ax)}, {0, std::sin(ax), std::cos(ax)}}};
    const Mat3 ry{{{std::cos(ay), 0, std::sin(ay)}, {0, 1, 0}, {-std::sin(ay), 0, std::cos(ay)}}};
    const Mat3 rz{{{std::cos(az), -std::sin(az), 0}, {std::sin(az), std::cos(az), 0}, {0, 0, 1}}};
    return mul3(mul3(rx, ry), rz);
}

// A key: rotation r transposed, translation t.
inline Mat16 key16(const Mat3& r, double tx, double ty, double tz) {
    Mat16 m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[size_t(i * 4 + j)] = float(r[j][i]);
    m[3] = float(tx);
    m[7] = float(ty);
    m[11] = float(tz);
    m[15] = 1;
    return m;
}

struct Quat {
    double x, y, z, w;
};

inline Quat qmul(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The unit quaternion of Rx(ax) * Ry(ay) * Rz(az).
inline Quat euler_quat(double ax, double ay, double az) {
    const Quat qx{std::sin(ax / 2), 0, 0, std::cos(ax / 2)};
    const Quat qy{0, std::sin(ay / 2), 0, std::cos(ay / 2)};
    const Quat qz{0, 0, std::sin(az / 2), std::cos(az / 2)};
    return qmul(qmul(qx, qy), qz);
}

// Halfway between two unit quaternions along the shorter arc: the normalised sum after
// flipping b when the two point apart.
inline Quat halfway(const Quat& a, Quat b) {
    if (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0) b = {-b.x, -b.y, -b.z, -b.w};
    const Quat s{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
    const double n = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z + s.w * s.w);
    return {s.x / n, s.y / n, s.z / n, s.w / n};
}

// The rotation of a unit quaternion.
inline Mat3 quat_rotation(const Quat& q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
             {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
             {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}}};
}

// a * b for keys (row-major, translation in the last column).
inline Mat16 mul16(const Mat16& a, const Mat16& b) {
    Mat16 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[size_t(i * 4 + j)] += a[size_t(i * 4 + k)] * b[size_t(k * 4 + j)];
    return r;
}

// The inverse of a rigid key: rotation transposed, translation turned back.
inline Mat16 rigid_inverse(const Mat16& m) {
    Mat16 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[size_t(i * 4 + j)] = m[size_t(j * 4 + i)];
    for (int i = 0; i < 3; ++i)
        r[size_t(i * 4 + 3)] = -(r[size_t(i * 4)] * m[3] + r[size_t(i * 4 + 1)] * m[7] + r[size_t(i * 4 + 2)] * m[11]);
    r[15] = 1;
    return r;
}

}  // namespace tvxtest
