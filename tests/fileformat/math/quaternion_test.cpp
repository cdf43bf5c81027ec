// Quaternions: products that compose like matrices, rotation of vectors, the matrix and Euler
// conversions in both directions, and interpolation.
#include "fileformat/math/Quaternion.h"

#include "support/fileformat/MathExpect.h"
#include "support/fileformat/MemoryReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using tvxtest::apply_point;
using tvxtest::Mat16;
using tvxtest::matrix_near;
using tvxtest::matrix_of;
using tvxtest::vector_near;

namespace {

constexpr float kTol = 1e-6f;
constexpr float kPi = std::numbers::pi_v<float>;

::testing::AssertionResult quat_near(const CTvx_Quaternion& q, const CTvx_Quaternion& e, float tol) {
    // Compares component by component, so q and -q count as different although they rotate alike.
    // A NaN fails the test, because each comparison with it is false.
    if (std::fabs(q.x - e.x) <= tol && std::fabs(q.y - e.y) <= tol && std::fabs(q.z - e.z) <= tol &&
        std::fabs(q.w - e.w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << "), expected (" << e.x
                                         << ", " << e.y << ", " << e.z << ", " << e.w << ")";
}

// Two rotations are the same when they move a few independent vectors alike: angle triples that
// describe one rotation differ, their effect does not.
::testing::AssertionResult same_rotation(const CTvx_Matrix& a, const CTvx_Matrix& b, float tol) {
    // The images of the three axes fix a linear map completely; the fourth probe mixes them.
    const CTvx_Vector probes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}};
    for (const auto& p : probes) {
        auto r = vector_near(apply_point(a, p), apply_point(b, p), tol);
        if (!r) return r << " for the probe (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    return ::testing::AssertionSuccess();
}

// Right-handed turns in radians. The cast to short keeps the call on the axis constructor, away
// from the two-float shear.
CTvx_Matrix rx(float a) { return CTvx_Matrix(a, short(0)); }
CTvx_Matrix ry(float a) { return CTvx_Matrix(a, short(1)); }
CTvx_Matrix rz(float a) { return CTvx_Matrix(a, short(2)); }

}  // namespace

TEST(Quaternion, ComponentsAccessAndArithmetic) {
    CTvx_Quaternion q;
    EXPECT_TRUE(quat_near(q, CTvx_Quaternion(0, 0, 0, 1), 0.0f));
    q = CTvx_Quaternion(1, 2, 2, 4);
    EXPECT_EQ(q[0], 1.0f);
    EXPECT_EQ(q[2], 2.0f);
    EXPECT_EQ(q[3], 4.0f);
    EXPECT_EQ(q[7], 1.0f) << "any other index refers to x";
    EXPECT_EQ(q[-1], 1.0f);
    q[5] = 9.0f;
    EXPECT_EQ(q.GetX(), 9.0f);
    // The write through q[5] landed on x, so x is put back to 1 for the checks that follow.
    q.SetX(1.0f);
    // Only x, y and z count: sqrt(1 + 4 + 4) = 3. With w the length would be 5.
    EXPECT_EQ(q.magnitude(), 3.0f);
    // The inverse is the conjugate over the squared four-component length, 1 + 4 + 4 + 16 = 25: x
    // is -1 / 25 = -0.04 and w is 4 / 25 = 0.16.
    EXPECT_TRUE(quat_near(q.inverse(), CTvx_Quaternion(-0.04f, -0.08f, -0.08f, 0.16f), kTol));
    EXPECT_TRUE(quat_near(q.conjugate(), CTvx_Quaternion(-1, -2, -2, 4), 0.0f));
    // Negation flips w as well, which the conjugate leaves alone. The first gives the same
    // rotation, the second the opposite one.
    EXPECT_TRUE(quat_near(-q, CTvx_Quaternion(-1, -2, -2, -4), 0.0f));
    EXPECT_TRUE(quat_near(q * 0.5f, CTvx_Quaternion(0.5f, 1, 1, 2), 0.0f));
    const CTvx_Quaternion r(0.5f, -1, 3, 2);
    EXPECT_TRUE(quat_near(q + r, CTvx_Quaternion(1.5f, 1, 5, 6), 0.0f));
    EXPECT_TRUE(quat_near(q - r, CTvx_Quaternion(0.5f, 3, -1, 2), 0.0f));
    EXPECT_EQ(q.dot(r), 0.5f - 2 + 6 + 8);
    CTvx_Quaternion s = q;
    // Adding r, taking q away and doubling leaves 2 r = (1, -2, 6, 4), so one comparison covers
    // the three in-place operators.
    s += r;
    s -= q;
    s *= 2.0f;
    EXPECT_TRUE(quat_near(s, CTvx_Quaternion(1, -2, 6, 4), 0.0f));
    // Normalises in place by the length over all four components, sqrt(1 + 4 + 36 + 16) = sqrt(57)
    // = 7.5498, unlike magnitude().
    s.norm();
    EXPECT_TRUE(quat_near(s, CTvx_Quaternion(1 / 7.54983444f, -2 / 7.54983444f, 6 / 7.54983444f, 4 / 7.54983444f), kTol));
}

TEST(Quaternion, AxisAngleConstructorDoesNotNormaliseTheAxis) {
    // The axis is multiplied by sin(angle / 2) as it stands: 2 * sin(pi / 2) = 2 in z. Callers who
    // need a unit quaternion must pass a unit axis, as the next case does.
    EXPECT_TRUE(quat_near(CTvx_Quaternion(CTvx_Vector(0, 0, 2), kPi), CTvx_Quaternion(0, 0, 2, 0), kTol));
    EXPECT_TRUE(quat_near(CTvx_Quaternion(CTvx_Vector(1 / 3.0f, 2 / 3.0f, 2 / 3.0f), 0.8f),
                          CTvx_Quaternion(0.129806114f, 0.259612228f, 0.259612228f, 0.921060994f), kTol));
}

TEST(Quaternion, HamiltonProductComposesLikeMatrices) {
    const CTvx_Quaternion p(0.1f, 0.2f, 0.3f, 0.9f), q(-0.4f, 0.5f, 0.2f, 0.7f);
    // For x: 0.9 * -0.4 + 0.1 * 0.7 + 0.2 * 0.2 - 0.3 * 0.5 = -0.4. Swapping the factors flips the
    // sign of the last two terms and gives -0.18, while w stays 0.51.
    EXPECT_TRUE(quat_near(p * q, CTvx_Quaternion(-0.4f, 0.45f, 0.52f, 0.51f), kTol));
    EXPECT_TRUE(quat_near(q * p, CTvx_Quaternion(-0.18f, 0.73f, 0.26f, 0.51f), kTol));
    CTvx_Quaternion pq = p;
    pq *= q;
    EXPECT_TRUE(quat_near(pq, p * q, 0.0f));
    // matrix(p q) = matrix(p) matrix(q): q applies first.
    EXPECT_TRUE(matrix_near((p * q).matrix(), p.matrix() * q.matrix(), 2e-6f));
}

TEST(Quaternion, RotatesVectorsWhateverItsLength) {
    const CTvx_Quaternion unit(0.129806114f, 0.259612228f, 0.259612228f, 0.921060994f);  // 0.8 rad about (1, 2, 2)
    const CTvx_Vector expected(3.69332858f, 0.596760624f, 0.0565750851f);
    EXPECT_TRUE(vector_near(unit * CTvx_Vector(3, -1, 2), expected, 2e-6f));
    // The result does not depend on the quaternion's length. Without dividing by the squared
    // length, the factor 2.7 would stretch the vector by 2.7 * 2.7 = 7.29.
    EXPECT_TRUE(vector_near((unit * 2.7f) * CTvx_Vector(3, -1, 2), expected, 2e-6f));
    EXPECT_TRUE(vector_near(CTvx_Quaternion(0, 0, 0, 2) * CTvx_Vector(3, -1, 2), CTvx_Vector(3, -1, 2), 0.0f));
    EXPECT_TRUE(vector_near(apply_point(unit.matrix(), CTvx_Vector(3, -1, 2)), expected, 2e-6f));
}

TEST(Quaternion, MatrixKeepsTheSquaredLengthInTheCorner) {
    EXPECT_TRUE(matrix_near(CTvx_Quaternion().matrix(), CTvx_Matrix(), 0.0f));
    // (0, 1, 0, 1): twice a quarter turn about y, with (3,3) = 2.
    EXPECT_TRUE(matrix_near(CTvx_Quaternion(0, 1, 0, 1).matrix(), {0, 0, 2, 0, 0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 0, 2}, 0.0f));
}

TEST(QuaternionFromMatrix, LargestCandidateWithWNonNegative) {
    // Diagonal and corner determine four times each squared component; for x it is m00 - m11 - m22
    // + m33. The half turn about x gives 1 + 1 + 1 + 1 = 4, so x = 1, and 0 for the rest. In the
    // three-way tie x, y and w all get 2, and x = sqrt(2) / 2. The negated identity gives 0, 0, 0
    // and -4, which leaves nothing to divide by.
    struct Case { const char* what; Mat16 m; CTvx_Quaternion expected; } cases[] = {
        {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 0, 1}},
        {"half turn about x", {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0}},
        {"half turn about y", {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {0, 1, 0, 0}},
        {"half turn about z", {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {0, 0, 1, 0}},
        {"three equal candidates: x first", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}, {0.70710678f, 0, 0, 0}},
        {"y before w on a tie", {0, 0, 2, 0, 0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 0, 2}, {0, 1, 0, 1}},
        {"1 rad about (1,2,3): w largest",
         {0.573137855f, -0.609006642f, 0.54829181f, 0, 0.74034884f, 0.671644504f, -0.0278792829f, 0, -0.351278512f,
          0.421905878f, 0.835822252f, 0, 0, 0, 0, 1},
         {0.128131865f, 0.25626373f, 0.384395595f, 0.877582562f}},
        {"3 rad about (0.2,0.9,0.1): y largest",
         {-0.897434706f, 0.401292696f, 0.183235152f, 0, 0.431727419f, 0.884302762f, 0.177820305f, 0, -0.0906773611f,
          0.238689752f, -0.966853049f, 0, 0, 0, 0, 1},
         {0.215125301f, 0.968063856f, 0.107562651f, 0.0707372017f}},
        {"2.9 rad about (0.1,-0.2,0.95): z largest",
         {-0.950265691f, -0.274270123f, 0.147550047f, 0, 0.191500226f, -0.888188268f, -0.417671238f, 0, 0.245606962f,
          -0.36864278f, 0.896537629f, 0, 0, 0, 0, 1},
         {0.101716454f, -0.203432909f, 0.966306316f, 0.120502769f}},
        {"3.1 rad about (0.9,0.2,0.1): x largest",
         {0.883771212f, 0.413939878f, 0.218179334f, 0, 0.422907394f, -0.90615212f, 0.00613769185f, 0, 0.200244302f,
          0.0868453384f, -0.975889393f, 0, 0, 0, 0, 1},
         {0.970285103f, 0.215618912f, 0.107809456f, 0.0207948278f}},
        {"-2 rad about (-1,0.5,0.3): w negated to be positive",
         {0.640679161f, -0.292758998f, -0.709804467f, 0, -0.764067f, -0.151940337f, -0.626989437f, 0, 0.075708869f,
          0.944037236f, -0.321032497f, 0, 0, 0, 0, 1},
         {0.726920215f, -0.363460107f, -0.218076064f, 0.540302306f}},
        {"zero matrix (a record read as zeros)", {}, {0, 0, 0, 1}},
        {"negated identity: no positive candidate", {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const CTvx_Quaternion q = matrix_of(c.m).quaternion();
        EXPECT_TRUE(quat_near(q, c.expected, 2e-6f)) << c.what;
        // Of q and -q, the one with w at or above 0 is returned. For a half turn w is 0 and this
        // rule cannot choose, so the table fixes the sign: the largest component is positive.
        EXPECT_GE(q.w, 0.0f) << c.what;
    }
}

TEST(QuaternionFromMatrix, NegatedQuaternionComesBackWithPositiveW) {
    const CTvx_Quaternion q(0.128131865f, 0.25626373f, 0.384395595f, 0.877582562f);
    // Each matrix element is a sum of products of two components, so q and -q give the same matrix
    // and the sign is lost on the way.
    EXPECT_TRUE(quat_near((-q).matrix().quaternion(), q, 2e-6f));
}

TEST(QuaternionFromMatrix, NaNElementsGiveTheIdentity) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Covers the three diagonal elements, the corner and one element of each off-diagonal pair:
    // (0,1), (1,2) and (2,0). The answer must be the whole identity, with no NaN left in a single
    // component.
    for (int i : {0, 5, 10, 15, 1, 6, 8}) {
        CTvx_Matrix m(0.5f, short(0));
        m(i / 4, i % 4) = nan;
        EXPECT_TRUE(quat_near(m.quaternion(), CTvx_Quaternion(), 0.0f)) << "NaN at element " << i;
    }
}

TEST(QuaternionEuler, TheTwoConstructorsUseOppositeOrders) {
    // Three different nonzero angles, so the two orders cannot agree by chance.
    const CTvx_Vector angles(0.3f, -0.5f, 0.9f);
    const CTvx_Vector probe(1, 2, 3);
    // CTvx_Quaternion(angles) is Rz Ry Rx; CTvx_Vector::quaternion() is Rx Ry Rz.
    EXPECT_TRUE(vector_near(CTvx_Quaternion(angles) * probe, CTvx_Vector(-1.28695582f, 0.0257480325f, 3.51327223f), 2e-6f));
    EXPECT_TRUE(vector_near(angles.quaternion() * probe, CTvx_Vector(-2.26763062f, 1.29189776f, 2.68120338f), 2e-6f));
    // The rightmost factor acts first: this constructor turns about x, then y, then z, and the
    // vector's own quaternion() goes the other way round. Mixing the two changes the rotation.
    EXPECT_TRUE(same_rotation(CTvx_Quaternion(angles).matrix(), rz(0.9f) * ry(-0.5f) * rx(0.3f), 2e-6f));
    EXPECT_TRUE(same_rotation(angles.quaternion().matrix(), rx(0.3f) * ry(-0.5f) * rz(0.9f), 2e-6f));
    EXPECT_GE(angles.quaternion().w, 0.0f);
}

TEST(QuaternionEuler, EulerInvertsVectorQuaternion) {
    // x and z stay within pi and y within pi / 2 of zero. Beyond those limits another triple
    // describes the same rotation, and the original angles could not be expected back.
    struct Case { CTvx_Vector angles; } cases[] = {
        {{0.3f, -0.5f, 0.9f}}, {{0, 0, 0}}, {{-2.5f, 1.2f, 3.0f}}, {{1.0f, -1.5f, -0.2f}}, {{3.1f, 0.01f, -3.1f}},
    };
    // The tolerance is wider because a y angle of -1.5 lies close to the pole: cos 1.5 is about
    // 0.07, so rounding in the matrix grows in the x and z angles.
    for (const auto& c : cases)
        EXPECT_TRUE(vector_near(c.angles.quaternion().euler(), c.angles, 2e-5f))
            << c.angles.x << ", " << c.angles.y << ", " << c.angles.z;
}

TEST(QuaternionEuler, PitchAtNinetyDegreesGivesTheWholeTurnToX) {
    // Exactly degenerate inputs: quaternions of length sqrt(2) whose matrix has (0,2) = 2, clamped
    // to 1. (sin(a/2), cos(a/2), sin(a/2), cos(a/2)) is sqrt(2) times the rotation Rx(a) Ry(pi/2).
    EXPECT_TRUE(vector_near(CTvx_Quaternion(0, 1, 0, 1).euler(), CTvx_Vector(0, kPi / 2, 0), 1e-6f));
    // Half of 0.7, since a quaternion holds half angles. All of the 0.7 must come back in x, with
    // z at 0.
    const float sa = std::sin(0.35f), ca = std::cos(0.35f);
    EXPECT_TRUE(vector_near(CTvx_Quaternion(sa, ca, sa, ca).euler(), CTvx_Vector(0.7f, kPi / 2, 0), 2e-6f));
    // Near the pole the angles may come out either way; the rotation must survive.
    const CTvx_Vector pole(0.3f, kPi / 2, 0.4f);
    // At the pole a turn about z acts like one about x, so only the sum 0.3 + 0.4 = 0.7 is
    // determined. That is why the angles themselves are not compared.
    const CTvx_Vector back = pole.quaternion().euler();
    EXPECT_TRUE(same_rotation(back.quaternion().matrix(), pole.quaternion().matrix(), 1e-5f));
    // By hand: the turn about y takes (1, 2, 3) to (3, 2, -1), and 0.7 about x then gives y = 2
    // cos 0.7 + sin 0.7 = 2.1739 and z = 2 sin 0.7 - cos 0.7 = 0.5236.
    EXPECT_TRUE(vector_near(pole.quaternion() * CTvx_Vector(1, 2, 3), CTvx_Vector(3, 2.17390206f, 0.523593187f), 1e-5f));
}

TEST(QuaternionSlerp, ShortArcFromFirstToSecond) {
    const CTvx_Quaternion id, quarter_z(0, 0, 0.70710678f, 0.70710678f);
    // Halfway to a quarter turn is 45 degrees, so z = sin 22.5 = 0.3827 and w = cos 22.5 = 0.9239.
    EXPECT_TRUE(quat_near(id.slerp(quarter_z, 0.5f), CTvx_Quaternion(0, 0, 0.382683432f, 0.923879533f), 2e-6f));
    EXPECT_TRUE(quat_near(id.slerp(quarter_z, 0.0f), id, 2e-6f));
    EXPECT_TRUE(quat_near(id.slerp(quarter_z, 1.0f), quarter_z, 2e-6f));

    const CTvx_Quaternion p(0.139987444f, -0.139987444f, 0.279974887f, 0.939372713f);
    const CTvx_Quaternion q(0.244800939f, 0.163200626f, -0.81600313f, 0.497571048f);
    const CTvx_Quaternion quarter(0.202548558f, -0.0662148129f, -0.031170868f, 0.976533695f);
    // The dot product of p and q is about 0.25, an arc of some 75.5 degrees. It is positive, so q
    // is used as given; with -q it is negative and the second key has to be flipped.
    EXPECT_TRUE(quat_near(p.slerp(q, 0.25f), quarter, 2e-6f));
    // -q is the same rotation: the shorter arc gives the same points, and -(-q) at t = 1.
    EXPECT_TRUE(quat_near(p.slerp(-q, 0.25f), quarter, 2e-6f));
    EXPECT_TRUE(quat_near(p.slerp(-q, 1.0f), q, 2e-6f));
}

TEST(QuaternionSlerp, EqualOrOppositeKeysAnswerTheFirst) {
    // Exactly unit in float: the early answer, bit for bit.
    const CTvx_Quaternion e(0.5f, -0.5f, 0.5f, 0.5f);
    // Unit only up to rounding: the general path, which must land on p as well.
    const CTvx_Quaternion p(0.139987444f, -0.139987444f, 0.279974887f, 0.939372713f);
    // 2 lies outside the usual range of 0 to 1; with no arc between the keys, the parameter must
    // not matter at all.
    for (float t : {0.0f, 0.3f, 1.0f, 2.0f}) {
        EXPECT_TRUE(quat_near(e.slerp(e, t), e, 0.0f)) << t;
        // The sign of the first key is kept even at t = 1, where the second key -e might be
        // expected.
        EXPECT_TRUE(quat_near(e.slerp(-e, t), e, 0.0f)) << t;
        EXPECT_TRUE(quat_near(p.slerp(p, t), p, 2e-6f)) << t;
        EXPECT_TRUE(quat_near(p.slerp(-p, t), p, 2e-6f)) << t;
    }
}

TEST(QuaternionInterpolate, RaisesToAPower) {
    // A quarter turn about (0, 0.6, 0.8) to the power 0.5 is an eighth turn about the same axis.
    const CTvx_Quaternion q(0, 0.6f * 0.70710678f, 0.8f * 0.70710678f, 0.70710678f);
    CTvx_Quaternion half;
    // With a target the result goes there and q stays as it was. The half angle of 45 degrees
    // becomes 22.5, so y = 0.6 * sin 22.5 = 0.2296.
    q.interpolate(0.5f, &half);
    EXPECT_TRUE(quat_near(half, CTvx_Quaternion(0, 0.229610059f, 0.306146746f, 0.923879533f), 2e-6f));
    EXPECT_TRUE(quat_near(q, CTvx_Quaternion(0, 0.6f * 0.70710678f, 0.8f * 0.70710678f, 0.70710678f), 0.0f));
    CTvx_Quaternion r(0.5f, 0.5f, 0.5f, 0.5f);  // 120 degrees about (1, 1, 1)
    // Without a target the quaternion itself is overwritten. 120 degrees become 30, so w = cos 15
    // = 0.9659 and the other components are sin 15 / sqrt(3) = 0.1494.
    r.interpolate(0.25f);
    EXPECT_TRUE(quat_near(r, CTvx_Quaternion(0.149429245f, 0.149429245f, 0.149429245f, 0.965925826f), 2e-6f));

    CTvx_Quaternion out;
    // Scales the vector part so that it forms a unit quaternion with the given w: 3 / 6.25 = 0.48
    // and 4 / 6.25 = 0.64, and 0.2304 + 0.4096 + 0.36 = 1.
    CTvx_Quaternion().IntNormalize(3, 0, 4, 0.6f, &out);  // l = sqrt(25 / 0.64) = 6.25
    EXPECT_TRUE(quat_near(out, CTvx_Quaternion(0.48f, 0, 0.64f, 0.6f), kTol));
}

TEST(Quaternion, PrintWritesThePrefixAndFourComponents) {
    ::testing::internal::CaptureStdout();
    CTvx_Quaternion(1, -2.5f, 0, 0.125f).print("rot: ");
    // Six decimals, single spaces and no line break at the end; a caller that wants a new line has
    // to print it. Reading the captured text also ends the capture begun above.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "rot: 1.000000 -2.500000 0.000000 0.125000");
}

TEST(QuaternionRecord, LoadReadsFourFloatsAndNeverFails) {
    tvxtest::ByteWriter body;
    body.f32(0.5f).f32(-0.5f).f32(0.25f).f32(0.75f);
    {
        tvxtest::MemoryReader m(tvxtest::ByteWriter().block(body.bytes()).take());
        CTvx_HunkFile record(&m.hunk);
        // Starting from 9 shows that each component is really replaced.
        CTvx_Quaternion q(9, 9, 9, 9);
        EXPECT_TRUE(q.Load(&record));
        EXPECT_TRUE(quat_near(q, CTvx_Quaternion(0.5f, -0.5f, 0.25f, 0.75f), 0.0f));
    }
    // Cut after two floats: z and w read as 0, and Load still answers true.
    const tvxtest::Bytes cut(body.bytes().begin(), body.bytes().begin() + 8);
    // The block is built around the 8 bytes that remain, so its size matches and the record simply
    // ends early.
    tvxtest::MemoryReader m(tvxtest::ByteWriter().block(cut).take());
    CTvx_HunkFile record(&m.hunk);
    CTvx_Quaternion q(9, 9, 9, 9);
    EXPECT_TRUE(q.Load(&record));
    // The missing w becomes 0 and not the 1 of a default quaternion, so a record cut to nothing
    // would not read as the identity.
    EXPECT_TRUE(quat_near(q, CTvx_Quaternion(0.5f, -0.5f, 0, 0), 0.0f));
}

TEST(QuaternionRecord, SaveWritesFourFloats) {
    CTvx_FileBuffer buffer;
    {
        // As with the matrix record, the writer goes out of scope before the buffer is read.
        CTvx_HunkFile out(&buffer, true);
        CTvx_Quaternion q(0.5f, -0.5f, 0.25f, 0.75f);
        EXPECT_TRUE(q.Save(&out));
    }
    tvxtest::ByteWriter expected;
    expected.f32(0.5f).f32(-0.5f).f32(0.25f).f32(0.75f);
    tvxtest::Bytes got(size_t(buffer.GetContentSize()));
    buffer.Read(got.data(), int32_t(got.size()));
    // 16 bytes in the order x, y, z, w, with no size in front.
    EXPECT_EQ(got, expected.bytes());
}
