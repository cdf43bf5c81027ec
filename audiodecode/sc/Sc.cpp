// The SC decoder's call-interface entries: creation and release of the handle, the decode step with
// its whole-frame check and layer handling, the warp and signal entries, and the frame search over
// the caller's circular buffer.
#include "audiodecode/sc/Sc.h"

#include "audiodecode/Limits.h"
#include "audiodecode/sc/ScDecoder.h"
#include "audiodecode/sc/ScQuan.h"
#include "audiodecode/sc/ScSynth.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "audiodecode/tarvoice/Vem.h"

#include <cstring>
#include <new>

using namespace tvx::audiodecode;

// Takes 8-byte layers from the caller's ring and delivers PCM through SC3 and SC6 handles. init
// builds a handle whose pState holds the decoder block, and the handle entries check it before
// they use that block. decode takes a frame from the ring only while iNewFrame is set, keeps its
// bytes in pchFrameBuffer, and then unpacks, dequantises, fades and synthesises in that order. The
// warp and signal entries leave values in the same state for a later decode call. seekForward
// follows the layers' continuation bits, both to check for a whole frame and to step over an
// enhancement layer.
const int16_t wDefaultTable[3] = {8, 8, 0};

namespace {

// The widths in each of the two unpacking tables add up to the same 64 bits, and the layer table's
// 8 bytes describe the same layer, so these values change together.
constexpr int kLayerBits = 64;
constexpr int kLayerBytes = 8;

enum class Variant { SC3, SC6 };

DEC_MEM_BLK* state_of(vciHandle* h) { return static_cast<DEC_MEM_BLK*>(h->pState); }

// The shared handle checks, and a decoder handle must carry its state.
uint16_t check(vciHandle* h) {
    // Comes first because state_of reads through h.
    uint16_t status = vciCheckDecoderHandle(h);
    if (status == VCI_NO_ERROR) {
        const DEC_MEM_BLK* s = state_of(h);
        // With both pointers tested here, decode can use the fade state and the frame buffer
        // without testing them again.
        if (s == nullptr || s->pFadeMblk == nullptr || s->pchFrameBuffer == nullptr) status = VCI_BAD_HANDLE;
    }
    return status;
}

// Releases whatever of a handle has been built, in the reverse order of creation.
void release(vciHandle* h, Variant v) {
    h->dwMagic = 0;
    // init also sends half-built handles here. pState is null when the registry or the block could
    // not be made, and then only the codec words and the handle itself remain.
    if (DEC_MEM_BLK* s = state_of(h)) {
        VoxfreeFadeSC(s);
        delete[] s->pchFrameBuffer;
        s->pchFrameBuffer = nullptr;
        if (v == Variant::SC6) VoxFreeDecodeSC6(&s);
        else VoxFreeDecodeSC3(&s);
        // The free above emptied only the local copy s, so the handle's own pointer is cleared
        // separately.
        h->pState = nullptr;
    }
    vemFree(static_cast<vemHandle*>(h->pCodecWords[kScRegistryWord]));
    delete static_cast<vciCodecEntries*>(h->pCodecWords[kScEntryTableWord]);
    delete h;
}

// Builds the handle in steps, with ok carrying the first failure forward: later steps are skipped
// once it is false, and a single exit gives the partial handle to release and empties the slot.
uint16_t init(vciHandle** slot, Variant v) {
    if (slot == nullptr) return VCI_NULL_POINTER;
    vciHandle* h = new (std::nothrow) vciHandle{};
    *slot = h;
    // The slot has already been written, so on this failure it holds null.
    if (h == nullptr) return VCI_MEMORY_ERROR;
    h->chRole = VCI_ROLE_DECODER;
    h->dwMagic = VCI_HANDLE_MAGIC;
    vemHandle* registry = vemInit();
    h->pCodecWords[kScRegistryWord] = registry;
    bool ok = registry != nullptr;
    DEC_MEM_BLK* s = nullptr;
    if (ok) {
        ok = VoxInitDecodeSC3(&s) == 0;
        // Stored before ok is looked at again, so that release can reach the block when a later
        // step fails. A failed creation leaves s null.
        h->pState = s;
    }
    // SC6 extends the SC3 block in place, and VoxInitDecodeSC6 refuses a block without the base
    // bit, so it has to follow the SC3 creation.
    if (ok && v == Variant::SC6) ok = VoxInitDecodeSC6(&s) == 0;
    if (ok) ok = VoxinitFadeSC(s) == 0;
    if (ok) {
        // copyCBuf2LBuf stores one byte beyond the layer it copies, so SC3 needs at least 9 bytes,
        // and SC6, whose second layer starts at byte 8, at least 17.
        s->pchFrameBuffer =
            new (std::nothrow) uint8_t[v == Variant::SC6 ? kScFrameBufferSC6 : kScFrameBufferSC3]();
        ok = s->pchFrameBuffer != nullptr;
    }
    vciCodecEntries* entries = nullptr;
    if (ok) {
        entries = new (std::nothrow) vciCodecEntries{};
        ok = entries != nullptr;
        h->pCodecWords[kScEntryTableWord] = entries;
    }
    if (!ok) {
        release(h, v);
        *slot = nullptr;
        return VCI_MEMORY_ERROR;
    }
    if (v == Variant::SC6) *entries = {vciGetInfoSC6, nullptr, vciDecodeSC6, nullptr, vciInitDecodeSC6, nullptr,
                                       vciFreeDecodeSC6};
    else *entries = {vciGetInfoSC3, nullptr, vciDecodeSC3, nullptr, vciInitDecodeSC3, nullptr, vciFreeDecodeSC3};
    return VCI_NO_ERROR;
}

uint16_t free_handle(vciHandle** slot, Variant v) {
    if (slot == nullptr) return VCI_NULL_POINTER;
    // The shared check is used here and not check(), so a handle whose state is incomplete can
    // still be released.
    if (uint16_t status = vciCheckDecoderHandle(*slot)) return status;
    release(*slot, v);
    *slot = nullptr;
    return VCI_NO_ERROR;
}

// The figures depend on each other: 8000 samples a second in frames of 160 make 50 frames a
// second, so 3200 bits a second are 64 bits a frame and 6400 are 128.
void fill_info(vciInfo* info, uint32_t id, uint32_t bitRate, uint32_t bitsPerFrame) {
    *info = vciInfo{};
    info->wInfoVersion = 4;
    // The copy stops one short of the array, so the last character keeps the zero from the reset
    // above.
    std::strncpy(info->szVersion, "SC.01.08.00", sizeof info->szVersion - 1);
    info->dwCodecId = id;
    info->dwCodecId2 = VCI_SC_ID2;
    info->wSampleRate = 8000;
    info->wBitsPerSample = 16;
    info->wSamplesPerFrame = kScFrameLength;
    info->wChannels = 1;
    info->wReserved1 = 1;
    info->dwBitRate = bitRate;
    for (uint32_t& bits : info->dwBitsPerFrame) bits = bitsPerFrame;
    info->wReserved2 = 1;
    info->wReserved3 = 15;
}

// The decoder's layer set-up refused the layers a frame asks for.
constexpr const char* kLayerSwitch = "the decoder could not be set to the frame's layers";
// A layer's continuation bit claims a layer after the enhancement layer.
constexpr const char* kTooManyLayers = "a frame claims more layers than two";

uint16_t decode(vciHandle* h, vciIOBlock* io, Variant v) {
    if (uint16_t status = check(h)) return status;
    // Only borrowed: release frees words 0 and 2 and leaves this block to the caller.
    h->pCodecWords[kScIOBlockWord] = io;
    DEC_MEM_BLK* s = state_of(h);
    // Read once and used again after fading, so both layer decisions of the call rest on the same
    // answer.
    const bool present = GetCurrentFrameStateSC(s->pFadeMblk) != 0;
    if (io == nullptr) return VCI_NULL_POINTER;
    // Zeroed because the base dequantiser does not write pfPhases, and because a missing frame
    // reaches VoxFadeSC with nothing unpacked at all.
    SC_PARAM_MBLK params{};
    if (present) {
        if (uint16_t status = vciCheckIOBlock(io)) return status;
        if (s->iNewFrame) {
            // Nothing is consumed until a whole frame, with every layer it claims, is there.
            int16_t readByte = 0;
            // Only the status of the seek matters. The position it finds stays in these locals,
            // and the copies below move the caller's own read position.
            uint8_t readBit = 0;
            if (uint16_t status = vciSeekForwardSC(h, io, 1, &readByte, &readBit)) return status;
            if (copyCBuf2LBuf(io->pBitBuffer, &io->wReadByte, &io->chReadBit, io->wBufferLength, kLayerBits,
                              s->pchFrameBuffer) != VOX_OK)
                return vciFault(h, VCI_INTERNAL_ERROR, "the base layer could not be taken from the bit buffer");
        }
        // A continued frame unpacks the stored bytes again and gets the same parameters.
        int32_t base[kScBaseFields];
        uint16_t byte = 0;
        uint8_t bit = 0;
        int16_t continuation = 0;
        // byte and bit carry on from the base layer to the enhancement layer. With a wrap of 8 the
        // position would fold back to 0 after the base layer; with 16 the second unpacking starts
        // at byte 8.
        const uint16_t wrap = v == Variant::SC6 ? 2 * kLayerBytes : kLayerBytes;
        if (VoxUnPackSC3(base, s->pchFrameBuffer, &byte, &bit, wrap, &continuation) != VOX_OK)
            return vciFault(h, VCI_INTERNAL_ERROR, "the base layer could not be unpacked");
        if (VoxUnQuantSC3(base, s, &params) != VOX_OK)
            return vciFault(h, VCI_INTERNAL_ERROR, "a base-layer code lies outside its quantiser's table");
        if (v == Variant::SC3) {
            // An SC3 handle steps over the enhancement layer by seeking it as a frame of its own:
            // with the base layer ending at byte 8 of a longer ring, the read byte becomes 16. A
            // continued frame must not do this again, hence the iNewFrame test.
            if (s->iNewFrame && continuation) {
                const int16_t next = seekForward(io->pBitBuffer, io->wReadByte, io->wWriteByte, io->wBufferLength,
                                                 1, wDefaultTable);
                if (next == -2) return vciFault(h, VCI_BAD_LAYERS, kTooManyLayers);
                // The whole-frame check has seen the enhancement layer, so it is there to skip.
                if (next < 0) return vciFault(h, VCI_INTERNAL_ERROR, "the enhancement layer to skip is missing");
                io->wReadByte = uint16_t(next);
            }
            if (voxSetDecodeSC(s, 1) != 0) return vciFault(h, VCI_INTERNAL_ERROR, kLayerSwitch);
        } else if (continuation) {
            if (voxSetDecodeSC(s, 2) != 0) return vciFault(h, VCI_INTERNAL_ERROR, kLayerSwitch);
            // Has to follow the copy of the base layer, which ends by storing a byte at index 8,
            // the first place of this layer.
            if (s->iNewFrame &&
                copyCBuf2LBuf(io->pBitBuffer, &io->wReadByte, &io->chReadBit, io->wBufferLength, kLayerBits,
                              s->pchFrameBuffer + kLayerBytes) != VOX_OK)
                return vciFault(h, VCI_INTERNAL_ERROR, "the enhancement layer could not be taken from the bit buffer");
            int32_t enhancement[kScEnhancementFields];
            int16_t ignored = 0;
            if (VoxUnPackSC6(enhancement, s->pchFrameBuffer, &byte, &bit, wrap, &ignored) != VOX_OK)
                return vciFault(h, VCI_INTERNAL_ERROR, "the enhancement layer could not be unpacked");
            // Runs after the base dequantiser because it reads both pitches from params and adds
            // to the coefficients already there.
            if (VoxUnQuantSC6(enhancement, &params) != VOX_OK)
                return vciFault(h, VCI_INTERNAL_ERROR, "an enhancement-layer code lies outside its quantiser's table");
        } else if (voxSetDecodeSC(s, 1) != 0) {
            return vciFault(h, VCI_INTERNAL_ERROR, kLayerSwitch);
        }
    } else {
        // A missing frame does not go through vciCheckIOBlock, since it needs no input ring, so
        // the output pointer is tested by itself.
        if (io->pPCMBuffer == nullptr) return VCI_NO_PCM_BUFFER;
        if (v == Variant::SC3 && voxSetDecodeSC(s, 1) != 0) return vciFault(h, VCI_INTERNAL_ERROR, kLayerSwitch);
    }
    // Called for present and missing frames alike, ahead of synthesis, because it works on the
    // parameters VoxDecodeSC is about to use.
    VoxFadeSC(s->pFadeMblk, &params);
    // A missing frame has no enhancement layer.
    if (!present && v == Variant::SC6 && voxSetDecodeSC(s, 1) != 0)
        return vciFault(h, VCI_INTERNAL_ERROR, kLayerSwitch);
    uint16_t samples = 0;
    if (VoxDecodeSC(s, &params, io->pPCMBuffer, &samples) != VOX_OK)
        return vciFault(h, VCI_INTERNAL_ERROR, "the frame's synthesis failed a consistency check");
    // Either 160 or 0: a call can succeed without completing a block, so the caller has to go by
    // this count.
    io->wSamplesOut = samples;
    // Takes the flag as synthesis left it, so it must come after VoxDecodeSC. A 1 here means the
    // current frame is finished.
    UpdateFadeStateSC(s->pFadeMblk, s->iNewFrame);
    return VCI_NO_ERROR;
}

// A null codecId is allowed; the answer for kind is returned either way.
uint16_t compatibility_sc3(int32_t kind, uint32_t* codecId) {
    if (codecId != nullptr) *codecId = VCI_SC3_ID;
    return (kind == 1 || kind == 2 || kind == 4) ? 20 : 0;
}

uint16_t compatibility_sc6(int32_t kind, uint32_t* codecId) {
    if (codecId != nullptr) *codecId = VCI_SC6_ID;
    return (kind == 1 || kind == 2 || kind == 4) ? 20 : 0;
}

}  // namespace

