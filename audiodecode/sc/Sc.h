// The SC speech decoder's entries of the codec call interface: SC36 frames (a 64-bit base layer and
// an optional 64-bit enhancement layer) of 8000 Hz speech into 160-sample blocks of 16-bit PCM,
// stretched or compressed by a time-warp factor. SC3 handles use the base layer only; SC6 handles
// also use the enhancement layer of the frames that carry one.
#pragma once

#include "audiodecode/Vci.h"

#include <cstdint>

// Identity words of the SC codecs.
constexpr uint32_t VCI_SC3_ID = 0x3000003;
constexpr uint32_t VCI_SC6_ID = 0x3000006;
constexpr uint32_t VCI_SC_ID2 = 0x3010003;

// The layer table of an SC36 frame: bytes per layer, ended by 0.
extern const int16_t wDefaultTable[3];

// The codec's entry table, in its fixed order; the encoder entries stay empty in a viewer.
struct vciCodecEntries {
    uint16_t (*pInfo)(vciInfo*);
    void* pEncode;
    uint16_t (*pDecode)(vciHandle*, vciIOBlock*);
    void* pInitEncode;
    uint16_t (*pInitDecode)(vciHandle**);
    void* pFreeEncode;
    uint16_t (*pFreeDecode)(vciHandle**);
};

// The codec words of an SC handle.
constexpr int kScRegistryWord = 0;
constexpr int kScIOBlockWord = 1;
constexpr int kScEntryTableWord = 2;
constexpr int kScExtensionWord = 3;

uint16_t vciGetInfoSC3(vciInfo* info);
uint16_t vciGetInfoSC6(vciInfo* info);
uint16_t vciInitDecodeSC3(vciHandle** slot);
uint16_t vciInitDecodeSC6(vciHandle** slot);
uint16_t vciDecodeSC3(vciHandle* handle, vciIOBlock* io);
uint16_t vciDecodeSC6(vciHandle* handle, vciIOBlock* io);
uint16_t vciFreeDecodeSC3(vciHandle** slot);
uint16_t vciFreeDecodeSC6(vciHandle** slot);
// 0.5 to 5.0, both included; takes effect at the next new frame.
uint16_t vciSetWarpFactorSC(vciHandle* handle, float factor);
uint16_t vciGetWarpFactorSC(vciHandle* handle, float* out);
// 1 when the next decode call takes a new frame from the buffer, 0 while the current one goes on.
uint16_t vciDecodeNeedsInputSC(vciHandle* handle, uint8_t* out);
// The read position after `count` whole frames: 0, 6155 when the buffer holds fewer, 6185 for an
// invalid layer structure; the I/O block is left as it is.
uint16_t vciSeekForwardSC(vciHandle* handle, vciIOBlock* io, int16_t count, int16_t* newReadByte,
                          uint8_t* newReadBit);
// Signals for concealment and phase continuity: the next frame is missing, frames were skipped,
// the next frame repeats the last.
uint16_t vciSetInjectSilenceFlagSC(vciHandle* handle);
uint16_t vciSetFramesSkippedSC(vciHandle* handle, int16_t count);
uint16_t vciSetRepeatFrameFlagSC(vciHandle* handle);

// The compatibility query: stores the codec's first identity word and answers 20 for query kinds
// 1, 2 and 4, 0 otherwise.
using vciCompatibilityQuery = uint16_t (*)(int32_t kind, uint32_t* codecId);
uint16_t vciGetExtCompatibilitySC3(vciCompatibilityQuery* out);
uint16_t vciGetExtCompatibilitySC6(vciCompatibilityQuery* out);

// The read byte after `count` whole frames of the layer table (null: wDefaultTable), -1 when the
// data runs out first, -2 for an invalid layer structure. Reads only bytes inside the buffer.
int16_t seekForward(const uint8_t* buffer, uint16_t readByte, uint16_t writeByte, uint16_t length, int16_t count,
                    const int16_t* table);
// Copies `bits` bits from the ring at (*readByte, *readBit) into whole bytes of dest, advancing the
// position, and ends with one read of the remaining bits mod 8 into the next byte (a 0 byte for a
// whole number of bytes). 0, or VOX_CHECK_FAILED.
int copyCBuf2LBuf(const uint8_t* buffer, uint16_t* readByte, uint8_t* readBit, uint16_t length, int bits,
                  uint8_t* dest);
