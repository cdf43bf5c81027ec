// The speech decoders' signal kernel against formulas computed here in double precision: direct
// DFTs, B-spline weights, the Park-Miller recurrence in 64 bits and polynomial products; plus the
// edge cases of each function and the refusals of its checked preconditions.
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "audiodecode/tarvoice/TarvoiceTables.h"
#include "support/audiodecode/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Compares the signal routines with slow reference formulas evaluated in double precision, so the
// expected values do not come from the code under test. Inputs are mostly seeded random vectors,
// and tolerances follow the size of the sums involved. Refusal tests start from arguments that
// just fit and change one thing, so that the intended check is the one that answers. The final
// test reads the refusal record, which names the function and condition that failed and is kept
// until it is cleared.
constexpr double kPi = std::numbers::pi;

// The engine's sequence is fixed by the standard but the distribution's is not, so values can
// differ between library implementations and the tolerances must not depend on particular ones.
std::vector<float> random_floats(size_t n, std::mt19937& rng, float lo = -1.0f, float hi = 1.0f) {
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
}

// The parameter is the base 2 logarithm of the transform length.
class RealFftSizes : public ::testing::TestWithParam<int> {};

TEST_P(RealFftSizes, ForwardMatchesDirectDft) {
    const int log2n = GetParam();
    const size_t n = size_t(1) << log2n;
    std::mt19937 rng{unsigned(log2n)};
    // The transform works in place and returns N/2 + 1 complex bins, which need two floats more
    // than the N inputs: for N = 8, five bins or 10 floats.
    std::vector<float> data = random_floats(n + 2, rng);
    // The input is saved first because the transform overwrites it. The last two floats are room
    // for output, not signal, and are left out.
    const std::vector<double> x(data.begin(), data.begin() + long(n));
    ASSERT_EQ(RealFft(data, log2n), VOX_OK);
    const auto X = tvxtest::direct_dft(x);
    // Rounding error grows with the number of terms: the tolerance is 2.6e-5 for N = 8 and about
    // 1.03e-3 for N = 512.
    const double tol = 2e-6 * double(n) + 1e-5;
    // For real input the bins above N/2 are conjugates of those below, so these are all there is
    // to check.
    for (size_t k = 0; k <= n / 2; ++k) {
        EXPECT_NEAR(data[2 * k], X[k].real(), tol) << "bin " << k;
        EXPECT_NEAR(data[2 * k + 1], (k == 0 || k == n / 2) ? 0.0 : X[k].imag(), tol) << "bin " << k;
    }
    // These two imaginary parts must be exactly 0, not just within the tolerance used in the loop.
    EXPECT_EQ(data[1], 0.0f);
    EXPECT_EQ(data[n + 1], 0.0f);
}

TEST_P(RealFftSizes, InverseMatchesTheSynthesisFormula) {
    const int log2n = GetParam();
    const size_t n = size_t(1) << log2n;
    std::mt19937 rng(unsigned(100 + log2n));
    // Built once and kept const, so that both scaling modes start from the same spectrum after the
    // in-place transform has overwritten its copy.
    const std::vector<float> spectrum = [&] {
        std::vector<float> s = random_floats(n + 2, rng);
        // A real signal has no imaginary part in bin 0 or bin N/2, so the random values there are
        // cleared.
        s[1] = 0.0f;
        s[n + 1] = 0.0f;
        return s;
    }();
    for (int flags : {0, VOX_IFFT_NO_SCALE}) {
        SCOPED_TRACE(flags);
        std::vector<float> data = spectrum;
        ASSERT_EQ(RealInverseFft(data, log2n, flags), VOX_OK);
        for (size_t t = 0; t < n; ++t) {
            // Bins 0 and N/2 have no mirror image and count once; the N/2 bin just alternates in
            // sign from sample to sample. The bins between count twice, for themselves and their
            // conjugates.
            double v = spectrum[0] + spectrum[n] * ((t % 2) ? -1.0 : 1.0);
            for (size_t k = 1; k < n / 2; ++k) {
                // Reducing k * t modulo N keeps the angle within one turn, where the sine and
                // cosine arguments are most exact.
                const double angle = 2.0 * kPi * double((k * t) % n) / double(n);
                v += 2.0 * (spectrum[2 * k] * std::cos(angle) - spectrum[2 * k + 1] * std::sin(angle));
            }
            if (flags == 0) v /= double(n);
            // Without the division by N the errors add up with the length, about 2e-3 at N = 512,
            // against about 4.6e-5 for the scaled result.
            const double tol = flags == 0 ? 2e-6 * std::sqrt(double(n)) + 1e-6 : 4e-6 * double(n);
            EXPECT_NEAR(data[t], v, tol) << "sample " << t;
        }
    }
}