uint16_t vciGetInfoSC3(vciInfo* info) {
    if (info == nullptr) return VCI_NULL_POINTER;
    fill_info(info, VCI_SC3_ID, 3200, 64);
    return VCI_NO_ERROR;
}

uint16_t vciGetInfoSC6(vciInfo* info) {
    if (info == nullptr) return VCI_NULL_POINTER;
    fill_info(info, VCI_SC6_ID, 6400, 128);
    return VCI_NO_ERROR;
}

uint16_t vciInitDecodeSC3(vciHandle** slot) { return init(slot, Variant::SC3); }
uint16_t vciInitDecodeSC6(vciHandle** slot) { return init(slot, Variant::SC6); }
uint16_t vciDecodeSC3(vciHandle* h, vciIOBlock* io) { return decode(h, io, Variant::SC3); }
uint16_t vciDecodeSC6(vciHandle* h, vciIOBlock* io) { return decode(h, io, Variant::SC6); }
uint16_t vciFreeDecodeSC3(vciHandle** slot) { return free_handle(slot, Variant::SC3); }
uint16_t vciFreeDecodeSC6(vciHandle** slot) { return free_handle(slot, Variant::SC6); }

uint16_t vciSetWarpFactorSC(vciHandle* h, float factor) {
    if (uint16_t status = check(h)) return status;
    // Written so that NaN is refused as well.
    if (!(factor >= kScMinWarp && factor <= kScMaxWarp)) return VCI_BAD_WARP_FACTOR;
    voxSetWarpFactorSC(state_of(h), factor);
    return VCI_NO_ERROR;
}

