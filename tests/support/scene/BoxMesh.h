// Test-only generation-3 mesh record of a box: 12 triangles whose corners run clockwise as seen
// from outside, so that the mesh's face normals point outwards.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/MeshRecords.h"

#include <cstdint>
#include <string_view>

namespace tvxtest {

struct BoxMeshFields {
    const char* name = "box";
    Vec3 centre{0, 0, 0};
    Vec3 half{0.5f, 0.5f, 0.5f};  // half the side along each axis
    uint32_t material = 0;        // every triangle's material id
    std::string_view version = "0300";  // of the node record's name
    // True: each face spans the texture once; false: every corner takes the texture's centre.
    bool face_uvs = false;
};

// "NODE" (identity matrix), "MRAW" with texture coordinates, "MMAT", "END ".
Bytes box_mesh_record(const BoxMeshFields& box);

}  // namespace tvxtest
