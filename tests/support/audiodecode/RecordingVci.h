// Test-only decoder doubles for the driver tests: entry tables that record every I/O block they
// are handed and emit counted samples (every value of the n-th frame's samples is n), so that a
// test can tell from the output which frames were decoded and how often. The entries are plain
// functions, so the doubles share one recorder, reset by each test.
#pragma once

#include "mediadecode/VoxDecode.h"
#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <vector>

namespace tvxtest {

// One decode call as the double saw it.
struct VciCall {
    uint16_t length = 0;
    uint16_t read_byte = 0;
    uint8_t read_bit = 0;
    uint16_t write_byte = 0;
    uint8_t write_bit = 0;
    Bytes buffer;  // the whole bit buffer
};

struct VciRecorder {
    // Settings.
    uint16_t channels = 1;
    uint16_t samples_per_frame = 160;
    uint32_t frame_bits = 54;      // RT double: bits each frame takes from the ring
    int calls_per_frame = 1;       // RT and SC doubles: calls that deliver one frame (a warp factor)
    bool never_needs_input = false;
    bool init_fails = false;
    float warp_answer = 1.0f;      // what the SC double reports as its warp factor
    // What happened.
    std::vector<VciCall> calls;
    std::vector<Bytes> frames;     // the bytes of every frame taken, in order (RT and SC)
    std::vector<float> warps_set;
    int inits = 0;
    int releases = 0;
    // Double state.
    bool new_frame = true;
    int calls_left = 0;
};

// The recorder every double writes to; a test starts with `vci_recorder() = {}` and its settings.
VciRecorder& vci_recorder();

tvx::mediadecode::TarsoundEntries recording_tarsound_entries();
tvx::mediadecode::Rt24Entries recording_rt24_entries();
// Frames of 8 bytes, 16 when bit 7 of the 8th byte is set; a second layer that claims a third
// answers the invalid-layers status, as the decoder's frame search does.
tvx::mediadecode::ScEntries recording_sc_entries();

// The samples a counted output holds: one value per frame in order of the frames' samples, read
// from little-endian 16-bit PCM (the data of a wave file with the 46-byte header, as long as its
// data length field says).
std::vector<int16_t> pcm_values(const Bytes& wave_file);

}  // namespace tvxtest
