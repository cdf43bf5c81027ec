// The index streams: discontinuity bits on the interior edges cut the corners round each vertex
// into sectors, sharing bits and classes number the sectors' attribute values (properties), and
// every corner id gets the property of the sector that covers it.
#include "geomdecode/Attributes.h"

#include "geomdecode/HuffmanBlocks.h"
#include "geomdecode/Limits.h"

#include <algorithm>
#include <cstdio>

using tvx::geom::DecodeContext;
using tvx::geom::GeomVector;

namespace {

bool is_real(const TMeshGraphRecord& g, int32_t slot) {
    return g.records[size_t(slot)].kind != tvx::geom::kVertexDummy;
}

}  // namespace

bool buildPropertySectorArray(DecodeContext& ctx, TMeshGraphRecord& graph, const GeomVector<uint8_t>& x,
                              const GeomVector<uint8_t>& y, GeomVector<PropertySectorType>& sectors) {
    // Discontinuity flags per ring slot; every slot starts set, and each interior edge is read
    // once, from its lower-order end.
    GeomVector<uint8_t> flags(graph.ring.size(), uint8_t(255));
    size_t s = 0;
    for (int32_t i = 0; i < graph.realCount; ++i) {
        const vertexType& v = graph.records[size_t(i)];
        const int32_t* r = graph.ring.data() + v.ring;
        const int32_t d = v.degree;
        for (int32_t j = 0; j < d; ++j) {
            const int32_t w = r[j];
            const vertexType& wv = graph.records[size_t(w)];
            if (wv.order < v.order || !is_real(graph, w) || !is_real(graph, r[j ? j - 1 : d - 1]) ||
                !is_real(graph, r[j + 1 < d ? j + 1 : 0]))
                continue;
            if (s >= x.size() || s >= y.size()) return ctx.fail_stream();
            const int32_t k = graph.mate(v, j);
            if (k < 0) return ctx.fail_stream();
            flags[v.ring + uint32_t(j)] = x[s];
            flags[wv.ring + uint32_t(k)] = uint8_t(x[s] ^ y[s]);
            ++s;
        }
    }

    sectors.clear();
    for (int32_t i = 0; i < graph.realCount; ++i) {
        const vertexType& v = graph.records[size_t(i)];
        int32_t start = 0;
        int32_t further = 0;
        if (v.kind == tvx::geom::kVertexBoundary) {
            // The first real corner after the dummy; a boundary vertex has d - 2 real corners.
            start = -1;
            for (int32_t j = 0; j < v.degree && start < 0; ++j)
                if (!is_real(graph, graph.neighbour(v, j - 1)) && is_real(graph, graph.neighbour(v, j)) &&
                    is_real(graph, graph.neighbour(v, j + 1)))
                    start = j;
            if (start < 0 || v.degree < 3) return ctx.fail_stream();
            further = v.degree - 3;
        } else {
            if (v.degree < 1) return ctx.fail_stream();
            for (int32_t j = 0; j < v.degree; ++j)
                if (flags[v.ring + uint32_t(j)]) {
                    start = j;
                    break;
                }
            further = v.degree - 1;
        }
        sectors.push_back(PropertySectorType{v.slot, start, 1, -1});
        const uint8_t* f = flags.data() + v.ring;
        for (int32_t k = 1, at = start + 1; k <= further; ++k, ++at) {
            if (at == v.degree) at = 0;
            if (f[at])
                sectors.push_back(PropertySectorType{v.slot, at, 1, -1});
            else
                ++sectors.back().length;
        }
    }
    return true;
}

