// The stages that follow the connectivity: positions, the index streams that bind attributes to
// corners, and the colour, normal and texture-coordinate streams, with their per-component
// results.
#pragma once

#include "geomdecode/BinaryChunk.h"
#include "geomdecode/DecodeContext.h"
#include "geomdecode/Topology.h"

#include <cmath>
#include <cstdint>
#include <utility>

// Float triples of one component (quantised or final positions), indexed by position index.
struct TMeshGeometryType {
    int32_t count = 0;
    tvx::geomdecode::GeomVector<float> values;  // 3 per element
};

// A cyclic run of corner slots of one vertex that share an attribute value.
struct PropertySectorType {
    int32_t vertex = 0;  // slot of the vertex in the graph
    int32_t first = 0;   // first ring slot
    int32_t length = 1;  // slots from `first` on, at most the degree
    int32_t property = -1;
};

// Property index per corner id; -1 where no sector covers the corner.
struct TMeshPropBindingType {
    int32_t triangleCount = 0;
    tvx::geomdecode::GeomVector<int32_t> corners;
};

// The first sector of each property, in property order: the order values are coded in.
struct PropOrderRecord {
    tvx::geomdecode::GeomVector<PropertySectorType> sectors;
};

// Decoded attribute values of one component: Y I Q triples, normals or (u, v) pairs.
struct TMeshColorType {
    int32_t count = 0;
    tvx::geomdecode::GeomVector<float> values;
};
using TMeshNormalType = TMeshColorType;
using TMeshTexCoordType = TMeshColorType;

// What a component needs of an attribute stream: its graph, and its binding and property order
// when the attribute's index stream gave it one (both empty otherwise: per position).
struct AttributeTarget {
    TMeshGraphRecord* graph = nullptr;
    const TMeshPropBindingType* binding = nullptr;
    const PropOrderRecord* order = nullptr;
};

// Positions: quantised integers (held in floats) and the final positions, per component. A
// stream without descriptor, with another component count, 0 bits or a non-finite origin or
// range cannot be decoded.
bool binaryDecodeTMeshGeometryArray(tvx::geomdecode::DecodeContext& ctx, BinaryChunk& chunk,
                                    tvx::geomdecode::GeomVector<TMeshGraphRecord>& graphs,
                                    tvx::geomdecode::GeomVector<TMeshGeometryType>& quantised,
                                    tvx::geomdecode::GeomVector<TMeshGeometryType>& positions);
// The divisor that maps b-bit quantised positions into the unit range.
double geometry_divisor(uint32_t bits);

// Index streams: one binding and one property order per component. A stream whose component
// count differs from `graphs` (or that has no descriptor) is treated as absent: every component
// gets an empty order and no binding.
bool binaryDecodeTMeshPropBindingArray(tvx::geomdecode::DecodeContext& ctx, BinaryChunk& chunk,
                                       tvx::geomdecode::GeomVector<TMeshGraphRecord>& graphs,
                                       tvx::geomdecode::GeomVector<PropOrderRecord>& orders,
                                       tvx::geomdecode::GeomVector<TMeshPropBindingType>& bindings);
// The working arrays of the index-stream stage. A decode keeps one for all its index streams
// and components, so that they are taken once rather than once per stream.
struct PropBindingScratch {
    tvx::geomdecode::GeomVector<uint8_t> x, y, s;
    tvx::geomdecode::GeomVector<int32_t> c;
    tvx::geomdecode::GeomVector<int32_t> ranks;  // a dense rank per class
    tvx::geomdecode::GeomVector<int32_t> table;  // property per class rank, -1 until opened
    tvx::geomdecode::GeomVector<std::pair<int32_t, int32_t>> pairs, sorting;  // (class, place) while ranking
    tvx::geomdecode::GeomVector<uint32_t> counts;  // classes per key while sorting
    tvx::geomdecode::GeomVector<int32_t> ringWork;  // per-vertex working entries
};
bool binaryDecodeTMeshPropBindingArray(tvx::geomdecode::DecodeContext& ctx, BinaryChunk& chunk,
                                       tvx::geomdecode::GeomVector<TMeshGraphRecord>& graphs,
                                       tvx::geomdecode::GeomVector<PropOrderRecord>& orders,
                                       tvx::geomdecode::GeomVector<TMeshPropBindingType>& bindings,
                                       PropBindingScratch& scratch);
