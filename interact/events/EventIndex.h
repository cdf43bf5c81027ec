// The event list's look-up tables: events by name (regardless of ASCII case) and by handle, and
// action nodes by id, so that a trigger naming an event or a merge testing an id costs the same in a world of
// ten events as in one of ten thousand.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SWactionnode;
class SWevent;

namespace tvx::interact {

// Holds what the list holds: the list tells it of every event that joins or leaves, every name
// that changes, every action that is attached, cut or renumbered. Events carry their place in
// the list as an order stamp (the list only appends), so the first of several namesakes is the
// one with the smallest stamp.
class EventIndex {
public:
    // Events.
    void add_event(SWevent* event);
    void remove_event(SWevent* event);
    void rename_event(SWevent* event, const char* from, const char* to);
    void rehandle_event(SWevent* event, uint32_t from);
    // The first event in list order whose name equals the text regardless of ASCII case.
    SWevent* event_named(const char* name) const;
    // The first event in list order with the handle.
    SWevent* event_with_handle(uint32_t handle) const;

    // Action nodes of events the list holds.
    void add_action(SWactionnode* node);
    void remove_action(SWactionnode* node);
    void renumber_action(SWactionnode* node, int32_t from);
    // The first action with the id, events in list order and each event's chain in order.
    SWactionnode* action_with_id(int32_t id) const;
    bool has_action_id(int32_t id) const;
    // The smallest id, taken as an unsigned value from `from` on, that no action holds; none when
    // every value up to the largest is held. Ids count from 1 as a merge hands them out.
    std::optional<uint32_t> first_free_action_id(uint32_t from) const;

    // Forgets everything (the list is being destroyed).
    void clear();

    // Id look-ups answered since the index was made: what a merge's cost is measured by.
    uint64_t id_probes() const { return idprobes_; }

private:
    // Names compare and hash with ASCII letters folded to lower case, so that a look-up needs no
    // folded copy of the text it is given.
    struct FoldedHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const;
    };
    struct FoldedEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    void put_name(SWevent* event, const char* name);
    void drop_name(SWevent* event, const char* name);
    void drop_id(SWactionnode* node, int32_t id);
    void put_handle(SWevent* event, uint32_t handle);
    void drop_handle(SWevent* event, uint32_t handle);
    // Free ids as intervals [first, last], from 1 up to the largest unsigned value.
    void take_id(uint32_t id);
    void give_id(uint32_t id);

    std::unordered_map<std::string, std::vector<SWevent*>, FoldedHash, FoldedEqual> names_;
    std::unordered_map<uint32_t, std::vector<SWevent*>> handles_;
    std::unordered_map<int32_t, std::vector<SWactionnode*>> ids_;
    std::map<uint32_t, uint32_t> free_{{1u, UINT32_MAX}};
    mutable uint64_t idprobes_ = 0;
};

}  // namespace tvx::interact
