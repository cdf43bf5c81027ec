// A pair of floats: texture coordinates, sprite corners and sub-pixel offsets.
#pragma once

class CTvx_Vector2D {
public:
    // Left unset on purpose, like CTvx_Vector: arrays of them are filled right after allocation.
    CTvx_Vector2D() = default;
    constexpr CTvx_Vector2D(float x_, float y_) : x(x_), y(y_) {}

    float x, y;
};
