// Test-only count of heap allocations: a program that uses AllocationCounter gets this file's
// replacement of the global operator new, which counts the allocations of the current thread
// while a counter is open, and the largest of them.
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
};

}  // namespace tvxtest
