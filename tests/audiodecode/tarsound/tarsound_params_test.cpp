// Tarsound parameter decoding with the test codebooks: gains and the mu-law expansion, the bark
// envelope and its memory, LSP decoding with and without prediction and after concealment, the
// LPC envelope, the pitch spacing, width and placement, the cutoff, and a whole spectrum worked
// out by hand.
#include "audiodecode/tarsound/TarsoundParams.h"
#include "audiodecode/tarsound/TarsoundState.h"
#include "audiodecode/tarsound/TarsoundSynth.h"
#include "support/audiodecode/TarsoundCodebookSets.h"
#include "support/audiodecode/TarsoundFrames.h"
#include "support/audiodecode/TarsoundStates.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace tvx::audiodecode;
using tvxtest::TsCodec;

double mulaw(double x, double limit, double mu) {
    x = std::clamp(x, -limit, limit);
    return (x < 0 ? -1.0 : 1.0) * limit * (std::pow(1.0 + mu, std::fabs(x) / limit) - 1.0) / mu;
}

// ---- mu-law and gains ----

TEST(MuLaw, FollowsTheExpansionFormulaAndClamps) {
    struct Case {
        float x, limit, mu;
    };
    for (const Case& c : {Case{0.5f, 255.0f, 100.0f}, Case{200.5f, 255.0f, 100.0f}, Case{-17.0f, 31.0f, 100.0f},
                          Case{300.0f, 255.0f, 100.0f}, Case{-1e9f, 31.0f, 100.0f}, Case{12345.0f, 25000.0f, 200.0f}}) {
        const double want = mulaw(c.x, c.limit, c.mu);
        EXPECT_NEAR(mulawinv(c.x, c.limit, c.mu), want, 2e-6 * std::fabs(want) + 1e-7) << c.x;
    }
    EXPECT_FLOAT_EQ(mulawinv(300.0f, 255.0f, 100.0f), 255.0f);  // (101 - 1) / 100 of the limit
    EXPECT_FLOAT_EQ(mulawinv(-40.0f, 31.0f, 100.0f), -31.0f);
}

TEST(Gains, LongAndBlockGainsFollowTheirFormulas) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::ACS20, true);
    ASSERT_TRUE(s);
    const int32_t longIdx[2] = {200, 0};
    float g[16];
    dec_gain(longIdx, TW_LONG, g, 2, *s);
    EXPECT_NEAR(g[0], mulaw(200.5, 255, 100) * (13000.0 / 255.0) / 1024.0, 1e-5 * g[0]);
    EXPECT_NEAR(g[1], mulaw(0.5, 255, 100) * (13000.0 / 255.0) / 1024.0, 1e-5 * g[1]);
    // Per channel: the frame gain, then one sub-gain per block.
    const int32_t shortIdx[18] = {100, 0, 1, 2, 3, 4, 5, 6, 31, 255, 31, 31, 31, 31, 31, 31, 31, 0};
    dec_gain(shortIdx, TW_SHORT, g, 2, *s);
    for (int c = 0; c < 2; ++c) {
        const double base = mulaw(shortIdx[c * 9] + 0.5, 255, 100) * (13000.0 / 255.0) * (4500.0 / 31.0) / 1048576.0;
        for (int b = 0; b < 8; ++b) {
            const double want = base * mulaw(shortIdx[c * 9 + 1 + b] + 0.5, 31, 100);
            EXPECT_NEAR(g[c * 8 + b], want, 1e-5 * want) << c << " " << b;
        }
    }
}

// ---- bark envelope ----

