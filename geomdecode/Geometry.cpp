// The positions stream: which positions are predicted follows from the connectivity alone, so
// the entry kinds are set by a first prediction pass before the block is read; a second pass
// decodes prediction + residual, and the quantised integers are mapped into the bounding cube.
#include "geomdecode/Attributes.h"

#include "geomdecode/HuffmanBlocks.h"
#include "geomdecode/Limits.h"

#include <cmath>

using tvx::geomdecode::DecodeContext;
using tvx::geomdecode::DoublePair;
using tvx::geomdecode::GeomVector;

double geometry_divisor(uint32_t bits) {
    const double full = std::ldexp(1.0, int(bits));
    return bits < 10 ? full - 1.0 : full - std::ldexp(1.0, int(bits) - 10);
}

namespace {

constexpr uint8_t kNotDecoded = 1;
constexpr uint8_t kDecoded = 2;

// The real vertices take the first slots in creation order, and the passes decode them in that
// order: when vertex `v` has its turn, the decoded real vertices are exactly the slots below its
// own. One compare of the slot answers, without reading the neighbour's record.
uint32_t decoded_below(const TMeshGraphRecord& graph, const vertexType& v) {
    return uint32_t(&v - graph.records.data());
}

// Whether v gets a prediction, from the connectivity alone, noting in far[j] (v's ring slot j)
// the far vertex o of each usable pair (s = ring j, p = ring j + 1) whose o is decoded too, else
// -1: the positions pass then takes its candidates without searching p's ring again. Any decoded
// neighbour gives a prediction (a usable pair has one), unless a usable pair finds its ring
// inconsistent, which refuses it outright; far is complete only when v is predicted.
bool find_prediction(const TMeshGraphRecord& graph, const vertexType& v, int32_t* far) {
    const uint32_t below = decoded_below(graph, v);
    const auto usable = [&](int32_t n) { return uint32_t(n) < below; };
    const int32_t* r = graph.ring.data() + v.ring;
    const int32_t d = v.degree;
    bool any = false;
    for (int32_t j = 0; j < d; ++j) {
        far[j] = -1;
        const int32_t si = r[j], pi = r[j + 1 < d ? j + 1 : 0];
        if (!usable(si)) continue;
        any = true;
        if (!usable(pi)) continue;
        const vertexType& p = graph.records[size_t(pi)];
        // s follows v on p's ring in a consistent graph.
        const int32_t k = graph.slot_near(p, si, int64_t(graph.mate(v, j + 1)) + 1);
        if (k < 0) return false;  // an inconsistent ring: no prediction at all
        const int32_t oi = graph.ring[p.ring + uint32_t(k + 1 < p.degree ? k + 1 : 0)];
        if (usable(oi)) far[j] = oi;
    }
    return any;
}

// The prediction of a predicted v from the far vertices find_prediction noted: the mean of the
// parallelograms p + s - o, else of the decoded neighbours. `index` gives a slot's position index.
template <class Index>
void predict_position(const TMeshGraphRecord& graph, const vertexType& v, const int32_t* far, const float* positions,
                      Index&& index, int32_t prediction[3]) {
    const uint32_t below = decoded_below(graph, v);
    const int32_t* r = graph.ring.data() + v.ring;
    const int32_t d = v.degree;
    const auto at = [&](int32_t slot) { return positions + size_t(index(slot)) * 3; };
    // Three named sums rather than an array, which the compiler kept in memory: each add then
    // waited on the store of the one before.
    double sum0 = 0, sum1 = 0, sum2 = 0;
    int32_t count = 0;
    for (int32_t j = 0; j < d; ++j) {
        if (far[j] < 0) continue;
        const float* const ps = at(r[j]);
        const float* const pp = at(r[j + 1 < d ? j + 1 : 0]);
        const float* const po = at(far[j]);
        // Each candidate coordinate in single precision, summed in double.
        sum0 += double(pp[0] + ps[0] - po[0]);
        sum1 += double(pp[1] + ps[1] - po[1]);
        sum2 += double(pp[2] + ps[2] - po[2]);
        ++count;
    }
    if (count == 0) {
        for (int32_t j = 0; j < d; ++j) {
            if (uint32_t(r[j]) >= below) continue;
            const float* const pn = at(r[j]);
            sum0 += double(pn[0]);
            sum1 += double(pn[1]);
            sum2 += double(pn[2]);
            ++count;
        }
    }
    // A predicted vertex has a decoded neighbour, so count is not 0.
    prediction[0] = tvx::geomdecode::round_mean(sum0 / count);
    prediction[1] = tvx::geomdecode::round_mean(sum1 / count);
    prediction[2] = tvx::geomdecode::round_mean(sum2 / count);
}

// The prediction pass: calls visit(v) for every real vertex that is not a copy, in creation
// order, with decoded marks kept as the decoder keeps them.
template <class Visit>
bool prediction_pass(TMeshGraphRecord& graph, Visit&& visit) {
    for (vertexType& v : graph.records) v.state = kNotDecoded;
    for (int32_t i = 0; i < graph.realCount; ++i) {
        vertexType& v = graph.records[size_t(i)];
        if (graph.copy_of(i) < 0 && !visit(v)) return false;
        v.state = kDecoded;
    }
    return true;
}

// What the stream holds for one component.
struct GeometryRecord {
    uint32_t bits = 0;
    size_t far = 0;  // its first entry of the far vertices, one per ring slot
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
    size_t slots = 0;
    for (uint32_t c = 0; c < n; ++c) {
        records[c].bits = readBits(in, 5);
        if (records[c].bits == 0) return ctx.fail_stream();
        entries += uint64_t(graphs[c].positionCount) * 3;
        records[c].far = slots;
        slots += graphs[c].ring.size();
    }
    if (entries > tvx::geomdecode::kMaxBlockEntries) return ctx.fail_stream();

