// Test-only world for the node and surface natives: a turned parent with a chain of children, a
// camera, a plain dummy, and two meshes that share a material, one of whose materials is textured.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/SceneRecords.h"

#include <array>
#include <cstdint>

namespace tvxtest {

struct NodeWorld {
    // "parent" (dummy, top level): turned a quarter about z and moved to (1, 2, 0):
    // x goes to y, y to -x.
    static constexpr Matrix16 kParent = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1};
    // "child" (dummy) under "parent" at (3, 0, 0); "grandchild" (dummy) under it at (0, 1, 0).
    static constexpr Matrix16 kChild = {1, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static constexpr Matrix16 kGrandchild = {1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    // "plain" (dummy, top level) at (0, 0, 4).
    static constexpr Matrix16 kPlain = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 4, 0, 0, 0, 1};
    // "cam" (camera, top level) at (0, 0, 10).
    static constexpr Matrix16 kCamera = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10, 0, 0, 0, 1};

    // "duo" (mesh, top level, identity): two triangles over these four vertices, the first of
    // material "shared" (id 1), the second of "painted" (id 2), which carries the texture "tex".
    // Its box runs from (-1, -2, -3) to (4, 5, 6).
    static constexpr std::array<std::array<float, 3>, 4> kDuoVerts = {{{-1, 0, 0}, {4, -2, 0}, {0, 5, -3}, {2, 1, 6}}};
    // "solo" (mesh, top level, identity): one triangle of material "shared".
    static constexpr std::array<std::array<float, 3>, 3> kSoloVerts = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};

    // "shared": constant shading, ambient 0.25 x (0.1, 0.2, 0.3), diffuse 0.5 x (0.4, 0.5, 0.6),
    // specular 0.75 x (0.7, 0.8, 0.9), smoothness 8, transparency 0.125, texture opacity 0.25,
    // bump 0.375, reflection 0.5, self illumination 0.625, refraction 0.875, texture "tex2".
    static MaterialFields shared_material();
    // "painted": Gouraud shading, diffuse 1 x (1, 1, 1), texture "tex".
    static MaterialFields painted_material();

    // "tex": 2 x 2 texels, rows top to bottom, 0x00RRGGBB.
    static constexpr std::array<uint32_t, 4> kTexels = {0xC86432u, 0xCD5F32u, 0x0A141Eu, 0xC86432u};
    // "tex2": 2 x 1 texels.
    static constexpr std::array<uint32_t, 2> kTexels2 = {0xC86432u, 0x000000u};
};

// The world file (version "0500") of the scene above.
Bytes node_world();

}  // namespace tvxtest
