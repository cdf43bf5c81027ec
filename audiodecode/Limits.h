// Limits of the audio decoders: the fixed sizes that bound every buffer, loop and table index.
#pragma once

#include <cstdint>

namespace tvx::audio {

// Sample rate and output block of RT24: 180 samples of 8000 Hz speech per frame.
constexpr int kRt24FrameLength = 180;
// Harmonic amplitudes per parameter set: 90 harmonics cover a period of 180 samples up to 4000 Hz.
constexpr int kMaxHarmonics = 90;
// Line spectral frequencies per frame (the order of the LPC filter).
constexpr int kLpcOrder = 10;
// Excitation of one synthesis call: the filter memory in front of at most one frame of samples.
constexpr int kMaxSubframeLength = kRt24FrameLength;
constexpr int kExcitationFloats = kLpcOrder + kMaxSubframeLength;
// Sizes of the real transforms: 8 to 512 points (the twiddle table covers a 512-point circle).
constexpr int kMinFftLog2 = 3;
constexpr int kMaxFftLog2 = 9;
// One period table of the harmonic synthesis: 256 samples with one guard value in front and three
// behind for the cubic interpolator.
constexpr int kPeriodLog2 = 8;
constexpr int kPeriodLength = 1 << kPeriodLog2;
constexpr int kPeriodTableFloats = kPeriodLength + 4;
// Cycles of the interpolator: 16.16 fixed-point positions leave room for 2^14 samples.
constexpr int kMaxCycleLog2 = 14;
// Start index of the interpolator: L times the phase must stay inside 16.16 fixed point.
constexpr float kMaxCycleStart = 32768.0f;
// Orders the line-spectral conversion takes: the predictors stay within 18 taps.
constexpr int kMaxLspOrder = 18;
// Pitch-ratio limit of the amplitude resampler: keeps the 8.24 fixed-point positions inside 32 bits.
constexpr float kMaxPitchRatio = 127.0f;
// Warp factors a caller may set: from five-fold compression to five-fold stretching.
constexpr float kMinWarp = 0.2f;
constexpr float kMaxWarp = 5.0f;
// Bytes of a registry name, NUL included: names are constants of the decoders; longer ones are refused.
constexpr int kMaxRegistryName = 64;

}  // namespace tvx::audio
