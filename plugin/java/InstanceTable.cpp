// The instance handles and the native gates: one lock for the table and every gate, held only
// for the count changes, never while a native runs.
#include "plugin/java/InstanceTable.h"

#include "fileformat/HandleTable.h"
#include "plugin/Limits.h"

#include <condition_variable>
#include <mutex>
#include <new>

namespace tvx::plugin::natives {
namespace {

// Maps each handle to a heap entry that holds the instance, the number of natives inside and the
// closed flag. A GatePass raises the count on entry and lowers it in leave(). Closing sets the
// flag first, so that no new native gets in, and then sleeps until the count is 0. Withdrawing
// drains in the same way before it deletes the entry, so the entry a pass points to outlives that
// pass.
constexpr uint16_t kInstanceKind = 1;

struct GateEntry {
    CUnixNSPluginInstance* instance = nullptr;
    int32_t inside = 0;
    bool closed = false;
};

struct Gates {
    std::mutex lock;
    std::condition_variable left;
    tvx::HandleTable table{tvx::plugin::kMaxInstanceHandles};
};

Gates& gates() {
    static Gates g;
    return g;
}

GateEntry* entry_of(Gates& g, uint32_t handle) {
    return static_cast<GateEntry*>(g.table.lookup(handle, kInstanceKind));
}

// Closes the entry's gate and waits, under `guard`, until every native inside has left.
void close_and_drain(Gates& g, std::unique_lock<std::mutex>& guard, GateEntry* e) {
    e->closed = true;
    // The wait gives up the lock while it sleeps, which lets natives take it in leave(). A thread
    // that is itself inside this gate would wait for itself forever.
    g.left.wait(guard, [e] { return e->inside == 0; });
}

}  // namespace

uint32_t IssueInstanceHandle(CUnixNSPluginInstance* instance) {
    if (!instance) return 0;
    auto* entry = new (std::nothrow) GateEntry{instance, 0, false};
    if (!entry) return 0;
    Gates& g = gates();
    const std::lock_guard<std::mutex> guard(g.lock);
    const uint32_t handle = g.table.issue(entry, kInstanceKind, nullptr);
    // The table did not take the entry, so nothing else would free it.
    if (!handle) delete entry;
    return handle;
}

void ForgetInstanceHandle(uint32_t handle) {
    Gates& g = gates();
    const std::lock_guard<std::mutex> guard(g.lock);
    // Only the pointer is cleared: the entry and its count stay, so natives already inside can
    // still leave and be waited for.
    if (GateEntry* e = entry_of(g, handle)) e->instance = nullptr;
}

void CloseInstanceGate(uint32_t handle) {
    Gates& g = gates();
    std::unique_lock<std::mutex> guard(g.lock);
    if (GateEntry* e = entry_of(g, handle)) close_and_drain(g, guard, e);
}

void OpenInstanceGate(uint32_t handle) {
    Gates& g = gates();
    const std::lock_guard<std::mutex> guard(g.lock);
    if (GateEntry* e = entry_of(g, handle)) e->closed = false;
}

void WithdrawInstanceHandle(uint32_t handle) {
    Gates& g = gates();
    std::unique_lock<std::mutex> guard(g.lock);
    GateEntry* e = entry_of(g, handle);
    if (!e) return;
    close_and_drain(g, guard, e);
    g.table.release(handle);
    delete e;
}

uint32_t LiveInstanceHandles() { return gates().table.live(); }

GatePass::GatePass(uint32_t handle) noexcept {
    if (handle == 0) return;
    Gates& g = gates();
    const std::lock_guard<std::mutex> guard(g.lock);
    GateEntry* e = entry_of(g, handle);
    // Tested before the closed flag, so a forgotten instance is not reported as merely closed.
    if (!e || !e->instance) return;
    if (e->closed) {
        gate_closed_ = true;
        return;
    }
    ++e->inside;
    entry_ = e;
    instance_ = e->instance;
}

void GatePass::leave() noexcept {
    // Makes a second call harmless, as when the destructor follows an explicit leave().
    if (!entry_) return;
    Gates& g = gates();
    {
        const std::lock_guard<std::mutex> guard(g.lock);
        auto* e = static_cast<GateEntry*>(entry_);
        // Only the last native out of a closed gate has someone to wake. All waiters are woken
        // because every gate shares this condition variable, and each then checks its own entry.
        if (--e->inside == 0 && e->closed) g.left.notify_all();
    }
    entry_ = nullptr;
    instance_ = nullptr;
}

}  // namespace tvx::plugin::natives
