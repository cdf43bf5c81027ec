// Test-only mesh node with vertex frames: four vertices at rest (i, 0, 0) and a hand-filled store
// of three frames, frame f holding (i, f + 1, 0), or only the frames a frame-number table names.
#pragma once

#include <cstdint>
#include <vector>

class CTvx_MovableMesh;
class SWmeshnode;
class SWvertexanim;
class SWworld;

namespace tvxtest {

struct VertexMesh {
    CTvx_MovableMesh* engine;
    SWmeshnode* mesh;
    SWvertexanim* store;
};

// Under the world's root; with `numbers`, the store holds only those frames, in that order.
VertexMesh vertex_mesh(SWworld& world, const char* name, const std::vector<int32_t>& numbers = {});

}  // namespace tvxtest
