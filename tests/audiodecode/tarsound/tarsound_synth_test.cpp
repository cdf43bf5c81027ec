// Tarsound synthesis: the IMDCT against its definition, perfect reconstruction through
// tf_freq2time over frame-type sequences that use every window type and every transition (a
// forward MDCT from its definition, with windows built here), the re-fold after concealment, a
// steady coefficient giving the predicted frequency, the concealment sequence and PCM conversion.
#include "audiodecode/tarsound/TarsoundState.h"
#include "audiodecode/tarsound/TarsoundSynth.h"
#include "support/audiodecode/SignalAnalysis.h"
#include "support/audiodecode/TarsoundFrames.h"
#include "support/audiodecode/TarsoundStates.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>

namespace {

using namespace tvx::audiodecode;
using tvxtest::TsCodec;
constexpr double kPi = std::numbers::pi;

// y[n] = sqrt(2/c) sum X[k] cos(pi/c (n + 1/2 + c/2)(k + 1/2)).
std::vector<double> direct_imdct(const std::vector<double>& X) {
    const size_t c = X.size();
    std::vector<double> y(2 * c);
    for (size_t n = 0; n < 2 * c; ++n) {
        double sum = 0;
        for (size_t k = 0; k < c; ++k) sum += X[k] * std::cos(kPi / double(c) * (n + 0.5 + c / 2.0) * (k + 0.5));
        y[n] = std::sqrt(2.0 / double(c)) * sum;
    }
    return y;
}

// Block geometry of the window types, from the table: rising, falling, block length.
struct Shape {
    int rising, falling, block;
};
Shape shape(int type, int N) {
    const int m = N / 2, h = N / 16;
    const Shape shapes[9] = {{N, N, N}, {N, h, N}, {h, h, N / 8}, {h, N, N}, {h, m, m},
                             {m, N, N}, {N, m, N}, {m, h, m},     {m, m, m}};
    return shapes[type];
}

// The 2c-sample analysis window of a block: zeros, a sine rise, ones | ones, a sine fall, zeros.
std::vector<double> block_window(int type, int N) {
    const Shape s = shape(type, N);
    const int c = s.block, e = c / 2;
    std::vector<double> w(static_cast<size_t>(2 * c), 0.0);
    const int z = e - s.rising / 2;
    for (int k = 0; k < s.rising; ++k) w[size_t(z + k)] = std::sin((k + 0.5) * kPi / (2.0 * s.rising));
    for (int k = z + s.rising; k < c; ++k) w[size_t(k)] = 1.0;
    const int h = e - s.falling / 2;
    for (int k = 0; k < h; ++k) w[size_t(c + k)] = 1.0;
    for (int k = 0; k < s.falling; ++k)
        w[size_t(c + h + k)] = std::sin((s.falling - 1 - k + 0.5) * kPi / (2.0 * s.falling));
    return w;
}

// X[k] = sqrt(2/c) sum x[p + n] w[n] cos(pi/c (n + 1/2 + c/2)(k + 1/2)), n < 2c.
std::vector<double> forward_mdct(const std::vector<double>& x, long p, const std::vector<double>& w) {
    const size_t c = w.size() / 2;
    std::vector<double> X(c);
    for (size_t k = 0; k < c; ++k) {
        double sum = 0;
        for (size_t n = 0; n < 2 * c; ++n) {
            const long i = p + long(n);
            const double v = (i >= 0 && i < long(x.size())) ? x[size_t(i)] : 0.0;
            sum += v * w[n] * std::cos(kPi / double(c) * (n + 0.5 + c / 2.0) * (k + 0.5));
        }
        X[k] = std::sqrt(2.0 / double(c)) * sum;
    }
    return X;
}

int kind_of(int type) { return (type == 4 || type == 7 || type == 8) ? TW_MEDIUM : type == 2 ? TW_SHORT : TW_LONG; }

// The window types of each block of a frame type.
std::vector<int> block_types(int type) {
    if (kind_of(type) == TW_LONG) return {type};
    if (type == 2) return std::vector<int>(8, 2);
    return {type == 4 ? 4 : 8, type == 7 ? 7 : 8};
}

// The spectrum of frame t of a signal, channel-major; frame t's output is x[(t-1)N .. tN).
std::vector<float> analyse(const std::vector<std::vector<double>>& x, int t, int type, int N) {
    std::vector<float> spectrum;
    for (const auto& channel : x) {
        const std::vector<int> types = block_types(type);
        const int c = shape(types[0], N).block;
        const long f = kind_of(type) == TW_LONG ? 0 : (N - c) / 2;
        for (size_t j = 0; j < types.size(); ++j) {
            const long p = long(t - 1) * N + f + long(j) * c;
            for (double v : forward_mdct(channel, p, block_window(types[j], N))) spectrum.push_back(float(v));
        }
    }
    return spectrum;
}

std::vector<std::vector<double>> test_signal(int channels, size_t length, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-300.0, 300.0);
    std::vector<std::vector<double>> x(static_cast<size_t>(channels), std::vector<double>(length));
    for (int c = 0; c < channels; ++c)
        for (size_t i = 0; i < length; ++i)
            x[size_t(c)][i] = 3000.0 * std::sin(0.013 * double(i) * (c + 1)) + noise(rng);
    return x;
}

