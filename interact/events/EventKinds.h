// The event kinds: their numbers, and what each reader of a kind looks up in its row
// (interact/events/EventKinds.def): the name the engine offers, whether it is offered, and what the
// event's targets name.
#pragma once

#include <cstdint>
#include <iterator>

namespace tvx::interact {

// The numbers that world files store.
enum EventKind : int32_t {
#define TVX_EVENT_KIND(Name, kind, ...) kEvent##Name = kind,
#include "interact/events/EventKinds.def"
#undef TVX_EVENT_KIND
};

// What an event's target list names: what a sub-world merge translates it through.
enum class EventTargets : uint8_t {
    kNothing,
    kNodes,   // scene-graph node names (hit targets)
    kSounds,  // sound names
    kKeys,    // keys of the world's keyboard
};

struct EventKindRow {
    int32_t kind;
    const char* name;
    bool hidden;  // not offered by name
    EventTargets targets;
};

inline constexpr EventKindRow kEventKindRows[] = {
#define TVX_EVENT_KIND(Name, kind, name, hidden, targets) {kind, name, hidden, EventTargets::targets},
#include "interact/events/EventKinds.def"
#undef TVX_EVENT_KIND
};

// Every kind number is below it: the rows are the kinds 0, 1, 2 ... in order.
inline constexpr int32_t kEventKinds = int32_t(std::size(kEventKindRows));

constexpr bool event_rows_in_order() {
    for (int32_t k = 0; k < kEventKinds; ++k)
        if (kEventKindRows[k].kind != k) return false;
    return true;
}
static_assert(event_rows_in_order(), "the event kind rows are the kinds in number order");

// The row of the kind; none for a number no kind has.
constexpr const EventKindRow* event_kind(int32_t kind) {
    return kind >= 0 && kind < kEventKinds ? &kEventKindRows[kind] : nullptr;
}

}  // namespace tvx::interact
