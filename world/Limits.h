// Caps on counts that world records and scene-graph walks take from hostile world files.
#pragma once

#include <cstdint>

namespace tvx::world {

// Member ids of one named selection: far beyond any authored selection, and small enough that a
// reader that keeps yielding (a stream without a size) cannot make one record loop for long.
constexpr int32_t kMaxSelectionMembers = 1 << 20;

}  // namespace tvx::world
