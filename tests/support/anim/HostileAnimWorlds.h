// Test-only hostile worlds of the animation and Java readers: files of a few dozen bytes to under a
// megabyte whose key frames, vertex tables and class images claim sizes that would take the viewer
// gigabytes, and the honest worlds of the same shape that they are measured against.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/HostileWorlds.h"

#include <cstdint>
#include <vector>

namespace tvxtest {

// The id and name of the one movable mesh node of the motion worlds.
constexpr int32_t kHostileMotionNode = 2;
inline constexpr const char* kHostileMotionNodeName = "tri";

// A world of version "0500" (animation version 4000) holding the mesh node, then a motion block
// of `motions` "KSUN" records named "m0", "m1", ... for that node, each of `keys` keys over an
// empty deflate block (every sample 0): 27 bytes a record.
Bytes keyframe_world(int motions, int32_t keys);

// A world whose motion block, stored RLE8 then LZ, holds one "KSTI" record of `runs` runs of
// length 0 after a motion of 4 keys: a few bytes of file per hundred thousand runs.
Bytes keyinfo_runs_world(int64_t runs);

// A world whose interactivity block, LZ-compressed, holds one Java class "A" whose size word
// claims `claimed` bytes, followed by `present` bytes of image (the LZ data then ends unless
// the claim is honest).
Bytes java_class_world(uint32_t claimed, uint32_t present);

// A world whose vertex expression block, LZ-compressed, holds one "VSUC" record for a mesh "m" of
// `tracks` tracks of one frame, followed by `present` track words; the data then ends.
Bytes vertex_table_world(int32_t tracks, int32_t present);
// The same with one "VSWV" record of one track of one frame whose deflate length claims
// `claimed` bytes, followed by `present` bytes; the data then ends.
Bytes vertex_deflate_world(uint32_t claimed, uint32_t present);

// The worlds of the table's animation and Java rows, each with the file size the report gives.
std::vector<HostileFixture> hostile_anim_fixtures();

}  // namespace tvxtest
