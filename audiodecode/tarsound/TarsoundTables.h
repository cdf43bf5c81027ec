// The Tarsound mode tables, the mode codes of the five codecs and the bark band tables.
#pragma once

#include <cstdint>
#include <span>

namespace tvx::audiodecode {

// One coding mode, read-only. Only the fields the decoder reads are kept.
struct TwModeTable {
    float fSampleRate;
    float fBitRate;        // per channel
    uint16_t wFrameLength;  // N
    uint8_t chShortBlocks;  // S
    uint8_t chMediumBlocks;  // M
    uint8_t chGainBits;
    uint32_t dwGainRange;
    uint8_t chSubGainBits;
    float fSubGainRange;
    float fGainMu;
    uint8_t chLspOrder;
    uint8_t chLspSwitchBits;
    uint8_t chLspFirstBits;
    uint8_t chLspSecondBits;
    uint8_t chLspSecondFields;
    uint8_t chEnvFieldsLong;
    uint8_t chEnvFieldsShort;
    uint8_t chEnvFieldsMedium;
    uint8_t chEnvBitsLong;
    uint8_t chEnvBitsShort;
    uint8_t chEnvBitsMedium;
    uint8_t chPitchLagBits;
    uint8_t chPitchVectorBits;    // per channel
    uint8_t chPitchVectorLength;  // per channel
    uint8_t chPitchGainBits;
    uint8_t chPitchGainMu;
    // Entries of: shape codebooks 0/1, 2/3, 4/5; long, medium, short envelope; pitch; LSP.
    uint16_t wCodebookSizes[8];
};

extern const TwModeTable mode_08_08_New;
extern const TwModeTable mode_11_10_New;
extern const TwModeTable mode_22_24_New;

// What a mode code names.
struct TwModeCode {
    uint32_t code;
    int rateClass;  // 8, 11, 22
    int kbps;       // 8, 10, 24
    int channels;
};
// The row of an accepted mode code, or null.
const TwModeCode* tw_find_mode(uint32_t modeCode);
// The mode table of a rate class and kbit/s, or null for the modes this system does not build.
const TwModeTable* tw_mode_table(int rateClass, int kbps);
// Codebook row lengths of a rate class (long, medium, short, pitch); false for an unknown class.
bool tw_row_lengths(int rateClass, int out[4]);
// The band-end table of a rate class and block length; empty when there is none.
std::span<const int16_t> tw_band_table(int rateClass, int blockLength);

}  // namespace tvx::audiodecode
