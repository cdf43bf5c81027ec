// The signal kernel shared by the speech decoders: the bit reader over a circular byte buffer,
// real FFTs, the harmonic period kernel, the cyclic interpolator, the cross-fading overlap-add,
// the random generator, vector helpers, amplitude resampling, table lookup and the conversion of
// line spectral frequencies to predictor coefficients. All single precision, no state of their
// own. Buffers are spans: every function that could reach outside one checks its preconditions in
// every build and answers VOX_CHECK_FAILED without touching memory outside the spans.
#pragma once

#include <cstdint>
#include <span>

constexpr int VOX_OK = 0;
constexpr int VOX_CHECK_FAILED = 1;

// Which check refused, kept per thread as errno is: every check site answers VOX_CHECK_FAILED,
// so the code alone cannot tell a bad frame index from an unfit buffer. A caller that sees the
// code (or a test, or a fuzz reproducer) asks VoxLastRefusal for the function and the check as
// it stands in the source. A call that only passes on a callee's refusal leaves it as it was.
struct VoxRefusal {
    const char* function = nullptr;  // null before any refusal on this thread
    const char* check = nullptr;
};
// Notes the refusal and answers VOX_CHECK_FAILED.
int VoxRefuse(const char* function, const char* check);
VoxRefusal VoxLastRefusal();
void VoxClearRefusal();

// Refuses, naming the check, when `cond` holds. A macro only to quote the check's own text.
#define VOX_REFUSE_IF(cond)                             \
    do {                                                \
        if (cond) return VoxRefuse(__func__, #cond);    \
    } while (0)

// RealInverseFft flag: leave the result unscaled.
constexpr int VOX_IFFT_NO_SCALE = 8;

// A bit buffer read least significant bit first; the read position lives in the caller's I/O block.
struct CBuffer {
    const uint8_t* pBuffer;
    uint16_t wBufferSize;
    uint16_t* pwReadByte;
    uint8_t* pchReadBit;
};

// Reads `width` (0 to 8) bits into out, running on from the last byte to byte 0. Fails, with out
// 0 and the position unchanged, for an empty buffer, a position outside it or a width above 8.
int BitUnpackCBuffer(const CBuffer* buffer, uint8_t* out, int width);

// In-place real FFT of N = 2^log2N points (8 to 512); data holds N + 2 floats and receives the
// bins 0..N/2 as (re, im) pairs.
int RealFft(std::span<float> data, int log2N);
// The inverse, scaled by the float 1/N unless flags has VOX_IFFT_NO_SCALE; data[N] and data[N+1]
// are undefined afterwards.
int RealInverseFft(std::span<float> data, int log2N, int flags);

// One period of count harmonics into out[0..N-1]: out[n] = 2 sum amps[j]*weights[j] *
// sin(2 pi (j+1) n / N + phase_j), phase_j read from the tables at phaseIdx[j].
int VoxFHTkrnl(std::span<const float> amps, std::span<const int32_t> phaseIdx, int count, std::span<float> out,
               int log2N, std::span<const float> weights, std::span<const float> sinTable,
               std::span<const float> cosTable);

// Plays n samples of a cycle of 2^log2Len samples from `phase` (a fraction of the cycle) with
// `step` samples per output, by cubic B-spline interpolation in 16.16 fixed point. `table` holds
// the cycle with one guard float in front and three behind; the phase reached goes to *phaseOut.
int PolyCycleIntp(std::span<float> out, int n, std::span<float> table, int log2Len, float step, float phase,
                  float* phaseOut);

// Adds a linear cross-fade of fadeOut into fadeIn over overlapLen samples, centred in frameLen
// samples of out.
int OlAdd(std::span<const float> fadeOut, std::span<const float> fadeIn, int overlapLen, int frameLen,
          std::span<float> out);

// The minimal standard generator: seed = 16807 * seed mod (2^31 - 1); the seed must not be 0.
int32_t NuRand(int32_t* seed);

float DotProd(std::span<const float> a, std::span<const float> b);
void ScaleVector(std::span<const float> in, float s, std::span<float> out);
// Scales x so that its sum of squares becomes energy (x unchanged when it is all zero).
void L2Scale(std::span<float> x, float energy);

// Resamples harmonic amplitudes from one pitch period to another; ampNew[nNew..nMax-1] = 0.
int SpecIntLn(float pitchOld, float pitchNew, int nNew, std::span<const float> ampOld, std::span<float> ampNew,
              int nMax);

// *value = table[index] for 0 <= index < length <= the table's size.
int ScalarLUT(std::span<const float> table, int length, int index, float* value);

// Predictor as[0..order] of the line spectral frequencies lsf[0..order-1] (order even, at most 18),
// the angles being 2*pi*scale*lsf.
int VoxLspToAsEven(std::span<const float> lsf, int order, float scale, std::span<float> as);
