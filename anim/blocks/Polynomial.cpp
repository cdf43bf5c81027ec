// The cubic segment's derived terms.
#include "anim/blocks/Polynomial.h"

#include <cmath>

// The general formula is exact whichever coefficients are zero, so it serves every segment; a
// shortcut to a straight line when only one of them is zero would miss the end knot.
Polynomial::Polynomial(int32_t b, int32_t e, float y0, float y1, float c3, float c2)
    : begin(b), cubic(c3), quadratic(c2) {
    if (e == b) {
        // No span to fit: the segment holds its first value.
        cubic = 0.0f;
        quadratic = 0.0f;
        constant = y0;
        return;
    }
    const long double B = b, E = e;
    const long double B2 = std::pow(B, 2.0L), E2 = std::pow(E, 2.0L);
    const long double B3 = std::pow(B, 3.0L), E3 = std::pow(E, 3.0L);
    linear = static_cast<float>(((B2 - E2) * c2 + (static_cast<long double>(y1) - y0) + (B3 - E3) * c3) / (E - B));
    constant = static_cast<float>(y0 - B * static_cast<long double>(linear) - B2 * c2 - B3 * c3);
}
