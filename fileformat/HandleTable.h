// A table of 32-bit handles for objects that code outside the viewer may name (Java code, the
// Java runtime layer): a handle is checked against its slot before it is trusted, so a stale or
// made-up value never reaches an object.
#pragma once

#include "fileformat/Limits.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace tvx {

// A handle is a 20-bit slot index and a 12-bit generation (high bits). Generations run from 1 to
// 4095, so 0 and 1 are never issued, and a freed slot is reused oldest first: a stale handle is
// refused until its slot has been reused 4095 times. Safe from any thread.
class HandleTable {
public:
    using Handle = uint32_t;

    struct Entry {
        void* value = nullptr;
        uint16_t kind = 0;
        const void* owner = nullptr;
    };

    // `capacity` slots at most (clamped to what a handle can index).
    explicit HandleTable(uint32_t capacity = tvx::limits::kMaxHandleSlots);
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    // A handle for the entry, or 0 when the table is full (or the allocation of a slot fails).
    Handle issue(void* value, uint16_t kind, const void* owner) noexcept;
    // Frees the handle's slot; false for a handle that is not live.
    bool release(Handle handle) noexcept;
    // The live entry of a handle; false for 0, stale and unknown handles.
    bool find(Handle handle, Entry& out) const noexcept;
    // The value of a live handle of that kind; null otherwise.
    void* lookup(Handle handle, uint16_t kind) const noexcept;
    uint32_t live() const noexcept;

    static constexpr uint32_t kIndexMask = tvx::limits::kMaxHandleSlots - 1;
    static constexpr uint32_t kGenerationShift = tvx::limits::kHandleSlotBits;
    static constexpr uint32_t kMaxGeneration = (1u << (32 - kGenerationShift)) - 1;

private:
    struct Slot {
        Entry entry;
        uint16_t generation = 1;  // the generation its next or current handle carries
        bool used = false;
    };
    const Slot* slot_of(Handle handle) const noexcept;

    mutable std::mutex lock_;
    uint32_t capacity_;
    std::vector<Slot> slots_;
    std::deque<uint32_t> free_;  // freed slot indices, oldest first
    uint32_t live_ = 0;
};

}  // namespace tvx
