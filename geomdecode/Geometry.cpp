// The positions stream: which positions are predicted follows from the connectivity alone, so
// the entry kinds are set by a first prediction pass before the block is read; a second pass
// decodes prediction + residual, and the quantised integers are mapped into the bounding cube.
#include "geomdecode/Attributes.h"

#include "geomdecode/HuffmanBlocks.h"
#include "geomdecode/Limits.h"

#include <cmath>

using tvx::geom::DecodeContext;
using tvx::geom::GeomVector;

double geometry_divisor(uint32_t bits) {
    const double full = std::ldexp(1.0, int(bits));
    return bits < 10 ? full - 1.0 : full - std::ldexp(1.0, int(bits) - 10);
}

namespace {

constexpr uint8_t kNotDecoded = 1;
constexpr uint8_t kDecoded = 2;

}  // namespace

// The real vertices take the first slots in creation order, and the pass decodes them in that
// order: when vertex `v` has its turn, the decoded real vertices are exactly the slots below its
// own. One compare of the slot answers, without reading the neighbour's record.
bool predictGeometry(const TMeshGraphRecord& graph, const vertexType& v, const float* positions,
                     int32_t prediction[3]) {
    const uint32_t decodedBelow = uint32_t(&v - graph.records.data());
    const auto usable = [&](int32_t n) { return uint32_t(n) < decodedBelow; };
    const int32_t* r = graph.ring.data() + v.ring;
    const int32_t d = v.degree;
    if (!positions) {
        // Only whether there is a prediction: any decoded neighbour gives one (a usable pair has
        // one), unless a usable pair finds its ring inconsistent, which refuses it outright.
        bool any = false;
        for (int32_t j = 0; j < d; ++j) {
            const int32_t s = r[j], p = r[j + 1 < d ? j + 1 : 0];
            if (!usable(s)) continue;
            any = true;
            if (!usable(p)) continue;
            if (graph.slot_near(graph.records[size_t(p)], s, int64_t(graph.mate(v, j + 1)) + 1) < 0) return false;
        }
        return any;
    }
    double sum[3] = {0, 0, 0};
    int32_t count = 0;
    const auto at = [&](const vertexType& w) { return positions + size_t(w.positionIndex) * 3; };
    for (int32_t j = 0; j < d; ++j) {
        const int32_t si = r[j], pi = r[j + 1 < d ? j + 1 : 0];
        if (!usable(si) || !usable(pi)) continue;
        const vertexType& p = graph.records[size_t(pi)];
        // s follows v on p's ring in a consistent graph.
        const int32_t k = graph.slot_near(p, si, int64_t(graph.mate(v, j + 1)) + 1);
        if (k < 0) return false;  // an inconsistent ring: no prediction at all
        const int32_t oi = graph.ring[p.ring + uint32_t(k + 1 < p.degree ? k + 1 : 0)];
        if (!usable(oi)) continue;
        const float* const ps = at(graph.records[size_t(si)]);
        const float* const pp = at(p);
        const float* const po = at(graph.records[size_t(oi)]);
        for (int a = 0; a < 3; ++a) {
            const float candidate = pp[a] + ps[a] - po[a];
            sum[a] += double(candidate);
        }
        ++count;
    }
    if (count == 0) {
        for (int32_t j = 0; j < d; ++j) {
            if (!usable(r[j])) continue;
            const float* const pn = at(graph.records[size_t(r[j])]);
            for (int a = 0; a < 3; ++a) sum[a] += double(pn[a]);
            ++count;
        }
        if (count == 0) return false;
    }
    for (int a = 0; a < 3; ++a) prediction[a] = tvx::geom::round_mean(sum[a] / count);
    return true;
}

