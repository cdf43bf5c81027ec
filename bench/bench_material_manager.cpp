// Cost of registering a world's materials: one mesh of 500,000 triangles over 200 materials, as
// the end of a load builds the register. Must stay linear in the triangles (one lookup per run of
// equal materials, since a mesh keeps its triangles grouped by material).
#include "scene/mesh/GenericPolygon.h"
#include "scene/materials/Material.h"
#include "scene/materials/MaterialManager.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <new>
#include <vector>

namespace {

void BM_MaterialManagerBuild(benchmark::State& state) {
    const auto triangles = int32_t(state.range(0));
    constexpr int32_t kMaterials = 200;
    CTvx_Object world;
    std::vector<CTvx_Material*> materials;
    for (int32_t i = 0; i < kMaterials; ++i) {
        auto* m = new CTvx_Material();
        m->SetMaterialID(uint32_t(i));
        world.AddMaterial(m);
        materials.push_back(m);
    }
    auto* mesh = new CTvx_MovableMesh();
    const CTvx_Vector v[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(v, 3);
    int32_t ids[3] = {0, 1, 2};
    // The polygons are built in place (they cannot be copied), grouped by material as a loaded
    // mesh keeps them.
    auto storage = std::make_unique<unsigned char[]>(size_t(triangles) * sizeof(CTvx_GenericPolygon));
    auto* polys = reinterpret_cast<CTvx_GenericPolygon*>(storage.get());
    for (int32_t i = 0; i < triangles; ++i)
        new (&polys[i]) CTvx_GenericPolygon(3, false, ids, nullptr, 0, materials[size_t(int64_t(i) * kMaterials / triangles)], false);
    mesh->SetPolys(polys, triangles);
    for (int32_t i = 0; i < triangles; ++i) polys[i].~CTvx_GenericPolygon();
    world.AddNode(mesh);
    for (auto _ : state) {
        CTvx_MaterialManager manager(&world);
        manager.Build(mesh);
        benchmark::DoNotOptimize(manager.GetFirst());
    }
    state.SetItemsProcessed(state.iterations() * triangles);
}

}  // namespace

BENCHMARK(BM_MaterialManagerBuild)->ArgName("triangles")->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
