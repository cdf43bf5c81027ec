// The sound child's streaming loop.
#include "media/SoundChild.h"

#include "mediadecode/WaveFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tvx::media {

namespace {

using platform::SoundRequest;

// Once the parent exits, the child is handed to another process and getppid stops answering the
// stored id; a stored 0 skips the check.
bool parent_alive(const SoundChildJob& job) { return job.parent == 0 || ::getppid() == job.parent; }

// Appends text to a fixed line buffer, cutting what does not fit.
size_t append(char* line, size_t at, size_t cap, const char* text) {
    while (text && *text && at < cap) line[at++] = *text++;
    return at;
}

// A request whose failure is reported and then passed over.
void configure(const SoundChildJob& job, int fd, SoundRequest request, int value, const char* label) {
    int v = value;
    const int r = job.device->request(*job.device, fd, request, &v);
    if (r != 0) report_error(job.error_fd, label, errno);
}

// Reads up to n bytes, retrying a read that a signal cut short.
ssize_t read_some(int fd, void* into, size_t n) {
    for (;;) {
        const ssize_t r = ::read(fd, into, n);
        if (r >= 0 || errno != EINTR) return r;
    }
}

}  // namespace

void report_error(int fd, const char* label, int error) {
    char line[256];
    // One byte is held back, so a label or text cut at 255 characters still leaves room for the
    // newline.
    const size_t cap = sizeof line - 1;
    size_t n = append(line, 0, cap, label);
    n = append(line, n, cap, ": ");
    const char* text = strerrordesc_np(error);
    n = append(line, n, cap, text ? text : "Unknown error");
    line[n++] = '\n';
    [[maybe_unused]] const ssize_t ignored = ::write(fd, line, n);
}

SoundStreamResult stream_wave_once(const SoundChildJob& job) {
    SoundStreamResult result;
    if (!job.device || !job.path || !job.buffer || job.buffer_size == 0) return result;
    const platform::SoundDevice& dev = *job.device;
    const int out = dev.open(dev);
    if (out < 0) {
        report_error(job.error_fd, dev.name, errno);
        result.device_failed = true;
        return result;
    }
    const int in = ::open(job.path, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        // Reported before the device is closed, because closing may overwrite errno.
        report_error(job.error_fd, "sound 2", errno);
        dev.close(dev, out);
        return result;
    }
    int block = 0;
    // A failed seek, a refused block size request or a size of 0 or less skips the streaming;
    // written then stays 0, which also ends the loop in run_wave_child.
    if (::lseek(in, RIFFFileHeader::kSize, SEEK_SET) == off_t(RIFFFileHeader::kSize) &&
        dev.request(dev, out, SoundRequest::kGetBlockSize, &block) == 0 && block > 0) {
        configure(job, out, SoundRequest::kSetFormat, job.bitspersample, "ioctl 1");
        // The stereo request takes a flag, not a count: 1 channel gives 0 and 2 channels give 1.
        configure(job, out, SoundRequest::kStereo, job.channels - 1, "ioctl 2");
        configure(job, out, SoundRequest::kSpeed, int(job.samplespersec), "ioctl 3");
        int sync = 0;
        if (dev.request(dev, out, SoundRequest::kSync, &sync) != 0) report_error(job.error_fd, "ioctl 4", errno);
        const size_t piece = size_t(block) < job.buffer_size ? size_t(block) : job.buffer_size;
        uint64_t left = job.datasize;
        // With datasize 10000 and a piece of 4096, full reads give writes of 4096, 4096 and 1808
        // bytes, and left reaches 0.
        while (left > 0) {
            if (!parent_alive(job)) {
                result.parent_gone = true;
                break;
            }
            const ssize_t got = read_some(in, job.buffer, piece);
            // An end of file or a read error ends the pass early, so a file shorter than its
            // stated data size cannot hang the loop.
            if (got <= 0) break;
            // Each block is cut to the data still to go: bytes after the data (the padding) are
            // never played.
            const size_t want = uint64_t(got) < left ? size_t(got) : size_t(left);
            const ssize_t put = dev.write(dev, out, job.buffer, want);
            // A short write ends the pass too, and its bytes are not counted: written grows by
            // whole accepted blocks only.
            if (put < 0 || size_t(put) != want) break;
            result.written += want;
            left -= want;
        }
    }
    ::close(in);
    dev.close(dev, out);
    return result;
}

void run_wave_child(const SoundChildJob& job) {
    for (;;) {
        const SoundStreamResult pass = stream_wave_once(job);
        // A vanished parent must not return here, since its message is still to be written below.
        // Otherwise a pass that wrote nothing ends the work even when looping.
        if (!pass.parent_gone && (!job.loop || pass.device_failed || pass.written == 0)) return;
        // The second check catches a parent that died after the last block of a pass, before the
        // file is opened again.
        if (pass.parent_gone || !parent_alive(job)) {
            static const char kLine[] = "parent dead?\n";
            [[maybe_unused]] const ssize_t ignored = ::write(job.error_fd, kLine, sizeof kLine - 1);
            return;
        }
    }
}

}  // namespace tvx::media
