// The event engine's list of events: adding, removing, renaming and looking up events, and the
// world-wide numbering of action nodes.
#pragma once

#include "interact/Event.h"

#include <cstdint>

class CTvx_HunkFile;
class SWactionnode;

class SWevents {
public:
    SWevents() = default;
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
    // The first event whose name equals the text regardless of (ASCII) case.
    SWevent* getevent(const char* name) const;
    // Every text parameter of an event action equal to `from` (exactly) becomes a copy of `to`.
    void changeeventname(const char* from, const char* to);
    // The first action node with the id, events in list order.
    SWactionnode* findactionbyid(int32_t id) const;
    int32_t getnextactionid() { return nextactionid_++; }

    // Reads the payload of the events record: the next action id, then the event records. False
    // when the first word cannot be read or an event fails; the failing event is removed.
    bool Load(CTvx_HunkFile* file);

    // Event actions (the kinds that name events by their parameters).
    static bool iseventaction(const SWactionnode* node);

protected:
    // Destroys every event and its actions.
    void destroyevents();

private:
    SWevent* firstevent_ = nullptr;
    SWevent* lastevent_ = nullptr;
    int32_t nextactionid_ = 0;
};
