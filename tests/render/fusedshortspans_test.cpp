// The vector plane set-up of small triangles: each lane must be the scalar plane of its values to
// the bit, since the pictures depend on the exact rounding of every step.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "render/shaders/FusedShortSpans.h"
#include "render/shaders/PixelVectors.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderGouraud.h"

#if defined(__SSE2__)

namespace {

using tvx::render::Plane;

struct PlaneCase {
    const char* name;
    CTvx_TriGradientCalc g;
    float a[3][4];  // the three vertex values of each lane
};

void PrintTo(const PlaneCase& c, std::ostream* os) { *os << c.name; }

constexpr float kInf = std::numeric_limits<float>::infinity();

// Cases where a changed operation order would round differently: large origins with small
// gradients, values of mixed magnitude, negative zeros, and overflow to infinity.
const PlaneCase kPlaneCases[] = {
    {"UnitTriangle", {0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}, {{0, 1, 2, 3}, {1, 2, 3, 4}, {2, 4, 6, 8}}},
    {"FarFromOrigin",
     {0.0123f, -0.0456f, 0.0789f, 0.0012f, 612.3f, 471.9f},
     {{0.5f, 32896.0f, 1.5e6f, -2.5e6f}, {0.25f, 65000.5f, 1.6e6f, -2.4e6f}, {0.75f, 128.0f, 1.55e6f, -2.45e6f}}},
    {"MixedMagnitudes",
     {1.0e-3f, 3.0e-7f, -7.0e-5f, 2.0e-2f, 0.1f, 479.5f},
     {{1.0e7f, 1.0e-7f, -3.0f, 16777217.0f}, {1.0e7f + 1.0f, 2.0e-7f, 3.0f, 16777216.0f}, {-1.0e7f, 0.0f, -0.0f, 1.0f}}},
    {"NegativeZeros",
     {-0.0f, 0.0f, 0.0f, -0.0f, -0.0f, 0.0f},
     {{-0.0f, 0.0f, -0.0f, 1.0f}, {-0.0f, -0.0f, 0.0f, 1.0f}, {0.0f, -0.0f, -0.0f, 1.0f}}},
    {"OverflowToInfinity",
     {3.0e38f, -3.0e38f, 1.0f, 1.0f, 2.0f, 3.0f},
     {{0.0f, 1.0f, -1.0f, kInf}, {2.0f, 0.0f, 1.0f, 0.0f}, {4.0f, -1.0f, 0.5f, 1.0f}}},
};

// Bit patterns, with every NaN counted as one: the consumers truncate or compare, and every NaN
// truncates and compares alike.
uint32_t bits(float f) { return std::isnan(f) ? 0x7FC00000u : std::bit_cast<uint32_t>(f); }

class PlanesInLanes : public testing::TestWithParam<PlaneCase> {};

TEST_P(PlanesInLanes, EachLaneIsTheScalarPlaneToTheBit) {
    const PlaneCase& c = GetParam();
    const __m128 a0 = _mm_loadu_ps(c.a[0]), a1 = _mm_loadu_ps(c.a[1]), a2 = _mm_loadu_ps(c.a[2]);
    const tvx::render::Planes4 p = tvx::render::planes4_of(c.g, a0, a1, a2);
    float gx[4], gy[4], g0[4];
    _mm_storeu_ps(gx, p.gx);
    _mm_storeu_ps(gy, p.gy);
    _mm_storeu_ps(g0, p.g0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Plane s = tvx::render::plane_of(c.g, c.a[0][i], c.a[1][i], c.a[2][i]);
        EXPECT_EQ(bits(gx[i]), bits(s.gx));
        EXPECT_EQ(bits(gy[i]), bits(s.gy));
        EXPECT_EQ(bits(g0[i]), bits(s.g0));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlanesInLanes, testing::ValuesIn(kPlaneCases),
                         [](const testing::TestParamInfo<PlaneCase>& info) { return std::string(info.param.name); });

TEST(PlanesInLanes, AWorkedPlaneHasItsGradients) {
    // Vertices (0, 0), (4, 0), (0, 2): dx1 = 4, dy1 = 0, dx2 = 0, dy2 = 2, A = 8. Values 1, 9, 5
    // give the plane 1 + 2x + 2y.
    const CTvx_TriGradientCalc g{0.0f / 8.0f, 2.0f / 8.0f, 4.0f / 8.0f, 0.0f / 8.0f, 0.0f, 0.0f};
    const tvx::render::Planes4 p =
        tvx::render::planes4_of(g, _mm_set1_ps(1.0f), _mm_set1_ps(9.0f), _mm_set1_ps(5.0f));
    EXPECT_EQ(_mm_cvtss_f32(p.gx), 2.0f);
    EXPECT_EQ(_mm_cvtss_f32(p.gy), 2.0f);
    EXPECT_EQ(_mm_cvtss_f32(p.g0), 1.0f);
}

#if defined(__x86_64__) && defined(__GNUC__)
// ramp_positions8 in a function of its own that carries the AVX2 target, called only where the
// processor has it.
__attribute__((target("avx2"), noinline)) void ramp_positions8_of(const float* cosines, float* out) {
    _mm256_storeu_ps(out, tvx::render::ramp_positions8(_mm256_loadu_ps(cosines)));
}
#endif

// The three corners' ramp positions in one vector, and eight triangles' corners' in the lanes of a
// 256-bit vector: each lane must be ramp_position() of its cosine to the bit, also where the
// scaled cosine leaves the angle table or the integers.
TEST(RampPositions, EachLaneIsTheScalarRampPosition) {
    tvx::scene::tables::fill_acos_inv();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float step = 1.0f / tvx::scene::tables::kCosineScale;
    const float cosines[] = {0.0f,  -0.0f,        1.0f,           0.5f,      0.70710677f, step,     2.0f * step,
                             -step, 1.0f - step, 1.0f + step,    1.5f,      -0.25f,      1.0e10f,  -1.0e10f,
                             3.0e38f, -3.0e38f,  kInf,           -kInf,     nan,         2.0f,     131072.5f,
                             -131072.5f, 1.0e-40f, 0.99999994f};
    constexpr size_t n = sizeof(cosines) / sizeof(cosines[0]);
    for (size_t i = 0; i < n; ++i) {
        const float c[3] = {cosines[i], cosines[(i + 7) % n], cosines[(i + 13) % n]};
        float out[4];
        _mm_storeu_ps(out, tvx::render::ramp_positions3(_mm_setr_ps(c[0], c[1], c[2], 0.0f)));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(out[k]), std::bit_cast<uint32_t>(tvx::render::ramp_position(c[k])))
                << "cosine " << c[k] << " in lane " << k;
#if defined(__x86_64__) && defined(__GNUC__)
        if (!__builtin_cpu_supports("avx2")) continue;
        float c8[8], out8[8];
        for (size_t k = 0; k < 8; ++k) c8[k] = cosines[(i + 5 * k) % n];
        ramp_positions8_of(c8, out8);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(out8[k]), std::bit_cast<uint32_t>(tvx::render::ramp_position(c8[k])))
                << "cosine " << c8[k] << " in lane " << k << " of eight";
#endif
    }
}

