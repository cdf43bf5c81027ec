// Test-only hostile worlds of the scene: files of a few kilobytes to a megabyte whose pictures,
// sprites, meshes, group records and particle systems would take the viewer hundreds of megabytes
// or minutes, and honest worlds of the same shapes that stay small.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/HostileWorlds.h"

#include <cstdint>
#include <vector>

namespace tvxtest {

// `count` tooltips, each with a CI32 picture of side x side texels, all transparent black; the
// interactivity record is stored RLE8 over LZ, so the file stays small whatever the side.
Bytes tooltip_world(int count, uint32_t side);
// One sprite bank of `count` colour sprites, sprite k of side x (side - k) (so that no two have
// the same size) filled with colour (k, k, k); record stored RLE8 over LZ.
Bytes sprite_bank_world(int count, int32_t side);
// `count` meshes, each of `quads` quads whose corners all name vertex 0 (every triangle
// degenerate); the mesh records' own compression keeps them small.
Bytes degenerate_mesh_world(int count, int32_t quads);
// `count` meshes at every size cap of a mesh record: the most polygons, all quads whose corners
// name vertex 0 and coordinate 0 (every triangle degenerate), the most vertices and texture
// coordinates, all zero; the mesh records' own compression keeps them small.
Bytes caps_mesh_world(int count);
// The camera "cam" at (0, 0, 10) looking down -z at one mesh of `quads` quads of one constant
// material, all over the same four vertices, the square of half side `half` at z = 0 facing the
// camera: with the default half side every quad covers the whole window and reaches past it, so
// each is clipped and every pixel drawn `quads` x 2 times.
Bytes overdraw_mesh_world(int32_t quads, float half = 50.0f);
// One mesh of `quads` quads, each over the same four vertices (0, 1, 2, 3) of a unit square.
Bytes four_vertex_mesh_world(int32_t quads);
// One mesh of `quads` quads round the hub vertex 0: quad k is (0, 1 + 2k, 2 + 2k, 1 + 2(k + 1)),
// ring vertex 1 + 2k on a circle of radius 1 at height `ring_height`, outer vertex 2 + 2k on one
// of radius 2 at height 0, the ring closed (the last quad ends on vertex 1). With `smooth`, every
// edge of every quad is smooth; otherwise only the diagonals the split makes are.
Bytes hub_mesh_world(int32_t quads, bool smooth = false, float ring_height = 0.1f);
// The scene's group record ("OBJ "), then `count` empty group records, all its children, named
// g0, g1, ...
Bytes group_world(int count);
// `count` particle systems that emit as many particles as they may, each under the scene group.
Bytes particle_world(int count, float birth_rate = 1.0e9f, float ttl = 1.0e6f);

// The worlds of the scene rows of the hostile-load report (the `textures` field unused).
std::vector<HostileFixture> hostile_scene_fixtures();

}  // namespace tvxtest
