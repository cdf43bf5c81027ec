// The blenders' fill loops against a plain texel-by-texel statement of the same rules, over sizes,
// angles and balances that reach every direction case and increments outside the 32-bit range,
// and over tables of random parameters and sizes: the fill may table, hoist and skip runs of equal
// texels, but not one texel may differ.
#include "fileformat/io/Bytes.h"
#include "scene/textures/ColorEnvelope.h"
#include "scene/textures/TexPROC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using ld = long double;

// ---- the rules, stated per texel ----

float narrow(ld v) {
    // A long double outside float's range has no portable conversion, so it is turned into an
    // infinity by hand. NaN fails both comparisons and passes through the plain conversion.
    if (v > ld(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    if (v < -ld(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    return float(v);
}

int32_t byte_of(float f) {
    // Done in long double because single precision can tip a result over: 0.9f * 255 + 0.5 is
    // about 229.999994 and floors to 229, while as a float that sum would round to 230. The mask
    // keeps the low byte, so values outside 0 to 1 wrap: 2.0 gives 510 and then 254. Infinities
    // and NaN give 0.
    const ld v = std::floor(ld(f) * 255 + 0.5L);
    return (std::isfinite(v) ? tvx::ftoi(v) : 0) & 0xFF;
}

uint32_t increment(ld x) {
    if (!std::isfinite(x)) return 0;
    // Halves round up for positive x: 2.5 gives 3 and 2.4 gives 2. For negative x the fraction is
    // never above zero, so -1.7 becomes -1. The result is unsigned, and adding it to a start byte
    // wraps to the right place: 10 plus 0xFFFFFFFF is 9.
    return uint32_t(tvx::ftoi(x)) + (x - std::trunc(x) >= 0.5L ? 1u : 0u);
}

float slope(ld rise, ld run) {
    if (run == 0) return 0.0f;
    const ld q = rise / run;
    // A quotient that is finite here may still pass float's range and narrow to an infinity. The
    // product made from it is then not finite, and increment turns that into 0.
    return std::isfinite(q) ? narrow(q) : 0.0f;
}

// A texel's place in the turned frame: along runs in the gradient's direction and across at right
// angles to it. The linear rule uses only along; the checker needs both.
struct Axis {
    ld along, across;
};

// The signs of s and c choose the corner from which distance is measured, so that along is never
// negative inside the texture: bottom left, bottom right, top right and top left for the four
// cases in order. With s = 1, c = 0 and a width of 7, along is simply j, from 0 to 6.
Axis position(float s, float c, ld i, ld j, ld w1, ld h1) {
    if (c >= 0 && s >= 0) return {j * s + (h1 - i) * c, j * c - (h1 - i) * s};
    if (c >= 0 && s < 0) return {-(w1 - j) * s + (h1 - i) * c, -(w1 - j) * c - (h1 - i) * s};
    if (c < 0 && s <= 0) return {-(w1 - j) * s - i * c, -(w1 - j) * c + i * s};
    if (c < 0 && s > 0) return {j * s - i * c, j * c + i * s};
    // Reached only when s or c is NaN, since the four tests above cover the other sign
    // combinations. The whole texture then sits at distance 0.
    return {0, 0};
}

// Components are not masked to a byte. One above 255 spills into the fields above it, 256 in green
// setting the lowest bit of red, and the fill has to show the same spill.
uint32_t pack(const uint32_t c[3]) { return 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2]; }

std::vector<uint32_t> linear(const CTvx_ColorBlenderLinearGradient::Parameters& p, uint32_t w, uint32_t h) {
    const ld a = p.angle, t = p.balance, W = w, H = h;
    // S and C, from the angle itself, select the formula for the length; s and c, from a quarter
    // turn minus the angle, measure it and place the texels. The pairs can disagree near a quarter
    // turn: at angle 0, S is 0 while c is a tiny negative number, so one pair cannot stand in for
    // the other.
    const float S = float(std::sin(a)), C = float(std::cos(a));
    const float s = float(std::sin(ld(1.5707964f) - a)), c = float(std::cos(ld(1.5707964f) - a));
    // Stays 0 when no formula below applies, as with a NaN angle or with -2.0, where S and C are
    // both negative but the angle is outside the written range.
    ld L = 0;
    if (C >= 0 && S >= 0)
        L = W * s + H * c;
    else if (S >= 0)
        L = -W * s + H * c;
    else if (a >= ld(3.1415927f) && a <= ld(4.712389f))
        L = -W * s - H * c;
    else if (C >= 0)
        L = W * s - H * c;
    const ld F = L * t;
    const int32_t st[3] = {byte_of(p.start.r), byte_of(p.start.g), byte_of(p.start.b)};
    const int32_t en[3] = {byte_of(p.end.r), byte_of(p.end.g), byte_of(p.end.b)};
    const int32_t given[3] = {byte_of(p.middle.r), byte_of(p.middle.g), byte_of(p.middle.b)};
    int32_t mid[3];
    // Without a given middle the average is taken on the bytes with integer division, so 255 and 0
    // meet at 127.
    for (int k = 0; k < 3; ++k) mid[k] = p.use_middle ? given[k] : (st[k] + en[k]) / 2;
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < h; ++i)
        for (uint32_t j = 0; j < w; ++j) {
            // Positions go up to W - 1 and H - 1, while L is made from W and H. A row 7 wide at
            // angle 0 thus ends at about 6 of a length of about 7.
            const ld P = position(s, c, i, j, W - 1, H - 1).along;
            uint32_t comp[3];
            // Two straight pieces: start to middle over F, then middle to end over the remaining L
            // * (1 - t). If F is NaN the comparison is false, and the second piece gives the plain
            // middle colour because its increment is 0.
            for (int k = 0; k < 3; ++k)
                comp[k] = P <= F ? uint32_t(st[k]) + increment(P * slope(mid[k] - st[k], F))
                                 : uint32_t(mid[k]) + increment((P - F) * slope(en[k] - mid[k], L * (1 - t)));
            out.push_back(pack(comp));
        }
    return out;
}

std::vector<uint32_t> radial(const CTvx_ColorBlenderRadialGradient::Parameters& p, uint32_t w, uint32_t h) {
    const ld t = p.balance, W = w, H = h;
    const ld cx_raw = ld(p.centre_x) * W, cy_raw = ld(p.centre_y) * H;
    // The centre is cut to whole texels and passes through an unsigned type, so a negative one
    // wraps: -0.5 of 64 is -32 and becomes a value near 2^32.
    const float cx = float(uint32_t(std::isfinite(cx_raw) ? tvx::ftoi(cx_raw) : 0));
    const float cy = float(uint32_t(std::isfinite(cy_raw) ? tvx::ftoi(cy_raw) : 0));
    auto dist = [&](ld x, ld y) { return narrow(std::sqrt((cx - x) * (cx - x) + (cy - y) * (cy - y))); };
    // The farthest point of a rectangle from a given centre is one of its corners, so four
    // distances are enough to bound the whole texture.
    const float R = std::max({dist(0, 0), dist(W - 1, 0), dist(0, H - 1), dist(W - 1, H - 1)});
    const float r = narrow(R * t);
    const int32_t in[3] = {byte_of(p.inner.r), byte_of(p.inner.g), byte_of(p.inner.b)};
    const int32_t ou[3] = {byte_of(p.outer.r), byte_of(p.outer.g), byte_of(p.outer.b)};
    const int32_t given[3] = {byte_of(p.middle.r), byte_of(p.middle.g), byte_of(p.middle.b)};
    int32_t mid[3];
    for (int k = 0; k < 3; ++k) mid[k] = p.use_middle ? given[k] : (in[k] + ou[k]) / 2;
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < h; ++i)
        for (uint32_t j = 0; j < w; ++j) {
            const ld dy = ld(cy) - i, dx = ld(cx) - j;
            const float d = narrow(std::sqrt(dy * dy + dx * dx));
            uint32_t comp[3];
            // The test is the other way round from the linear rule, which matters for NaN: with a
            // NaN radius d > r is false, the slope is 0, and the texel takes the plain inner
            // colour instead of the middle one.
            for (int k = 0; k < 3; ++k)
                comp[k] = d > r ? uint32_t(mid[k]) + increment((ld(d) - r) * slope(ou[k] - mid[k], R * (1 - t)))
                                : uint32_t(in[k]) + increment(ld(d) * slope(mid[k] - in[k], r));
            out.push_back(pack(comp));
        }
    return out;
}

std::vector<uint32_t> checker(const CTvx_ColorBlenderChecker::Parameters& p, uint32_t w, uint32_t h) {
    const ld W = w, H = h;
    auto per_texel = [](ld extent) {
        // Cells per texel on one axis. A cell of 0.1 on 64 texels is 6.4 wide and gives about
        // 0.156. One of 0.013 is only 0.832 wide, which gives more than 1 and falls back to 0.5,
        // two texels a cell. A zero cell gives an infinity and falls back too.
        const float e = narrow(1.0L / extent);
        return std::isfinite(e) && e <= 1.0f ? e : 0.5f;
    };
    const float ex = per_texel(ld(p.cell_width) * W), ey = per_texel(ld(p.cell_height) * H);
    const ld q = ld(1.5707964f) - ld(p.angle);
    const float s = float(std::sin(q)), c = float(std::cos(q));
    const uint32_t a[3] = {uint32_t(byte_of(p.first.r)), uint32_t(byte_of(p.first.g)), uint32_t(byte_of(p.first.b))};
    const uint32_t b[3] = {uint32_t(byte_of(p.second.r)), uint32_t(byte_of(p.second.g)),
                           uint32_t(byte_of(p.second.b))};
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < h; ++i)
        for (uint32_t j = 0; j < w; ++j) {
            const Axis uv = position(s, c, i, j, W - 1, H - 1);
            ld X = uv.across * ex, Y = uv.along * ey;
            // Truncation alone would put everything between -1 and 1 into cell 0, making it double
            // width. 1 - X sends -0.3 to 1.3, cell 1, and -1.3 to 2.3, cell 2, so the colours keep
            // alternating across zero.
            if (X < 0) X = 1 - X;
            if (Y < 0) Y = 1 - Y;
            auto whole = [](ld v) { return int64_t(std::isfinite(v) ? tvx::ftoi(v) : 0); };
            // An even sum takes the first colour. The mask removes the 0xFF that pack puts in the
            // top byte, so checker texels carry 0 there, unlike the gradients.
            out.push_back(((whole(X) + whole(Y)) & 1) == 0 ? pack(a) & 0x00FFFFFFu : pack(b) & 0x00FFFFFFu);
        }
    return out;
}