// The upper bound of Range is exclusive, so the lengths run from 8 to 512.
INSTANTIATE_TEST_SUITE_P(Sizes, RealFftSizes, ::testing::Range(3, 10),
                         [](const ::testing::TestParamInfo<int>& p) { return "N" + std::to_string(1 << p.param); });

TEST(TarvoiceFft, HandWorkedEdgeCases) {
    // A unit impulse at time 0 has the flat spectrum 1 + 0i in each bin.
    std::vector<float> impulse(10, 0.0f);
    impulse[0] = 1.0f;
    ASSERT_EQ(RealFft(impulse, 3), VOX_OK);
    for (int k = 0; k <= 4; ++k) {
        EXPECT_FLOAT_EQ(impulse[size_t(2 * k)], 1.0f);
        EXPECT_FLOAT_EQ(impulse[size_t(2 * k + 1)], 0.0f);
    }
    std::vector<float> sine(10, 0.0f);
    // In the synthesis sum the imaginary part enters as -2 * Im * sin, so -1 gives plus 2 sin over
    // one turn in 8 samples.
    sine[3] = -1.0f;  // Im X[1]
    ASSERT_EQ(RealInverseFft(sine, 3, VOX_IFFT_NO_SCALE), VOX_OK);
    for (int t = 0; t < 8; ++t) EXPECT_NEAR(sine[size_t(t)], 2.0 * std::sin(2.0 * kPi * t / 8.0), 1e-6);
}

TEST(TarvoiceFft, SizesOutsideTheRangeAreRefused) {
    // The buffer would hold even 1024 points plus 2, so the refusal of exponent 10 comes from the
    // size limit and not from a short buffer.
    std::vector<float> data(1026, 1.0f);
    EXPECT_EQ(RealFft(data, 2), VOX_CHECK_FAILED);
    EXPECT_EQ(RealFft(data, 10), VOX_CHECK_FAILED);
    EXPECT_EQ(RealInverseFft(data, 10, 0), VOX_CHECK_FAILED);
    std::vector<float> short_buffer(64, 1.0f);  // N = 64 needs 66 floats
    EXPECT_EQ(RealFft(short_buffer, 6), VOX_CHECK_FAILED);
    EXPECT_EQ(RealInverseFft(short_buffer, 6, 0), VOX_CHECK_FAILED);
    // A refused transform has not touched the data.
    EXPECT_EQ(short_buffer[0], 1.0f);
}

TEST(TarvoiceKernel, HarmonicPeriodMatchesTheSumOfSines) {
    const TarvoiceTables& t = tarvoice_tables();
    std::mt19937 rng(7);
    for (int log2n : {5, 8}) {
        // Harmonics 1 to N/2 - 1 are used, the most the routine takes: 15 for N = 32 and 127 for N
        // = 256.
        const int n = 1 << log2n, count = n / 2 - 1;
        std::vector<float> amps = random_floats(size_t(count), rng, 0.0f, 2.0f);
        std::vector<float> weights = random_floats(size_t(count), rng, 0.5f, 3.0f);
        std::vector<int32_t> phases(static_cast<size_t>(count), 0);
        // Phases are indices into a table of 256 steps per turn, so 64 means a quarter turn.
        for (int32_t& p : phases) p = int32_t(rng() % 256);
        // The output needs N + 2 floats although only N are samples. The 99 shows up any sample
        // left unwritten.
        std::vector<float> out(size_t(n) + 2, 99.0f);
        ASSERT_EQ(VoxFHTkrnl(amps, phases, count, out, log2n, weights, {t.sinTBL(), 257}, {t.cosTBL(), 257}),
                  VOX_OK);
        for (int s = 0; s < n; ++s) {
            double v = 0;
            for (int j = 0; j < count; ++j) {
                const double x = double(amps[size_t(j)]) * double(weights[size_t(j)]);
                // Index j is harmonic j + 1, since there is no constant term, and its weight
                // multiplies the amplitude.
                v += 2.0 * x * std::sin(2.0 * kPi * (j + 1) * s / n + 2.0 * kPi * phases[size_t(j)] / 256.0);
            }
            EXPECT_NEAR(out[size_t(s)], v, 2e-4 * n) << "N " << n << " sample " << s;
        }
    }
}

