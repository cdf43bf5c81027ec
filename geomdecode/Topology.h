// The connectivity stream: per component the valence commands, the vertex graph they rebuild
// (rings of neighbours, dummies closing the boundaries), its triangles and corner ids, and the
// polygons rebuilt from the triangle classes and edge hints.
#pragma once

#include "geomdecode/BinaryChunk.h"
#include "geomdecode/DecodeContext.h"
#include "geomdecode/Limits.h"

#include <cstdint>

namespace tvx::geomdecode {
// Command kinds after expansion.
constexpr uint8_t kCmdAdd = 1;
constexpr uint8_t kCmdSink = 2;
constexpr uint8_t kCmdBranch = 3;
constexpr uint8_t kCmdBind = 4;
// Vertex kinds.
constexpr uint8_t kVertexInterior = 1;
constexpr uint8_t kVertexBoundary = 2;  // has a dummy neighbour
constexpr uint8_t kVertexDummy = 3;
// Edge flags: a polygon edge, a diagonal (or an edge to a dummy); 128 and above are undecided.
constexpr uint8_t kEdgeDiagonal = 0;
constexpr uint8_t kEdgePolygon = 1;
constexpr uint8_t kEdgeUndecided = 255;
// Triangle classes: how many of a triangle's edges are polygon edges.
constexpr uint8_t kClassOneEdge = 1;
constexpr uint8_t kClassTwoEdges = 2;
constexpr uint8_t kClassAlone = 3;
}  // namespace tvx::geomdecode

// One command as the stream holds it: an ADD with its repeat count, a SINK, a BRANCH with its
// offset or a BIND with its list index and offset.
struct packedNodeType {
    uint8_t kind = 0;
    bool repeated = false;  // an odd ADD value: a repeat count follows
    uint32_t repeat = 1;
    int64_t degree = 0;
    uint32_t offset = 0;
    uint32_t listIndex = 0;
    uint32_t bindOffset = 0;
};

// What the stream holds for one component.
struct TopologyRecord {
    tvx::geomdecode::GeomVector<packedNodeType> commands;
    uint32_t vertexCount = 0;  // ADD repeat counts plus SINKs
    tvx::geomdecode::GeomVector<uint8_t> classes;  // one per triangle
    tvx::geomdecode::GeomVector<uint8_t> hints;
    tvx::geomdecode::GeomVector<int32_t> copies;  // pairs (copy, original) of creation indices
};

// One vertex of the graph. Its ring, corner ids and edge flags are `degree` entries from `ring`
// in the graph's pools; ring indices are taken modulo the degree. Its slot is its place in the
// graph's records. Every stage reads records at random, so a record holds only what they read
// (16 bytes, four to a cache line); what few vertices have (a copy's original, a hub's
// neighbour index) is kept beside the records, in the graph.
struct vertexType {
    int32_t positionIndex = -1;
    int32_t degree = 0;
    uint32_t ring = 0;
    uint8_t kind = tvx::geomdecode::kVertexInterior;
    uint8_t state = 1;
};

// The vertex graph of one component. Real vertices take the slots from 0 in creation order (slot
// = order), so they are the first `realCount` records; dummies follow from the back.
struct TMeshGraphRecord {
    tvx::geomdecode::GeomVector<vertexType> records;
    tvx::geomdecode::GeomVector<int32_t> ring;       // neighbour slots, -1 while empty
    tvx::geomdecode::GeomVector<int32_t> cornerIds;  // per ring slot, -1 until set
    tvx::geomdecode::GeomVector<uint8_t> edgeFlags;  // per ring slot
    tvx::geomdecode::GeomVector<int64_t> neighbours;  // (neighbour << 32 | ring slot), sorted per hub
    // Per record, once the rings are complete and only where the graph has a hub: the start of
    // a hub's sorted neighbour index in `neighbours`, -1 for any other vertex. Ring slots are
    // capped far below 2^31.
    tvx::geomdecode::GeomVector<int32_t> hubStarts;
    // Per real vertex, only where the component has copies: the vertex it copies, or -1.
    tvx::geomdecode::GeomVector<int32_t> copies;
    // Per ring slot: the slot of the neighbour's ring that holds this vertex (slot_of from the
    // other end), -1 where it holds none. Every stage walks across edges, so each edge's far
    // slot is found once, when the rings are complete.
    tvx::geomdecode::GeomVector<int32_t> mates;
    bool distinctRings = false;  // no ring holds a vertex twice
    // The interior edges every index stream flags, found by the first stream that needs them,
    // numbered from 0 in the order their bits come. Per ring position: 2e where it is the slot
    // of edge e at its lower-order end, 2e + 1 where it is the far one, kNone elsewhere.
    struct InteriorEdges {
        static constexpr uint32_t kNone = UINT32_MAX;
        bool found = false;
        bool broken = false;  // an edge whose far end does not hold it back
        uint32_t count = 0;   // edges
        tvx::geomdecode::GeomVector<uint32_t> codes;
    } interiorEdges;
    // The largest corner id on a real vertex's ring (-1 with none): set where the corner ids are
    // made, else found by the first index stream that needs it (-2 until then); like the
    // interior edges, it is fixed once the connectivity is decoded.
    int64_t largestRealCorner = -2;
    int32_t realCount = 0;
    int32_t positionCount = 0;  // distinct positions after the copies

