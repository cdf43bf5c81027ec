// Limits of the animation layer on work that world files and the clock can make it do.
#pragma once

#include <cstdint>

namespace tvx::anim {

// Wraps of one time step that still call the wrap hook and the update each. An ordinary step
// wraps once or twice; a long pause or a tiny duration from a record could ask for millions, so
// all but this many are folded arithmetically and any step costs a bounded time.
constexpr int32_t kMaxHookedWraps = 16;

// Frames a vertex animation record may declare: ten minutes at 30 frames a second. A record may
// name a count its data cannot back (no tracks), which would otherwise size the frame table alone.
constexpr int32_t kMaxVertexFrames = 18000;
// Positions one vertex animation may hold over all its frames (96 MB): a record matched to a
// large mesh multiplies the mesh's vertex count by its frame count.
constexpr int64_t kMaxVertexAnimPositions = int64_t(1) << 23;

}  // namespace tvx::anim
