// The four inverse wavelets on hand-worked 4 x 4 regions, constant regions over larger sizes,
// and the colour conversions' own examples.
#include "mediadecode/BmpImage.h"
#include "mediadecode/YIQ.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Region = std::vector<std::vector<int>>;
using Reconstruction = void (*)(int16_t*, int32_t, int32_t, int32_t, int32_t*);

// Runs a reconstruction on the region placed at the top left of a wider plane (stride 6), whose
// other columns must stay untouched.
Region rebuild(Reconstruction f, const Region& in) {
    const int rows = int(in.size()), cols = int(in[0].size()), stride = cols + 2;
    std::vector<int16_t> plane(size_t(rows * stride), 77);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) plane[size_t(r * stride + c)] = int16_t(in[size_t(r)][size_t(c)]);
    std::vector<int32_t> line(64);
    f(plane.data(), rows, cols, stride, line.data());
    Region out(size_t(rows), std::vector<int>(size_t(cols), 0));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) out[size_t(r)][size_t(c)] = plane[size_t(r * stride + c)];
        EXPECT_EQ(plane[size_t(r * stride + cols)], 77);
        EXPECT_EQ(plane[size_t(r * stride + cols + 1)], 77);
    }
    return out;
}

struct HandCase {
    const char* label;
    Reconstruction f;
    Region in, expected;
};

void PrintTo(const HandCase& c, std::ostream* os) { *os << c.label; }

class HandWorkedRegion : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandWorkedRegion, RebuildsAsWorkedByHand) {
    EXPECT_EQ(rebuild(GetParam().f, GetParam().in), GetParam().expected);
}

// Worked step by step from the lifting formulas (f = K = 2). The lossy full case carries a
// negative row detail (-3), whose column pass gives (-4) >> 2 = -1, an arithmetic shift.
INSTANTIATE_TEST_SUITE_P(
    Reconstructions, HandWorkedRegion,
    ::testing::Values(
        HandCase{"lossy_full", CYIQ::WaveletReconsT,
                 {{8, 4, -3, 0}, {0, 12, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}},
                 {{6, 0, 1, 2}, {10, 4, 3, 2}, {4, 2, 3, 4}, {0, 0, 3, 6}}},
        HandCase{"lossy_full_column_detail_only", CYIQ::WaveletReconsT,
                 {{8, 4, 0, 0}, {0, 12, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}},
                 {{1, 1, 1, 2}, {5, 5, 3, 2}, {3, 3, 3, 4}, {0, 0, 3, 6}}},
        // Only the 2 x 2 low band is read; the rest may hold anything.
        HandCase{"lossy_detail_free", CYIQ::WaveletReconsTFast,
                 {{8, 4, 99, 99}, {0, 12, 99, 99}, {99, 99, 99, 99}, {99, 99, 99, 99}},
                 {{4, 4, 3, 2}, {4, 4, 3, 2}, {2, 2, 3, 4}, {0, 0, 3, 6}}},
        HandCase{"integer_full", CYIQ::IntWaveletReconsT,
                 {{10, 20, 2, -4}, {30, 40, 0, 1}, {-2, 0, 0, 0}, {1, 3, 0, 0}},
                 {{10, 13, 20, 24}, {22, 25, 30, 32}, {30, 35, 41, 40}, {29, 33, 38, 37}}},
        HandCase{"integer_detail_free", CYIQ::IntWaveletReconsTFast,
                 {{10, 20, 99, 99}, {30, 40, 99, 99}, {99, 99, 99, 99}, {99, 99, 99, 99}},
                 {{10, 15, 20, 20}, {20, 25, 30, 30}, {30, 35, 40, 40}, {30, 35, 40, 40}}}),
    tvxtest::NameByLabel());

// A constant low band c with zero detail gives a constant region: c from the integer
// reconstructions, (c + 1) >> 1 from the lossy ones (their row pass halves the low band).
TEST(ConstantRegion, StaysConstantAtEverySize) {
    struct Case {
        Reconstruction f;
        const char* name;
        bool halves;
    };
    const Case cases[] = {{CYIQ::WaveletReconsT, "lossy full", true},
                          {CYIQ::WaveletReconsTFast, "lossy detail-free", true},
                          {CYIQ::IntWaveletReconsT, "integer full", false},
                          {CYIQ::IntWaveletReconsTFast, "integer detail-free", false}};
    for (const Case& c : cases) {
        for (int rows : {4, 6, 16}) {
            for (int cols : {4, 10, 32}) {
                for (int value : {0, 9, 10, -7, 300}) {
                    Region in(size_t(rows), std::vector<int>(size_t(cols), 0));
                    for (int r = 0; r < rows / 2; ++r)
                        for (int col = 0; col < cols / 2; ++col) in[size_t(r)][size_t(col)] = value;
                    const int want = c.halves ? (value + 1) >> 1 : value;
                    const Region out = rebuild(c.f, in);
                    for (const auto& row : out)
                        for (int v : row) ASSERT_EQ(v, want) << c.name << " " << rows << "x" << cols << " " << value;
                }
            }
        }
    }
}