TEST(BarkEnvelope, FieldsInterleaveAcrossBandsAndPredictFromRawMemory) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08, true);
    ASSERT_TRUE(s);
    std::vector<float> bark(512);
    // Field 0 row 2: impulse at element 1 -> band 0 + 3 * 1 = 3 (coefficients 22-29) is 1.
    int32_t idx[3] = {2, 0, 0};
    int32_t flag[1] = {0};
    dec_bark_env(idx, flag, TW_LONG, bark.data(), s.get());
    for (int j = 0; j < 512; ++j) ASSERT_EQ(bark[size_t(j)], (j >= 22 && j < 30) ? 2.0f : 1.0f) << j;
    // Prediction from the raw values of the frame before: 0.72 * 0 + 0.28 * 1 + 1 in band 3.
    idx[0] = 0;
    flag[0] = 1;
    dec_bark_env(idx, flag, TW_LONG, bark.data(), s.get());
    for (int j = 0; j < 512; ++j) ASSERT_FLOAT_EQ(bark[size_t(j)], (j >= 22 && j < 30) ? 1.28f : 1.0f) << j;
    // Field 2 row 10: band 2 + 3 * 9 = 29 (coefficients 459-511).
    idx[2] = 10;
    flag[0] = 0;
    dec_bark_env(idx, flag, TW_LONG, bark.data(), s.get());
    EXPECT_EQ(bark[458], 1.0f);
    EXPECT_EQ(bark[459], 2.0f);
    EXPECT_EQ(bark[511], 2.0f);
}

TEST(BarkEnvelope, ValuesNotAboveTheFloorBecomeIt) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08, true);
    ASSERT_TRUE(s);
    // A band value of -2 (row 1, element 0 of the short book) and -1.1 (row 2, element 1).
    s->envelope[TW_SHORT][10] = -2.0f;
    s->envelope[TW_SHORT][21] = -1.1f;
    std::vector<float> bark(512);
    int32_t idx[8] = {1, 2, 0, 0, 0, 0, 0, 0};
    int32_t flags[8] = {};
    dec_bark_env(idx, flags, TW_SHORT, bark.data(), s.get());
    EXPECT_FLOAT_EQ(bark[0], 0.1f);   // -2 + 1 is not above 0.1
    EXPECT_FLOAT_EQ(bark[64 + 3], 0.1f);  // block 1, band 1 (coefficients 3-5): -1.1 + 1
    EXPECT_FLOAT_EQ(bark[64 + 0], 1.0f);
}

