// The texture-coordinate stream: predicted pairs take their residuals from the front of the
// component's pairs, unpredicted ones take raw pairs from the back; the integers are then mapped
// into the component's square.
#include "geomdecode/AttributeWalk.h"

#include "geomdecode/HuffmanBlocks.h"
#include "geomdecode/Limits.h"

#include <cmath>

using tvx::geomdecode::DecodeContext;
using tvx::geomdecode::DoublePair;
using tvx::geomdecode::GeomVector;

double texcoord_divisor(uint32_t bits) {
    const double full = std::ldexp(1.0, int(bits));
    return bits < 8 ? full - 1.0 : full - std::ldexp(1.0, int(bits) - 8);
}

namespace {

struct TexCoordRecord {
    uint32_t count = 0;
    uint32_t predicted = 0;  // p: pairs coded as residuals
    uint32_t bits = 0;
    float origin[2] = {0, 0};
    float range = 0;
    uint64_t first = 0;  // its first pair in the block
};

enum class Prediction { None, Found, Refused };

struct Means {
    double sum[2] = {0, 0};
    int32_t count = 0;
    void add(const int32_t* v) {
        sum[0] += double(v[0]);
        sum[1] += double(v[1]);
        ++count;
    }
    void add(double u, double v) {
        sum[0] += u;
        sum[1] += v;
        ++count;
    }
    bool put(int32_t out[2]) const {
        if (count == 0) return false;
        out[0] = tvx::geomdecode::round_mean(sum[0] / count);
        out[1] = tvx::geomdecode::round_mean(sum[1] / count);
        return true;
    }
};

// predictNonIndexedTexCoord: the parallelogram rule in two dimensions, else the neighbours' mean.
Prediction predict_per_position(const TMeshGraphRecord& g, const int32_t* values, const vertexType& v,
                                int32_t out[2]) {
    const auto at = [&](int32_t slot) { return values + size_t(g.records[size_t(slot)].positionIndex) * 2; };
    Means parallelogram;
    for (int32_t j = 0; j < v.degree; ++j) {
        const int32_t s = g.neighbour(v, j);
        const int32_t p = g.neighbour(v, j + 1);
        if (!tvx::geomdecode::decoded_neighbour(g, s) || !tvx::geomdecode::decoded_neighbour(g, p)) continue;
        const vertexType& pv = g.records[size_t(p)];
        const int32_t k = g.slot_near(pv, s, int64_t(g.mate(v, j + 1)) + 1);
        if (k < 0) return Prediction::Refused;
        const int32_t o = g.neighbour(pv, k + 1);
        if (!tvx::geomdecode::decoded_neighbour(g, o)) continue;
        parallelogram.add(double(at(p)[0]) + double(at(s)[0]) - double(at(o)[0]),
                          double(at(p)[1]) + double(at(s)[1]) - double(at(o)[1]));
    }
    if (parallelogram.put(out)) return Prediction::Found;
    Means neighbours;
    for (int32_t j = 0; j < v.degree; ++j)
        if (tvx::geomdecode::decoded_neighbour(g, g.neighbour(v, j))) neighbours.add(at(g.neighbour(v, j)));
    return neighbours.put(out) ? Prediction::Found : Prediction::None;
}

// predictIndexedTexCoord: the parallelogram across each corner's far edge where both triangles
// carry the same properties on it, else the mean of the decoded properties round the sector.
// `property` is the sector's own property: values go in property order, so the properties decoded
// before it are exactly those below it.
Prediction predict_per_property(const AttributeTarget& t, int32_t property, const int32_t* values,
                                const PropertySectorType& sector, int32_t out[2]) {
    const TMeshGraphRecord& g = *t.graph;
    const TMeshPropBindingType& binding = *t.binding;
    const vertexType& v = g.records[size_t(sector.vertex)];
    // One unsigned compare instead of a load of the property's mark, which would wait on the
    // property's own load: a negative index turns into a value above any.
    const auto known = [&](int32_t p) { return uint32_t(p) < uint32_t(property); };
    const auto value = [&](int32_t p) { return values + size_t(p) * 2; };
    Means parallelogram;
    const int32_t* const corners = g.cornerIds.data();
    const int32_t* const cornerProperty = binding.corners.data();
    const int64_t bound = int64_t(binding.corners.size());
    // The property of corner c, or -1; its corner's triangle mates c + 1 and c + 2 (mod 3).
    const auto prop = [&](int64_t c) { return uint64_t(c) < uint64_t(bound) ? cornerProperty[size_t(c)] : -1; };
    // Most sectors find no parallelogram and fall back on the mean round the sector, which reads
    // the same two properties of each corner's triangle: both means are taken in one walk.
    Means around;
    uint32_t j = TMeshGraphRecord::wrap(v, sector.first);
    const uint32_t d = uint32_t(v.degree);
    for (int32_t k = 0; k < sector.length; ++k, j = j + 1 < d ? j + 1 : 0) {
        const int32_t c = corners[v.ring + j];
        int32_t tc[2];
        tvx::geomdecode::other_corners(c, tc);  // b, then p2
        const int32_t bT = prop(tc[0]);
        const int32_t p2T = prop(tc[1]);
        const bool bKnown = known(bT), p2Known = known(p2T);
        if (bKnown) around.add(value(bT));
        if (p2Known) around.add(value(p2T));

        const uint32_t next = j + 1 < d ? j + 1 : 0;
        const int32_t b = g.ring[v.ring + j];
        const vertexType& p2 = g.records[size_t(g.ring[v.ring + next])];
        const int32_t found = g.slot_near(p2, b, int64_t(g.mates.empty() ? g.mate(v, int64_t(next)) : g.mates[v.ring + next]) + 1);
        if (found < 0) return Prediction::Refused;
        const uint32_t kk = uint32_t(found);
        const uint32_t at = p2.ring + kk;
        const int32_t o = g.ring[p2.ring + (kk + 1 < uint32_t(p2.degree) ? kk + 1 : 0)];
        // The far triangle counts only with both of the edge's properties decoded on this side.
        if (!bKnown || !p2Known || !g.real_slot(o)) continue;  // real vertices take the first slots
        const int32_t c2 = corners[uint32_t(at)];
        if (c < 0 || c2 < 0) continue;
        int32_t t2c[2];
        tvx::geomdecode::other_corners(c2, t2c);  // b, then o
        const int32_t p2T2 = prop(c2);
        const int32_t bT2 = prop(t2c[0]);
        const int32_t oT2 = prop(t2c[1]);
        // Where they equal this side's, they are decoded as well.
        if (bT != bT2 || p2T != p2T2 || !known(oT2)) continue;
        parallelogram.add(double(value(p2T)[0]) + double(value(bT)[0]) - double(value(oT2)[0]),
                          double(value(p2T)[1]) + double(value(bT)[1]) - double(value(oT2)[1]));
    }
    if (parallelogram.put(out)) return Prediction::Found;
    return around.put(out) ? Prediction::Found : Prediction::None;
}

}  // namespace

