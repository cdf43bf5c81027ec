// The 4x4 transform: rotation constructors, inverses, frame changes and motion composition.
#include "fileformat/math/Matrix.h"

#include "fileformat/records/HunkFile.h"

#include <cassert>
#include <cmath>
#include <numbers>

namespace {

// The smallest normal float, added under the root so that a zero axis does not divide by zero.
constexpr double kAxisEpsilon = 1.1754944e-38;

// Cofactors and determinant in double: the singularity test below decides on the determinant
// rounded to a float, so the determinant itself must not lose what the float can still hold.
void adjugate(const float* m, double adj[16]) {
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = m[i];
    // 2x2 minors of the two lower rows and of the two upper rows.
    const double s0 = a[0] * a[5] - a[4] * a[1];
    const double s1 = a[0] * a[6] - a[4] * a[2];
    const double s2 = a[0] * a[7] - a[4] * a[3];
    const double s3 = a[1] * a[6] - a[5] * a[2];
    const double s4 = a[1] * a[7] - a[5] * a[3];
    const double s5 = a[2] * a[7] - a[6] * a[3];
    // The s values come from rows 0 and 1, the c values from rows 2 and 3. Equal digits mean the
    // same column pair: 0 to 5 stand for 01, 02, 03, 12, 13, 23.
    const double c5 = a[10] * a[15] - a[14] * a[11];
    const double c4 = a[9] * a[15] - a[13] * a[11];
    const double c3 = a[9] * a[14] - a[13] * a[10];
    const double c2 = a[8] * a[15] - a[12] * a[11];
    const double c1 = a[8] * a[14] - a[12] * a[10];
    const double c0 = a[8] * a[13] - a[12] * a[9];
    // The cofactors are stored already transposed: adj[1] belongs to element (1,0). Inv()
    // therefore only has to divide by the determinant.
    adj[0] = a[5] * c5 - a[6] * c4 + a[7] * c3;
    adj[1] = -a[1] * c5 + a[2] * c4 - a[3] * c3;
    adj[2] = a[13] * s5 - a[14] * s4 + a[15] * s3;
    adj[3] = -a[9] * s5 + a[10] * s4 - a[11] * s3;
    adj[4] = -a[4] * c5 + a[6] * c2 - a[7] * c1;
    adj[5] = a[0] * c5 - a[2] * c2 + a[3] * c1;
    adj[6] = -a[12] * s5 + a[14] * s2 - a[15] * s1;
    adj[7] = a[8] * s5 - a[10] * s2 + a[11] * s1;
    adj[8] = a[4] * c4 - a[5] * c2 + a[7] * c0;
    adj[9] = -a[0] * c4 + a[1] * c2 - a[3] * c0;
    adj[10] = a[12] * s4 - a[13] * s2 + a[15] * s0;
    adj[11] = -a[8] * s4 + a[9] * s2 - a[11] * s0;
    adj[12] = -a[4] * c3 + a[5] * c1 - a[6] * c0;
    adj[13] = a[0] * c3 - a[1] * c1 + a[2] * c0;
    adj[14] = -a[12] * s3 + a[13] * s1 - a[14] * s0;
    adj[15] = a[8] * s3 - a[9] * s1 + a[10] * s0;
}

double determinant(const float* m) {
    double adj[16];
    adjugate(m, adj);
    // Expansion along the first row: row 0 of the matrix times column 0 of the adjugate.
    return double(m[0]) * adj[0] + double(m[1]) * adj[4] + double(m[2]) * adj[8] + double(m[3]) * adj[12];
}

}  // namespace

// Starts from the identity, so each case writes just the four elements of its plane. Angle pi/2
// about axis 2 takes (1,0,0) to (0,1,0).
CTvx_Matrix::CTvx_Matrix(float angle, short axis) : CTvx_Matrix() {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    switch (axis) {
    case 0:
        m_[5] = c, m_[6] = -s;
        m_[9] = s, m_[10] = c;
        break;
    case 1:
        m_[0] = c, m_[2] = s;
        m_[8] = -s, m_[10] = c;
        break;
    case 2:
        m_[0] = c, m_[1] = -s;
        m_[4] = s, m_[5] = c;
        break;
    default:
        break;
    }
}

// The signs of the sine terms are opposite to those of the constructor above: t = 0.25 about
// (0,0,1) takes (1,0,0) to (0,-1,0).
CTvx_Matrix::CTvx_Matrix(const CTvx_Vector& axis, float t) : CTvx_Matrix() {
    const double theta = 2.0 * std::numbers::pi * double(t);
    const double c = std::cos(theta), s = std::sin(theta), k = 1.0 - c;
    const double ax = axis.x, ay = axis.y, az = axis.z;
    // The axis need not have unit length: (0,0,2) gives n = 0.5 and z = 1.
    const double n = 1.0 / std::sqrt(ax * ax + ay * ay + az * az + kAxisEpsilon);
    const double x = ax * n, y = ay * n, z = az * n;
    m_[0] = float(c + x * x * k);
    m_[1] = float(x * y * k + z * s);
    m_[2] = float(x * z * k - y * s);
    m_[4] = float(x * y * k - z * s);
    m_[5] = float(c + y * y * k);
    m_[6] = float(y * z * k + x * s);
    m_[8] = float(x * z * k + y * s);
    m_[9] = float(y * z * k - x * s);
    m_[10] = float(c + z * z * k);
}

