// Test-only stand-in for the compressed geometry decoder: while one is alive, every mesh hands
// its compressed streams to it; it records what it was handed and answers the face sets the
// test prepared.
#pragma once

#include "geomdecode/VCIFSList.h"
#include "scene/mesh/Mesh.h"
#include "support/scene/MeshRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tvxtest {

// One face set to hand out. Absent texture coordinates make no texture-coordinate node.
struct CannedFaceSet {
    std::vector<Vec3> coords;
    std::vector<int32_t> coord_index;
    std::optional<std::vector<Vec2>> tex_coords;
    std::vector<int32_t> tex_coord_index;
};

class FakeGeometryDecoder {
public:
    FakeGeometryDecoder();
    ~FakeGeometryDecoder();
    FakeGeometryDecoder(const FakeGeometryDecoder&) = delete;
    FakeGeometryDecoder& operator=(const FakeGeometryDecoder&) = delete;

    // What to answer: the result code, and on 0 these face sets.
    int32_t result = 0;
    std::vector<CannedFaceSet> face_sets;

    // What the last call was handed, per slot of the input list: whether a stream was there,
    // its length and its content id.
    struct Slot {
        bool present = false;
        uint32_t length = 0;
        uint32_t content_id = 0;
    };
    std::array<Slot, VCIFSListCompressed::kSlots> seen{};
    int calls = 0;

private:
    static int32_t decode(VCIFSListCompressed& in, VCIFSList& out);
    static FakeGeometryDecoder* current_;
    CTvx_Mesh::GeometryDecoder previous_;
};

}  // namespace tvxtest
