// Test-only comparisons of math values element by element with a tolerance, reporting which
// element differs.
#pragma once

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace tvxtest {

using Mat16 = std::array<float, 16>;

inline ::testing::AssertionResult matrix_near(const CTvx_Matrix& m, const Mat16& expected, float tol) {
    for (int i = 0; i < 16; ++i) {
        // The index runs row by row: element 7 is row 1, column 3.
        const float got = m(i / 4, i % 4);
        // The test is negated on purpose in form: a NaN makes the comparison false and so is
        // reported, while a plain "greater than tol" would let it pass. The first element that
        // differs ends the check.
        if (!(std::fabs(got - expected[i]) <= tol))
            return ::testing::AssertionFailure() << "element (" << i / 4 << "," << i % 4 << ") is " << got
                                                 << ", expected " << expected[i];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult matrix_near(const CTvx_Matrix& m, const CTvx_Matrix& e, float tol) {
    // The expected matrix is unpacked in the same row-major order, so both overloads share one
    // comparison and one message.
    Mat16 expected;
    for (int i = 0; i < 16; ++i) expected[i] = e(i / 4, i % 4);
    return matrix_near(m, expected, tol);
}

inline ::testing::AssertionResult vector_near(const CTvx_Vector& v, const CTvx_Vector& e, float tol) {
    // The tolerance applies to each axis separately, not to the distance. A NaN in any component
    // falls through to the failure.
    if (std::fabs(v.x - e.x) <= tol && std::fabs(v.y - e.y) <= tol && std::fabs(v.z - e.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << "), expected (" << e.x << ", "
                                         << e.y << ", " << e.z << ")";
}

// A point through rows 0 to 2 of m (the translation applies), computed here and not by the
// product under test.
inline CTvx_Vector apply_point(const CTvx_Matrix& m, const CTvx_Vector& p) {
    // The point counts as having a fourth coordinate of 1, which adds column 3 unscaled. Row 3 is
    // ignored and nothing is divided by it.
    return CTvx_Vector(m(0, 0) * p.x + m(0, 1) * p.y + m(0, 2) * p.z + m(0, 3),
                       m(1, 0) * p.x + m(1, 1) * p.y + m(1, 2) * p.z + m(1, 3),
                       m(2, 0) * p.x + m(2, 1) * p.y + m(2, 2) * p.z + m(2, 3));
}

inline CTvx_Matrix matrix_of(const Mat16& e) {
    CTvx_Matrix m;
    // Uses the same order as matrix_near, so elements 3, 7 and 11 land in the translation column.
    for (int i = 0; i < 16; ++i) m(i / 4, i % 4) = e[i];
    return m;
}

}  // namespace tvxtest
