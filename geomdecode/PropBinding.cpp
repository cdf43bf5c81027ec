// The index streams: discontinuity bits on the interior edges cut the corners round each vertex
// into sectors, sharing bits and classes number the sectors' attribute values (properties), and
// every corner id gets the property of the sector that covers it.
#include "geomdecode/Attributes.h"

#include "geomdecode/HuffmanBlocks.h"
#include "geomdecode/Limits.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using tvx::geomdecode::DecodeContext;
using tvx::geomdecode::GeomVector;

namespace {

bool is_real(const TMeshGraphRecord& g, int32_t slot) { return g.real_slot(slot); }

}  // namespace

namespace {

// Where a boundary vertex's sector walk starts and how many slots follow the first: it walks its
// d - 2 real corners from the first one after the dummy. (Any other vertex walks its whole ring
// from its first flagged slot.) False when the vertex has no such walk.
bool sector_walk(const TMeshGraphRecord& graph, const vertexType& v, int32_t& start, int32_t& further) {
    start = -1;
    further = 0;
    for (int32_t j = 0; j < v.degree && start < 0; ++j)
        if (!is_real(graph, graph.neighbour(v, j - 1)) && is_real(graph, graph.neighbour(v, j)) &&
            is_real(graph, graph.neighbour(v, j + 1)))
            start = j;
    if (start < 0 || v.degree < 3) return false;
    further = v.degree - 3;
    return true;
}

// The interior edges in the order their bits come: real vertices in creation order, each edge
// from its lower-order end with both triangles beside it real.
void find_interior_edges(TMeshGraphRecord& graph) {
    auto& e = graph.interiorEdges;
    e.found = true;
    e.broken = false;
    // Per slot of a ring longer than 64 slots: whether the neighbour is real, and whether the
    // edge is read from this end. Each neighbour's record is read once, not once per slot beside
    // it.
    GeomVector<uint8_t> real, here;
    const auto gather = [&](const vertexType& v) {
        const int32_t* r = graph.ring.data() + v.ring;
        if (real.size() < size_t(v.degree)) {
            real.resize(size_t(v.degree));
            here.resize(size_t(v.degree));
        }
        // Real vertices are the first records in creation order (slot = order). A dummy's
        // order is below every real one's, but its slot is not: `here` counts only beside `real`.
        for (int32_t k = 0; k < v.degree; ++k) {
            real[size_t(k)] = graph.real_slot(r[k]);
            here[size_t(k)] = !(r[k] < graph.slot_of_record(v));
        }
    };
    const auto interior = [&](int32_t j, int32_t d) {
        return here[size_t(j)] && real[size_t(j)] && real[size_t(j ? j - 1 : d - 1)] &&
               real[size_t(j + 1 < d ? j + 1 : 0)];
    };
    // Edges are numbered as their bits come, and each marks its two slots in that order: where
    // a broken graph gives a slot to two edges, the later one holds it, as the later flag
    // written there would.
    e.codes.assign(graph.ring.size(), TMeshGraphRecord::InteriorEdges::kNone);
    uint32_t* const codes = e.codes.data();
    uint32_t edge = 0;
    const auto take = [&](const vertexType& v, int32_t j) {
        const int32_t k = graph.mate(v, j);
        if (k < 0) {
            e.broken = true;
            return;
        }
        codes[v.ring + uint32_t(j)] = 2 * edge;
        codes[graph.records[size_t(graph.ring[v.ring + uint32_t(j)])].ring + uint32_t(k)] = 2 * edge + 1;
        ++edge;
    };
    for (int32_t i = 0; i < graph.realCount; ++i) {
        const vertexType& v = graph.records[size_t(i)];
        const int32_t d = v.degree;
        if (d < 1 || d > 64) {
            gather(v);
            for (int32_t j = 0; j < d; ++j)
                if (interior(j, d)) take(v, j);
            continue;
        }
        // A ring of up to 64 slots: its real neighbours and the slots read from this end as
        // bits, so that whether a slot starts an interior edge (itself and both neighbours
        // beside it real) is one mask, and only the slots that do are visited, in ring order.
        const int32_t* r = graph.ring.data() + v.ring;
        uint64_t real = 0, here = 0;
        for (int32_t k = 0; k < d; ++k) {
            real |= uint64_t(graph.real_slot(r[k])) << k;
            here |= uint64_t(!(r[k] < i)) << k;
        }
        const uint64_t all = ~uint64_t(0) >> (64 - d);
        const uint64_t before = ((real << 1) | (real >> (d - 1))) & all;  // bit j: slot j - 1 real
        const uint64_t after = ((real >> 1) | (real << (d - 1))) & all;   // bit j: slot j + 1 real
        for (uint64_t m = here & real & before & after; m != 0; m &= m - 1) take(v, __builtin_ctzll(m));
    }
    e.count = edge;
}

// Whether the stream has a bit pair for every interior edge of a graph whose edges are sound.
bool edges_usable(DecodeContext& ctx, TMeshGraphRecord& graph, const GeomVector<uint8_t>& x,
                  const GeomVector<uint8_t>& y) {
    if (!graph.interiorEdges.found) find_interior_edges(graph);
    const auto& edges = graph.interiorEdges;
    if (edges.broken || edges.count > x.size() || edges.count > y.size()) return ctx.fail_stream();
    return true;
}

// The discontinuity flag of a ring slot, from its code (see InteriorEdges) and the stream's bits
// (edges_usable checked that each edge has its two): the near slot of an edge holds its x bit,
// the far one x ^ y, and a slot on no interior edge is always flagged. Only whether the flag is
// set is answered; the code's low bit applies y as a mask rather than through a branch.
inline uint32_t flagged(uint32_t code, const uint8_t* x, const uint8_t* y) {
    static constexpr uint8_t kNoEdge[2] = {1, 0};
    const bool none = code == TMeshGraphRecord::InteriorEdges::kNone;
    const size_t e = code >> 1;
    const uint8_t* const xs = none ? kNoEdge : x + e;
    const uint8_t* const ys = none ? kNoEdge + 1 : y + e;
    // The run-length arrays hold only 0 and 1: the low bit is the answer, kept to one bit so
    // that a count built from it cannot run ahead.
    return uint32_t(*xs ^ (*ys & uint8_t(0 - (code & 1)))) & 1u;
}

// Discontinuity flags per ring slot; every slot starts set, and each interior edge is read
// once, from its lower-order end. An edge without a bit, or whose far end does not hold it
// back, cannot be decoded.
bool set_flags(DecodeContext& ctx, TMeshGraphRecord& graph, const GeomVector<uint8_t>& x, const GeomVector<uint8_t>& y,
               GeomVector<uint8_t>& flags) {
    if (!edges_usable(ctx, graph, x, y)) return false;
    const uint32_t* const codes = graph.interiorEdges.codes.data();
    flags.resize(graph.ring.size());
    for (size_t slot = 0; slot < flags.size(); ++slot) {
        const uint32_t code = codes[slot];
        flags[slot] = code == TMeshGraphRecord::InteriorEdges::kNone ? uint8_t(255)
                      : code & 1                                    ? uint8_t(x[code >> 1] ^ y[code >> 1])
                                                                    : x[code >> 1];
    }
    return true;
}

// The largest corner id on a real vertex's ring, found once per graph where the connectivity
// has not already set it.
int64_t largest_real_corner(TMeshGraphRecord& graph) {
    if (graph.largestRealCorner < -1) {
        int32_t largest = -1;
        for (int32_t i = 0; i < graph.realCount; ++i) {
            const vertexType& v = graph.records[size_t(i)];
            const int32_t* corners = graph.cornerIds.data() + v.ring;
            for (int32_t k = 0; k < v.degree; ++k) largest = std::max(largest, corners[k]);
        }
        graph.largestRealCorner = largest;
    }
    return graph.largestRealCorner;
}

bool build_sectors(DecodeContext& ctx, TMeshGraphRecord& graph, const GeomVector<uint8_t>& x,
                   const GeomVector<uint8_t>& y, GeomVector<uint8_t>& flags, GeomVector<int32_t>& starts,
                   GeomVector<PropertySectorType>& sectors) {
    if (!set_flags(ctx, graph, x, y, flags)) return false;

    // The sectors are counted first, so that their array is taken once at its size.
    sectors.clear();
    starts.resize(size_t(graph.realCount));
    uint64_t count = 0;
    for (int32_t i = 0; i < graph.realCount; ++i) {
        const vertexType& v = graph.records[size_t(i)];
        const uint8_t* f = flags.data() + v.ring;
        if (v.kind != tvx::geomdecode::kVertexBoundary) {
            // The walk covers the whole ring from its first flagged slot (or from 0 with none):
            // one sector per flagged slot, and at least one.
            if (v.degree < 1) return ctx.fail_stream();
            int32_t flagged = 0;
            for (int32_t k = 0; k < v.degree; ++k) flagged += f[k] != 0;
            count += uint64_t(std::max(flagged, 1));
            continue;
        }
        int32_t start = 0, further = 0;
        if (!sector_walk(graph, v, start, further)) return ctx.fail_stream();
        starts[size_t(i)] = start;
        ++count;
        for (int32_t k = 1, at = start + 1; k <= further; ++k, ++at) {
            if (at == v.degree) at = 0;
            count += f[at] != 0;
        }
    }
    // The walk below opens exactly the sectors counted above, and checks that it did. One entry
    // more takes the candidate sectors an inner vertex writes whether or not its slot opens one;
    // their writes are held inside the array by construction.
    sectors.resize(size_t(count) + 1);
    PropertySectorType* const begin = sectors.data();
    PropertySectorType* next = begin;
    PropertySectorType* const end = begin + count;
    bool over = false;  // more sectors than counted: cannot happen, and is refused if it does
    for (int32_t i = 0; i < graph.realCount; ++i) {
        const vertexType& v = graph.records[size_t(i)];
        const uint8_t* f = flags.data() + v.ring;
        if (v.kind != tvx::geomdecode::kVertexBoundary) {
            // One sector per flagged slot in ring order, each as long as the way to the next
            // flagged slot round the ring; with none, the whole ring from slot 0. The flags of
            // the slots are read without a branch on each: a slot writes its sector at `next`,
            // and only a flagged one moves `next` on.
            const int32_t d = v.degree;
            PropertySectorType* const first = next;
            for (int32_t k = 0; k < d; ++k) {
                *next = PropertySectorType{i, k, 1, -1};
                next += f[k] != 0;
                over |= next > end;
                next = std::min(next, end);
            }
            if (next == first) {
                if (next == end) return ctx.fail_stream();
                *next++ = PropertySectorType{i, 0, d, -1};
                continue;
            }
            for (PropertySectorType* s = first; s + 1 < next; ++s) s->length = s[1].first - s->first;
            next[-1].length = first->first + d - next[-1].first;
            continue;
        }
        const int32_t start = starts[size_t(i)];
        const int32_t further = v.degree - 3;
        if (next == end) return ctx.fail_stream();
        PropertySectorType* open = next++;
        *open = PropertySectorType{i, start, 1, -1};
        for (int32_t k = 1, at = start + 1; k <= further; ++k, ++at) {
            if (at == v.degree) at = 0;
            if (f[at]) {
                if (next == end) return ctx.fail_stream();
                open = next++;
                *open = PropertySectorType{i, at, 1, -1};
            } else {
                ++open->length;
            }
        }
    }
    if (over || next != end) return ctx.fail_stream();
    sectors.resize(size_t(count));
    return true;
}

// Sorts (class, sector) pairs made in increasing sector order by class, then sector: a stable
// byte-wise radix sort on the class alone keeps the sectors' order within a class, and it stays
// linear whatever classes a stream chooses.
void sort_by_class(GeomVector<std::pair<int32_t, int32_t>>& pairs, GeomVector<std::pair<int32_t, int32_t>>& spare,
                   GeomVector<uint32_t>& counts) {
    const size_t n = pairs.size();
    if (n < 2) return;
    spare.resize(n);
    // Classes within a span not much wider than the pairs are many (every stream that numbers
    // its classes densely): one counting pass by class does what the byte passes would.
    int32_t lo = pairs[0].first, hi = lo;
    for (const auto& p : pairs) {
        lo = std::min(lo, p.first);
        hi = std::max(hi, p.first);
    }
    const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    if (span <= 2 * uint64_t(n) + 1024) {
        counts.assign(size_t(span), 0u);
        for (const auto& p : pairs) ++counts[size_t(int64_t(p.first) - lo)];
        uint32_t at = 0;
        for (uint32_t& c : counts) {
            const uint32_t here = c;
            c = at;
            at += here;
        }
        for (const auto& p : pairs) spare[counts[size_t(int64_t(p.first) - lo)]++] = p;
        pairs.swap(spare);
        return;
    }
    const auto key = [](const std::pair<int32_t, int32_t>& p) { return uint32_t(p.first) ^ 0x80000000u; };
    for (int shift = 0; shift < 32; shift += 8) {
        size_t counts[256] = {};
        for (const auto& p : pairs) ++counts[(key(p) >> shift) & 0xFF];
        // A byte that every key shares orders nothing.
        if (counts[(key(pairs[0]) >> shift) & 0xFF] == n) continue;
        size_t at = 0;
        for (size_t& c : counts) {
            const size_t here = c;
            c = at;
            at += here;
        }
        for (const auto& p : pairs) spare[counts[(key(p) >> shift) & 0xFF]++] = p;
        pairs.swap(spare);
    }
}

// Numbers the sectors' properties; `properties` is how many there are.
bool share_sectors(DecodeContext& ctx, const GeomVector<uint8_t>& s, const GeomVector<int32_t>& c,
                   GeomVector<PropertySectorType>& sectors, GeomVector<std::pair<int32_t, int32_t>>& shared,
                   GeomVector<std::pair<int32_t, int32_t>>& spare, GeomVector<uint32_t>& counts,
                   size_t& properties) {
    if (s.size() < sectors.size()) return ctx.fail_stream();
    // The classes of the shared sectors, sorted, give each shared sector the first sector of its
    // class; class values are 32-bit, so they are never used to index anything.
    size_t sharedCount = 0;
    for (size_t i = 0; i < sectors.size(); ++i) sharedCount += s[i] != 0;
    if (sharedCount > c.size()) return ctx.fail_stream();
    shared.resize(sharedCount);
    std::pair<int32_t, int32_t>* const pair = shared.data();
    size_t next = 0;
    for (size_t i = 0; i < sectors.size(); ++i)
        if (s[i]) {
            pair[next] = {c[next], int32_t(i)};
            ++next;
        }
    sort_by_class(shared, spare, counts);
    // Reuses the property field as "the first sector of my class" until numbering. Every shared
    // sector gets it here, and every other one is numbered without reading it.
    for (size_t i = 0; i < shared.size(); ++i) {
        const size_t first = (i > 0 && shared[i - 1].first == shared[i].first) ? size_t(sectors[size_t(shared[i - 1].second)].property) : size_t(shared[i].second);
        sectors[size_t(shared[i].second)].property = int32_t(first);
    }
    int32_t numbered = 0;
    for (size_t i = 0; i < sectors.size(); ++i) {
        PropertySectorType& sector = sectors[i];
        if (!s[i] || size_t(sector.property) == i)
            sector.property = numbered++;
        else
            sector.property = sectors[size_t(sector.property)].property;  // an earlier sector, numbered
    }
    properties = size_t(numbered);
    return true;
}

}  // namespace

