// Test-only reference model of a reading endpoint's history: the bytes of a source, the last
// `capacity` of them kept in a plain deque, and a count of them that the next read re-delivers.
// Written from the endpoint's rules alone, to be run beside the real one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace tvxtest {

class VoxHistoryModel {
public:
    explicit VoxHistoryModel(std::vector<uint8_t> source) : source_(std::move(source)) {}

    void setmemory(int32_t n) {
        capacity_ = std::clamp(n, 0, 40);
        while (int32_t(held_.size()) > capacity_) held_.pop_front();
        pending_ = std::min(pending_, int32_t(held_.size()));
    }
    void seek(int32_t offset) {
        if (offset < 0) pending_ = int32_t(std::min<int64_t>(-int64_t(offset), int64_t(held_.size())));
    }
    // The bytes placed; `ended` when the source ran out before the request was met (with a
    // history). Without a history the read takes what is there.
    std::vector<uint8_t> get(uint32_t length, bool* ended) {
        std::vector<uint8_t> out;
        *ended = false;
        while (out.size() < length && pending_ > 0) out.push_back(held_[held_.size() - size_t(pending_--)]);
        while (out.size() < length) {
            if (next_ >= source_.size()) {
                *ended = capacity_ > 0;
                break;
            }
            const uint8_t b = source_[next_++];
            if (capacity_ > 0) {
                if (int32_t(held_.size()) == capacity_) held_.pop_front();
                held_.push_back(b);
            }
            out.push_back(b);
        }
        return out;
    }
    int32_t capacity() const { return capacity_; }

private:
    std::vector<uint8_t> source_;
    size_t next_ = 0;
    std::deque<uint8_t> held_;
    int32_t capacity_ = 0;
    int32_t pending_ = 0;
};

}  // namespace tvxtest
