// The whole decoder over generated meshes with every attribute, checked against the values the
// streams were made from and the face-set invariants; the streams it must refuse; and
// allocation failures at every step.
#include "tests/geomdecode/FullDecodeHarness.h"
#include "tests/geomdecode/GeomDecodeHarness.h"

#include "geomdecode/DecodeIFSList.h"
#include "support/geomdecode/GeomFullStreams.h"
#include "support/scene/MeshRecords.h"
#include "support/TestNames.h"
#include "support/geomdecode/TopologyFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using geomtest::FullDecode;
using geomtest::ints_of;
using geomtest::StreamSet;
using geomtest::values_of;
using namespace tvxtest;
using Floats = std::vector<float>;

// Result codes of the decoder as these tests expect them: 4 is a stream that breaks the format's
// rules, 5 a failed allocation. A set with no positions answers 1, which the table below writes as
// a plain number.
constexpr int32_t kOk = 0;
constexpr int32_t kBad = 4;
constexpr int32_t kNoMemory = 5;

// Slots are copied by position, so slot i of the generated set must stand for the same stream as
// slot i of the decoder's input.
StreamSet slots_of(const FullStreams& f) {
    StreamSet s;
    for (size_t i = 0; i < f.slots.size(); ++i) s[i] = f.slots[i];
    return s;
}

// Every index list as long as coordIndex with its -1 entries at the same places, every index
// inside its array.
void expect_invariants(const VRIndexedFaceSet& fs) {
    // A failed ASSERT here returns from this helper only; the calling test carries on, though it
    // is already marked as failed.
    ASSERT_NE(fs.coord, nullptr);
    const auto ci = ints_of(fs.coordIndex);
    for (int32_t v : ci) {
        // -1 is the one negative value allowed, because it closes a polygon.
        EXPECT_GE(v, -1);
        EXPECT_LT(v, int32_t(fs.coord->point.count));
    }
    // Checks one optional index list against coordIndex and its own value array. The node arrives
    // as void pointer since only its presence matters here, and the caller passes in the number of
    // values.
    const auto check = [&](const VRMFInt32& list, const void* node, uint32_t values) {
        // An empty list is legal: the attribute then follows coordIndex, or is absent altogether.
        if (list.count == 0) return;
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(list.count, fs.coordIndex.count);
        for (uint32_t k = 0; k < list.count; ++k) {
            // Both sides must agree on where polygons end. A terminator in one list alone would
            // shift every later polygon's attributes against its positions.
            EXPECT_EQ(list.values[k] == -1, ci[k] == -1) << k;
            EXPECT_LT(list.values[k], int32_t(values));
        }
    };
    // The conditional keeps an absent node from being dereferenced. The 0 it yields never becomes
    // a bound, since check stops at an empty list or at the node assertion first.
    check(fs.colorIndex, fs.color, fs.color ? fs.color->color.count : 0);
    check(fs.normalIndex, fs.normal, fs.normal ? fs.normal->vector.count : 0);
    check(fs.texCoordIndex, fs.texCoord, fs.texCoord ? fs.texCoord->point.count : 0);
}

// One mesh shape combined with one way of binding attributes: indexed applies to colours, normals
// and texture coordinates together.
struct Variant {
    const char* label;
    bool indexed;
    GeneratorOptions mesh;
};
// Lets gtest print the label in failure messages instead of the raw bytes of the struct.
void PrintTo(const Variant& v, std::ostream* os) { *os << v.label; }

class GeomFullDecode : public ::testing::TestWithParam<Variant> {};