// ---- the IMDCT ----

class Imdct : public ::testing::TestWithParam<TsCodec> {};

TEST_P(Imdct, EveryBlockLengthMatchesTheDefinition) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(GetParam());
    ASSERT_TRUE(s);
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> d(-100.0, 100.0);
    for (int kind = 0; kind < 3; ++kind) {
        const int c = s->block_length(kind);
        std::vector<double> X(static_cast<size_t>(c));
        for (double& v : X) v = d(rng);
        std::vector<float> Xf(X.begin(), X.end());
        std::vector<float> y(static_cast<size_t>(2 * c));
        ASSERT_TRUE(imdct_m(Xf.data(), y.data(), kind, s.get()));
        const std::vector<double> want = direct_imdct(std::vector<double>(Xf.begin(), Xf.end()));
        double scale = 0;
        for (double v : want) scale = std::max(scale, std::fabs(v));
        for (int n = 0; n < 2 * c; ++n) ASSERT_NEAR(y[size_t(n)], want[size_t(n)], 2e-5 * scale) << "c " << c << " n " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, Imdct, ::testing::ValuesIn(tvxtest::kAllTsCodecs),
                         [](const auto& info) { return tvxtest::ts_name(info.param); });

// ---- perfect reconstruction over frame sequences ----

struct SequenceCase {
    std::string label;
    TsCodec codec;
    std::vector<int> types;
};

class Reconstruction : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Reconstruction, OutputIsTheInputOneFrameLater) {
    const SequenceCase& c = GetParam();
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(c.codec);
    ASSERT_TRUE(s);
    const int N = s->N, C = s->channels;
    const auto x = test_signal(C, size_t(N) * (c.types.size() + 1), 11);
    std::vector<float> out(static_cast<size_t>(C * N));
    for (size_t t = 0; t < c.types.size(); ++t) {
        const int type = c.types[t];
        const std::vector<float> spectrum = analyse(x, int(t), type, N);
        ASSERT_TRUE(tf_freq2time(spectrum.data(), type, kind_of(type), out.data(), s.get()));
        EXPECT_EQ(s->prevType, type);
        if (t == 0) continue;
        for (int ch = 0; ch < C; ++ch)
            for (int i = 0; i < N; ++i)
                ASSERT_NEAR(out[size_t(ch * N + i)], x[size_t(ch)][(t - 1) * size_t(N) + size_t(i)], 0.05)
                    << "frame " << t << " type " << type << " channel " << ch << " sample " << i;
    }
}

// Every window type and every allowed transition: long 0/1/3/5/6, short, medium 4/7/8.
const std::vector<int> kAllTransitions = {0, 1, 2, 2, 3, 6, 8, 7, 2, 4, 8, 5, 0, 6, 7, 3, 1, 4, 5, 0};

