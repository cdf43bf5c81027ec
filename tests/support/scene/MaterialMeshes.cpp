// Test-only meshes for the material manager.
#include "support/scene/MaterialMeshes.h"

#include "scene/mesh/GenericPolygon.h"
#include "scene/mesh/MovableMesh.h"

#include <gtest/gtest.h>

#include <new>

namespace tvxtest {

std::unique_ptr<CTvx_MovableMesh> mesh_with(std::initializer_list<CTvx_Material*> materials, const char* name) {
    auto m = std::make_unique<CTvx_MovableMesh>();
    const CTvx_Vector v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->SetVertices(v, 3);
    int32_t ids[3] = {0, 1, 2};
    // SetPolys takes an array of polygons; they are built in place, viewing `ids`.
    constexpr size_t kMax = 4;
    alignas(CTvx_GenericPolygon) unsigned char storage[kMax * sizeof(CTvx_GenericPolygon)];
    auto* polys = reinterpret_cast<CTvx_GenericPolygon*>(storage);
    size_t n = 0;
    for (CTvx_Material* mat : materials)
        if (n < kMax) new (&polys[n++]) CTvx_GenericPolygon(3, false, ids, nullptr, 0, mat, false);
    EXPECT_TRUE(m->SetPolys(polys, int32_t(n)));
    for (size_t i = 0; i < n; ++i) polys[i].~CTvx_GenericPolygon();
    if (name) m->SetName(name);
    return m;
}

}  // namespace tvxtest