TEST(BarkEnvelope, EachShortBlockPredictsFromTheBlockBefore) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08, true);
    ASSERT_TRUE(s);
    std::vector<float> bark(512);
    // Block 0 raises band 0; blocks 1-7 predict with weight 0.4 from the block before.
    int32_t idx[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    int32_t flags[8] = {0, 1, 1, 1, 1, 1, 1, 1};
    dec_bark_env(idx, flags, TW_SHORT, bark.data(), s.get());
    EXPECT_FLOAT_EQ(bark[0], 2.0f);
    EXPECT_FLOAT_EQ(bark[64], 1.4f);  // 0.6 * 0 + 0.4 * 1 + 1
    EXPECT_FLOAT_EQ(bark[128], 1.0f);  // memory now holds block 1's raw 0
    // The first block of the next short frame predicts from the last block of this one.
    int32_t idx2[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    dec_bark_env(idx2, flags, TW_SHORT, bark.data(), s.get());
    int32_t flags2[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    int32_t zero[8] = {};
    dec_bark_env(zero, flags2, TW_SHORT, bark.data(), s.get());
    EXPECT_FLOAT_EQ(bark[0], 1.4f);
}

// ---- LSP decoding ----

TEST(LspSpacing, MovesCloseNeighboursApartByHalfTheShortfall) {
    float a[3] = {0.5f, 0.50005f, 1.0f};
    CheckLsp(a, 3, 0.0001f);
    EXPECT_NEAR(a[0], 0.499975f, 1e-7);
    EXPECT_NEAR(a[1], 0.500075f, 1e-7);
    EXPECT_EQ(a[2], 1.0f);
    float b[2] = {1.0f, 0.9f};  // out of order: pulled to a gap of exactly 0.0001 around 0.95
    CheckLsp(b, 2, 0.0001f);
    EXPECT_NEAR(b[0], 0.94995f, 1e-6);
    EXPECT_NEAR(b[1], 0.95005f, 1e-6);
}

class LspDecoding : public ::testing::Test {
protected:
    tvxtest::TsStatePtr s_ = tvxtest::ts_make_state(TsCodec::AC10, true);  // order 16, first stage 64 rows
    int P() const { return s_->lsp.order; }
    double x(int row, int j) const { return tvxtest::ts_test_lsp(row, j, P()); }
};

TEST_F(LspDecoding, FirstFrameTakesTheResidualSecondFramePredicts) {
    int32_t idx[2][kTarsoundLspFields] = {{0, 0, 0, 0, 0}};
    std::vector<float> lpc(512);
    ASSERT_TRUE(dec_lpc_spectrum_inv(idx, TW_LONG, lpc.data(), s_.get()));
    for (int j = 0; j < P(); ++j) EXPECT_NEAR(s_->lsp.prevLsp[0][j], x(0, j), 1e-6) << j;
    // Row 40 with predictor set 1 (0.25): 0.75 x40 + 0.25 x0.
    idx[0][0] = 1;
    idx[0][1] = 40;
    ASSERT_TRUE(dec_lpc_spectrum_inv(idx, TW_LONG, lpc.data(), s_.get()));
    for (int j = 0; j < P(); ++j)
        EXPECT_NEAR(s_->lsp.prevLsp[0][j], 0.75 * x(40, j) + 0.25 * x(0, j), 1e-6) << j;
    // The residual memory holds x40, not the predicted values: set 0 (0.5) on row 40 gives x40.
    idx[0][0] = 0;
    ASSERT_TRUE(dec_lpc_spectrum_inv(idx, TW_LONG, lpc.data(), s_.get()));
    for (int j = 0; j < P(); ++j) EXPECT_NEAR(s_->lsp.prevLsp[0][j], x(40, j), 1e-6) << j;
}

TEST_F(LspDecoding, AfterThreeConcealedFramesThePredictorIsDividedByThree) {
    int32_t idx[2][kTarsoundLspFields] = {{0, 20, 0, 0, 0}};
    std::vector<float> lpc(512);
    ASSERT_TRUE(dec_lpc_spectrum_inv(idx, TW_LONG, lpc.data(), s_.get()));
    s_->concealCount = 3;
    idx[0][1] = 50;
    ASSERT_TRUE(dec_lpc_spectrum_inv(idx, TW_LONG, lpc.data(), s_.get()));
    const double o = 0.5 / 3.0;
    for (int j = 0; j < P(); ++j) {
        const double prev = x(20, j), old = x(20, j), now = x(50, j);
        EXPECT_NEAR(s_->lsp.prevLsp[0][j], now * (1 - o) + o * (prev - o * old) / (1 - o), 1e-5) << j;
    }
}

TEST_F(LspDecoding, SecondStageFieldsCoverTheirSplits) {
    // Second-stage row 3 of the test set is zero; make it ones to see the split 0-3 / 4-10 / 11-15.
    for (int j = 0; j < P(); ++j) s_->lsp.rows[size_t((64 + 3) * kTarsoundLspStride + j)] = 0.01f * float(j + 1);
    int32_t idx[kTarsoundLspFields] = {0, 0, 3, 0, 3};
    float lsp[kTarsoundLspStride];
    lsp_decw(idx, 0, lsp, s_.get());
    for (int j = 0; j < P(); ++j) {
        const bool moved = j <= 3 || j >= 11;
        EXPECT_NEAR(lsp[j], x(0, j) + (moved ? 0.01 * (j + 1) : 0.0), 1e-6) << j;
    }
}

// ---- LPC envelope ----

double envelope_at(const float* lsp, int P, double w) {
    const double x = std::cos(w);
    double e = 1, o = 1;
    for (int k = 0; k < P; k += 2) e *= 2 * x - 2 * std::cos(double(lsp[k]));
    for (int k = 1; k < P; k += 2) o *= 2 * x - 2 * std::cos(double(lsp[k]));
    return 1.0 / (e * e * (1 + x) + o * o * (1 - x));
}

TEST(LpcEnvelope, EvenlySpreadLspsGiveAFlatHalf) {
    for (int P : {12, 16}) {
        float lsp[16];
        for (int j = 0; j < P; ++j) lsp[j] = float(std::numbers::pi * (j + 1) / (P + 1));
        std::vector<float> v(1024);
        lsptowd(lsp, P, 1024, v.data());
        for (float e : v) ASSERT_NEAR(e, 0.5f, 1e-4);
        lsptowmd(lsp, P, 256, v.data());
        for (int j = 0; j < 256; ++j) ASSERT_NEAR(v[size_t(j)], 0.5f, 1e-4);
        lsptowtm(lsp, P, 64, v.data());
        for (int j = 0; j < 64; ++j) ASSERT_NEAR(v[size_t(j)], 0.5f, 1e-4);
    }
}

TEST(LpcEnvelope, ExactBinsInterpolationAndCopiedTop) {
    // A resonant set: two LSPs close together make a peak near 1.0 radian.
    const float lsp[12] = {0.3f, 0.6f, 0.98f, 1.02f, 1.4f, 1.7f, 1.95f, 2.2f, 2.45f, 2.7f, 2.9f, 3.05f};
    const int L = 512;
    std::vector<float> v(L);
    lsptowd(lsp, 12, L, v.data());
    auto exact = [&](int j) { return envelope_at(lsp, 12, std::numbers::pi * (j + 0.5) / L); };
    for (int j = 0; j < L / 2; j += 8) EXPECT_NEAR(v[size_t(j)], exact(j), 1e-4 * exact(j)) << j;
    for (int j = L / 2; j < L; j += 16) EXPECT_NEAR(v[size_t(j)], exact(j), 1e-4 * exact(j)) << j;
    for (int j = L - 15; j < L; ++j) EXPECT_EQ(v[size_t(j)], v[size_t(L - 16)]) << j;
    // The last lower segment is linear in eighths.
    for (int m = 1; m < 8; ++m) {
        const double a = v[size_t(L / 2 - 8)], b = v[size_t(L / 2)];
        EXPECT_NEAR(v[size_t(L / 2 - 8 + m)], a + (b - a) * m / 8.0, 1e-5 * std::max(a, b)) << m;
    }
    // Every lower segment is either linear in eighths or, at a peak, exact at its midpoint.
    for (int j = 8; j <= L / 2 - 8; j += 8) {
        const bool peak = v[size_t(j + 8)] + v[size_t(j - 8)] < 1.95f * v[size_t(j)] && v[size_t(j + 8)] < v[size_t(j - 8)];
        if (peak)
            EXPECT_NEAR(v[size_t(j - 4)], exact(j - 4), 1e-4 * exact(j - 4)) << j;
        else
            EXPECT_NEAR(v[size_t(j - 4)], 0.5 * (v[size_t(j - 8)] + v[size_t(j)]), 1e-5 * v[size_t(j)]) << j;
    }
    // Short blocks are exact everywhere.
    lsptowtm(lsp, 12, 64, v.data());
    for (int j = 0; j < 64; ++j) {
        const double e = envelope_at(lsp, 12, std::numbers::pi * (j + 0.5) / 64);
        EXPECT_NEAR(v[size_t(j)], e, 1e-4 * e) << j;
    }
    // Medium: copied top bins and exact even bins below the middle.
    lsptowmd(lsp, 12, 256, v.data());
    for (int j = 253; j < 256; ++j) EXPECT_EQ(v[size_t(j)], v[252]);
    for (int j = 0; j < 128; j += 2) {
        const double e = envelope_at(lsp, 12, std::numbers::pi * (j + 0.5) / 256);
        EXPECT_NEAR(v[size_t(j)], e, 1e-4 * e) << j;
    }
}

TEST(LpcEnvelope, ConcealedLongEnvelopeAbove500BecomesFlat) {
    std::vector<float> e(512, 2.0f);
    e[100] = 500.0f;
    max_inv_lpc_spec(e.data(), 512);
    EXPECT_EQ(e[100], 500.0f);  // not above
    e[101] = 500.5f;
    max_inv_lpc_spec(e.data(), 512);
    for (float v : e) ASSERT_EQ(v, 1.0f);
}

// ---- pitch ----

struct SpacingCase {
    std::string label;
    TsCodec codec;
    int lag;
    float spacing;  // worked out from h = N * 0.2 / r and the 1/400 rounding
    int width;
};

class PitchSpacing : public ::testing::TestWithParam<SpacingCase> {};

TEST_P(PitchSpacing, FollowsTheRoundedLagScale) {
    const SpacingCase& c = GetParam();
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(c.codec, true);
    ASSERT_TRUE(s);
    const float t = extend_pitch_spacing(c.lag, *s);
    EXPECT_NEAR(t, c.spacing, 1e-4);
    EXPECT_EQ(extend_pitch_width(t, *s), c.width);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PitchSpacing,
    ::testing::Values(
        // AC08: h = 12.8, 6h = 76.8; w = int(20 * 2 * t / 512).
        SpacingCase{"ac08_lowest", TsCodec::AC08, 0, 12.8f, 1},
        SpacingCase{"ac08_highest", TsCodec::AC08, 255, 76.8f, 6},
        // 12.8 + 64 * 100 / 255 = 37.898039; * 400 = 15159.2 -> 15159 / 400.
        SpacingCase{"ac08_middle", TsCodec::AC08, 100, 37.8975f, 2},
        // AC24: h = 9.3090909 -> 3724 / 400 = 9.31; 6h = 55.854545 -> 22342 / 400 = 55.855;
        // w = int(36 * 4 * t / 1024).
        SpacingCase{"ac24_lowest", TsCodec::AC24, 0, 9.31f, 1},
        SpacingCase{"ac24_highest", TsCodec::AC24, 511, 55.855f, 7},
        // AC10: h = 512 * 0.2 / 11 = 9.3090909 -> 9.31; 6h -> 55.855; w = int(30 * 3 * t / 512).
        SpacingCase{"ac10_highest", TsCodec::AC10, 511, 55.855f, 9}),
    tvxtest::NameByLabel{});

TEST(PitchPlacement, ValuesGoAroundEachHarmonic) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08, true);
    ASSERT_TRUE(s);
    float values[20];
    for (int i = 0; i < 20; ++i) values[i] = float(i + 1);
    std::vector<float> out(512, -7.0f);
    // t = 25.6: w = int(40 * 25.6 / 512) = 2. Value 1 at 0; harmonic k at int(25.6 k + 0.5) - 1
    // and int(25.6 k + 0.5); the 20th value lands at 255 (k = 10, centre 256) and stops there.
    extend_pitch(values, 25.6f, out.data(), *s);
    std::vector<float> want(512, 0.0f);
    want[0] = 1;
    int next = 1;
    for (int k = 1; next < 20; ++k) {
        const int centre = int(25.6 * k + 0.5);
        for (int j = centre - 1; j <= centre && next < 20; ++j) want[size_t(j)] = values[next++];
    }
    EXPECT_EQ(want[255], 20.0f);
    EXPECT_EQ(want[256], 0.0f);
    EXPECT_EQ(out, want);
}

