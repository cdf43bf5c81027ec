// Fuzz target of the connectivity decoder: a whole stream (descriptor and body) through the
// connectivity and polygon stages, with a vertex-record budget of one record per bit of input.
#include "fuzz/support/FuzzTarget.h"

#include "geomdecode/BinaryChunk.h"
#include "geomdecode/Limits.h"
#include "geomdecode/Topology.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > tvx::geomdecode::kMaxChunkBytes) return 0;
    tvx::geomdecode::DecodeContext ctx;
    BinaryChunk chunk;
    tvx::geomdecode::GeomVector<TMeshTopologyType> topologies;
    tvx::geomdecode::GeomVector<TMeshGraphRecord> graphs;
    const uint64_t bits = uint64_t(size) * 8;
    const uint32_t budget = uint32_t(bits < tvx::geomdecode::kMaxVertexRecords ? bits : tvx::geomdecode::kMaxVertexRecords);
    if (ctx.guarded([&] { return appendToChunk(chunk, data, uint32_t(size)); }))
        binaryDecodeTMeshTopologyArray(ctx, chunk, budget, topologies, graphs);
    return 0;
}
