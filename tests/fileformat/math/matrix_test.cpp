// The 4x4 transform: conventions, element access, constructors, products, inverses, frame
// changes and motion composition.
#include "fileformat/math/Matrix.h"

#include "support/fileformat/MathExpect.h"
#include "support/fileformat/MemoryReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using tvxtest::apply_point;
using tvxtest::ByteWriter;
using tvxtest::Bytes;
using tvxtest::MemoryReader;
using tvxtest::Mat16;
using tvxtest::matrix_near;
using tvxtest::matrix_of;
using tvxtest::vector_near;

namespace {

// Used where sines, cosines or divisions round. Cases built from small integers and binary
// fractions compare with a tolerance of 0 instead, because float holds those results exactly.
constexpr float kTol = 1e-6f;
constexpr float kPi = std::numbers::pi_v<float>;

// A general matrix with a non-trivial row 3; its products, determinant, adjugate and inverse
// below were worked out exactly with a computer algebra system.
const Mat16 kA = {2, 1, 0, 3, 1, 3, -1, 2, 0, 2, 4, -1, 1, 0, 1, 2};
const Mat16 kB = {1, 0, 2, -1, 3, 1, 0, 2, 0, -2, 1, 1, 2, 1, 1, 0};

Mat16 identity16() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

}  // namespace