// Row colours as floats: the end columns carry the corner bytes, the columns between take m / W of
// the way; each texel takes n / H of the way from its top to its bottom colour, through the
// increment rule.
std::vector<uint32_t> corner(const CTvx_ColorBlenderCornerGradient::Parameters& p, uint32_t w, uint32_t h) {
    auto row = [w](const CTvx_Color& left, const CTvx_Color& right) {
        const int32_t l[3] = {byte_of(left.r), byte_of(left.g), byte_of(left.b)};
        const int32_t r[3] = {byte_of(right.r), byte_of(right.g), byte_of(right.b)};
        std::vector<float> out;
        // The first column is tested before the last, so a single column takes the left corner.
        // The last one jumps to the right corner: with w = 4 and a run from 0 to 100 the columns
        // are 0, 25, 50 and 100.
        for (uint32_t m = 0; m < w; ++m)
            for (int k = 0; k < 3; ++k)
                out.push_back(m == 0           ? float(l[k])
                              : m + 1 == w     ? float(r[k])
                                               : narrow(ld(l[k]) + ld(r[k] - l[k]) * ld(m) * (1.0L / ld(w))));
        return out;
    };
    const std::vector<float> top = row(p.top_left, p.top_right), bottom = row(p.bottom_left, p.bottom_right);
    std::vector<uint32_t> out;
    for (uint32_t n = 0; n < h; ++n)
        for (uint32_t m = 0; m < w; ++m) {
            uint32_t comp[3];
            for (int k = 0; k < 3; ++k) {
                const ld a = top[m * 3 + k], b = bottom[m * 3 + k];
                // Rows get no such end treatment: with h = 4 and a run from 0 to 100 they are 0,
                // 25, 50 and 75, so the last row stops short of the bottom colour.
                comp[k] = increment(a + (b - a) * ld(n) * (1.0L / ld(h)));
            }
            out.push_back(pack(comp));
        }
    return out;
}

