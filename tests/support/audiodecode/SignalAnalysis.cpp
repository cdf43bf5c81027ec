// Test-only signal measurements.
#include "support/audiodecode/SignalAnalysis.h"

#include <cmath>
#include <numbers>

namespace tvxtest {

// Measures test signals straight from the defining sums, so the DFT costs time quadratic in the
// length. spectral_peak searches the output of direct_dft, and best_lag searches that of
// autocorrelation. No state is shared between calls. Empty input gives an RMS of 0 and an all-zero
// autocorrelation.
std::vector<std::complex<double>> direct_dft(std::span<const double> x) {
    const size_t n = x.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> sum = 0;
        for (size_t i = 0; i < n; ++i) {
            // Reduce k*i modulo n first so that the angle stays exact for large products.
            const double angle = -2.0 * std::numbers::pi * double((k * i) % n) / double(n);
            sum += x[i] * std::complex<double>(std::cos(angle), std::sin(angle));
        }
        out[k] = sum;
    }
    return out;
}

std::vector<double> to_double(std::span<const int16_t> pcm) { return std::vector<double>(pcm.begin(), pcm.end()); }

double rms(std::span<const double> x) {
    if (x.empty()) return 0;
    double s = 0;
    for (double v : x) s += v * v;
    return std::sqrt(s / double(x.size()));
}

// Sums are not rescaled for the shrinking overlap: a zero-mean signal of period 10 over 100
// samples scores 90 / 100 = 0.9 at lag 10.
std::vector<double> autocorrelation(std::span<const double> x, int maxLag) {
    double mean = 0;
    for (double v : x) mean += v;
    mean /= x.empty() ? 1.0 : double(x.size());
    std::vector<double> r(size_t(maxLag) + 1, 0.0);
    for (int lag = 0; lag <= maxLag; ++lag)
        for (size_t i = 0; i + size_t(lag) < x.size(); ++i) r[size_t(lag)] += (x[i] - mean) * (x[i + size_t(lag)] - mean);
    // Silence has r[0] = 0; dividing by 1 instead keeps the result at zeros rather than NaN.
    const double r0 = r[0] > 0 ? r[0] : 1.0;
    for (double& v : r) v /= r0;
    return r;
}

int best_lag(std::span<const double> x, int minLag, int maxLag, double* value) {
    const std::vector<double> r = autocorrelation(x, maxLag);
    int best = minLag;
    // The strict comparison keeps the shortest of equal lags.
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[size_t(lag)] > r[size_t(best)]) best = lag;
    if (value != nullptr) *value = r[size_t(best)];
    return best;
}

int spectral_peak(std::span<const double> x) {
    const std::vector<std::complex<double>> X = direct_dft(x);
    // The search starts at bin 1, so a DC offset cannot win.
    int best = 1;
    for (size_t k = 1; k <= x.size() / 2; ++k)
        if (std::abs(X[k]) > std::abs(X[size_t(best)])) best = int(k);
    return best;
}

}  // namespace tvxtest
