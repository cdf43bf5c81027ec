// The instance handles Java code names an instance by, and each instance's native gate. The
// browser's record of an instance neither fits in 32 bits nor outlives the instance, so Java gets
// a checked handle; and a native on a Java thread must never meet the GUI thread deleting what it
// uses, so each instance counts the natives inside it, and the GUI thread closes the gate and
// waits for them to leave before it deletes the player, the world or the instance.
#pragma once

#include <cstdint>

class CUnixNSPluginInstance;

namespace tvx::plugin::natives {

// A new handle for a live instance (never 0 or 1); 0 when the table is full, and every native of
// that instance then gives its default result.
uint32_t IssueInstanceHandle(CUnixNSPluginInstance* instance);
// The instance is forgotten after a failure: natives entering from now reach none. Natives inside
// finish; the instance's deletion waits for them (WithdrawInstanceHandle).
void ForgetInstanceHandle(uint32_t handle);
// Closes the gate and waits until no native is inside; natives are refused until it opens again.
// Never called by a thread that holds the instance's world bracket.
void CloseInstanceGate(uint32_t handle);
void OpenInstanceGate(uint32_t handle);
// Closes the gate, waits, and withdraws the handle for good. Nothing for 0 or an unknown handle.
void WithdrawInstanceHandle(uint32_t handle);
// Handles issued and not withdrawn.
uint32_t LiveInstanceHandles();

// The gate closed for a scope (a player replaced under it).
class ClosedGate {
public:
    explicit ClosedGate(uint32_t handle) : handle_(handle) { CloseInstanceGate(handle_); }
    ~ClosedGate() { OpenInstanceGate(handle_); }
    ClosedGate(const ClosedGate&) = delete;
    ClosedGate& operator=(const ClosedGate&) = delete;

private:
    uint32_t handle_;
};

// One native's stay at the gate: entered when made, left when destroyed or by leave().
class GatePass {
public:
    explicit GatePass(uint32_t handle) noexcept;
    ~GatePass() { leave(); }
    GatePass(const GatePass&) = delete;
    GatePass& operator=(const GatePass&) = delete;

    // The instance, none when refused (0, unknown, stale or withdrawn handle, the gate closed,
    // the instance forgotten) or after leave().
    CUnixNSPluginInstance* instance() const { return instance_; }
    // Refused only because the gate was closed: the instance lives on (its player is being
    // replaced or deleted).
    bool gate_closed() const { return gate_closed_; }
    void leave() noexcept;

private:
    void* entry_ = nullptr;
    CUnixNSPluginInstance* instance_ = nullptr;
    bool gate_closed_ = false;
};

}  // namespace tvx::plugin::natives
