// Tarsound frame unpacking: the LSB-first field reader over the circular bit buffer, the frame
// type, the bit allocation and frame geometry computed at creation, and the sorting of a frame's
// fields into the frame record.
#pragma once

#include "audiodecode/tarsound/TarsoundState.h"

#include <cstdint>

namespace tvx::audiodecode {

// Reads a field of 0 to 16 bits from (byte, bit) on, wrapping at length.
uint32_t tw_read_field(const uint8_t* bits, uint16_t length, uint16_t* byte, uint8_t* bit, int width);
// The kind of a 4-bit frame type (TW_LONG, TW_MEDIUM, TW_SHORT), or -1 for the lost-frame marker.
int tw_frame_kind(int type);

// The even splits: bin i takes ceil(remaining / remaining bins).
void DistributeBitsInBins(int total, int bins, uint8_t* out);
void DistributeLengthInBins(int total, int bins, int32_t* out);

// Frame geometry of the mode: vector counts, bits, lengths, starts and interleave tables of the
// three kinds and of the pitch vectors. 0, or 1 for a rate class and kbit/s without a mode table
// or a stereo flag other than 0 and 1.
int twininit(TwDecoderState* s, int rateClass, int kbps, int stereo);
// The field lists of the three kinds from the geometry and the mode; false when a list would
// pass kTarsoundMaxFields.
bool initBitTableGemini(TwBitTable* table, const TwDecoderState& s);

// Reads one frame's type and fields into raw; answers the frame type as read (15 for a lost
// frame, after which nothing more is read).
int BitUnpack(const uint8_t* bits, uint16_t* raw, uint16_t length, uint16_t* byte, uint8_t* bit,
              const TwBitTable* table);
void UnpackTW(TwFrameParams* params, const uint16_t* raw, int type, const TwDecoderState& s);
// One frame: a lost frame counts in the state and leaves the record as it was.
void VoxUnPackAC(TwFrameParams* params, const uint8_t* bits, uint16_t* byte, uint8_t* bit, uint16_t length,
                 TwDecoderState* s);

}  // namespace tvx::audiodecode
