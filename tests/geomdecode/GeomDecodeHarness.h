// Runs the connectivity decoder over a stream made by the test writers and offers a view of the
// vertex graph (rings, kinds, corner ids) in plain vectors.
#pragma once

#include "geomdecode/BinaryChunk.h"
#include "geomdecode/Limits.h"
#include "geomdecode/Topology.h"
#include "support/geomdecode/GeomStreams.h"

#include <string>
#include <vector>

namespace geomtest {

// Holds the outcome of one decode by value, so a test can examine it after the decoder's context
// and input chunk are gone.
struct Decoded {
    int32_t result = 0;
    tvx::geomdecode::GeomVector<TMeshTopologyType> topologies;
    tvx::geomdecode::GeomVector<TMeshGraphRecord> graphs;
    uint64_t bytes = 0;  // allocated by the decode, counted through the allocation hook
    std::string stage;   // the stage running when the decode ended
};

// A fail_after of k lets k allocations through and fails the next one; the default of -1 is for
// ordinary decodes. The hook is armed before the context exists, so the copy of the input is
// counted too.
inline Decoded decode_stream(const tvxtest::Bytes& stream, uint32_t budget = tvx::geomdecode::kMaxVertexRecords,
                             int64_t fail_after = -1) {
    Decoded d;
    tvx::geomdecode::reset_allocation_hook(fail_after);
    {
        tvx::geomdecode::DecodeContext ctx;
        BinaryChunk chunk;
        // Copying the stream can itself run out of memory, so it goes through guarded, which turns
        // that into a result on the context. The decoder is then skipped.
        if (ctx.guarded([&] { return appendToChunk(chunk, stream.data(), uint32_t(stream.size())); }))
            binaryDecodeTMeshTopologyArray(ctx, chunk, budget, d.topologies, d.graphs);
        // The result and stage live in the context, so they are copied out before the block ends.
        d.result = ctx.result();
        d.stage = ctx.stage();
    }
    // The count is taken before the reset, which also disarms the hook so that the test's own
    // later work cannot be made to fail.
    d.bytes = tvx::geomdecode::allocation_hook().bytes;
    tvx::geomdecode::reset_allocation_hook();
    return d;
}

inline Decoded decode_components(const std::vector<tvxtest::TopoComponent>& components,
                                 uint32_t budget = tvx::geomdecode::kMaxVertexRecords) {
    tvxtest::TopoStream s;
    s.components = components;
    return decode_stream(tvxtest::connectivity_stream(s), budget);
}

// Lists the neighbours in stored order, from 0 to degree - 1, so a vertex of degree 0 gives an
// empty vector. The slot must be a valid index into the records.
inline std::vector<int32_t> ring(const TMeshGraphRecord& g, int32_t slot) {
    const vertexType& v = g.records[size_t(slot)];
    std::vector<int32_t> r;
    for (int32_t k = 0; k < v.degree; ++k) r.push_back(g.neighbour(v, k));
    return r;
}

inline std::vector<int32_t> corners(TMeshGraphRecord& g, int32_t slot) {
    const vertexType& v = g.records[size_t(slot)];
    std::vector<int32_t> r;
    for (int32_t k = 0; k < v.degree; ++k) r.push_back(g.corner(v, k));
    return r;
}

inline std::vector<int32_t> flags(TMeshGraphRecord& g, int32_t slot) {
    const vertexType& v = g.records[size_t(slot)];
    std::vector<int32_t> r;
    for (int32_t k = 0; k < v.degree; ++k) r.push_back(g.flag(v, k));
    return r;
}

// Copies a range of integers into a std::vector, so that decoder vectors can be compared with
// literal lists.
template <class V>
std::vector<int32_t> as_vector(const V& v) {
    return std::vector<int32_t>(v.begin(), v.end());
}

}  // namespace geomtest