TEST(TarvoiceKernel, HarmonicPeriodRefusals) {
    const TarvoiceTables& t = tarvoice_tables();
    // For N = 16 the inputs have 8 entries, so a count of 8 would fit the vectors and can be
    // refused only for reaching N/2.
    std::vector<float> amps(8, 1.0f), weights(8, 1.0f), out(18, 0.0f);
    std::vector<int32_t> phases(8, 0);
    auto call = [&](int count) {
        return VoxFHTkrnl(amps, phases, count, out, 4, weights, {t.sinTBL(), 257}, {t.cosTBL(), 257});
    };
    EXPECT_EQ(call(7), VOX_OK);
    EXPECT_EQ(call(8), VOX_CHECK_FAILED);  // count must be below N/2
    // The tables have 257 entries, so 256 is the last valid index and 257 the first one outside.
    phases[2] = 257;
    EXPECT_EQ(call(7), VOX_CHECK_FAILED);  // outside the sine table
    phases[2] = -1;
    EXPECT_EQ(call(7), VOX_CHECK_FAILED);
}

// The B-spline weights at t = r/64, computed here from the formula.
double spline_weight(int r, int tap) {
    // x is the fraction between two samples. The four weights add up to 1: at x = 1/2 they are
    // 0.125, 2.875, 2.875 and 0.125, each over 6.
    const double x = r / 64.0;
    switch (tap) {
    case 0: return (1 - x) * (1 - x) * (1 - x) / 6;
    case 1: return (3 * x * x * x - 6 * x * x + 4) / 6;
    case 2: return (-3 * x * x * x + 3 * x * x + 3 * x + 1) / 6;
    default: return x * x * x / 6;
    }
}

TEST(TarvoiceKernel, CyclicInterpolationFollowsTheSplineWeights) {
    struct Case {
        const char* label;
        int log2len;
        // The step is in samples per output and may be negative; the phase is a fraction of the
        // whole cycle.
        float step, phase;
        int n;
    };
    const Case cases[] = {
        {"slow", 4, 0.37f, 0.3f, 50}, {"fast", 4, 2.71f, 0.9f, 40}, {"backward", 5, -0.8f, 0.1f, 70},
        {"negative phase wraps", 4, 0.5f, -0.25f, 20}, {"long cycle", 8, 1.9f, 0.55f, 300},
    };
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int len = 1 << c.log2len;
        // Four extra entries are guards, one before the cycle and three after it. They hold random
        // values here, so the results are right only if the routine fills them itself.
        std::vector<float> table = random_floats(size_t(len) + 4, rng);
        const std::vector<float> cycle(table.begin() + 1, table.begin() + 1 + len);
        std::vector<float> out(size_t(c.n));
        float reached = -1.0f;
        ASSERT_EQ(PolyCycleIntp(out, c.n, table, c.log2len, c.step, c.phase, &reached), VOX_OK);
        // Positions in 16.16 fixed point as the rule defines them; weights from the formula.
        const uint32_t mask = (uint32_t(1) << (c.log2len + 16)) - 1;
        // The cast goes through a signed integer so that a backward step becomes its two's
        // complement, which then subtracts correctly in unsigned arithmetic under the mask.
        const uint32_t step = uint32_t(int32_t(c.step * 65536.0f));
        // Masking wraps a negative start into the cycle: 16 samples at phase -0.25 start at -4,
        // which becomes 12.
        uint32_t p = uint32_t(int32_t(float(len) * c.phase * 65536.0f)) & mask;
        for (int k = 0; k < c.n; ++k) {
            // The upper half is the sample index. The top six bits of the fraction choose one of
            // 64 weight rows, so a fraction of 1/2, 0x8000, gives row 32.
            const int i = int(p >> 16), r = int((p & 0xFFFF) >> 10);
            double v = 0;
            // The taps run from one sample before the position to two after it. Adding len keeps
            // the index from going negative when i is 0.
            for (int tap = 0; tap < 4; ++tap) v += spline_weight(r, tap) * cycle[size_t((i - 1 + tap + len) % len)];
            EXPECT_NEAR(out[size_t(k)], v, 1e-5) << "output " << k;
            p = (p + step) & mask;
        }
        // The shift turns the position back into a fraction of the cycle: position 12 in 16
        // samples gives 49152 / 65536 = 0.75.
        EXPECT_FLOAT_EQ(reached, float(p >> c.log2len) / 65536.0f);
        EXPECT_GE(reached, 0.0f);
        EXPECT_LT(reached, 1.0f);
    }
}

