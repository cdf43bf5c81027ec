// Small meshes for renderer tests, built through the mesh's own setters: positions, texture
// coordinates and polygons in, triangulated, with normals, box and world matrix ready to draw.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"
#include "fileformat/math/Vector2D.h"
#include "scene/mesh/Mesh.h"

class CTvx_Material;

namespace tvxtest {

struct MeshPolygon {
    std::vector<int32_t> vertices;
    std::vector<int32_t> uvs;  // empty: the polygon carries no texture-coordinate ids
    CTvx_Material* material = nullptr;
    uint32_t edges = 0;        // smooth-edge bits of the outline
};

// A mesh with the processor of the engine root, its polygons triangulated, its box made from its
// vertices, placed by `world` (its local matrix under an identity parent) and initialised.
std::unique_ptr<CTvx_Mesh> make_mesh(const std::vector<CTvx_Vector>& positions, const std::vector<CTvx_Vector2D>& uvs,
                                     const std::vector<MeshPolygon>& polygons,
                                     const CTvx_Matrix& world = CTvx_Matrix());

// Unit-sized helpers. The corners of a quad run top-left, top-right, bottom-right, bottom-left as
// seen from the side its face normal points to.
// A square of side `size` centred on (cx, cy, z), facing +z.
std::vector<CTvx_Vector> quad_facing_z(float cx, float cy, float z, float size);
// A cube of side 1 centred on the origin: 8 corners and 6 outward-facing quads.
std::vector<CTvx_Vector> cube_corners();
std::vector<MeshPolygon> cube_faces(CTvx_Material* material);

}  // namespace tvxtest
