// The one table that turns a mouse drag into a transform step, shared by the user arcball and
// the trackball channels so that both move a node alike for the same drag.
#pragma once

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"

#include <cstdint>

namespace tvx::anim {

// Factors (a percentage over 100) that scale panning and zooming along x, y and z.
struct DragSpeeds {
    float x = 1.0f;
    float y = 1.0f;
    float z = 1.0f;
};

// The rotation the latest rotating drag step produced: its axis and its angle in turns.
struct DragSpin {
    CTvx_Vector axis{0.0f, 0.0f, 1.0f};
    float angle = 0.0f;
};

// The slot of the mode a single button drags with: 0 for the left button (code 2), 1 for the
// right (code 1), 2 for the middle (code 4); -1 for no button or several at once.
constexpr int drag_mode_slot(int32_t button) {
    return button == 2 ? 0 : button == 1 ? 1 : button == 4 ? 2 : -1;
}

// Writes the step of one drag (dx, dy in pixels; positive for a move to the left and upwards)
// in the mode into `out`. Rotating modes (0-3, 11-14) replace `out` and record their axis and
// angle in `spin` when one is given; pan and zoom modes (4-9, 15-20) set only the translation
// of `out`, scaled by the radius and the speeds; mode 10 and modes above 20 leave `out` as it
// was. Rotations are built by turns through CTvx_Matrix(axis, turns), whose turning direction
// the stored worlds were authored against.
void drag_step(uint8_t mode, float dx, float dy, float radius, const DragSpeeds& speeds, CTvx_Matrix* out,
               DragSpin* spin);

}  // namespace tvx::anim