// min(255, a + floor(b c / 256)) per colour byte, the top byte 0: the multiply-add of the
// texel by the layer ramp plus the base ramp, written out byte by byte.
uint32_t mul_add_bytes(uint32_t b, uint32_t c, uint32_t a) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const uint32_t v = ((a >> s) & 0xFF) + ((b >> s) & 0xFF) * ((c >> s) & 0xFF) / 256;
        out |= (v > 255 ? 255 : v) << s;
    }
    return out;
}

// The widened form multiplies with a high-half product of the byte shifted up by 8 and must give
// the plain per-byte rule for every byte value, whatever the top bytes hold.
TEST(WidenedMultiplyAdd, IsThePerByteRule) {
    struct Case {
        uint32_t b, c, a, expected;
    };
    // Worked by hand: 255 x 255 / 256 = 254.00 -> 254, + 1 = 255; 128 x 2 / 256 = 1; 200 x 200 / 256
    // = 156.25 -> 156, + 100 = 256 -> 255; 1 x 255 / 256 = 0.
    const Case cases[] = {
        {0x00FF8001u, 0x00FF02FFu, 0x00010000u, 0x00FF0100u},
        {0xFFC8C8C8u, 0xFFC8C8C8u, 0xFF640000u, 0x00FF9C9Cu},
        {0x00000000u, 0x00FFFFFFu, 0x00123456u, 0x00123456u},
        {0x00FFFFFFu, 0x00000000u, 0x00ABCDEFu, 0x00ABCDEFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mul_add_bytes(c.b, c.c, c.a), c.expected) << std::hex << c.b;
        EXPECT_EQ(tvx::render::mul_add1_wide(c.b, tvx::render::widen_high(c.c), tvx::render::widen(c.a)), c.expected)
            << std::hex << c.b;
    }
    // Every byte pair of the colour channels, the top byte of the texel set.
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t c = 0; c < 256; ++c) {
            const uint32_t tb = 0xFF000000u | b | (c << 8) | ((b ^ c) << 16);
            const uint32_t tc = 0x7F000000u | c | (b << 8) | (((b + c) & 0xFF) << 16);
            const uint32_t ta = 0x80000000u | ((b * 7) & 0xFF) | (((c * 3) & 0xFF) << 8) | ((b & c) << 16);
            ASSERT_EQ(tvx::render::mul_add1_wide(tb, tvx::render::widen_high(tc), tvx::render::widen(ta)),
                      mul_add_bytes(tb, tc, ta))
                << b << " " << c;
        }
}

