// The compressed geometry decoder's driver: copies each stream into its own chunk, runs the
// stages in order (connectivity, positions, then each attribute with its index stream), turns
// every component into an indexed face set and applies the flags.
#include "geomdecode/DecodeIFSList.h"

#include "geomdecode/Limits.h"
#include "geomdecode/VCBitStream.h"
#include "geomdecode/VRNode.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using tvx::geomdecode::DecodeContext;
using tvx::geomdecode::GeomVector;

namespace {

// Above 1 gives 1; not above 0 (NaN included) gives +0. Colours fall on either side at no
// pattern, so the limits are taken as a max then a min rather than as branches: MAXSD answers
// its second operand unless the first is greater (NaN and -0 give +0), MINSD unless the first
// is smaller.
inline double unit_clamp(double v) {
#if defined(__SSE2__)
    const __m128d x = _mm_max_sd(_mm_set_sd(v), _mm_setzero_pd());
    return _mm_cvtsd_f64(_mm_min_sd(x, _mm_set_sd(1.0)));
#else
    if (v > 1.0) v = 1.0;
    if (!(v > 0.0)) v = 0.0;
    return v;
#endif
}

}  // namespace

void yiq_to_rgb(const float yiq[3], float rgb[3]) {
    static constexpr double kMatrix[3][3] = {
        {1.0, 0.9562, 0.621}, {1.0, -0.2717, -0.6485}, {1.0, -1.1053, 1.702}};
    for (int r = 0; r < 3; ++r) {
        double v = kMatrix[r][0] * double(yiq[0]) + kMatrix[r][1] * double(yiq[1]) + kMatrix[r][2] * double(yiq[2]);
        rgb[r] = float(unit_clamp(v));
    }
}

namespace {

// A node or array taken through the allocation hook, freed by its owner with delete.
template <class T>
T* new_node() {
    if (!tvx::geomdecode::admit_allocation(sizeof(T))) throw std::bad_alloc();
    return new T;
}

template <class A>
void allocate_values(A& array, uint32_t count) {
    using Element = std::remove_pointer_t<decltype(array.values)>;
    const size_t n = size_t(count) * A::kComponents;
    if (!tvx::geomdecode::admit_allocation(n * sizeof(Element))) throw std::bad_alloc();
    array.values = new Element[n ? n : 1];
    array.count = count;
}

// An index list built like coordIndex: per entry of the polygon corner list, -1 or the value
// `of(c)` of corner c; false when `of` refuses a corner. `of` answers -1 for the end of a
// polygon (-1) as for any corner it refuses, so every entry takes the same steps: the ends of
// polygons come at no pattern a branch could learn.
template <class Of>
bool corner_list(const GeomVector<int32_t>& polygons, VRMFInt32& out, Of&& of) {
    allocate_values(out, uint32_t(polygons.size()));
    const int32_t* const corners = polygons.data();
    int32_t* const values = out.values;
    bool refused = false;
    for (size_t k = 0; k < polygons.size(); ++k) {
        const int32_t c = corners[k];
        const int32_t v = of(c);
        refused |= (v < 0) & (c != -1);
        values[k] = v;
    }
    return !refused;
}

// The value of corner c in `table` (its first `limit` entries, at least one), when below
// `count`; else -1. A negative corner turns into an index above any limit, and a negative value
// into one above any count (counts are at most 2^31 - 1). Entry 0 stands in for a corner out of
// range, so that the choice is a select rather than a branch.
inline int32_t corner_value(const int32_t* table, uint64_t limit, int32_t c, uint32_t count) {
    const uint64_t inside = uint64_t(uint64_t(int64_t(c)) < limit);
    const int32_t p = table[size_t(int64_t(c)) & size_t(0 - inside)];
    const int32_t keep = int32_t(inside & uint64_t(uint32_t(p) < count));
    return (p & -keep) | (keep - 1);
}

#if defined(__SSE2__)
// corner_list with corner_value, four entries at a time: the look-ups stay one by one, while the
// range checks, the selects, the refusal test and the stores are taken on the four together.
// For a limit below 2^31, where "0 <= c < limit" is two signed compares.
bool table_list_by_four(const GeomVector<int32_t>& polygons, const int32_t* table, int32_t limit, uint32_t count,
                        VRMFInt32& out) {
    allocate_values(out, uint32_t(polygons.size()));
    const int32_t* const corners = polygons.data();
    int32_t* const values = out.values;
    const size_t n = polygons.size();
    const __m128i minusOne = _mm_set1_epi32(-1);
    const __m128i below = _mm_set1_epi32(limit);
    // An unsigned compare as a signed one on values with their top bit flipped.
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i counted = _mm_set1_epi32(int32_t(count ^ 0x80000000u));
    __m128i refused = _mm_setzero_si128();
    alignas(16) int32_t at[4];
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(corners + k));
        const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(c, minusOne), _mm_cmpgt_epi32(below, c));
        _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_and_si128(c, inside));
        const __m128i p = _mm_setr_epi32(table[at[0]], table[at[1]], table[at[2]], table[at[3]]);
        const __m128i keep = _mm_and_si128(inside, _mm_cmplt_epi32(_mm_xor_si128(p, flip), counted));
        const __m128i v = _mm_or_si128(_mm_and_si128(p, keep), _mm_andnot_si128(keep, minusOne));
        refused = _mm_or_si128(refused, _mm_andnot_si128(_mm_cmpeq_epi32(c, minusOne), _mm_srai_epi32(v, 31)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + k), v);
    }
    bool tailRefused = false;  // the last entries, fewer than four, one by one
    for (; k < n; ++k) {
        const int32_t c = corners[k];
        const int32_t v = corner_value(table, uint64_t(limit), c, count);
        tailRefused |= (v < 0) & (c != -1);
        values[k] = v;
    }
    return !(tailRefused || _mm_movemask_epi8(refused) != 0);
}
#endif