INSTANTIATE_TEST_SUITE_P(
    Sequences, Reconstruction,
    ::testing::Values(SequenceCase{"ac08_all_transitions", TsCodec::AC08, kAllTransitions},
                      SequenceCase{"ac24_all_transitions", TsCodec::AC24, kAllTransitions},
                      SequenceCase{"acs20_all_transitions", TsCodec::ACS20, kAllTransitions},
                      SequenceCase{"ac10_long_runs", TsCodec::AC10, {0, 0, 0, 6, 8, 8, 5, 0}},
                      SequenceCase{"acs48_short_runs", TsCodec::ACS48, {1, 2, 2, 2, 4, 7, 2, 3, 0}}),
    tvxtest::NameByLabel{});

class Refold : public ::testing::TestWithParam<int> {};

// After a concealed frame the overlap holds plain signal; the first decoded frame folds it to fit
// its own rising window, so a true continuation reconstructs exactly.
TEST_P(Refold, TrueContinuationReconstructsAfterConcealment) {
    const int type = GetParam();
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08);
    ASSERT_TRUE(s);
    const int N = s->N;
    const auto x = test_signal(1, size_t(3 * N), 5);
    for (int i = 0; i < N; ++i) s->overlap[size_t(i)] = float(x[0][size_t(i)]);
    s->concealCount = 2;
    const std::vector<float> spectrum = analyse(x, 1, type, N);
    std::vector<float> out(static_cast<size_t>(N));
    ASSERT_TRUE(tf_freq2time(spectrum.data(), type, kind_of(type), out.data(), s.get()));
    EXPECT_EQ(s->concealCount, 0);
    for (int i = 0; i < N; ++i) ASSERT_NEAR(out[size_t(i)], x[0][size_t(i)], 0.05) << "type " << type << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P(EveryFrameType, Refold, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8));

// One coefficient k in every long frame: each output frame is w(n) y(n) + w(N-1-n) y(n + N), and
// with the sine window w = sin(phi), phi = pi (n + 1/2) / 2N, and y(n + N) = cos(theta + pi (k + 1/2))
// that is sin(theta + phi) for odd k and -sin(theta - phi) for even k: a steady sine of
// (k + 1) / 2N cycles per sample (odd k) or k / 2N (even k), continuous across frames.
TEST(SteadyCoefficient, GivesTheFrequencyOfTheImdctFormula) {
    for (const int k0 : {37, 40}) {
        tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08);
        ASSERT_TRUE(s);
        const int N = 512, frames = 8;
        std::vector<float> spectrum(static_cast<size_t>(N), 0.0f);
        spectrum[size_t(k0)] = 1000.0f;
        std::vector<float> out(static_cast<size_t>(N));
        std::vector<double> signal;
        for (int t = 0; t < frames + 1; ++t) {
            ASSERT_TRUE(tf_freq2time(spectrum.data(), 0, TW_LONG, out.data(), s.get()));
            if (t > 0) signal.insert(signal.end(), out.begin(), out.end());
        }
        // Over 8N samples, bin 4 (k + 1) or 4 k; a pure sine puts nearly all energy there.
        const int bin = k0 % 2 ? 4 * (k0 + 1) : 4 * k0;
        EXPECT_EQ(tvxtest::spectral_peak(signal), bin) << k0;
        const auto X = tvxtest::direct_dft(signal);
        double total = 0;
        for (size_t i = 1; i < X.size() / 2; ++i) total += std::norm(X[i]);
        EXPECT_GT(std::norm(X[size_t(bin)]) / total, 0.999) << k0;
        const double amplitude = 1000.0 * std::sqrt(2.0 / N);
        EXPECT_NEAR(tvxtest::rms(signal), amplitude / std::sqrt(2.0), 0.01 * amplitude) << k0;
    }
}

// ---- concealment ----

