// Steps of the RT24 synthesis with rules of their own: the smoothing of the spectrum in steady
// noise and the formant enhancement of the harmonic amplitudes.
#include "audiodecode/rt24/Rt24Decoder.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "support/audiodecode/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(Rt24Synthesis, SteadyNoiseUsesTheSmoothedSpectrumFromTheEleventhSubframe) {
    VoxSubframe s{};
    s.lUnvoicedRun = 10;
    std::vector<double> smoothed(10, 0.0);
    for (int sub = 1; sub <= 14; ++sub) {
        SCOPED_TRACE(sub);
        float lsf[10];
        for (int i = 0; i < 10; ++i) lsf[i] = s.pfLsf[i] = 300.0f + 350.0f * float(i) + 20.0f * float(sub % 4);
        s.fPv = 0.0f;
        SmoothSpectrumInNoise(s);
        // Reference: the first unvoiced subframe starts the set, each one then weighs in by 0.2.
        for (int i = 0; i < 10; ++i) {
            if (sub == 1) smoothed[size_t(i)] = lsf[i];
            smoothed[size_t(i)] = 0.8 * smoothed[size_t(i)] + 0.2 * lsf[i];
        }
        for (int i = 0; i < 10; ++i) {
            if (sub <= 10) EXPECT_EQ(s.pfLsf[i], lsf[i]) << i;
            else EXPECT_NEAR(s.pfLsf[i], smoothed[size_t(i)], 1e-3) << i;
        }
    }
    EXPECT_EQ(s.lUnvoicedRun, 0);
    s.fPv = 0.2f;
    SmoothSpectrumInNoise(s);
    EXPECT_EQ(s.lUnvoicedRun, 10);
}

std::vector<float> predictor_of(const std::vector<float>& lsf) {
    std::vector<float> as(11);
    EXPECT_EQ(VoxLspToAsEven(lsf, 10, 0.000125f, as), VOX_OK);
    return as;
}

TEST(Rt24Synthesis, EnhancementLeavesAmplitudesAloneWithAZeroCoefficient) {
    std::vector<float> as = predictor_of({300, 700, 1100, 1500, 1900, 2300, 2700, 3100, 3500, 3900});
    as[4] = 0.0f;
    std::vector<float> amps(90, 3.0f);
    ASSERT_EQ(VoxEnhance(as.data(), 1.0f, 64.0f, 31, amps.data()), VOX_OK);
    EXPECT_EQ(amps, std::vector<float>(90, 3.0f));
    as[4] = 0.5f;
    ASSERT_EQ(VoxEnhance(as.data(), 1.0f, 64.0f, 0, amps.data()), VOX_OK);  // no harmonics
    EXPECT_EQ(amps, std::vector<float>(90, 3.0f));
    EXPECT_EQ(VoxEnhance(as.data(), 1.0f, 64.0f, 91, amps.data()), VOX_CHECK_FAILED);
}

TEST(Rt24Synthesis, EnhancementAttenuatesBetweenPeaksOnly) {
    // Narrow formant pairs: the envelope has clear peaks and deep valleys.
    const std::vector<float> as = predictor_of({450, 500, 1400, 1460, 2300, 2360, 3100, 3160, 3700, 3760});
    // The envelope's peaks are the minima of the inverse filter's power, found here with a direct
    // DFT of the predictor padded to 64 samples.
    std::vector<double> padded(64, 0.0);
    for (int k = 0; k <= 10; ++k) padded[size_t(k)] = as[size_t(k)];
    const auto X = tvxtest::direct_dft(padded);
    std::vector<bool> isPeak(32, false);
    for (int k = 1; k <= 30; ++k) {
        const double p = std::norm(X[size_t(k)]);
        if (p < std::norm(X[size_t(k - 1)]) && p < std::norm(X[size_t(k + 1)])) {
            isPeak[size_t(k)] = true;
            ++k;
        }
    }
    for (float pv : {1.0f, 0.1f}) {
        SCOPED_TRACE(pv);
        // Period 64: harmonic i sits exactly on bin i + 1; 31 harmonics reach bin 31.
        std::vector<float> amps(90, 2.0f);
        ASSERT_EQ(VoxEnhance(as.data(), pv, 64.0f, 31, amps.data()), VOX_OK);
        int attenuated = 0;
        for (int i = 0; i < 31; ++i) {
            const double gain = amps[size_t(i)] / 2.0;
            EXPECT_GE(gain, 0.3 - 1e-6) << i;
            EXPECT_LE(gain, 1.0) << i;
            if (isPeak[size_t(i + 1)]) {
                EXPECT_NEAR(gain, 1.0, 1e-5) << "peak bin " << i + 1;
            }
            if (gain < 0.99) ++attenuated;
        }
        EXPECT_GT(attenuated, 5);
        EXPECT_EQ(amps[30], 2.0f);  // bin 31 and beyond keep their amplitudes
        EXPECT_EQ(amps[31], 2.0f);  // beyond n
    }
}

}  // namespace