uint16_t vciGetWarpFactorSC(vciHandle* h, float* out) {
    if (uint16_t status = check(h)) return status;
    if (out == nullptr) return VCI_NULL_POINTER;
    *out = voxGetWarpFactorSC(state_of(h));
    return VCI_NO_ERROR;
}

uint16_t vciDecodeNeedsInputSC(vciHandle* h, uint8_t* out) {
    if (uint16_t status = check(h)) return status;
    if (out == nullptr) return VCI_NULL_POINTER;
    *out = voxGetDecReqDataFlagSC(state_of(h));
    return VCI_NO_ERROR;
}

// Translates seekForward's answers: -1 becomes the status for an incomplete frame, another
// negative goes through vciFault, and a position is written out with bit 0 because layers are
// whole bytes. Both outputs keep their old values on failure.
uint16_t vciSeekForwardSC(vciHandle* h, vciIOBlock* io, int16_t count, int16_t* newReadByte, uint8_t* newReadBit) {
    if (io == nullptr || newReadByte == nullptr || newReadBit == nullptr) return VCI_NULL_POINTER;
    if (uint16_t status = vciCheckIOBlock(io)) return status;
    if (uint16_t status = check(h)) return status;
    const int16_t pos = seekForward(io->pBitBuffer, io->wReadByte, io->wWriteByte, io->wBufferLength, count, nullptr);
    if (pos == -1) return VCI_NO_COMPLETE_FRAME;
    if (pos < 0) return vciFault(h, VCI_BAD_LAYERS, kTooManyLayers);
    *newReadByte = pos;
    *newReadBit = 0;
    return VCI_NO_ERROR;
}

