// The RT24 speech decoder's entries of the codec call interface: 54-bit frames of 8000 Hz speech
// into 180-sample blocks of 16-bit PCM, stretched or compressed by a time-warp factor.
#pragma once

#include "audiodecode/Vci.h"

#include <cstdint>

// Identity words of an RT24 decoder handle.
constexpr uint32_t VCI_RT24_ID = 0x1000001;
constexpr uint32_t VCI_RT24_ID2 = 0x1000002;

uint16_t vciGetInfoRT24(vciInfo* info);
uint16_t vciInitDecodeRT24(vciHandle** slot);
// One decode step. The bit buffer is a ring of wBufferLength bytes read from (wReadByte,
// chReadBit) on; whether a whole frame is there is the caller's business.
uint16_t vciDecodeRT24(vciHandle* handle, vciIOBlock* io);
uint16_t vciFreeDecodeRT24(vciHandle** slot);
// 0.2 to 5.0; takes effect when the next frame starts.
uint16_t vciSetWarpFactorRT(vciHandle* handle, float warp);
// 1 when the next decode call reads a new frame from the I/O block.
uint16_t vciDecodeNeedsInputRT(vciHandle* handle, uint8_t* out);
