// A heap array that only ever grows: per-frame storage that is sized once and then reused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tvx::render {

template <class T>
class GrowBuffer {
public:
    // Room for at least n elements; grows (contents not kept) only when n exceeds the capacity.
    T* reserve(int64_t n) {
        if (n > capacity_) {
            data_ = std::make_unique<T[]>(size_t(n));
            capacity_ = n;
        }
        return data_.get();
    }
    T* data() const { return data_.get(); }
    int64_t capacity() const { return capacity_; }
    void release() {
        data_.reset();
        capacity_ = 0;
    }

private:
    std::unique_ptr<T[]> data_;
    int64_t capacity_ = 0;
};

}  // namespace tvx::render
