// A table of 32-bit handles for objects that code outside the viewer may name (Java code, the
// Java runtime layer): a handle is checked against its slot before it is trusted, so a stale or
// made-up value never reaches an object.
#pragma once

#include "fileformat/Limits.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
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
    // Frees every handle whose entry has that owner; answers how many.
    uint32_t release_owned(const void* owner) noexcept;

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
    void free_slot(uint32_t index) noexcept;

    mutable std::mutex lock_;
    uint32_t capacity_;
    std::vector<Slot> slots_;
    std::deque<uint32_t> free_;  // freed slot indices, oldest first
    uint32_t live_ = 0;
};

// The handle an object was given in a process-wide table the first time it was handed out; 0
// until then, so objects never handed out cost one word. A copy starts without a handle. When the
// object goes, its handle is given back through the release function that the table's owner
// installed (none installed: nothing to give back), so no live handle ever names a dead object.
class HandleMember {
public:
    using Release = void (*)(uint32_t handle);

    HandleMember() = default;
    HandleMember(const HandleMember&) noexcept {}
    HandleMember& operator=(const HandleMember&) noexcept { return *this; }
    ~HandleMember() { release(); }

    uint32_t get() const noexcept { return value_.load(std::memory_order_acquire); }
    void set(uint32_t handle) noexcept { value_.store(handle, std::memory_order_release); }
    // Gives the handle back now (the object stays, without a handle).
    void release() noexcept {
        const uint32_t h = value_.exchange(0, std::memory_order_acq_rel);
        if (!h) return;
        if (const Release r = release_function().load(std::memory_order_acquire)) r(h);
    }

    static std::atomic<Release>& release_function() noexcept {
        static std::atomic<Release> function{nullptr};
        return function;
    }

private:
    std::atomic<uint32_t> value_{0};
};

// ---- definitions (inline: the runtime layer uses the table without the engine) ----
inline HandleTable::HandleTable(uint32_t capacity) : capacity_(std::min(capacity, tvx::limits::kMaxHandleSlots)) {}

inline HandleTable::Handle HandleTable::issue(void* value, uint16_t kind, const void* owner) noexcept {
    const std::lock_guard<std::mutex> guard(lock_);
    uint32_t index;
    try {
        if (!free_.empty()) {
            index = free_.front();
            free_.pop_front();
        } else {
            if (slots_.size() >= capacity_) return 0;
            slots_.emplace_back();
            index = uint32_t(slots_.size() - 1);
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    Slot& slot = slots_[index];
    slot.entry = Entry{value, kind, owner};
    slot.used = true;
    ++live_;
    return Handle(slot.generation) << kGenerationShift | index;
}

inline const HandleTable::Slot* HandleTable::slot_of(Handle handle) const noexcept {
    const uint32_t index = handle & kIndexMask;
    const uint32_t generation = handle >> kGenerationShift;
    if (generation == 0 || index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    if (!slot.used || slot.generation != generation) return nullptr;
    return &slot;
}

inline bool HandleTable::release(Handle handle) noexcept {
    const std::lock_guard<std::mutex> guard(lock_);
    if (!slot_of(handle)) return false;
    free_slot(handle & kIndexMask);
    return true;
}

inline void HandleTable::free_slot(uint32_t index) noexcept {
    Slot& slot = slots_[index];
    slot.used = false;
    slot.entry = Entry{};
    slot.generation = uint16_t(slot.generation == kMaxGeneration ? 1 : slot.generation + 1);
    --live_;
    try {
        free_.push_back(index);
    } catch (const std::bad_alloc&) {
        // The slot is lost for reuse, never handed out twice.
    }
}

inline uint32_t HandleTable::release_owned(const void* owner) noexcept {
    const std::lock_guard<std::mutex> guard(lock_);
    uint32_t freed = 0;
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        if (!slots_[i].used || slots_[i].entry.owner != owner) continue;
        free_slot(i);
        ++freed;
    }
    return freed;
}

inline bool HandleTable::find(Handle handle, Entry& out) const noexcept {
    const std::lock_guard<std::mutex> guard(lock_);
    const Slot* slot = slot_of(handle);
    if (!slot) return false;
    out = slot->entry;
    return true;
}

inline void* HandleTable::lookup(Handle handle, uint16_t kind) const noexcept {
    Entry entry;
    if (!find(handle, entry) || entry.kind != kind) return nullptr;
    return entry.value;
}

inline uint32_t HandleTable::live() const noexcept {
    const std::lock_guard<std::mutex> guard(lock_);
    return live_;
}

}  // namespace tvx
