// What the three attribute streams share: opening a stream and reading its component count,
// the number of values a component needs, and the order in which values are decoded (per
// position, or per property along the property order).
#pragma once

#include "geomdecode/Attributes.h"

namespace tvx::geomdecode {

// True when the component has a binding: its values go per property.
inline bool bound(const AttributeTarget& t) { return t.order && !t.order->sectors.empty(); }

// Values the component needs: one per property when bound, else one per distinct position.
inline uint32_t values_needed(const AttributeTarget& t) {
    return bound(t) ? uint32_t(t.order->sectors.size()) : uint32_t(t.graph->positionCount);
}

// Opens an attribute stream and reads its component count. False when the stream gives no
// values: empty, without descriptor, or holding another number of components.
inline bool open_attribute_stream(BinaryChunk& chunk, BinaryStrReadRec& in, size_t components) {
    if (chunk.used == 0 || !openBinInFile(in, chunk, nullptr, nullptr, nullptr)) return false;
    return readBits(in, 16) == components;
}

// Reads every component's 32-bit value count into records[c].count (with records[c].first, its
// first value among all components') and, where it has values, its own fields through
// header(record). Answers false as soon as header does; `total` and `needed` are the values the
// stream holds and those its components need.
template <class Record, class Header>
bool read_value_counts(BinaryStrReadRec& in, const GeomVector<AttributeTarget>& targets, GeomVector<Record>& records,
                       uint64_t& total, uint64_t& needed, Header&& header) {
    records.resize(targets.size());
    total = needed = 0;
    for (size_t c = 0; c < targets.size(); ++c) {
        Record& r = records[c];
        r.count = readBits(in, 32);
        r.first = total;
        total += r.count;
        needed += values_needed(targets[c]);
        if (r.count != 0 && !header(r)) return false;
    }
    return true;
}

// The property of corner c (of the binding), or -1.
inline int32_t corner_property(const TMeshPropBindingType& b, int64_t c) {
    // A negative id turns into a value above any size.
    return uint64_t(c) < b.corners.size() ? b.corners[size_t(c)] : -1;
}

// The other two corners of corner c's triangle.
inline void other_corners(int32_t c, int32_t out[2]) {
    if (c >= 0) {
        // One remainder instead of three, and steps from a table: a choice per corner would be
        // a branch that its position in the triangle makes unpredictable.
        static constexpr int32_t kFirst[3] = {1, 1, -2}, kSecond[3] = {2, -1, -1};
        const uint32_t r = uint32_t(c) % 3u;
        out[0] = c + kFirst[r];
        out[1] = c + kSecond[r];
        return;
    }
    // A corner without an id (-1) still names two corners of the first triangle, as the
    // remainders of a negative id give them.
    const int32_t base = c - c % 3;
    out[0] = base + (c + 1) % 3;
    out[1] = base + (c + 2) % 3;
}

// Decodes one component's values in order: per position, visit(j, &vertex, nullptr) for the j-th
// distinct position with the vertex marks kept (state 2 once a vertex had its turn, copies
// included); per property, visit(k, nullptr, &sector), where the properties decoded before k are
// exactly those below it, so no mark is kept. False as soon as a visit answers false.
template <class Visit>
bool walk_values(const AttributeTarget& t, Visit&& visit) {
    TMeshGraphRecord& g = *t.graph;
    if (bound(t)) {
        const auto& sectors = t.order->sectors;
        for (size_t k = 0; k < sectors.size(); ++k)
            if (!visit(int32_t(k), static_cast<const vertexType*>(nullptr), &sectors[k])) return false;
        return true;
    }
    for (vertexType& v : g.records) v.state = 1;
    for (int32_t i = 0; i < g.realCount; ++i) {
        vertexType& v = g.records[size_t(i)];
        if (g.copy_of(i) < 0 && !visit(v.positionIndex, &v, static_cast<const PropertySectorType*>(nullptr)))
            return false;
        v.state = 2;
    }
    return true;
}

// A decoded, real neighbour in the per-position walk.
inline bool decoded_neighbour(const TMeshGraphRecord& g, int32_t slot) {
    const vertexType& n = g.records[size_t(slot)];
    return n.state == 2 && n.kind != kVertexDummy;
}

}  // namespace tvx::geomdecode
