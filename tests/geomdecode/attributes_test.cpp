// The stages after the connectivity on hand-worked fixtures: positions (residuals, predictions
// and their rounding), the divisors, the sphere, colour and texture-coordinate mapping, YIQ to
// RGB, flags and the face sets they end in.
#include "tests/geomdecode/FullDecodeHarness.h"

#include "geomdecode/Attributes.h"
#include "geomdecode/DecodeIFSList.h"
#include "geomdecode/QuantizationSphere.h"
#include "support/geomdecode/GeomAttributeStreams.h"
#include "support/scene/MeshRecords.h"
#include "support/geomdecode/TopologyFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using geomtest::FullDecode;
using geomtest::ints_of;
using geomtest::StreamSet;
using geomtest::values_of;
using namespace tvxtest;
using Ints = std::vector<int32_t>;
using Floats = std::vector<float>;

constexpr int32_t kOk = 0;
enum { A, B, C, D };

Bytes connectivity(const std::vector<TopoComponent>& components) {
    TopoStream s;
    s.components = components;
    return connectivity_stream(s);
}

// Positions of the tetrahedron, by hand. A has no decoded neighbour: raw. B sees only A: its
// prediction is A. C has the decoded pair (A, B), whose far vertex D is not decoded yet: the mean
// of A and B. D has three parallelograms, B + C - A, A + B - C and C + A - B: their mean is
// (A + B + C) / 3.
//   A = (0, 20, 30)   raw
//   B = (-5, 20, 25)  prediction A = (0, 20, 30), residual (-5, 0, -5)
//   C = (-3, 22, 28)  prediction ((0 - 5) / 2 = -2.5 -> -3, 20, 55 / 2 = 27.5 -> 28), residual (0, 2, 0)
//   D = (-4, 25, 31)  prediction (-8 / 3 -> -3, 62 / 3 -> 21, 83 / 3 -> 28), residual (-1, 4, 3)
const Int3 kTetra[4] = {{0, 20, 30}, {-5, 20, 25}, {-3, 22, 28}, {-4, 25, 31}};

Bytes hand_tetrahedron_positions() {
    BitWriter w;
    w.bits(1, 16).f32(1.0f).f32(2.0f).f32(3.0f).f32(2.0f).bits(10, 5);
    HuffmanBlock block;
    for (int32_t v : {0, 20, 30}) block.entries.push_back({v, true, 10});
    for (int32_t v : {-5, 0, -5, 0, 2, 0, -1, 4, 3}) block.entries.push_back({v, false, 0});
    write_huffman_block(w, block);
    return vcbin_stream(1, w.bytes());
}

TEST(GeomPositions, HandWorkedTetrahedronDecodesToItsPositions) {
    StreamSet s;
    s[VCIFS_COORD] = hand_tetrahedron_positions();
    s[VCIFS_COORD_INDEX] = connectivity({tetrahedron()});
    FullDecode d;
    geomtest::decode_all(s, d);
    ASSERT_EQ(d.result, kOk);
    ASSERT_EQ(d.count, 1u);
    Floats expected;
    const double origin[3] = {1, 2, 3};
    for (const Int3& q : kTetra)
        for (int a = 0; a < 3; ++a) expected.push_back(float(double(q[size_t(a)]) / 1023.0 * 2.0 + origin[a]));
    EXPECT_EQ(values_of(d[0].coord->point), expected);
    // Polygons 6 7 8 | 0 1 2 | 3 4 5 | 9 10 11 over the triangles (A C D) (A D B) (A B C) (B D C).
    EXPECT_EQ(ints_of(d[0].coordIndex), (Ints{A, B, C, -1, A, C, D, -1, A, D, B, -1, B, D, C, -1}));
    // Only positions and connectivity: everything else keeps its constructor value.
    EXPECT_EQ(d[0].color, nullptr);
    EXPECT_EQ(d[0].normal, nullptr);
    EXPECT_EQ(d[0].texCoord, nullptr);
    EXPECT_EQ(d[0].colorMode, 1);
    EXPECT_EQ(d[0].faceFlag1, 1);
    EXPECT_EQ(d[0].faceAngle, 0.0f);
}