bool buildPropertySectorArray(DecodeContext& ctx, TMeshGraphRecord& graph, const GeomVector<uint8_t>& x,
                              const GeomVector<uint8_t>& y, GeomVector<PropertySectorType>& sectors) {
    GeomVector<uint8_t> flags;
    GeomVector<int32_t> starts;
    return build_sectors(ctx, graph, x, y, flags, starts, sectors);
}

bool decodeSharing(DecodeContext& ctx, const GeomVector<uint8_t>& s, const GeomVector<int32_t>& c,
                   GeomVector<PropertySectorType>& sectors) {
    GeomVector<std::pair<int32_t, int32_t>> shared, spare;
    GeomVector<uint32_t> counts;
    size_t properties = 0;
    return share_sectors(ctx, s, c, sectors, shared, spare, counts, properties);
}

bool decodeDiscontinuity(DecodeContext& ctx, TMeshGraphRecord& graph, const GeomVector<PropertySectorType>& sectors,
                         TMeshPropBindingType& binding) {
    binding.triangleCount = int32_t(largest_real_corner(graph) / 3 + 1);
    binding.corners.assign(size_t(binding.triangleCount) * 3, -1);
    int32_t* const bound = binding.corners.data();
    // Every sector lies on a real vertex's ring, so a corner id that is not negative is at most
    // the largest one and indexes the array.
    const auto bind = [&](const int32_t* from, const int32_t* to, int32_t property) {
        for (; from != to; ++from) {
            const int32_t c = *from;
            if (c < 0) return false;
            bound[size_t(c)] = property;
        }
        return true;
    };
    for (const PropertySectorType& sector : sectors) {
        if (sector.length <= 0) continue;
        const vertexType& v = graph.records[size_t(sector.vertex)];
        const int32_t* const ids = graph.cornerIds.data() + v.ring;
        // Slots first, first + 1, ... round the ring: up to the ring's end, then on from its start.
        const uint32_t at = TMeshGraphRecord::wrap(v, sector.first);
        const uint32_t d = uint32_t(v.degree), length = uint32_t(sector.length);
        const uint32_t tail = std::min(length, d - at);
        bool ok = bind(ids + at, ids + at + tail, sector.property);
        // The sectors of an index stream are never longer than their ring; any other goes on
        // round it as often as it says.
        for (uint32_t left = length - tail; ok && left > 0; left -= std::min(left, d))
            ok = bind(ids, ids + std::min(left, d), sector.property);
        if (!ok) {
            std::fputs("debug Error\n", stdout);
            return ctx.fail_stream();
        }
    }
    return true;
}

