// The SC speech decoder's state and records: the frame parameters, the fade and high-frequency
// regeneration states, the decoder block with its accessors, and the synthesis call that turns one
// frame's parameters into delivered samples.
#pragma once

#include "audiodecode/Limits.h"
#include "audiodecode/codebooks/ScCodebooks.h"

#include <cstdint>

// Parameters at one instant of a frame.
struct SC_PARAM_SET {
    float fPitch;  // period in samples, 8 to 160
    float fPv;     // voicing probability, 0 to 1
    float pfPhases[tvx::audiodecode::kScPhases];  // harmonics 1 to 8, radians
};

// The parameters of one frame.
struct SC_PARAM_MBLK {
    SC_PARAM_SET midSet;  // 80 samples into the frame
    SC_PARAM_SET endSet;  // at the frame's end
    float fGain;          // log2 of the amplitude scale
    float pfArcSineCoefs[tvx::audiodecode::kScOrder];
};

// Concealment of missing frames.
struct FADE_MBLK {
    int32_t iCurrentFrameState;  // 1 present, 0 missing
    int32_t iLastFrameState;
    float fFloorGain;
    float* pfSavedCoefs;  // kScOrder coefficients of the last fully unvoiced frame
    int32_t iFadeCount;
};

// Phase continuity of the model phases across subframes.
struct HFREGEN_MBLK {
    float fOnsetPhase;
    float fBeta;
    float fBetaOffset;
    float fOnsetOffset;
    float fPitchFreq;  // fundamental of the last subframe, in bins of a 512-point transform
};

struct DEC_MEM_BLK {
    FADE_MBLK* pFadeMblk;
    uint8_t* pchFrameBuffer;
    HFREGEN_MBLK* hHFRegenMblk;
    float* pfWaveform_1;  // kScSubframeLength floats
    float* pfSaveBuffer;  // kScFrameLength floats
    int32_t iSaveSamples;
    int32_t iDecodeInitRate;
    int32_t iPrevSynthMode;
    int32_t iDecodeRate;
    int32_t lUVPhaseRandSeed;
    float* pfEnv_1;    // kScEnvelopePoints floats
    float* pfPhase_1;  // kScEnvelopePoints floats
    float fPrevMidPitch;
    SC_PARAM_SET PrevSet;
    float fWarpFactor;
    float fFrameWarpFactor;
    int32_t iNewFrame;
    float fFramePos;
    float fPitchPhase;
    int32_t iFramesSkipped;
    int32_t iFramesSkippedNow;
    int32_t iRepeatFrame;
    int32_t iRepeatCount;
    int32_t iResetPhase;
    int32_t iSetUse[4];
    // The envelope codebooks chosen when the decoder was created.
    const EnvelopeCodebooks* pCodebooks;
};

// Layer masks of iDecodeInitRate and the rates of iDecodeRate.
constexpr int32_t SC_RATE_BASE = 1;
constexpr int32_t SC_RATE_ENHANCED = 2;

// Creation and release of the decoder block; 0, or 1 when memory runs out or the block is unfit
// (the slot is then empty and nothing is left allocated).
int VoxInitDecodeSC3(DEC_MEM_BLK** slot);
int VoxInitDecodeSC6(DEC_MEM_BLK** slot);
int VoxFreeDecodeSC3(DEC_MEM_BLK** slot);
int VoxFreeDecodeSC6(DEC_MEM_BLK** slot);

// Plain reads and writes of the block.
void voxSetWarpFactorSC(DEC_MEM_BLK* s, float factor);
float voxGetWarpFactorSC(const DEC_MEM_BLK* s);
uint8_t voxGetDecReqDataFlagSC(const DEC_MEM_BLK* s);
int32_t voxGetDecodeInitRateSC(const DEC_MEM_BLK* s);
int32_t voxGetDecodeRateSC(const DEC_MEM_BLK* s);
float VoxGetDecPrevPvSC(const DEC_MEM_BLK* s);
float VoxGetDecPrevPitchSC(const DEC_MEM_BLK* s);
void voxSetFrameSkippedSC(DEC_MEM_BLK* s, int32_t count);
void voxSetRepeatFrameSC(DEC_MEM_BLK* s, int32_t flag);
// Selects the layers of the current frame: 0, or 1 (nothing changed) when the decoder cannot use them.
int voxSetDecodeSC(DEC_MEM_BLK* s, int32_t rate);

// Synthesises this call's subframes of the frame and delivers 160 samples to pcm when a block is
// complete (*samplesOut 160, else 0). 0, or VOX_CHECK_FAILED when an internal check fails.
int VoxDecodeSC(DEC_MEM_BLK* s, SC_PARAM_MBLK* params, int16_t* pcm, uint16_t* samplesOut);
