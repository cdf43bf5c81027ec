// Quaternion arithmetic and the conversions between quaternions, matrices and Euler angles.
#include "fileformat/math/Quaternion.h"

#include "fileformat/records/HunkFile.h"

#include <cmath>
#include <cstdio>

namespace {

// Below this sine of the angle between two keys, slerp answers the first key unchanged. The
// comparison is done in double against the float nearest 1e-6, as stored keys were tuned to it.
constexpr double kSlerpMinSine = double(1e-6f);
// Below this cosine of the pitch, euler() treats the pitch as +-90 degrees (gimbal lock).
constexpr float kEulerMinCos = 0.00001f;

}  // namespace

CTvx_Quaternion::CTvx_Quaternion(const CTvx_Vector& axis, float angle) {
    const float s = std::sin(angle / 2.0f);
    x = axis.x * s;
    y = axis.y * s;
    z = axis.z * s;
    w = std::cos(angle / 2.0f);
}

CTvx_Quaternion::CTvx_Quaternion(const CTvx_Vector& angles) {
    const float sx = std::sin(angles.x / 2.0f), cx = std::cos(angles.x / 2.0f);
    const float sy = std::sin(angles.y / 2.0f), cy = std::cos(angles.y / 2.0f);
    const float sz = std::sin(angles.z / 2.0f), cz = std::cos(angles.z / 2.0f);
    x = cz * cy * sx - sz * cx * sy;
    y = cz * cx * sy + sz * cy * sx;
    z = cy * cx * sz - cz * sy * sx;
    w = cz * cy * cx + sz * sy * sx;
    // By the sum of squares, not its root: for the unit result this is 1 up to rounding.
    const float n2 = x * x + y * y + z * z + w * w;
    x /= n2, y /= n2, z /= n2, w /= n2;
}

CTvx_Quaternion CTvx_Quaternion::inverse() const {
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    const float n2 = n * n;
    return CTvx_Quaternion(-x / n2, -y / n2, -z / n2, w / n2);
}

void CTvx_Quaternion::norm() {
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    x /= n, y /= n, z /= n, w /= n;
}

float CTvx_Quaternion::magnitude() const { return std::sqrt(x * x + y * y + z * z); }

CTvx_Matrix CTvx_Quaternion::matrix() const {
    CTvx_Matrix m;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    m(0, 0) = xx - yy - zz + ww;
    m(0, 1) = 2.0f * (x * y - w * z);
    m(0, 2) = 2.0f * (x * z + w * y);
    m(1, 0) = 2.0f * (x * y + w * z);
    m(1, 1) = ww + yy - xx - zz;
    m(1, 2) = 2.0f * (y * z - w * x);
    m(2, 0) = 2.0f * (x * z - w * y);
    m(2, 1) = 2.0f * (y * z + w * x);
    m(2, 2) = ww + zz - xx - yy;
    m(3, 3) = xx + yy + zz + ww;
    return m;
}

CTvx_Quaternion CTvx_Matrix::quaternion() const {
    const CTvx_Matrix& m = *this;
    const float h[4] = {
        m(3, 3) + m(0, 0) - m(1, 1) - m(2, 2),
        m(3, 3) + m(1, 1) - m(0, 0) - m(2, 2),
        m(3, 3) + m(2, 2) - m(0, 0) - m(1, 1),
        m(3, 3) + m(0, 0) + m(1, 1) + m(2, 2),
    };
    float best = h[0];
    for (int i = 1; i < 4; ++i)
        if (h[i] > best) best = h[i];
    int pick = 0;
    while (pick < 4 && !(h[pick] == best)) ++pick;
    // No candidate equal to the maximum means NaN elements; a non-positive maximum means a zero or
    // degenerate matrix (a truncated record reads as zeros), where the divisions below would give
    // NaN. Both hold no rotation.
    if (pick == 4 || !(best > 0.0f)) return CTvx_Quaternion();

    CTvx_Quaternion q;
    const float v = std::sqrt(best / 4.0f);
    const float d = 4.0f * v;
    switch (pick) {
    case 0:
        q = CTvx_Quaternion(v, (m(1, 0) + m(0, 1)) / d, (m(0, 2) + m(2, 0)) / d, (m(2, 1) - m(1, 2)) / d);
        break;
    case 1:
        q = CTvx_Quaternion((m(1, 0) + m(0, 1)) / d, v, (m(2, 1) + m(1, 2)) / d, (m(0, 2) - m(2, 0)) / d);
        break;
    case 2:
        q = CTvx_Quaternion((m(0, 2) + m(2, 0)) / d, (m(2, 1) + m(1, 2)) / d, v, (m(1, 0) - m(0, 1)) / d);
        break;
    default:
        q = CTvx_Quaternion((m(2, 1) - m(1, 2)) / d, (m(0, 2) - m(2, 0)) / d, (m(1, 0) - m(0, 1)) / d, v);
        break;
    }
    // A NaN off the diagonal does not show in the candidates; it holds no rotation either.
    if (std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w)) return CTvx_Quaternion();
    if (q.w < 0.0f) q = -q;
    return q;
}