TEST(Concealment, LossAtTheStartIsSilent) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::ACS20);
    ASSERT_TRUE(s);
    s->lostCount = 1;
    std::vector<float> out(static_cast<size_t>(2 * 512), 5.0f);
    s->output.assign(s->output.size(), 0.0f);
    ASSERT_TRUE(tf_decoder(&s->params, s->output.data(), s.get()));
    for (float v : s->output) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(s->concealCount, 1);
}

// The extrapolation recomputed here in double: Hann-windowed samples around the frame boundary,
// the peaks of channel 0's power spectrum, their inverse transform scaled by 0.25 / peaks, then
// the fold with the previous frame's falling window.
TEST(Concealment, ExtrapolationFollowsItsDefinition) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08);
    ASSERT_TRUE(s);
    const int N = 512, K = 261, f = 130;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-1000.0, 1000.0);
    for (int i = 0; i < N; ++i) {
        s->output[size_t(i)] = float(2000.0 * std::sin(0.3 * i) + d(rng) * 0.1);
        s->overlap[size_t(i)] = float(1500.0 * std::sin(0.3 * (i + N)) + d(rng) * 0.1);
    }
    s->prevType = 1;  // short transition window
    const std::vector<float> prevOut = s->output, prevOverlap = s->overlap;
    s->lostCount = 1;
    ASSERT_TRUE(tf_decoder(&s->params, s->output.data(), s.get()));

    std::vector<double> buf(static_cast<size_t>(N), 0.0);
    auto hann = [&](int i) { return 0.5 * (1.0 - std::cos(2.0 * kPi * (i + 1) / (K + 1))); };
    for (int i = 0; i <= f; ++i) buf[size_t(i)] = prevOverlap[size_t(i)] * hann(f + i);
    for (int i = 0; i < f; ++i) buf[size_t(N - f + i)] = prevOut[size_t(N - f + i)] * hann(i);
    const auto X = tvxtest::direct_dft(buf);
    std::vector<double> P(static_cast<size_t>(N / 2 + 2));
    for (int k = 0; k <= N / 2; ++k) P[size_t(k)] = std::norm(X[size_t(k)]);
    P[size_t(N / 2 + 1)] = P[size_t(N / 2 - 1)];
    std::vector<bool> peak(static_cast<size_t>(N / 2 + 1));
    int peaks = 0;
    for (int k = 0; k <= N / 2; ++k) {
        peak[size_t(k)] = k == 0 ? P[0] > P[1] : (P[size_t(k)] > P[size_t(k - 1)] && P[size_t(k)] > P[size_t(k + 1)]);
        peaks += peak[size_t(k)];
    }
    ASSERT_GT(peaks, 0);
    std::vector<double> v(static_cast<size_t>(N), 0.0);
    for (int n = 0; n < N; ++n) {
        double sum = 0;
        for (int k = 0; k < N; ++k) {
            const int m = k <= N / 2 ? k : N - k;
            if (!peak[size_t(m)]) continue;
            const std::complex<double> b = k <= N / 2 ? X[size_t(k)] : std::conj(X[size_t(m)]);
            sum += (b * std::polar(1.0, 2.0 * kPi * double(n) * double(k) / double(N))).real();
        }
        v[size_t(n)] = sum * 0.25 / peaks;
    }
    // The short transition window: 7N/16 + N/64 zeros, the 32-value sine rise, ones.
    std::vector<double> W(static_cast<size_t>(N), 1.0);
    const int zeros = (N - 64) / 2 + 16;
    for (int k = 0; k < zeros; ++k) W[size_t(k)] = 0.0;
    for (int k = 0; k < 32; ++k) W[size_t(zeros + k)] = std::sin((k + 0.5) * kPi / 64.0);
    double scale = 0;
    for (double a : v) scale = std::max(scale, std::fabs(a));
    for (int j = 0; j < N / 2; ++j) {
        const double dd = v[size_t(j)] * W[size_t(j)] - v[size_t(N - 1 - j)] * W[size_t(N - 1 - j)];
        EXPECT_NEAR(s->output[size_t(j)], dd * W[size_t(j)] + prevOverlap[size_t(j)], 1e-3 * scale + 0.01) << j;
        EXPECT_NEAR(s->output[size_t(N - 1 - j)], -dd * W[size_t(N - 1 - j)] + prevOverlap[size_t(N - 1 - j)],
                    1e-3 * scale + 0.01);
    }
    for (int i = 0; i < N; ++i) ASSERT_NEAR(s->overlap[size_t(i)], v[size_t(i)], 1e-3 * scale + 0.01) << i;
}

