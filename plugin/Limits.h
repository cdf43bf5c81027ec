// Tunables and limits of the viewer front end.
#pragma once

#include <cstdint>

namespace tvx::plugin {

// A world's cursor is shown at this many pixels a side: the cursor bag takes each bank's sprite
// nearest to this size at kCursorBpp bits and shrinks a larger one to it.
constexpr int32_t kCursorSide = 16;
// The colour depth the cursor bag prefers: a full-colour sprite over a reduced one.
constexpr int16_t kCursorBpp = 24;

}  // namespace tvx::plugin