TEST(MatrixAccess, ZeroBasedOperatorFallsBackToElementZeroZero) {
    // Each element is 4 * row + column + 1, so a wrong index shows as a wrong number: (2, 1) gives
    // 4 * 2 + 1 + 1 = 10.
    CTvx_Matrix m = matrix_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(m(0, 3), 4.0f);
    EXPECT_EQ(m(2, 1), 10.0f);
    EXPECT_EQ(m(3, 3), 16.0f);
    // Row and column must each be checked on their own. (1, 7) would be flat index 4 + 7 = 11,
    // inside the sixteen elements, yet it has to answer element (0,0) and not 12.
    struct Case { int r, c; } outside[] = {{4, 0}, {1, 7}, {-1, 2}, {0, -1}, {100, 100}};
    for (auto c : outside) EXPECT_EQ(m(c.r, c.c), 1.0f) << c.r << "," << c.c;
    // Writing out of range lands on (0,0) and nowhere else.
    m(4, 0) = 99.0f;
    EXPECT_TRUE(matrix_near(m, {99, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 0.0f));
    // The const access follows the same fallback, so it now sees the 99 written through the bad
    // index above.
    const CTvx_Matrix& cm = m;
    EXPECT_EQ(cm(1, 7), 99.0f);
}

TEST(MatrixAccess, OneBasedGettersAndSettersIgnoreBadIndices) {
    CTvx_Matrix m = matrix_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // One-based, so (3, 2) is zero-based (2, 1) and holds 10. A bad index answers 0 here, while
    // operator() answers element (0,0).
    struct Case { int r, c; float expected; } cases[] = {
        {1, 4, 4}, {2, 4, 8}, {3, 4, 12}, {1, 1, 1}, {4, 4, 16}, {3, 2, 10},
        {0, 1, 0}, {5, 1, 0}, {1, 0, 0}, {1, 5, 0}, {-3, 2, 0},
    };
    for (auto c : cases) EXPECT_EQ(m.GetValue(c.r, c.c), c.expected) << c.r << "," << c.c;
    EXPECT_EQ(m.GetValue(1, 4), m(0, 3));

    const Mat16 before = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // 50 occurs nowhere in the matrix, so a stray write would show. Unlike a write through
    // operator(), a setter with a bad index must not touch (0,0) either.
    m.SetValue(0, 1, 50);
    m.SetValue(5, 1, 50);
    m.SetValue(1, 5, 50);
    m.SetRow(0, 50, 50, 50, 50);
    m.SetRow(5, 50, 50, 50, 50);
    m.SetColumn(0, 50, 50, 50, 50);
    m.SetColumn(5, 50, 50, 50, 50);
    EXPECT_TRUE(matrix_near(m, before, 0.0f));

    m.SetValue(2, 3, -1);
    EXPECT_EQ(m(1, 2), -1.0f);
    m.SetRow(2, 21, 22, 23, 24);
    // The column is set after the row and wins where they cross: element (1, 3) gets 24 from the
    // row, then 32 from the column. The -1 set earlier is overwritten by the row's 23.
    m.SetColumn(4, 31, 32, 33, 34);
    EXPECT_TRUE(matrix_near(m, {1, 2, 3, 31, 21, 22, 23, 32, 9, 10, 11, 33, 13, 14, 15, 34}, 0.0f));
}

TEST(MatrixAccess, TranslationIsTheFourthColumn) {
    CTvx_Matrix m = matrix_of(kA);
    // Only flat elements 3, 7 and 11 change. The corner keeps its 2 and row 3 stays {1, 0, 1, 2},
    // so the call is no reset to an affine matrix.
    m.settranslation(CTvx_Vector(7, 8, 9));
    EXPECT_TRUE(matrix_near(m, {2, 1, 0, 7, 1, 3, -1, 8, 0, 2, 4, 9, 1, 0, 1, 2}, 0.0f));
    EXPECT_TRUE(vector_near(m.gettranslation(), CTvx_Vector(7, 8, 9), 0.0f));
    EXPECT_EQ(m.data()[3], 7.0f);
    EXPECT_EQ(m.data()[7], 8.0f);
    EXPECT_EQ(m.data()[11], 9.0f);

    CTvx_Matrix n = matrix_of(kB);
    // Copying takes the three translation elements and leaves the rest of kB alone, including its
    // unusual row 3. The reset below clears those same three elements.
    n.CopyTranslation(m);
    EXPECT_TRUE(matrix_near(n, {1, 0, 2, 7, 3, 1, 0, 8, 0, -2, 1, 9, 2, 1, 1, 0}, 0.0f));
    n.ResetTranslation();
    EXPECT_TRUE(matrix_near(n, {1, 0, 2, 0, 3, 1, 0, 0, 0, -2, 1, 0, 2, 1, 1, 0}, 0.0f));
}

TEST(MatrixConstruct, IdentityScaleAndShear) {
    EXPECT_TRUE(matrix_near(CTvx_Matrix(), identity16(), 0.0f));
    // A lone vector means scale factors on the diagonal, not a translation; the corner stays 1.
    EXPECT_TRUE(matrix_near(CTvx_Matrix(CTvx_Vector(2, -3, 0.5f)), {2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1}, 0.0f));
    // Two floats select the shear constructor. For the point (1, 1, 4) below, x becomes 1 + 0.5 *
    // 4 = 3 and y becomes 1 - 2 * 4 = -7.
    const CTvx_Matrix shear(0.5f, -2.0f);
    EXPECT_TRUE(matrix_near(shear, {1, 0, 0.5f, 0, 0, 1, -2, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0.0f));
    // x' = x + a z, y' = y + b z
    EXPECT_TRUE(vector_near(apply_point(shear, CTvx_Vector(1, 1, 4)), CTvx_Vector(3, -7, 4), 0.0f));
}

TEST(MatrixConstruct, AxisRotationsAreRightHanded) {
    // Expected points from the Rodrigues formula for a right-handed turn about the unit axis.
    struct Case { float angle; short axis; CTvx_Vector in, out; } cases[] = {
        {0.7f, 0, {1, 2, 3}, {1, -0.402968687f, 3.58296194f}},
        {-1.2f, 1, {1, 2, 3}, {-2.4337595f, 2, 2.01911235f}},
        {2.5f, 2, {1, 2, 3}, {-1.9980879f, -1.00381509f, 3}},
        {kPi / 2, 2, {1, 0, 0}, {0, 1, 0}},  // +x toward +y
        {kPi / 2, 0, {0, 1, 0}, {0, 0, 1}},  // +y toward +z
        {kPi / 2, 1, {0, 0, 1}, {1, 0, 0}},  // +z toward +x
    };
    // The quarter turns fix the sense of each axis, and the odd angles catch a swapped or negated
    // sine that a symmetric case might hide. About x by 0.7, y becomes 2 cos 0.7 - 3 sin 0.7 =
    // -0.403.
    for (const auto& c : cases) {
        const CTvx_Matrix r(c.angle, c.axis);
        EXPECT_TRUE(vector_near(apply_point(r, c.in), c.out, 2e-6f)) << "axis " << c.axis << " angle " << c.angle;
        EXPECT_EQ(r(3, 3), 1.0f);
        EXPECT_EQ(r(3, 0), 0.0f);
        EXPECT_TRUE(vector_near(r.gettranslation(), CTvx_Vector(0, 0, 0), 0.0f));
    }
    // The cast to short picks the axis constructor; with two floats the same call would build a
    // shear.
    EXPECT_TRUE(matrix_near(CTvx_Matrix(kPi / 2, short(2)), {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, kTol));
    // An axis number outside 0 to 2 gives the identity, whatever the angle.
    EXPECT_TRUE(matrix_near(CTvx_Matrix(1.0f, short(3)), identity16(), 0.0f));
}

TEST(MatrixConstruct, AxisAndFractionTakesTurnsAndRotatesTheOtherWay) {
    // Expected points: the right-handed rotation by -2*pi*t about the normalised axis.
    struct Case { CTvx_Vector axis; float t; CTvx_Vector in, out; } cases[] = {
        {{0, 0, 1}, 0.25f, {1, 0, 0}, {0, -1, 0}},
        {{1, 2, 2}, 0.1f, {3, -1, 2}, {1.35758215f, -1.38052732f, 3.20173625f}},
        {{0, 3, 0}, -0.125f, {1, 0, 0}, {0.707106781f, 0, -0.707106781f}},
        {{2, -1, 0.5f}, 0.4f, {0.5f, 1, -2}, {-1.4784536f, -1.55469702f, 0.804420368f}},
    };
    // The parameter counts whole turns: 0.25 about z is -90 degrees and takes +x to -y, while
    // -0.125 about y is +45 degrees. The axis (0, 3, 0) has length 3 and still gives a pure
    // rotation.
    for (const auto& c : cases)
        EXPECT_TRUE(vector_near(apply_point(CTvx_Matrix(c.axis, c.t), c.in), c.out, 2e-6f)) << "t " << c.t;

    // 0.1 turn is 36 degrees, and the diagonal agrees: 0.8302 + 0.8939 + 0.8939 = 2.618 = 1 + 2
    // cos 36. The signs of the off-diagonal elements carry the direction.
    EXPECT_TRUE(matrix_near(CTvx_Matrix(CTvx_Vector(1, 2, 2), 0.1f),
                            {0.830237328f, 0.434297503f, -0.349416167f, 0, -0.349416167f, 0.89389833f, 0.280809753f, 0,
                             0.434297503f, -0.111047082f, 0.89389833f, 0, 0, 0, 0, 1},
                            kTol));
    // The same quarter turn about z as the axis constructor, in the opposite direction.
    EXPECT_TRUE(matrix_near(CTvx_Matrix(CTvx_Vector(0, 0, 1), 0.25f), CTvx_Matrix(kPi / 2, short(2)).Transpose(), kTol));
    // A zero axis does not divide by zero: cos(theta) times the identity in the 3x3 part.
    EXPECT_TRUE(matrix_near(CTvx_Matrix(CTvx_Vector(0, 0, 0), 0.5f), {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, kTol));
}

TEST(MatrixConvention, ProductAppliesTheRightFactorFirst) {
    const CTvx_Matrix rz(kPi / 2, short(2));
    CTvx_Matrix t;
    t(0, 3) = 1.0f;
    // The turn comes first: (1, 0, 0) goes to (0, 1, 0), then moves by 1 in x to (1, 1, 0). In the
    // other order the point moves to (2, 0, 0) and then turns to (0, 2, 0).
    EXPECT_TRUE(vector_near(apply_point(t * rz, CTvx_Vector(1, 0, 0)), CTvx_Vector(1, 1, 0), kTol));
    EXPECT_TRUE(vector_near(apply_point(rz * t, CTvx_Vector(1, 0, 0)), CTvx_Vector(0, 2, 0), kTol));
    // The right factor's translation is turned by the left one, so the 1 moves from the x slot to
    // the y slot.
    EXPECT_TRUE(matrix_near(rz * t, {0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1}, kTol));
}

TEST(MatrixArithmetic, ProductsSumsAndScaling) {
    const CTvx_Matrix a = matrix_of(kA), b = matrix_of(kB);
    // Rows of a times columns of b: the first element is 2 * 1 + 1 * 3 + 0 * 0 + 3 * 2 = 11.
    EXPECT_TRUE(matrix_near(a * b, {11, 4, 7, 0, 14, 7, 3, 4, 4, -7, 3, 8, 5, 0, 5, 0}, 0.0f));
    CTvx_Matrix c = a;
    c *= b;
    EXPECT_TRUE(matrix_near(c, {11, 4, 7, 0, 14, 7, 3, 4, 4, -7, 3, 8, 5, 0, 5, 0}, 0.0f));
    // In place by itself: the square, not a mix of old and new elements.
    CTvx_Matrix s = a;
    s *= s;
    EXPECT_TRUE(matrix_near(s, {8, 5, 2, 14, 7, 8, -5, 14, 1, 14, 13, -2, 4, 3, 6, 6}, 0.0f));
    // A float factor scales all sixteen elements, the corner included (2 becomes 5). Code that
    // wants a scaled affine matrix has to restore the corner itself, as the angle-preserving test
    // does.
    EXPECT_TRUE(matrix_near(a * 2.5f, {5, 2.5f, 0, 7.5f, 2.5f, 7.5f, -2.5f, 5, 0, 5, 10, -2.5f, 2.5f, 0, 2.5f, 5}, 0.0f));
    EXPECT_TRUE(matrix_near(a + b, {3, 1, 2, 2, 4, 4, -1, 4, 0, 0, 5, 0, 3, 1, 2, 2}, 0.0f));
    EXPECT_TRUE(matrix_near(a - b, {1, 1, -2, 4, -2, 2, -1, 0, 0, 4, 3, -2, -1, -1, 0, 2}, 0.0f));
}

TEST(MatrixArithmetic, AddingAVectorTranslatesFirst) {
    const CTvx_Matrix a = matrix_of(kA);
    const CTvx_Vector v(1, -2, 3);
    // Only the fourth column changes, to M (v, 1). Row 0 gives 2 * 1 + 1 * -2 + 0 * 3 + 3 = 3, and
    // row 3 gives 1 + 0 + 3 + 2 = 6, so the corner changes too when row 3 is not {0, 0, 0, 1}.
    EXPECT_TRUE(matrix_near(a + v, {2, 1, 0, 3, 1, 3, -1, -6, 0, 2, 4, 7, 1, 0, 1, 6}, 0.0f));
    EXPECT_TRUE(matrix_near(a - v, {2, 1, 0, 3, 1, 3, -1, 10, 0, 2, 4, -9, 1, 0, 1, -2}, 0.0f));
    // (M + v) maps the origin to M v.
    EXPECT_TRUE(vector_near(apply_point(a + v, CTvx_Vector(0, 0, 0)), apply_point(a, v), 0.0f));
}

TEST(MatrixArithmetic, MonoMatrixIsAColumnOnEitherSide) {
    const CTvx_Matrix a = matrix_of(kA);
    const CTvx_MonoMatrix v(1, -2, 3, 1);
    // Both orders mean matrix times column. A true row-vector product would give x = 1 * 2 - 2 * 1
    // + 3 * 0 + 1 * 1 = 1 for v * a, not 3.
    for (const CTvx_MonoMatrix& r : {a * v, v * a}) {
        EXPECT_EQ(r.x, 3.0f);
        EXPECT_EQ(r.y, -6.0f);
        EXPECT_EQ(r.z, 7.0f);
        EXPECT_EQ(r.w, 6.0f);
    }
    // The default column has w = 0 as well, whereas one built from a vector gets w = 1 and so
    // takes part in translations.
    const CTvx_MonoMatrix zero;
    EXPECT_EQ(zero.x + zero.y + zero.z + zero.w, 0.0f);
    const CTvx_MonoMatrix p(CTvx_Vector(4, 5, 6));
    EXPECT_EQ(p.w, 1.0f);
    EXPECT_EQ(p.z, 6.0f);
}

TEST(MatrixInverse, TransposeDeterminantAdjugateInverse) {
    const CTvx_Matrix a = matrix_of(kA);
    EXPECT_TRUE(matrix_near(a.Transpose(), {2, 1, 0, 1, 1, 3, 2, 0, 0, -1, 4, 1, 3, 2, -1, 2}, 0.0f));
    EXPECT_TRUE(matrix_near(a, kA, 0.0f)) << "Transpose leaves the matrix alone";
    EXPECT_EQ(a.Det(), 20.0f);
    // The adjugate is already transposed, so a times it is 20 times the identity: row 0 by column
    // 0 is 2 * 35 - 2 - 3 * 16 = 20. The inverse is this matrix over the determinant, 35 / 20 =
    // 1.75 first.
    EXPECT_TRUE(matrix_near(a.Adj(), {35, -15, 5, -35, -2, 6, 2, -2, -3, -1, 3, 7, -16, 8, -4, 24}, 0.0f));
    EXPECT_TRUE(matrix_near(a.Inv(), {1.75f, -0.75f, 0.25f, -1.75f, -0.1f, 0.3f, 0.1f, -0.1f, -0.15f, -0.05f, 0.15f, 0.35f,
                                      -0.8f, 0.4f, -0.2f, 1.2f},
                            kTol));
    EXPECT_TRUE(matrix_near(a * a.Inv(), identity16(), 2e-6f));
}

TEST(MatrixInverse, SingularMatricesInvertToTheIdentity) {
    // Two equal rows; a zero matrix; a determinant too small to survive rounding to a float.
    const Mat16 singular[] = {
        {1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1e-12f, 0, 0, 0, 0, 1e-12f, 0, 0, 0, 0, 1e-12f, 0, 0, 0, 0, 1e-12f},
    };
    // The third case has determinant 1e-48, below the smallest positive float (about 1.4e-45), so
    // it becomes 0. Inv does not report failure; a caller who must tell a singular matrix from the
    // identity has to look at Det.
    for (const auto& s : singular) {
        EXPECT_EQ(matrix_of(s).Det(), 0.0f);
        EXPECT_TRUE(matrix_near(matrix_of(s).Inv(), identity16(), 0.0f));
    }
    // A small but representable determinant still inverts.
    const CTvx_Matrix tiny(CTvx_Vector(1e-3f, 1e-3f, 1e-3f));
    // The determinant here is 1e-9, which float holds easily. The wider tolerance is still only
    // one part in 100000 of the expected 1000.
    EXPECT_NEAR(tiny.Inv()(0, 0), 1000.0f, 1e-2f);
}

TEST(MatrixInverse, RotationInvertsToItsTranspose) {
    // Turns about all three axes leave no element trivially zero, so the general inverse is
    // checked against the transpose in full.
    const CTvx_Matrix r = CTvx_Matrix(0.3f, short(2)) * CTvx_Matrix(1.1f, short(0)) * CTvx_Matrix(-0.6f, short(1));
    EXPECT_TRUE(matrix_near(r.Inv(), r.Transpose(), 2e-6f));
}

TEST(MatrixInverse, LengthAndAnglePreservingInverses) {
    // R = Rz(0.3) Rx(1.1), translation (1, 2, 3): the inverse is R^T with translation -R^T t.
    CTvx_Matrix m = CTvx_Matrix(0.3f, short(2)) * CTvx_Matrix(1.1f, short(0));
    m.settranslation(CTvx_Vector(1, 2, 3));
    m(3, 0) = 5.0f;  // row 3 is not read
    // The x translation is -(0.955336 * 1 + 0.295520 * 2 + 0 * 3) = -1.546377. Row 3 comes out as
    // {0, 0, 0, 1} even though the input holds a 5 there.
    EXPECT_TRUE(matrix_near(m.Inv_LengthPresMatrix(),
                            {0.955336489f, 0.295520207f, 0, -1.5463769f, -0.13404682f, 0.433336926f, 0.89120736f,
                             -3.40624911f, 0.263369783f, -0.85140291f, 0.453596121f, 0.0786476734f, 0, 0, 0, 1},
                            2e-6f));

    // 2.5 R with translation (-1, 4, 2): inverse R^T / 2.5 with translation -(R^T / 2.5) t.
    CTvx_Matrix s = (CTvx_Matrix(0.3f, short(2)) * CTvx_Matrix(1.1f, short(0))) * 2.5f;
    // The product with 2.5 scaled the corner too, so it is set back to 1 before the translation
    // goes in.
    s(3, 3) = 1.0f;
    s.settranslation(CTvx_Vector(-1, 4, 2));
    EXPECT_TRUE(matrix_near(s.Inv_AnglePresMatrix(),
                            {0.382134596f, 0.118208083f, 0, -0.090697735f, -0.0536187278f, 0.17333477f, 0.356482944f,
                             -1.4599237f, 0.105347913f, -0.340561164f, 0.181438449f, 1.10471567f, 0, 0, 0, 1},
                            2e-6f));
    // A first row without 3x3 part has no inverse of this kind.
    CTvx_Matrix z = s;
    // SetRow counts from one, so this is row 0. Its translation 7 does not help, and the other two
    // rows still hold a usable scale, yet the answer is the identity.
    z.SetRow(1, 0, 0, 0, 7);
    EXPECT_TRUE(matrix_near(z.Inv_AnglePresMatrix(), identity16(), 0.0f));
}

TEST(MatrixFrames, TrasfTrasfReexpressesInTheRotationFrameOfItsArgument) {
    // a = Ry(0.4) with translation (1, 2, 3); b's 3x3 part is deliberately not a rotation.
    CTvx_Matrix a(0.4f, short(1));
    a.settranslation(CTvx_Vector(1, 2, 3));
    a(3, 1) = 9.0f;  // row 3 of the inputs is not used
    CTvx_Matrix b = matrix_of({1, 2, 0, 5, 0, 1, 1, 5, 1, 0, 1, 5, 3, 3, 3, 3});
    const Mat16 expected = {0.843880884f, 0.312238232f, 0.0771801101f, 5, -0.103493112f, 1.20698622f, -0.28592523f, 5,
                            -0.259612228f, 0.519224456f, 0.79125488f, 4, 0, 0, 0, 1};
    // The 3x3 part is B3 A3 B3^-1 and the translation is B3 t = (1 + 2 * 2, 2 + 3, 1 + 3) = (5, 5,
    // 4). Two of these equal b's own translation of 5, which is why the check is repeated with
    // another one.
    EXPECT_TRUE(matrix_near(a.TrasfTrasf(b), expected, 2e-6f));
    // b's own translation plays no part.
    b.settranslation(CTvx_Vector(-40, 0.5f, 8));
    EXPECT_TRUE(matrix_near(a.TrasfTrasf(b), expected, 2e-6f));
    // A singular frame inverts to the identity, giving B3 A3 with translation B3 t.
    const CTvx_Matrix flat = matrix_of({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    // B3 drops z, so the last row and the z translation vanish: B3 t = (1, 2, 0).
    const CTvx_Matrix r = a.TrasfTrasf(flat);
    EXPECT_TRUE(matrix_near(r, {0.921060994f, 0, 0.389418342f, 1, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1}, 2e-6f));
}

TEST(MatrixFrames, CompMovComposesRotationsAndAddsTranslations) {
    CTvx_Matrix a(0.5f, short(2)), b(0.3f, short(0));
    a.settranslation(CTvx_Vector(1, 2, 3));
    b.settranslation(CTvx_Vector(-4, 0, 1));
    CTvx_Matrix c;
    // The rotation is A3 B3, but b's translation is added without being turned by a: 1 - 4 = -3 in
    // x. The plain product a * b would give 1 - 4 cos 0.5 = -2.51, so the two must not be
    // interchanged.
    comp_mov(a, b, c);
    EXPECT_TRUE(matrix_near(c, {0.877582562f, -0.458012711f, 0.141679934f, -3, 0.479425539f, 0.838386644f, -0.25934338f, 2,
                                0, 0.295520207f, 0.955336489f, 4, 0, 0, 0, 1},
                            2e-6f));

    CTvx_Matrix p, q, sum;
    p.settranslation(CTvx_Vector(1, 2, 3));
    q.settranslation(CTvx_Vector(10, 20, 30));
    comp_mov(p, q, sum);
    EXPECT_TRUE(matrix_near(sum, {1, 0, 0, 11, 0, 1, 0, 22, 0, 0, 1, 33, 0, 0, 0, 1}, 0.0f));
}

#ifndef NDEBUG
TEST(MatrixFramesDeathTest, CompMovRefusesAResultThatIsAlsoAnArgument) {
    CTvx_Matrix a(0.5f, short(2)), b(0.3f, short(0));
    // The result may be neither the first nor the second argument, so callers need a separate
    // matrix. EXPECT_DEATH runs the call in a child process, leaving a and b intact here, and the
    // empty pattern accepts any message.
    EXPECT_DEATH(comp_mov(a, b, a), "");
    EXPECT_DEATH(comp_mov(a, b, b), "");
}
#endif

namespace {

// The first n floats of a record of the floats 1.5, 2.5, ... in storage order, as a sized block.
Bytes float_record(int n) {
    ByteWriter body;
    // The values are distinct, nonzero and exact in float, so a misplaced element or a zero fill
    // stands out under exact comparison.
    for (int i = 0; i < n; ++i) body.f32(1.5f + float(i));
    return ByteWriter().block(body.bytes()).take();
}

Bytes written(CTvx_FileBuffer& buffer) {
    Bytes out(size_t(buffer.GetContentSize()));
    // An empty vector may have a null data pointer, so nothing is read into it.
    if (!out.empty()) buffer.Read(out.data(), int32_t(out.size()));
    return out;
}

}  // namespace

TEST(MatrixRecord, LoadReadsSixteenFloatsInStorageOrder) {
    MemoryReader m(float_record(16));
    // The record keeps working on the hunk inside m, so m is declared first and destroyed last.
    CTvx_HunkFile record(&m.hunk);
    CTvx_Matrix x(CTvx_Vector(9, 9, 9));
    EXPECT_TRUE(x.Load(&record));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(x(i / 4, i % 4), 1.5f + float(i)) << i;
    // Byte offsets 12, 28 and 44 hold the translation.
    EXPECT_TRUE(vector_near(x.gettranslation(), CTvx_Vector(4.5f, 8.5f, 12.5f), 0.0f));
}

TEST(MatrixRecord, AShortRecordLeavesZerosAndFails) {
    MemoryReader m(float_record(10));
    CTvx_HunkFile record(&m.hunk);
    // The matrix starts with 9 at element 10 and 1 at element 15. Finding 0 there afterwards
    // proves that Load cleared the part the record did not reach.
    CTvx_Matrix x(CTvx_Vector(9, 9, 9));
    EXPECT_FALSE(x.Load(&record));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(x(i / 4, i % 4), 1.5f + float(i)) << i;
    for (int i = 10; i < 16; ++i) EXPECT_EQ(x(i / 4, i % 4), 0.0f) << i;
    EXPECT_FALSE(x.Load(nullptr));
    EXPECT_FALSE(x.Save(nullptr));
}

TEST(MatrixRecord, SaveWritesTheSixteenFloats) {
    CTvx_FileBuffer buffer;
    {
        // The inner scope ends the writer before the buffer is read back.
        CTvx_HunkFile out(&buffer, true);
        const CTvx_Matrix x = matrix_of(kA);
        EXPECT_TRUE(x.Save(&out));
    }
    ByteWriter expected;
    for (float f : kA) expected.f32(f);
    // Compared byte for byte: 64 bytes of floats, with no size or tag in front.
    EXPECT_EQ(written(buffer), expected.bytes());
}

TEST(VectorRecord, LoadAnswersTrueEvenWhenCutShort) {
    {
        MemoryReader m(float_record(3));
        CTvx_HunkFile record(&m.hunk);
        CTvx_Vector v(9, 9, 9);
        EXPECT_TRUE(v.Load(&record));
        EXPECT_TRUE(vector_near(v, CTvx_Vector(1.5f, 2.5f, 3.5f), 0.0f));
    }
    MemoryReader m(float_record(1));
    CTvx_HunkFile record(&m.hunk);
    CTvx_Vector v(9, 9, 9);
    EXPECT_TRUE(v.Load(&record));
    EXPECT_TRUE(vector_near(v, CTvx_Vector(1.5f, 0, 0), 0.0f));
    // Since Load answers true either way, the record's error state is what reveals the missing
    // floats. Matrix Load differs and returns false.
    EXPECT_NE(record.IsError(), 0);
}

