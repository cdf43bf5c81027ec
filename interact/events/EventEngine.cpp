// The event engine's frame: delayed actions, trigger tests, the actions of fired events, key
// events, status changes and running sequences, with removal deferred while any of it runs.
#include "interact/events/Events.h"

#include "interact/actions/Action.h"
#include "interact/actions/ActionChannel.h"
#include "interact/actions/ActionKinds.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/EventHost.h"
#include "interact/input/Keyboard.h"
#include "interact/Limits.h"
#include "interact/values/Property.h"
#include "interact/values/Value.h"

#include <cmath>
#include <cstring>

using namespace tvx::interact;

namespace {

// Runs the engine's pass: due delayed actions first, then each event's trigger test and top-level
// actions, then key events, queued status changes and sequence steps. Actions go through
// run_action(), which queues a delayed one, starts a sequence, or calls the world's procedure and
// then the chosen branch of a conditional. Since an action may remove events, actions or sequences
// that loops further up are standing on, such removals only null pointers while busy_ is above
// zero. settle() unlinks and deletes the leftovers when the outermost Busy ends, and loops ask
// retired() after a run before they go on with an event.
bool top_level(const SWactionnode* a) { return a->thenparent == -1 && a->elseparent == -1 && a->sequenceparent == -1; }

// A delay the 32-bit millisecond clock can reach; 0 is handled before.
bool reachable_delay(double d) { return d > 0.0 && d <= tvx::interact::kMaxActionDelay; }

}  // namespace

// Engine work in progress: removals and drops wait until the outermost piece ends.
class SWevents::Busy {
public:
    // Only the outermost scope refills passruns_, so nested engine calls share one allowance of
    // action runs. executeevents() holds a Busy around executependingactions() and
    // stepsequences(), and all of them draw on the same count.
    explicit Busy(SWevents& e) : e_(e) {
        if (e_.busy_++ == 0) e_.passruns_ = tvx::interact::kMaxPassRuns;
    }
    ~Busy() {
        // An inner scope that ends leaves dead entries linked, because an outer loop may still
        // stand on one of them.
        if (--e_.busy_ == 0) e_.settle();
    }
    // A copy would lower busy_ in its destructor without having raised it.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    SWevents& e_;
};

SWevents::SWevents() {
    // Each engine keeps its own names and hidden flags, so setename() and setehide() leave the
    // kEventKindRows table alone.
    for (int32_t k = 0; k < kEventKinds; ++k) {
        names_[k] = tvx::copy_text(kEventKindRows[k].name);
        hidden_[k] = kEventKindRows[k].hidden;
    }
}

const char* SWevents::geteventstring(int32_t kind) const {
    // The text belongs to names_, so the pointer is good only until setename() replaces the name
    // of that kind.
    if (kind < 0 || kind >= registered_ || kind >= kEventKinds || hidden_[kind]) return nullptr;
    return names_[kind].get();
}

void SWevents::setename(int32_t kind, const char* name) {
    if (kind >= 0 && kind < kEventKinds) names_[kind] = tvx::copy_text(name);
}

void SWevents::setehide(int32_t kind, bool hide) {
    if (kind >= 0 && kind < kEventKinds) hidden_[kind] = hide;
}

void SWevents::resetevents() {
    for (SWevent* e = firstevent_; e; e = e->next_) {
        e->reset();
        e->setstatus(e->getinitialstatus());
    }
}

// Does nothing with its arguments. run_action() returns right after calling it, so a Java callback
// action never reaches call_procedure().
void SWevents::ExecuteJavaMethod(SWevent*, const char*, const char*, const char*) {}

// ---------------------------------------------------------------------------------------------
// Lifetimes

bool SWevents::retired(const SWevent* event) const {
    // Compares addresses and never reads the event, so it also works for a kGone entry whose event
    // is already destroyed. settle() empties the list, so the answer holds only until then.
    for (const auto& r : retired_)
        if (r.first == event) return true;
    return false;
}

