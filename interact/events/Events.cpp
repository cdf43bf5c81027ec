// The event list of the engine: adding, removing, renaming and lookups.
#include "interact/events/Events.h"

#include "interact/actions/Action.h"
#include "interact/actions/ActionKinds.h"
#include "fileformat/Handles.h"

#include <cstring>


SWevents::~SWevents() { destroyevents(); }

void SWevents::destroyevents() {
    // Delayed actions and running sequences point into the events' action chains.
    while (SWlistnode* n = pending_.getfirst()) pending_.remove(n);
    while (SWlistnode* n = sequences_.getfirst()) {
        release_sequence(static_cast<SWrunningsequence*>(n));
        sequences_.remove(n);
    }
    auto retired = std::move(retired_);
    retired_.clear();
    for (const auto& [e, fate] : retired)
        if (fate == Fate::kDestroy) delete e;
    // Every listed event goes: the index is dropped whole rather than entry by entry.
    index_.clear();
    for (SWevent* e = firstevent_; e; e = e->next_) {
        e->indexedin_ = nullptr;
        for (SWactionnode* a = e->firstaction_; a; a = a->next) a->indexedin_ = nullptr;
    }
    while (SWevent* e = firstevent_) {
        firstevent_ = e->next_;
        delete e;
    }
    lastevent_ = nullptr;
}

void SWevents::event_joined(SWevent* event) {
    // An event still indexed by another list (or by this one) leaves it first.
    if (event->indexedin_) event->indexedin_->event_leaving(event);
    event->order_ = nextorder_++;
    event->indexedin_ = this;
    for (SWactionnode* a = event->firstaction_; a; a = a->next) {
        if (a->indexedin_) a->indexedin_->action_leaving(a);
        a->indexedin_ = this;
    }
    index_.add_event(event);
}

void SWevents::event_leaving(SWevent* event) {
    if (event->indexedin_ != this) return;
    index_.remove_event(event);
    event->indexedin_ = nullptr;
    for (SWactionnode* a = event->firstaction_; a; a = a->next) a->indexedin_ = nullptr;
}

void SWevents::event_renamed(SWevent* event, const char* from) {
    if (event->indexedin_ == this) index_.rename_event(event, from, event->getname());
}

void SWevents::event_rehandled(SWevent* event, uint32_t from) {
    if (event->indexedin_ == this) index_.rehandle_event(event, from);
}

void SWevents::action_joined(SWactionnode* node) {
    if (node->indexedin_) node->indexedin_->action_leaving(node);
    node->indexedin_ = this;
    index_.add_action(node);
}

void SWevents::action_leaving(SWactionnode* node) {
    if (node->indexedin_ != this) return;
    index_.remove_action(node);
    node->indexedin_ = nullptr;
}

void SWevents::action_renumbered(SWactionnode* node, int32_t from) {
    if (node->indexedin_ == this) index_.renumber_action(node, from);
}

bool SWevents::iseventaction(const SWactionnode* node) {
    if (!node || !node->kind) return false;
    const tvx::interact::ActionKindRow* row = tvx::interact::action_kind(node->kind->gettype());
    return row && row->names == tvx::interact::ActionNames::kEvents;
}

SWevent* SWevents::addevent(bool autoreset, int32_t kind) {
    auto* e = new SWevent(autoreset, kind);
    addevent(e);
    e->setid(createhandle());
    return e;
}

void SWevents::addevent(SWevent* event) {
    if (!event) return;
    // An event taken out earlier in the same pass and put back takes part again.
    std::erase_if(retired_, [event](const auto& r) { return r.first == event && r.second != Fate::kDestroy; });
    event->next_ = nullptr;
    if (lastevent_)
        lastevent_->next_ = event;
    else
        firstevent_ = event;
    lastevent_ = event;
    event->parent_ = this;
    for (SWactionnode* a = event->firstaction_; a; a = a->next) a->world = this;
    event_joined(event);
}

void SWevents::disconnectevent(SWevent* event) {
    SWevent* prev = nullptr;
    for (SWevent* e = firstevent_; e; prev = e, e = e->next_) {
        if (e != event) continue;
        (prev ? prev->next_ : firstevent_) = e->next_;
        if (lastevent_ == e) lastevent_ = prev;
        // A pass walking the list goes on with the event that followed.
        if (passnext_ == e) passnext_ = e->next_;
        e->next_ = nullptr;
        event_leaving(e);
        if (busy_ != 0) retired_.push_back({e, Fate::kKept});
        return;
    }
}

void SWevents::removeevent(SWevent* event) {
    if (!event) return;
    // Only an event of this list is taken (an event is indexed exactly while it is listed).
    if (event->indexedin_ != this) return;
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
    for (auto& r : retired_)
        if (r.first == event) r.second = Fate::kDestroy;
}

void SWevents::changeeventname(const char* from, const char* to) {
    if (!from) return;
    for (SWevent* e = firstevent_; e; e = e->next_)
        for (SWactionnode* a = e->firstaction_; a; a = a->next) {
            if (!iseventaction(a)) continue;
            for (SWlistnode* n = a->parameters.getfirst(); n; n = n->next) {
                auto* p = static_cast<SWactionparameter_node*>(n);
                auto* text = static_cast<const char*>(p->getcontent(tvx::interact::kParamText));
                if (text && std::strcmp(text, from) == 0) p->setcontent(const_cast<char*>(to), tvx::interact::kParamText, true);
            }
        }
}