uint16_t vciSetInjectSilenceFlagSC(vciHandle* h) {
    if (uint16_t status = check(h)) return status;
    // 0 is the missing state, for which decode takes nothing from the bit buffer and leaves the
    // parameters to VoxFadeSC.
    SetCurrentFrameStateSC(state_of(h)->pFadeMblk, 0);
    return VCI_NO_ERROR;
}

uint16_t vciSetFramesSkippedSC(vciHandle* h, int16_t count) {
    if (uint16_t status = check(h)) return status;
    // The count waits in the block until VoxDecodeSC starts a new frame and clears it. Two calls
    // before then leave the later count, not the sum.
    voxSetFrameSkippedSC(state_of(h), count);
    return VCI_NO_ERROR;
}

uint16_t vciSetRepeatFrameFlagSC(vciHandle* h) {
    if (uint16_t status = check(h)) return status;
    // Good for one frame: VoxDecodeSC clears the flag at the next frame start, so a run of repeats
    // needs a call for each.
    voxSetRepeatFrameSC(state_of(h), 1);
    return VCI_NO_ERROR;
}

uint16_t vciGetExtCompatibilitySC3(vciCompatibilityQuery* out) {
    if (out == nullptr) return VCI_NULL_POINTER;
    *out = compatibility_sc3;
    return VCI_NO_ERROR;
}

