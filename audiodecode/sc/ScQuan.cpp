// SC frame unpacking and dequantisation.
#include "audiodecode/sc/ScQuan.h"

#include "audiodecode/sc/ScTables.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"

#include <cmath>
#include <cstring>

using namespace tvx::audiodecode;

// Splits 64-bit layers into codes and turns them into pitch, voicing, gain, envelope coefficients
// and phases. The base path, VoxUnPackSC3 and then VoxUnQuantSC3, also needs the previous frame's
// end values from the decoder block. The enhancement path, VoxUnPackSC6 and then VoxUnQuantSC6,
// has to follow on the same parameter record, because it reads the pitches and refines the
// coefficients written there. Each width table adds up to 64 bits and ends with the continuation
// bit; the zero widths only keep later codes at their index.
const int16_t kScBaseWidths[kScBaseFields] = {8, 6, 4, 5, 5, 5, 4, 5, 3, 5, 2, 5, 0, 5, 0, 1, 1};
// Two 3-bit codes select from 8-entry refinement tables, and the eight 7-bit codes after them
// carry one phase each.
const int16_t kScEnhancementWidths[kScEnhancementFields] = {3, 3, 7, 7, 7, 7, 7, 7, 7, 7, 1, 1};

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kInvTwoPi = 0.15915494f;

int unpack(int32_t* indices, const int16_t* widths, int count, const uint8_t* buffer, uint16_t* byte,
           uint8_t* bit, uint16_t wrapLength, int16_t* continuation) {
    VOX_REFUSE_IF(indices == nullptr || continuation == nullptr);
    const CBuffer cb{buffer, wrapLength, byte, bit};
    for (int i = 0; i < count; ++i) {
        // Each code passes through this one byte, so no width in the tables may exceed 8.
        uint8_t v = 0;
        if (BitUnpackCBuffer(&cb, &v, widths[i]) != VOX_OK) return VOX_CHECK_FAILED;
        indices[i] = v;
    }
    *continuation = int16_t(indices[count - 1]);
    return VOX_OK;
}

bool in_list(const int32_t* list, int32_t value) {
    // The list ends at its first negative value, so 0 can be a member and every list needs such an
    // end.
    for (; *list >= 0; ++list)
        if (*list == value) return true;
    return false;
}

// One rotated-scaled two-stage vector: the first-stage entry plus the second-stage entry turned
// back by the entry's rotation and scale.
int RS2StageVQ2Dec(const RSMSVQ_STAGE& stage, const int32_t* outCell, int32_t i1, int32_t i2, float* z) {
    VOX_REFUSE_IF(i1 < 0 || i1 >= stage.iFirstSize || stage.iFirstSize > 32 || i2 < 0 || i2 >= stage.iSecondSize ||
                  stage.iSecondSize > 32);
    // SelectOutCellCB
    const CodebookPair* second = in_list(outCell, i1) ? stage.pOutCell : stage.pInCell;
    const CodebookPair x = stage.pFirst[i1];
    const CodebookPair u = second[i2];
    // DeRotScaleVQ2
    const CodebookPair rs = stage.pRotScale[i1];
    const float norm = rs.a * rs.a + rs.b * rs.b;
    // Written so that NaN is refused along with zero, before the division.
    VOX_REFUSE_IF(!(norm > 0.0f));
    // Dividing by the squared length undoes rotation and scale in one step: with rs (0, 2) and u
    // (1, 0), g is 0.25 and the offset added to x is (0, 0.5).
    const float g = 1.0f / norm;
    z[0] = x.a + g * (rs.a * u.a - rs.b * u.b);
    z[1] = x.b + g * (rs.b * u.a + rs.a * u.b);
    return VOX_OK;
}

// Adds the prediction of coefficients c and c + 1 from the finished ones below c.
void CompPredCoef(const float (*matrix)[10], float* z, int c) {
    // Everything below c must already be final, its own prediction included, so the stages have to
    // run in rising order. The last one has c = 10 and uses all ten columns.
    for (int r = 0; r < 2; ++r) {
        float sum = 0.0f;
        for (int j = 0; j < c; ++j) sum += matrix[r][j] * z[j];
        z[c + r] += sum;
    }
}

}  // namespace

int VoxUnPackSC3(int32_t indices[kScBaseFields], const uint8_t* buffer, uint16_t* byte, uint8_t* bit,
                 uint16_t wrapLength, int16_t* continuation) {
    return unpack(indices, kScBaseWidths, kScBaseFields, buffer, byte, bit, wrapLength, continuation);
}

