// The Tarsound transforms against a direct DFT in double precision: the complex transform at
// every size the decoder uses and both signs, the real forward transform and its inverse, the
// scaling flags, the bit-reversed orders and the table cache.
#include "audiodecode/tarsound/Fft.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

using namespace tvx::audiodecode;
using cd = std::complex<double>;

// X[k] = sum x[n] e^(sign 2 pi i nk / M).
std::vector<cd> dft(const std::vector<cd>& x, int sign) {
    const size_t m = x.size();
    std::vector<cd> out(m);
    // Evaluates the sum directly in m * m steps, 262,144 of them for 512 points. Taking n * k
    // modulo m keeps each angle within one turn, so the reference doesn't lose digits to large
    // arguments: with m = 8, n = 5 and k = 7, the product 35 becomes 3.
    for (size_t k = 0; k < m; ++k) {
        cd sum = 0;
        for (size_t n = 0; n < m; ++n)
            sum += x[n] * std::polar(1.0, sign * 2.0 * std::numbers::pi * double((n * k) % m) / double(m));
        out[k] = sum;
    }
    return out;
}

// The fixed seed makes each test's input repeatable, so a failing case fails again on the same
// data.
std::vector<float> random_floats(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v) x = d(rng);
    return v;
}

// Largest error against the reference, relative to the reference's RMS times sqrt(size).
double relative_error(const std::vector<cd>& ref, const float* got) {
    // `got` holds interleaved real and imaginary floats and must have at least 2 * ref.size() of
    // them. std::norm is the squared magnitude, so the divisor below comes from the mean power per
    // bin, and the 1e-30 keeps an all-zero reference from dividing by zero.
    double norm = 0, err = 0;
    for (size_t k = 0; k < ref.size(); ++k) {
        norm += std::norm(ref[k]);
        err = std::max(err, std::abs(ref[k] - cd(got[2 * k], got[2 * k + 1])));
    }
    return err / std::sqrt(norm / double(ref.size()) + 1e-30);
}

// One parameter set: `order` is the base-2 logarithm of the number of complex points, while `sign`
// and `scale` describe the result expected from `flags` and are applied to the reference only.
struct ComplexCase {
    std::string label;
    int order;
    int flags;
    int sign;
    double scale;
};

class ComplexFft : public ::testing::TestWithParam<ComplexCase> {};

TEST_P(ComplexFft, MatchesTheDirectTransform) {
    const ComplexCase& c = GetParam();
    const int m = 1 << c.order;
    std::vector<float> data = random_floats(size_t(2 * m), unsigned(c.order * 31 + c.flags));
    std::vector<cd> x(static_cast<size_t>(m));
    // The input is copied to double before the call because nspcFft overwrites its buffer with the
    // result.
    for (int i = 0; i < m; ++i) x[size_t(i)] = cd(data[size_t(2 * i)], data[size_t(2 * i + 1)]);
    std::vector<cd> ref = dft(x, c.sign);
    for (cd& v : ref) v *= c.scale;
    ASSERT_TRUE(nspcFft(data.data(), c.order, c.flags));
    // The tolerance grows with the order, as rounding builds up over more stages: 2.1e-5 at order
    // 1 and about 1.8e-4 at order 9.
    EXPECT_LT(relative_error(ref, data.data()), 2e-5 * c.order + 1e-6);
}

