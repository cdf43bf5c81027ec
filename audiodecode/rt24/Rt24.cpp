// The RT24 decoder's call-interface entries: handle checks, the per-call step with its warp
// schedule, and creation and release.
#include "audiodecode/rt24/Rt24.h"

#include "audiodecode/Limits.h"
#include "audiodecode/rt24/Rt24Decoder.h"
#include "audiodecode/rt24/Rt24Quan.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "audiodecode/tarvoice/Vem.h"

#include <cmath>
#include <cstring>
#include <new>

using namespace tvx::audiodecode;

namespace {

// The codec words of an RT24 handle.
constexpr int kQuanWord = 0;
constexpr int kRegistryWord = 1;
constexpr int kIOBlockWord = 2;

VoxRTDecoder* decoder_of(vciHandle* h) { return static_cast<VoxRTDecoder*>(h->pState); }
VoxQuan24State* quan_of(vciHandle* h) { return static_cast<VoxQuan24State*>(h->pCodecWords[kQuanWord]); }

// The shared handle checks, and a decoder handle must carry its state.
uint16_t check(vciHandle* h) {
    uint16_t status = vciCheckDecoderHandle(h);
    // Both pointers are tested here so that callers can use decoder_of and quan_of without a null
    // test of their own.
    if (status == VCI_NO_ERROR && (h->pState == nullptr || h->pCodecWords[kQuanWord] == nullptr))
        status = VCI_BAD_HANDLE;
    return status;
}

// Also takes a handle that vciInitDecodeRT24 built only in part. The quantiser is made only after
// the decoder state succeeded, so a null pState means there is no quantiser to free either.
void release(vciHandle* h) {
    h->dwMagic = 0;
    vemFree(static_cast<vemHandle*>(h->pCodecWords[kRegistryWord]));
    h->pCodecWords[kRegistryWord] = nullptr;
    if (h->pState != nullptr) {
        VoxRTDecoder* d = decoder_of(h);
        VoxFreeDecodeRT(&d);
        VoxQuan24State* q = quan_of(h);
        VoxFreeQuan24(&q);
    }
    delete h;
}

}  // namespace

uint16_t vciGetInfoRT24(vciInfo* info) {
    if (info == nullptr) return VCI_NULL_POINTER;
    *info = vciInfo{};
    info->wInfoVersion = 4;
    // The record was zeroed just above, so leaving out the last byte keeps the text
    // NUL-terminated.
    std::strncpy(info->szVersion, "RT24.03.01.01", sizeof info->szVersion - 1);
    info->dwCodecId = VCI_RT24_ID;
    info->dwCodecId2 = 2;
    info->wSampleRate = 8000;
    info->wBitsPerSample = 16;
    info->wSamplesPerFrame = kRt24FrameLength;
    info->wChannels = 1;
    info->wReserved1 = 1;
    // Agrees with the frame size: 180 samples at 8000 Hz last 22.5 ms, and 54 bits per 22.5 ms
    // make 2400 bits per second.
    info->dwBitRate = 2400;
    for (uint32_t& bits : info->dwBitsPerFrame) bits = 54;
    info->wReserved2 = 2;
    info->wReserved3 = 90;
    return VCI_NO_ERROR;
}

uint16_t vciInitDecodeRT24(vciHandle** slot) {
    if (slot == nullptr) return VCI_NULL_POINTER;
    // The braces null the state and the codec words, which release relies on when a later step
    // fails.
    vciHandle* h = new (std::nothrow) vciHandle{};
    *slot = h;
    if (h == nullptr) return VCI_MEMORY_ERROR;
    h->chRole = VCI_ROLE_DECODER;
    h->dwMagic = VCI_HANDLE_MAGIC;
    h->dwIdentity[0] = VCI_RT24_ID;
    h->dwIdentity[1] = VCI_RT24_ID2;
    // The registry comes first because both the decoder state and the quantiser are initialised
    // with it.
    vemHandle* registry = vemInit();
    h->pCodecWords[kRegistryWord] = registry;
    bool ok = registry != nullptr;
    if (ok) {
        VoxRTDecoder* d = nullptr;
        ok = VoxInitDecodeRT(&d, registry) == 0;
        h->pState = d;
    }
    if (ok) {
        VoxQuan24State* q = nullptr;
        ok = VoxInitQuan24(&q, registry->pRegistry) == 0;
        h->pCodecWords[kQuanWord] = q;
    }
    // Whichever step failed, the caller gets the same status and a null slot, never a half-built
    // handle.
    if (!ok) {
        release(h);
        *slot = nullptr;
        return VCI_MEMORY_ERROR;
    }
    VoxRTDecoder* d = decoder_of(h);
    d->fWarpFactor = 1.0f;
    d->fEffectiveWarp = 1.0f;
    d->wSkipCount = 0;
    // Makes the first decode call unpack a frame.
    d->chNeedsInput = 1;
    d->chOutputReady = 1;
    return VCI_NO_ERROR;
}

