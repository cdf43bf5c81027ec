// The SC decoder block: creation with its initial values, release, the accessors and the
// synthesis call with its frame-start and frame-end bookkeeping.
#include "audiodecode/sc/ScDecoder.h"

#include "audiodecode/sc/ScSynth.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"

#include <cstring>
#include <new>

using namespace tvx::audiodecode;

namespace {

// Keeps one handle's decoder block from allocation to release and runs the synthesis of each call.
// VoxInitDecodeSC3 must come first, and VoxInitDecodeSC6 then adds a layer to the same block.
// Half-built blocks can be freed here because their members start as null, which delete ignores.
// VoxDecodeSC takes over the pending warp, skip and repeat values when iNewFrame is set, and at a
// frame's end keeps its parameters as the past of the next. The fade state and frame buffer hang
// on the block but are not released here, so the caller must do that first.
void free_block(DEC_MEM_BLK* s) {
    delete[] s->pfWaveform_1;
    delete[] s->pfSaveBuffer;
    delete[] s->pfEnv_1;
    delete[] s->pfPhase_1;
    delete s->hHFRegenMblk;
    delete s;
}

// The trailing parentheses zero the array. Failure gives null, which the creation tests for all
// its allocations at once.
float* zeroed_floats(int n) { return new (std::nothrow) float[size_t(n)](); }

}  // namespace

int VoxInitDecodeSC3(DEC_MEM_BLK** slot) {
    if (slot == nullptr) return 1;
    *slot = nullptr;
    DEC_MEM_BLK* s = new (std::nothrow) DEC_MEM_BLK{};
    if (s == nullptr) return 1;
    s->pfWaveform_1 = zeroed_floats(kScSubframeLength);
    s->pfSaveBuffer = zeroed_floats(kScFrameLength);
    s->pfEnv_1 = zeroed_floats(kScEnvelopePoints);
    s->pfPhase_1 = zeroed_floats(kScEnvelopePoints);
    s->hHFRegenMblk = new (std::nothrow) HFREGEN_MBLK{};
    if (s->pfWaveform_1 == nullptr || s->pfSaveBuffer == nullptr || s->pfEnv_1 == nullptr ||
        s->pfPhase_1 == nullptr || s->hHFRegenMblk == nullptr) {
        free_block(s);
        return 1;
    }
    s->hHFRegenMblk->fPitchFreq = 5.0f;
    s->iSaveSamples = 0;
    // A mask of the layers the decoder may use, unlike iDecodeRate, which counts the layers in
    // use: an SC6 block holds mask 3 and starts at rate 2.
    s->iDecodeInitRate = SC_RATE_BASE;
    s->iPrevSynthMode = 1;
    s->iDecodeRate = 1;
    s->lUVPhaseRandSeed = 1;
    s->fPrevMidPitch = 100.0f;
    // Serves as the past of the first frame: a first pitch of 90 gives a middle pitch of (100 +
    // 90) / 2 = 95.
    s->PrevSet.fPitch = 100.0f;
    s->fWarpFactor = 1.0f;
    s->fFrameWarpFactor = 1.0f;
    // Set from the start, so the first call reads a frame instead of unpacking the still empty
    // frame buffer.
    s->iNewFrame = 1;
    s->fFramePos = 80.0f;
    s->iSetUse[0] = 1;
    s->iSetUse[1] = 1;
    s->pCodebooks = &sc_envelope_codebooks();
    *slot = s;
    return 0;
}

int VoxInitDecodeSC6(DEC_MEM_BLK** slot) {
    // A refusal leaves the block in the slot, still to be freed by the caller.
    if (slot == nullptr || *slot == nullptr || ((*slot)->iDecodeInitRate & SC_RATE_BASE) == 0) return 1;
    DEC_MEM_BLK* s = *slot;
    // The base bit stays, so voxSetDecodeSC also accepts rate 1 for frames without an enhancement
    // layer.
    s->iDecodeInitRate |= SC_RATE_ENHANCED;
    s->iDecodeRate = 2;
    s->iPrevSynthMode = 2;
    return 0;
}

int VoxFreeDecodeSC3(DEC_MEM_BLK** slot) {
    if (slot == nullptr || *slot == nullptr) return 1;
    free_block(*slot);
    *slot = nullptr;
    return 0;
}