TEST_P(GeomFullDecode, DecodesWhatTheStreamsWereMadeFrom) {
    int decoded = 0;
    for (uint32_t seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        FullStreamOptions o;
        o.mesh = GetParam().mesh;
        o.indexed_colors = o.indexed_normals = o.indexed_texcoords = GetParam().indexed;
        const std::optional<FullStreams> f = full_streams(seed, o);
        // The generator may give up on a seed. Such seeds are skipped, and the count checked after
        // the loop keeps the test from passing on too few meshes.
        if (!f) continue;
        ++decoded;
        // The polygon corner list, in coordIndex order, from the connectivity alone.
        const geomtest::Decoded topo = geomtest::decode_stream(*f->slots[1]);
        ASSERT_EQ(topo.result, kOk);
        // Entries are corner ids, with a negative value closing each polygon. The list has one
        // entry per coordIndex entry, so the same k addresses both in the loop below.
        const auto& corners = topo.topologies[0].polygons;

        FullDecode d;
        geomtest::decode_all(slots_of(*f), d);
        ASSERT_EQ(d.result, kOk);
        ASSERT_EQ(d.count, 1u);
        const VRIndexedFaceSet& fs = d[0];
        expect_invariants(fs);
        ASSERT_EQ(fs.coordIndex.count, corners.size());

        // Positions: the formula on the quantised values.
        const Floats points = values_of(fs.coord->point);
        ASSERT_EQ(points.size(), f->positions.size() * 3);
        const float* origin = f->positions_header.origin;
        // i runs over single floats: i = 7 is position 2, axis 1. A quantised 0 lands on the
        // origin and 1023 on origin + 4. The sum is formed in double and rounded to float once,
        // which the exact comparison depends on.
        for (size_t i = 0; i < points.size(); ++i)
            ASSERT_EQ(points[i], float(double(f->positions[i / 3][i % 3]) / 1023.0 * 4.0 + double(origin[i % 3])));

        ASSERT_NE(fs.color, nullptr);
        ASSERT_NE(fs.texCoord, nullptr);
        ASSERT_NE(fs.normal, nullptr);
        // A separate index list may appear only when the streams carried one; otherwise it must
        // stay empty, and the values are laid out in coordIndex order.
        EXPECT_EQ(fs.colorIndex.count != 0, GetParam().indexed);
        EXPECT_EQ(fs.texCoordIndex.count != 0, GetParam().indexed);
        EXPECT_EQ(fs.normalIndex.count != 0, GetParam().indexed);
        // Resolves which value corner k uses: its entry in the attribute's own list, or the
        // position index when that list is empty.
        const auto at = [&](const VRMFInt32& index, int32_t coord, size_t k) {
            return index.count ? index.values[k] : coord;
        };
        for (size_t k = 0; k < corners.size(); ++k) {
            const int32_t c = corners[k];
            if (c < 0) continue;
            // Comparing the index itself, not just the coordinates behind it, requires the decoder
            // to keep the generator's position order.
            ASSERT_EQ(fs.coordIndex.values[k], f->position_of(c));
            // Colours: the channel formulas, then YIQ to RGB.
            const Int3& yiq = f->colors.values[size_t(f->value_of(f->colors.layout, c))];
            // The channels have 255, 63 and 127 as their top levels. For the second, 0 gives
            // -0.5959 and 63 gives 1.1918 - 0.5959 = 0.5959. The constants are rounded to float
            // before being widened to double; plain double constants could differ in the last bit
            // and fail the exact comparison.
            const float in[3] = {float(yiq[0] / 255.0 * double(0.9999f)),
                                 float(yiq[1] / 63.0 * double(1.1918f) - double(0.5959f)),
                                 float(yiq[2] / 127.0 * double(1.0453f) - double(0.5227f))};
            float rgb[3];
            yiq_to_rgb(in, rgb);
            // Colours are stored flat, three floats each, hence the factor 3; texture coordinates
            // below use 2 and normals 3.
            const float* got = fs.color->color.values + size_t(at(fs.colorIndex, fs.coordIndex.values[k], k)) * 3;
            for (int a = 0; a < 3; ++a) ASSERT_EQ(got[a], rgb[a]) << k;
            // Texture coordinates: origin + range * x / D with D = 512 - 2 = 510 at 9 bits.
            const Int2& uv = f->texcoords.values[size_t(f->value_of(f->texcoords.layout, c))];
            const float* t = fs.texCoord->point.values + size_t(at(fs.texCoordIndex, fs.coordIndex.values[k], k)) * 2;
            // Both axes share the range 3 but have their own origin: a quantised 255 is half of
            // 510 and gives 0.25 + 1.5 = 1.75 here, and 1.0 on the other axis.
            ASSERT_EQ(t[0], float(0.25 + 3.0 * (uv[0] / 510.0)));
            ASSERT_EQ(t[1], float(-0.5 + 3.0 * (uv[1] / 510.0)));
            // Normals: the nearest sphere point to the wanted one, within the sphere's spacing.
            const auto& want = f->normals.normals[size_t(f->value_of(f->normals.layout, c))];
            const float* n = fs.normal->vector.values + size_t(at(fs.normalIndex, fs.coordIndex.values[k], k)) * 3;
            const double dot = double(n[0]) * want[0] + double(n[1]) * want[1] + double(n[2]) * want[2];
            // Normals are quantised to points on a sphere, so an exact match is impossible. For
            // unit vectors a dot product of 0.99 allows about 8 degrees between them.
            ASSERT_GT(dot, 0.99) << k;
        }
        EXPECT_EQ(fs.faceFlag2, 0);
        // The angle is a fraction of pi in steps of 1/255: 77 gives about 0.9486 radians.
        EXPECT_EQ(fs.faceAngle, float(77 / 255.0 * 3.141592653));
    }
    // At least 15 of the 25 seeds must have produced a mesh.
    EXPECT_GE(decoded, 15);
}

