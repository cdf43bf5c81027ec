// Test-only writer of the records of twin-bound nodes: movable meshes ("MMES") in both layouts
// with their codec sub-records, skins and morph targets, dummies ("DMMY"), bones ("BNEY") and
// cameras ("CMRA") in both layouts. Raw overrides write broken counts and sizes. It never calls
// product code.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/MeshRecords.h"
#include "support/scene/SceneRecords.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tvxtest {

// The 8-byte movable record: node id, keyframe count.
Bytes movable_record(int32_t id, int32_t keyframes);

// "MMES" below 501: the movable record, then the mesh body, directly in the record.
Bytes mmes_old_payload(int32_t id, int32_t keyframes, std::span<const uint8_t> mesh_body);
// From 501 on: the sub-records as given, then "END " unless `end_tag` is false.
Bytes mmes_payload(std::span<const Bytes> sub_records, bool end_tag = true);
// The codec sub-records of a mesh.
Bytes umes(int32_t id, int32_t keyframes, std::span<const uint8_t> mesh_body);
Bytes imes(int32_t id, int32_t keyframes, std::span<const uint8_t> mesh_body);
Bytes cmes(int32_t id, int32_t keyframes, std::span<const uint8_t> node, int32_t cloner_id);

// One vertex of a skin of kind 0, 2 or 3: (bone, weight) pairs; of kind 1: the bone alone.
struct SkinVertex {
    std::vector<std::pair<int32_t, float>> entries{};
    int32_t bone = -1;                   // kind 1 only
    std::optional<int32_t> entry_count{};  // written instead of entries.size() (kinds 0, 2, 3)
};
// "SKIN": kind, vertex count (vertices.size() unless given), the entries by kind (none for
// kind 4 and above).
Bytes skin(uint8_t kind, std::span<const SkinVertex> vertices, std::optional<int32_t> count = std::nullopt);

struct MorphVertexFields {
    int32_t index;
    float x, y, z;
};
// "MMMP": id, name (a string of `version`), count (vertices.size() unless given), the vertices.
Bytes mmmp(int32_t id, std::string_view name, std::span<const MorphVertexFields> vertices,
           std::optional<int32_t> count = std::nullopt, std::string_view version = "0300");
// "MMMS": the sub-records as given, then "END " unless `end_tag` is false.
Bytes mmms(std::span<const Bytes> sub_records, bool end_tag = true);

// "DMMY" and "BNEY": "NODE" and "MMOV" when given, then "END ".
Bytes movable_node_payload(std::optional<Bytes> node, std::optional<Bytes> mmov, bool end_tag = true);

// "CMRA" up to 500: the movable record, the name (a string of `version`), the 16 matrix values.
Bytes cmra_old_payload(int32_t id, int32_t keyframes, std::string_view name, const Matrix16& matrix,
                       std::string_view version = "0500");
// From 501 on: "NODE", "MMOV" and "CFOV" when given, extra sub-records, then "END ".
Bytes cmra_payload(std::optional<Bytes> node, std::optional<Bytes> mmov, std::optional<float> fov,
                   std::span<const Bytes> extra = {}, bool end_tag = true);

}  // namespace tvxtest