uint16_t vciGetExtCompatibilitySC6(vciCompatibilityQuery* out) {
    if (out == nullptr) return VCI_NULL_POINTER;
    *out = compatibility_sc6;
    return VCI_NO_ERROR;
}

int16_t seekForward(const uint8_t* buffer, uint16_t readByte, uint16_t writeByte, uint16_t length, int16_t count,
                    const int16_t* table) {
    if (table == nullptr) table = wDefaultTable;
    // Unusable arguments are answered as no data, so the arithmetic below can rely on both
    // positions lying inside the ring.
    if (buffer == nullptr || length == 0 || readByte >= length || writeByte >= length) return -1;
    int32_t pos = readByte;
    const int32_t end = writeByte, len = length;
    // Equal positions mean an empty ring, so a writer must not fill it to the last byte.
    if (pos == end) return -1;
    // True once the write byte lies ahead without a wrap in between. Until then a pos greater than
    // end is normal, because the data runs on past the buffer's end.
    bool sameLap = pos < end;
    for (int frame = 0; frame < count; ++frame) {
        // A frame that would start where the data ends is not there, even when its first layer
        // could wrap round to a position before the write byte.
        if (frame > 0 && pos == end) return -1;
        for (int k = 0;;) {
            const int32_t size = table[k];
            if (size <= 0) return -2;
            const int32_t room = len - pos;
            // With length 24, read byte 16 and write byte 8, a layer fills the room of 8 exactly
            // and takes the wrap branch, so pos becomes 0 and not 24. If its continuation bit is
            // set, the next layer moves pos to 8, which equals end and is still complete.
            if (size < room) {
                pos += size;
            } else {
                // The write byte is still ahead on this lap, so reaching the buffer's end means
                // running past the data: pos 16 and end 20 of 24 leave 4 bytes for a layer of 8.
                if (pos < end) return -1;
                pos = size - room;
                sameLap = true;
            }
            ++k;
            // Compared before the layer's last byte is read: a layer longer than the room left ends
            // beyond the write byte, so this answer keeps the read inside the buffer.
            if (sameLap && pos > end) return -1;
            // pos is already one past the layer. After an exact wrap it is 0, and the layer's last
            // byte is the ring's final one.
            const uint8_t last = buffer[pos == 0 ? len - 1 : pos - 1];
            if ((last & 0x80) == 0) break;
            // The table is asked before the data, so a claim of a third layer gives -2 even when
            // the data ends here too.
            if (table[k] == 0) return -2;
            if (pos == end) return -1;
        }
    }
    return int16_t(pos);
}

int copyCBuf2LBuf(const uint8_t* buffer, uint16_t* readByte, uint8_t* readBit, uint16_t length, int bits,
                  uint8_t* dest) {
    VOX_REFUSE_IF(dest == nullptr || bits < 0);
    // Holds pointers to the caller's position, so the unpacking moves that position directly.
    const CBuffer cb{buffer, length, readByte, readBit};
    int i = 0;
    for (; i < bits / 8; ++i)
        if (BitUnpackCBuffer(&cb, dest + i, 8) != VOX_OK) return VOX_CHECK_FAILED;
    // dest needs bits / 8 + 1 bytes: for 64 bits i is 8 here, and the read goes to dest[8].
    return BitUnpackCBuffer(&cb, dest + i, bits % 8);
}