TEST(GeomPositions, EncoderWritesTheHandWorkedResiduals) {
    PositionsStream p;
    p.origin[0] = 1, p.origin[1] = 2, p.origin[2] = 3;
    p.range = 2;
    p.components = {{{kTetra[0], kTetra[1], kTetra[2], kTetra[3]}, 10}};
    EXPECT_EQ(positions_stream({tetrahedron_model()}, p), hand_tetrahedron_positions());
}

TEST(GeomPositions, PredictorRoundsHalfAwayFromZeroAndWraps) {
    struct Case {
        double mean;
        int32_t expected;
    };
    const Case cases[] = {{2.5, 3},       {-2.5, -3},   {2.49, 2},     {-2.49, -2},
                          {0.0, 0},       {-0.5, -1},   {1e12, -727379968}, {NAN, 0}};
    for (const Case& c : cases) EXPECT_EQ(tvx::geomdecode::round_mean(c.mean), c.expected) << c.mean;
    EXPECT_EQ(tvx::geomdecode::wrap_add(INT32_MAX, 1), INT32_MIN);
}

TEST(GeomPositions, DivisorsChangeFormulaAtTenBits) {
    const std::pair<uint32_t, double> geometry[] = {{9, 511}, {10, 1023}, {12, 4092}, {16, 65472}, {1, 1}};
    for (auto [bits, d] : geometry) EXPECT_EQ(geometry_divisor(bits), d) << bits;
    const std::pair<uint32_t, double> tex[] = {{7, 127}, {8, 255}, {10, 1020}, {15, 32640}};
    for (auto [bits, d] : tex) EXPECT_EQ(texcoord_divisor(bits), d) << bits;
}

TEST(GeomSphere, RingsAndPointsFollowTheirFormula) {
    const std::pair<uint32_t, int64_t> totals[] = {{1, 2}, {3, 20}, {4, 80}, {6, 1292}};
    for (auto [bits, total] : totals) {
        NormalRec s;
        createQuantizationSphere(s, bits);
        EXPECT_EQ(s.total(), total) << bits;
    }
    NormalRec s;
    createQuantizationSphere(s, 4);
    const int64_t rings[] = {1, 6, 11, 14, 16, 14, 11, 6, 1};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(s.first[i + 1] - s.first[i], rings[i]) << i;
    createQuantizationSphere(s, 1);
    float p[3];
    sphere_point(s, 1, p);
    EXPECT_NEAR(p[0], 5.9e-10, 1e-11);
    EXPECT_EQ(p[1], 0.0f);
    EXPECT_EQ(p[2], -1.0f);
    // Table and computed points agree with the formula, for a cached and an uncached sphere.
    for (uint32_t bits : {5u, 9u}) {
        createQuantizationSphere(s, bits);
        const auto model = model_sphere(bits);
        ASSERT_EQ(s.total(), int64_t(model.size()));
        for (size_t k = 0; k < model.size(); k += 97) {
            sphere_point(s, int64_t(k), p);
            for (int a = 0; a < 3; ++a) EXPECT_EQ(p[a], float(model[k][size_t(a)])) << bits << " " << k;
        }
    }
}

TEST(GeomNormals, PoleIndexReproducesThePredictedNormal) {
    const float cases[][3] = {{0, 0, 1}, {0.6f, 0.8f, 0}, {1, 2, 2}, {0, 0, -3}};
    for (const auto& c : cases) {
        float frame[3][3], n[3];
        createGlobalMat(c, frame);
        const float pole[3] = {0, 0, 1};
        retrieveNormal(pole, frame, n);
        const double l = std::sqrt(double(c[0]) * c[0] + double(c[1]) * c[1] + double(c[2]) * c[2]);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(n[a], c[a] / l, 1e-6);
        // T and B complete a right-handed orthonormal frame.
        EXPECT_NEAR(frame[0][0] * frame[1][0] + frame[0][1] * frame[1][1] + frame[0][2] * frame[1][2], 0, 1e-6);
    }
    float face[3];
    const float o[3] = {0, 0, 0}, x[3] = {2, 0, 0}, y[3] = {0, 3, 0};
    calcNormal(o, x, y, face);
    EXPECT_EQ(face[2], 1.0f);
}

