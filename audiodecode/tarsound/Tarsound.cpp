// The Tarsound entries: one template over a codec's row of the codec table.
#include "audiodecode/tarsound/Tarsound.h"

#include "audiodecode/tarsound/TarsoundState.h"
#include "audiodecode/tarsound/TarsoundSynth.h"
#include "audiodecode/tarsound/TarsoundUnpack.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace tvx::audiodecode;

namespace {

// Describes and runs five decoders that differ only in a constant row of numbers. Each row is the
// argument of the Entries template, and the macro at the end turns the instances into the public
// functions. init builds a handle that owns a TwDecoderState made for the row's modeCode; decode
// unpacks one frame into that state, synthesizes it and converts it to 16-bit PCM; release_entry
// frees both. The state persists between calls, so the frames of a stream must go through one
// handle in order.
struct TarsoundCodec {
    uint16_t rate;
    uint16_t channels;
    uint16_t samples;
    uint32_t bitsPerFrame;
    uint32_t bitRate;
    uint32_t identity;
    const char* version;
    uint32_t modeCode;
};

// Samples are per channel, but bits cover the whole frame. For kAC24, 1116 * 22050 / 1024 gives
// the listed 24031 bits per second; for kAC10 the same sum gives 9991, listed as a round 10000.
constexpr TarsoundCodec kAC08 = {8000, 1, 512, 512, 8000, 0x2000001, "AC08.2.0.0.044.G0", 0x18080};
constexpr TarsoundCodec kAC10 = {11025, 1, 512, 464, 10000, 0x2000002, "AC10.2.0.0.044.G0", 0x11110};
constexpr TarsoundCodec kAC24 = {22050, 1, 1024, 1116, 24031, 0x2000004, "AC24.2.0.0.044.G0", 0x12224};
constexpr TarsoundCodec kACS20 = {11025, 2, 512, 928, 20000, 0x4000002, "ACS20.2.0.0.044.G0", 0x31110};
constexpr TarsoundCodec kACS48 = {22050, 2, 1024, 2232, 48062, 0x4000004, "ACS48.2.0.0.044.G0", 0x32224};

// Serves both a failed init and a normal free, so it accepts a handle without a state. The caller
// must clear its own slot, because h is gone on return.
void release(vciHandle* h) {
    h->dwMagic = 0;
    if (h->pState != nullptr) {
        TwDecoderState* s = static_cast<TwDecoderState*>(h->pState);
        VoxFreeDecodeAC(&s);
        h->pState = nullptr;
    }
    delete h;
}

template <const TarsoundCodec& K>
struct Entries {
    static uint16_t info(vciInfo* info) {
        if (info == nullptr) return VCI_NULL_POINTER;
        *info = vciInfo{};
        info->wInfoVersion = 4;
        // The struct was zeroed above and the last byte is held back, so the text stays terminated
        // whatever its length.
        std::strncpy(info->szVersion, K.version, sizeof info->szVersion - 1);
        info->dwCodecId = K.identity;
        info->dwCodecId2 = K.identity;
        info->wSampleRate = K.rate;
        info->wBitsPerSample = 16;
        info->wSamplesPerFrame = K.samples;
        info->wChannels = K.channels;
        info->wReserved1 = 1;
        info->dwBitRate = K.bitRate;
        for (uint32_t& bits : info->dwBitsPerFrame) bits = K.bitsPerFrame;
        info->wReserved2 = 2;
        info->wReserved3 = 0;
        return VCI_NO_ERROR;
    }

    static uint16_t init(vciHandle** slot) {
        if (slot == nullptr) return VCI_NULL_POINTER;
        vciHandle* h = new (std::nothrow) vciHandle{};
        *slot = h;
        if (h == nullptr) return VCI_MEMORY_ERROR;
        h->chRole = VCI_ROLE_DECODER;
        h->dwMagic = VCI_HANDLE_MAGIC;
        TwDecoderState* s = nullptr;
        const int failed = VoxInitDecodeAC(&s, K.modeCode);
        // Stored before the result is tested, so that release also frees whatever a failed init
        // left behind.
        h->pState = s;
        if (failed) {
            release(h);
            *slot = nullptr;
            return VCI_MEMORY_ERROR;
        }
        return VCI_NO_ERROR;
    }

    static uint16_t decode(vciHandle* h, vciIOBlock* io) {
        if (uint16_t status = vciCheckDecoderHandle(h)) return status;
        if (h->pState == nullptr) return VCI_BAD_HANDLE;
        // A zero length has to be refused here because the next step divides by it. A bit offset
        // above 7 gets the same status as a null pointer.
        if (io == nullptr || io->pPCMBuffer == nullptr || io->pBitBuffer == nullptr || io->wBufferLength == 0 ||
            io->chReadBit > 7)
            return VCI_NULL_POINTER;
        // The bit buffer is treated as a ring: byte 130 of a 128-byte buffer becomes byte 2.
        io->wReadByte = uint16_t(io->wReadByte % io->wBufferLength);
        TwDecoderState* s = static_cast<TwDecoderState*>(h->pState);
        VoxUnPackAC(&s->params, io->pBitBuffer, &io->wReadByte, &io->chReadBit, io->wBufferLength, s);
        if (tf_decoder(&s->params, s->output.data(), s)) {
            frtobuf(s->output.data(), io->pPCMBuffer, s->N, s->channels, &s->nanSamples);
        } else {
            // The arena's sizes rule this out; should it happen the frame is silence.
            ++s->arenaOverflows;
            std::fill(s->output.begin(), s->output.end(), 0.0f);
            std::fill(io->pPCMBuffer, io->pPCMBuffer + s->N * s->channels, int16_t(0));
        }
        // Counted per channel, so a stereo frame fills twice this many PCM values.
        io->wSamplesOut = K.samples;
        return VCI_NO_ERROR;
    }

    static uint16_t release_entry(vciHandle** slot) {
        if (slot == nullptr || *slot == nullptr) return VCI_NULL_POINTER;
        vciHandle* h = *slot;
        // A handle that fails the check is not freed, and the slot keeps its pointer.
        if (uint16_t status = vciCheckDecoderHandle(h)) return status;
        release(h);
        *slot = nullptr;
        return VCI_NO_ERROR;
    }

    static uint16_t ext(uint32_t* out) {
        if (out != nullptr) *out = 0;
        return VCI_NOT_SUPPORTED;
    }
};

}  // namespace

// Pastes NAME onto both the row constant and the function names, so a new codec needs a k-prefixed
// row, a declaration in the header and a line below.
#define TVX_TARSOUND_DEFINE(NAME)                                                                      \
    uint16_t vciGetInfo##NAME(vciInfo* info) { return Entries<k##NAME>::info(info); }                  \
    uint16_t vciGetFrameLen##NAME() { return k##NAME.samples; }                                       \
    uint16_t vciInitDecode##NAME(vciHandle** slot) { return Entries<k##NAME>::init(slot); }            \
    uint16_t vciDecode##NAME(vciHandle* h, vciIOBlock* io) { return Entries<k##NAME>::decode(h, io); } \
    uint16_t vciFreeDecode##NAME(vciHandle** slot) { return Entries<k##NAME>::release_entry(slot); }   \
    uint16_t vciGetExtCompatibility##NAME(uint32_t* out) { return Entries<k##NAME>::ext(out); }

TVX_TARSOUND_DEFINE(AC08)
TVX_TARSOUND_DEFINE(AC10)
TVX_TARSOUND_DEFINE(AC24)
TVX_TARSOUND_DEFINE(ACS20)
TVX_TARSOUND_DEFINE(ACS48)