TEST(PitchPlacement, HarmonicsBeyondTheFrameWriteNothing) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08, true);
    ASSERT_TRUE(s);
    float values[20];
    for (float& v : values) v = 1.0f;
    std::vector<float> out(512 + 64, -7.0f);
    extend_pitch(values, 400.0f, out.data(), *s);  // w = 31: the second harmonic is beyond 511
    for (size_t j = 512; j < out.size(); ++j) ASSERT_EQ(out[j], -7.0f) << j;
}

TEST(PitchVectors, GoThroughThePitchInterleave) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::ACS20, true);
    ASSERT_TRUE(s);
    TwFrameParams p{};
    // Vector 1, element 3: n = 6 stereo, a = 6 * 3 + (9 + 1) mod 6 = 22: channel 0, element 11.
    p.pitchFirst[1] = 4;
    // Vector 2, element 0 by the second index (rows 64 on): a = 2: channel 0, element 1; negative.
    p.pitchSecond[2] = 1 | 64;
    std::vector<float> v(60, 5.0f);
    dec_pit_seq(&p, v.data(), *s);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(v[size_t(i)], i == 11 ? 0.5f : i == 1 ? -0.5f : 0.0f) << i;
}

TEST(PitchComponent, GainScalesAndMediumFramesGetNone) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08, true);
    ASSERT_TRUE(s);
    TwFrameParams p{};
    p.kind = TW_LONG;
    p.pitchFirst[0] = 1;  // 0.5 at element 0 of vector 0 -> channel 0, element 0
    p.pitchLag[0] = 255;  // t = 76.8, w = 6: the first 3 values at 0, 1, 2
    p.pitchGain[0] = 40;
    std::vector<float> pitch(512, 3.0f);
    ASSERT_TRUE(dec_pitch(&p, TW_LONG, pitch.data(), s.get()));
    const double gain = mulaw((40 + 0.5) * 25000.0 / 63.0, 25000, 200);
    EXPECT_NEAR(pitch[0], 0.5 * gain, 1e-5 * gain);
    EXPECT_NEAR(dec_pgain(40, *s), gain, 1e-5 * gain);
    for (int j = 1; j < 512; ++j) ASSERT_EQ(pitch[size_t(j)], 0.0f) << j;
    std::fill(pitch.begin(), pitch.end(), 3.0f);
    ASSERT_TRUE(dec_pitch(&p, TW_MEDIUM, pitch.data(), s.get()));
    for (float v : pitch) ASSERT_EQ(v, 0.0f);
}