    // The kinds, from the connectivity alone.
    GeomVector<HuffmanDataType> block(entries);
    GeomVector<int32_t> far(slots);
    size_t at = 0;
    for (uint32_t c = 0; c < n; ++c) {
        const uint8_t width = uint8_t(records[c].bits);
        int32_t* const componentFar = far.data() + records[c].far;
        prediction_pass(graphs[c], [&](const vertexType& v) {
            const bool predicted = find_prediction(graphs[c], v, componentFar + v.ring);
            for (int a = 0; a < 3; ++a)
                block[at++] = predicted ? HuffmanDataType{0, tvx::geomdecode::kEntryCoded, 0}
                                        : HuffmanDataType{0, tvx::geomdecode::kEntryRaw, width};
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
        // Without copies every real vertex's position index is its slot, and the predictions
        // need no record to find a position.
        bool identity = true;
        for (int32_t i = 0; i < g.realCount && identity; ++i) identity = g.records[size_t(i)].positionIndex == i;
        const int32_t* const componentFar = far.data() + records[c].far;
        int32_t next = 0;
        const auto visit = [&](const vertexType& v, auto&& index) {
            // The j-th distinct position is position index j: its residual is entry j.
            if (v.positionIndex != next++) return false;
            float* out = q.values.data() + size_t(v.positionIndex) * 3;
            // The block's kinds are those the first pass set: coded where predicted.
            if (block[at].kind == tvx::geomdecode::kEntryCoded) {
                int32_t prediction[3];
                predict_position(g, v, componentFar + v.ring, q.values.data(), index, prediction);
                for (int a = 0; a < 3; ++a) out[a] = float(tvx::geomdecode::wrap_add(prediction[a], block[at++].value));
            } else {
                for (int a = 0; a < 3; ++a) out[a] = float(block[at++].value);
            }
            return true;
        };
        const bool ok = identity ? prediction_pass(g, [&](const vertexType& v) {
                                       return visit(v, [](int32_t slot) { return slot; });
                                   })
                                 : prediction_pass(g, [&](const vertexType& v) {
                                       return visit(v, [&](int32_t slot) { return g.records[size_t(slot)].positionIndex; });
                                   });
        if (!ok) return ctx.fail_stream();

        // One origin and range serve all components.
        const double d = geometry_divisor(records[c].bits);
        TMeshGeometryType& f = positions[c];
        f.count = q.count;
        f.values.resize(q.values.size());
        // x and y of a position at once: each lane is the same double arithmetic as one alone.
        const DoublePair d2 = {d, d}, range2 = {double(range), double(range)};
        const DoublePair origin2 = {double(origin[0]), double(origin[1])};
        for (size_t i = 0; i + 2 < q.values.size(); i += 3) {
            const DoublePair xy = {double(q.values[i]), double(q.values[i + 1])};
            const DoublePair mapped = xy / d2 * range2 + origin2;
            f.values[i] = float(mapped[0]);
            f.values[i + 1] = float(mapped[1]);
            f.values[i + 2] = float(double(q.values[i + 2]) / d * double(range) + double(origin[2]));
        }
    }
    return true;
}
