// The drag table: three axis rotations each way, the virtual sphere, and pan and zoom steps
// that scale with the scene so that one pixel of drag moves large and small worlds alike.
#include "anim/input/DragStep.h"

#include <cmath>
#include <numbers>

namespace tvx::anim {

namespace {

// The smallest normal float, added under the square roots so that a zero drag never divides
// by zero.
constexpr float kGuard = 1.1754944e-38f;
// Radius in pixels of the sphere a drag is mapped onto: a drag of this length turns a node by
// half a turn.
constexpr float kSphereRadius = 1024.0f;
// Pixels of drag per turn in the axis modes.
constexpr float kPixelsPerTurn = 1000.0f;
// Pixels of drag that pan or zoom by one scene radius (before the speed factor).
constexpr float kPixelsPerRadius = 500.0f;

void rotate(const CTvx_Vector& axis, float turns, CTvx_Matrix* out, DragSpin* spin) {
    *out = CTvx_Matrix(axis, turns);
    if (spin) {
        spin->axis = axis;
        spin->angle = turns;
    }
}

// Maps the drag onto a sphere of kSphereRadius pixels and turns about the axis perpendicular
// to the drag by twice the arc the drag covers on it. Mirrored, the drag's direction is reversed.
void virtual_sphere(bool mirrored, float dx, float dy, CTvx_Matrix* out, DragSpin* spin) {
    if (dx == 0.0f && dy == 0.0f) {
        // A turn by nothing: the identity; the axis of the latest turn stays for the spin.
        const CTvx_Vector axis = spin ? spin->axis : CTvx_Vector(0.0f, 0.0f, 1.0f);
        rotate(axis, 0.0f, out, spin);
        return;
    }
    const float len = std::sqrt(dx * dx + dy * dy + kSphereRadius * kSphereRadius + kGuard);
    const float px = (mirrored ? dx : -dx) / len;
    const float py = (mirrored ? -dy : dy) / len;
    // The point crossed with (0, 0, 1).
    const float cx = py;
    const float cy = -px;
    const float c2 = cx * cx + cy * cy;
    const float s = std::sqrt(c2);
    const float n = std::sqrt(c2 + kGuard);
    const float theta = std::atan2(s, std::sqrt(1.0f - c2));
    rotate(CTvx_Vector(cx / n, cy / n, 0.0f), 2.0f * theta / std::numbers::pi_v<float>, out, spin);
}

}  // namespace

void drag_step(uint8_t mode, float dx, float dy, float radius, const DragSpeeds& speeds, CTvx_Matrix* out,
               DragSpin* spin) {
    if (!out) return;
    const CTvx_Vector x_axis(1.0f, 0.0f, 0.0f), y_axis(0.0f, 1.0f, 0.0f), z_axis(0.0f, 0.0f, 1.0f);
    // One pixel of drag along each axis, in scene units.
    const float px = dx * radius / kPixelsPerRadius;
    const float py = dy * radius / kPixelsPerRadius;
    switch (mode) {
        case 0: rotate(x_axis, -dy / kPixelsPerTurn, out, spin); break;
        case 1: rotate(y_axis, -dx / kPixelsPerTurn, out, spin); break;
        case 2: rotate(z_axis, -dx / kPixelsPerTurn, out, spin); break;
        case 3: virtual_sphere(false, dx, dy, out, spin); break;
        case 4: out->settranslation(CTvx_Vector(-px * speeds.x, 0.0f, 0.0f)); break;
        case 5: out->settranslation(CTvx_Vector(0.0f, py * speeds.y, 0.0f)); break;
        case 6: out->settranslation(CTvx_Vector(0.0f, 0.0f, -py * speeds.z)); break;
        case 7: out->settranslation(CTvx_Vector(-px * speeds.x, py * speeds.y, 0.0f)); break;
        // In the two-axis modes the zoom speed scales the other axis too.
        case 8: out->settranslation(CTvx_Vector(-px * speeds.x * speeds.z, 0.0f, -py * speeds.z)); break;
        case 9: out->settranslation(CTvx_Vector(0.0f, py * speeds.y * speeds.z, -px * speeds.z)); break;
        case 11: rotate(x_axis, dy / kPixelsPerTurn, out, spin); break;
        case 12: rotate(y_axis, dx / kPixelsPerTurn, out, spin); break;
        case 13: rotate(z_axis, dx / kPixelsPerTurn, out, spin); break;
        case 14: virtual_sphere(true, dx, dy, out, spin); break;
        case 15: out->settranslation(CTvx_Vector(px * speeds.x, 0.0f, 0.0f)); break;
        case 16: out->settranslation(CTvx_Vector(0.0f, -py * speeds.y, 0.0f)); break;
        case 17: out->settranslation(CTvx_Vector(0.0f, 0.0f, py * speeds.z)); break;
        case 18: out->settranslation(CTvx_Vector(px * speeds.x, -py * speeds.y, 0.0f)); break;
        case 19: out->settranslation(CTvx_Vector(px * speeds.x * speeds.z, 0.0f, py * speeds.z)); break;
        case 20: out->settranslation(CTvx_Vector(0.0f, -py * speeds.y * speeds.z, px * speeds.z)); break;
        default: break;  // 10 and above 20: no step
    }
}

}  // namespace tvx::anim