// ---- cutoff ----

struct KeepCase {
    int length, level, keep;
};

TEST(Cutoff, KeepCountsUseTheSinglePrecisionFactor) {
    for (const KeepCase& c : {KeepCase{512, 1, 358}, KeepCase{512, 2, 255}, KeepCase{512, 3, 153},
                              KeepCase{1024, 1, 716}, KeepCase{1024, 2, 511}, KeepCase{1024, 3, 307},
                              KeepCase{256, 1, 179}, KeepCase{256, 2, 127}, KeepCase{256, 3, 76}})
        EXPECT_EQ(cutoff_keep(c.length, c.level), c.keep) << c.length << " " << c.level;
}

TEST(Cutoff, ClearsTheLowestRankedAndNeverCoefficientOne) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08, true);
    ASSERT_TRUE(s);
    std::vector<float> b(512);
    for (int j = 0; j < 512; ++j) b[size_t(j)] = (j % 2 ? -1.0f : 1.0f) * float(j);
    b[1] = 0.001f;
    ASSERT_TRUE(cutoff(b.data(), 512, 255, s->arena));
    // 257 cleared: coefficient 0 (magnitude 0) and 2..257; 258..511 and coefficient 1 stay.
    EXPECT_EQ(b[1], 0.001f);
    for (int j = 0; j < 512; ++j) {
        if (j == 1) continue;
        ASSERT_EQ(b[size_t(j)] != 0.0f, j >= 258) << j;
    }
}

