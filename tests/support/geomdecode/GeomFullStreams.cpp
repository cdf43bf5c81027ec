// Full stream sets for generated meshes, made with the test encoders.
#include "support/geomdecode/GeomFullStreams.h"

#include <cmath>
#include <random>

namespace tvxtest {

// Corner ids run three to a triangle, so corner 7 is the second corner of triangle 2. The slot
// found there is mapped to its position index, which several slots may share.
int32_t FullStreams::position_of(int32_t corner) const {
    return model.position[size_t(model.triangles[size_t(corner / 3)][size_t(corner % 3)])];
}

int32_t FullStreams::value_of(const AttributeLayout& layout, int32_t corner) const {
    return layout.per_property() ? layout.corner_property[size_t(corner)] : position_of(corner);
}

// Answers nullopt when no mesh could be generated. Otherwise connectivity and positions are always
// written, while the options decide on the other streams; a slot that is not written stays unset.
std::optional<FullStreams> full_streams(uint32_t seed, const FullStreamOptions& o) {
    std::optional<GeneratedMesh> mesh = generate_mesh(seed, o.mesh);
    if (!mesh) return std::nullopt;
    FullStreams f;
    f.mesh = std::move(*mesh);
    f.model = model_of(f.mesh);
    const MeshModel& m = f.model;
    // One generator serves positions, colours, texture coordinates and normals in that order, so
    // switching an attribute off changes the values drawn for those after it.
    std::mt19937 rng(seed * 7919u + 1);
    const auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };

    TopoStream topo;
    topo.components = {f.mesh.component};
    f.slots[1] = connectivity_stream(topo);
    f.positions.resize(size_t(m.position_count));
    for (Int3& p : f.positions) p = {uniform(0, 1023), uniform(0, 1023), uniform(0, 1023)};
    f.positions_header.components = {{f.positions, 10}};
    f.positions_header.origin[0] = -1, f.positions_header.origin[1] = 0.5f, f.positions_header.origin[2] = 2;
    f.positions_header.range = 4;
    f.slots[0] = positions_stream({m}, f.positions_header);

    // Chosen ids per corner: colours share one value between pairs of positions; normals and
    // texture coordinates split the corners of a vertex by the parity of their triangles.
    const size_t corners = m.triangles.size() * 3;
    std::vector<int32_t> colorIds(corners), normalIds(corners), texIds(corners);
    for (size_t c = 0; c < corners; ++c) {
        const int32_t p = m.position[size_t(m.triangles[c / 3][c % 3])];
        // Positions 4 and 5 both get colour id 2.
        colorIds[c] = p / 2;
        // Position 3 gets normal id 6 in even triangles and 7 in odd ones.
        normalIds[c] = 2 * p + int32_t((c / 3) % 2);
        // The texture split depends on whether the triangle number is a multiple of 3: position 2
        // gets id 7 in triangles 0, 3, 6 and id 6 elsewhere.
        texIds[c] = 3 * p + int32_t((c / 3) % 3 == 0);
    }
    // Has to run before an attribute's values are drawn, because count_of takes their number from
    // the layout. The empty layout of the unindexed case means one value per position.
    const auto layout_for = [&](bool indexed, const std::vector<int32_t>& ids, uint8_t id, size_t slot) {
        if (!indexed) return AttributeLayout{};
        IndexStreamResult r = index_stream({m}, {ids}, id);
        f.slots[slot] = r.bytes;
        return r.layouts[0];
    };
    const auto count_of = [&](const AttributeLayout& l) {
        return l.per_property() ? l.first_sector.size() : size_t(m.position_count);
    };
    if (o.colors) {
        f.colors.layout = layout_for(o.indexed_colors, colorIds, 4, 3);
        // These widths bound the draws below: 8, 6 and 7 bits allow at most 255, 63 and 127.
        f.colors.bits[0] = 8, f.colors.bits[1] = 6, f.colors.bits[2] = 7;
        for (size_t i = 0; i < count_of(f.colors.layout); ++i)
            f.colors.values.push_back({uniform(0, 255), uniform(0, 63), uniform(0, 127)});
        f.slots[2] = colors_stream({m}, {f.colors});
    }
    if (o.texcoords) {
        f.texcoords.layout = layout_for(o.indexed_texcoords, texIds, 6, 5);
        f.texcoords.bits = 9;
        f.texcoords.origin[0] = 0.25f, f.texcoords.origin[1] = -0.5f;
        f.texcoords.range = 3;
        for (size_t i = 0; i < count_of(f.texcoords.layout); ++i)
            f.texcoords.values.push_back({uniform(0, 500), uniform(0, 500)});
        f.slots[4] = texcoords_stream({m}, {f.texcoords});
    }
    if (o.normals) {
        f.normals.layout = layout_for(o.indexed_normals, normalIds, 8, 7);
        f.normals.bits = 6;
        std::normal_distribution<float> g;
        for (size_t i = 0; i < count_of(f.normals.layout); ++i) {
            std::array<float, 3> n{g(rng), g(rng), g(rng)};
            // A vector too short to normalise reliably is replaced by the z axis, so the division
            // never meets a length near zero.
            const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (l < 1e-3f) n = {0, 0, 1};
            else for (float& x : n) x /= l;
            f.normals.normals.push_back(n);
        }
        f.slots[6] = normals_stream({m}, {f.positions}, {f.normals});
    }
    if (o.flags) f.slots[8] = flags_stream({{true, false, true, 77}});
    return f;
}

}  // namespace tvxtest
