// Writing vertex positions into a mesh node's engine mesh, as the vertex-level animations do: the
// mesh re-initialised first when it waits for it, its box only ever widened, and its normals
// rebuilt once the positions are in.
#pragma once

#include "fileformat/math/Vector.h"

#include <cstdint>

class CTvx_BoundBox;
class CTvx_Mesh;
class SWmeshnode;

namespace tvx::anim {

class MeshWriter {
public:
    // Ready when the node has an engine mesh with a position array. A movable mesh marked for
    // re-initialisation that is not initialised is initialised (and unmarked) first.
    explicit MeshWriter(SWmeshnode* node);
    MeshWriter(const MeshWriter&) = delete;
    MeshWriter& operator=(const MeshWriter&) = delete;

    bool ready() const { return verts_ != nullptr; }
    // Positions of the engine mesh.
    int32_t count() const { return count_; }
    const CTvx_Vector& get(int32_t i) const { return verts_[i]; }
    // Sets position i (below count()) without touching the box.
    void place(int32_t i, const CTvx_Vector& p) { verts_[i] = p; }
    // Sets position i (below count()) and widens a valid box around it.
    void set(int32_t i, const CTvx_Vector& p);
    // The box's corners when it grew, and the normals.
    void finish();

private:
    CTvx_Mesh* mesh_ = nullptr;
    CTvx_Vector* verts_ = nullptr;
    int32_t count_ = 0;
    CTvx_BoundBox* box_ = nullptr;
    bool grown_ = false;
};

}  // namespace tvx::anim
