// A full set of geometry streams for a generated mesh: connectivity, positions, colours,
// normals and texture coordinates (each per position or through an index stream) and flags,
// with the values they were made from, so that tests can check a decode against them.
#pragma once

#include "support/geomdecode/GeomAttributeStreams.h"

#include <array>
#include <optional>

namespace tvxtest {

struct FullStreamOptions {
    GeneratorOptions mesh;
    bool colors = true, normals = true, texcoords = true, flags = true;
    // Attributes given per property through their index stream (else per position).
    bool indexed_colors = true, indexed_normals = true, indexed_texcoords = true;
};

struct FullStreams {
    // By slot of the input list (positions 0 ... flags 8).
    std::array<std::optional<Bytes>, 10> slots;
    GeneratedMesh mesh;
    MeshModel model;
    std::vector<Int3> positions;  // quantised, by position index
    PositionsStream positions_header;
    ColorComponent colors;
    NormalComponent normals;
    TexCoordComponent texcoords;
    // The value index of corner id c for an attribute: its property, or its position.
    int32_t value_of(const AttributeLayout& layout, int32_t corner) const;
    int32_t position_of(int32_t corner) const;
};

std::optional<FullStreams> full_streams(uint32_t seed, const FullStreamOptions& options);

}  // namespace tvxtest