void CTvx_Matrix::SetRow(int row, float a, float b, float c, float d) {
    if (!in_one_based(row)) return;
    float* r = m_ + 4 * (row - 1);
    r[0] = a, r[1] = b, r[2] = c, r[3] = d;
}

void CTvx_Matrix::SetColumn(int col, float a, float b, float c, float d) {
    if (!in_one_based(col)) return;
    // A column's elements lie four floats apart, so column 4 fills floats 3, 7, 11 and 15.
    float* k = m_ + (col - 1);
    k[0] = a, k[4] = b, k[8] = c, k[12] = d;
}

CTvx_Matrix CTvx_Matrix::Transpose() const {
    // Skipping the identity fill is fine here because the loops write all sixteen elements.
    CTvx_Matrix r(Uninitialised{});
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m_[4 * j + i] = m_[4 * i + j];
    return r;
}

float CTvx_Matrix::Det() const { return float(determinant(m_)); }

CTvx_Matrix CTvx_Matrix::Adj() const {
    double adj[16];
    adjugate(m_, adj);
    CTvx_Matrix r(Uninitialised{});
    for (int i = 0; i < 16; ++i) r.m_[i] = float(adj[i]);
    return r;
}

CTvx_Matrix CTvx_Matrix::Inv() const {
    double adj[16];
    adjugate(m_, adj);
    const double d = double(m_[0]) * adj[0] + double(m_[1]) * adj[4] + double(m_[2]) * adj[8] + double(m_[3]) * adj[12];
    // Tested as a float, so a determinant too small for one counts as singular: a uniform scale of
    // 1e-16 has determinant 1e-48, which rounds to 0 and yields the identity.
    if (float(d) == 0.0f) return CTvx_Matrix();
    const double inv = 1.0 / d;
    CTvx_Matrix r(Uninitialised{});
    for (int i = 0; i < 16; ++i) r.m_[i] = float(adj[i] * inv);
    return r;
}

// Transposes the 3x3 part, which inverts it only if its columns are orthonormal, and turns the
// negated translation by that transpose. Row 3 stays that of the identity.
CTvx_Matrix CTvx_Matrix::Inv_LengthPresMatrix() const {
    CTvx_Matrix r;
    const float tx = m_[3], ty = m_[7], tz = m_[11];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m_[4 * i + j] = m_[4 * j + i];
        r.m_[4 * i + 3] = -(m_[i] * tx + m_[4 + i] * ty + m_[8 + i] * tz);
    }
    return r;
}

// Takes the squared scale from row 0 alone, so the scale must be uniform. For scale 2 and
// translation (6,0,0), s2 is 4; the transpose step gives diagonal 2 and translation -12, and the
// division makes them 0.5 and -3.
CTvx_Matrix CTvx_Matrix::Inv_AnglePresMatrix() const {
    const float s2 = m_[0] * m_[0] + m_[1] * m_[1] + m_[2] * m_[2];
    if (s2 == 0.0f) return CTvx_Matrix();
    CTvx_Matrix r = Inv_LengthPresMatrix();
    // Stops before row 3, which must keep its 1 in the corner.
    for (int i = 0; i < 12; ++i) r.m_[i] /= s2;
    return r;
}

CTvx_Matrix CTvx_Matrix::TrasfTrasf(const CTvx_Matrix& b) const {
    // Both copies keep a zero translation, so b's own translation has no effect on the result.
    CTvx_Matrix a3, b3;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            a3.m_[4 * i + j] = m_[4 * i + j];
            b3.m_[4 * i + j] = b.m_[4 * i + j];
        }
    CTvx_Matrix r = b3 * a3 * b3.Inv();
    // The translation is only rotated into the new frame; it takes no part in the product above.
    const CTvx_MonoMatrix t = b3 * CTvx_MonoMatrix(gettranslation());
    r.m_[3] = t.x, r.m_[7] = t.y, r.m_[11] = t.z;
    r.m_[12] = 0.0f, r.m_[13] = 0.0f, r.m_[14] = 0.0f, r.m_[15] = 1.0f;
    return r;
}

void comp_mov(CTvx_Matrix& a, CTvx_Matrix& b, CTvx_Matrix& c) {
    // c is accumulated into while a and b are read, so it must be a distinct object.
    assert(&c != &a && &c != &b);
    // The translations are simply added; a * b would first turn b's translation by a's 3x3 part.
    for (int i = 0; i < 3; ++i) c(i, 3) = a(i, 3) + b(i, 3);
    // Clears the identity's ones before the products are added in. The off-diagonal elements are
    // not cleared, so values left there from earlier use would end up in the sum.
    c(0, 0) = 0.0f, c(1, 1) = 0.0f, c(2, 2) = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c(i, j) += a(i, 0) * b(0, j) + a(i, 1) * b(1, j) + a(i, 2) * b(2, j);
}

bool CTvx_Matrix::Load(CTvx_HunkFile* hunk) {
    if (!hunk) return false;
    // A short record leaves the missing elements 0 and the reader's status set.
    hunk->Get(m_, 16);
    return hunk->IsError() == 0;
}

// Row 3 is written as well, so a matrix that is not affine keeps its last row in the record.
bool CTvx_Matrix::Save(CTvx_HunkFile* hunk) const {
    if (!hunk) return false;
    hunk->Put(static_cast<const float*>(m_), 16);
    return hunk->IsError() == 0;
}
