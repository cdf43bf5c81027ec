// Test-only recording audio output for the forked sound child.
#include "support/media/RecordingSoundDevice.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace tvxtest {

namespace {

// Passes sound device calls on to a file-backed device and appends a record of each request to a
// log file. The log is a file because the requests are made in a forked child, whose memory the
// test cannot see; requests() reads it back. The tables hold pointers into the object, so it must
// stay at its address while installed. Paths longer than 4095 bytes are cut.
void copy_path(char (&to)[4096], const std::string& from) {
    const size_t n = std::min(from.size(), sizeof to - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

}  // namespace

RecordingSoundDevice::RecordingSoundDevice(const std::string& output, const std::string& log) {
    copy_path(state_.path, output);
    copy_path(log_, log);
    base_ = tvx::platform::file_sound_device(&state_);
    table_ = tvx::platform::SoundDevice{open_, request_, write_, close_, "/dev/dsp", this};
}

RecordingSoundDevice::~RecordingSoundDevice() {
    if (installed_) tvx::platform::set_sound_backend(nullptr);
}

void RecordingSoundDevice::install() {
    tvx::platform::set_sound_backend(&table_);
    installed_ = true;
}

int RecordingSoundDevice::open_(const tvx::platform::SoundDevice& d) {
    const auto* self = static_cast<const RecordingSoundDevice*>(d.context);
    return self->base_.open(self->base_);
}

int RecordingSoundDevice::request_(const tvx::platform::SoundDevice& d, int fd, tvx::platform::SoundRequest r,
                                   int* value) {
    const auto* self = static_cast<const RecordingSoundDevice*>(d.context);
    DeviceRequestRecord record;
    record.request = int32_t(r);
    record.value_in = *value;
    int result = 0;
    // A refused request never reaches the file device, but it is still logged, with its value
    // unchanged.
    if (int32_t(r) == self->refused_) {
        result = -1;
    } else {
        result = self->base_.request(self->base_, fd, r, value);
    }
    record.value_out = *value;
    record.result = result;
    // Opened anew for each record, in append mode, so a record lands at the end whichever process
    // writes it. If the open fails, the record is dropped and the request's answer stands.
    const int log = ::open(self->log_, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log >= 0) {
        [[maybe_unused]] const ssize_t ignored = ::write(log, &record, sizeof record);
        ::close(log);
    }
    // Set last, because the log calls above may change errno; a failure of the file device is
    // reported as EINVAL too.
    if (result != 0) errno = EINVAL;
    return result;
}

ssize_t RecordingSoundDevice::write_(const tvx::platform::SoundDevice& d, int fd, const void* p, size_t n) {
    const auto* self = static_cast<const RecordingSoundDevice*>(d.context);
    const ssize_t put = self->base_.write(self->base_, fd, p, n);
    if (self->pause_us_ > 0) {
        // A pause of 1,500,000 microseconds becomes 1 second and 500,000,000 nanoseconds.
        timespec ts{time_t(self->pause_us_ / 1000000), long(self->pause_us_ % 1000000) * 1000};
        // An interrupted sleep leaves the remaining time in ts, so the loop sleeps just the rest.
        while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
        }
    }
    return put;
}

void RecordingSoundDevice::close_(const tvx::platform::SoundDevice& d, int fd) {
    const auto* self = static_cast<const RecordingSoundDevice*>(d.context);
    self->base_.close(self->base_, fd);
}

std::vector<DeviceRequestRecord> RecordingSoundDevice::requests() const {
    std::ifstream in(log_, std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The division drops an incomplete record at the end; a missing log gives an empty list.
    std::vector<DeviceRequestRecord> out(raw.size() / sizeof(DeviceRequestRecord));
    if (!out.empty()) std::memcpy(out.data(), raw.data(), out.size() * sizeof(DeviceRequestRecord));
    return out;
}

}  // namespace tvxtest
