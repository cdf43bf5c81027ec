// Test-only count of heap allocations: a program that uses AllocationCounter gets this file's
// replacement of the global operator new and delete, which count the allocations and releases of
// the current thread while a counter is open, and the largest allocation.
#pragma once

#include <cstdint>

namespace tvxtest {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;
    // Allocations on this thread since the counter was opened.
    uint64_t count() const;
    // The largest of them in bytes (0 when there was none).
    uint64_t largest() const;
    // Releases (of anything but null) on this thread since the counter was opened: equal to
    // count() when everything made while the counter was open has gone again.
    uint64_t releases() const;
};

}  // namespace tvxtest
