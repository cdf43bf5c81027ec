// The geometry decoder over a generated mesh of about 100,000 triangles, reported as triangles
// per second: connectivity and polygons alone (their share of the whole), and the whole decode
// with every attribute and its index stream.
#include "geomdecode/BinaryChunk.h"
#include "geomdecode/Limits.h"
#include "geomdecode/Topology.h"
#include "geomdecode/VCIFSList.h"
#include "geomdecode/VRNode.h"
#include "support/geomdecode/GeomFullStreams.h"
#include "support/geomdecode/GeomStreams.h"
#include "support/geomdecode/TopologyGenerator.h"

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
        tvx::geomdecode::DecodeContext ctx;
        BinaryChunk chunk;
        tvx::geomdecode::GeomVector<TMeshTopologyType> topologies;
        tvx::geomdecode::GeomVector<TMeshGraphRecord> graphs;
        ctx.guarded([&] { return appendToChunk(chunk, stream.data(), uint32_t(stream.size())); });
        if (!binaryDecodeTMeshTopologyArray(ctx, chunk, tvx::geomdecode::kMaxVertexRecords, topologies, graphs)) {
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

// Positions, connectivity with polygons, colours, normals and texture coordinates each with its
// index stream, and flags.
const tvxtest::FullStreams& full_streams() {
    static std::optional<tvxtest::FullStreams> f;
    if (!f) {
        tvxtest::FullStreamOptions o;
        o.mesh.vertices = 50000;
        o.mesh.full_chance = 0.3;
        o.mesh.sink_chance = 0.002;
        for (uint32_t seed = 1; !f; ++seed) f = tvxtest::full_streams(seed, o);
    }
    return *f;
}

void BM_FullDecode(benchmark::State& state) {
    const tvxtest::FullStreams& f = full_streams();
    VCBitStream streams[VCIFSListCompressed::kSlots];
    VCIFSListCompressed in;
    for (uint32_t i = 0; i < VCIFSListCompressed::kSlots; ++i) {
        if (!f.slots[i]) continue;
        streams[i].set(uint32_t(f.slots[i]->size()), const_cast<uint8_t*>(f.slots[i]->data()));
        in.set(VCIFSField(i), &streams[i]);
    }
    int64_t triangles = 0;
    uint64_t bytes = 0, peak = 0;
    for (auto _ : state) {
        tvx::geomdecode::reset_allocation_hook();
        VCIFSList out;
        if (in.decode(out) != 0) {
            state.SkipWithError("decode failed");
            break;
        }
        bytes = tvx::geomdecode::allocation_hook().bytes;
        peak = tvx::geomdecode::allocation_hook().peak;
        uint32_t count = 0;
        VRIndexedFaceSet** sets = nullptr;
        out.get(count, &sets);
        triangles += int64_t(f.model.triangles.size());
        for (uint32_t i = 0; i < count; ++i) sets[i]->release();
        out.release();
    }
    for (uint32_t i = 0; i < VCIFSListCompressed::kSlots; ++i) in.set(VCIFSField(i), nullptr);
    state.SetItemsProcessed(triangles);
    state.counters["triangles"] = double(f.model.triangles.size());
    // Everything one decode takes through the allocation hook, and the most it holds at once
    // (the face sets it hands out included).
    state.counters["bytes_allocated"] = double(bytes);
    state.counters["peak_bytes"] = double(peak);
}
BENCHMARK(BM_FullDecode)->Unit(benchmark::kMillisecond);

}  // namespace