TEST(GeomColors, NormalisationAndYiqConversionFollowTheirConstants) {
    EXPECT_EQ(normalizeColor(255, 8, 0), float(255.0 / 255.0 * double(0.9999f)));
    EXPECT_EQ(normalizeColor(0, 8, 1), float(-double(0.5959f)));
    EXPECT_EQ(normalizeColor(7, 3, 2), float(7.0 / 7.0 * double(1.0453f) - double(0.5227f)));
    struct Case {
        float yiq[3];
        double rgb[3];
    };
    const auto convert = [](double y, double i, double q) {
        const double r = y + 0.9562 * i + 0.621 * q, g = y - 0.2717 * i - 0.6485 * q, b = y - 1.1053 * i + 1.702 * q;
        const auto limit = [](double v) { return v > 1 ? 1.0 : (v > 0 ? v : 0.0); };
        return std::array<double, 3>{limit(r), limit(g), limit(b)};
    };
    const float inputs[][3] = {{0.5f, 0.1f, -0.1f}, {1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.2f, 0.5959f, 0.5227f}};
    for (const auto& in : inputs) {
        float rgb[3];
        yiq_to_rgb(in, rgb);
        const auto e = convert(in[0], in[1], in[2]);
        for (int a = 0; a < 3; ++a) EXPECT_EQ(rgb[a], float(e[size_t(a)]));
    }
    // Above 1 becomes 1; at or below 0 becomes 0.
    float rgb[3];
    const float bright[3] = {1.0f, 0.5f, 0.0f};
    yiq_to_rgb(bright, rgb);
    EXPECT_EQ(rgb[0], 1.0f);
    const float black[3] = {0, 0, 0};
    yiq_to_rgb(black, rgb);
    EXPECT_EQ(rgb[0], 0.0f);
}

// The tetrahedron with its positions from the encoder.
StreamSet tetrahedron_streams() {
    StreamSet s;
    PositionsStream p;
    p.components = {{{kTetra[0], kTetra[1], kTetra[2], kTetra[3]}, 10}};
    s[VCIFS_COORD] = positions_stream({tetrahedron_model()}, p);
    s[VCIFS_COORD_INDEX] = connectivity({tetrahedron()});
    return s;
}

// Positions of the two tetrahedra fixture, all at (1, 1, 1). The second part's rings are the
// first's with 4 added.
Bytes two_tetrahedra_positions() {
    MeshModel m;
    m.rings = {{C, D, B}, {A, D, C}, {B, D, A}, {C, B, A}, {6, 7, 5}, {4, 7, 6}, {5, 7, 4}, {6, 5, 4}};
    m.dummy.assign(8, false);
    m.real_count = 8;
    m.finish();
    PositionsStream p;
    p.components = {{std::vector<Int3>(8, Int3{1, 1, 1}), 4}};
    return positions_stream({m}, p);
}

