// Test-only scene bound to a real world, whose container link gives every movable engine node
// attached to its engine tree its scene-graph twin, and a small loaded scene: a dummy parent "rig" at (5, 0, 0) holding two movable meshes
// of known vertices, "left" and "right", and a top-level camera "cam", each read from its record
// through the loaders' own binding path.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "world/core/World.h"

#include <array>
#include <cstdint>

class CTvx_Container;
class CTvx_Dummy;
class CTvx_MovableMesh;
class CTvx_OriginalCamera;
class SWcameranode;
class SWmovable;

namespace tvxtest {

// The identity with translation (x, y, z), as stored in records.
constexpr Matrix16 translation16(float x, float y, float z) {
    return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

// The body of a one-triangle mesh of the layout below 501: "NODE" (name, matrix) and "MRAW".
Bytes triangle_mesh_body(const char* name, const Matrix16& m, const std::array<std::array<float, 3>, 3>& verts);

// A generation-"0300" record at the parent index, stored without compression.
Record plain_record(uint32_t tag, int32_t parent, Bytes payload);
// The records of a small scene in the layout of version 500: dummy "rig" (index 1) at (5, 0, 0),
// the movable mesh "left" (index 2, of kLeftVerts) under it at (0, 0, 2), the camera "cam"
// (index 3) at (0, 0, -10) and the bone "bone" (index 4) under the rig at (0, 1, 0), with node
// ids 1 to 4.
void add_scene_records(RecordList& list);

// The twin a node got from the world (null when it has none).
SWnode* world_twin_of(CTvx_Container* node);

struct WorldTwinScene {
    // Vertices of the two meshes, one triangle each.
    static constexpr std::array<std::array<float, 3>, 3> kLeftVerts = {{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}};
    static constexpr std::array<std::array<float, 3>, 3> kRightVerts = {{{1, 1, 1}, {3, 1, 1}, {1, 3, 1}}};

    SWworld world;
    CTvx_Dummy* rig = nullptr;             // id 1, T(5, 0, 0), top level
    CTvx_MovableMesh* left = nullptr;      // id 2, T(0, 0, 2), under rig
    CTvx_MovableMesh* right = nullptr;     // id 3, T(0, 3, 0), under rig
    CTvx_OriginalCamera* camera = nullptr; // id 4, T(0, 0, -10), top level
    SWmovable* rig_node = nullptr;
    SWmovable* left_node = nullptr;
    SWmovable* right_node = nullptr;
    SWcameranode* camera_node = nullptr;
    // Whether every record loaded.
    bool loaded = false;

    WorldTwinScene();
};

}  // namespace tvxtest