TEST(Concealment, FiveLostFramesExtrapolateRepeatRepeatFadeAndFallSilent) {
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08);
    ASSERT_TRUE(s);
    const int N = 512;
    for (int i = 0; i < N; ++i) {
        s->output[size_t(i)] = float(1000.0 * std::sin(0.2 * i));
        s->overlap[size_t(i)] = float(1000.0 * std::sin(0.2 * (i + N)));
    }
    std::vector<std::vector<float>> outputs;
    std::vector<float> v;
    for (int lost = 1; lost <= 6; ++lost) {
        s->lostCount = lost;
        ASSERT_TRUE(tf_decoder(&s->params, s->output.data(), s.get()));
        outputs.push_back(s->output);
        if (lost == 1) v = s->overlap;
        EXPECT_EQ(s->concealCount, lost);
    }
    double energy = 0;
    for (float a : outputs[0]) energy += a * a;
    EXPECT_GT(energy, 0.0);
    EXPECT_EQ(outputs[1], v);  // repeats of the extrapolated signal
    EXPECT_EQ(outputs[2], v);
    for (int k = 0; k < N; ++k)
        ASSERT_FLOAT_EQ(outputs[3][size_t(k)], v[size_t(k)] * float(std::sin((N - 1 - k + 0.5) * kPi / (2.0 * N))));
    for (float a : outputs[4]) ASSERT_EQ(a, 0.0f);
    for (float a : outputs[5]) ASSERT_EQ(a, 0.0f);
    for (float a : s->overlap) ASSERT_EQ(a, 0.0f);  // cleared by the fade
}

// ---- PCM ----

TEST(Pcm, SaturatesThenRoundsHalfAwayFromZero) {
    struct Case {
        float x;
        int16_t want;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    uint64_t nans = 0;
    for (const Case& c : {Case{40000.0f, 32767}, Case{-40000.0f, -32768}, Case{-0.5f, -1}, Case{0.49f, 0},
                          Case{0.5f, 1}, Case{2.5f, 3}, Case{-2.5f, -3}, Case{0.49999997f, 0}, Case{-0.49999997f, 0},
                          Case{32766.5f, 32767}, Case{-32767.5f, -32768}, Case{inf, 32767}, Case{-inf, -32768},
                          Case{0.0f, 0}, Case{-0.0f, 0}})
        EXPECT_EQ(tw_to_pcm(c.x, &nans), c.want) << c.x;
    EXPECT_EQ(nans, 0u);
    EXPECT_EQ(tw_to_pcm(nan, &nans), 0);
    EXPECT_EQ(nans, 1u);
}

TEST(Pcm, StereoIsSumAndDifferenceInterleaved) {
    std::vector<float> out = {1000.0f, -200.0f, 0.0f, 100.0f, 0.0f, 50.0f};  // m = 1000, -200, 0; s = 100, 0, 50
    int16_t pcm[6];
    uint64_t nans = 0;
    frtobuf(out.data(), pcm, 3, 2, &nans);
    const double r = 0.70710677;
    const int16_t want[6] = {int16_t(std::lround(1100 * r)), int16_t(std::lround(900 * r)),
                             int16_t(std::lround(-200 * r)), int16_t(std::lround(-200 * r)),
                             int16_t(std::lround(50 * r)), int16_t(std::lround(-50 * r))};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pcm[i], want[i]) << i;
}

}  // namespace