    // Whether the vertex in a slot is real, from the slot alone: the real vertices are the first
    // `realCount` records (a negative slot is none).
    bool real_slot(int32_t slot) const { return uint32_t(slot) < uint32_t(realCount); }
    // The slot of a record of this graph.
    int32_t slot_of_record(const vertexType& v) const { return int32_t(&v - records.data()); }
    // The vertex a real vertex copies, or -1.
    int32_t copy_of(int32_t slot) const { return copies.empty() ? -1 : copies[size_t(slot)]; }
    int32_t neighbour(const vertexType& v, int64_t k) const { return ring[v.ring + wrap(v, k)]; }
    int32_t& corner(const vertexType& v, int64_t k) { return cornerIds[v.ring + wrap(v, k)]; }
    uint8_t& flag(const vertexType& v, int64_t k) { return edgeFlags[v.ring + wrap(v, k)]; }
    static uint32_t wrap(const vertexType& v, int64_t k) {
        const int64_t d = v.degree;
        // Walks step at most one turn either side of the ring: those need no division.
        if (d > 0) {
            if (k >= 0 && k < d) return uint32_t(k);
            if (k < 0 && k >= -d) return uint32_t(k + d);
            if (k >= d && k < 2 * d) return uint32_t(k - d);
        }
        const int64_t m = k % d;
        return uint32_t(m < 0 ? m + d : m);
    }
    // The first slot of v's ring that holds w, or -1.
    int32_t slot_of(const vertexType& v, int32_t w) const {
        if (!hubStarts.empty() && v.degree > tvx::geomdecode::kLinearRingSearch) return hub_slot_of(v, w);
        const int32_t* r = ring.data() + v.ring;
        for (int32_t k = 0; k < v.degree; ++k)
            if (r[k] == w) return k;
        return -1;
    }
    int32_t hub_slot_of(const vertexType& v, int32_t w) const;
    // slot_of(neighbour k of v, v).
    int32_t mate(const vertexType& v, int64_t k) const {
        const uint32_t at = v.ring + wrap(v, k);
        return mates.empty() ? slot_of(records[size_t(ring[at])], slot_of_record(v)) : mates[at];
    }
    // slot_of(v, w), trying slot `guess` (taken round the ring) first: where no ring holds a
    // vertex twice, a slot that holds w is the first that does.
    int32_t slot_near(const vertexType& v, int32_t w, int64_t guess) const {
        if (distinctRings && v.degree > 0) {
            const uint32_t k = wrap(v, guess);
            if (ring[v.ring + k] == w) return int32_t(k);
        }
        return slot_of(v, w);
    }
};

// The result of one component: its triangles as position-index triples and its polygon corner
// list (corner ids, -1 after each polygon).
struct TMeshTopologyType {
    int32_t triangleCount = 0;
    tvx::geomdecode::GeomVector<int32_t> triangles;
    tvx::geomdecode::GeomVector<int32_t> polygons;
};

// Decodes a whole connectivity stream: one topology and one vertex graph per component.
// `recordBudget` is the most vertex records the decode may allocate over all components. On
// failure (the context says 4 or 5) both outputs are left empty.
bool binaryDecodeTMeshTopologyArray(tvx::geomdecode::DecodeContext& ctx, BinaryChunk& chunk, uint32_t recordBudget,
                                    tvx::geomdecode::GeomVector<TMeshTopologyType>& topologies,
                                    tvx::geomdecode::GeomVector<TMeshGraphRecord>& graphs);

// The stages, in the order the whole decode runs them.
bool decompressTopology(tvx::geomdecode::DecodeContext& ctx, BinaryChunk& chunk, uint32_t recordBudget,
                        tvx::geomdecode::GeomVector<TopologyRecord>& records);
bool decodeTopology(tvx::geomdecode::DecodeContext& ctx, const TopologyRecord& record, TMeshGraphRecord& graph);
bool decodeCopyGroups(tvx::geomdecode::DecodeContext& ctx, const TopologyRecord& record, TMeshGraphRecord& graph);
// The triangles and, in the same walk, the corner id of every ring slot (-1 where none).
bool buildTMeshTopology(tvx::geomdecode::DecodeContext& ctx, TMeshGraphRecord& graph, TMeshTopologyType& topology);
// Polygon reconstruction: decides every edge flag, then walks the polygons.
bool decodeEdgeFlagHint(tvx::geomdecode::DecodeContext& ctx, const TopologyRecord& record, TMeshGraphRecord& graph);
bool buildTMeshFacetBinding(tvx::geomdecode::DecodeContext& ctx, TMeshGraphRecord& graph, TMeshTopologyType& topology);