// ---- random tables ----

// Parameters drawn from a fixed seed, spelled out from the generator's raw words so that every
// platform draws the same tables.
class Draw {
public:
    explicit Draw(uint32_t seed) : bits_(seed) {}
    // The C++ standard fixes the words mt19937 gives for a seed but leaves the results of the
    // distribution classes to each library, so the other methods build on these words directly.
    uint32_t Word() { return uint32_t(bits_()); }
    // Uniform in [lo, hi).
    float Between(float lo, float hi) { return lo + (hi - lo) * float(Word() >> 8) * (1.0f / 16777216.0f); }
    uint32_t Below(uint32_t n) { return Word() % n; }
    // A colour as a stored word becomes one: each byte times the single-precision 1/255.
    CTvx_Color Colour() {
        // One word is drawn and then split, so the colour does not depend on the order in which
        // the constructor's arguments are evaluated.
        const uint32_t w = Word();
        return CTvx_Color(float((w >> 16) & 0xFF) * 0.003921569f, float((w >> 8) & 0xFF) * 0.003921569f,
                          float(w & 0xFF) * 0.003921569f);
    }
    // Mostly small textures, some long rows and tall columns (filled a band of 1024 rows at a
    // time), a few single texels.
    void Size(uint32_t& w, uint32_t& h) {
        switch (Below(8)) {
        case 0: w = 1 + Below(700), h = 1 + Below(3); break;
        case 1: w = 1 + Below(20), h = 1 + Below(2600); break;
        case 2: w = 1, h = 1; break;
        default: w = 1 + Below(90), h = 1 + Below(90);
        }
    }
    // Any angle, the quarter turns and their float neighbours, and angles far out.
    float Angle() {
        const float quarters[] = {0.0f, 1.5707964f, 3.1415927f, 4.712389f, 6.2831855f, -1.5707964f};
        // The branches use different numbers of further words, so changing one shifts the draws
        // after it and with them the later cases of a test.
        switch (Below(7)) {
        case 0: return quarters[Below(6)];
        case 1: return std::nextafter(quarters[Below(6)], Below(2) ? 10.0f : -10.0f);
        case 2: return Between(-1000.0f, 1000.0f);
        case 3: return Wild();
        default: return Between(-7.0f, 7.0f);
        }
    }
    // Mostly inside 0..1, the ends, balances so small the slopes leave the 32-bit range, some
    // outside, and some so large (or not finite) that radii, lengths and slopes overflow.
    float Balance() {
        switch (Below(9)) {
        case 0: return Below(2) ? 0.0f : 1.0f;
        case 1: return std::ldexp(1.0f, -int(Below(40)));
        case 2: return Between(-1.0f, 2.0f);
        case 3: return Wild();
        default: return Between(0.0f, 1.0f);
        }
    }
    // A centre fraction: mostly inside, some beyond the texture, some far beyond or not finite.
    float Centre() {
        switch (Below(8)) {
        case 0: return Between(-1.0f, 3.0f);
        case 1: return Wild();
        default: return Between(0.0f, 1.0f);
        }
    }
    // Huge magnitudes of either sign, infinities and NaN.
    float Wild() {
        const float kWild[] = {3.0e31f, -3.8e31f, 1.0e27f, -5.7e26f, 3.0e38f, std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
        return kWild[Below(8)];
    }
    // Cell fractions from tiny to wider than the texture, some zero, negative or wild.
    float Cell() {
        switch (Below(9)) {
        case 0: return 0.0f;
        case 1: return Wild();
        case 2: return -std::pow(10.0f, Between(-3.0f, 0.5f));
        default: return std::pow(10.0f, Between(-3.0f, 0.5f));
        }
    }

private:
    std::mt19937 bits_;
};

constexpr int kRandomCases = 1000;

// ---- the cases ----

struct Size {
    uint32_t w, h;
};
const Size kSizes[] = {{1, 1}, {7, 5}, {33, 17}, {64, 64}};
const float kAngles[] = {0.0f, 0.7f, 1.5707964f, 2.0f, 3.1415927f, 3.9f, 4.712389f, 5.5f, -1.0f, 20.0f,
                         std::numeric_limits<float>::quiet_NaN()};
// At 0 and 1 one of the two pieces has no length and its slope is 0; -0.5 puts the middle colour
// at a negative distance when the length is positive.
const float kBalances[] = {0.5f, 0.0f, 1.0f, 1e-7f, 0.93f, -0.5f};

std::vector<uint32_t> fill(CTvx_TexPROC& t) {
    t.Update();
    return std::vector<uint32_t>(t.Get32Bit(), t.Get32Bit() + size_t(t.GetWidth()) * t.GetHeight());
}

// The words angle and balance are fixed text. The radial tests pass centre x as the first value
// and the checker tests pass a cell size as the second, so their messages must be read that way.
std::string label(Size z, float a, float b) {
    return std::to_string(z.w) + "x" + std::to_string(z.h) + " angle " + std::to_string(a) + " balance " +
           std::to_string(b);
}

}  // namespace