// The index list of `table` over the polygon corners (see corner_value).
bool table_list(const GeomVector<int32_t>& polygons, const int32_t* table, uint64_t limit, uint32_t count,
                VRMFInt32& out) {
    if (limit == 0) return corner_list(polygons, out, [](int32_t) { return -1; });
#if defined(__SSE2__)
    if (limit <= uint64_t(INT32_MAX)) return table_list_by_four(polygons, table, int32_t(limit), count, out);
#endif
    return corner_list(polygons, out, [table, limit, count](int32_t c) { return corner_value(table, limit, c, count); });
}

// A bound attribute's index list: the binding's property of every corner.
bool binding_list(const TMeshTopologyType& topology, const TMeshPropBindingType& binding, uint32_t values,
                  VRMFInt32& out) {
    const uint64_t limit = std::min<uint64_t>(uint64_t(std::max<int64_t>(int64_t(topology.triangleCount) * 3, 0)),
                                              binding.corners.size());
    return table_list(topology.polygons, binding.corners.data(), limit, values, out);
}

template <int N>
void copy_values(const float* in, float* out) {
    for (int i = 0; i < N; ++i) out[i] = in[i];
}

// The attribute's node with its values converted by `convert`, and its index list when the
// component has a binding for it. False when a corner has no property.
template <class Node, class Array, class Convert>
bool attribute_node(const TMeshTopologyType& topology, const DecodedAttribute& a, Node*& node, Array Node::*array,
                    VRMFInt32& index, Convert convert) {
    if (!a.values || a.values->count <= 0) return true;
    node = new_node<Node>();
    Array& out = node->*array;
    const uint32_t count = uint32_t(a.values->count);
    allocate_values(out, count);
    for (uint32_t i = 0; i < count; ++i)
        convert(a.values->values.data() + size_t(i) * Array::kComponents, out.values + size_t(i) * Array::kComponents);
    if (!a.binding || a.binding->corners.empty()) return true;
    return binding_list(topology, *a.binding, count, index);
}

}  // namespace

