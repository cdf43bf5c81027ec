// The RT24 synthesis: subframes interpolated between frames, formant enhancement, sinusoidal
// synthesis from one inverse FFT per block played back by cyclic interpolation, LPC filtering
// with LSFs moving in quarter steps, and 180-sample output blocks.
#pragma once

#include "audiodecode/Limits.h"
#include "audiodecode/rt24/Rt24Quan.h"
#include "audiodecode/tarvoice/Vem.h"

#include <cstdint>

struct VoxSubframe {
    float fPitch;
    float fPv;
    float pfAmplitudes[tvx::audiodecode::kMaxHarmonics];
    float pfLsf[tvx::audiodecode::kLpcOrder];
    float fPrevPitch;
    float fPrevPv;
    float pfPrevAmplitudes[tvx::audiodecode::kMaxHarmonics];
    uint16_t wRemaining;
    uint16_t wSubframesPerFrame;
    uint16_t wLength;
    uint16_t wBlocks;
    float pfSmoothedLsf[tvx::audiodecode::kLpcOrder];
    int32_t lUnvoicedRun;
};

struct VoxPrevFrame {
    float fPitch;
    float fPv;
    float pfAmplitudes[tvx::audiodecode::kMaxHarmonics];
    float pfLsf[tvx::audiodecode::kLpcOrder];
};

struct VoxLPCSynState {
    float pfPrevLsf[tvx::audiodecode::kLpcOrder];
    float pfMemory[tvx::audiodecode::kLpcOrder];  // the last outputs before limiting
};

struct VoxSwsState {
    float pfTable[tvx::audiodecode::kPeriodTableFloats];  // guard, one period, three guards
    float fStep;
    float fTablePhase;  // fraction of the table
    float fPitchPhase;  // fraction of a real pitch period
    int32_t lSeed;
};

struct VoxOutputBuffers {
    int16_t psBlockA[tvx::audiodecode::kRt24FrameLength];
    int16_t psBlockB[tvx::audiodecode::kRt24FrameLength];
    uint16_t wFillingB;  // 0 while block A is being filled
    uint16_t wFill;
    uint16_t wReady;  // 0 none, 1 block A just completed, 2 block B
};

struct VoxRTDecoder {
    VoxLPCSynState lpcSyn;
    VoxOutputBuffers output;
    VoxSubframe subframe;
    VoxPrevFrame prevFrame;
    VoxParam param;
    VoxSwsState sws;
    float fWarpFactor;
    float fEffectiveWarp;
    uint16_t wSkipCount;
    uint8_t chOutputReady;
    uint8_t chNeedsInput;
    vemRegistry* pRegistry;
    vecElement* pPreDecode;
    vecElement* pPostDecode;
    // Filter memory followed by the excitation of one subframe.
    float pfExcitation[tvx::audiodecode::kExcitationFloats];
};

// Creates the decoder state into the slot and registers its states and parameters; 0, or 1 when
// memory runs out or a registration fails (the slot then holds what was built, for VoxFreeDecodeRT).
int VoxInitDecodeRT(VoxRTDecoder** slot, vemHandle* registry);
int VoxFreeDecodeRT(VoxRTDecoder** slot);
// Synthesises one subframe; when that completes an output block, copies its 180 samples to pcm.
// 0, or VOX_CHECK_FAILED when an internal check fails.
int VoxDecodeRT(int16_t* pcm, VoxRTDecoder* decoder);

// Steps of the synthesis that carry rules of their own.
// From the eleventh unvoiced subframe in a row on, the subframe's LSFs become the smoothed set.
void SmoothSpectrumInNoise(VoxSubframe& subframe);
// Formant sharpening of the n amplitudes of pitch p by the predictor as[0..10]; 0, or
// VOX_CHECK_FAILED for a harmonic count outside the amplitudes.
int VoxEnhance(const float* as, float pv, float p, int n, float* amps);
