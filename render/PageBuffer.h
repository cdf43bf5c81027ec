// A zeroed heap array for the render frame and its depth and supersample buffers, sized once and
// then reused like a GrowBuffer. Buffers of a few megabytes are laid on 2 MB boundaries and the
// system is asked to back them with large pages: a triangle's rows lie a page or more apart, so
// with small pages every row of every span is another address translation, and how often those
// miss depended on where a run's pages happened to fall.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tvx::render {

template <class T>
class PageBuffer {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

public:
    // Room for at least n elements, all zero; grows (contents not kept) only when n exceeds the
    // capacity.
    T* reserve(int64_t n) {
        if (n > capacity_) {
            constexpr size_t kLargePage = size_t(1) << 21;
            const size_t bytes = size_t(n) * sizeof(T);
            const bool large = bytes >= kLargePage / 2;
            const size_t align = large ? kLargePage : 64;
            const size_t rounded = (bytes + align - 1) & ~(align - 1);
            void* p = std::aligned_alloc(align, rounded);
            if (p == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
            if (large) madvise(p, rounded, MADV_HUGEPAGE);  // a hint: small pages if refused
#endif
            std::memset(p, 0, rounded);
            data_.reset(static_cast<T*>(p));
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
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T[], Free> data_;
    int64_t capacity_ = 0;
};

}  // namespace tvx::render