std::vector<ComplexCase> complex_cases() {
    std::vector<ComplexCase> cases;
    // The IMDCT sizes of the five codecs (32 to 512 points), and the small direct ones.
    for (int order : {1, 2, 3, 5, 6, 7, 8, 9}) {
        // Four flag sets per order pin the conventions: no direction flag means a positive
        // exponent, NSP_Forw a negative one, NSP_Inv alone divides by the number of points, and
        // NSP_NoScale wins when combined with NSP_Inv.
        const double m = double(1 << order);
        cases.push_back({"positive_" + std::to_string(1 << order), order, NSP_NoScale, +1, 1.0});
        cases.push_back({"negative_" + std::to_string(1 << order), order, NSP_Forw | NSP_NoScale, -1, 1.0});
        cases.push_back({"scaled_" + std::to_string(1 << order), order, NSP_Inv, +1, 1.0 / m});
        cases.push_back({"scale_overridden_" + std::to_string(1 << order), order, NSP_Inv | NSP_NoScale, +1, 1.0});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ComplexFft, ::testing::ValuesIn(complex_cases()), tvxtest::NameByLabel{});

TEST(ComplexFftEdges, ImpulseAtOneGivesTheRootsOfUnity) {
    for (int order : {2, 5, 8}) {
        const int m = 1 << order;
        std::vector<float> d(static_cast<size_t>(2 * m), 0.0f);
        // Index 2 is the real part of sample 1, so bin k must be e^(+2 pi i k / M). With M = 4,
        // bin 1 is (0, 1); a wrong sign would give (0, -1), and a wrong output order would show up
        // as misplaced roots.
        d[2] = 1.0f;
        ASSERT_TRUE(nspcFft(d.data(), order, NSP_NoScale));
        for (int k = 0; k < m; ++k) {
            const double a = 2.0 * std::numbers::pi * k / m;
            EXPECT_NEAR(d[size_t(2 * k)], std::cos(a), 1e-6) << "M " << m << " bin " << k;
            EXPECT_NEAR(d[size_t(2 * k + 1)], std::sin(a), 1e-6) << "M " << m << " bin " << k;
        }
    }
}

TEST(ComplexFftEdges, BitReversedOrdersPermuteTheNaturalResult) {
    const int order = 6, m = 64;
    const std::vector<float> input = random_floats(2 * m, 5);
    std::vector<float> natural = input;
    ASSERT_TRUE(nspcFft(natural.data(), order, NSP_NoScale));
    // Mirrors the low six bits of the index: 1 becomes 32, and 6 (000110) becomes 24 (011000).
    // Applying it twice gives the index back, so the same function serves for scattering the input
    // and for finding an output bin.
    auto reversed = [&](int i) {
        int r = 0;
        for (int b = 0; b < order; ++b)
            if (i & (1 << b)) r |= 1 << (order - 1 - b);
        return r;
    };
    // With NSP_NoBitRevOut, natural bin k is expected in slot reversed(k), for example bin 1 in
    // slot 32.
    std::vector<float> outRev = input;
    ASSERT_TRUE(nspcFft(outRev.data(), order, NSP_NoScale | NSP_NoBitRevOut));
    // NSP_NoBitRevIn expects the caller to have permuted the samples already, real and imaginary
    // parts moving together; the output then comes out in natural order.
    std::vector<float> inRev(2 * m);
    for (int i = 0; i < m; ++i) {
        inRev[size_t(2 * reversed(i))] = input[size_t(2 * i)];
        inRev[size_t(2 * reversed(i) + 1)] = input[size_t(2 * i + 1)];
    }
    ASSERT_TRUE(nspcFft(inRev.data(), order, NSP_NoScale | NSP_NoBitRevIn));
    for (int k = 0; k < m; ++k) {
        EXPECT_FLOAT_EQ(outRev[size_t(2 * reversed(k))], natural[size_t(2 * k)]);
        EXPECT_NEAR(inRev[size_t(2 * k)], natural[size_t(2 * k)], 1e-4);
        EXPECT_NEAR(inRev[size_t(2 * k + 1)], natural[size_t(2 * k + 1)], 1e-4);
    }
    const int32_t* table = nspGetBitRevTbl(order);
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < m; ++i) EXPECT_EQ(table[i], reversed(i));
}

// The parameter is the base-2 logarithm of the number of real samples.
class RealFft : public ::testing::TestWithParam<int> {};

TEST_P(RealFft, ForwardPacksTheHalfSpectrumWithRealEnds) {
    const int order = GetParam(), n = 1 << order;
    // The transform works in place and yields n / 2 + 1 complex bins, which need n + 2 floats: six
    // for n = 4. The last two floats aren't part of the input signal, so their random contents
    // must not affect the result.
    std::vector<float> data = random_floats(size_t(n + 2), unsigned(order));
    std::vector<cd> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) x[size_t(i)] = data[size_t(i)];
    const std::vector<cd> full = dft(x, -1);
    const std::vector<cd> ref(full.begin(), full.begin() + n / 2 + 1);
    ASSERT_TRUE(nspsRealFft(data.data(), order, NSP_Forw));
    EXPECT_LT(relative_error(ref, data.data()), 2e-5 * order);
    // Bins 0 and n / 2 of a real signal have no imaginary part; the test requires exact zeros
    // there, not just small values.
    EXPECT_EQ(data[1], 0.0f);
    EXPECT_EQ(data[size_t(n + 1)], 0.0f);
}

