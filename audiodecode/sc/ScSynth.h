// The SC synthesis: concealment of missing frames, the log-amplitude and phase envelopes of a frame,
// the subframe schedule over a time-warped frame, one subframe as a sum of sine waves rendered from
// one pitch cycle, and the output of 160-sample blocks.
#pragma once

#include "audiodecode/sc/ScDecoder.h"

#include <cstdint>

// The fast base-2 logarithm (exact at powers of two, linear between) and its exact inverse.
float fLog2(float x);
float fInvLog2(float x);
// Whether fInvLog2 of x is a finite float that the computation may use.
bool fInvLog2InRange(float x);
// The index and value of the first largest of n values.
void FindMaxValueFlt(const float* values, int n, int* index, float* max);

int VoxinitFadeSC(DEC_MEM_BLK* state);
void VoxfreeFadeSC(DEC_MEM_BLK* state);
void VoxFadeSC(FADE_MBLK* fade, SC_PARAM_MBLK* params);
void UpdateFadeStateSC(FADE_MBLK* fade, int32_t newFrame);
int32_t GetCurrentFrameStateSC(const FADE_MBLK* fade);
void SetCurrentFrameStateSC(FADE_MBLK* fade, int32_t state);
int32_t GetLastFrameStateSC(const FADE_MBLK* fade);

// The 65-point log-amplitude and phase envelopes of twelve arcsine reflection coefficients and a gain.
int VoxAskToEnv(const float coefficients[12], float gain, float logEnv[65], float phaseEnv[65]);

// This call's subframes at out, adding 80 to *count for each; may finish the frame.
int SubFrameSynth(DEC_MEM_BLK* state, const SC_PARAM_MBLK* params, float* out, float* logEnv, float* phaseEnv,
                  int* count);

// How a subframe of pitch T and voicing v spreads over harmonics and sine components.
struct ScHarmonicLayout {
    float f0;    // fundamental in bins
    int nh;      // harmonics
    int nvev;    // harmonics with transmitted phases
    float cut;   // voicing cut-off in bins
    int S;       // components per harmonic
    int N;       // components
    float fs;    // component spacing in bins
    int nv;      // voiced harmonics as the cut-off gives them (may pass nh by one)
};
ScHarmonicLayout ScLayout(float pitch, float voicing, int mode);
// The noise level of the components above the voiced ones.
float fSetKLFactor(float pitch, float spacing);
float CalcWarpedFreq(float f);

// One 80-sample subframe.
int VoxSWSynth(HFREGEN_MBLK* hf, int mode, float* out, const float* vevPhases, float* waveform_1, float pitch,
               float voicing, float* logEnv, const float* env_1, float* phaseEnv, const float* phase_1,
               float position, int reset, int32_t* seed);

// The output managers; the conversion rounds halves away from zero, saturates, and makes NaN 0.
int16_t ScToPcm(float x);
int PreOutputManagerSC(const float* saveBuffer, int32_t held, int16_t* pcm);
int PostOutputManagerSC(float* saveBuffer, int32_t* held, int32_t newSamples, int16_t* pcm, uint16_t* samplesOut);
