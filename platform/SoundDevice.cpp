// The audio output tables: the OSS device and the file stand-in, and the choice between them.
#include "platform/SoundDevice.h"

#include <fcntl.h>
#include <linux/soundcard.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace tvx::platform {

namespace {

int oss_open(const SoundDevice& device) { return ::open(device.name, O_WRONLY | O_CLOEXEC); }

int oss_request(const SoundDevice&, int fd, SoundRequest request, int* value) {
    switch (request) {
    case SoundRequest::kGetBlockSize:
        return ::ioctl(fd, SNDCTL_DSP_GETBLKSIZE, value);
    case SoundRequest::kSetFormat: {
        // The stored bits per sample name the format: 8 is unsigned bytes, 16 signed
        // little-endian words; any other value goes to the device as it stands.
        int format = *value == 8 ? AFMT_U8 : *value == 16 ? AFMT_S16_LE : *value;
        const int r = ::ioctl(fd, SNDCTL_DSP_SETFMT, &format);
        *value = format;
        return r;
    }
    case SoundRequest::kStereo:
        return ::ioctl(fd, SNDCTL_DSP_STEREO, value);
    case SoundRequest::kSpeed:
        return ::ioctl(fd, SNDCTL_DSP_SPEED, value);
    case SoundRequest::kSync:
        return ::ioctl(fd, SNDCTL_DSP_SYNC, nullptr);
    }
    errno = EINVAL;
    return -1;
}

ssize_t plain_write(const SoundDevice&, int fd, const void* bytes, size_t count) { return ::write(fd, bytes, count); }

void plain_close(const SoundDevice&, int fd) { ::close(fd); }

const SoundDevice kOss = {oss_open, oss_request, plain_write, plain_close, "/dev/dsp", nullptr};

const SoundDevice* g_backend = &kOss;

int file_open(const SoundDevice& device) {
    const auto* state = static_cast<const FileSoundDeviceState*>(device.context);
    // A FIFO opens for writing only once its reader is there; a regular file collects every play.
    return ::open(state->path, O_WRONLY | O_APPEND | O_CLOEXEC);
}

int file_request(const SoundDevice& device, int, SoundRequest request, int* value) {
    const auto* state = static_cast<const FileSoundDeviceState*>(device.context);
    if (request == SoundRequest::kGetBlockSize) *value = state->block_size;
    return 0;
}

}  // namespace

const SoundDevice& sound_backend() { return *g_backend; }

void set_sound_backend(const SoundDevice* device) { g_backend = device ? device : &kOss; }

const SoundDevice& oss_sound_device() { return kOss; }

SoundDevice file_sound_device(FileSoundDeviceState* state) {
    return SoundDevice{file_open, file_request, plain_write, plain_close, state ? state->path : "", state};
}

}  // namespace tvx::platform