TEST(ProceduralReference, LinearFillMatchesThePlainRule) {
    for (Size z : kSizes)
        for (float a : kAngles)
            for (float b : kBalances) {
                CTvx_TexPROC t("lin", z.w, z.h, int16_t(CTvx_ColorEnvelope::kLinearGradient));
                // The cast is not checked at run time. It holds because the constructor was given
                // the linear kind, so the two must be changed together.
                auto* g = static_cast<CTvx_ColorBlenderLinearGradient*>(t.GetBlender());
                ASSERT_NE(g, nullptr);
                g->params.start = CTvx_Color(1.0f, 0.2f, 0.0f);
                g->params.end = CTvx_Color(0.0f, 0.9f, 1.0f);
                g->params.angle = a;
                g->params.balance = b;
                EXPECT_EQ(fill(t), linear(g->params, z.w, z.h)) << label(z, a, b);
            }
}

TEST(ProceduralReference, RadialFillMatchesThePlainRule) {
    const float kCentres[] = {0.5f, 0.0f, 0.99f, 3.0f};
    for (Size z : kSizes)
        for (float cx : kCentres)
            for (float b : kBalances) {
                CTvx_TexPROC t("rad", z.w, z.h, int16_t(CTvx_ColorEnvelope::kRadialGradient));
                auto* g = static_cast<CTvx_ColorBlenderRadialGradient*>(t.GetBlender());
                ASSERT_NE(g, nullptr);
                g->params.inner = CTvx_Color(0.1f, 1.0f, 0.5f);
                g->params.outer = CTvx_Color(0.9f, 0.0f, 0.25f);
                g->params.centre_x = cx;
                // Tying the coordinates lets one table cover both: 3.0 goes with -2.0 in height,
                // which reaches the wrapped negative centre of the reference.
                g->params.centre_y = 1.0f - cx;
                g->params.balance = b;
                EXPECT_EQ(fill(t), radial(g->params, z.w, z.h)) << label(z, cx, b);
            }
}

