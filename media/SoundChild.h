// What the sound child does after the fork: stream a wave file's data to the audio device, again
// and again while the sound loops and the viewer lives. Everything here is async-signal-safe: it
// allocates nothing, takes no lock and uses no stdio, so that it may run in the child of a
// process with threads. It runs in process too (tests and fuzzing), over any device table.
#pragma once

#include "platform/SoundDevice.h"

#include <sys/types.h>

#include <cstdint>

namespace tvx::media {

// Everything the child needs, prepared by the parent before the fork.
struct SoundChildJob {
    const platform::SoundDevice* device = nullptr;
    const char* path = nullptr;
    // From the file's header (the data size already capped).
    int16_t channels = 0;
    int16_t bitspersample = 0;
    uint32_t samplespersec = 0;
    uint32_t datasize = 0;
    // The block buffer; a device block larger than it is read and written in pieces of its size.
    uint8_t* buffer = nullptr;
    uint32_t buffer_size = 0;
    // The loop setting as it stood at the fork.
    bool loop = false;
    // The process id of the parent at the fork: the parent is alive while getppid() answers it.
    // 0 leaves the parent unchecked (in-process runs).
    pid_t parent = 0;
    // Where the child's error lines go.
    int error_fd = 2;
};

// How one pass over the file ended.
struct SoundStreamResult {
    uint64_t written = 0;       // data bytes the device took
    bool device_failed = false;  // the device could not be opened
    bool parent_gone = false;
};

// One pass: opens the device and the file, skips the 46-byte header, configures the device and
// writes the data, each block cut to the data size still to go, stopping at the data size.
SoundStreamResult stream_wave_once(const SoundChildJob& job);

// The wave child's whole work: one pass, then more while looping, the parent lives, the device
// opened and the pass before wrote something (a loop over nothing would spin for ever). Writes
// "parent dead?\n" when the parent's end stopped the loop.
void run_wave_child(const SoundChildJob& job);

// Writes "label: <error text>\n" for the error number with one write(2).
void report_error(int fd, const char* label, int error);

}  // namespace tvx::media
