// The event list's look-up tables by event name and action id.
#include "interact/events/EventIndex.h"

#include "interact/actions/Action.h"
#include "interact/events/Event.h"

#include <algorithm>

namespace tvx::interact {

namespace {

// Keeps an event list's look-ups: events by name and by handle, actions by id, and the ranges of
// action ids not in use. Event buckets are sorted by getorder(), so their front is the earliest
// event, while action buckets have no order and action_with_id() picks the earliest owner itself.
// Entries must be taken out under the value they were put in with, which is why the rename,
// rehandle and renumber calls are given the old one. The first action under an id takes it from
// the free ranges and the last one to leave gives it back.
bool earlier(const SWevent* a, const SWevent* b) { return a->getorder() < b->getorder(); }

// Events in a bucket sit in list order; an event is among those of its own stamp.
void erase_event(std::vector<SWevent*>& bucket, SWevent* event) {
    // The search relies on the stamp the event was inserted with; if getorder() changed in
    // between, the event may not be found.
    auto [first, last] = std::equal_range(bucket.begin(), bucket.end(), event, earlier);
    auto it = std::find(first, last, event);
    if (it != last) bucket.erase(it);
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

size_t EventIndex::FoldedHash::operator()(std::string_view text) const {
    // FNV-1a over the folded bytes.
    uint64_t h = 14695981039346656037ull;
    // Must fold exactly as FoldedEqual does, or names that compare equal would hash apart. "Door"
    // and "DOOR" both hash as "door".
    for (char c : text) h = (h ^ uint8_t(fold(c))) * 1099511628211ull;
    return size_t(h);
}

bool EventIndex::FoldedEqual::operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

// ---- events by name ----

void EventIndex::put_name(SWevent* event, const char* name) {
    // An event without a name is left out of this table, and event_named() finds nothing for null.
    if (!name) return;
    auto found = names_.find(std::string_view(name));
    if (found == names_.end()) found = names_.emplace(name, std::vector<SWevent*>()).first;
    std::vector<SWevent*>& bucket = found->second;
    bucket.insert(std::upper_bound(bucket.begin(), bucket.end(), event, earlier), event);
}

void EventIndex::drop_name(SWevent* event, const char* name) {
    if (!name) return;
    auto found = names_.find(std::string_view(name));
    if (found == names_.end()) return;
    erase_event(found->second, event);
    if (found->second.empty()) names_.erase(found);
}

void EventIndex::put_handle(SWevent* event, uint32_t handle) {
    std::vector<SWevent*>& bucket = handles_[handle];
    bucket.insert(std::upper_bound(bucket.begin(), bucket.end(), event, earlier), event);
}

void EventIndex::drop_handle(SWevent* event, uint32_t handle) {
    auto found = handles_.find(handle);
    if (found == handles_.end()) return;
    erase_event(found->second, event);
    if (found->second.empty()) handles_.erase(found);
}

void EventIndex::rehandle_event(SWevent* event, uint32_t from) {
    drop_handle(event, from);
    // The event already carries its new id here; only the old one has to be passed in.
    put_handle(event, event->getid());
}

SWevent* EventIndex::event_with_handle(uint32_t handle) const {
    auto found = handles_.find(handle);
    return found == handles_.end() || found->second.empty() ? nullptr : found->second.front();
}

void EventIndex::add_event(SWevent* event) {
    put_name(event, event->getname());
    put_handle(event, event->getid());
    for (SWactionnode* a = event->getfirstaction(); a; a = a->getnext()) add_action(a);
}

void EventIndex::remove_event(SWevent* event) {
    // Reads the event's actions, name and id to find the entries, so it must be called before any
    // of them changes or is freed.
    for (SWactionnode* a = event->getfirstaction(); a; a = a->getnext()) remove_action(a);
    drop_name(event, event->getname());
    drop_handle(event, event->getid());
}

void EventIndex::rename_event(SWevent* event, const char* from, const char* to) {
    drop_name(event, from);
    put_name(event, to);
}

SWevent* EventIndex::event_named(const char* name) const {
    if (!name) return nullptr;
    auto found = names_.find(std::string_view(name));
    return found == names_.end() || found->second.empty() ? nullptr : found->second.front();
}

// ---- actions by id ----

void EventIndex::add_action(SWactionnode* node) {
    std::vector<SWactionnode*>& bucket = ids_[node->id];
    bucket.push_back(node);
    // Further actions with the same id find it already taken. Ids are signed in the nodes and
    // unsigned in free_, so -1 counts as 4294967295.
    if (bucket.size() == 1) take_id(uint32_t(int32_t(node->id)));
}

void EventIndex::drop_id(SWactionnode* node, int32_t id) {
    auto found = ids_.find(id);
    if (found == ids_.end()) return;
    std::vector<SWactionnode*>& bucket = found->second;
    auto it = std::find(bucket.begin(), bucket.end(), node);
    // A node that was not listed must not free the id, which others still hold.
    if (it == bucket.end()) return;
    *it = bucket.back();
    // The last entry has filled the gap, which is fine because this bucket has no order.
    bucket.pop_back();
    if (bucket.empty()) {
        ids_.erase(found);
        give_id(uint32_t(id));
    }
}

void EventIndex::remove_action(SWactionnode* node) { drop_id(node, node->id); }

void EventIndex::renumber_action(SWactionnode* node, int32_t from) {
    drop_id(node, from);
    add_action(node);
}

SWactionnode* EventIndex::action_with_id(int32_t id) const {
    ++idprobes_;
    auto found = ids_.find(id);
    if (found == ids_.end() || found->second.empty()) return nullptr;
    const std::vector<SWactionnode*>& bucket = found->second;
    // The earliest event holding the id; when it holds the id more than once, its chain decides.
    SWactionnode* best = bucket.front();
    // Reads the owner's stamp, so an indexed action must have an owner.
    for (SWactionnode* a : bucket)
        if (a->owner->getorder() < best->owner->getorder()) best = a;
    for (SWactionnode* a : bucket)
        if (a != best && a->owner == best->owner) return best->owner->findactionbyid(id);
    return best;
}

bool EventIndex::has_action_id(int32_t id) const {
    ++idprobes_;
    return ids_.count(id) != 0;
}

// ---- free ids ----

void EventIndex::take_id(uint32_t id) {
    // 0 is never in a free range, so it is never handed out.
    if (id == 0) return;
    auto it = free_.upper_bound(id);
    if (it == free_.begin()) return;
    --it;
    // Copied out of the map, because erase() destroys the entry. With 1 to 10 free, taking 4
    // leaves 1 to 3 and 5 to 10.
    const auto [first, last] = *it;
    if (last < id) return;
    free_.erase(it);
    if (first < id) free_.emplace(first, id - 1);
    if (id < last) free_.emplace(id + 1, last);
}

// Joins the id with the ranges that touch it, so neighbouring ranges never stay split. With 1 to 3
// and 5 to 10 free, giving back 4 leaves one range, 1 to 10.
void EventIndex::give_id(uint32_t id) {
    if (id == 0) return;
    uint32_t first = id, last = id;
    auto next = free_.upper_bound(id);
    if (next != free_.begin()) {
        auto prev = std::prev(next);
        if (prev->second >= id) return;  // already free
        if (prev->second == id - 1) {
            first = prev->first;
            free_.erase(prev);
        }
    }
    // For the largest id the sum wraps to 0, where no range starts, so nothing is joined.
    if (next != free_.end() && next->first == id + 1) {
        last = next->second;
        free_.erase(next);
    }
    free_.emplace(first, last);
}

// Answers the smallest free id that is not below from. With 1 to 3 and 8 to 20 free, 2 gives 2 and
// 5 gives 8; nothing is returned when no free id is left up there.
std::optional<uint32_t> EventIndex::first_free_action_id(uint32_t from) const {
    ++idprobes_;
    if (from == 0) from = 1;
    auto next = free_.upper_bound(from);
    if (next != free_.begin()) {
        auto prev = std::prev(next);
        if (prev->second >= from) return from;
    }
    if (next == free_.end()) return std::nullopt;
    return next->first;
}

void EventIndex::clear() {
    names_.clear();
    handles_.clear();
    ids_.clear();
    free_.clear();
    // An empty index has every id from 1 upwards free.
    free_.emplace(1u, UINT32_MAX);
}

}  // namespace tvx::interact
