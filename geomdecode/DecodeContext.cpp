// The geometry decoder's shared decode state and its counted allocation path.
#include "geomdecode/DecodeContext.h"

#include "geomdecode/VCBitStream.h"

#include <cstdio>
#include <cstdlib>

namespace tvx::geomdecode {

namespace {
// Accounts for memory per thread and records how a decode failed. An allocation is admitted and
// counted before `malloc` runs, and its release must pass the same byte count for `live` to
// balance. The context keeps its own result apart from these counters.
thread_local AllocationHook g_hook;
}

AllocationHook& allocation_hook() { return g_hook; }

void reset_allocation_hook(int64_t fail_after) { g_hook = AllocationHook{fail_after, 0, 0, 0, 0}; }

bool admit_allocation(size_t bytes) noexcept {
    // The countdown stays at 0, so once armed with 2 it admits two requests and refuses every
    // later one until a reset.
    if (g_hook.fail_after == 0) return false;
    if (g_hook.fail_after > 0) --g_hook.fail_after;
    ++g_hook.allocations;
    g_hook.bytes += bytes;
    g_hook.live += bytes;
    if (g_hook.live > g_hook.peak) g_hook.peak = g_hook.live;
    return true;
}

void* try_allocate(size_t bytes) noexcept {
    if (!admit_allocation(bytes)) return nullptr;
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) {
        // Takes back what admission counted; `peak` and the countdown keep their new values.
        --g_hook.allocations;
        g_hook.bytes -= bytes;
        g_hook.live -= bytes;
    }
    return p;
}

void release_allocation(void* p, size_t bytes) noexcept {
    if (!p) return;
    std::free(p);
    // A reset between taking and freeing leaves less counted than is freed.
    g_hook.live -= bytes < g_hook.live ? bytes : g_hook.live;
}

bool DecodeContext::fail_stream() {
    // The first failure wins, so a later one cannot replace its result.
    if (result_ == 0) result_ = kResultBadStream;
    return false;
}

bool DecodeContext::fail_memory(bool chunkGrowth) {
    if (result_ == 0) {
        if (chunkGrowth) std::fputs("Error! realloc failed.\n", stderr);
        std::fputs("Not enough memory. \n", stderr);
        result_ = kResultNoMemory;
    }
    return false;
}

}  // namespace tvx::geomdecode