// The steps of one component, given its four arrays.
bool buildPropertySectorArray(tvx::geomdecode::DecodeContext& ctx, TMeshGraphRecord& graph,
                              const tvx::geomdecode::GeomVector<uint8_t>& x, const tvx::geomdecode::GeomVector<uint8_t>& y,
                              tvx::geomdecode::GeomVector<PropertySectorType>& sectors);
bool decodeSharing(tvx::geomdecode::DecodeContext& ctx, const tvx::geomdecode::GeomVector<uint8_t>& s,
                   const tvx::geomdecode::GeomVector<int32_t>& c, tvx::geomdecode::GeomVector<PropertySectorType>& sectors);
bool decodeDiscontinuity(tvx::geomdecode::DecodeContext& ctx, TMeshGraphRecord& graph,
                         const tvx::geomdecode::GeomVector<PropertySectorType>& sectors, TMeshPropBindingType& binding);
void buildPropertyOrderArray(const tvx::geomdecode::GeomVector<PropertySectorType>& sectors, PropOrderRecord& order);

// Attribute streams, one result per target (empty where the component gets no values). An
// absent or empty stream, or one whose component count differs, gives no values at all.
bool binaryDecodeTMeshColorArray(tvx::geomdecode::DecodeContext& ctx, BinaryChunk& chunk,
                                 const tvx::geomdecode::GeomVector<AttributeTarget>& targets,
                                 tvx::geomdecode::GeomVector<TMeshColorType>& colors);
bool binaryDecodeTMeshNormalArray(tvx::geomdecode::DecodeContext& ctx, BinaryChunk& chunk,
                                  const tvx::geomdecode::GeomVector<AttributeTarget>& targets,
                                  const tvx::geomdecode::GeomVector<TMeshGeometryType>& quantised,
                                  tvx::geomdecode::GeomVector<TMeshNormalType>& normals);
bool binaryDecodeTMeshTexCoordArray(tvx::geomdecode::DecodeContext& ctx, BinaryChunk& chunk,
                                    const tvx::geomdecode::GeomVector<AttributeTarget>& targets,
                                    tvx::geomdecode::GeomVector<TMeshTexCoordType>& texCoords);

// Colour channel normalisation (bits n of the channel; channel 0 Y, 1 I, 2 Q).
float normalizeColor(int32_t value, uint32_t bits, int channel);
// Texture-coordinate normalisation of one quantised value.
double texcoord_divisor(uint32_t bits);

namespace tvx::geomdecode {
// A mean rounded half away from zero, wrapped into 32 bits through 64 so that no out-of-range
// double is ever cast to an integer. Inline: every predicted value of every stream takes it.
inline int32_t round_mean(double mean) {
    // The half takes the mean's sign by a bit operation rather than a branch, whose direction
    // follows no pattern from one mean to the next. Only -0 (and NaN) take the other half than a
    // test `mean >= 0` would give them, and both still come to 0.
    double t = mean + std::copysign(0.5, mean);
    // Means of 32-bit values stay far inside this; anything else is brought in, not cast.
    constexpr double kLimit = 9.0e18;
    if (!(t < kLimit)) t = t != t ? 0.0 : kLimit;
    if (t < -kLimit) t = -kLimit;
    return int32_t(uint32_t(uint64_t(int64_t(t))));
}
// Two doubles worked on together: each lane gives exactly what the same double arithmetic gives
// alone, so a stream maps two values per step without moving a bit of either.
using DoublePair = double __attribute__((vector_size(16)));
// Prediction + residual as the streams' 32-bit two's-complement arithmetic.
inline int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
}  // namespace tvx::geomdecode