bool decodeSharing(DecodeContext& ctx, const GeomVector<uint8_t>& s, const GeomVector<int32_t>& c,
                   GeomVector<PropertySectorType>& sectors) {
    if (s.size() < sectors.size()) return ctx.fail_stream();
    // The classes of the shared sectors, sorted, give each shared sector the first sector of its
    // class; class values are 32-bit, so they are never used to index anything.
    GeomVector<std::pair<int32_t, int32_t>> shared;  // (class, sector)
    size_t next = 0;
    for (size_t i = 0; i < sectors.size(); ++i) {
        if (!s[i]) continue;
        if (next >= c.size()) return ctx.fail_stream();
        shared.emplace_back(c[next++], int32_t(i));
    }
    std::sort(shared.begin(), shared.end());
    // Reuses the property field as "the first sector of my class" until numbering.
    for (PropertySectorType& sector : sectors) sector.property = -1;
    for (size_t i = 0; i < shared.size(); ++i) {
        const size_t first = (i > 0 && shared[i - 1].first == shared[i].first) ? size_t(sectors[size_t(shared[i - 1].second)].property) : size_t(shared[i].second);
        sectors[size_t(shared[i].second)].property = int32_t(first);
    }
    int32_t properties = 0;
    for (size_t i = 0; i < sectors.size(); ++i) {
        PropertySectorType& sector = sectors[i];
        if (!s[i] || size_t(sector.property) == i)
            sector.property = properties++;
        else
            sector.property = sectors[size_t(sector.property)].property;  // an earlier sector, numbered
    }
    return true;
}

bool decodeDiscontinuity(DecodeContext& ctx, TMeshGraphRecord& graph, const GeomVector<PropertySectorType>& sectors,
                         TMeshPropBindingType& binding) {
    int64_t largest = -1;
    for (int32_t i = 0; i < graph.realCount; ++i) {
        const vertexType& v = graph.records[size_t(i)];
        for (int32_t k = 0; k < v.degree; ++k) largest = std::max<int64_t>(largest, graph.corner(v, k));
    }
    binding.triangleCount = int32_t(largest / 3 + 1);
    binding.corners.assign(size_t(binding.triangleCount) * 3, -1);
    for (const PropertySectorType& sector : sectors) {
        const vertexType& v = graph.records[size_t(sector.vertex)];
        for (int32_t k = 0; k < sector.length; ++k) {
            const int32_t c = graph.corner(v, sector.first + k);
            if (c < 0) {
                std::fputs("debug Error\n", stdout);
                return ctx.fail_stream();
            }
            binding.corners[size_t(c)] = sector.property;
        }
    }
    return true;
}

void buildPropertyOrderArray(const GeomVector<PropertySectorType>& sectors, PropOrderRecord& order) {
    order.sectors.clear();
    // Numbers are handed out in increasing order along the sectors: a new one is the next.
    for (const PropertySectorType& sector : sectors)
        if (size_t(sector.property) == order.sectors.size()) order.sectors.push_back(sector);
}

bool binaryDecodeTMeshPropBindingArray(DecodeContext& ctx, BinaryChunk& chunk, GeomVector<TMeshGraphRecord>& graphs,
                                       GeomVector<PropOrderRecord>& orders,
                                       GeomVector<TMeshPropBindingType>& bindings) {
    orders.clear();
    bindings.clear();
    orders.resize(graphs.size());
    bindings.resize(graphs.size());
    BinaryStrReadRec in;
    if (chunk.used == 0 || !openBinInFile(in, chunk, nullptr, nullptr, nullptr)) return true;
    if (readBits(in, 16) != graphs.size()) return true;  // nothing of it may be used

    GeomVector<uint8_t> x, y, s;
    GeomVector<int32_t> c;
    GeomVector<PropertySectorType> sectors;
    for (size_t i = 0; i < graphs.size(); ++i) {
        TMeshGraphRecord& g = graphs[i];
        // Edges, sectors and classes each number at most the component's ring slots.
        const uint32_t cap = uint32_t(std::min<size_t>(g.ring.size(), tvx::geom::kMaxBlockEntries));
        if (!rle_decode(ctx, in, cap, x) || !rle_decode(ctx, in, cap, y) || !rle_decode(ctx, in, cap, s) ||
            !rle_index_decode(ctx, in, cap, c))
            return false;
        if (s.empty()) continue;  // no binding: the attribute is per position
        if (!buildPropertySectorArray(ctx, g, x, y, sectors) || !decodeSharing(ctx, s, c, sectors) ||
            !decodeDiscontinuity(ctx, g, sectors, bindings[i]))
            return false;
        buildPropertyOrderArray(sectors, orders[i]);
    }
    return true;
}
