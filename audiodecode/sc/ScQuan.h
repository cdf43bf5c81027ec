// SC frame unpacking and dequantisation: the two 64-bit layers into field indices, and the
// indices into pitch, voicing, gain, reflection coefficients and harmonic phases.
#pragma once

#include "audiodecode/sc/ScDecoder.h"
#include "audiodecode/codebooks/ScCodebooks.h"

#include <cstdint>

constexpr int kScBaseFields = 17;
constexpr int kScEnhancementFields = 12;
// Field widths of the base and the enhancement layer, in stream order.
extern const int16_t kScBaseWidths[kScBaseFields];
extern const int16_t kScEnhancementWidths[kScEnhancementFields];

// Read the layer's fields least significant bit first from (*byte, *bit) of a buffer of wrapLength
// bytes, advancing the position; the last field is also stored in *continuation. 0, or
// VOX_CHECK_FAILED for an unfit buffer or position.
int VoxUnPackSC3(int32_t indices[kScBaseFields], const uint8_t* buffer, uint16_t* byte, uint8_t* bit,
                 uint16_t wrapLength, int16_t* continuation);
int VoxUnPackSC6(int32_t indices[kScEnhancementFields], const uint8_t* buffer, uint16_t* byte, uint8_t* bit,
                 uint16_t wrapLength, int16_t* continuation);

// Both sets' pitch and voicing, the gain and the coefficients, from the base layer's indices and the
// previous frame's end set in the state. 0, or VOX_CHECK_FAILED for an index outside its table.
int VoxUnQuantSC3(const int32_t indices[kScBaseFields], const DEC_MEM_BLK* state, SC_PARAM_MBLK* params);
// Both sets' phases and the refinement of coefficients 8 to 11; needs the pitches already in params.
int VoxUnQuantSC6(const int32_t indices[kScEnhancementFields], SC_PARAM_MBLK* params);

// The quantiser operations.
float UnQuanGainSC3(int32_t index);
void UnQuanPvSC3(int32_t index, float previousPv, float* midPv, float* endPv);
float VoxUnQuanPitchSC3(int32_t index);
float MidEstPitch(float previousPitch, float pitch, float previousPv, float pv);
float UnQuanMidPitchSC3(float previousPitch, float pitch, float previousPv, float pv);
// Indices 3 to 14 of the base layer into order (12) coefficients.
int VoxMSVQDecPred(const int32_t* indices, float* out, int order, float pv, const EnvelopeCodebooks& books);
int Dim2VectorLUT(int32_t index, const CodebookPair* codebook, int32_t entries, float* out);
// Phase codes into end phases and signed prediction errors.
int VoxSVQDecPhase(const int32_t codes[8], float errors[8], float endPhases[8]);
void VoxDecPhasePrediction(float midPitch, float endPitch, float midPhases[8], const float endPhases[8],
                           const float errors[8]);
int VoxASKResiDec(float coefficients[12], const int32_t indices6[kScEnhancementFields]);
