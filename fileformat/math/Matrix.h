// The 4x4 transform and the homogeneous column vector. Storage is row by row, points are column
// vectors, the translation is floats 3, 7 and 11, and A * B applies B first.
#pragma once

#include "fileformat/math/Vector.h"

class CTvx_HunkFile;
class CTvx_Matrix;
class CTvx_Quaternion;

// A homogeneous column vector (x, y, z, w).
class CTvx_MonoMatrix {
public:
    constexpr CTvx_MonoMatrix() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    constexpr CTvx_MonoMatrix(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // A point: w = 1, so that the matrix's translation applies.
    constexpr explicit CTvx_MonoMatrix(const CTvx_Vector& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}

    // m * v: the vector stays a column whichever side it is written on.
    inline CTvx_MonoMatrix operator*(const CTvx_Matrix& m) const;

    float x, y, z, w;
};

class CTvx_Matrix {
public:
    // The identity.
    constexpr CTvx_Matrix() : m_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Scale by s.x, s.y, s.z.
    constexpr explicit CTvx_Matrix(const CTvx_Vector& s)
        : m_{s.x, 0, 0, 0, 0, s.y, 0, 0, 0, 0, s.z, 0, 0, 0, 0, 1} {}
    // Shear: x' = x + a*z, y' = y + b*z.
    constexpr CTvx_Matrix(float a, float b) : m_{1, 0, a, 0, 0, 1, b, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Right-handed rotation by angle radians about axis 0 (x), 1 (y) or 2 (z); any other axis
    // gives the identity.
    CTvx_Matrix(float angle, short axis);
    // Rotation by the fraction t of a full turn about an arbitrary axis, stored transposed (that is,
    // by -2*pi*t): stored files and the animation code were made against this orientation.
    CTvx_Matrix(const CTvx_Vector& axis, float t);

    // 0-based access. An index outside 0..3 refers to element (0,0), so a bad index never
    // touches memory outside the matrix.
    float& operator()(int row, int col) { return m_[index(row, col)]; }
    float operator()(int row, int col) const { return m_[index(row, col)]; }
    // The sixteen floats in storage order, for the inner loops that transform vertex arrays.
    float* data() { return m_; }
    const float* data() const { return m_; }

    // 1-based access (1..4). Out of range: GetValue answers 0, the setters change nothing.
    float GetValue(int row, int col) const {
        return in_one_based(row) && in_one_based(col) ? m_[(row - 1) * 4 + (col - 1)] : 0.0f;
    }
    void SetValue(int row, int col, float v) {
        if (in_one_based(row) && in_one_based(col)) m_[(row - 1) * 4 + (col - 1)] = v;
    }
    void SetRow(int row, float a, float b, float c, float d);
    void SetColumn(int col, float a, float b, float c, float d);

    void settranslation(const CTvx_Vector& v) {
        m_[3] = v.x;
        m_[7] = v.y;
        m_[11] = v.z;
    }
    CTvx_Vector gettranslation() const { return CTvx_Vector(m_[3], m_[7], m_[11]); }
    void CopyTranslation(const CTvx_Matrix& m) {
        m_[3] = m.m_[3];
        m_[7] = m.m_[7];
        m_[11] = m.m_[11];
    }
    void ResetTranslation() { m_[3] = m_[7] = m_[11] = 0.0f; }

    // this * b (b applies first).
    CTvx_Matrix operator*(const CTvx_Matrix& b) const {
        CTvx_Matrix r(Uninitialised{});
        for (int i = 0; i < 4; ++i) {
            const float* a = m_ + 4 * i;
            for (int j = 0; j < 4; ++j)
                r.m_[4 * i + j] = a[0] * b.m_[j] + a[1] * b.m_[4 + j] + a[2] * b.m_[8 + j] + a[3] * b.m_[12 + j];
        }
        return r;
    }
    // Safe when b is this very matrix: the product is formed before it is stored.
    CTvx_Matrix& operator*=(const CTvx_Matrix& b) {
        *this = *this * b;
        return *this;
    }
    // All sixteen elements, row 3 included.
    CTvx_Matrix operator*(float f) const {
        CTvx_Matrix r(Uninitialised{});
        for (int i = 0; i < 16; ++i) r.m_[i] = m_[i] * f;
        return r;
    }
    CTvx_Matrix operator+(const CTvx_Matrix& b) const {
        CTvx_Matrix r(Uninitialised{});
        for (int i = 0; i < 16; ++i) r.m_[i] = m_[i] + b.m_[i];
        return r;
    }
    CTvx_Matrix operator-(const CTvx_Matrix& b) const {
        CTvx_Matrix r(Uninitialised{});
        for (int i = 0; i < 16; ++i) r.m_[i] = m_[i] - b.m_[i];
        return r;
    }
    // this * T(v): the translation by v applies before this matrix, (M + v) p = M (p + v).
    CTvx_Matrix operator+(const CTvx_Vector& v) const { return translated_first(v.x, v.y, v.z); }
    CTvx_Matrix operator-(const CTvx_Vector& v) const { return translated_first(-v.x, -v.y, -v.z); }
    // The column M v, row 3 included.
    CTvx_MonoMatrix operator*(const CTvx_MonoMatrix& v) const {
        return CTvx_MonoMatrix(m_[0] * v.x + m_[1] * v.y + m_[2] * v.z + m_[3] * v.w,
                               m_[4] * v.x + m_[5] * v.y + m_[6] * v.z + m_[7] * v.w,
                               m_[8] * v.x + m_[9] * v.y + m_[10] * v.z + m_[11] * v.w,
                               m_[12] * v.x + m_[13] * v.y + m_[14] * v.z + m_[15] * v.w);
    }

    CTvx_Matrix Transpose() const;
    float Det() const;
    // The transpose of the matrix of cofactors.
    CTvx_Matrix Adj() const;
    // Inverse by adjugate and determinant; the identity when the determinant, as a float, is 0.
    CTvx_Matrix Inv() const;
    // Inverse of a rotation plus translation (row 3 is not read).
    CTvx_Matrix Inv_LengthPresMatrix() const;
    // Inverse of a uniform scale times a rotation, plus translation.
    CTvx_Matrix Inv_AnglePresMatrix() const;
    // This transform re-expressed in the rotation frame of b: B3 * A3 * Inv(B3), translation B3 * t.
    CTvx_Matrix TrasfTrasf(const CTvx_Matrix& b) const;

    // The rotation quaternion of the upper 3x3 part, with w >= 0; (0, 0, 0, 1) for a matrix that
    // holds no rotation (NaN elements, or a zero or degenerate matrix).
    CTvx_Quaternion quaternion() const;

    // The 64-byte matrix record: 16 floats in storage order. True when the reader's status is 0.
    bool Load(CTvx_HunkFile* hunk);
    bool Save(CTvx_HunkFile* hunk) const;

private:
    struct Uninitialised {};
    explicit CTvx_Matrix(Uninitialised) {}

    static constexpr int index(int row, int col) {
        return unsigned(row) < 4u && unsigned(col) < 4u ? row * 4 + col : 0;
    }
    static constexpr bool in_one_based(int i) { return i >= 1 && i <= 4; }

    CTvx_Matrix translated_first(float x, float y, float z) const {
        CTvx_Matrix r = *this;
        for (int i = 0; i < 4; ++i) {
            const float* a = m_ + 4 * i;
            r.m_[4 * i + 3] = a[0] * x + a[1] * y + a[2] * z + a[3];
        }
        return r;
    }

    float m_[16];
};

inline CTvx_MonoMatrix CTvx_MonoMatrix::operator*(const CTvx_Matrix& m) const { return m * *this; }

// Composes two motion steps into c, which must hold the identity on entry (callers construct it
// just before the call) and must be neither a nor b: c's 3x3 part becomes A3 * B3 and its
// translation the sum of the two translations; row 3 of c is left as it was.
void comp_mov(CTvx_Matrix& a, CTvx_Matrix& b, CTvx_Matrix& c);