bool meshToIFS(DecodeContext& ctx, const TMeshTopologyType& topology, const TMeshGeometryType& positions,
               const DecodedAttribute& color, const DecodedAttribute& normal, const DecodedAttribute& texCoord,
               VRIndexedFaceSet& fs) {
    fs.coord = new_node<VRCoordinate>();
    allocate_values(fs.coord->point, uint32_t(positions.count));
    std::copy(positions.values.begin(), positions.values.end(), fs.coord->point.values);

    const uint64_t limit = std::min<uint64_t>(uint64_t(std::max<int64_t>(int64_t(topology.triangleCount) * 3, 0)),
                                              topology.triangles.size());
    // A position index is kept when it is not negative and below the count.
    const bool cornersOk = table_list(topology.polygons, topology.triangles.data(), limit,
                                      uint32_t(std::max(positions.count, 0)), fs.coordIndex);
    if (!cornersOk) return ctx.fail_stream();

    // An index list goes only with its attribute node: a binding whose values were dropped gives
    // neither.
    if (!attribute_node(topology, color, fs.color, &VRColor::color, fs.colorIndex,
                        [](const float* yiq, float* rgb) { yiq_to_rgb(yiq, rgb); }) ||
        !attribute_node(topology, normal, fs.normal, &VRNormal::vector, fs.normalIndex, copy_values<3>) ||
        !attribute_node(topology, texCoord, fs.texCoord, &VRTextureCoordinate::point, fs.texCoordIndex,
                        copy_values<2>))
        return ctx.fail_stream();
    return true;
}

namespace {

// Copies a stream's bytes into a fresh chunk: each stream is decoded from its own buffer.
bool copy_stream(DecodeContext& ctx, VCBitStream* stream, BinaryChunk& chunk) {
    if (!stream) return true;
    uint32_t length = 0;
    void* bytes = nullptr;
    stream->get(length, &bytes);
    if (!length || !bytes) return true;
    return appendToChunk(chunk, bytes, length) || ctx.fail_stream();
}

void apply_flags(BinaryChunk& chunk, uint32_t count, VRIndexedFaceSet** sets) {
    BinaryStrReadRec in;
    openBinInFile(in, chunk, nullptr, nullptr, nullptr);
    // The count is 32 bits and only bounds the walk over the face sets that exist.
    const uint32_t flagged = std::min(readBits(in, 32), count);
    for (uint32_t i = 0; i < flagged; ++i) {
        VRIndexedFaceSet& fs = *sets[i];
        fs.faceFlag1 = uint8_t(readBit(in));
        fs.faceFlag2 = uint8_t(readBit(in));
        fs.faceFlag3 = uint8_t(readBit(in));
        fs.faceAngle = float(double(readBits(in, 8)) / 255.0 * 3.141592653);
    }
}

// The face sets of a decode until they are handed out; released and deleted on any failure.
struct FaceSetArray {
    VRIndexedFaceSet** sets = nullptr;
    uint32_t count = 0;
    ~FaceSetArray() {
        if (!sets) return;
        for (uint32_t i = 0; i < count; ++i)
            if (sets[i]) {
                sets[i]->release();
                delete sets[i];
            }
        delete[] sets;
    }
};

// Records the vertex records a decode may make: no more than the loader's vertex cap, and no
// more than the positions and connectivity bits could pay for (a distinct position costs at
// least three bits, a copy or a dummy at least one of the connectivity stream).
uint32_t record_budget(uint32_t coordBytes, uint32_t coordIndexBytes) {
    const uint64_t bits = uint64_t(coordBytes) * 8 / 3 + uint64_t(coordIndexBytes) * 8;
    return uint32_t(std::min<uint64_t>(bits, tvx::geomdecode::kMaxVertexRecords));
}

}  // namespace

int32_t binaryDecodeFlags(VCBitStream* flags, uint32_t count, VRIndexedFaceSet** faceSets) {
    if (!flags) return tvx::geomdecode::kResultMissingStream;
    DecodeContext ctx;
    BinaryChunk chunk;
    if (copy_stream(ctx, flags, chunk)) apply_flags(chunk, count, faceSets);
    return tvx::geomdecode::kResultOk;
}