int VoxFreeDecodeSC6(DEC_MEM_BLK** slot) {
    if (slot == nullptr || *slot == nullptr) return 1;
    (*slot)->iDecodeInitRate &= ~SC_RATE_ENHANCED;
    return VoxFreeDecodeSC3(slot);
}

void voxSetWarpFactorSC(DEC_MEM_BLK* s, float factor) { s->fWarpFactor = factor; }
float voxGetWarpFactorSC(const DEC_MEM_BLK* s) { return s->fWarpFactor; }
uint8_t voxGetDecReqDataFlagSC(const DEC_MEM_BLK* s) { return uint8_t(s->iNewFrame); }
int32_t voxGetDecodeInitRateSC(const DEC_MEM_BLK* s) { return s->iDecodeInitRate; }
int32_t voxGetDecodeRateSC(const DEC_MEM_BLK* s) { return s->iDecodeRate; }
float VoxGetDecPrevPvSC(const DEC_MEM_BLK* s) { return s->PrevSet.fPv; }
float VoxGetDecPrevPitchSC(const DEC_MEM_BLK* s) { return s->PrevSet.fPitch; }
void voxSetFrameSkippedSC(DEC_MEM_BLK* s, int32_t count) { s->iFramesSkipped = count; }
void voxSetRepeatFrameSC(DEC_MEM_BLK* s, int32_t flag) { s->iRepeatFrame = flag; }

int voxSetDecodeSC(DEC_MEM_BLK* s, int32_t rate) {
    if (s == nullptr) return 1;
    const int32_t bit = rate == 1 ? SC_RATE_BASE : (rate == 2 ? SC_RATE_ENHANCED : 0);
    if (bit == 0 || (s->iDecodeInitRate & bit) == 0) return 1;
    s->iDecodeRate = rate;
    return 0;
}

int VoxDecodeSC(DEC_MEM_BLK* s, SC_PARAM_MBLK* params, int16_t* pcm, uint16_t* samplesOut) {
    VOX_REFUSE_IF(s == nullptr || params == nullptr || pcm == nullptr || samplesOut == nullptr);
    *samplesOut = 0;
    // Pending values are taken over only here, so a setting that arrives midway waits and a frame
    // keeps one warp factor throughout.
    if (s->iNewFrame) {
        s->fFrameWarpFactor = s->fWarpFactor;
        s->iFramesSkippedNow = s->iFramesSkipped;
        // Reads iRepeatCount before the next line changes it. After two repeats the count is 2, so
        // a normal frame resets the phase and brings it to 0, while a third repeat with nothing
        // skipped leaves the phase alone and makes it 3.
        s->iResetPhase = (s->iFramesSkippedNow != 0 || (s->iRepeatCount != 0 && s->iRepeatFrame == 0)) ? 1 : 0;
        s->iRepeatCount = s->iRepeatFrame ? s->iRepeatCount + 1 : 0;
        s->iFramesSkipped = 0;
        s->iRepeatFrame = 0;
        // Cleared so that finding it set after SubFrameSynth, the one later call given the whole
        // block, means the frame has ended.
        s->iNewFrame = 0;
    }
    if (PreOutputManagerSC(s->pfSaveBuffer, s->iSaveSamples, pcm) != VOX_OK) return VOX_CHECK_FAILED;
    float env[kScEnvelopePoints], phase[kScEnvelopePoints];
    if (VoxAskToEnv(params->pfArcSineCoefs, params->fGain, env, phase) != VOX_OK) return VOX_CHECK_FAILED;
    int count = 0;
    if (SubFrameSynth(s, params, s->pfSaveBuffer, env, phase, &count) != VOX_OK) return VOX_CHECK_FAILED;
    if (PostOutputManagerSC(s->pfSaveBuffer, &s->iSaveSamples, count, pcm, samplesOut) != VOX_OK)
        return VOX_CHECK_FAILED;
    // Waits for the frame's end because a continued frame is dequantised again from PrevSet.
    // Replacing that earlier would change the frame's middle pitch and voicing between calls.
    if (s->iNewFrame) {
        s->iSetUse[0] = s->iSetUse[2];
        s->iSetUse[1] = s->iSetUse[3];
        s->iSetUse[2] = 0;
        s->iSetUse[3] = 0;
        std::memcpy(s->pfEnv_1, env, sizeof env);
        std::memcpy(s->pfPhase_1, phase, sizeof phase);
        s->PrevSet = params->endSet;
        s->fPrevMidPitch = params->midSet.fPitch;
    }
    return VOX_OK;
}