namespace {

// Numbers are handed out in increasing order along the sectors: a new one is the next.
void order_properties(const GeomVector<PropertySectorType>& sectors, size_t count, PropOrderRecord& order) {
    // Exactly `count` sectors open a property; the count bounds the writes all the same.
    order.sectors.resize(count);
    PropertySectorType* const out = order.sectors.data();
    size_t n = 0;
    for (const PropertySectorType& sector : sectors)
        if (size_t(sector.property) == n && n < count) out[n++] = sector;
    order.sectors.resize(n);
}

}  // namespace

void buildPropertyOrderArray(const GeomVector<PropertySectorType>& sectors, PropOrderRecord& order) {
    size_t count = 0;
    for (const PropertySectorType& sector : sectors) count += size_t(sector.property) == count;
    order_properties(sectors, count, order);
}

bool binaryDecodeTMeshPropBindingArray(DecodeContext& ctx, BinaryChunk& chunk, GeomVector<TMeshGraphRecord>& graphs,
                                       GeomVector<PropOrderRecord>& orders,
                                       GeomVector<TMeshPropBindingType>& bindings) {
    PropBindingScratch scratch;
    return binaryDecodeTMeshPropBindingArray(ctx, chunk, graphs, orders, bindings, scratch);
}

namespace {

// An array taken through the allocation hook whose entries are left unset: each one is written
// before it is read, so the zeroing a vector would do is only cost.
template <class T>
class UnsetArray {
public:
    explicit UnsetArray(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        bytes_ = n * sizeof(T);
        data_ = static_cast<T*>(tvx::geomdecode::try_allocate(bytes_));
        if (!data_) throw std::bad_alloc();
    }
    ~UnsetArray() { tvx::geomdecode::release_allocation(data_, bytes_); }
    UnsetArray(const UnsetArray&) = delete;
    UnsetArray& operator=(const UnsetArray&) = delete;
    T* data() const { return data_; }

private:
    size_t bytes_ = 0;
    T* data_ = nullptr;
};

// A dense rank per class: equal classes, equal ranks, and every rank below `count`. Classes are
// 32-bit values and never index anything themselves.
void rank_classes(const GeomVector<int32_t>& c, GeomVector<int32_t>& ranks,
                  GeomVector<std::pair<int32_t, int32_t>>& pairs, GeomVector<std::pair<int32_t, int32_t>>& spare,
                  GeomVector<uint32_t>& counts, size_t& count) {
    const size_t n = c.size();
    ranks.resize(n + 1);
    count = 0;
    if (n == 0) return;
    const int32_t* const classes = c.data();
    int32_t lo = classes[0], hi = lo;
    size_t at = 0;
#if defined(__SSE2__)
    // Four classes at a time (a compare and a select each way), then the four lanes.
    if (n >= 4) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(classes)), high = low;
        for (at = 4; at + 4 <= n; at += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(classes + at));
            const __m128i less = _mm_cmpgt_epi32(low, v), more = _mm_cmpgt_epi32(v, high);
            low = _mm_or_si128(_mm_and_si128(less, v), _mm_andnot_si128(less, low));
            high = _mm_or_si128(_mm_and_si128(more, v), _mm_andnot_si128(more, high));
        }
        alignas(16) int32_t lows[4], highs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
        for (int j = 0; j < 4; ++j) {
            lo = std::min(lo, lows[j]);
            hi = std::max(hi, highs[j]);
        }
    }
