// The event engine's list of events: adding, removing, renaming and looking up events, and the
// world-wide numbering of action nodes.
#pragma once

#include "fileformat/Timer.h"
#include "interact/actions/ActionObject.h"
#include "interact/events/Event.h"
#include "interact/events/EventIndex.h"
#include "interact/events/RunningSequence.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class CTvx_HunkFile;
class CTvx_KeyQueue;
class SWactionnode;
class SWeventhost;
class SWproperty2;
namespace tvx::interact {
class ActionId;
}

// A delayed action waiting for its timer.
class SWpendingactionnode : public SWlistnode {
public:
    SWpendingactionnode(SWactionnode* action, tvx::interact::ActionObject object, bool flag)
        : action(action), object(std::move(object)), flag(flag) {}

    // None once dropped with its event; the node then leaves the list at the next chance.
    SWactionnode* action;
    CTvx_Timer timer;
    tvx::interact::ActionObject object;
    bool flag;  // stored, not used
};

// One key event taking part in a pass.
struct SWkeyeventnode {
    SWevent* event;
};

class SWevents {
public:
    SWevents();
    SWevents(const SWevents&) = delete;
    SWevents& operator=(const SWevents&) = delete;
    // Destroys every event.
    virtual ~SWevents();

    // A new event of the kind with a fresh handle, appended, with this engine as its parent.
    SWevent* addevent(bool autoreset, int32_t kind);
    SWevent* addevent(int32_t kind) { return addevent(true, kind); }
    SWevent* addevent() { return addevent(true, 0); }
    // Appends an existing event (of no list) and makes this engine its parent and the world of
    // each of its action nodes.
    void addevent(SWevent* event);
    // In every event, the first text parameter of an event action that names the event is
    // destroyed; then the event is unlinked and destroyed.
    void removeevent(SWevent* event);
    // Unlinks the event without destroying it.
    void disconnectevent(SWevent* event);
    SWevent* getfirstevent() const { return firstevent_; }
    SWevent* getlastevent() const { return lastevent_; }
    // The first event in list order whose name equals the text regardless of (ASCII) case.
    SWevent* getevent(const char* name) const { return index_.event_named(name); }
    // The first event in list order with the handle.
    SWevent* geteventbyid(uint32_t handle) const { return index_.event_with_handle(handle); }
    // Every text parameter of an event action equal to `from` (exactly) becomes a copy of `to`.
    void changeeventname(const char* from, const char* to);
    // The first action node with the id, events in list order.
    SWactionnode* findactionbyid(int32_t id) const { return index_.action_with_id(id); }
    // Whether an action of the list's events has the id.
    bool hasactionid(int32_t id) const { return index_.has_action_id(id); }
    // The smallest id from `from` on, taken as unsigned, that no action of the list's events has;
    // none when no value up to the largest is free.
    std::optional<uint32_t> firstfreeactionid(uint32_t from) const { return index_.first_free_action_id(from); }
    // Id look-ups the list has answered: what a merge's cost is counted in.
    uint64_t actionidprobes() const { return index_.id_probes(); }
    // Ids count up to the largest 32-bit value; past it a new node gets -1, the id of a node
    // outside any engine, rather than the counter overflowing.
    int32_t getnextactionid() { return nextactionid_ <= INT32_MAX ? int32_t(nextactionid_++) : -1; }

    // Reads the payload of the events record: the next action id, then the event records. False
    // when the first word cannot be read or an event fails; the failing event is removed.
    bool Load(CTvx_HunkFile* file);

    // Event actions (the kinds that name events by their parameters).
    static bool iseventaction(const SWactionnode* node);

    // Event kinds and their names: none for a kind that is hidden or not registered.
    int32_t getregisterednum() const { return registered_; }
    const char* geteventstring(int32_t kind) const;
    void setename(int32_t kind, const char* name);
    void setehide(int32_t kind, bool hide);

