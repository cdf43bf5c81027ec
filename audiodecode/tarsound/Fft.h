// Single-precision Fourier transforms of power-of-two sizes: the complex transform inside every
// inverse MDCT, and the real forward transform and its inverse used when a lost frame is
// extrapolated. Tables are kept per order; decoders hold the ones they need for their lifetime.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tvx::audiodecode {

// Flag bits of the transforms.
constexpr int NSP_Forw = 1;        // negative exponent; positive when clear
constexpr int NSP_Inv = 2;         // scale by 1/size, unless NSP_NoScale is also set
constexpr int NSP_Init = 4;        // real transforms: build the tables and return
constexpr int NSP_NoScale = 8;
constexpr int NSP_OrderNorm = 0x10;  // natural order in and out (the default)
constexpr int NSP_NoBitRevIn = 0x20;  // input already in bit-reversed order
constexpr int NSP_NoBitRevOut = 0x40;  // leave the output in bit-reversed order

// The immutable tables of one order k (n = 2^k points): n/2 factors e^(-2 pi i j/n); then n/2
// recombination pairs (0.5 cos(pi (j+1)/n), 0.5 - 0.5 sin(pi (j+1)/n)) for a real transform of
// 2n samples; then n/2 factors e^(-pi i j/n) for its inverse. All as (re, im) float pairs.
struct FftOrderTables {
    int order = 0;
    std::vector<float> twiddle;      // 3 * (n/2) pairs
    std::vector<int32_t> bitReverse;  // n entries
    const float* roots() const { return twiddle.data(); }
    const float* recombination() const { return twiddle.data() + (size_t(1) << order); }
    const float* inverseRoots() const { return twiddle.data() + 2 * (size_t(1) << order); }
};
using FftTablesRef = std::shared_ptr<const FftOrderTables>;

// The cached tables of an order, built on first use; null when the order is beyond the limit or
// memory is exhausted. A holder keeps the tables alive after the cache lets them go.
FftTablesRef nspFftTables(int order);
// Empties the process-wide cache; tables still held elsewhere stay valid.
void nspFreeFftResources();
// The cached bit-reversal table of an order, or null.
const int32_t* nspGetBitRevTbl(int order);

// Transforms over tables the caller holds (tables of the complex order: log2 of the complex
// points, or log2 of the real samples minus one).
void fft_complex(const FftOrderTables& t, float* data, int flags);
void fft_real_forward(const FftOrderTables& half, float* data, int flags);
void fft_real_inverse(const FftOrderTables& half, float* data, int flags);

// The free-standing forms over the cache. Each answers true when it transformed, false when its
// tables could not be had (the data is then left as it was and must not be used).
bool nspcFft(float* data, int order, int flags);
bool nspsRealFft(float* data, int order, int flags);
bool nspsCcsFft(float* data, int order, int flags);
void nspsbMpy1(float factor, float* data, int count);
// Turns the complex transform Z of n points of (even, odd) samples, held in data[0 .. 2n), into
// bins 0 .. n of the real spectrum in data[0 .. 2n + 2). sign > 0 leaves the negative-exponent
// spectrum; sign < 0 conjugates it.
void nspcUndRealRecom_Fft(float* data, int n, int sign, const float* recombination);

}  // namespace tvx::audiodecode
