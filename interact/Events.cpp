// The event list of the engine: adding, removing, renaming and lookups.
#include "interact/Events.h"

#include "interact/Action.h"
#include "interact/ActionKinds.h"
#include "fileformat/Handles.h"

#include <cstring>

namespace {

bool equal_ignoring_case(const char* a, const char* b) {
    // Folds only A to Z; any other character, accented letters included, must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b)) return false;
    // The loop ends when either text runs out, and they are equal only if both did. "Door" and
    // "door1" stop at the end of the first, where the terminator is compared with '1', giving
    // false.
    return *a == *b;
}

}  // namespace

SWevents::~SWevents() { destroyevents(); }

void SWevents::destroyevents() {
    // Delayed actions and running sequences point into the events' action chains.
    while (SWlistnode* n = pending_.getfirst()) pending_.remove(n);
    while (SWlistnode* n = sequences_.getfirst()) {
        // The sequence is released while it is still linked and its action chain still exists; the
        // events are deleted further down.
        release_sequence(static_cast<SWrunningsequence*>(n));
        sequences_.remove(n);
    }
    // The entries are moved out and the member emptied before any event is deleted, so the list
    // holds no pointer to a deleted event. Entries marked kKept are not deleted: they belong to
    // whoever disconnected them.
    auto retired = std::move(retired_);
    retired_.clear();
    for (const auto& [e, fate] : retired)
        if (fate == Fate::kDestroy) delete e;
    while (SWevent* e = firstevent_) {
        // The head moves on first, because next_ cannot be read once the event is deleted.
        firstevent_ = e->next_;
        delete e;
    }
    lastevent_ = nullptr;
}

bool SWevents::iseventaction(const SWactionnode* node) {
    if (!node || !node->kind) return false;
    // The catalogue row decides whether the text parameters of this kind are event names. A kind
    // without a row counts as not naming events.
    const tvx::interact::ActionKindRow* row = tvx::interact::action_kind(node->kind->gettype());
    return row && row->names == tvx::interact::ActionNames::kEvents;
}

SWevent* SWevents::addevent(bool autoreset, int32_t kind) {
    auto* e = new SWevent(autoreset, kind);
    addevent(e);
    // Only a newly made event gets a handle. The overload that takes an event leaves the handle
    // alone, so one that is put back keeps its own.
    e->handle_ = createhandle();
    return e;
}

void SWevents::addevent(SWevent* event) {
    if (!event) return;
    // An event taken out earlier in the same pass and put back takes part again.
    std::erase_if(retired_, [event](const auto& r) { return r.first == event && r.second != Fate::kDestroy; });
    // The event goes to the tail, so a link left over from an earlier place must not survive.
    event->next_ = nullptr;
    if (lastevent_)
        lastevent_->next_ = event;
    else
        firstevent_ = event;
    lastevent_ = event;
    event->parent_ = this;
    // The actions reach the engine through this pointer, so the whole chain is pointed at the list
    // that now holds the event.
    for (SWactionnode* a = event->firstaction_; a; a = a->next) a->world = this;
}

void SWevents::disconnectevent(SWevent* event) {
    SWevent* prev = nullptr;
    for (SWevent* e = firstevent_; e; prev = e, e = e->next_) {
        if (e != event) continue;
        (prev ? prev->next_ : firstevent_) = e->next_;
        // When the last event goes, the one before it becomes the tail, or null if the list is now
        // empty. addevent() relies on this to choose between linking and setting the head.
        if (lastevent_ == e) lastevent_ = prev;
        // A pass walking the list goes on with the event that followed.
        if (passnext_ == e) passnext_ = e->next_;
        e->next_ = nullptr;
        // Ownership stays with the caller; the entry records that the event left during a pass.
        // removeevent() looks for it to change its fate.
        if (busy_ != 0) retired_.push_back({e, Fate::kKept});
        return;
    }
}

void SWevents::removeevent(SWevent* event) {
    if (!event) return;
    bool listed = false;
    // Membership is checked by address before anything else, so an event that is not in this list
    // is neither changed nor deleted.
    for (SWevent* e = firstevent_; e; e = e->next_) listed |= e == event;
    if (!listed) return;
    // Actions that name this event lose that parameter, so none keeps referring to an event that
    // is gone. The event is still linked here, so its own actions are searched too.
    if (const char* name = event->getname()) {
        for (SWevent* e = firstevent_; e; e = e->next_) {
            for (SWactionnode* a = e->firstaction_; a; a = a->next) {
                if (!iseventaction(a)) continue;
                if (SWactionparameter_node* p = a->findtextparameter(name)) {
                    a->parameters.remove(p);
                    break;  // at most one per event
                }
            }
        }
    }
    disconnectevent(event);
    // While the engine is busy the event is only unlinked; it goes when the work is done.
    if (busy_ == 0) {
        delete event;
        return;
    }
    // disconnectevent() has just added the entry as kKept, so this must come after it. The change
    // to kDestroy hands the event over for deletion.
    for (auto& r : retired_)
        if (r.first == event) r.second = Fate::kDestroy;
}

SWevent* SWevents::getevent(const char* name) const {
    if (!name) return nullptr;
    // The first match in list order wins, and events without a name are passed over.
    for (SWevent* e = firstevent_; e; e = e->next_)
        if (e->getname() && equal_ignoring_case(e->getname(), name)) return e;
    return nullptr;
}

void SWevents::changeeventname(const char* from, const char* to) {
    if (!from) return;
    for (SWevent* e = firstevent_; e; e = e->next_)
        for (SWactionnode* a = e->firstaction_; a; a = a->next) {
            if (!iseventaction(a)) continue;
            for (SWlistnode* n = a->parameters.getfirst(); n; n = n->next) {
                auto* p = static_cast<SWactionparameter_node*>(n);
                auto* text = static_cast<const char*>(p->getcontent(tvx::interact::kParamText));
                // Unlike getevent(), this comparison heeds case: renaming "Door" leaves a
                // parameter "door" alone. Each matching parameter is changed, not just the first
                // of an event.
                if (text && std::strcmp(text, from) == 0) p->setcontent(const_cast<char*>(to), tvx::interact::kParamText, true);
            }
        }
}

SWactionnode* SWevents::findactionbyid(int32_t id) const {
    // Searches event by event in list order and stops at the first action with the id; null when
    // none has it.
    for (SWevent* e = firstevent_; e; e = e->next_)
        if (SWactionnode* a = e->findactionbyid(id)) return a;
    return nullptr;
}