// ---- colour conversion ----
struct Pixel {
    int y, i, q;
    int blue, green, red;
};

std::vector<int> convert(void (*f)(const int16_t*, const int16_t*, const int16_t*, uint8_t*, int32_t, int32_t,
                                   int32_t, int32_t, int32_t),
                         const Pixel& p) {
    const int16_t y = int16_t(p.y), i = int16_t(p.i), q = int16_t(p.q);
    uint8_t out[4] = {1, 1, 1, 1};
    f(&y, &i, &q, out, 1, 1, 1, 1, 128);
    EXPECT_EQ(out[3], 0);  // the row padding
    return {out[0], out[1], out[2]};
}

TEST(ColourConversion, LossyExamples) {
    // Y' = Y + 128; blue = Y' + ((1744 Q - 1133 I) >> 10), green = Y' + ((-279 I - 662 Q) >> 10),
    // red = Y' + ((979 I + 636 Q) >> 10), each clamped.
    const Pixel cases[] = {
        {0, 0, 0, 128, 128, 128},
        {127, 0, 127, 255, 172, 255},  // 255 + 216, 255 - 83, 255 + 78
        // -1133 * 100 >> 10 = -111 (floor of -110.6); -279 * 100 >> 10 = -28; 979 * 100 >> 10 = 95.
        {0, 100, 0, 17, 100, 223},
        // Far outside the clamping table's range, still clamped.
        {5000, 0, 0, 255, 255, 255},
        {-5000, 0, 0, 0, 0, 0},
    };
    for (const Pixel& p : cases) {
        EXPECT_EQ(convert(CBmpImage::YiqToRgbFull, p), (std::vector<int>{p.blue, p.green, p.red}))
            << p.y << " " << p.i << " " << p.q;
    }
}

TEST(ColourConversion, LosslessExamples) {
    // g = 256 + Y, b = (g >> 1) + Q, r = (g >> 1) + I, green = g - ((b + r) >> 1), b and r
    // taken before clamping.
    struct Case {
        int y, i, q, blue, green, red;
    };
    const Case cases[] = {
        {-256, 0, 0, 0, 0, 0},
        {0, 0, 0, 128, 128, 128},
        {-100, 20, -30, 48, 83, 98},  // g 156, b 48, r 98, green 156 - 73
        // b = 150 + 200 = 350 and r = 150 - 200 = -50 stay unclamped inside: green = 300 - 150.
        {44, -200, 200, 255, 150, 0},
    };
    for (const Case& c : cases) {
        const int16_t y = int16_t(c.y), i = int16_t(c.i), q = int16_t(c.q);
        uint8_t out[4] = {1, 1, 1, 1};
        CBmpImage::IntYiqToRgbFull(&y, &i, &q, out, 1, 1, 1, 1);
        EXPECT_EQ((std::vector<int>{out[0], out[1], out[2], out[3]}), (std::vector<int>{c.blue, c.green, c.red, 0}))
            << c.y << " " << c.i << " " << c.q;
    }
}

// Half-resolution chroma: pixel (r, c) takes chroma (r >> 1, c >> 1) from planes whose stride is
// half the luma's; odd sizes end with single pixels.
TEST(ColourConversion, QuadChromaIsSharedByFourPixels) {
    const int32_t stride = 4;  // padded width 4: chroma stride 2
    std::vector<int16_t> y(16, 0), i(4, 0), q(4, 0);
    q[0] = 127;   // chroma (0, 0): pixels (0..1, 0..1)
    q[3] = -127;  // chroma (1, 1): pixels (2, 2) (the image is 3 x 3)
    uint8_t out[3 * (9 + 3)] = {};
    CBmpImage::YiqToRgbQuad(y.data(), i.data(), q.data(), out, stride, 3, 3, 3, 128);
    auto at = [&](int r, int c) { return std::vector<int>{out[r * 12 + 3 * c], out[r * 12 + 3 * c + 1], out[r * 12 + 3 * c + 2]}; };
    // Q = 127 at Y' = 128: blue 128 + 216, green 128 - 83, red 128 + 78.
    const std::vector<int> warm = {255, 45, 206}, grey = {128, 128, 128};
    // Q = -127: 1744 * -127 >> 10 = -217, -662 * -127 >> 10 = 82, 636 * -127 >> 10 = -79.
    const std::vector<int> cold = {0, 210, 49};
    EXPECT_EQ(at(0, 0), warm);
    EXPECT_EQ(at(1, 1), warm);
    EXPECT_EQ(at(0, 2), grey);
    EXPECT_EQ(at(2, 0), grey);
    EXPECT_EQ(at(2, 2), cold);
}

}  // namespace
