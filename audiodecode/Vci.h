// The codec call interface shared by every audio decoder: the handle, the info record, the I/O
// block of one decode call and the status codes.
#pragma once

#include <cstdint>

// Status codes answered by the vci entries.
constexpr uint16_t VCI_NO_ERROR = 0;
constexpr uint16_t VCI_MEMORY_ERROR = 6000;       // memory exhausted, or the decoder state could not be built
constexpr uint16_t VCI_BAD_HANDLE = 6100;         // null handle, or its magic is not 0xFACE
constexpr uint16_t VCI_NOT_DECODER = 6115;        // the handle's role is not "decoder"
constexpr uint16_t VCI_NO_PCM_BUFFER = 6125;      // the I/O block has no PCM pointer
constexpr uint16_t VCI_NO_BIT_BUFFER = 6130;      // the I/O block has no bit buffer
constexpr uint16_t VCI_BAD_READ_BIT = 6135;       // read bit position above 7
constexpr uint16_t VCI_BAD_WRITE_BIT = 6140;      // write bit position above 7
constexpr uint16_t VCI_BAD_READ_BYTE = 6145;      // read byte position not below the length
constexpr uint16_t VCI_BAD_WRITE_BYTE = 6150;     // write byte position not below the length
constexpr uint16_t VCI_NO_COMPLETE_FRAME = 6155;  // no whole frame between the read and write positions
constexpr uint16_t VCI_BAD_WARP_FACTOR = 6165;    // time-warp factor out of range
constexpr uint16_t VCI_NULL_POINTER = 6170;       // a required pointer (handle slot, I/O block) is null
constexpr uint16_t VCI_NOT_SUPPORTED = 6175;      // the query is not supported
constexpr uint16_t VCI_BAD_LAYERS = 6185;         // the layer structure of an SC frame is invalid
constexpr uint16_t VCI_INTERNAL_ERROR = 6500;     // an internal consistency check failed

constexpr uint32_t VCI_HANDLE_MAGIC = 0xFACE;
constexpr uint8_t VCI_ROLE_ENCODER = 10;
constexpr uint8_t VCI_ROLE_DECODER = 11;

// A codec handle. Nothing of it is persisted, so the state and the codec's own words are plain
// pointer-sized slots.
struct vciHandle {
    uint32_t dwMagic;
    uint32_t dwIdentity[2];
    uint8_t chRole;
    void* pState;
    void* pCodecWords[4];
    // The rule the first failed call broke, kept as zlib keeps its message: the status codes are
    // those of the interface, and several faults share one, so the reason tells them apart.
    // Null while no call has failed.
    const char* pszFault;
};

// Keeps `reason` as the handle's fault unless it has one already, and answers `status`.
inline uint16_t vciFault(vciHandle* handle, uint16_t status, const char* reason) {
    if (handle != nullptr && handle->pszFault == nullptr) handle->pszFault = reason;
    return status;
}

// The reason of the handle's first fault; null while none.
inline const char* vciFaultReason(const vciHandle* handle) { return handle != nullptr ? handle->pszFault : nullptr; }

// The codec info record, version 4.
struct vciInfo {
    uint16_t wInfoVersion;
    char szVersion[34];
    uint32_t dwCodecId;
    uint32_t dwCodecId2;
    uint16_t wSampleRate;
    uint16_t wBitsPerSample;
    uint16_t wSamplesPerFrame;
    uint16_t wChannels;
    uint16_t wReserved1;  // values of the three reserved words are fixed per codec; nothing reads them
    uint32_t dwBitRate;
    uint32_t dwBitsPerFrame[3];
    uint16_t wReserved2;
    uint16_t wReserved3;
};

// What the caller hands to one decode call. Bit 0 of a byte is its least significant bit.
struct vciIOBlock {
    int16_t* pPCMBuffer;
    uint16_t wSamplesOut;
    uint8_t* pBitBuffer;
    uint16_t wBufferLength;
    uint16_t wReadByte;
    uint8_t chReadBit;
    uint16_t wWriteByte;
    uint8_t chWriteBit;
};

// The checks of an I/O block, in the order the decoders make them: bit buffer, PCM buffer, read and
// write byte within the length, read and write bit at most 7; 0 when it is fit.
inline uint16_t vciCheckIOBlock(const vciIOBlock* io) {
    if (io->pBitBuffer == nullptr) return VCI_NO_BIT_BUFFER;
    if (io->pPCMBuffer == nullptr) return VCI_NO_PCM_BUFFER;
    if (io->wReadByte >= io->wBufferLength) return VCI_BAD_READ_BYTE;
    if (io->wWriteByte >= io->wBufferLength) return VCI_BAD_WRITE_BYTE;
    if (io->chReadBit > 7) return VCI_BAD_READ_BIT;
    if (io->chWriteBit > 7) return VCI_BAD_WRITE_BIT;
    return VCI_NO_ERROR;
}

// The checks every decoding entry makes first: 6100 for a null handle or a wrong magic, 6115 for
// a handle that is not a decoder; 0 otherwise.
inline uint16_t vciCheckDecoderHandle(const vciHandle* handle) {
    if (handle == nullptr || handle->dwMagic != VCI_HANDLE_MAGIC) return VCI_BAD_HANDLE;
    if (handle->chRole != VCI_ROLE_DECODER) return VCI_NOT_DECODER;
    return VCI_NO_ERROR;
}
