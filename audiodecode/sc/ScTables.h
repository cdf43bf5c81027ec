// Constant tables of the SC speech decoder: the scalar quantiser levels, envelope means and
// prediction matrices, the out-cell lists, the enhancement layer's refinement and phase tables,
// and the synthesis constants.
#pragma once

#include "audiodecode/codebooks/ScCodebooks.h"

#include <cstdint>

extern const float kScGainLevels[64];
extern const float kScVoicingLevels[8];
// Envelope means of the voiced class [0] and of the others [1].
extern const float kScEnvelopeMeans[2][12];
// Prediction matrix of class c and stage s (1 to 5): row r holds 2s coefficients, at
// kScPrediction[c][s - 1][r][0 .. 2s - 1].
extern const float kScPrediction[2][5][2][10];

// The first-stage indices whose second stage uses the out-cell codebook: stage 0 voiced, stage 0
// other, stages 1, 2 and 3; each list ends with -1.
extern const int32_t kScOutCellLists[5][16];

// Refinement of coefficients 8 and 9 [0] and 10 and 11 [1].
extern const CodebookPair kScRefinement[2][8];
// Phase code map and codebook (prediction error magnitude, end phase).
extern const int32_t kScPhaseCodeMap[64];
extern const CodebookPair kScPhaseCodebook[48];

// Cepstrum weights, about 1/(2 j ln 2).
extern const float kScCsTable[44];
// Noise level steps: pitch thresholds and levels.
extern const float kScKLThresholds[5];
extern const float kScKLLevels[6];
// Reflection coefficients of a concealed frame until an unvoiced frame has been seen.
extern const float kScDefaultFadeCoefs[12];