TEST(ProceduralReference, CheckerFillMatchesThePlainRule) {
    const float kCells[] = {0.1f, 0.013f, 0.5f, 2.0f, 0.0f};
    for (Size z : kSizes)
        for (float a : kAngles)
            for (float cell : kCells) {
                CTvx_TexPROC t("chk", z.w, z.h, int16_t(CTvx_ColorEnvelope::kChecker));
                auto* g = static_cast<CTvx_ColorBlenderChecker*>(t.GetBlender());
                ASSERT_NE(g, nullptr);
                g->params.angle = a;
                g->params.cell_width = cell;
                g->params.cell_height = cell * 1.7f;
                EXPECT_EQ(fill(t), checker(g->params, z.w, z.h)) << label(z, a, cell);
            }
}

TEST(ProceduralReference, RandomLinearFillsMatchThePlainRule) {
    // Each random test has its own generator and seed, so its cases do not depend on which other
    // tests run, and one test can change without moving the cases of another.
    Draw draw(0x5EED0005u);
    for (int n = 0; n < kRandomCases; ++n) {
        uint32_t w, h;
        draw.Size(w, h);
        CTvx_TexPROC t("lin", w, h, int16_t(CTvx_ColorEnvelope::kLinearGradient));
        auto* g = static_cast<CTvx_ColorBlenderLinearGradient*>(t.GetBlender());
        ASSERT_NE(g, nullptr);
        g->params.start = draw.Colour();
        g->params.end = draw.Colour();
        g->params.middle = draw.Colour();
        g->params.use_middle = draw.Below(2) == 1;
        g->params.angle = draw.Angle();
        g->params.balance = draw.Balance();
        EXPECT_EQ(fill(t), linear(g->params, w, h)) << "case " << n << ": " << label({w, h}, g->params.angle, g->params.balance);
    }
}

