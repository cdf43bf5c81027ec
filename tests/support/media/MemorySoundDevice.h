// Test-only audio output that lives in the same process: it keeps the bytes written and the
// requests made, answers a chosen block size and can refuse one request or the open. It serves
// the in-process runs of the sound child's streaming loop (tests and fuzzing).
#pragma once

#include "platform/SoundDevice.h"

#include <cerrno>
#include <cstdint>
#include <vector>

namespace tvxtest {

class MemorySoundDevice {
public:
    struct Request {
        tvx::platform::SoundRequest request;
        int value_in;
        int value_out;
        bool operator==(const Request&) const = default;
    };

    MemorySoundDevice() {
        table_ = tvx::platform::SoundDevice{open_, request_, write_, close_, "/dev/dsp", this};
    }
    MemorySoundDevice(const MemorySoundDevice&) = delete;
    MemorySoundDevice& operator=(const MemorySoundDevice&) = delete;

    const tvx::platform::SoundDevice* table() const { return &table_; }

    int block_size = 4096;
    // The request answered -1 with EINVAL (none when 0).
    tvx::platform::SoundRequest refused = tvx::platform::SoundRequest(0);
    // The open fails with this error (none when 0).
    int open_error = 0;
    // Whether written bytes are kept (fuzzing only counts them).
    bool keep = true;

    std::vector<uint8_t> bytes;
    std::vector<Request> requests;
    std::vector<long> writes;  // the count asked of every write
    int opens = 0;
    int closes = 0;

private:
    static MemorySoundDevice& self(const tvx::platform::SoundDevice& d) {
        return *static_cast<MemorySoundDevice*>(d.context);
    }
    static int open_(const tvx::platform::SoundDevice& d) {
        MemorySoundDevice& m = self(d);
        if (m.open_error != 0) {
            errno = m.open_error;
            return -1;
        }
        ++m.opens;
        return 1000;
    }
    static int request_(const tvx::platform::SoundDevice& d, int, tvx::platform::SoundRequest r, int* value) {
        MemorySoundDevice& m = self(d);
        const int in = *value;
        if (r == m.refused) {
            m.requests.push_back({r, in, *value});
            errno = EINVAL;
            return -1;
        }
        if (r == tvx::platform::SoundRequest::kGetBlockSize) *value = m.block_size;
        m.requests.push_back({r, in, *value});
        return 0;
    }
    static ssize_t write_(const tvx::platform::SoundDevice& d, int, const void* p, size_t n) {
        MemorySoundDevice& m = self(d);
        m.writes.push_back(long(n));
        if (m.keep) m.bytes.insert(m.bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return ssize_t(n);
    }
    static void close_(const tvx::platform::SoundDevice& d, int) { ++self(d).closes; }

    tvx::platform::SoundDevice table_;
};

}  // namespace tvxtest