namespace {

// The prediction pass: calls visit(v, predicted, prediction) for every real vertex that is not
// a copy, in creation order, with decoded marks kept as the decoder keeps them.
template <class Visit>
bool prediction_pass(TMeshGraphRecord& graph, const float* positions, Visit&& visit) {
    for (vertexType& v : graph.records) v.state = kNotDecoded;
    for (int32_t i = 0; i < graph.realCount; ++i) {
        vertexType& v = graph.records[size_t(i)];
        if (v.copyOf < 0) {
            int32_t prediction[3] = {0, 0, 0};
            const bool predicted = predictGeometry(graph, v, positions, prediction);
            if (!visit(v, predicted, prediction)) return false;
        }
        v.state = kDecoded;
    }
    return true;
}

// What the stream holds for one component.
struct GeometryRecord {
    uint32_t bits = 0;
    GeomVector<uint8_t> predicted;  // per distinct position
};

}  // namespace

bool binaryDecodeTMeshGeometryArray(DecodeContext& ctx, BinaryChunk& chunk, GeomVector<TMeshGraphRecord>& graphs,
                                    GeomVector<TMeshGeometryType>& quantised,
                                    GeomVector<TMeshGeometryType>& positions) {
    BinaryStrReadRec in;
    // The positions are required: a stream that is not in this format, or holds other
    // components, cannot give them.
    if (chunk.used == 0 || !openBinInFile(in, chunk, nullptr, nullptr, nullptr)) return ctx.fail_stream();
    const uint32_t n = readBits(in, 16);
    if (n != graphs.size()) return ctx.fail_stream();
    float origin[3];
    for (float& o : origin) o = readFloat32(in);
    const float range = readFloat32(in);
    if (!std::isfinite(range) || !std::isfinite(origin[0]) || !std::isfinite(origin[1]) ||
        !std::isfinite(origin[2]))
        return ctx.fail_stream();

    GeomVector<GeometryRecord> records(n);
    uint64_t entries = 0;
    for (uint32_t c = 0; c < n; ++c) {
        records[c].bits = readBits(in, 5);
        if (records[c].bits == 0) return ctx.fail_stream();
        entries += uint64_t(graphs[c].positionCount) * 3;
    }
    if (entries > tvx::geom::kMaxBlockEntries) return ctx.fail_stream();

    // The kinds, from the connectivity alone.
    GeomVector<HuffmanDataType> block(entries);
    size_t at = 0;
    for (uint32_t c = 0; c < n; ++c) {
        const uint8_t width = uint8_t(records[c].bits);
        prediction_pass(graphs[c], nullptr, [&](const vertexType&, bool predicted, const int32_t*) {
            for (int a = 0; a < 3; ++a)
                block[at++] = predicted ? HuffmanDataType{0, tvx::geom::kEntryCoded, 0}
                                        : HuffmanDataType{0, tvx::geom::kEntryRaw, width};
            return true;
        });
    }
    if (!decompress_by_huffman(ctx, in, uint32_t(entries), block.data())) return false;

    quantised.resize(n);
    positions.resize(n);
    at = 0;
    for (uint32_t c = 0; c < n; ++c) {
        TMeshGraphRecord& g = graphs[c];
        TMeshGeometryType& q = quantised[c];
        q.count = g.positionCount;
        q.values.assign(size_t(g.positionCount) * 3, 0.0f);
        int32_t next = 0;
        const bool ok = prediction_pass(g, q.values.data(), [&](const vertexType& v, bool predicted,
                                                                const int32_t* prediction) {
            // The j-th distinct position is position index j: its residual is entry j.
            if (v.positionIndex != next++) return false;
            float* out = q.values.data() + size_t(v.positionIndex) * 3;
            for (int a = 0; a < 3; ++a) {
                const int32_t r = block[at++].value;
                out[a] = float(predicted ? tvx::geom::wrap_add(prediction[a], r) : r);
            }
            return true;
        });
        if (!ok) return ctx.fail_stream();

        // One origin and range serve all components.
        const double d = geometry_divisor(records[c].bits);
        TMeshGeometryType& f = positions[c];
        f.count = q.count;
        f.values.resize(q.values.size());
        for (size_t i = 0; i < q.values.size(); ++i)
            f.values[i] = float(double(q.values[i]) / d * double(range) + double(origin[i % 3]));
    }
    return true;
}
