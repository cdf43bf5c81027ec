// The Tarsound, RT24 and SC drivers.
#include "mediadecode/VoxDecode.h"

#include "audiodecode/rt24/Rt24.h"
#include "audiodecode/sc/Sc.h"
#include "audiodecode/tarsound/Tarsound.h"
#include "fileformat/io/Bytes.h"
#include "mediadecode/Limits.h"
#include "mediadecode/VoxDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using tvx::fourcc;

namespace tvx::mediadecode {

namespace {

std::atomic<uint32_t> g_rounds_capped{0};

#define TVX_TARSOUND_ROW(NAME) \
    TarsoundEntries { vciGetFrameLen##NAME, vciGetInfo##NAME, vciInitDecode##NAME, vciDecode##NAME, vciFreeDecode##NAME }

struct TarsoundRow {
    uint32_t id;
    TarsoundEntries entries;
};

// The variants in the order of the codec table, ACS48 first.
const TarsoundRow kTarsoundTable[] = {
    {fourcc(kCodecTarsoundACS48), TVX_TARSOUND_ROW(ACS48)}, {fourcc(kCodecTarsoundAC24), TVX_TARSOUND_ROW(AC24)},
    {fourcc(kCodecTarsoundACS20), TVX_TARSOUND_ROW(ACS20)}, {fourcc(kCodecTarsoundAC10), TVX_TARSOUND_ROW(AC10)},
    {fourcc(kCodecTarsoundAC8), TVX_TARSOUND_ROW(AC08)},
};

#undef TVX_TARSOUND_ROW

const Rt24Entries kRt24 = {vciGetInfoRT24,    vciInitDecodeRT24,      vciDecodeRT24,
                           vciFreeDecodeRT24, vciSetWarpFactorRT, vciDecodeNeedsInputRT};

const ScEntries kSc3 = {vciInitDecodeSC3,   vciDecodeSC3,           vciFreeDecodeSC3, vciSetWarpFactorSC,
                        vciGetWarpFactorSC, vciDecodeNeedsInputSC, vciSeekForwardSC};
const ScEntries kSc6 = {vciInitDecodeSC6,   vciDecodeSC6,           vciFreeDecodeSC6, vciSetWarpFactorSC,
                        vciGetWarpFactorSC, vciDecodeNeedsInputSC, vciSeekForwardSC};

// The PCM of one call: samples out × channels values, never more than the buffer holds.
// False when the output took fewer bytes: a decoder stops there rather than make what nobody keeps.
bool write_samples(SWvoxdevice* out, const int16_t* pcm, uint16_t samples, uint32_t channels) {
    const uint32_t values = std::min<uint32_t>(uint32_t(samples) * channels, kMaxVoxFrameValues);
    return values == 0 || out->put(pcm, values * 2);
}

vciIOBlock io_block(int16_t* pcm, uint8_t* bits, uint16_t length) {
    vciIOBlock io{};
    io.pPCMBuffer = pcm;
    io.pBitBuffer = bits;
    io.wBufferLength = length;
    return io;
}

// What the SC driver takes for "needs input": the decoder starts a new frame next and the
// window holds no whole frame for it. A decoder that cannot answer is not asked again.
bool sc_needs_input(const ScEntries& e, vciHandle* h, vciIOBlock* io) {
    uint8_t next_frame = 1;
    if (e.needs_input(h, &next_frame) != VCI_NO_ERROR) return true;
    if (next_frame == 0) return false;
    int16_t read_byte = 0;
    uint8_t read_bit = 0;
    return e.seek_forward(h, io, 1, &read_byte, &read_bit) != VCI_NO_ERROR;
}

}  // namespace

const TarsoundEntries* tarsound_entries(uint32_t id) {
    for (const TarsoundRow& row : kTarsoundTable)
        if (row.id == id) return &row.entries;
    return nullptr;
}

const Rt24Entries& rt24_entries() { return kRt24; }

const ScEntries& sc_entries(bool sc6) { return sc6 ? kSc6 : kSc3; }

uint32_t driver_rounds_capped() { return g_rounds_capped.load(); }

bool decode_tarsound(const TarsoundEntries& e, SWvoxdevice* in, SWvoxdevice* out) {
    vciInfo info{};
    e.info(&info);
    e.frame_length();
    vciHandle* h = nullptr;
    if (e.init(&h) != VCI_NO_ERROR) {
        if (h) e.release(&h);
        return false;
    }
    int16_t pcm[kMaxVoxFrameValues];
    uint8_t slot[kTarsoundSlotBytes];
    for (bool more = true; more;) {
        uint32_t count = 0;
        more = in->get(slot, kTarsoundSlotBytes, &count, false);
        if (count == 0) continue;
        // The last slot of a stream is cut short: the frame's unused tail reads as zeros.
        if (count < kTarsoundSlotBytes) std::memset(slot + count, 0, kTarsoundSlotBytes - count);
        vciIOBlock io = io_block(pcm, slot, uint16_t(kTarsoundSlotBytes));
        e.decode(h, &io);
        if (!write_samples(out, pcm, io.wSamplesOut, info.wChannels)) more = false;
    }
    e.release(&h);
    return true;
}

bool decode_rt24(const Rt24Entries& e, SWvoxdevice* in, SWvoxdevice* out) {
    vciInfo info{};
    e.info(&info);
    const int32_t frame_bits = int32_t(info.dwBitsPerFrame[0]);
    // A frame the ring cannot hold could never be decoded whole.
    if (frame_bits <= 0 || frame_bits > kMaxRtFrameBits) return false;
    const int32_t frame_bytes = (frame_bits + 7) / 8;
    const int32_t length = frame_bytes + 2;
    uint8_t ring[kMaxRtRingBytes] = {};
    int16_t pcm[kMaxVoxFrameValues];
    vciHandle* h = nullptr;
    e.init(&h);
    vciIOBlock io = io_block(pcm, ring, uint16_t(length));
    for (bool ended = false; !ended;) {
        io.chWriteBit = 0;
        // Bytes not yet consumed; a partly read byte counts as consumed.
        const int32_t held = (int32_t(io.wWriteByte) - int32_t(io.wReadByte) + length) % length;
        const int32_t count = std::max(0, held - (io.chReadBit != 0 ? 1 : 0));
        const int32_t wanted = std::clamp(frame_bytes - count, 0, length - 1);
        for (int32_t i = 0; i < wanted; ++i) {
            uint8_t byte = 0;
            uint32_t got = 0;
            in->get(&byte, 1, &got, false);
            if (got == 0) {
                ended = true;
                break;
            }
            ring[io.wWriteByte] = byte;
            io.wWriteByte = uint16_t((io.wWriteByte + 1) % length);
        }
        // Only a whole frame is decoded: the bits after the last one are the ring's old bytes.
        const int32_t unread = ((int32_t(io.wWriteByte) - int32_t(io.wReadByte) + length) % length) * 8 -
                               int32_t(io.chReadBit);
        if (unread < frame_bits) continue;
        e.set_warp(h, 1.0f);
        const uint16_t read_byte = io.wReadByte;
        const uint8_t read_bit = io.chReadBit;
        for (int32_t calls = 1;; ++calls) {
            e.decode(h, &io);
            if (!write_samples(out, pcm, io.wSamplesOut, info.wChannels)) {
                ended = true;
                break;
            }
            uint8_t needs = 1;
            e.needs_input(h, &needs);
            if (needs != 0) break;
            if (calls >= kMaxRtRoundCalls) {
                g_rounds_capped.fetch_add(1);
                ended = true;
                break;
            }
        }
        // A decoder that takes nothing from a whole frame would be handed the same bits for ever.
        if (io.wReadByte == read_byte && io.chReadBit == read_bit) ended = true;
    }
    e.release(&h);
    return true;
}

bool decode_sc(const ScEntries& e, ScDriverState& state, SWvoxdevice* in, SWvoxdevice* out) {
    uint8_t window[kScWindowLength] = {};
    int16_t pcm[kMaxVoxFrameValues];
    vciHandle* h = nullptr;
    e.init(&h);
    e.set_warp(h, state.warp);
    float warp = state.warp;
    if (e.get_warp(h, &warp) == VCI_NO_ERROR) state.warp = warp;
    in->setmemory(kVoxHistoryBytes);
    vciIOBlock io = io_block(pcm, window, kScWindowLength);
    for (bool first = true, filled = true; filled; first = false) {
        // The bytes the last round left unused are read again at the start of this window.
        if (!first) in->seek(int32_t(io.wReadByte) - int32_t(io.wWriteByte));
        uint32_t count = 0;
        in->get(window, kScWindowFill, &count, false);
        filled = count == kScWindowFill;
        // The window that meets the end holds only the bytes that really came.
        io.wWriteByte = uint16_t(filled ? kScWindowFill : std::min<uint32_t>(in->lastplaced(), kScWindowFill));
        io.wReadByte = 0;
        io.chReadBit = 0;
        for (int32_t calls = 1;; ++calls) {
            e.decode(h, &io);
            if (!write_samples(out, pcm, io.wSamplesOut, 1)) {
                filled = false;
                break;
            }
            if (sc_needs_input(e, h, &io)) break;
            if (calls >= kMaxScRoundCalls) {
                g_rounds_capped.fetch_add(1);
                filled = false;
                break;
            }
        }
        // A window whose first frame cannot be taken would be read again and again.
        if (io.wReadByte == 0) filled = false;
    }
    e.release(&h);
    return true;
}

}  // namespace tvx::mediadecode

bool DecodeTarsound(uint32_t id, SWvoxdevice* in, SWvoxdevice* out) {
    const tvx::mediadecode::TarsoundEntries* entries = tvx::mediadecode::tarsound_entries(id);
    if (!entries || !in || !out) return false;
    return tvx::mediadecode::decode_tarsound(*entries, in, out);
}

bool DecodeTarvoiceRT(uint32_t id, SWvoxdevice* in, SWvoxdevice* out) {
    if (id != fourcc(tvx::mediadecode::kCodecTarvoiceRT24) || !in || !out) return false;
    return tvx::mediadecode::decode_rt24(tvx::mediadecode::rt24_entries(), in, out);
}

bool DecodeTarvoiceSC(uint32_t, SWvoxdevice* in, SWvoxdevice* out, uint8_t variant, tvx::mediadecode::ScDriverState& state) {
    // Another value keeps the choice of the SC sound before.
    if (variant == 0) state.sc6 = false;
    if (variant == 1 || variant == 2) state.sc6 = true;
    if (!in || !out) return false;
    return tvx::mediadecode::decode_sc(tvx::mediadecode::sc_entries(state.sc6), state, in, out);
}

bool EncodeTarsound(uint32_t, SWvoxdevice*, SWvoxdevice*) { return true; }
bool EncodeTarvoiceRT(uint32_t, SWvoxdevice*, SWvoxdevice*) { return true; }
bool EncodeTarvoiceSC(uint32_t, SWvoxdevice*, SWvoxdevice*, uint8_t) { return true; }