#endif
    for (; at < n; ++at) {
        lo = std::min(lo, classes[at]);
        hi = std::max(hi, classes[at]);
    }
    const uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    if (span <= 2 * uint64_t(n) + 1024) {
        // Classes within a span not much wider than their number: the offset is the rank, which
        // fits 32 bits, so the 32-bit difference is it.
        int32_t* const out = ranks.data();
        at = 0;
#if defined(__SSE2__)
        const __m128i base = _mm_set1_epi32(lo);
        for (; at + 4 <= n; at += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                             _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(classes + at)), base));
#endif
        for (; at < n; ++at) out[at] = int32_t(int64_t(classes[at]) - lo);
        count = size_t(span);
        return;
    }
    // Otherwise the classes sorted (with their places) give each run of equal ones its rank.
    pairs.resize(n);
    for (size_t k = 0; k < n; ++k) pairs[k] = {c[k], int32_t(k)};
    sort_by_class(pairs, spare, counts);
    int32_t rank = -1;
    for (size_t k = 0; k < n; ++k) {
        rank += k == 0 || pairs[k].first != pairs[k - 1].first;
        ranks[size_t(pairs[k].second)] = rank;
    }
    count = size_t(rank) + 1;
}

// One component of an index stream in a single walk over its real vertices: each vertex's
// sectors are opened, numbered and bound to their corners as they come, and each sector that
// opens a property goes to the order. The outcome is the stepwise one (buildPropertySectorArray,
// decodeSharing, decodeDiscontinuity, buildPropertyOrderArray): the same refusals, and the same
// corner writes in the same order, so that a corner held by two ring slots ends with the same
// property. A corner without id refuses the stream only once the walk has shown that the
// sectors and their sharing are sound, as the stepwise stages refuse it only then.
bool bind_component(DecodeContext& ctx, TMeshGraphRecord& graph, PropBindingScratch& w, bool last,
                    TMeshPropBindingType& binding, PropOrderRecord& order) {
    // The walk reads each slot's flag from the stream's bits through the slot's edge code, so
    // that no flag array is scattered and read back for each stream.
    if (!edges_usable(ctx, graph, w.x, w.y)) return false;

    // Property numbering: a sector that is not shared opens a new property, a shared one takes
    // its class's property, opening it when the class has none yet. The rank array has one entry
    // past the classes, naming an extra entry of the class table, so that the look-ahead of the
    // numbering always reads inside both.
    size_t classes = 0;
    rank_classes(w.c, w.ranks, w.pairs, w.sorting, w.counts, classes);
    if (last) {
        w.pairs = w.sorting = GeomVector<std::pair<int32_t, int32_t>>();
        w.counts = GeomVector<uint32_t>();
    }
    const size_t sharedLimit = w.c.size();
    w.ranks[sharedLimit] = int32_t(classes);
    w.table.assign(classes + 1, -1);
    int32_t* const table = w.table.data();
    const int32_t* const ranks = w.ranks.data();
    const uint8_t* const shared = w.s.data();
    const size_t sectorLimit = w.s.size();

    binding.triangleCount = int32_t(largest_real_corner(graph) / 3 + 1);
    binding.corners.assign(size_t(binding.triangleCount) * 3, -1);
    // Every real ring's corner id that is not negative is at most the largest, so it indexes
    // the array; a negative one writes to `spill` and refuses the stream at the end.
    int32_t* const bound = binding.corners.data();
    int32_t spill = 0;
    int32_t idsSeen = 0;  // every corner id or-ed: negative when one is

    // Per vertex: the walk positions that open its sectors (with one past the walk after them),
    // the sector of each walk position, each sector's property, and (for a boundary vertex,
    // whose walk starts past slot 0) the ring slot each sector opens at.
    int32_t widest = 0;
    for (int32_t i = 0; i < graph.realCount; ++i) widest = std::max(widest, graph.records[size_t(i)].degree);
    w.ringWork.resize(4 * (size_t(widest) + 2));
    int32_t* const opens = w.ringWork.data();
    int32_t* const sectorOf = opens + widest + 2;
    int32_t* const property = sectorOf + widest + 2;
    int32_t* const openSlots = property + widest + 2;

    // The order takes each opening sector: at most one per sector (and one entry more, so that
    // the array is never empty).
    UnsetArray<PropertySectorType> firsts(sectorLimit + 1);
    PropertySectorType* const out = firsts.data();
    size_t sectors = 0, sharedSeen = 0;
    constexpr size_t kAhead = 16;
    int32_t numbered = 0;
    // Numbers the `count` sectors of vertex v that open at the walk positions in `opens` and the
    // ring slots in `slots` (the same array where the walk starts at slot 0), and gives the
    // order those that open a property.
    const auto number = [&](const vertexType& v, int32_t count, const int32_t* slots) __attribute__((always_inline)) {
        if (sectors + size_t(count) > sectorLimit) return false;  // more sectors than sharing bits
        for (int32_t j = 0; j < count; ++j) {
            // A sector that is not shared opens a property without a look at the class table;
            // a shared one opens its class's only when the class has none yet.
            int32_t p;
            if (shared[sectors++] == 0) {
                p = numbered++;
                out[p] = PropertySectorType{graph.slot_of_record(v), slots[j], opens[j + 1] - opens[j], p};
            } else {
                if (sharedSeen == sharedLimit) return false;  // more shared sectors than classes
                const size_t r = size_t(ranks[sharedSeen++]);
                // The classes come in no order a cache could follow: the entry of a shared
                // sector a few ahead is fetched now (the rank array has one entry past the
                // classes).
                __builtin_prefetch(table + ranks[std::min(sharedSeen + kAhead, sharedLimit)], 1);
                p = table[r];
                if (p < 0) {
                    p = numbered++;
                    table[r] = p;
                    out[p] = PropertySectorType{graph.slot_of_record(v), slots[j], opens[j + 1] - opens[j], p};
                }
            }
            property[j] = p;
        }
        return true;
    };
    const uint32_t* const codes = graph.interiorEdges.codes.data();
    const uint8_t* const xBits = w.x.data();
    const uint8_t* const yBits = w.y.data();
    for (int32_t i = 0; i < graph.realCount; ++i) {
        const vertexType& v = graph.records[size_t(i)];
        const uint32_t* const code = codes + v.ring;
        const int32_t* const ids = graph.cornerIds.data() + v.ring;
        const int32_t d = v.degree;
        // The walk: the whole ring from slot 0 for any vertex but a boundary one, whose walk
        // covers its d - 2 real corners from its start.
        int32_t origin = 0, length = d;
        int32_t count = 0;
        if (v.kind != tvx::geomdecode::kVertexBoundary) {
            if (d < 1) return ctx.fail_stream();
            // A sector opens at each flagged slot (at slot 0 when none is), and the walk is
            // turned to start at the first of them, so that its sectors come in ring order. The
            // positions are the ring slots themselves; the last sector runs on round the ring to
            // the first one.
            for (int32_t k = 0; k < d; ++k) {
                opens[count] = k;
                count += flagged(code[k], xBits, yBits);
                sectorOf[k] = count - 1;
            }
            if (count == 0) {
                opens[0] = 0;
                count = 1;
            }
            opens[count] = opens[0] + d;
            if (!number(v, count, opens)) return ctx.fail_stream();
            origin = opens[0];
        } else {
            int32_t further = 0;
            if (!sector_walk(graph, v, origin, further)) return ctx.fail_stream();
            length = further + 1;
            opens[0] = 0;
            openSlots[0] = origin;
            count = 1;
            sectorOf[origin] = 0;
            for (int32_t t = 1, at = origin + 1; t < length; ++t, ++at) {
                if (at == d) at = 0;
                opens[count] = t;
                openSlots[count] = at;
                count += flagged(code[at], xBits, yBits);
                sectorOf[at] = count - 1;
            }
            opens[count] = length;
            if (!number(v, count, openSlots)) return ctx.fail_stream();
        }
        // The corners the walk covers, each with its sector's property; the slots before the
        // first flagged one (sector -1 above) close the ring's last sector, whose property is
        // copied to the entry just before the first (the last entry of the slots' sector array,
        // which no slot uses). Each corner id is on one ring slot at most (the triangles hand
        // out each once), so the order of the writes does not matter: a whole ring is taken in
        // ring order, and a boundary walk (never longer than the ring) as its run from the
        // origin to the ring's end and its run on from slot 0, with no wrap to test per slot.
        property[-1] = property[count - 1];
        const auto put = [&](int32_t from, int32_t to) __attribute__((always_inline)) {
            for (int32_t at = from; at < to; ++at) {
                const int32_t c = ids[at];
                idsSeen |= c;
                *(c >= 0 ? bound + c : &spill) = property[sectorOf[at]];
            }
        };
        if (length == d) {
            put(0, d);
        } else {
            const int32_t tail = std::min(length, d - origin);
            put(origin, origin + tail);
            put(0, length - tail);
        }
    }
    if (idsSeen < 0) {
        std::fputs("debug Error\n", stdout);
        return ctx.fail_stream();
    }
    if (last) {
        w.x = w.y = w.s = GeomVector<uint8_t>();
        w.c = w.ranks = w.table = w.ringWork = GeomVector<int32_t>();
    }
    order.sectors.assign(out, out + numbered);
    return true;
}

}  // namespace