int VoxUnPackSC6(int32_t indices[kScEnhancementFields], const uint8_t* buffer, uint16_t* byte, uint8_t* bit,
                 uint16_t wrapLength, int16_t* continuation) {
    return unpack(indices, kScEnhancementWidths, kScEnhancementFields, buffer, byte, bit, wrapLength,
                  continuation);
}

float UnQuanGainSC3(int32_t index) { return kScGainLevels[index]; }

// Bits 0 to 2 choose the level and bit 3 tells whether the middle already has it: code 10 gives
// level 2 at both points, while code 2 keeps the previous frame's voicing at the middle.
void UnQuanPvSC3(int32_t index, float previousPv, float* midPv, float* endPv) {
    *endPv = kScVoicingLevels[index & 7];
    *midPv = (index & 8) ? *endPv : previousPv;
}

// The codes lie on a logarithmic scale: 0 gives about 160 samples, and each step shortens the
// period by about 1.2 percent.
float VoxUnQuanPitchSC3(int32_t index) {
    // The constants are singles widened to double; that is what makes index 255 come out at
    // 7.999999 rather than 8.
    return float(std::exp(double(5.075174f) - double(index) * double(0.01174797f)));
}

// Pitches close to each other are averaged. After a jump, such as 100 to 60, which is below 0.8 *
// 100, the average would belong to neither, so the side with the stronger voicing is taken, and
// the new pitch on a tie.
float MidEstPitch(float previousPitch, float pitch, float previousPv, float pv) {
    if (0.8f * previousPitch <= pitch && pitch <= 1.25f * previousPitch) return (previousPitch + pitch) * 0.5f;
    float chosen = pitch, weight = pv;
    if (previousPv > pv) {
        chosen = previousPitch;
        weight = previousPv;
    }
    // A short period needs some voicing behind it: 20 samples at 0.05 give 0.5, below 1, so the
    // longer of the two pitches is used.
    if (chosen < 30.0f && weight * chosen * 0.5f < 1.0f) chosen = previousPitch > pitch ? previousPitch : pitch;
    return chosen;
}

float UnQuanMidPitchSC3(float previousPitch, float pitch, float previousPv, float pv) {
    return MidEstPitch(previousPitch, pitch, previousPv, pv);
}

int Dim2VectorLUT(int32_t index, const CodebookPair* codebook, int32_t entries, float* out) {
    VOX_REFUSE_IF(codebook == nullptr || out == nullptr || index < 0 || index >= entries);
    out[0] = codebook[index].a;
    out[1] = codebook[index].b;
    return VOX_OK;
}

// Builds the coefficients in six pairs, each from its own codes plus a prediction from the pairs
// before it. The end voicing selects the class, and with it the first codebook, the prediction and
// the means.
int VoxMSVQDecPred(const int32_t* indices, float* out, int order, float pv, const EnvelopeCodebooks& books) {
    VOX_REFUSE_IF(indices == nullptr || out == nullptr || order != kScOrder);
    // Exactly 0.8 is not voiced.
    const int cls = pv > 0.8f ? 0 : 1;
    float z[kScOrder];
    for (int s = 0; s < 6; ++s) {
        const int c = 2 * s;
        int status;
        if (s == 0) {
            status = RS2StageVQ2Dec(cls == 0 ? books.stage0Voiced : books.stage0Other, kScOutCellLists[cls],
                                    indices[0], indices[1], z);
        } else if (s <= 3) {
            // Lists 0 and 1 belong to the two classes of stage 0, so later stages are shifted by
            // one: stage 2 reads codes 4 and 5, uses list 3 and fills z[4] and z[5].
            status = RS2StageVQ2Dec(books.stages[s - 1], kScOutCellLists[s + 1], indices[2 * s], indices[2 * s + 1],
                                    z + c);
        } else {
            // Stages 4 and 5 have one index each, at 8 and 10 of the envelope fields.
            status = Dim2VectorLUT(indices[2 * s], s == 4 ? books.pStage4 : books.pStage5, 32, z + c);
        }
        if (status != VOX_OK) return status;
        if (s >= 1) CompPredCoef(kScPrediction[cls][s - 1], z, c);
    }
    // The means are added only after the last stage, because the prediction works on values
    // without them.
    for (int j = 0; j < kScOrder; ++j) out[j] = z[j] + kScEnvelopeMeans[cls][j];
    return VOX_OK;
}

