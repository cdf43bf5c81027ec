// Channel conversions shared by the material's record side and its shading set-up. Every value
// that becomes an integer goes through the x86-semantics conversion, so no stored value, however
// wild, makes the conversion undefined.
#pragma once

#include "fileformat/io/Bytes.h"

#include <cstdint>

namespace tvx::scene {

// v clamped to 0..1; NaN counts as 0.
constexpr double clamp_unit(double v) { return v > 1.0 ? 1.0 : (v > 0.0 ? v : 0.0); }

// trunc(255 * v): the low 8 bits of a truncated channel.
constexpr uint32_t truncated_channel(double v) { return uint32_t(tvx::ftoi(255.0 * v)) & 0xFFu; }

// trunc(255 * v + 0.5): the low 8 bits of a rounded channel.
constexpr uint32_t rounded_channel(double v) { return uint32_t(tvx::ftoi(255.0 * v + 0.5)) & 0xFFu; }

constexpr uint32_t pack_rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// 0xFF000000 plus the rounded channels of r, g, b, each clamped to 0..1 first.
constexpr uint32_t opaque_colour_word(double r, double g, double b) {
    return 0xFF000000u + pack_rgb(rounded_channel(clamp_unit(r)), rounded_channel(clamp_unit(g)),
                                  rounded_channel(clamp_unit(b)));
}

}  // namespace tvx::scene
