// Test-only mesh set-up.
#include "support/scene/MeshFixture.h"

#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "render/mesh/MeshProcessor.h"
#include "scene/materials/Material.h"
#include "support/scene/SceneRecords.h"

namespace tvxtest {

// Sets up a world root with materials and meshes, feeds payloads to a container's Load, and reads
// triangles back for checking. A material gets its id and render method before it is entered in
// the root, both as a material and in the id index. load_mesh goes through load_record, and
// triangle_vertices through triangle_entries.
CTvx_Material* MeshWorld::material(int32_t id, uint32_t render_method) {
    auto* m = new CTvx_Material;
    m->SetMaterialID(uint32_t(id));
    m->SetRenderMethod(render_method);
    root.AddMaterial(m);
    root.AddMaterialIndex(m);
    return m;
}

CTvx_Mesh* MeshWorld::mesh(bool default_processor, CTvx_MeshProcessor* processor) {
    // `processor` is ignored when the default is asked for; otherwise a null one is passed on as
    // it is.
    auto* m = default_processor ? new CTvx_Mesh : new CTvx_Mesh(processor);
    root.AddNode(m);
    return m;
}

CTvx_MeshProcessor* processor_of(const CTvx_Mesh& mesh) {
    return dynamic_cast<CTvx_MeshProcessor*>(mesh.GetMeshProcessor());
}

bool load_record(CTvx_Container& c, std::span<const uint8_t> payload, std::string_view version, uint32_t missing) {
    ByteWriter w;
    // The size is written in front of the payload. A 16-byte payload with `missing` 4 claims 20
    // bytes, so the record runs past the end of the buffer.
    w.u32(uint32_t(payload.size()) + missing).raw(payload);
    CTvx_FileBuffer buffer;
    buffer.Write(w.bytes().data(), int32_t(w.size()));
    // The outer reader carries the version and must have it before the record is opened on top of
    // it.
    CTvx_HunkFile reader(&buffer, false);
    reader.SetVersion(version_code(version));
    CTvx_HunkFile record(&reader);
    return c.Load(&record);
}

bool load_mesh(CTvx_Mesh& mesh, std::span<const uint8_t> payload, std::string_view version) {
    return load_record(mesh, payload, version);
}

std::vector<int32_t> triangle_vertices(const CTvx_Mesh& mesh, int32_t t) {
    return triangle_entries(mesh, mesh.GetTriangles()[t], CTvx_Mesh::kIdxVert);
}

std::vector<int32_t> triangle_entries(const CTvx_Mesh& mesh, const CTvx_Triangle& t, int first) {
    return {mesh.GetIndex(t, first), mesh.GetIndex(t, first + 1), mesh.GetIndex(t, first + 2)};
}

const CTvx_Triangle* triangle_numbered(const CTvx_Mesh& mesh, uint32_t n) {
    // Searches by the stored number, because a triangle's position in the array need not match it.
    for (int32_t t = 0; t < mesh.GetNumTriangles(); ++t)
        if (mesh.GetTriangles()[t].index == n) return &mesh.GetTriangles()[t];
    return nullptr;
}

}  // namespace tvxtest