// Clears the pointers to a sequence held by the world's channels, the action nodes and the nodes'
// own channels, and so has to run before the sequence leaves the list. Callers check GetNode()
// first, so one already dropped is not released again.
void SWevents::release_sequence(SWrunningsequence* sequence) {
    if (SWeventhost* world = gethost()) world->releasesequence(sequence);
    for (SWevent* e = firstevent_; e; e = e->next_)
        for (SWactionnode* a = e->firstaction_; a; a = a->next) {
            if (a->sequence == sequence) a->sequence = nullptr;
            if (a->legacysequence == sequence) a->legacysequence = nullptr;
            if (!is_channel_kind(a->kind ? a->kind->gettype() : -1)) continue;
            if (auto* t = dynamic_cast<SWtransformactionnode*>(a))
                if (SWactionchannel* c = t->GetChannel(); c && c->ActionSequence() == sequence)
                    c->SetActionSequence(nullptr);
        }
    // Retired events are walked separately because their actions may still be on the call stack.
    // The nodes of a kGone event no longer exist and must not be read.
    for (const auto& [e, fate] : retired_)
        for (SWactionnode* a = fate == Fate::kGone ? nullptr : e->firstaction_; a; a = a->next) {
            if (a->sequence == sequence) a->sequence = nullptr;
            if (a->legacysequence == sequence) a->legacysequence = nullptr;
        }
}

void SWevents::cleanrunningsequences() {
    // Dropped sequences stay linked, so a walk further up the stack can still ask GetNode(), get
    // null and stop. settle() unlinks them, at once when the engine is idle.
    for (SWlistnode* n = sequences_.getfirst(); n; n = n->next) {
        auto* s = static_cast<SWrunningsequence*>(n);
        if (s->GetNode()) release_sequence(s);
        s->Drop();
    }
    if (busy_ == 0) settle();
}

void SWevents::forgetaction(SWactionnode* node) {
    if (!node) return;
    for (SWlistnode* n = pending_.getfirst(); n; n = n->next) {
        auto* p = static_cast<SWpendingactionnode*>(n);
        // An entry without an action is skipped by executependingactions() and unlinked by
        // settle().
        if (p->action == node) p->action = nullptr;
    }
    for (SWlistnode* n = sequences_.getfirst(); n; n = n->next) {
        auto* s = static_cast<SWrunningsequence*>(n);
        // A sequence also goes when the node is the child it is waiting on, because
        // stepsequences() would otherwise look for the next child starting from a node that is
        // gone.
        if (s->GetNode() && (s->GetNode() == node || s->GetCurrent() == node)) {
            release_sequence(s);
            s->Drop();
        }
    }
    if (busy_ == 0) settle();
}

void SWevents::forgetevent(SWevent* event) {
    if (!event) return;
    for (SWlistnode* n = pending_.getfirst(); n; n = n->next) {
        auto* p = static_cast<SWpendingactionnode*>(n);
        // This reads the owner through the action, so the event's action nodes must still exist
        // when forgetevent() is called.
        if (p->action && p->action->owner == event) p->action = nullptr;
    }
    for (SWlistnode* n = sequences_.getfirst(); n; n = n->next) {
        auto* s = static_cast<SWrunningsequence*>(n);
        if (s->GetNode() && s->GetNode()->owner == event) {
            release_sequence(s);
            s->Drop();
        }
    }
    // Entries are nulled and not erased, because run_keys() may be iterating over the vector.
    for (SWkeyeventnode& k : keyevents_)
        if (k.event == event) k.event = nullptr;
    // An event its caller took out and now destroys is only compared from here on.
    for (auto& r : retired_)
        if (r.first == event && r.second == Fate::kKept) r.second = Fate::kGone;
    if (busy_ == 0) settle();
}

