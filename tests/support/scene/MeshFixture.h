// Test-only set-up for meshes: a world root with materials of known ids, meshes linked under
// its node group, and loading a mesh payload as the loader hands it over (a sized record of a
// file of the given version).
#pragma once

#include "scene/mesh/Mesh.h"
#include "scene/Object.h"
#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class CTvx_Material;
class CTvx_MeshProcessor;

namespace tvxtest {

struct MeshWorld {
    CTvx_Object root;

    // A material entered in the root's id table under `id` (ids must ascend), with the given
    // render method.
    CTvx_Material* material(int32_t id, uint32_t render_method = 4);
    // A new mesh linked into the tree; `processor` as the mesh constructor takes it, or the
    // engine root's when `default_processor` is true.
    CTvx_Mesh* mesh(bool default_processor = true, CTvx_MeshProcessor* processor = nullptr);
};

// The mesh's drawer as the engine's mesh processor (null for none or another kind).
CTvx_MeshProcessor* processor_of(const CTvx_Mesh& mesh);

// Reads `payload` into the container as one sized record of a reader of `version`; answers Load.
// With `missing` above 0 the record claims that many bytes more than the file still has: a
// truncated file, whose reader fails at the source.
bool load_record(CTvx_Container& c, std::span<const uint8_t> payload, std::string_view version, uint32_t missing = 0);
// The same for a mesh.
bool load_mesh(CTvx_Mesh& mesh, std::span<const uint8_t> payload, std::string_view version);

// The vertex ids of triangle t (corners 0, 1, 2).
std::vector<int32_t> triangle_vertices(const CTvx_Mesh& mesh, int32_t t);

// Three entries of a triangle of the mesh from `first` on (CTvx_Mesh::kIdxVert, kIdxNormal or
// kIdxUV).
std::vector<int32_t> triangle_entries(const CTvx_Mesh& mesh, const CTvx_Triangle& t, int first);

// The triangle record whose place in the index data is n (the n-th triangle made, whatever the
// sorting did), or null.
const CTvx_Triangle* triangle_numbered(const CTvx_Mesh& mesh, uint32_t n);

}  // namespace tvxtest