TEST(Cutoff, TiesClearLowerIndicesFirstAndCoefficientZeroLast) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08, true);
    ASSERT_TRUE(s);
    std::vector<float> b(512, 1.0f);
    ASSERT_TRUE(cutoff(b.data(), 512, 255, s->arena));
    EXPECT_EQ(b[0], 1.0f);
    EXPECT_EQ(b[1], 1.0f);
    for (int j = 2; j < 512; ++j) ASSERT_EQ(b[size_t(j)], j <= 258 ? 0.0f : 1.0f) << j;
}

TEST(Cutoff, ShortFramesAndLevelZeroAreNotCut) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08, true);
    ASSERT_TRUE(s);
    std::vector<float> spectrum(512, 1.0f);
    ASSERT_TRUE(post_process(3, TW_SHORT, spectrum.data(), s.get()));
    ASSERT_TRUE(post_process(0, TW_LONG, spectrum.data(), s.get()));
    for (float v : spectrum) ASSERT_EQ(v, 1.0f);
    ASSERT_TRUE(post_process(1, TW_MEDIUM, spectrum.data(), s.get()));
    int kept = 0;
    for (float v : spectrum) kept += v != 0.0f;
    EXPECT_EQ(kept, 2 * 179);  // per block: 178 ranked ones and coefficient 1
}