bool binaryDecodeTMeshPropBindingArray(DecodeContext& ctx, BinaryChunk& chunk, GeomVector<TMeshGraphRecord>& graphs,
                                       GeomVector<PropOrderRecord>& orders,
                                       GeomVector<TMeshPropBindingType>& bindings, PropBindingScratch& scratch) {
    orders.clear();
    bindings.clear();
    orders.resize(graphs.size());
    bindings.resize(graphs.size());
    BinaryStrReadRec in;
    if (chunk.used == 0 || !openBinInFile(in, chunk, nullptr, nullptr, nullptr)) return true;
    if (readBits(in, 16) != graphs.size()) return true;  // nothing of it may be used

    PropBindingScratch& w = scratch;
    for (size_t i = 0; i < graphs.size(); ++i) {
        TMeshGraphRecord& g = graphs[i];
        // Edges, sectors and classes each number at most the component's ring slots.
        const uint32_t cap = uint32_t(std::min<size_t>(g.ring.size(), tvx::geomdecode::kMaxBlockEntries));
        if (!rle_decode(ctx, in, cap, w.x) || !rle_decode(ctx, in, cap, w.y) || !rle_decode(ctx, in, cap, w.s) ||
            !rle_index_decode(ctx, in, cap, w.c))
            return false;
        if (w.s.empty()) continue;  // no binding: the attribute is per position
        // The last component lets each working array go once it is done with, which keeps the
        // arrays of the stage from all being held while its results are made.
        if (!bind_component(ctx, g, w, i + 1 == graphs.size(), bindings[i], orders[i])) return false;
    }
    return true;
}
