// Test meshes built through the mesh's setters.
#include "support/scene/MeshFixtures.h"

#include <algorithm>

#include "scene/mesh/GenericPolygon.h"

namespace tvxtest {

// Builds meshes in code, with helpers that supply the corners and faces of a quad or a cube.
// make_mesh hands copied vertices and coordinates to the mesh, chains the polygons into a list for
// SetPolygons, then makes the box, places the mesh and initialises it. The ids in cube_faces refer
// to the order of cube_corners, so the two must be used and changed together.
std::unique_ptr<CTvx_Mesh> make_mesh(const std::vector<CTvx_Vector>& positions, const std::vector<CTvx_Vector2D>& uvs,
                                     const std::vector<MeshPolygon>& polygons, const CTvx_Matrix& world) {
    auto mesh = std::make_unique<CTvx_Mesh>();
    // Handed over as a raw array that is not freed here, unlike the polygon list further down.
    auto* v = new CTvx_Vector[positions.size()];
    std::copy(positions.begin(), positions.end(), v);
    mesh->SetVerts(v, int32_t(positions.size()));
    if (!uvs.empty()) {
        auto* t = new CTvx_Vector2D[uvs.size()];
        std::copy(uvs.begin(), uvs.end(), t);
        mesh->SetVertsUV(t, int32_t(uvs.size()));
    }
    CTvx_GenericPolygon* head = nullptr;
    CTvx_GenericPolygon* tail = nullptr;
    for (const MeshPolygon& p : polygons) {
        const bool has_uv = !p.uvs.empty();
        auto* g = new CTvx_GenericPolygon(int32_t(p.vertices.size()), has_uv, p.vertices.data(),
                                          has_uv ? p.uvs.data() : nullptr, p.edges, p.material, true);
        // Appending at the tail keeps the polygons in the caller's order.
        if (tail) tail->next = g;
        else head = g;
        tail = g;
    }
    mesh->SetPolygons(head);
    // The list still belongs to this function after SetPolygons. With no polygons head is null,
    // and deleting null does nothing.
    delete head;
    mesh->CreateBoundBox();
    mesh->SetMatrix(world);
    // Run after SetMatrix, with an identity parent, so that `world` alone places the mesh.
    mesh->TransformRecurse(CTvx_Matrix());
    mesh->Init();
    return mesh;
}

std::vector<CTvx_Vector> quad_facing_z(float cx, float cy, float z, float size) {
    const float h = size / 2;
    return {CTvx_Vector(cx - h, cy + h, z), CTvx_Vector(cx + h, cy + h, z), CTvx_Vector(cx + h, cy - h, z),
            CTvx_Vector(cx - h, cy - h, z)};
}

std::vector<CTvx_Vector> cube_corners() {
    // Bit 0 of the index is x, bit 1 y, bit 2 z: 0 is -0.5, 1 is +0.5.
    std::vector<CTvx_Vector> c;
    // Index 5 has bits 0 and 2 set, which gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        c.emplace_back((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f);
    return c;
}

std::vector<MeshPolygon> cube_faces(CTvx_Material* material) {
    // Each face listed top-left, top-right, bottom-right, bottom-left as seen from outside.
    const std::vector<std::vector<int32_t>> faces = {
        {6, 7, 5, 4},  // +z
        {3, 2, 0, 1},  // -z
        {7, 3, 1, 5},  // +x
        {2, 6, 4, 0},  // -x
        {2, 3, 7, 6},  // +y
        {4, 5, 1, 0},  // -y
    };
    std::vector<MeshPolygon> out;
    // The faces carry no texture-coordinate ids and no smooth edges.
    for (const auto& f : faces) out.push_back(MeshPolygon{f, {}, material, 0});
    return out;
}

}  // namespace tvxtest
