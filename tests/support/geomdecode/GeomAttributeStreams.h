// Test-only encoders of the streams that follow the connectivity: positions, colours, normals,
// texture coordinates, index streams and flags. Each runs its own model of the format's
// predictors over the values already encoded (written from the format's rules; it never calls
// the decoder) and writes residual = value - prediction with the entry kinds the decoder
// expects.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/geomdecode/GeomStreams.h"
#include "support/geomdecode/TopologyGenerator.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tvxtest {

// The vertex graph of one component as the encoders see it: rings by slot (real vertices first,
// in creation order), which slots are dummies, and which real vertices copy an earlier one.
struct MeshModel {
    std::vector<std::vector<int32_t>> rings;
    std::vector<bool> dummy;
    int32_t real_count = 0;
    std::vector<int32_t> copy_of;  // by real slot, -1 for none

    // Derived by finish(): position index per real slot, distinct positions, the corner id of
    // every (slot, ring index) (-1 without triangle) and the triangles as slot triples.
    std::vector<int32_t> position;
    int32_t position_count = 0;
    std::vector<std::vector<int32_t>> corner;
    std::vector<std::array<int32_t, 3>> triangles;

    void finish();
    int32_t ring(int32_t v, int64_t k) const;
    int32_t slot_of(int32_t v, int32_t w) const;  // -1 when w is not in v's ring
    bool real(int32_t v) const { return !dummy[size_t(v)]; }
    bool boundary(int32_t v) const;
};
MeshModel model_of(const GeneratedMesh& mesh);
// The graph of the tetrahedron fixture, worked out by hand: A (C, D, B), B (A, D, C), C (B, D, A),
// D (C, B, A).
MeshModel tetrahedron_model();

using Int3 = std::array<int32_t, 3>;
using Int2 = std::array<int32_t, 2>;

// ---- positions ----
struct PositionsComponent {
    std::vector<Int3> values;  // quantised, by position index
    uint32_t bits = 10;
};
struct PositionsStream {
    std::vector<PositionsComponent> components;
    float origin[3] = {0, 0, 0};
    float range = 1;
    std::optional<uint32_t> component_count;
};
// The predictor's prediction for a real vertex given the decoded marks, or nullopt.
std::optional<Int3> model_predict_position(const MeshModel& m, const std::vector<uint8_t>& decoded,
                                           const std::vector<Int3>& values, int32_t v);
Bytes positions_stream(const std::vector<MeshModel>& models, const PositionsStream& s);

// ---- index streams ----
// The decoder's order of an attribute's values: per position (empty) or per property, with the
// decoded property of every corner id and the first sector (vertex, first ring slot, slots) of
// each property in property order.
struct AttributeLayout {
    std::vector<int32_t> corner_property;
    std::vector<std::array<int32_t, 3>> first_sector;
    bool per_property() const { return !first_sector.empty(); }
};
// Per component, a chosen id (0 or more) per corner id; corners that share an id share a value.
// Empty: no binding for the component. The encoder derives X, Y, S and C from the ids and answers
// the layouts the decoder will rebuild (its property numbers are the ids renumbered in order of
// first appearance along the sectors).
struct IndexStreamResult {
    Bytes bytes;
    std::vector<AttributeLayout> layouts;
};
IndexStreamResult index_stream(const std::vector<MeshModel>& models,
                               const std::vector<std::vector<int32_t>>& corner_ids, uint8_t content_id);

// ---- colours ----
struct ColorComponent {
    std::vector<Int3> values;  // quantised Y I Q, per position or per property
    uint32_t bits[3] = {8, 8, 8};
    AttributeLayout layout;
    std::optional<uint32_t> count;  // value count as written
};
Bytes colors_stream(const std::vector<MeshModel>& models, const std::vector<ColorComponent>& components);

// ---- texture coordinates ----
struct TexCoordComponent {
    std::vector<Int2> values;
    uint32_t bits = 8;
    float origin[2] = {0, 0};
    float range = 1;
    AttributeLayout layout;
    std::optional<uint32_t> count, predicted;
};
Bytes texcoords_stream(const std::vector<MeshModel>& models, const std::vector<TexCoordComponent>& components);

// ---- normals ----
struct NormalComponent {
    std::vector<std::array<float, 3>> normals;  // wanted normals, per position or per property
    uint32_t bits = 6;
    AttributeLayout layout;
    std::optional<uint32_t> count;
    std::vector<int64_t> forced_indices;  // written instead of the nearest points when given
};
// `quantised` gives each component's quantised positions (by position index).
Bytes normals_stream(const std::vector<MeshModel>& models, const std::vector<std::vector<Int3>>& quantised,
                     const std::vector<NormalComponent>& components);
// The sphere of `bits` bits as a full list of points (double precision), from the rules.
std::vector<std::array<double, 3>> model_sphere(uint32_t bits);

// ---- flags ----
struct FaceFlags {
    bool flag1 = true, flag2 = true, flag3 = true;
    uint8_t angle = 0;
};
Bytes flags_stream(const std::vector<FaceFlags>& sets, std::optional<uint32_t> count = std::nullopt);

}  // namespace tvxtest