// Expects busy_ to be zero, since it unlinks list nodes that a running loop might otherwise be
// standing on.
void SWevents::settle() {
    for (SWlistnode* n = pending_.getfirst(); n;) {
        SWlistnode* following = n->next;
        if (!static_cast<SWpendingactionnode*>(n)->action) pending_.remove(n);
        n = following;
    }
    for (SWlistnode* n = sequences_.getfirst(); n;) {
        SWlistnode* following = n->next;
        if (!static_cast<SWrunningsequence*>(n)->GetNode()) sequences_.remove(n);
        n = following;
    }
    if (retired_.empty()) return;
    // Destroying an event comes back here through forgetevent; take the list first.
    auto retired = std::move(retired_);
    // A moved-from container may still hold anything, so it is emptied explicitly before
    // destructors can look at it or add to it.
    retired_.clear();
    // Raised by hand so that forgetevent(), called while an event is destroyed, does not enter
    // settle() again in the middle of this loop. A Busy here would also refill passruns_.
    ++busy_;
    for (const auto& [e, fate] : retired)
        if (fate == Fate::kDestroy) delete e;
    --busy_;
    // The deletions may have nulled more pending entries and sequences or retired more events, so
    // everything is swept again. The recursion ends with the first round that finds retired_
    // empty.
    settle();
}

