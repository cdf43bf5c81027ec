// Test-only mesh node with vertex frames: four vertices at rest (i, 0, 0) and a hand-filled store
// of three frames, frame f holding (i, f + 1, 0), or only the frames a frame-number table names.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CTvx_MovableMesh;
class CTvx_Vector;
class SWmeshnode;
class SWvertexanim;
class SWworld;

namespace tvxtest {

struct VertexMesh {
    CTvx_MovableMesh* engine;
    SWmeshnode* mesh;
    SWvertexanim* store;
};

// A mesh node under the world's root whose engine mesh rests at `rest`, without vertex frames.
SWmeshnode* mesh_node(SWworld& world, const char* name, std::span<const CTvx_Vector> rest);

// Under the world's root; with `numbers`, the store holds only those frames, in that order.
VertexMesh vertex_mesh(SWworld& world, const char* name, const std::vector<int32_t>& numbers = {});

}  // namespace tvxtest
