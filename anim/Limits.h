// Limits of the animation layer on work that world files and the clock can make it do.
#pragma once

#include <cstdint>

namespace tvx::anim {

// Wraps of one time step that still call the wrap hook and the update each. An ordinary step
// wraps once or twice; a long pause or a tiny duration from a record could ask for millions, so
// all but this many are folded arithmetically and any step costs a bounded time.
constexpr int32_t kMaxHookedWraps = 16;

}  // namespace tvx::anim