// Sets the two fields these tests vary and leaves the others at the generator's defaults. A sink
// chance of 0 gives the closed meshes, a positive one those with holes.
GeneratorOptions sized(int32_t vertices, double sinks) {
    GeneratorOptions o;
    o.vertices = vertices;
    o.sink_chance = sinks;
    return o;
}

// Two shapes times two bindings, so a failure in one label alone points at either hole handling or
// index decoding.
INSTANTIATE_TEST_SUITE_P(Meshes, GeomFullDecode,
                         ::testing::Values(Variant{"per_position_closed", false, sized(40, 0)},
                                           Variant{"per_property_closed", true, sized(40, 0)},
                                           Variant{"per_position_with_holes", false, sized(80, 0.08)},
                                           Variant{"per_property_with_holes", true, sized(80, 0.08)}),
                         NameByLabel{});

// ---- refusals ----

Bytes body(uint8_t id, const BitWriter& w) { return vcbin_stream(id, w.bytes()); }

// One-component attribute streams of the tetrahedron by hand, with one field chosen.
Bytes positions_with(uint32_t count, uint32_t bits, float originX, float range) {
    BitWriter w;
    // Header order is component count, three origin floats, range, then a 5-bit width per
    // component.
    w.bits(count, 16).f32(originX).f32(0).f32(0).f32(range);
    for (uint32_t i = 0; i < count; ++i) w.bits(bits, 5);
    HuffmanBlock block;
    // The first vertex is written raw, one entry per axis. A header width of 0 still gets 1-bit
    // entries, so the header field is what the zero-width case tests.
    for (int i = 0; i < 3; ++i) block.entries.push_back({1, true, uint8_t(bits ? bits : 1)});
    // Zero residuals for the other three vertices: 3 raw + 9 predicted = 12 entries, three axes
    // for four vertices.
    for (int i = 0; i < 9; ++i) block.entries.push_back({0, false, 0});
    write_huffman_block(w, block);
    return body(1, w);
}