TEST(GeomColors, UnpredictedColoursKeepTheRunningTotal) {
    // Two tetrahedra in one component: E (the first vertex of the second part) has no decoded
    // neighbour, so its colour is R + its residual, R being the first part's unpredicted total.
    // By hand with per-position colours (8 bits each channel): A raw 10 -> R = 10. B, C, D are
    // predicted from decoded neighbours. E: residual 5 gives 10 + 5 = 15.
    BitWriter w;
    w.bits(1, 16).bits(8, 32).bits(8, 4).bits(8, 4).bits(8, 4);
    // Y residuals: A 10, B 0 (prediction 10), C 0, D 0, E 5, F 0, G 0, H 0.
    for (int ch = 0; ch < 3; ++ch) write_zero_run_block(w, zero_run_pack({10, 0, 0, 0, 5, 0, 0, 0}, 11));
    StreamSet s;
    s[VCIFS_COORD_INDEX] = connectivity({two_tetrahedra()});
    s[VCIFS_COORD] = two_tetrahedra_positions();
    s[VCIFS_COLOR] = vcbin_stream(3, w.bytes());
    FullDecode d;
    geomtest::decode_all(s, d);
    ASSERT_EQ(d.result, kOk);
    ASSERT_NE(d[0].color, nullptr);
    ASSERT_EQ(d[0].color->color.count, 8u);
    const auto rgb_of = [](int32_t q) {
        const float y = float(q / 255.0 * double(0.9999f));
        const float i = float(q / 255.0 * double(1.1918f) - double(0.5959f));
        const float qq = float(q / 255.0 * double(1.0453f) - double(0.5227f));
        const float in[3] = {y, i, qq};
        float out[3];
        yiq_to_rgb(in, out);
        return std::vector<float>(out, out + 3);
    };
    const Floats colors = values_of(d[0].color->color);
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(Floats(colors.begin() + v * 3, colors.begin() + v * 3 + 3), rgb_of(v < 4 ? 10 : 15)) << v;
}

TEST(GeomTexCoords, UnpredictedPairsComeFromTheBack) {
    // Per position on two tetrahedra: A and E are unpredicted. The stream holds 8 pairs, 6
    // predicted residuals (all 0) then the raw pairs; A takes the last pair (3, 4), E the one
    // before it (1, 2).
    StreamSet s;
    s[VCIFS_COORD_INDEX] = connectivity({two_tetrahedra()});
    s[VCIFS_COORD] = two_tetrahedra_positions();
    BitWriter w;
    w.bits(1, 16).bits(8, 32).bits(6, 32).bits(8, 4).f32(0.5f).f32(-1.0f).f32(2.0f);
    HuffmanBlock block;
    for (int i = 0; i < 12; ++i) block.entries.push_back({0, false, 0});
    for (int32_t v : {1, 2, 3, 4}) block.entries.push_back({v, true, 8});
    write_huffman_block(w, block);
    s[VCIFS_TEXCOORD] = vcbin_stream(5, w.bytes());
    FullDecode d;
    geomtest::decode_all(s, d);
    ASSERT_EQ(d.result, kOk);
    ASSERT_NE(d[0].texCoord, nullptr);
    EXPECT_EQ(d[0].texCoordIndex.count, 0u);
    const auto uv = [](int32_t x, int32_t y) {
        return Floats{float(0.5 + 2.0 * (x / 255.0)), float(-1.0 + 2.0 * (y / 255.0))};
    };
    Floats expected;
    for (int v = 0; v < 8; ++v) {
        const Floats e = v < 4 ? uv(3, 4) : uv(1, 2);
        expected.insert(expected.end(), e.begin(), e.end());
    }
    EXPECT_EQ(values_of(d[0].texCoord->point), expected);
}

TEST(GeomFlags, CountBeyondTheFaceSetsSetsThemAllAndReadsNoFurther) {
    StreamSet s = tetrahedron_streams();
    s[VCIFS_FLAGS] = flags_stream({{true, false, true, 255}}, 5);
    FullDecode d;
    geomtest::decode_all(s, d);
    ASSERT_EQ(d.result, kOk);
    EXPECT_EQ(d[0].faceFlag0, 1);
    EXPECT_EQ(d[0].faceFlag1, 1);
    EXPECT_EQ(d[0].faceFlag2, 0);
    EXPECT_EQ(d[0].faceFlag3, 1);
    EXPECT_EQ(d[0].faceAngle, float(255 / 255.0 * 3.141592653));
    s[VCIFS_FLAGS] = flags_stream({{false, false, false, 51}});
    FullDecode e;
    geomtest::decode_all(s, e);
    EXPECT_EQ(e[0].faceFlag1, 0);
    EXPECT_EQ(e[0].faceAngle, float(51 / 255.0 * 3.141592653));
}