// ---- a whole spectrum by hand ----

TEST(Spectrum, HandWorkedLongFrame) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08, true);
    ASSERT_TRUE(s);
    const tvxtest::TsLayout l = tvxtest::ts_layout(TsCodec::AC08);
    tvxtest::TsFrame f = tvxtest::ts_frame(l, 0);
    tvxtest::ts_place(l, f, tvxtest::kTsLong, 40, 2);   // 0.5 + 0.5 at 40
    tvxtest::ts_place(l, f, tvxtest::kTsLong, 300, -1);  // -0.5 at 300
    f.gain[0] = 180;
    f.envelope[1] = 3;  // field 1 row 3: band 1 + 3 * 2 = 7 (coefficients 54-61) is 1
    TwFrameParams p{};
    p.kind = TW_LONG;
    p.frameType = 0;
    for (size_t i = 0; i < f.vqFirst.size(); ++i) {
        p.vqFirst[i] = int32_t(f.vqFirst[i]);
        p.vqSecond[i] = int32_t(f.vqSecond[i]);
    }
    p.gain[0] = 180;
    for (int i = 0; i < 3; ++i) p.envelope[i] = int32_t(f.envelope[size_t(i)]);
    std::vector<float> spectrum(512);
    vex_pn(&p, spectrum.data(), *s);
    ASSERT_TRUE(tf_proc_spectrum_d(&p, spectrum.data(), s.get()));
    // LSP row 0 is evenly spread (envelope 0.5), bark 1 outside band 7, no pitch (zero rows).
    const double gain = mulaw(180.5, 255, 100) * (13000.0 / 255.0) / 1024.0 * tvxtest::kTsShapeImpulse;
    for (int j = 0; j < 512; ++j) {
        const double want = j == 40 ? gain * 1.0 * 0.5 : j == 300 ? gain * -0.5 * 0.5 : 0.0;
        ASSERT_NEAR(spectrum[size_t(j)], want, 1e-4 * gain) << j;
    }
    // The same with coefficient 58 in band 7: bark 2.
    tvxtest::ts_place(l, f, tvxtest::kTsLong, 58, 1);
    for (size_t i = 0; i < f.vqFirst.size(); ++i) p.vqFirst[i] = int32_t(f.vqFirst[i]);
    vex_pn(&p, spectrum.data(), *s);
    ASSERT_TRUE(tf_proc_spectrum_d(&p, spectrum.data(), s.get()));
    EXPECT_NEAR(spectrum[58], gain * 0.5 * 2.0 * 0.5, 1e-4 * gain);
}

}  // namespace