Bytes normals_with(std::vector<std::pair<uint32_t, uint32_t>> countAndBits, std::vector<int32_t> indices) {
    BitWriter w;
    w.bits(uint32_t(countAndBits.size()), 16);
    for (auto [count, bits] : countAndBits) {
        w.bits(count, 32);
        // The width field exists only for a component that has values; writing it for a count of 0
        // would shift all the bits after it.
        if (count) w.bits(bits, 5);
    }
    HuffmanBlock block;
    // The sphere indices go in exactly as given, so a caller can place one out of range or supply
    // fewer than the header's count.
    for (int32_t i : indices) block.entries.push_back({i, false, 0});
    write_huffman_block(w, block);
    return body(7, w);
}

Bytes colors_with(uint32_t count, uint32_t bits) {
    BitWriter w;
    w.bits(1, 16).bits(count, 32);
    // Only the first channel's width is chosen by the caller; the other two stay at 8. As with
    // normals, the widths are left out when the count is 0.
    if (count) w.bits(bits, 4).bits(8, 4).bits(8, 4);
    // Each channel has its own block of count ones, and the three blocks are written even when
    // they hold nothing.
    for (int ch = 0; ch < 3; ++ch) write_zero_run_block(w, zero_run_pack(std::vector<int32_t>(count, 1), 2));
    return body(3, w);
}

Bytes texcoords_with(uint32_t count, uint32_t predicted, uint32_t bits, float range) {
    BitWriter w;
    w.bits(1, 16).bits(count, 32);
    if (count) w.bits(predicted, 32).bits(bits, 4).f32(0).f32(0).f32(range);
    HuffmanBlock block;
    // Two entries per value, one for each axis. These are the predicted residuals, all zero; the
    // loop after this one adds the remaining values as raw pairs.
    for (uint32_t i = 0; i < predicted; ++i) block.entries.push_back({0, false, 0}), block.entries.push_back({0, false, 0});
    // With predicted above count, say 5 against 4, this loop adds nothing and the block holds five
    // residual pairs.
    for (uint32_t i = predicted; i < count; ++i)
        block.entries.push_back({1, true, uint8_t(bits)}), block.entries.push_back({1, true, uint8_t(bits)});
    write_huffman_block(w, block);
    return body(5, w);
}

Bytes index_with(uint32_t xBits, uint32_t sBits, std::vector<uint32_t> classes) {
    BitWriter w;
    w.bits(1, 16);
    // Two flag lists of the same length come first, then the sector flags, then the classes. For
    // the tetrahedron the fitting lengths are 6, one per edge, and 4, one per sector.
    write_rle_bits(w, rle_bits(std::vector<uint8_t>(xBits, 0)));
    write_rle_bits(w, rle_bits(std::vector<uint8_t>(xBits, 0)));
    write_rle_bits(w, rle_bits(std::vector<uint8_t>(sBits, 1)));
    write_rle_ints(w, rle_ints(classes, 9));
    return body(4, w);
}

// One table row: a change to a valid base set, and the result the decoder must answer for it.
struct Hostile {
    const char* label;
    std::function<void(StreamSet&)> edit;
    int32_t result;
    bool colorKept = true;  // for results of 0: whether the colour attribute survives
};
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.label; }

class GeomHostileStreams : public ::testing::TestWithParam<Hostile> {};

TEST_P(GeomHostileStreams, AnswerTheirResultWithLittleMemory) {
    StreamSet s;
    // The base is a tetrahedron with one position component and four colours. It has to be
    // complete before edit runs, so that each row differs from a decodable set only by its own
    // change.
    s[VCIFS_COORD_INDEX] = [] {
        TopoStream t;
        t.components = {tetrahedron()};
        return connectivity_stream(t);
    }();
    s[VCIFS_COORD] = positions_with(1, 10, 0, 1);
    s[VCIFS_COLOR] = colors_with(4, 8);
    GetParam().edit(s);
    FullDecode d;
    geomtest::decode_all(s, d);
    EXPECT_EQ(d.result, GetParam().result);
    // Less than 1 MiB, so a header claiming 0x7fffffff normals must be refused without reserving
    // room for them.
    EXPECT_LT(d.bytes, 1u << 20);
    if (d.result == kOk) {
        ASSERT_EQ(d.count, 1u);
        expect_invariants(d[0]);
        EXPECT_EQ(d[0].color != nullptr, GetParam().colorKept);
    } else {
        // A refusal hands out nothing, not even the parts decoded before the error.
        EXPECT_EQ(d.count, 0u);
        EXPECT_EQ(d.sets, nullptr);
    }
}

