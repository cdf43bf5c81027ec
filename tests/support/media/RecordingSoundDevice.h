// Test-only audio output for the forked sound child, built on the file stand-in: the bytes go to
// a file or FIFO, and every request is appended to a request log as one fixed-size record with a
// single write(2), so the parent reads what its child asked. It answers a configured block size,
// can refuse one request with EINVAL and can pause after every block so that a test can stop a
// play half-way. Everything the child runs here is async-signal-safe.
#pragma once

#include "platform/SoundDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tvxtest {

struct DeviceRequestRecord {
    int32_t request = 0;
    int32_t value_in = 0;
    int32_t value_out = 0;
    int32_t result = 0;
};

class RecordingSoundDevice {
public:
    // Bytes go to `output`, which must exist (a regular file or a FIFO); requests to `log`.
    RecordingSoundDevice(const std::string& output, const std::string& log);
    // Puts the production table back when this one is installed.
    ~RecordingSoundDevice();
    RecordingSoundDevice(const RecordingSoundDevice&) = delete;
    RecordingSoundDevice& operator=(const RecordingSoundDevice&) = delete;

    // Plays fork with this device from now on.
    void install();
    void set_block_size(int32_t size) { state_.block_size = size; }
    void refuse(tvx::platform::SoundRequest request) { refused_ = int32_t(request); }
    void set_pause_us(uint32_t us) { pause_us_ = us; }

    std::vector<DeviceRequestRecord> requests() const;
    const tvx::platform::SoundDevice& table() const { return table_; }

private:
    static int open_(const tvx::platform::SoundDevice& d);
    static int request_(const tvx::platform::SoundDevice& d, int fd, tvx::platform::SoundRequest r, int* value);
    static ssize_t write_(const tvx::platform::SoundDevice& d, int fd, const void* p, size_t n);
    static void close_(const tvx::platform::SoundDevice& d, int fd);

    tvx::platform::FileSoundDeviceState state_;
    tvx::platform::SoundDevice base_;
    tvx::platform::SoundDevice table_;
    char log_[4096] = {};
    int32_t refused_ = 0;
    uint32_t pause_us_ = 0;
    bool installed_ = false;
};

}  // namespace tvxtest