TEST(TarvoiceKernel, CyclicInterpolationAtUnitStep) {
    std::vector<float> table = {0, 1, 2, 4, 8, 16, 32, 64, 128, 0, 0, 0};  // guard, 8 samples, 3 guards
    // Twelve outputs from a cycle of 8 pass the end once, so the guards on both sides are used.
    // The first output is (128 + 4 * 1 + 2) / 6.
    std::vector<float> out(12);
    float reached = 0;
    ASSERT_EQ(PolyCycleIntp(out, 12, table, 3, 1.0f, 0.0f, &reached), VOX_OK);
    const float c[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(out[size_t(i)], (c[(i + 7) % 8] + 4 * c[i % 8] + c[(i + 1) % 8]) / 6.0f) << i;
    EXPECT_FLOAT_EQ(reached, 0.5f);  // 12 / 8 modulo 1
    EXPECT_EQ(table[0], 128.0f);     // the guards are filled from the cycle
    EXPECT_EQ(table[9], 1.0f);
    EXPECT_EQ(table[11], 4.0f);
}

TEST(TarvoiceKernel, CyclicInterpolationRefusals) {
    // Twenty entries are exactly 16 plus 4 guards and the output is exactly 4 long, so the first
    // call passes and each later one goes over a single limit.
    std::vector<float> table(20, 0.0f), out(4, 5.0f);
    float reached = 0;
    EXPECT_EQ(PolyCycleIntp(out, 4, table, 4, 1.0f, 0.0f, &reached), VOX_OK);
    EXPECT_EQ(PolyCycleIntp(out, 4, table, 5, 1.0f, 0.0f, &reached), VOX_CHECK_FAILED);  // table too short
    EXPECT_EQ(PolyCycleIntp(out, 5, table, 4, 1.0f, 0.0f, &reached), VOX_CHECK_FAILED);  // output too short
    // A start of 32768 samples does not fit signed 16.16 fixed point. The step of 40000 below
    // fails likewise, and NaN has no integer value at all.
    EXPECT_EQ(PolyCycleIntp(out, 4, table, 4, 1.0f, 2048.0f, &reached), VOX_CHECK_FAILED);  // 16 * 2048
    EXPECT_EQ(PolyCycleIntp(out, 4, table, 4, 1.0f, NAN, &reached), VOX_CHECK_FAILED);
    EXPECT_EQ(PolyCycleIntp(out, 4, table, 4, 40000.0f, 0.0f, &reached), VOX_CHECK_FAILED);
    // The table has its four guards, so the cycle length itself is what must be refused.
    std::vector<float> huge(size_t(1 << 15) + 4, 0.0f), big_out(1);
    EXPECT_EQ(PolyCycleIntp(big_out, 1, huge, 15, 1.0f, 0.0f, &reached), VOX_CHECK_FAILED);
}

TEST(TarvoiceKernel, OverlapAddCrossFades) {
    std::vector<float> fadeOut = {1, 2, 3, 4, 5, 6, 7}, fadeIn = {10, 20, 30, 40, 50, 60, 70};
    // The output starts at 100 because the routine adds to what is there. With no overlap, the
    // first half gets fadeOut and the second half fadeIn from its start.
    std::vector<float> out(10, 100.0f);
    ASSERT_EQ(OlAdd(fadeOut, fadeIn, 0, 10, out), VOX_OK);
    const std::vector<float> plain = {101, 102, 103, 104, 105, 110, 120, 130, 140, 150};
    EXPECT_EQ(out, plain);

    // Overlap 4 in 7: head 2, cross-fade over out[2..5] with weights 1, 3/4, 1/2, 1/4, tail 1.
    std::vector<float> faded(7, 0.0f);
    ASSERT_EQ(OlAdd(fadeOut, fadeIn, 4, 7, faded), VOX_OK);
    // The three samples outside the overlap split into a head of 2 and a tail of 1. fadeIn begins
    // with weight 0, so its first value 10 does not appear; out[3] is 4 * 0.75 + 20 * 0.25 = 8.
    const std::vector<float> expected = {1, 2, 3, 4 * 0.75f + 20 * 0.25f, 5 * 0.5f + 30 * 0.5f,
                                         6 * 0.25f + 40 * 0.75f, 50};
    for (size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(faded[i], expected[i]) << i;

    EXPECT_EQ(OlAdd(fadeOut, fadeIn, 5, 4, faded), VOX_CHECK_FAILED);
    EXPECT_EQ(OlAdd(fadeOut, fadeIn, -1, 4, faded), VOX_CHECK_FAILED);
    EXPECT_EQ(OlAdd(fadeOut, fadeIn, 0, 11, out), VOX_CHECK_FAILED);  // out holds 10
    // The head of 2 and the overlap of 4 read six samples of fadeOut, and three are offered.
    EXPECT_EQ(OlAdd({fadeOut.data(), 3}, fadeIn, 4, 7, faded), VOX_CHECK_FAILED);  // needs head + overlap
}

TEST(TarvoiceKernel, RandomGeneratorIsTheMinimalStandard) {
    int32_t seed = 1;
    EXPECT_EQ(NuRand(&seed), 16807);
    EXPECT_EQ(NuRand(&seed), 282475249);
    seed = 1;
    for (int i = 0; i < 10000; ++i) NuRand(&seed);
    // 1043618065 after 10000 steps from seed 1 is the well-known check value for this generator.
    // It is read from the seed, which each call updates along with returning it.
    EXPECT_EQ(seed, 1043618065);
    std::mt19937 rng(11);
    for (int i = 0; i < 10000; ++i) {
        // Seeds run from 1 to 2147483646. 0 is left out because the recurrence would stay there
        // forever.
        const int64_t s = 1 + int64_t(rng() % 2147483646u);
        int32_t v = int32_t(s);
        // The product can reach about 3.6e13, so the reference needs 64 bits before taking the
        // remainder.
        EXPECT_EQ(NuRand(&v), int32_t((16807 * s) % 2147483647)) << s;
    }
    int32_t top = 2147483646;
    // The largest seed is congruent to -1, so the result is 2147483647 - 16807 = 2147466840.
    EXPECT_EQ(NuRand(&top), int32_t((16807LL * 2147483646LL) % 2147483647LL));
}

TEST(TarvoiceKernel, VectorHelpers) {
    const std::vector<float> a = {1, 2, 3}, b = {4, -5, 6};
    EXPECT_FLOAT_EQ(DotProd(a, b), 12.0f);
    EXPECT_FLOAT_EQ(DotProd({}, {}), 0.0f);
    std::vector<float> x = {3, 4};
    // The vector is brought to the given length: 3 and 4 have length 5 and become 0.6 and 0.8.
    L2Scale(x, 1.0f);
    EXPECT_FLOAT_EQ(x[0], 0.6f);
    EXPECT_FLOAT_EQ(x[1], 0.8f);
    std::vector<float> zero = {0, 0};
    // A zero vector has no direction to scale, so it stays zero instead of turning into NaN.
    L2Scale(zero, 5.0f);
    EXPECT_EQ(zero, (std::vector<float>{0, 0}));
    std::vector<float> y = {1, -2};
    // Source and destination are the same vector, so scaling in place is part of the contract.
    ScaleVector(y, -1.5f, y);
    EXPECT_EQ(y, (std::vector<float>{-1.5f, 3.0f}));
}

TEST(TarvoiceKernel, AmplitudeResamplingBetweenPitches) {
    std::vector<float> old(90, 0.0f);
    for (int k = 0; k < 40; ++k) old[size_t(k)] = float(k + 1) * 1.5f;
    // Starting from -1 shows that entries past the new harmonics are really cleared and were not
    // zero already.
    std::vector<float> out(90, -1.0f);
    // Half the period: new harmonic 1 sits at old harmonic 2.
    ASSERT_EQ(SpecIntLn(100.0f, 50.0f, 20, old, out, 90), VOX_OK);
    EXPECT_FLOAT_EQ(out[0], old[1]);
    EXPECT_FLOAT_EQ(out[9], old[19]);
    EXPECT_EQ(out[20], 0.0f);
    EXPECT_EQ(out[89], 0.0f);

    // A longer period: the first new harmonics ramp from zero to the first old one, the rest
    // interpolate linearly between old harmonics (positions in units of old harmonics).
    const float pitchOld = 37.0f, pitchNew = 101.0f;
    ASSERT_EQ(SpecIntLn(pitchOld, pitchNew, 50, old, out, 90), VOX_OK);
    // The reference rounds the pitch ratio down to 24 fractional bits, so its positions follow
    // fixed-point steps and do not drift from the routine's.
    const double r = std::floor(double(pitchOld / pitchNew) * 16777216.0);
    for (int i = 0; i < 50; ++i) {
        const double pos = (i + 1) * r / 16777216.0;  // 1-based old harmonic position
        // With a ratio of about 0.366, the first new harmonic lies below the old first one and
        // gets 0.366 * old[0]. The third is at about 1.099, a tenth of the way from old[0] to
        // old[1].
        const double expected = pos <= 1.0 ? pos * old[0]
                                           : old[size_t(pos) - 1] + (old[size_t(pos)] - old[size_t(pos) - 1]) *
                                                                        (pos - std::floor(pos));
        EXPECT_NEAR(out[size_t(i)], expected, 1e-4) << i;
    }
    // Equal pitches copy the harmonics unchanged. Entry 30 still held a value from the call
    // before, so the 0 below shows the clearing.
    ASSERT_EQ(SpecIntLn(60.0f, 60.0f, 30, old, out, 40), VOX_OK);
    EXPECT_EQ(out[29], old[29]);
    EXPECT_EQ(out[30], 0.0f);
}

TEST(TarvoiceKernel, AmplitudeResamplingRefusals) {
    std::vector<float> old(90, 1.0f), out(90, 0.0f);
    // Reach: 62 new harmonics at 3 old harmonics each need 186 old ones.
    EXPECT_EQ(SpecIntLn(150.0f, 50.0f, 62, old, out, 90), VOX_CHECK_FAILED);
    // The same ratio passes when the reach stays inside: 29 * 3 = 87 of the 90 old harmonics.
    EXPECT_EQ(SpecIntLn(150.0f, 50.0f, 29, old, out, 90), VOX_OK);
    EXPECT_EQ(SpecIntLn(0.0f, 50.0f, 10, old, out, 90), VOX_CHECK_FAILED);
    EXPECT_EQ(SpecIntLn(50.0f, -1.0f, 10, old, out, 90), VOX_CHECK_FAILED);
    EXPECT_EQ(SpecIntLn(50.0f, 40.0f, 91, old, out, 91), VOX_CHECK_FAILED);  // out holds 90
    EXPECT_EQ(SpecIntLn(50.0f, 40.0f, 20, old, out, 10), VOX_CHECK_FAILED);  // nNew above nMax
}

TEST(TarvoiceKernel, TableLookupChecksTheIndex) {
    const std::vector<float> table = {0.5f, 1.5f, 2.5f};
    float v = 0;
    EXPECT_EQ(ScalarLUT(table, 3, 2, &v), VOX_OK);
    EXPECT_EQ(v, 2.5f);
    EXPECT_EQ(ScalarLUT(table, 3, 3, &v), VOX_CHECK_FAILED);
    EXPECT_EQ(ScalarLUT(table, 3, -1, &v), VOX_CHECK_FAILED);
    // Index 3 is below the stated length of 4, so the stated length has to be checked against the
    // real table as well.
    EXPECT_EQ(ScalarLUT(table, 4, 3, &v), VOX_CHECK_FAILED);  // length beyond the table
    EXPECT_EQ(ScalarLUT(table, 0, 0, &v), VOX_CHECK_FAILED);
}

// P and Q multiplied out in double: as[k] = (P_k + Q_k) / 2 for k = 1..order.
std::vector<double> predictor(const std::vector<float>& lsf, double scale) {
    const size_t order = lsf.size();
    // P starts as 1 + z^-1 and Q as 1 - z^-1, the fixed factors for an even order. The frequencies
    // are then dealt out in turn, the first to P.
    std::vector<double> p = {1.0, 1.0}, q = {1.0, -1.0};
    for (size_t i = 0; i < order; ++i) {
        std::vector<double>& poly = (i % 2 == 0) ? p : q;
        // Each frequency contributes the factor 1 - 2 cos(w) z^-1 + z^-2; c is its middle
        // coefficient.
        const double c = -2.0 * std::cos(2.0 * kPi * scale * lsf[i]);
        std::vector<double> next(poly.size() + 2, 0.0);
        for (size_t k = 0; k < poly.size(); ++k) {
            next[k] += poly[k];
            next[k + 1] += c * poly[k];
            next[k + 2] += poly[k];
        }
        poly = next;
    }
    // For order 10 both products have 12 coefficients. The last ones are 1 and -1 and cancel in
    // the sum, so order + 1 values are kept.
    std::vector<double> as(order + 1);
    for (size_t k = 0; k <= order; ++k) as[k] = (p[k] + q[k]) / 2.0;
    return as;
}

TEST(TarvoiceKernel, LineSpectralFrequenciesToPredictor) {
    const std::vector<std::vector<float>> sets = {
        {300, 700, 1100, 1500, 1900, 2300, 2700, 3100, 3500, 3900},
        {250, 410, 900, 1350, 1420, 2200, 2600, 3000, 3410, 3800},
        {500, 1500, 2500, 3500},
    };
    for (const auto& lsf : sets) {
        const int order = int(lsf.size());
        std::vector<float> as(size_t(order) + 1, 9.0f);
        // The scale 0.000125 is 1/8000, which turns frequencies in Hz into cycles per sample at a
        // rate of 8000.
        ASSERT_EQ(VoxLspToAsEven(lsf, order, 0.000125f, as), VOX_OK);
        const std::vector<double> expected = predictor(lsf, 1.0 / 8000.0);
        EXPECT_EQ(as[0], 1.0f);
        for (int k = 1; k <= order; ++k) EXPECT_NEAR(as[size_t(k)], expected[size_t(k)], 1e-4 * (1.0 + std::fabs(expected[size_t(k)]))) << "order " << order << " k " << k;
    }
    // Both buffers are long enough for order 20, so the refusals of 9 and 20 concern the order
    // itself. The last call has room for 10 results where order 10 needs 11.
    std::vector<float> lsf(20, 1000.0f), as(21);
    EXPECT_EQ(VoxLspToAsEven(lsf, 9, 0.000125f, as), VOX_CHECK_FAILED);
    EXPECT_EQ(VoxLspToAsEven(lsf, 20, 0.000125f, as), VOX_CHECK_FAILED);
    EXPECT_EQ(VoxLspToAsEven({lsf.data(), 10}, 10, 0.000125f, {as.data(), 10}), VOX_CHECK_FAILED);
}

TEST(TarvoiceTablesTest, ValuesFromTheirFormulas) {
    const TarvoiceTables& t = tarvoice_tables();
    for (int k = 0; k <= 128; ++k) EXPECT_EQ(t.twiddle[k], float(std::sin(2 * kPi * k / 512.0))) << k;
    EXPECT_EQ(t.twiddle[128], 1.0f);
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(t.sinTBL()[i], std::sin(2 * kPi * i / 256.0), 6e-8) << i;
        EXPECT_NEAR(t.cosTBL()[i], std::cos(2 * kPi * i / 256.0), 6e-8) << i;
    }
    EXPECT_EQ(t.trigTBL[320], 1.0f);
    EXPECT_EQ(t.trigTBL_32[17], t.trigTBL[17]);
    // Row 0 is the weight set for a position exactly on a sample: 1/6, 4/6, 1/6 and 0. Even there
    // the output mixes in both neighbours.
    EXPECT_FLOAT_EQ(t.PolyIntpTable[0][0], 1.0f / 6);
    EXPECT_FLOAT_EQ(t.PolyIntpTable[0][1], 2.0f / 3);
    EXPECT_FLOAT_EQ(t.PolyIntpTable[0][2], 1.0f / 6);
    EXPECT_EQ(t.PolyIntpTable[0][3], 0.0f);
    EXPECT_FLOAT_EQ(t.PolyIntpTable[32][3], 0.125f / 6);  // t = 1/2
    EXPECT_NEAR(t.FHTWeights256[0], 0.50005, 1e-5);
    EXPECT_NEAR(t.FHTWeights256[127], 3.044, 1e-3);
}

}  // namespace