// Damage in an attribute that is read fails the whole set, while an optional attribute with no
// values, or with another component count, is dropped and the result stays 0. Several rows come in
// pairs around a limit: four colours are needed, so three fail and six pass; at 3 sphere bits
// index 19 is the last valid one and 20 fails.
const Hostile kHostile[] = {
    {"valid", [](StreamSet&) {}, kOk},
    {"positions_missing", [](StreamSet& s) { s[VCIFS_COORD].reset(); }, 1},
    {"positions_empty_after_refused_descriptor", [](StreamSet& s) { s[VCIFS_COORD] = Bytes{'x', 'y'}; }, kBad},
    {"connectivity_without_descriptor", [](StreamSet& s) { (*s[VCIFS_COORD_INDEX])[0] = 'W'; }, kBad},
    {"positions_zero_bits", [](StreamSet& s) { s[VCIFS_COORD] = positions_with(1, 0, 0, 1); }, kBad},
    {"positions_nan_origin", [](StreamSet& s) { s[VCIFS_COORD] = positions_with(1, 10, NAN, 1); }, kBad},
    {"positions_infinite_range", [](StreamSet& s) { s[VCIFS_COORD] = positions_with(1, 10, 0, INFINITY); }, kBad},
    {"positions_other_component_count", [](StreamSet& s) { s[VCIFS_COORD] = positions_with(2, 10, 0, 1); }, kBad},
    {"colors_zero_bits", [](StreamSet& s) { s[VCIFS_COLOR] = colors_with(4, 0); }, kBad},
    {"colors_fewer_than_needed", [](StreamSet& s) { s[VCIFS_COLOR] = colors_with(3, 8); }, kBad},
    {"colors_more_than_needed_are_dropped", [](StreamSet& s) { s[VCIFS_COLOR] = colors_with(6, 8); }, kOk},
    {"colors_without_values", [](StreamSet& s) { s[VCIFS_COLOR] = colors_with(0, 8); }, kOk, false},
    {"colors_other_component_count",
     [](StreamSet& s) {
         BitWriter w;
         // Claims two components where the connectivity has one, and ends there, so the count
         // alone must decide. Colours are dropped for this; positions, which are required, fail
         // the set in the same situation.
         w.bits(2, 16);
         s[VCIFS_COLOR] = body(3, w);
     },
     kOk, false},
    {"normals_sphere_bits_above_16", [](StreamSet& s) { s[VCIFS_NORMAL] = normals_with({{4, 17}}, {0, 0, 0, 0}); }, kBad},
    {"normals_zero_bits_before_any_sphere", [](StreamSet& s) { s[VCIFS_NORMAL] = normals_with({{4, 0}}, {0, 0, 0, 0}); }, kBad},
    {"normals_index_beyond_the_sphere", [](StreamSet& s) { s[VCIFS_NORMAL] = normals_with({{4, 3}}, {0, 20, 0, 0}); }, kBad},
    {"normals_negative_index", [](StreamSet& s) { s[VCIFS_NORMAL] = normals_with({{4, 3}}, {0, -1, 0, 0}); }, kBad},
    {"normals_last_point_of_the_sphere", [](StreamSet& s) { s[VCIFS_NORMAL] = normals_with({{4, 3}}, {19, 0, 0, 0}); }, kOk},
    {"normals_count_above_the_bits", [](StreamSet& s) { s[VCIFS_NORMAL] = normals_with({{0x7fffffff, 3}}, {0}); }, kBad},
    {"texcoords_zero_bits", [](StreamSet& s) { s[VCIFS_TEXCOORD] = texcoords_with(4, 3, 0, 1); }, kBad},
    {"texcoords_predicted_above_count", [](StreamSet& s) { s[VCIFS_TEXCOORD] = texcoords_with(4, 5, 8, 1); }, kBad},
    {"texcoords_nan_range", [](StreamSet& s) { s[VCIFS_TEXCOORD] = texcoords_with(4, 3, 8, NAN); }, kBad},
    // The tetrahedron predicts 3 of its 4 values: 2 predicted residuals run out.
    {"texcoords_predicted_residuals_run_out", [](StreamSet& s) { s[VCIFS_TEXCOORD] = texcoords_with(4, 2, 8, 1); }, kBad},
    {"texcoords_raw_pairs_run_out", [](StreamSet& s) { s[VCIFS_TEXCOORD] = texcoords_with(4, 4, 8, 1); }, kBad},
    {"texcoords_valid", [](StreamSet& s) { s[VCIFS_TEXCOORD] = texcoords_with(4, 3, 8, 1); }, kOk},
    {"index_without_its_attribute_is_never_read",
     [](StreamSet& s) {
         // The base set has no normals, so this index belongs to nothing and its bytes must not
         // affect the result.
         s[VCIFS_NORMAL_INDEX] = Bytes{'V', 'C', 'B', 'i', 'n', 13, 8, 0, 0xFF};
     },
     kOk},
    {"index_x_shorter_than_the_edges", [](StreamSet& s) { s[VCIFS_COLOR_INDEX] = index_with(5, 4, {1, 1, 1, 1}); }, kBad},
    {"index_s_shorter_than_the_sectors", [](StreamSet& s) { s[VCIFS_COLOR_INDEX] = index_with(6, 3, {1, 1, 1}); }, kBad},
    {"index_c_shorter_than_the_shared_sectors", [](StreamSet& s) { s[VCIFS_COLOR_INDEX] = index_with(6, 4, {1, 1}); }, kBad},
    {"index_all_shared_one_class",
     [](StreamSet& s) {
         // All four sectors name the same class, so a single colour serves the whole mesh. Without
         // the index, even three colours would be too few.
         s[VCIFS_COLOR_INDEX] = index_with(6, 4, {9, 9, 9, 9});
         s[VCIFS_COLOR] = colors_with(1, 8);
     },
     kOk},
    {"index_other_component_count_is_absent",
     [](StreamSet& s) {
         BitWriter w;
         // Three components against the mesh's one: the index counts as absent, and the four
         // colours are used by position instead, so the colour attribute survives.
         w.bits(3, 16);
         s[VCIFS_COLOR_INDEX] = body(4, w);
     },
     kOk},
};
INSTANTIATE_TEST_SUITE_P(Streams, GeomHostileStreams, ::testing::ValuesIn(kHostile), NameByLabel{});

// ---- memory ----

TEST(GeomFullDecodeMemory, EveryAllocationFailureAnswersFiveAndLeaksNothing) {
    FullStreamOptions o;
    o.mesh = sized(30, 0.05);
    std::optional<FullStreams> f;
    // Tries seeds from 3 upwards until the generator yields a mesh.
    for (uint32_t seed = 3; !f; ++seed) f = full_streams(seed, o);
    const StreamSet s = slots_of(*f);
    int64_t n = 0;
    // Each round makes a later allocation fail, beginning with number 0, and starts from a fresh
    // FullDecode. The first success means n lies past the last allocation, so every earlier one
    // has been tried.
    for (;; ++n) {
        FullDecode d;
        geomtest::decode_all(s, d, n);
        if (d.result == kOk) break;
        ASSERT_EQ(d.result, kNoMemory) << n;
        EXPECT_EQ(d.count, 0u);
        // Ends the test if the decoder never succeeds, which would otherwise loop forever.
        ASSERT_LT(n, 100000);
    }
    EXPECT_GT(n, 20);  // every stage allocates
}

}  // namespace