CTvx_Quaternion CTvx_Vector::quaternion() const {
    const CTvx_Matrix rx(x, short(0)), ry(y, short(1)), rz(z, short(2));
    return (rx * ry * rz).quaternion();
}

CTvx_Vector CTvx_Quaternion::euler() const {
    const CTvx_Matrix m = matrix();
    float s = m(0, 2);
    if (s > 1.0f) s = 1.0f;
    if (s < -1.0f) s = -1.0f;
    const float k = std::sqrt(1.0f - s * s);
    const float b = std::atan2(s, k);
    float a, c;
    if (std::fabs(k) > kEulerMinCos) {
        a = -std::atan2(m(1, 2) / k, m(2, 2) / k);
        c = -std::atan2(m(0, 1) / k, m(0, 0) / k);
    } else {
        // Pitch at +-90 degrees: x and z turn about the same axis, so the whole turn goes to x.
        c = 0.0f;
        a = -std::atan2(-m(2, 1), m(1, 1));
    }
    return CTvx_Vector(a, b, c);
}

CTvx_Quaternion CTvx_Quaternion::slerp(const CTvx_Quaternion& q, float t) const {
    float d = dot(q);
    const float s = std::sqrt(std::fabs(1.0f - d * d));
    if (std::fabs(double(s)) < kSlerpMinSine) return *this;
    const bool flip = d < 0.0f;
    if (flip) d = -d;
    const float theta = std::atan2(s, d);
    const float fa = std::sin((1.0f - t) * theta) / s;
    float fb = std::sin(t * theta) / s;
    if (flip) fb = -fb;
    return CTvx_Quaternion(fa * x + fb * q.x, fa * y + fb * q.y, fa * z + fb * q.z, fa * w + fb * q.w);
}

void CTvx_Quaternion::interpolate(float t) { interpolate(t, this); }

void CTvx_Quaternion::interpolate(float t, CTvx_Quaternion* dst) const {
    if (!dst) return;
    const float h = std::atan2(std::sqrt(1.0f - w * w), w);
    const float w2 = std::cos(t * h);
    IntNormalize(x, y, z, w2, dst);
}

void CTvx_Quaternion::IntNormalize(float a, float b, float c, float w_, CTvx_Quaternion* out) const {
    if (!out) return;
    const float l = std::sqrt((a * a + b * b + c * c) / (1.0f - w_ * w_));
    *out = CTvx_Quaternion(a / l, b / l, c / l, w_);
}

void CTvx_Quaternion::print(const char* prefix) const {
    std::printf("%s%f %f %f %f", prefix ? prefix : "", double(x), double(y), double(z), double(w));
}

bool CTvx_Quaternion::Load(CTvx_HunkFile* hunk) {
    if (hunk) {
        hunk->Get(x);
        hunk->Get(y);
        hunk->Get(z);
        hunk->Get(w);
    }
    return true;
}

bool CTvx_Quaternion::Save(CTvx_HunkFile* hunk) const {
    if (hunk) {
        hunk->Put(x);
        hunk->Put(y);
        hunk->Put(z);
        hunk->Put(w);
    }
    return true;
}