namespace {

// The call is a plain function pointer, so each lambda captures nothing and builds its own
// arguments. The check text is compared literally, so rewording a condition in the signal code
// means updating it here.
struct RefusalCase {
    const char* label;
    int (*call)();
    const char* function;
    const char* check;  // the check that refused, as the site states it
};

// Every check site names itself: the code alone is VOX_CHECK_FAILED everywhere, the refusal
// tells which function and which of its checks refused, and a later success leaves it standing.
TEST(TarvoiceRefusals, EachCheckSiteNamesItsFunctionAndItsCheck) {
    const RefusalCase cases[] = {
        {"a bit read into nowhere",
         [] {
             uint8_t bytes[1] = {0};
             uint16_t byte = 0;
             uint8_t bit = 0;
             const CBuffer b{bytes, 1, &byte, &bit};
             return BitUnpackCBuffer(&b, nullptr, 1);
         },
         "BitUnpackCBuffer", "out == nullptr"},
        {"an FFT of 4 points",
         [] {
             float data[6] = {};
             return RealFft(data, 2);
         },
         "RealFft", "!fft_size_ok(data, log2N)"},
        {"an inverse FFT of 1024 points",
         [] {
             float data[6] = {};
             return RealInverseFft(data, 10, 0);
         },
         "RealInverseFft", "!fft_size_ok(data, log2N)"},
        {"a phase index past the sine table",
         [] {
             // The output of 18 floats suits N = 16 and the count is 1, so the phase is the only
             // fault: index 2 in tables of two entries.
             float amps[1] = {1.0f}, weights[1] = {1.0f}, out[18] = {}, sin_t[2] = {}, cos_t[2] = {};
             int32_t phases[1] = {2};
             return VoxFHTkrnl(amps, phases, 1, out, 4, weights, sin_t, cos_t);
         },
         "VoxFHTkrnl", "p < 0 || size_t(p) >= sinTable.size() || size_t(p) >= cosTable.size()"},
        {"an overlap longer than the frame",
         [] {
             float a[4] = {}, b[4] = {}, out[4] = {};
             return OlAdd(a, b, 4, 2, out);
         },
         "OlAdd", "overlapLen < 0 || frameLen < overlapLen"},
        {"a cycle table without its guards",
         [] {
             // A cycle of 4 samples needs 8 entries with its guards, and the table has 4.
             float out[4] = {}, table[4] = {};
             float reached = 0.0f;
             return PolyCycleIntp(out, 4, table, 2, 1.0f, 0.0f, &reached);
         },
         "PolyCycleIntp", "table.size() < size_t(len) + 4"},
    };
    for (const RefusalCase& k : cases) {
        SCOPED_TRACE(k.label);
        // Clearing first keeps the record of the previous case from being taken for this one.
        VoxClearRefusal();
        EXPECT_EQ(k.call(), VOX_CHECK_FAILED);
        const VoxRefusal r = VoxLastRefusal();
        // ASSERT stops here if nothing was recorded, before the names are compared.
        ASSERT_NE(r.function, nullptr);
        EXPECT_STREQ(r.function, k.function);
        EXPECT_STREQ(r.check, k.check);
        // Ten floats are just right for 8 points, so this call succeeds and the old refusal must
        // still be readable after it.
        float data[10] = {};
        ASSERT_EQ(RealFft(data, 3), VOX_OK);
        EXPECT_STREQ(VoxLastRefusal().check, k.check) << "a success clears nothing";
    }
    VoxClearRefusal();
    EXPECT_EQ(VoxLastRefusal().function, nullptr);
}

}  // namespace
