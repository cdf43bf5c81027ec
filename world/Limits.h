// Caps on counts that world records and scene-graph walks take from hostile world files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::world {

// Member ids of one named selection: far beyond any authored selection, and small enough that a
// reader that keeps yielding (a stream without a size) cannot make one record loop for long.
constexpr int32_t kMaxSelectionMembers = 1 << 20;

// Bytes of a URL, a base URL or a relative URL: far beyond any real link, and it bounds the
// path normalisation, whose cost grows with the square of the path's length.
constexpr size_t kMaxUrlLength = 8192;

}  // namespace tvx::world
