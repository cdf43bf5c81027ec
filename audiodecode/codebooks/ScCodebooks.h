// The SC coder's envelope codebooks: the layout the decoder reads, the shipped placeholder set
// and the hook through which tests choose the set a decoder gets at creation.
#pragma once

#include <cstdint>

// A two-dimensional codebook entry.
struct CodebookPair {
    float a;
    float b;
};

// One two-stage rotated-scaled stage of the envelope quantiser.
struct RSMSVQ_STAGE {
    int32_t iFirstSize;                // 32 in every stage
    CodebookPair pFirst[32];           // first-stage entries
    CodebookPair pRotScale[32];        // (a, b) per first-stage entry, never (0, 0)
    int32_t iSecondSize;               // 32, 16, 8 or 4
    CodebookPair pInCell[32];          // the first iSecondSize entries are used
    CodebookPair pOutCell[32];
};

// The whole envelope set: stage 0 for voiced frames and for the others, the shared stages 1 to 3,
// and the plain codebooks of stages 4 and 5.
struct EnvelopeCodebooks {
    RSMSVQ_STAGE stage0Voiced;
    RSMSVQ_STAGE stage0Other;
    RSMSVQ_STAGE stages[3];  // stages 1, 2 and 3
    CodebookPair pStage4[32];
    CodebookPair pStage5[32];
};

// Second-stage sizes of stages 0 to 3.
constexpr int32_t kScSecondStageSizes[4] = {32, 16, 8, 4};

// The placeholder set shipped with the viewer: made once by a fixed integer generator, with the
// sizes, the known leading entries and magnitudes like those of the coder's tables.
const EnvelopeCodebooks& sc_placeholder_codebooks();

// The set a decoder created now receives: the one installed by the hook, else the placeholders.
const EnvelopeCodebooks& sc_envelope_codebooks();
// Installs a set for decoders created from now on (null restores the placeholders). The set must
// outlive the decoders created with it. Meant for tests; the viewer never calls it.
void sc_set_envelope_codebooks(const EnvelopeCodebooks* set);