TEST_P(RealFft, InverseSumsTheConjugateSymmetricSpectrum) {
    const int order = GetParam(), n = 1 << order;
    std::vector<float> data = random_floats(size_t(n + 2), unsigned(order + 100));
    // The end bins must be real for the spectrum to belong to a real signal.
    data[1] = 0.0f;
    data[size_t(n + 1)] = 0.0f;
    std::vector<cd> spectrum(static_cast<size_t>(n));
    for (int k = 0; k <= n / 2; ++k) spectrum[size_t(k)] = cd(data[size_t(2 * k)], data[size_t(2 * k + 1)]);
    // Rebuilds the upper half that the packed format leaves out: with n = 8, bin 5 is the
    // conjugate of bin 3.
    for (int k = n / 2 + 1; k < n; ++k) spectrum[size_t(k)] = std::conj(spectrum[size_t(n - k)]);
    const std::vector<cd> time = dft(spectrum, +1);
    ASSERT_TRUE(nspsCcsFft(data.data(), order, NSP_NoScale));
    double norm = 0, err = 0;
    for (int i = 0; i < n; ++i) {
        norm += std::norm(time[size_t(i)]);
        err = std::max(err, std::abs(time[size_t(i)].real() - data[size_t(i)]));
    }
    EXPECT_LT(err / std::sqrt(norm / n), 2e-5 * order);
}

TEST_P(RealFft, ForwardThenInverseGivesNTimesTheInput) {
    const int order = GetParam(), n = 1 << order;
    const std::vector<float> input = random_floats(size_t(n), unsigned(order + 7));
    std::vector<float> data(input);
    // Adds the two floats of room that the packed spectrum needs.
    data.resize(size_t(n + 2));
    ASSERT_TRUE(nspsRealFft(data.data(), order, NSP_Forw));
    ASSERT_TRUE(nspsCcsFft(data.data(), order, NSP_NoScale));
    // Neither direction scales here, so the round trip multiplies by n, and the tolerance is
    // scaled by n as well.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(data[size_t(i)], n * input[size_t(i)], 2e-4 * n) << i;
    // With scaling requested the round trip is the identity.
    data = input;
    // The assignment above shrank the vector back to n floats, so the room has to be added again.
    data.resize(size_t(n + 2));
    ASSERT_TRUE(nspsRealFft(data.data(), order, NSP_Forw));
    ASSERT_TRUE(nspsCcsFft(data.data(), order, NSP_Inv));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(data[size_t(i)], input[size_t(i)], 2e-4) << i;
}

// The concealment sizes (512 and 1024) and some small ones.
INSTANTIATE_TEST_SUITE_P(Sizes, RealFft, ::testing::Values(1, 2, 3, 4, 9, 10));

TEST(FftCache, TransformsAfterReleaseGiveTheSameResultsAndHeldTablesStayValid) {
    const std::vector<float> input = random_floats(512, 9);
    std::vector<float> first = input;
    ASSERT_TRUE(nspcFft(first.data(), 8, NSP_NoScale));
    // This reference is taken before the cache is released and must keep its tables usable
    // afterwards.
    const FftTablesRef held = nspFftTables(8);
    ASSERT_TRUE(held);
    nspFreeFftResources();
    std::vector<float> again = input;
    ASSERT_TRUE(nspcFft(again.data(), 8, NSP_NoScale));
    // Exact equality is intended: tables built again after the release must give bit-identical
    // results.
    EXPECT_EQ(first, again);
    std::vector<float> viaHeld = input;
    // Passes the held tables in directly, so this result depends on them and not on what the cache
    // now contains.
    fft_complex(*held, viaHeld.data(), NSP_NoScale);
    EXPECT_EQ(first, viaHeld);
}

TEST(FftCache, OrdersBeyondTheLimitAreRefusedAndLeaveTheDataAlone) {
    std::vector<float> d = {1.0f, 2.0f, 3.0f, 4.0f};
    const std::vector<float> before = d;
    // The buffer has only four floats, so a refusal has to come before any data is touched.
    EXPECT_FALSE(nspcFft(d.data(), 40, NSP_NoScale));
    EXPECT_FALSE(nspsRealFft(d.data(), 40, NSP_Forw));
    EXPECT_FALSE(nspsCcsFft(d.data(), 0, NSP_NoScale));
    EXPECT_EQ(d, before);
    EXPECT_EQ(nspGetBitRevTbl(-1), nullptr);
}

TEST(FftCache, InitFlagBuildsTablesWithoutTransforming) {
    std::vector<float> d = {1.0f, 2.0f, 3.0f, 4.0f, 0.0f, 0.0f};
    const std::vector<float> before = d;
    // Order 2 means four samples plus two floats of room. NSP_Init reports success, but the buffer
    // must stay as it was.
    EXPECT_TRUE(nspsRealFft(d.data(), 2, NSP_Init));
    EXPECT_EQ(d, before);
}

}  // namespace
