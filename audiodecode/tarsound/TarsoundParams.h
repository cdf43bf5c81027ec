// Tarsound parameter decoding: the fine structure from the two-codebook vectors, the bark
// envelope, the gains, the LSP envelope, the pitch component of long frames, their combination
// into spectral coefficients and the bandwidth cutoff.
#pragma once

#include "audiodecode/tarsound/TarsoundState.h"

namespace tvx::audiodecode {

float mulawinv(float x, float limit, float mu);

// Spectra are channel-major arrays of C * N floats (medium and short: channel, block, coefficient).
void vex_pn(const TwFrameParams* p, float* flat, const TwDecoderState& s);
// Every coefficient of a band takes the band's smoothed value; the memories take the raw ones.
void dec_bark_env(const int32_t* indices, const int32_t* flags, int kind, float* bark, TwDecoderState* s);
// Gains per channel and block (C * blocks values).
void dec_gain(const int32_t* indices, int kind, float* gains, int channels, const TwDecoderState& s);

// LSP frequencies of one channel from its indices (switch, first stage, second-stage fields),
// with prediction and the memories updated.
void lsp_decw(const int32_t* indices, int channel, float* lsp, TwDecoderState* s);
// Moves neighbours apart by half the shortfall each wherever they are closer than gap.
void CheckLsp(float* lsp, int order, float gap);
// 1 / (E^2 (1 + x) + O^2 (1 - x)) with c_k = 2 cos(LSP_k).
float weight(const float* twoCos, int order, float x);
// The envelope of one block length from the LSP frequencies of a channel.
void lsptowd(const float* lsp, int order, int length, float* out);
void lsptowmd(const float* lsp, int order, int length, float* out);
void lsptowtm(const float* lsp, int order, int length, float* out);
// After a concealed frame: a long envelope with any value above 500 becomes flat.
void max_inv_lpc_spec(float* env, int length);
// The LPC envelopes of every channel (C * L floats, L the kind's block length). False when the
// arena is full.
bool dec_lpc_spectrum_inv(const int32_t (*indices)[kTarsoundLspFields], int kind, float* lpc, TwDecoderState* s);

// Pitch vectors of every channel (C * V floats) through the pitch interleave table.
void dec_pit_seq(const TwFrameParams* p, float* vectors, const TwDecoderState& s);
// Spacing of the harmonics in coefficients for a lag index.
float extend_pitch_spacing(int lag, const TwDecoderState& s);
// Width of a harmonic in coefficients.
int extend_pitch_width(float spacing, const TwDecoderState& s);
// Places one channel's V pitch values on the harmonics of the spacing (N coefficients, cleared first).
void extend_pitch(const float* values, float spacing, float* out, const TwDecoderState& s);
float dec_pgain(int index, const TwDecoderState& s);
// The pitch component (C * N floats); zero outside long frames. False when the arena is full.
bool dec_pitch(const TwFrameParams* p, int kind, float* pitch, TwDecoderState* s);

void denormalizer_spectrum(int kind, float* spectrum, const float* gains, const float* pitch, const float* bark,
                           const float* lpc, const TwDecoderState& s);
// Coefficients kept of a block of length L at cutoff level q (1 to 3).
int cutoff_keep(int length, int level);
// Clears all but the keep largest of coefficient 0 and 2 .. L - 1 of one block. False when the
// arena is full.
bool cutoff(float* block, int length, int keep, VoxStack* arena);
bool post_process(int level, int kind, float* spectrum, TwDecoderState* s);

}  // namespace tvx::audiodecode
