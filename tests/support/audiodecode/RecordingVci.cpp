// Test-only recording decoder doubles.
#include "support/audiodecode/RecordingVci.h"

#include "audiodecode/Vci.h"

#include <algorithm>
#include <cstring>

namespace tvxtest {

namespace {

VciRecorder g_recorder;
// No double reads or writes through this handle. Its address is just a non-null value for init to
// hand out.
vciHandle g_handle{};

// Each decode entry takes this snapshot before it changes the block, so a call shows the positions
// as the driver passed them. The buffer is copied from byte 0 over its full length, whatever the
// read position is.
VciCall record(const vciIOBlock* io) {
    VciCall c;
    c.length = io->wBufferLength;
    c.read_byte = io->wReadByte;
    c.read_bit = io->chReadBit;
    c.write_byte = io->wWriteByte;
    c.write_bit = io->chWriteBit;
    c.buffer.assign(io->pBitBuffer, io->pBitBuffer + io->wBufferLength);
    return c;
}

// The value is the number of frames recorded so far, so a decode entry must push its frame before
// it emits; the first frame then reads as 1. With 160 samples and 2 channels, 320 values are
// written but wSamplesOut is 160. The caller's PCM buffer must have room for them all.
void emit(vciIOBlock* io, uint16_t samples, uint16_t channels) {
    const auto value = int16_t(g_recorder.frames.size());
    for (uint32_t i = 0; i < uint32_t(samples) * channels; ++i) io->pPCMBuffer[i] = value;
    io->wSamplesOut = samples;
}

uint16_t info(vciInfo* info) {
    *info = vciInfo{};
    info->wChannels = g_recorder.channels;
    info->wSamplesPerFrame = g_recorder.samples_per_frame;
    for (uint32_t& b : info->dwBitsPerFrame) b = g_recorder.frame_bits;
    return VCI_NO_ERROR;
}
uint16_t frame_length() { return g_recorder.samples_per_frame; }
uint16_t init(vciHandle** slot) {
    // Counted before the failure check, so a failed attempt shows up in inits too.
    ++g_recorder.inits;
    if (g_recorder.init_fails) {
        *slot = nullptr;
        return VCI_MEMORY_ERROR;
    }
    *slot = &g_handle;
    return VCI_NO_ERROR;
}
uint16_t release(vciHandle** slot) {
    ++g_recorder.releases;
    *slot = nullptr;
    return VCI_NO_ERROR;
}

// The whole buffer counts as one frame on every call. Read and write positions are recorded but
// neither used nor moved, unlike in the ring-based doubles below.
uint16_t tarsound_decode(vciHandle*, vciIOBlock* io) {
    g_recorder.calls.push_back(record(io));
    g_recorder.frames.emplace_back(io->pBitBuffer, io->pBitBuffer + io->wBufferLength);
    emit(io, g_recorder.samples_per_frame, g_recorder.channels);
    return VCI_NO_ERROR;
}

// A frame that takes several calls delivers samples on each; the next frame is read only once
// the calls of this one are spent.
void continue_frame(vciIOBlock* io) {
    emit(io, g_recorder.samples_per_frame, 1);
    // With calls_per_frame = 2, the call that takes a frame lowers the count from 2 to 1 and
    // clears new_frame; the second call lowers it to 0 and sets it again. Both emit the same frame
    // number. The guard at 0 makes a setting of 0 act like 1.
    g_recorder.calls_left = g_recorder.calls_left > 0 ? g_recorder.calls_left - 1 : 0;
    g_recorder.new_frame = g_recorder.calls_left == 0;
}

// Takes frame_bits bits from the ring, lowest bit of each byte first, and repacks them from bit 0,
// so a recorded frame does not depend on where it began. From byte 0, bit 0, a 54-bit frame gives
// six full bytes and one with 6 bits, and leaves the position at byte 6, bit 6, where the next
// frame starts. The driver must have that many unread bits in the ring when new_frame is set.
uint16_t rt_decode(vciHandle*, vciIOBlock* io) {
    g_recorder.calls.push_back(record(io));
    if (g_recorder.new_frame) {
        Bytes frame;
        uint32_t bits = g_recorder.frame_bits;
        uint32_t acc = 0, got = 0;
        while (bits-- > 0) {
            acc |= uint32_t((io->pBitBuffer[io->wReadByte] >> io->chReadBit) & 1u) << got;
            if (++got == 8) frame.push_back(uint8_t(acc)), acc = 0, got = 0;
            if (++io->chReadBit == 8) io->chReadBit = 0, io->wReadByte = uint16_t((io->wReadByte + 1) % io->wBufferLength);
        }
        if (got) frame.push_back(uint8_t(acc));
        g_recorder.frames.push_back(frame);
        g_recorder.calls_left = g_recorder.calls_per_frame;
    }
    continue_frame(io);
    return VCI_NO_ERROR;
}
uint16_t set_warp(vciHandle*, float w) {
    g_recorder.warps_set.push_back(w);
    return VCI_NO_ERROR;
}
uint16_t needs_input(vciHandle*, uint8_t* out) {
    *out = g_recorder.never_needs_input ? 0 : uint8_t(g_recorder.new_frame);
    return VCI_NO_ERROR;
}

// The read byte after one frame, or a status: 6155 when it is not all there, 6185 when its
// second layer claims a third.
uint16_t sc_frame_end(const vciIOBlock* io, uint16_t* end) {
    const int len = io->wBufferLength;
    // Adding len before the modulo handles a write position that has wrapped: with len 32, read 28
    // and write 4, 8 bytes are available and the frame ends at byte 4. Equal positions count as an
    // empty ring.
    const int avail = (int(io->wWriteByte) - int(io->wReadByte) + len) % len;
    auto at = [&](int k) { return io->pBitBuffer[(io->wReadByte + k) % len]; };
    if (avail < 8) return VCI_NO_COMPLETE_FRAME;
    int size = 8;
    if (at(7) & 0x80) {
        if (avail < 16) return VCI_NO_COMPLETE_FRAME;
        if (at(15) & 0x80) return VCI_BAD_LAYERS;
        size = 16;
    }
    *end = uint16_t((io->wReadByte + size) % len);
    return VCI_NO_ERROR;
}

uint16_t sc_decode(vciHandle*, vciIOBlock* io) {
    g_recorder.calls.push_back(record(io));
    io->wSamplesOut = 0;
    if (g_recorder.new_frame) {
        uint16_t end = 0;
        // On a status the read position, new_frame and the frame list stay as they were, so the
        // same frame can be tried again once more bytes have arrived. The call is still recorded,
        // with wSamplesOut at 0.
        if (uint16_t status = sc_frame_end(io, &end)) return status;
        Bytes frame;
        for (uint16_t b = io->wReadByte; b != end; b = uint16_t((b + 1) % io->wBufferLength))
            frame.push_back(io->pBitBuffer[b]);
        g_recorder.frames.push_back(frame);
        io->wReadByte = end;
        g_recorder.calls_left = g_recorder.calls_per_frame;
    }
    continue_frame(io);
    return VCI_NO_ERROR;
}
uint16_t sc_get_warp(vciHandle*, float* out) {
    *out = g_recorder.warp_answer;
    return VCI_NO_ERROR;
}
// Reports where the frame at the read position ends without taking it: the block and the recorder
// are left unchanged. On a status the two outputs are not written.
uint16_t sc_seek(vciHandle*, vciIOBlock* io, int16_t, int16_t* read_byte, uint8_t* read_bit) {
    uint16_t end = 0;
    if (uint16_t status = sc_frame_end(io, &end)) return status;
    *read_byte = int16_t(end);
    *read_bit = 0;
    return VCI_NO_ERROR;
}

}  // namespace

VciRecorder& vci_recorder() { return g_recorder; }

tvx::mediadecode::TarsoundEntries recording_tarsound_entries() {
    return {frame_length, info, init, tarsound_decode, release};
}

tvx::mediadecode::Rt24Entries recording_rt24_entries() { return {info, init, rt_decode, release, set_warp, needs_input}; }

tvx::mediadecode::ScEntries recording_sc_entries() {
    return {init, sc_decode, release, set_warp, sc_get_warp, needs_input, sc_seek};
}

std::vector<int16_t> pcm_values(const Bytes& wave_file) {
    std::vector<int16_t> out;
    if (wave_file.size() < 46) return out;
    // The top byte is widened before its shift, since shifting it by 24 as an int could reach the
    // sign bit. The end is limited to the file's size, and an odd last byte is dropped: a length
    // of 5 gives two values.
    const size_t length = size_t(wave_file[42] | wave_file[43] << 8 | wave_file[44] << 16) | size_t(wave_file[45]) << 24;
    const size_t end = std::min(wave_file.size(), 46 + length);
    for (size_t i = 46; i + 1 < end; i += 2)
        out.push_back(int16_t(uint16_t(wave_file[i] | wave_file[i + 1] << 8)));
    return out;
}

}  // namespace tvxtest