void SWevents::cleanpendingactions() {
    // With the engine idle the entries can go at once. During a pass executependingactions() may
    // be standing on one, so below they only lose their action and wait for settle().
    if (busy_ == 0) {
        while (SWlistnode* n = pending_.getfirst()) pending_.remove(n);
        return;
    }
    for (SWlistnode* n = pending_.getfirst(); n; n = n->next) static_cast<SWpendingactionnode*>(n)->action = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Running actions

SWevents::ObjectRef SWevents::classify(void* object) {
    // Separates keys from other objects by comparing the address with the keyboard's list, without
    // reading the object. A key gets the flag false, everything else true; with no world or
    // keyboard nothing can match, so the flag is true.
    if (!object) return {};
    if (SWeventhost* world = gethost())
        if (CTvx_Keyboard* keyboard = world->getkeyboard())
            for (CTvx_Key* k = keyboard->GetFirst(); k; k = k->GetNext())
                if (k == object) return {object, false};
    return {object, true};
}

void SWevents::executeaction(SWevent* event, SWactionnode* node, void* object, bool fromevent) {
    // Keeps the event and node from being deleted under run_action(). A call made from inside a
    // running action does not refill passruns_, but as a depth 0 run it does start with a full
    // budget_.
    Busy busy(*this);
    run_action(event, node, classify(object), fromevent, 0);
}

void SWevents::addpendingaction(SWactionnode* node, void* object, bool flag) {
    // A full queue drops the request silently.
    if (!node || pending_.getnumelements() >= tvx::interact::kMaxPendingActions) return;
    auto* p = new SWpendingactionnode(node, classify(object).keep(), flag);
    // A zero delay needs no timer: executependingactions() skips the timer check for it and runs
    // it on its next round.
    if (node->delay > 0) {
        p->timer.SetDuration(node->delay);
        p->timer.Start();
    }
    pending_.add(p);
}

// Finds the next action in the event's chain whose sequenceparent is the id, starting behind the
// given node or at the head when that is null. Resuming works only while the given node is still
// linked.
SWactionnode* SWevents::next_child(SWevent* event, SWactionnode* after, int32_t id) {
    // -1 is "no parent": a node with that id has no children.
    if (!event || id == -1) return nullptr;
    for (SWactionnode* a = after ? after->next : event->firstaction_; a; a = a->next)
        if (a->sequenceparent == id) return a;
    return nullptr;
}

void SWevents::run_action(SWevent* event, SWactionnode* node, ObjectRef object, bool fromevent, int32_t depth) {
    // Every call that gets past this test costs one of passruns_, even if the action is only
    // queued. fromevent tells whether the node's delay still has to be served:
    // executependingactions() passes false, or a due action would be queued again, while children
    // of conditionals and sequences pass true so that their own delays count.
    if (!node || (event && retired(event)) || passruns_ <= 0) return;
    --passruns_;
    // A depth 0 run refills budget_, and the runs nested under it share it. With a budget of 3,
    // three nested runs pass and the fourth returns. A depth equal to kMaxActionNesting still
    // runs; one deeper does not.
    if (depth == 0) {
        budget_ = tvx::interact::kMaxNestedRuns;
    } else if (depth > tvx::interact::kMaxActionNesting || budget_-- <= 0) {
        return;
    }
    if (fromevent && node->delay != 0) {
        // A delay that is negative, not a number or beyond the clock would never come due, and
        // queuing it each time its event fires would only grow the list.
        if (!reachable_delay(node->delay) || pending_.getnumelements() >= tvx::interact::kMaxPendingActions) return;
        // The entry outlives this call, so it stores what object.keep() gives and not the
        // ObjectRef; executependingactions() turns it back with ref().
        auto* p = new SWpendingactionnode(node, object.keep(), false);
        p->timer.SetDuration(node->delay);
        p->timer.Start();
        pending_.add(p);
        return;
    }
    SWaction* kind = node->kind;
    const int32_t type = kind ? kind->gettype() : -1;
    if (type == kActionJavaCallback) {
        ExecuteJavaMethod(event, kind->getjavaclass(), kind->getjavamethod(), nullptr);
        return;
    }
    if (type == kActionSequenceActions) {
        if (sequences_.getnumelements() >= tvx::interact::kMaxRunningSequences) return;
        auto* s = new SWrunningsequence(node, object.keep());
        // Listed before its children run, so that a child which removes the event or the sequence
        // node finds the sequence and drops it. The walk below runs the leading children within
        // this same call, up to and including the first one with wait set.
        sequences_.add(s);
        walk_sequence(s, next_child(event, nullptr, node->id), depth + 1);
        return;
    }
    call_procedure(event, node, object);
    // A procedure that removed the event took the node with it.
    if (event && retired(event)) return;
    if (type == kActionConditionalTest) {
        auto* c = dynamic_cast<SWconditionalactionnode*>(node);
        // The result is taken and cleared before any branch runs, so a branch that comes back to
        // this same test starts from false.
        const bool result = c && c->result;
        if (c) c->result = false;
        // An id of -1 would match every action that has no such parent, and the loop below would
        // run them all as a branch.
        if (node->id == -1) return;
        for (SWactionnode* a = event ? event->firstaction_ : nullptr; a; a = a->next) {
            // For a node with id 7, a true result runs the actions whose thenparent is 7 and a
            // false one those whose elseparent is 7. They run at depth + 1, so a chain of
            // conditionals meets the nesting limit.
            if (a == node || (result ? a->thenparent : a->elseparent) != node->id) continue;
            run_action(event, a, object, true, depth + 1);
            if (retired(event)) return;
        }
    }
}

void SWevents::call_procedure(SWevent* event, SWactionnode* node, ObjectRef object) {
    // A node without a kind has no procedure, and without a world there is nobody to run one; both
    // cases do nothing.
    if (!node->kind) return;
    if (SWeventhost* world = gethost()) world->runaction(event, node, object);
}

// Runs the sequence's children from the given one until a child with wait set has been started or
// none is left. With children A, B and C where B waits, the first walk runs A and B, and a later
// step resumes at C.
void SWevents::walk_sequence(SWrunningsequence* sequence, SWactionnode* from, int32_t depth) {
    SWactionnode* node = sequence->GetNode();
    if (!node) return;
    SWevent* event = node->owner;
    const int32_t id = node->id;
    // A child can drop the sequence it belongs to; GetNode() then answers null and the walk ends.
    for (SWactionnode* a = from; a && sequence->GetNode();) {
        SWactionnode* following = next_child(event, a, id);
        // A sequence node whose sequenceparent is its own id is found among its own children, and
        // running it would start the same sequence again from within itself.
        if (a != node) {
            if (a->wait) {
                // Both links are set before the run, so that a removal made by the action itself
                // finds them through forgetaction() and release_sequence(). Nothing may touch the
                // sequence after the run, hence the return.
                a->sequence = sequence;
                sequence->SetCurrent(a);
                run_action(event, a, ref(sequence->GetObject()), true, depth);
                return;
            }
            a->sequence = nullptr;
            run_action(event, a, ref(sequence->GetObject()), true, depth);
            if (retired(event)) return;
        }
        a = following;
    }
}

void SWevents::stepsequences() {
    Busy busy(*this);
    // Sequences started by this step wait for the next: a cycle of looping sequences would
    // otherwise keep starting new ones within one frame.
    SWlistnode* last = sequences_.getlast();
    // While Busy is held settle() does not unlink anything, so n and last stay valid even if an
    // action drops their sequences.
    for (SWlistnode* n = sequences_.getfirst(); n; n = n->next) {
        auto* s = static_cast<SWrunningsequence*>(n);
        SWactionnode* node = s->GetNode();
        // A step cut short by the pass's run budget leaves the rest where they wait.
        if (passruns_ <= 0) break;
        if (node && !s->IsFinished() && !s->IsBlocked()) {
            // Children start at depth 1, which does not refill budget_, so each sequence gets its
            // allowance here.
            budget_ = tvx::interact::kMaxNestedRuns;
            // The next child is looked up before the current one is cleared. A sequence whose last
            // walk ended without a waiting child has no current one, so it loops or finishes here.
            SWactionnode* after = s->GetCurrent() ? next_child(node->owner, s->GetCurrent(), node->id) : nullptr;
            s->SetCurrent(nullptr);
            if (after) {
                walk_sequence(s, after, 1);
            } else {
                // A loop restarts at most once per step, so a looping sequence without any waiting
                // child runs its children once in a step and does not spin forever.
                auto* sequence_node = dynamic_cast<SWsequenceactionnode*>(node);
                if (sequence_node && sequence_node->loop)
                    walk_sequence(s, next_child(node->owner, nullptr, node->id), 1);
                else
                    s->SetFinished(true);
            }
        }
        if (n == last) break;
    }
    for (SWlistnode* n = sequences_.getfirst(); n;) {
        SWlistnode* following = n->next;
        auto* s = static_cast<SWrunningsequence*>(n);
        if (s->IsFinished()) {
            // The links are cleared before remove(), so no node or channel is left pointing at a
            // sequence that is off the list.
            if (s->GetNode()) release_sequence(s);
            sequences_.remove(s);
        }
        n = following;
    }
}

void SWevents::executependingactions() {
    Busy busy(*this);
    for (SWlistnode* n = pending_.getfirst(); n; n = n->next) {
        auto* p = static_cast<SWpendingactionnode*>(n);
        SWactionnode* action = p->action;
        if (!action) continue;
        // Past the pass's run budget the due ones stay queued for the next pass.
        if (passruns_ <= 0) break;
        // The timer is asked only for a nonzero delay; an entry that is not yet due stays queued
        // with its action.
        if (action->delay != 0 && !p->timer.Check(nullptr)) continue;
        // Taken off before it runs, so that an action dropping its own event finds it gone;
        // the node itself leaves the list when the engine settles.
        p->action = nullptr;
        run_action(action->owner, action, ref(p->object), false, 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The pass

void SWevents::run_top_level(SWevent* event, ObjectRef object) {
    for (SWactionnode* a = event->firstaction_; a;) {
        SWactionnode* following = a->next;
        // Actions inside a then, else or sequence list are skipped, because their parent reaches
        // them through run_action() or walk_sequence(). Running them here as well would run them
        // twice.
        if (top_level(a)) {
            run_action(event, a, object, true, 0);
            if (retired(event)) return;
        }
        a = following;
    }
}

// Sets signal_ by the event's kind and answers it. Only a click that hits changes pass, and
// executeevents() keeps one pass object for the whole event loop, so events later in the list are
// run with the clicked name too.
bool SWevents::test_trigger(SWevent* e, SWeventhost* world, ObjectRef& pass) {
    switch (e->kind_) {
        case kEventWorldStart:
            if (world && world->getstarttrigger()) {
                world->setstarttrigger(false);
                e->signal_ = true;
            }
            break;
        case kEventWorldStop:
            if (world && world->getstoppending()) e->signal_ = true;
            break;
        case kEventWorldStep: e->signal_ = true; break;
        case kEventTimer:
            // The unsigned difference stays right when the 32-bit clock wraps: a start of
            // 0xFFFFFFF0 and a present time of 0x10 give 0x20, which is 32 ms.
            if (uint32_t(CTvx_Timer::Now() - e->starttime_) >= e->period_) e->signal_ = true;
            break;
        case kEventLeftClickObject:
        case kEventRightClickObject:
        case kEventMiddleClickObject: {
            // Indexed by the distance from the left-click kind, so the three kinds must stay
            // consecutive in the order left, right, middle. gethitbutton() answers 2, 1 and 4 for
            // them.
            static constexpr int32_t kButtons[3] = {2, 1, 4};
            tvx::interact::EventNode* hit = world ? world->geteventhitnode() : nullptr;
            if (!hit || world->gethitbutton() != kButtons[e->kind_ - kEventLeftClickObject]) break;
            const ObjectRef name = ref(passhit_);
            SWlist* targets = e->hittargets_.get();
            // Without targets a click on any node fires the event.
            if (!targets || !targets->getfirst()) {
                e->signal_ = true;
                e->hit_ = hit;
                pass = name;
                break;
            }
            e->signal_ = false;
            auto matches = [&](SWlistnode* n) {
                auto* t = static_cast<totest_node*>(n);
                const char* hitname = world->geteventhitname();
                return hitname && t->name && std::strcmp(t->name.get(), hitname) == 0;
            };
            // hitposition_ is the target expected next. With targets A and B, a click on A moves
            // on to B and a click on B fires and wraps round to A. A wrong click goes back to A
            // without being compared with it, so A, A, B does not fire.
            if (e->hitsequence_) {
                SWlistnode* at = e->hitposition_ ? e->hitposition_ : targets->getfirst();
                if (matches(at)) {
                    pass = name;
                    at = at->next;
                    if (!at) {
                        at = targets->getfirst();
                        e->signal_ = true;
                    }
                } else {
                    at = targets->getfirst();
                }
                e->hitposition_ = at;
            } else {
                for (SWlistnode* n = targets->getfirst(); n; n = n->next)
                    if (matches(n)) {
                        e->signal_ = true;
                        e->hit_ = hit;
                        pass = name;
                        break;
                    }
            }
            break;
        }
        case kEventMotionCompletion: {
            SWlist* targets = e->hittargets_.get();
            if (!targets || !targets->getfirst() || !world || !world->getrootnode()) break;
            e->signal_ = false;
            // The loop does not stop at the first match, because takemotioncompletion() uses up a
            // completion; stopping would leave those of the other targets for a later pass.
            for (SWlistnode* n = targets->getfirst(); n; n = n->next)
                if (world->takemotioncompletion(static_cast<totest_node*>(n)->name.get())) e->signal_ = true;
            break;
        }
        case kEventSoundCompletion: {
            if (!e->soundtargets_) break;
            e->signal_ = false;
            if (!world) break;
            for (SWlistnode* n = e->soundtargets_->getfirst(); n; n = n->next)
                if (world->soundcompleted(static_cast<soundtotest_node*>(n)->name.get())) e->signal_ = true;
            break;
        }
        case kEventPropertyChange: {
            e->signal_ = false;
            SWproperty2* test = e->getpropertytotest();
            if (!test) break;
            // With testtype_ set only a changed property is compared; otherwise the comparison is
            // made in every test.
            if (!test->ischanged() && e->testtype_) break;
            SWproperty2* compare = e->getpropertytocompare();
            // The relation is a set of bits matched against testoperator_. The initial 2 never
            // decides anything, since the final test also asks for a property or a value to
            // compare with. The property wins when both are there.
            uint8_t relation = 2;
            if (compare) {
                relation = test->relationship(compare);
            } else if (e->valuetotest_) {
                // One float property, made at the first value test, stands in for the value.
                if (!testvalue_) testvalue_ = std::make_unique<SWproperty2>(kKindFloat);
                testvalue_->setinitialvalue(*e->valuetotest_);
                relation = test->relationship(testvalue_.get());
            }
            if ((compare || e->valuetotest_) && (relation & e->testoperator_)) e->signal_ = true;
            break;
        }
        case kEventKeyPress:
        // Key events are only noted here; run_keys() matches them once the other events have had
        // their turn.
        case kEventKeyRelease: keyevents_.push_back({e}); break;
        default: break;  // fired only through setsignal
    }
    return e->signal_;
}

void SWevents::run_keys(CTvx_KeyQueue& keys) {
    for (CTvx_KeyQueueNode* k = keys.GetFirst(); k; k = k->GetNext()) {
        // The loop holds iterators into keyevents_, so while actions run its entries may be nulled
        // but must not be added or erased.
        for (SWkeyeventnode& entry : keyevents_) {
            SWevent* e = entry.event;
            if (!e || retired(e)) continue;
            const bool press = e->kind_ == kEventKeyPress;
            if (k->action != (press ? tvx::interact::kKeyPressed : tvx::interact::kKeyReleased)) continue;
            e->signal_ = false;
            CTvx_Key*& slot = press ? e->keypressed_ : e->keyreleased_;
            const ObjectRef key{k->key, false};
            SWlist* targets = e->keytargets_.get();
            // Without targets any key fires the event. The actions are run directly, with signal_
            // left false.
            if (!targets || !targets->getfirst()) {
                slot = k->key;
                run_top_level(e, key);
                continue;
            }
            // The in-order flag has never had an effect: an event with it set does not fire, and
            // stored worlds were authored against that.
            if (e->presssequence_) continue;
            // There is no break after a match, so a key listed twice among the targets runs the
            // actions twice.
            for (SWlistnode* n = targets->getfirst(); n && !retired(e); n = n->next)
                if (static_cast<keytotest_node*>(n)->key == k->key) {
                    slot = k->key;
                    run_top_level(e, key);
                }
        }
    }
}

void SWevents::executeevents() {
    Busy busy(*this);
    // Comes before the events, so a delayed action queued by an event below waits at least until
    // the next pass.
    executependingactions();
    SWeventhost* world = gethost();
    CTvx_KeyQueue keys;
    if (world) world->getkeyqueue()->Transfer(&keys);
    keyevents_.clear();
    // The pass's own copy of the clicked node's name: a node renamed or removed by an action
    // must not take the text from under the actions still to run.
    tvx::interact::EventNode* hit = world ? world->geteventhitnode() : nullptr;
    passhit_ = hit ? ActionObject::text(world->geteventhitname()) : ActionObject();

    ObjectRef pass;
    for (SWevent* e = firstevent_; e; e = passnext_) {
        // Read before the actions run, since they may take this event off the list.
        passnext_ = e->next_;
        // An auto-reset event that fired earlier is reset before the filter below, which passes
        // over signalled events. Without auto-reset it stays signalled and is skipped until
        // something resets it.
        if (e->signal_ && e->autoreset_ && !e->external_) e->reset();
        if (!((e->status_ && !e->signal_) || e->external_)) continue;
        // An external event skips both the status check and the trigger test and runs on the
        // signal it already has. The flag is cleared afterwards, so this lasts one pass.
        if (!e->external_) test_trigger(e, world, pass);
        if (e->signal_) run_top_level(e, pass);
        if (!retired(e)) e->external_ = false;
    }
    passnext_ = nullptr;
    run_keys(keys);
    // Cleared once the events and keys have run, so one click is tested in a single pass.
    if (world) world->seteventhitnode(nullptr);
    for (SWevent* e = firstevent_; e; e = e->next_) {
        // Changes asked for during the pass take effect here, after the loop, so they do not alter
        // which events this pass tests. 1 turns the event on, 2 turns it off and 0 leaves it.
        const uint8_t change = e->pendingstatus_;
        e->pendingstatus_ = 0;
        if (change == 1) e->setstatus(true);
        if (change == 2) e->setstatus(false);
    }
    stepsequences();
    // The entries are raw event pointers meant for this pass alone.
    keyevents_.clear();
}