int VoxUnQuantSC3(const int32_t indices[kScBaseFields], const DEC_MEM_BLK* state, SC_PARAM_MBLK* params) {
    VOX_REFUSE_IF(indices == nullptr || state == nullptr || params == nullptr || state->pCodebooks == nullptr);
    const float prevPv = VoxGetDecPrevPvSC(state);
    const float prevPitch = VoxGetDecPrevPitchSC(state);
    VOX_REFUSE_IF(indices[2] < 0 || indices[2] > 15 || indices[0] < 0 || indices[0] > 255);
    // Voicing and end pitch come first: the middle pitch needs both, and the end voicing selects
    // the envelope class.
    UnQuanPvSC3(indices[2], prevPv, &params->midSet.fPv, &params->endSet.fPv);
    params->endSet.fPitch = VoxUnQuanPitchSC3(indices[0]);
    params->midSet.fPitch = UnQuanMidPitchSC3(prevPitch, params->endSet.fPitch, prevPv, params->endSet.fPv);
    if (ScalarLUT(kScGainLevels, 64, indices[1], &params->fGain) != VOX_OK) return VOX_CHECK_FAILED;
    // The envelope codes start at base field 3, so the single code of stage 4, envelope field 8,
    // is base field 11.
    return VoxMSVQDecPred(indices + 3, params->pfArcSineCoefs, kScOrder, params->endSet.fPv, *state->pCodebooks);
}

int VoxSVQDecPhase(const int32_t codes[8], float errors[8], float endPhases[8]) {
    for (int k = 0; k < 8; ++k) {
        // Bit 6 has two uses: a half step of the phase in the first branch below, the sign of the
        // error in the second.
        const int32_t sign = (codes[k] >> 6) & 1;
        const int32_t m = kScPhaseCodeMap[codes[k] & 63];
        if (m < 16) {
            errors[k] = 0.0f;
            // The phase comes from 32 even steps around the circle: m = 3 with the sign bit set is
            // step 7, about 1.3744 + 0.1927 = 1.5671.
            float phase = float(2 * m + sign) * 0.19634955f + 0.1927f;
            if (phase > kTwoPi) phase -= kTwoPi;
            endPhases[k] = phase;
        } else {
            VOX_REFUSE_IF(m - 16 >= 48);
            const CodebookPair entry = kScPhaseCodebook[m - 16];
            errors[k] = sign ? -entry.a : entry.a;
            endPhases[k] = entry.b;
        }
    }
    return VOX_OK;
}

void VoxDecPhasePrediction(float midPitch, float endPitch, float midPhases[8], const float endPhases[8],
                           const float errors[8]) {
    // The turn of the fundamental over the 80 samples between middle and end, at the mean of the
    // two frequencies: with both pitches at 80, w is 12.8 * 0.49087387, one full turn.
    const float w = (512.0f / midPitch + 512.0f / endPitch) * 0.49087387f;
    float kw = 0.0f;
    for (int k = 0; k < 8; ++k) {
        // A running sum, since harmonic k + 1 turns k + 1 times as far as the fundamental.
        kw += w;
        float phase = endPhases[k] - kw - errors[k];
        // Takes off the nearest whole number of turns, and the loop below then lifts a negative
        // rest: -7.0 becomes about -0.717 and then 5.566.
        phase -= kTwoPi * std::round(phase * kInvTwoPi);
        while (phase < 0.0f) phase += kTwoPi;
        midPhases[k] = phase;
    }
}

int VoxASKResiDec(float coefficients[12], const int32_t indices6[kScEnhancementFields]) {
    float d[2];
    for (int i = 0; i < 2; ++i) {
        if (Dim2VectorLUT(indices6[i], kScRefinement[i], 8, d) != VOX_OK) return VOX_CHECK_FAILED;
        // Only coefficients 8 to 11 are refined, the two pairs for which the base layer has a
        // single code each. The values are added in place, so a second call on the same record
        // would refine them twice.
        coefficients[8 + 2 * i] += d[0];
        coefficients[9 + 2 * i] += d[1];
    }
    return VOX_OK;
}

int VoxUnQuantSC6(const int32_t indices[kScEnhancementFields], SC_PARAM_MBLK* params) {
    VOX_REFUSE_IF(indices == nullptr || params == nullptr);
    float errors[8];
    // The codes from index 2 on are the phases. They are decoded before the prediction, which
    // works back from the end phases to the middle ones.
    if (VoxSVQDecPhase(indices + 2, errors, params->endSet.pfPhases) != VOX_OK) return VOX_CHECK_FAILED;
    VoxDecPhasePrediction(params->midSet.fPitch, params->endSet.fPitch, params->midSet.pfPhases,
                          params->endSet.pfPhases, errors);
    return VoxASKResiDec(params->pfArcSineCoefs, indices);
}
