// Test-only allocation counting through a replaced global operator new and delete. The
// replacement is linked only into programs that use AllocationCounter (it lives in the same
// object file).
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool g_counting = false;
thread_local uint64_t g_allocations = 0;
thread_local uint64_t g_largest = 0;
thread_local uint64_t g_releases = 0;

void* counted_malloc(std::size_t n) {
    if (g_counting) {
        ++g_allocations;
        if (n > g_largest) g_largest = n;
    }
    return std::malloc(n == 0 ? 1 : n);
}

void counted_free(void* p) {
    if (g_counting && p) ++g_releases;
    std::free(p);
}

}  // namespace

namespace tvxtest {

AllocationCounter::AllocationCounter() {
    g_allocations = 0;
    g_largest = 0;
    g_releases = 0;
    g_counting = true;
}

AllocationCounter::~AllocationCounter() { g_counting = false; }

uint64_t AllocationCounter::count() const { return g_allocations; }

uint64_t AllocationCounter::largest() const { return g_largest; }

uint64_t AllocationCounter::releases() const { return g_releases; }

}  // namespace tvxtest

// Every plain and nothrow form is replaced, so that memory always goes back to the allocator that
// handed it out; the compiler cannot see that these deletes pair with the news, hence the pragma.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    if (void* p = counted_malloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = counted_malloc(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_malloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_malloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { counted_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { counted_free(p); }
#pragma GCC diagnostic pop