int32_t decodeIFSList(VCBitStream* coord, VCBitStream* coordIndex, VCBitStream* color, VCBitStream* colorIndex,
                      VCBitStream* normal, VCBitStream* normalIndex, VCBitStream* texCoord,
                      VCBitStream* texCoordIndex, VCBitStream* flags, uint32_t& count,
                      VRIndexedFaceSet**& faceSets) {
    if (!coord || !coordIndex) return tvx::geomdecode::kResultMissingStream;
    DecodeContext ctx;
    FaceSetArray result;
    ctx.guarded([&] {
        GeomVector<TMeshTopologyType> topologies;
        GeomVector<TMeshGraphRecord> graphs;
        {
            BinaryChunk chunk;
            if (!copy_stream(ctx, coordIndex, chunk)) return false;
            // The connectivity is required: an empty stream (or one the stream object refused)
            // cannot give it.
            if (chunk.used == 0) return ctx.fail_stream();
            uint32_t coordBytes = 0;
            coord->get(coordBytes);
            if (!binaryDecodeTMeshTopologyArray(ctx, chunk, record_budget(coordBytes, chunk.used), topologies, graphs))
                return false;
        }
        GeomVector<TMeshGeometryType> quantised, positions;
        {
            ctx.progress("geometry");
            BinaryChunk chunk;
            if (!copy_stream(ctx, coord, chunk) || !binaryDecodeTMeshGeometryArray(ctx, chunk, graphs, quantised, positions))
                return false;
        }

        // Each attribute with its index stream; an index stream is read only with its attribute.
        struct Attribute {
            GeomVector<TMeshColorType> values;
            GeomVector<TMeshPropBindingType> bindings;
        };
        Attribute attributes[3];
        VCBitStream* const attributeStreams[3][2] = {{color, colorIndex}, {normal, normalIndex}, {texCoord, texCoordIndex}};
        static constexpr const char* kStage[3] = {"color", "normal", "texture"};
        for (int a = 0; a < 3; ++a) {
            if (!attributeStreams[a][0]) continue;
            GeomVector<PropOrderRecord> orders(graphs.size());
            attributes[a].bindings.resize(graphs.size());
            if (attributeStreams[a][1]) {
                ctx.progress("propIndex");
                // Its working arrays go before the values are decoded: they would only add to
                // the decode's peak.
                BinaryChunk chunk;
                PropBindingScratch scratch;
                if (!copy_stream(ctx, attributeStreams[a][1], chunk) ||
                    !binaryDecodeTMeshPropBindingArray(ctx, chunk, graphs, orders, attributes[a].bindings, scratch))
                    return false;
            }
            GeomVector<AttributeTarget> targets(graphs.size());
            for (size_t c = 0; c < graphs.size(); ++c)
                targets[c] = AttributeTarget{&graphs[c], &attributes[a].bindings[c], &orders[c]};
            ctx.progress(kStage[a]);
            BinaryChunk chunk;
            if (!copy_stream(ctx, attributeStreams[a][0], chunk)) return false;
            const bool ok = a == 0   ? binaryDecodeTMeshColorArray(ctx, chunk, targets, attributes[a].values)
                            : a == 1 ? binaryDecodeTMeshNormalArray(ctx, chunk, targets, quantised, attributes[a].values)
                                     : binaryDecodeTMeshTexCoordArray(ctx, chunk, targets, attributes[a].values);
            if (!ok) return false;
        }
        graphs = GeomVector<TMeshGraphRecord>();
        quantised = GeomVector<TMeshGeometryType>();

        ctx.progress("Mesh to IFS");
        const uint32_t n = uint32_t(topologies.size());
        if (!tvx::geomdecode::admit_allocation(sizeof(VRIndexedFaceSet*) * n)) throw std::bad_alloc();
        result.sets = new VRIndexedFaceSet* [n ? n : 1] {};
        result.count = n;
        for (uint32_t c = 0; c < n; ++c) {
            result.sets[c] = new_node<VRIndexedFaceSet>();
            DecodedAttribute parts[3];
            for (int a = 0; a < 3; ++a)
                if (!attributes[a].values.empty())
                    parts[a] = DecodedAttribute{&attributes[a].values[c], &attributes[a].bindings[c]};
            if (!meshToIFS(ctx, topologies[c], positions[c], parts[0], parts[1], parts[2], *result.sets[c]))
                return false;
        }
        if (flags) {
            BinaryChunk chunk;
            if (!copy_stream(ctx, flags, chunk)) return false;
            apply_flags(chunk, n, result.sets);
        }
        return true;
    });
    if (ctx.failed()) return ctx.result();
    count = result.count;
    faceSets = result.sets;
    result.sets = nullptr;
    return tvx::geomdecode::kResultOk;
}