    // Every event re-armed and back to its initial status (the simulation starts).
    void resetevents();
    // One frame of the engine: due delayed actions, every event's trigger, the actions of the
    // events that fired, key events, status changes, then the running sequences.
    void executeevents();
    // Runs one action node with the object of its trigger: its delay, sequence, Java call,
    // channel, procedure and conditional branches. `fromevent` says the delay still applies.
    void executeaction(SWevent* event, SWactionnode* node, void* object, bool fromevent);
    // Queues the node to run when its delay has passed.
    void addpendingaction(SWactionnode* node, void* object, bool flag);
    // Runs the delayed actions that have come due.
    void executependingactions();
    // Moves every running sequence that is not blocked past its wait child.
    void stepsequences();
    SWpendingactionnode* getfirstpendingaction() const {
        return static_cast<SWpendingactionnode*>(pending_.getfirst());
    }
    SWrunningsequence* getfirstsequence() const { return static_cast<SWrunningsequence*>(sequences_.getfirst()); }
    // Destroys every delayed action (the simulation stops).
    void cleanpendingactions();
    // Destroys every running sequence (the simulation stops), clearing first every pointer at it.
    // While the engine is at work they are only dropped, and go when that work ends.
    void cleanrunningsequences();
    // The host's Java call of a Java-callback action; nothing here.
    virtual void ExecuteJavaMethod(SWevent* event, const char* javaclass, const char* method, const char* parameter);
    // Drops every delayed action and running sequence that refers to the node (or, for the
    // event form, to any node of the event). Called before they are destroyed.
    void forgetaction(SWactionnode* node);
    void forgetevent(SWevent* event);
    // Whether the event was removed while the engine was busy: none of its actions run any more.
    bool isretired(const SWevent* event) const { return retired(event); }

    // The world that runs these events; none for a list on its own, and none while the world is
    // being made or taken down.
    virtual SWeventhost* gethost() { return nullptr; }

protected:
    // Destroys every event and its actions.
    void destroyevents();

private:
    using ObjectRef = tvx::interact::ObjectRef;
    class Busy;
    friend class SWevent;
    friend class tvx::interact::ActionId;
    friend class SWactionnode;

    // The index follows the list: events joining and leaving, names changing, actions attached,
    // cut or renumbered inside listed events.
    void event_joined(SWevent* event);
    void event_leaving(SWevent* event);
    void event_renamed(SWevent* event, const char* from);
    void event_rehandled(SWevent* event, uint32_t from);
    void action_joined(SWactionnode* node);
    void action_leaving(SWactionnode* node);
    void action_renumbered(SWactionnode* node, int32_t from);

    // The one path by which actions run; `depth` counts sequence and conditional nesting.
    void run_action(SWevent* event, SWactionnode* node, ObjectRef object, bool fromevent, int32_t depth);
    void call_procedure(SWevent* event, SWactionnode* node, ObjectRef object);
    // Runs the children of the running sequence from `from` up to and including the next wait
    // child.
    void walk_sequence(SWrunningsequence* sequence, SWactionnode* from, int32_t depth);
    // The first action of the event after `after` (from the first for none) whose sequence
    // parent is the id.
    static SWactionnode* next_child(SWevent* event, SWactionnode* after, int32_t id);
    void run_top_level(SWevent* event, ObjectRef object);
    bool test_trigger(SWevent* event, SWeventhost* world, ObjectRef& pass);
    void run_keys(CTvx_KeyQueue& keys);
    // Whether the event was removed while the engine was busy: none of its actions run any more.
    bool retired(const SWevent* event) const;
    // Clears every pointer at the running sequence (channels, action nodes) before it goes.
    void release_sequence(SWrunningsequence* sequence);
    // After the outermost piece of engine work: destroys retired events and unlinks dropped
    // delayed actions.
    void settle();
    // The pointer's object for keeping: keys of the world's keyboard stay keys, anything else is
    // the text of a clicked node.
    ObjectRef classify(void* object);

    SWevent* firstevent_ = nullptr;
    SWevent* lastevent_ = nullptr;
    tvx::interact::EventIndex index_;
    // The order stamp of the next event appended.
    uint64_t nextorder_ = 1;
    // Wider than an id, so that handing out the largest id leaves a value past it.
    int64_t nextactionid_ = 0;

    tvx::Text names_[tvx::interact::kEventKinds];
    bool hidden_[tvx::interact::kEventKinds] = {};
    int32_t registered_ = tvx::interact::kEventKinds;
    SWlist pending_;
    SWlist sequences_;

    // Nesting of engine work in progress; removals wait for the outermost to end.
    int32_t busy_ = 0;
    // Nested runs left to the top-level run in progress.
    int32_t budget_ = 0;
    // Runs left to the outermost piece of engine work in progress.
    int32_t passruns_ = 0;
    // The event the pass goes on with, moved on when that event leaves the list.
    SWevent* passnext_ = nullptr;
    // Events taken out while the engine was busy: kept by the caller that took them out,
    // destroyed by the engine once the work is done, or destroyed by their caller meanwhile
    // (then only their address is compared).
    enum class Fate : uint8_t { kKept, kDestroy, kGone };
    std::vector<std::pair<SWevent*, Fate>> retired_;
    std::vector<SWkeyeventnode> keyevents_;
    // The pass's own copy of the clicked node's name.
    tvx::interact::ActionObject passhit_;
    // The float a value test compares against, made once.
    std::unique_ptr<SWproperty2> testvalue_;
};
