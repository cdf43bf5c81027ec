// Limits of the audio decoders: the fixed sizes that bound every buffer, loop and table index.
#pragma once

#include <cstdint>

namespace tvx::audiodecode {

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
// SC36 speech: 160-sample frames synthesised as 80-sample subframes, the last half of each kept
// for the cross-fade into the next.
constexpr int kScFrameLength = 160;
constexpr int kScSubframeLength = 80;
// Held samples between calls: at most one subframe waits for the next block.
constexpr int kScMaxHeldSamples = 80;
// Frame buffer bytes: the used layers, the 0 byte written after a copied layer, and room to spare.
constexpr int kScFrameBufferSC3 = 32;
constexpr int kScFrameBufferSC6 = 64;
// Reflection coefficients of the envelope, and the points of an envelope on the 62.5 Hz grid.
constexpr int kScOrder = 12;
constexpr int kScEnvelopePoints = 65;
// Cepstral coefficients of the envelope (the length of the cepstrum weights table).
constexpr int kScCepstrumLength = 44;
// Harmonics and sine components of one subframe: the pitch period keeps the harmonics below 80 and
// the sub-harmonic spreading keeps the components at most 100.
constexpr int kScMaxHarmonics = 100;
constexpr int kScMaxComponents = 100;
// Harmonics that carry transmitted phases.
constexpr int kScPhases = 8;
// Warp factors an SC decoder accepts: from half to five times the coded duration.
constexpr float kScMinWarp = 0.5f;
constexpr float kScMaxWarp = 5.0f;
// Log amplitudes fInvLog2 takes: above the top the float overflows, below the bottom it is 0.
constexpr float kScMaxLog2 = 128.0f;
constexpr float kScMinLog2 = -256.0f;
// Bytes of a registry name, NUL included: names are constants of the decoders; longer ones are refused.
constexpr int kMaxRegistryName = 64;

// Largest order the transform table cache builds: the Tarsound transforms need orders up to 9;
// the margin keeps table memory bounded whatever order a caller asks for.
constexpr int kMaxFftOrder = 15;

// Tarsound: the scratch arena of one decoder, from which every per-frame temporary is taken.
constexpr int kTarsoundArenaBytes = 138500;
// Largest frame length and channel count of the five codecs.
constexpr int kTarsoundMaxN = 1024;
constexpr int kTarsoundMaxChannels = 2;
// Fields of one frame kind in the bit table; the largest mode needs 346.
constexpr int kTarsoundMaxFields = 700;
// Spectral vectors of one frame kind (the largest mode has 150) and pitch vectors (8).
constexpr int kTarsoundMaxVectors = 310;
constexpr int kTarsoundMaxPitchVectors = 20;
// Entries of the frame record's smaller arrays: envelope indices and flags, gains, LSP indices.
constexpr int kTarsoundMaxEnvelopeFields = 32;
constexpr int kTarsoundMaxGains = 34;
constexpr int kTarsoundLspFields = 23;
// Expanded LSP rows: the rows of a codebook are padded to 20 floats, 64 + 16 rows at most.
constexpr int kTarsoundLspStride = 20;
constexpr int kTarsoundLspRows = 80;
// Bands of a bark envelope (32 long bands at 22050 Hz).
constexpr int kTarsoundMaxBands = 32;
// Values of one channel's pitch vector (36 at 22050 Hz).
constexpr int kTarsoundMaxPitchLength = 36;
// Samples of the Hann window of the lost-frame extrapolation (721 at 22050 Hz).
constexpr int kTarsoundMaxHann = 721;

}  // namespace tvx::audiodecode