TEST(ProceduralReference, RandomRadialFillsMatchThePlainRule) {
    Draw draw(0x5EED0006u);
    for (int n = 0; n < kRandomCases; ++n) {
        uint32_t w, h;
        draw.Size(w, h);
        CTvx_TexPROC t("rad", w, h, int16_t(CTvx_ColorEnvelope::kRadialGradient));
        auto* g = static_cast<CTvx_ColorBlenderRadialGradient*>(t.GetBlender());
        ASSERT_NE(g, nullptr);
        g->params.inner = draw.Colour();
        g->params.outer = draw.Colour();
        g->params.middle = draw.Colour();
        g->params.use_middle = draw.Below(2) == 1;
        g->params.centre_x = draw.Centre();
        g->params.centre_y = draw.Centre();
        g->params.balance = draw.Balance();
        EXPECT_EQ(fill(t), radial(g->params, w, h))
            << "case " << n << ": " << label({w, h}, g->params.centre_x, g->params.balance) << " centre y "
            << g->params.centre_y;
    }
}

TEST(ProceduralReference, RandomCheckerFillsMatchThePlainRule) {
    Draw draw(0x5EED0007u);
    for (int n = 0; n < kRandomCases; ++n) {
        uint32_t w, h;
        draw.Size(w, h);
        CTvx_TexPROC t("chk", w, h, int16_t(CTvx_ColorEnvelope::kChecker));
        auto* g = static_cast<CTvx_ColorBlenderChecker*>(t.GetBlender());
        ASSERT_NE(g, nullptr);
        g->params.first = draw.Colour();
        g->params.second = draw.Colour();
        g->params.cell_width = draw.Cell();
        g->params.cell_height = draw.Cell();
        g->params.angle = draw.Angle();
        EXPECT_EQ(fill(t), checker(g->params, w, h))
            << "case " << n << ": " << label({w, h}, g->params.angle, g->params.cell_width) << " cell height "
            << g->params.cell_height;
    }
}

TEST(ProceduralReference, RandomCornerFillsMatchThePlainRule) {
    Draw draw(0x5EED0008u);
    for (int n = 0; n < kRandomCases; ++n) {
        uint32_t w, h;
        draw.Size(w, h);
        CTvx_TexPROC t("cor", w, h, int16_t(CTvx_ColorEnvelope::kCornerGradient));
        auto* g = static_cast<CTvx_ColorBlenderCornerGradient*>(t.GetBlender());
        ASSERT_NE(g, nullptr);
        // The four colours are the whole input here, so the unusual cases come from the sizes,
        // above all a single column, row or texel.
        g->params.top_left = draw.Colour();
        g->params.top_right = draw.Colour();
        g->params.bottom_left = draw.Colour();
        g->params.bottom_right = draw.Colour();
        EXPECT_EQ(fill(t), corner(g->params, w, h)) << "case " << n << ": " << w << "x" << h;
    }
}
