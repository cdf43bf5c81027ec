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

namespace tvx::anim {

// Keys, samples or frames of one coded motion record (key count, sample count, frame count):
// over nine hours at 30 frames per second. A record asking for more is refused.
constexpr int64_t kMaxMotionFrames = int64_t(1) << 20;

// Frame numbers one key-info record may hold: no motion a coded record fills holds more keys.
constexpr int64_t kMaxKeyInfoNumbers = kMaxMotionFrames;
// Runs one key-info record may hold: each run of an honest record places at least one key, so
// no motion needs more; the rest of a record is read past in bulk, not run by run.
constexpr int64_t kMaxKeyInfoRuns = kMaxKeyInfoNumbers;

// Bytes of one motion record's deflate block: the largest record (six channels of
// kMaxMotionFrames floats, 24 MB inflated) never needs more, even stored.
constexpr int64_t kMaxZippedMotionBytes = int64_t(32) << 20;

}  // namespace tvx::anim
