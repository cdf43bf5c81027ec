// The state every stage of the geometry decoder shares: the result of the decode, its failure
// diagnostics, and the one allocation path through which all of its memory is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace tvx::geomdecode {

// Every allocation of the decoder passes here, so that a test can make the n-th one fail and
// count what a hostile stream makes the decoder take.
struct AllocationHook {
    int64_t fail_after = -1;  // allocations still allowed before one fails; -1 never fails
    uint64_t allocations = 0;
    uint64_t bytes = 0;  // total bytes handed out since the last reset
    // Bytes held now and at most since the last reset. Arrays handed out to the caller (the face
    // sets' nodes and lists) are counted as held from then on.
    uint64_t live = 0;
    uint64_t peak = 0;
};
AllocationHook& allocation_hook();
// Resets the counters and arms (or, with -1, disarms) the failure.
void reset_allocation_hook(int64_t fail_after = -1);

// Null when memory (or the hook) refuses.
void* try_allocate(size_t bytes) noexcept;
// Asks the hook for an allocation the caller makes itself (the face-set objects and arrays,
// which their owners free with delete): false when the hook refuses it.
bool admit_allocation(size_t bytes) noexcept;
// Frees what try_allocate gave for `bytes`.
void release_allocation(void* p, size_t bytes) noexcept;

// Allocator of the decoder's owning containers: a refusal surfaces as std::bad_alloc, which the
// decode's guard turns into result 5.
template <class T>
struct HookAllocator {
    using value_type = T;
    HookAllocator() = default;
    template <class U>
    HookAllocator(const HookAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        void* p = try_allocate(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept { release_allocation(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const HookAllocator<U>&) const noexcept {
        return true;
    }
};
template <class T>
using GeomVector = std::vector<T, HookAllocator<T>>;

// Thrown inside a decode when a chunk cannot grow, so that its own diagnostic goes out first.
struct ChunkGrowthFailure : std::bad_alloc {};

// One decode call: its result and its diagnostics. Stages answer false once the context holds a
// failure, and the caller abandons the decode.
class DecodeContext {
public:
    int32_t result() const { return result_; }
    bool failed() const { return result_ != 0; }
    // A stream that cannot be decoded: result 4.
    bool fail_stream();
    // Memory exhausted: "Not enough memory. \n" on standard error and result 5; a chunk that
    // could not grow says "Error! realloc failed.\n" first.
    bool fail_memory(bool chunkGrowth = false);

    // Runs one stage, turning an allocation failure inside it into result 5. Answers whether the
    // decode may go on.
    template <class F>
    bool guarded(F&& stage) {
        if (failed()) return false;
        try {
            if (!stage()) {
                if (!failed()) fail_stream();
                return false;
            }
        } catch (const ChunkGrowthFailure&) {
            return fail_memory(true);
        } catch (const std::bad_alloc&) {
            return fail_memory();
        }
        return !failed();
    }

    // The progress hook: the name of the stage now running. Only recorded, per decode.
    void progress(const char* stage) { stage_ = stage; }
    const char* stage() const { return stage_; }

private:
    int32_t result_ = 0;
    const char* stage_ = "";
};

}  // namespace tvx::geomdecode
