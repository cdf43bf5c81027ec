// The process-wide handle counter.
#include "fileformat/Handles.h"

#include <atomic>

namespace {
// Java threads create properties while the GUI thread loads worlds, so the increment is atomic.
std::atomic<uint32_t> g_handle_counter{1};
}  // namespace

uint32_t createhandle() {
    for (;;) {
        const uint32_t h = g_handle_counter.fetch_add(1, std::memory_order_relaxed) + 1;
        if (h != 0) return h;  // 0 means "no handle yet"; skip it when the counter wraps
    }
}

void sethandlecounter(uint32_t value) {
    uint32_t current = g_handle_counter.load(std::memory_order_relaxed);
    while (current < value && !g_handle_counter.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
    }
}