TEST(GeomIndexStreams, AllZeroBitsGiveEveryVertexItsOwnProperty) {
    // X, Y and S all 0: one sector per vertex, properties numbered in creation order; the colour
    // index of every corner is then its position index.
    StreamSet s = tetrahedron_streams();
    BitWriter w;
    w.bits(1, 16);
    // The tetrahedron has 6 interior edges; 4 sectors.
    write_rle_bits(w, rle_bits(std::vector<uint8_t>(6, 0)));
    write_rle_bits(w, rle_bits(std::vector<uint8_t>(6, 0)));
    write_rle_bits(w, rle_bits(std::vector<uint8_t>(4, 0)));
    write_rle_ints(w, rle_ints({}, 0));
    s[VCIFS_COLOR_INDEX] = vcbin_stream(4, w.bytes());
    ColorComponent c;
    c.values = {{10, 10, 10}, {20, 20, 20}, {30, 30, 30}, {40, 40, 40}};
    c.layout.first_sector = {{A, 0, 3}, {B, 0, 3}, {C, 0, 3}, {D, 0, 3}};
    c.layout.corner_property.resize(12);
    const MeshModel m = tetrahedron_model();
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k) c.layout.corner_property[size_t(m.corner[size_t(v)][size_t(k)])] = v;
    s[VCIFS_COLOR] = colors_stream({m}, {c});
    FullDecode d;
    geomtest::decode_all(s, d);
    ASSERT_EQ(d.result, kOk);
    ASSERT_NE(d[0].color, nullptr);
    EXPECT_EQ(ints_of(d[0].colorIndex), ints_of(d[0].coordIndex));
    // And the same streams through the index encoder.
    const IndexStreamResult r = index_stream({m}, {{0, 2, 3, 0, 3, 1, 0, 1, 2, 1, 3, 2}}, 4);
    EXPECT_EQ(r.bytes, *s[VCIFS_COLOR_INDEX]);
}

TEST(GeomIndexStreams, SharedClassesGetOneProperty) {
    // The tetrahedron with S = 1 for B and D (class 7) and 0 for A and C: properties A 0, B 1,
    // C 2, D 1. The order lists three properties, D's value is B's.
    StreamSet s = tetrahedron_streams();
    BitWriter w;
    w.bits(1, 16);
    write_rle_bits(w, rle_bits(std::vector<uint8_t>(6, 0)));
    write_rle_bits(w, rle_bits(std::vector<uint8_t>(6, 0)));
    write_rle_bits(w, rle_bits({0, 1, 0, 1}));
    write_rle_ints(w, rle_ints({7, 7}, 7));
    s[VCIFS_COLOR_INDEX] = vcbin_stream(4, w.bytes());
    BitWriter cw;
    cw.bits(1, 16).bits(3, 32).bits(8, 4).bits(8, 4).bits(8, 4);
    // Property 0 unpredicted (50); property 1 predicted from A's corners only; property 2 from
    // A and B. Residuals 0 everywhere after the first: values 50, 50, 50.
    for (int ch = 0; ch < 3; ++ch) write_zero_run_block(cw, zero_run_pack({50, 0, 0}, 51));
    s[VCIFS_COLOR] = vcbin_stream(3, cw.bytes());
    FullDecode d;
    geomtest::decode_all(s, d);
    ASSERT_EQ(d.result, kOk);
    ASSERT_NE(d[0].color, nullptr);
    EXPECT_EQ(d[0].color->color.count, 3u);
    const Ints ci = ints_of(d[0].coordIndex), pi = ints_of(d[0].colorIndex);
    ASSERT_EQ(pi.size(), ci.size());
    const int32_t property[4] = {0, 1, 2, 1};
    for (size_t k = 0; k < ci.size(); ++k) EXPECT_EQ(pi[k], ci[k] < 0 ? -1 : property[ci[k]]) << k;
}

}  // namespace