// A 16.16 ramp position reads entry g >> 16 within the ramp and the end entries beyond it, for
// every integer part and the extremes of the fraction, including the ends of the 32-bit range.
TEST(RampIndex, ClampsToTheEndEntries) {
    const struct {
        int32_t g;
        uint32_t entry;
    } worked[] = {{std::numeric_limits<int32_t>::min(), 0},
                  {-1, 0},
                  {0, 0},
                  {0xFFFF, 0},
                  {0x10000, 1},
                  {0xFF0000, 255},
                  {0xFFFFFF, 255},
                  {0x1000000, 255},
                  {std::numeric_limits<int32_t>::max(), 255}};
    for (const auto& w : worked) EXPECT_EQ(tvx::render::ramp_index(w.g), w.entry) << w.g;
    for (int64_t i = -32768; i <= 32767; ++i) {
        const uint32_t entry = i < 0 ? 0u : i > 255 ? 255u : uint32_t(i);
        for (const int64_t fraction : {int64_t(0), int64_t(0x8000), int64_t(0xFFFF)}) {
            const auto g = int32_t(i * 65536 + fraction);
            ASSERT_EQ(tvx::render::ramp_index(g), entry) << g;
        }
    }
}

// The widened pair table of a Gouraud stage: entry i holds the layer ramp's bytes shifted up by 8
// and the base ramp's bytes, in 16-bit lanes with the top bytes' lanes 0; a ramp rewritten in
// place reads anew once the stage is given its ramps again, as every group of triangles does.
TEST(RampPairs, HoldTheWidenedRampsAndFollowTheirContents) {
    std::vector<uint32_t> layer(256), base(256);
    for (uint32_t i = 0; i < 256; ++i) {
        layer[i] = 0xFF000000u | i << 16 | (255 - i) << 8 | (i * 5 & 0xFF);
        base[i] = 0x12000000u | (i / 2) << 16 | (i & 0x0F) << 8 | 0x80u;
    }
    CTvx_ShaderGouraud2 g;
    g.Init(base.data(), layer.data());
    const auto lanes = [](uint32_t word, int shift) {
        return uint64_t(word & 0xFF) << shift | uint64_t((word >> 8) & 0xFF) << (16 + shift) |
               uint64_t((word >> 16) & 0xFF) << (32 + shift);
    };
    for (uint32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(g.pairs().layer[i], lanes(layer[i], 8)) << i;
        ASSERT_EQ(g.pairs().base[i], lanes(base[i], 0)) << i;
    }
    // Entry 3 worked by hand: layer 0xFF03FC0F -> lanes 0x0F00, 0xFC00, 0x0300, 0.
    EXPECT_EQ(g.pairs().layer[3], 0x0000'0300'FC00'0F00u);
    EXPECT_EQ(g.pairs().base[3], 0x0000'0001'0003'0080u);

    layer[7] = 0x00010203u;
    base[7] = 0x00FFFFFFu;
    g.Init(base.data(), layer.data());
    EXPECT_EQ(g.pairs().layer[7], 0x0000'0100'0200'0300u);
    EXPECT_EQ(g.pairs().base[7], 0x0000'00FF'00FF'00FFu);

    // A stage given no tables reads black.
    g.Init(nullptr, nullptr);
    EXPECT_EQ(g.pairs().layer[200], 0u);
    EXPECT_EQ(g.pairs().base[200], 0u);
}

// A short span's ramp entries: each pixel reads the entry of its 16.16 ramp position, stepped
// by the span's integer step, clamped to the ramp's ends, whether the span lies within the ramp,
// runs out of it at either end, comes into it from either end or lies beyond it throughout. The
// texel is black, so each pixel is its base entry, whose blue byte is the entry's number.
TEST(ShortSpanRampEntries, ArePositionsClampedToTheRampEnds) {
    using Spans = tvx::render::FusedShortSpans<true, false, tvx::render::DepthSpan::Mode::TestUpdate>;
    std::vector<uint32_t> layer(256, 0x00FFFFFFu), base(256);
    for (uint32_t i = 0; i < 256; ++i) base[i] = i;
    CTvx_ShaderGouraud2 gouraud;
    gouraud.Init(base.data(), layer.data());
    const uint32_t black = 0;
    struct Case {
        const char* name;
        int32_t g, dg;  // 16.16 start and step
        std::vector<uint32_t> entries;
    };
    // Worked by hand: floor of each position, then clamped to 0..255.
    const Case cases[] = {
        {"within", 0x000A8000, 0x10000, {10, 11, 12, 13, 14}},              // 10.5 up by 1
        {"within, falling from the top", 0x00FF8000, -0x10000, {255, 254, 253}},  // 255.5 down by 1
        {"within, by 40 entries", 0x00020000, 0x280000, {2, 42, 82, 122, 162, 202, 242}},
        {"out at the top", 0x00FD8000, 0x10000, {253, 254, 255, 255, 255}},  // 253.5 .. 257.5
        {"in from below", -0x24000, 0x10000, {0, 0, 0, 0, 1}},             // -2.25 .. 1.75
        {"out at the bottom", 0x18000, -0x10000, {1, 0, 0, 0}},            // 1.5 .. -1.5
        {"in from above", 0x1010000, -0x18000, {255, 255, 254, 252}},      // 257 .. 252.5
        {"beyond the top", 0x12C0000, 0x10000, {255, 255, 255}},           // 300 .. 302
        {"beyond the bottom", -0x50000, 0x8000, {0, 0, 0}},                // -5 .. -4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = int32_t(c.entries.size());
        Spans::State s{};
        s.dz = 1;
        s.texels = &black;
        s.pairs = gouraud.pairs().layer;
        // The texel column and row are 0 (lanes: u, v, ramp position, depth).
        s.word_mask = _mm_setzero_si128();
        s.word_factor = _mm_setr_epi16(1, 1, 0, 0, 0, 0, 0, 0);
        s.guv_step = _mm_setr_epi32(0, 0, c.dg, 0);
        s.dg = c.dg;
        Spans::Rows rows{};
        rows.at[0] = _mm_setr_epi32(0, 0, c.g, 0);
        std::vector<int32_t> depth(size_t(n), 0);
        std::vector<uint32_t> out(size_t(n), 0xDEADBEEFu);
        EXPECT_EQ(Spans::span_row(s, rows, 0, depth.data(), 1, n, out.data(), 0.5f), n);
        EXPECT_EQ(out, c.entries);
    }
}

// A perspective span whose first pixel is hidden: the first-run step only answers whether any
// later pixel shows (0) or none does (-1), and writes nothing. A depth equal to the span's own is
// hidden (a pixel shows only where it is nearer, z > held); each case has every pixel at exactly
// its own depth but for at most one, held one below (so that it shows). Spans of 1 to 35 pixels,
// with the showing pixel at every place (first, last, in each lane of a four-pixel group and in a
// last group that overlaps the one before), and depth steps rising, falling and wrapping past
// 2^31. The depth buffer holds only the span's words.
TEST(FirstLineRun, HiddenSpansAnswerWhetherAnyPixelShows) {
    using Spans = tvx::render::FusedShortSpans<true, false, tvx::render::DepthSpan::Mode::TestUpdate>;
    struct Steps {
        const char* name;
        uint32_t z, dz;
    };
    const Steps steps[] = {
        {"rising", 1000, 3},
        {"falling", 0x00100000, uint32_t(-5)},
        {"wrapping past 2^31", 0x7FFFFFF0u, 0x40000000u},
    };
    const int32_t lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 35};
    const Spans::State s{};
    const Spans::Lines l{};
    for (const Steps& st : steps)
        for (const int32_t n : lengths)
            for (int32_t shows = -1; shows < n; ++shows) {
                // shows: the pixel held one below its depth (-1: none); 0 is the first pixel,
                // which the step is not asked about here, so it starts at 1.
                if (shows == 0) continue;
                SCOPED_TRACE(testing::Message() << st.name << ", " << n << " pixels, showing " << shows);
                Spans::State t = s;
                t.dz = st.dz;
                std::vector<int32_t> depth(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) depth[size_t(i)] = int32_t(st.z + uint32_t(i) * st.dz);
                if (shows > 0) depth[size_t(shows)] -= 1;
                const std::vector<int32_t> held = depth;
                std::vector<uint32_t> out(size_t(n), 0xDEADBEEFu);
                EXPECT_EQ(Spans::first_line_run(t, l, 0, depth.data(), st.z, n, out.data()), shows > 0 ? 0 : -1);
                EXPECT_EQ(depth, held);
                EXPECT_EQ(out, std::vector<uint32_t>(size_t(n), 0xDEADBEEFu));
            }
}

}  // namespace

#endif