bool binaryDecodeTMeshTexCoordArray(DecodeContext& ctx, BinaryChunk& chunk,
                                    const GeomVector<AttributeTarget>& targets,
                                    GeomVector<TMeshTexCoordType>& texCoords) {
    texCoords.clear();
    texCoords.resize(targets.size());
    BinaryStrReadRec in;
    if (!tvx::geomdecode::open_attribute_stream(chunk, in, targets.size())) return true;

    GeomVector<TexCoordRecord> records;
    uint64_t total = 0, needed = 0;
    const bool counts = tvx::geomdecode::read_value_counts(in, targets, records, total, needed, [&](TexCoordRecord& r) {
        r.predicted = readBits(in, 32);
        r.bits = readBits(in, 4);
        r.origin[0] = readFloat32(in);
        r.origin[1] = readFloat32(in);
        r.range = readFloat32(in);
        return r.predicted <= r.count && r.bits != 0 && std::isfinite(r.origin[0]) && std::isfinite(r.origin[1]) &&
               std::isfinite(r.range);
    });
    if (!counts) return ctx.fail_stream();
    // Two entries a pair, each of at least one bit.
    if (total > needed + tvx::geomdecode::kMaxSurplusValues || total * 2 > tvx::geomdecode::kMaxBlockEntries ||
        total * 2 > tvx::geomdecode::bits_left(in))
        return ctx.fail_stream();
    GeomVector<HuffmanDataType> block(total * 2);
    for (const TexCoordRecord& r : records)
        for (uint64_t i = r.predicted; i < r.count; ++i)
            block[size_t(r.first + i) * 2] = block[size_t(r.first + i) * 2 + 1] =
                HuffmanDataType{0, tvx::geomdecode::kEntryRaw, uint8_t(r.bits)};
    if (!decompress_by_huffman(ctx, in, uint32_t(total * 2), block.data())) return false;

    GeomVector<int32_t> values;
    for (size_t c = 0; c < targets.size(); ++c) {
        const AttributeTarget& t = targets[c];
        const TexCoordRecord& r = records[c];
        const uint32_t need = tvx::geomdecode::values_needed(t);
        if (r.count == 0 || need == 0) continue;
        values.assign(size_t(need) * 2, 0);
        uint64_t front = 0;          // next predicted residual
        uint64_t back = r.count;     // raw pairs are taken from the back
        const bool ok = tvx::geomdecode::walk_values(t, [&](int32_t index, const vertexType* v,
                                                               const PropertySectorType* sector) {
            int32_t prediction[2];
            const Prediction found = v ? predict_per_position(*t.graph, values.data(), *v, prediction)
                                       : predict_per_property(t, index, values.data(), *sector, prediction);
            int32_t* out = values.data() + size_t(index) * 2;
            if (found == Prediction::Found) {
                if (front >= r.predicted) return false;
                const HuffmanDataType* e = block.data() + size_t(r.first + front++) * 2;
                out[0] = tvx::geomdecode::wrap_add(prediction[0], e[0].value);
                out[1] = tvx::geomdecode::wrap_add(prediction[1], e[1].value);
            } else {
                if (back <= r.predicted) return false;
                const HuffmanDataType* e = block.data() + size_t(r.first + --back) * 2;
                out[0] = e[0].value;
                out[1] = e[1].value;
            }
            return true;
        });
        if (!ok) return ctx.fail_stream();
        TMeshTexCoordType& out = texCoords[c];
        out.count = int32_t(need);
        out.values.resize(values.size());
        // Both halves of a pair at once: each lane is the same double arithmetic as one alone.
        const DoublePair d = {texcoord_divisor(r.bits), texcoord_divisor(r.bits)};
        const DoublePair origin = {double(r.origin[0]), double(r.origin[1])};
        const DoublePair range = {double(r.range), double(r.range)};
        for (size_t i = 0; i + 1 < values.size(); i += 2) {
            const DoublePair q = {double(values[i]), double(values[i + 1])};
            const DoublePair f = origin + range * (q / d);
            out.values[i] = float(f[0]);
            out.values[i + 1] = float(f[1]);
        }
    }
    return true;
}
