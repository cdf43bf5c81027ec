// Test-only box mesh record.
#include "support/scene/BoxMesh.h"

#include <array>
#include <vector>

namespace tvxtest {

// Builds the box from eight corners and six faces, each split into two triangles, and packs the
// result into node, geometry and material hunks of one mesh record. A corner's index holds its
// signs as bits: 1 for +x, 2 for +y, 4 for +z, so 5 is (+x, -y, +z). Vertex creation and the face
// loop both depend on that numbering.
Bytes box_mesh_record(const BoxMeshFields& box) {
    MrawFields raw;
    raw.has_uv = 1;
    for (int i = 0; i < 8; ++i)
        raw.verts.push_back({box.centre[0] + ((i & 1) ? box.half[0] : -box.half[0]),
                             box.centre[1] + ((i & 2) ? box.half[1] : -box.half[1]),
                             box.centre[2] + ((i & 4) ? box.half[2] : -box.half[2])});
    if (box.face_uvs)
        raw.uvs = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    else
        raw.uvs = {{0.5f, 0.5f}};
    // Vertex of a sign triple (-1 or 1 per axis).
    auto vertex = [](int x, int y, int z) { return (x > 0 ? 1 : 0) | (y > 0 ? 2 : 0) | (z > 0 ? 4 : 0); };
    // Per face: outward axis n and tangents u, v with u x v = n; clockwise from outside is
    // (-u-v), (-u+v), (+u+v), (+u-v).
    const std::array<std::array<int, 3>, 3> axis = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    struct Face {
        int n, sign, u, v;
    };
    // Opposite faces swap u and v, which flips u x v along with the sign and keeps the winding
    // clockwise from outside.
    const Face faces[] = {{0, 1, 1, 2}, {0, -1, 2, 1}, {1, 1, 2, 0}, {1, -1, 0, 2}, {2, 1, 0, 1}, {2, -1, 1, 0}};
    for (const Face& f : faces) {
        int corners[4];
        const int su[4] = {-1, -1, 1, 1}, sv[4] = {-1, 1, 1, -1};
        for (int k = 0; k < 4; ++k) {
            int s[3];
            // For the +x face, the corner signs (1,-1,-1), (1,-1,1), (1,1,1), (1,1,-1) give
            // vertices 1, 5, 7, 3.
            for (int a = 0; a < 3; ++a) s[a] = f.sign * axis[f.n][a] + su[k] * axis[f.u][a] + sv[k] * axis[f.v][a];
            corners[k] = vertex(s[0], s[1], s[2]);
        }
        // Both triangles fan out from the first corner: 1, 5, 7 and then 1, 7, 3 on the +x face.
        for (const int tri : {0, 1}) {
            raw.corner_counts.push_back(3);
            raw.vertex_ids.insert(raw.vertex_ids.end(), {corners[0], corners[1 + tri], corners[2 + tri]});
            if (box.face_uvs)
                raw.uv_ids.insert(raw.uv_ids.end(), {0, 1 + tri, 2 + tri});
            else
                raw.uv_ids.insert(raw.uv_ids.end(), {0, 0, 0});
        }
    }
    const Bytes hunks[] = {hunk("NODE", node_record(box.name, kIdentity16, 0, box.version)),
                           hunk("MRAW", mraw_payload(raw)),
                           hunk("MMAT", mmat_payload(std::vector<uint32_t>(12, box.material)))};
    return mesh3_record(0, hunks);
}

}  // namespace tvxtest
