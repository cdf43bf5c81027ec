// Tarsound synthesis: one frame's spectrum through the inverse MDCT, windowing and overlap-add;
// concealment of lost frames; conversion to 16-bit PCM (stereo coded as sum and difference).
#pragma once

#include "audiodecode/tarsound/TarsoundState.h"

#include <cstdint>

namespace tvx::audiodecode {

// Window types: rising length, falling length and block length.
struct TwWindowShape {
    int rising;
    int falling;
    int block;
};
TwWindowShape tw_window_shape(int windowType, const TwDecoderState& s);
// The N-value rising window a frame type starts with (long sine, or a transition window).
const float* tw_rising_window(int frameType, const TwDecoderState& s);
// The N-value window matching a frame type's falling side, as the extrapolation uses it.
const float* tw_falling_window(int frameType, const TwDecoderState& s);

// y[n] = sqrt(2/c) sum_k X[k] cos(pi/c (n + 1/2 + c/2)(k + 1/2)), n < 2c, for c the block length
// of the kind. False when the arena is full.
bool imdct_m(const float* coefficients, float* y, int kind, TwDecoderState* s);
// Windows the 2c samples of one block, adds the overlap to the first c (the block's output) and
// leaves the second c, windowed, as the new overlap.
void imdctwd(const float* y, float* out, float* overlap, int windowType, const TwDecoderState& s);

// One frame, decoded or concealed, into the state's output buffer. False when the arena is full.
bool tf_decoder(const TwFrameParams* p, float* output, TwDecoderState* s);
bool tf_proc_spectrum_d(const TwFrameParams* p, float* spectrum, TwDecoderState* s);
bool tf_freq2time(const float* spectrum, int frameType, int kind, float* output, TwDecoderState* s);
// The first lost frame: extrapolated from the spectral peaks around the last frame boundary.
bool sas(float* output, TwDecoderState* s);
// Later lost frames: two repeats, a fade, then silence.
void fillup(float* output, TwDecoderState* s);

// Saturates, then rounds half away from zero; NaN gives 0 and is counted.
int16_t tw_to_pcm(float x, uint64_t* nanCount);
void frtobuf(const float* output, int16_t* pcm, int N, int C, uint64_t* nanCount);

}  // namespace tvx::audiodecode
