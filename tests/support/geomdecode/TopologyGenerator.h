// A constrained random generator of connectivity command lists. It runs its own model of the
// decoder's active list (ADD and SINK commands, the cut-off passes, the first triangle of each
// part), fixes each vertex's degree when the model decides the vertex is full, and keeps only
// choices that leave a closed manifold with at most one dummy beside any vertex. From a random
// partition of the triangles into polygons it derives the triangle classes and the hint bits in
// the order the decoder asks for them.
#pragma once

#include "support/geomdecode/GeomStreams.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tvxtest {

struct GeneratedMesh {
    TopoComponent component;
    std::vector<std::vector<int32_t>> rings;  // by slot, as the decoder must rebuild them
    std::vector<bool> dummy;                  // by slot
    int32_t real_count = 0;
    // Triangles in the decoder's numbering, as slot triples (v, ring k, ring k + 1).
    std::vector<std::array<int32_t, 3>> triangles;
    // The chosen polygons, each its boundary in the triangles' winding from its lowest slot.
    std::vector<std::vector<int32_t>> polygons;
};

struct GeneratorOptions {
    int32_t vertices = 100;      // grows parts until this many vertices, then closes
    double full_chance = 0.3;    // chance that a vertex the model may fill is filled
    double sink_chance = 0.05;   // chance that a new vertex is a dummy
    double merge_chance = 0.5;   // chance that two polygons sharing an edge are merged
};

// Nullopt when the seed's choices could not close the mesh within bounds (try another seed).
std::optional<GeneratedMesh> generate_mesh(uint32_t seed, const GeneratorOptions& options);

}  // namespace tvxtest
