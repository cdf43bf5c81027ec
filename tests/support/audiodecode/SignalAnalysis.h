// Test-only signal measurements in double precision, written without any of the decoders' code:
// a direct DFT, autocorrelation, RMS and the strongest spectral bin.
#pragma once

#include <complex>
#include <cstdint>
#include <span>
#include <vector>

namespace tvxtest {

// X[k] = sum x[n] exp(-2 pi i k n / N) for k = 0..N-1, by the definition.
std::vector<std::complex<double>> direct_dft(std::span<const double> x);
std::vector<double> to_double(std::span<const int16_t> pcm);
double rms(std::span<const double> x);
// Normalised autocorrelation r[lag] / r[0] of the signal less its mean, for lag = 0..maxLag.
std::vector<double> autocorrelation(std::span<const double> x, int maxLag);
// The lag in [minLag, maxLag] with the highest normalised autocorrelation.
int best_lag(std::span<const double> x, int minLag, int maxLag, double* value = nullptr);
// The bin k in 1..N/2 of the largest DFT magnitude.
int spectral_peak(std::span<const double> x);

}  // namespace tvxtest
