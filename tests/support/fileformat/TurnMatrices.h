// Test-only matrices written out by hand: the identity, rotations by turns as the axis-and-turns
// constructor stores them (transposed), and pure translations.
#pragma once

#include "support/fileformat/MathExpect.h"

#include <cmath>

namespace tvxtest {

// A turn by t about x is stored with rows (0, c, s) and (0, -s, c), c and s being the cosine
// and sine of 2*pi*t; about y (c, 0, -s) and (s, 0, c); about z (c, s, 0) and (-s, c, 0).
constexpr Mat16 kIdentity16 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr Mat16 kQuarterTurnX = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
constexpr Mat16 kMinusQuarterTurnX = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
constexpr Mat16 kQuarterTurnY = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
constexpr Mat16 kQuarterTurnZ = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Two thirds of a turn (cosine -1/2, sine -sqrt(3)/2) about x, about -x and about y.
inline Mat16 two_thirds_turn_x() {
    const float h = std::sqrt(3.0f) / 2.0f;
    return {1, 0, 0, 0, 0, -0.5f, -h, 0, 0, h, -0.5f, 0, 0, 0, 0, 1};
}
inline Mat16 two_thirds_turn_minus_x() {
    const float h = std::sqrt(3.0f) / 2.0f;
    return {1, 0, 0, 0, 0, -0.5f, h, 0, 0, -h, -0.5f, 0, 0, 0, 0, 1};
}
inline Mat16 two_thirds_turn_y() {
    const float h = std::sqrt(3.0f) / 2.0f;
    return {-0.5f, 0, h, 0, 0, 1, 0, 0, -h, 0, -0.5f, 0, 0, 0, 0, 1};
}

// Pixels of drag that land 60 degrees from the pole of the 1024-pixel drag sphere (1024 * sqrt(3)),
// which the sphere turns into two thirds of a turn.
constexpr float kSixtyDegreeDrag = 1024 * 1.7320508f;

// The identity with translation (x, y, z).
inline Mat16 translation16(float x, float y, float z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }

}  // namespace tvxtest
