// RT24 frame parameters, the dequantiser record, frame unpacking and dequantisation: 54 coded
// bits become voicing, pitch period, energy, flat harmonic amplitudes and ten line spectral
// frequencies.
#pragma once

#include "audiodecode/Limits.h"
#include "audiodecode/tarvoice/Vem.h"

#include <cstdint>

// The parameters of one frame; registered with the decoder's registry.
struct VoxParam {
    float pv;      // voicing probability 0..1
    float pitch;   // period in samples, 16..125
    float energy;
    float lsf[tvx::audiodecode::kLpcOrder];  // Hz, ascending
    float amplitudes[tvx::audiodecode::kMaxHarmonics];
    float lpc[tvx::audiodecode::kLpcOrder];  // registered for extensions; decoding leaves them zero
};

struct VoxQuan24State {
    const float* pfPvTable;
    uint16_t wPvTableLength;
    uint16_t wPvCode;
    uint16_t wPitchCode;
    uint16_t wPitchCodeCount;
    const float* pfEnergyTable;
    uint16_t wEnergyTableLength;
    uint16_t wEnergyCode;
    const float* ppfLspDiffTables[tvx::audiodecode::kLpcOrder];
    uint16_t pwLspDiffLength[tvx::audiodecode::kLpcOrder];
    uint16_t pwLspCode[tvx::audiodecode::kLpcOrder];
    vemRegistry* pRegistry;
    vecElement* pPostQuan;
    vecElement* pPostUnquan;
};

// Harmonics of period p below 4000 Hz, and of them the voiced ones.
int16_t getnHarm(float p);
int16_t getvHarm(float p, float pv);

// Zeroes the record and registers its parameters; 0, or 1 when a registration fails.
int VoxInitParam(VoxParam* param, vemRegistry* registry);

// Creates the dequantiser record into the slot and registers its states and constants; 0, or 1
// when memory runs out (the slot then holds whatever was built, for VoxFreeQuan24).
int VoxInitQuan24(VoxQuan24State** slot, vemRegistry* registry);
void VoxFreeQuan24(VoxQuan24State** slot);

// Reads one 54-bit frame at (*readByte, *readBit), wrapping at length; the position ends just
// past it. 0, or VOX_CHECK_FAILED for a position outside the buffer.
int VoxUnPackRT24(VoxQuan24State* state, const uint8_t* bits, uint16_t* readByte, uint8_t* readBit,
                  uint16_t length);
// The pitch period of a pitch code.
float VoxLutPitch24(uint16_t code);
// Dequantises the most recently unpacked codes into param; 0, or VOX_CHECK_FAILED.
int VoxUnQuan24(VoxQuan24State* state, VoxParam* param);