uint16_t vciDecodeRT24(vciHandle* h, vciIOBlock* io) {
    if (uint16_t status = check(h)) return status;
    if (io == nullptr) return VCI_NULL_POINTER;
    // A call refused up to here leaves the I/O block untouched, wSamplesOut included.
    if (uint16_t status = vciCheckIOBlock(io)) return status;

    VoxRTDecoder* d = decoder_of(h);
    VoxQuan24State* q = quan_of(h);
    // The handle holds the caller's block only during this call; it is cleared before returning so
    // that no stale pointer remains.
    h->pCodecWords[kIOBlockWord] = io;
    uint16_t status = VCI_NO_ERROR;
    // When no input is needed the unpacking is bypassed and the read position stays put. A failed
    // unpacking bypasses both the skip count and the synthesis.
    if (d->chNeedsInput &&
        VoxUnPackRT24(q, io->pBitBuffer, &io->wReadByte, &io->chReadBit, io->wBufferLength) != VOX_OK) {
        status = vciFault(h, VCI_INTERNAL_ERROR, "the frame could not be unpacked");
    } else if (d->wSkipCount > 0) {
        // A frame read while skipping is dropped.
        --d->wSkipCount;
        // Makes the call succeed with zero samples.
        d->chOutputReady = 0;
    } else {
        // One frame out of every floor(1/w) is kept, the reciprocal taken in double of the float.
        d->wSkipCount = d->fWarpFactor < 1.0f ? uint16_t(std::floor(1.0 / double(d->fWarpFactor)) - 1.0) : 0;
        // Dropped frames do part of the compression and the effective warp the rest: at 0.4,
        // floor(2.5) - 1 = 1 frame is skipped after each kept one, and the kept one is synthesised
        // at 0.4 * 2 = 0.8. From 1 upwards nothing is skipped and the factor passes unchanged.
        d->fEffectiveWarp = d->fWarpFactor * float(d->wSkipCount + 1);
        if (VoxUnQuan24(q, &d->param) != VOX_OK)
            status = vciFault(h, VCI_INTERNAL_ERROR, "a frame code lies outside its quantiser's table");
        else if (VoxDecodeRT(io->pPCMBuffer, d) != VOX_OK)
            status = vciFault(h, VCI_INTERNAL_ERROR, "the frame's synthesis failed a consistency check");
    }
    io->wSamplesOut = (status == VCI_NO_ERROR && d->chOutputReady) ? kRt24FrameLength : 0;
    h->pCodecWords[kIOBlockWord] = nullptr;
    return status;
}

// A slot that is already null answers VCI_BAD_HANDLE, so freeing twice through the same slot is
// refused.
uint16_t vciFreeDecodeRT24(vciHandle** slot) {
    if (slot == nullptr) return VCI_NULL_POINTER;
    vciHandle* h = *slot;
    if (uint16_t status = vciCheckDecoderHandle(h)) return status;
    release(h);
    *slot = nullptr;
    return VCI_NO_ERROR;
}

uint16_t vciSetWarpFactorRT(vciHandle* h, float warp) {
    if (uint16_t status = check(h)) return status;
    // Written so that NaN is refused as well.
    if (!(warp >= kMinWarp && warp <= kMaxWarp)) return VCI_BAD_WARP_FACTOR;
    // The skip count and effective warp are not touched here; vciDecodeRT24 derives them at the
    // next frame it keeps, so a skip already under way runs to its end.
    decoder_of(h)->fWarpFactor = warp;
    return VCI_NO_ERROR;
}

// Tells the caller whether the next decode call will read a frame from the bit buffer. Even when
// the answer is 0, that call still needs an I/O block that passes every check.
uint16_t vciDecodeNeedsInputRT(vciHandle* h, uint8_t* out) {
    if (uint16_t status = check(h)) return status;
    if (out == nullptr) return VCI_NULL_POINTER;
    *out = decoder_of(h)->chNeedsInput;
    return VCI_NO_ERROR;
}
