// Connectivity and polygon decoding of the geometry decoder over a generated mesh of about
// 100,000 triangles, reported as triangles per second: the share of the whole compressed-mesh
// decode that the connectivity stream takes.
#include "geomdecode/BinaryChunk.h"
#include "geomdecode/Limits.h"
#include "geomdecode/Topology.h"
#include "support/GeomStreams.h"
#include "support/TopologyGenerator.h"

#include <benchmark/benchmark.h>

namespace {

// About 50,000 vertices: twice as many triangles. `merge` > 0 partitions them into polygons,
// which brings in the classes, the hints and the edge decisions.
const tvxtest::Bytes& mesh_stream(bool polygons) {
    static tvxtest::Bytes streams[2];
    tvxtest::Bytes& s = streams[polygons];
    if (s.empty()) {
        tvxtest::GeneratorOptions o;
        o.vertices = 50000;
        o.full_chance = 0.3;
        o.sink_chance = 0.002;
        o.merge_chance = polygons ? 0.5 : 0.0;
        std::optional<tvxtest::GeneratedMesh> m;
        for (uint32_t seed = 1; !m; ++seed) m = tvxtest::generate_mesh(seed, o);
        tvxtest::TopoStream t;
        t.components = {m->component};
        s = tvxtest::connectivity_stream(t);
    }
    return s;
}

void BM_ConnectivityAndPolygons(benchmark::State& state) {
    const tvxtest::Bytes& stream = mesh_stream(state.range(0) != 0);
    int64_t triangles = 0;
    for (auto _ : state) {
        tvx::geom::DecodeContext ctx;
        BinaryChunk chunk;
        tvx::geom::GeomVector<TMeshTopologyType> topologies;
        tvx::geom::GeomVector<TMeshGraphRecord> graphs;
        ctx.guarded([&] { return appendToChunk(chunk, stream.data(), uint32_t(stream.size())); });
        if (!binaryDecodeTMeshTopologyArray(ctx, chunk, tvx::geom::kMaxVertexRecords, topologies, graphs)) {
            state.SkipWithError("decode failed");
            return;
        }
        triangles += topologies[0].triangleCount;
        benchmark::DoNotOptimize(topologies[0].polygons.data());
    }
    state.SetItemsProcessed(triangles);
    state.counters["triangles"] = double(triangles) / double(state.iterations());
}
BENCHMARK(BM_ConnectivityAndPolygons)->Arg(0)->Arg(1)->ArgName("polygons")->Unit(benchmark::kMillisecond);

}  // namespace
