// The audio output the sound child writes to, as a small table of calls chosen before the fork:
// the child inherits the choice, so nothing passes between the processes. The production table is
// the OSS device "/dev/dsp"; a file stand-in writes the bytes to a chosen path instead.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace tvx::platform {

// The device requests the child makes, in the order it makes them.
enum class SoundRequest : int32_t {
    kGetBlockSize = 1,  // value out: the device's block size in bytes
    kSetFormat = 2,     // value: bits per sample (8 unsigned, 16 signed little-endian)
    kStereo = 3,        // value: channels − 1
    kSpeed = 4,         // value: samples per second
    kSync = 5,          // value: 0
};

// Every call must be async-signal-safe: the child runs them after a fork from a process that may
// have threads, so they may not allocate, lock or use stdio.
struct SoundDevice {
    // Opens the output for writing: a descriptor, or -1 with errno set.
    int (*open)(const SoundDevice& device);
    // One request; the value is read and may be written back. 0, or -1 with errno set.
    int (*request)(const SoundDevice& device, int fd, SoundRequest request, int* value);
    // As write(2).
    ssize_t (*write)(const SoundDevice& device, int fd, const void* bytes, size_t count);
    void (*close)(const SoundDevice& device, int fd);
    // The name the child's open failure names ("/dev/dsp").
    const char* name;
    // Whatever the table's calls need; the production table needs nothing.
    void* context;
};

// The table the next play forks with.
const SoundDevice& sound_backend();
// Test-only: plays fork with this table from now on (none restores the production table).
// Nothing a world file, an embed parameter or the environment holds can reach it.
void set_sound_backend(const SoundDevice* device);

// The OSS device, with the request numbers and format values of <linux/soundcard.h>.
const SoundDevice& oss_sound_device();

// A stand-in that writes every byte the child would play to a path chosen before the fork (a
// regular file, opened for appending, or a FIFO) and answers the requests with fixed values.
struct FileSoundDeviceState {
    char path[4096] = {};
    int32_t block_size = 4096;
};
// The table over the state, which must outlive every play that forks with it.
SoundDevice file_sound_device(FileSoundDeviceState* state);

}  // namespace tvx::platform
