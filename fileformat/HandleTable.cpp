// The checked handle table.
#include "fileformat/HandleTable.h"

#include <algorithm>
#include <new>

namespace tvx {

// Turns pointers into 32-bit handles and checks each handle when it comes back. Issuing takes a
// freed or new slot and packs its index with its generation; finding and releasing both go through
// slot_of, which accepts a handle only while its slot is in use and the generations match.
// Releasing advances the generation, so older copies stop matching. One mutex guards the slots,
// the free queue and the live count; slot_of takes no lock itself, so its callers must hold it.
HandleTable::HandleTable(uint32_t capacity) : capacity_(std::min(capacity, tvx::limits::kMaxHandleSlots)) {}

HandleTable::Handle HandleTable::issue(void* value, uint16_t kind, const void* owner) noexcept {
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
    // Slot 5 in generation 1 gives 1 << 20 | 5, or 0x100005. The generation is at least 1, so no
    // issued handle equals the 0 that reports failure.
    return Handle(slot.generation) << kGenerationShift | index;
}

const HandleTable::Slot* HandleTable::slot_of(Handle handle) const noexcept {
    const uint32_t index = handle & kIndexMask;
    const uint32_t generation = handle >> kGenerationShift;
    if (generation == 0 || index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    if (!slot.used || slot.generation != generation) return nullptr;
    return &slot;
}

bool HandleTable::release(Handle handle) noexcept {
    const std::lock_guard<std::mutex> guard(lock_);
    if (!slot_of(handle)) return false;
    const uint32_t index = handle & kIndexMask;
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
    return true;
}

bool HandleTable::find(Handle handle, Entry& out) const noexcept {
    const std::lock_guard<std::mutex> guard(lock_);
    const Slot* slot = slot_of(handle);
    if (!slot) return false;
    out = slot->entry;
    return true;
}

// Leaves locking to find: the mutex is not recursive, so holding it here as well would deadlock.
void* HandleTable::lookup(Handle handle, uint16_t kind) const noexcept {
    Entry entry;
    if (!find(handle, entry) || entry.kind != kind) return nullptr;
    return entry.value;
}

uint32_t HandleTable::live() const noexcept {
    const std::lock_guard<std::mutex> guard(lock_);
    return live_;
}

}  // namespace tvx
