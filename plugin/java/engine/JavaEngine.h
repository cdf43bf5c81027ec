// The player's Java engine: the states of one page's Java code, the start, event, script and
// shut-down rules every engine shares, and the dummy engine of a browser without Java.
#pragma once

#include "fileformat/HandleTable.h"
#include "fileformat/List.h"
#include "fileformat/Text.h"

#include <atomic>
#include <cstdint>

class SWevent;
class TvxPBrowser;

// Engine states.
enum JavaEngineState : int32_t {
    kJavaIdle = 0,      // nothing started; an event starts Java without a start class
    kJavaStarting = 1,  // the start is pending until Java reports back
    kJavaRunning = 2,   // events are delivered
    kJavaStopping = 3,  // only while the page's Java code is torn down
    kJavaDead = 4,      // failed or finally shut down: deaf for good, until a non-final shutdown
};

// The engine interface the player talks to.
class CRvxJavaEngine {
public:
    CRvxJavaEngine() = default;
    CRvxJavaEngine(const CRvxJavaEngine&) = delete;
    CRvxJavaEngine& operator=(const CRvxJavaEngine&) = delete;
    virtual ~CRvxJavaEngine() = default;

    // True when the start is pending until Java reports that it has finished.
    virtual bool ExecuteJavaStartup(const char* startclass) = 0;
    virtual void ExecuteJavaEvent(const char* javaclass, const char* method, const char* text) = 0;
    virtual void ExecuteJavaScript(const char* text) = 0;
    virtual void ShutdownJavaEngine(bool final) = 0;

    // A world event's Java callback: the third text is made from the event (see the .cpp) and
    // the three-text form runs. Answers the event's Java parameter for a manual event, so that
    // the player can release the message text it handed to that event; null otherwise.
    const char* ExecuteJavaEvent(const char* javaclass, const char* method, SWevent* event);

    int32_t GetState() const { return state_.load(); }

protected:
    // Changed by the GUI thread and, for a pending start only, by the Java thread that reports
    // the start finished.
    std::atomic<int32_t> state_{kJavaIdle};
};

// The rules every engine shares, over four hooks that the runtime engine implements.
class CJavaEngine : public SWlistnode, public CRvxJavaEngine {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    explicit CJavaEngine(TvxPBrowser* player) : player_(player) {}

    // Only from idle. A TarvexException ends in the dead state and an error presentation (answer
    // false); any other exception ends in the dead state and passes on.
    bool ExecuteJavaStartup(const char* startclass) override;
    // Starts Java without a start class first when idle; delivers only while running. A
    // TarvexException shuts the engine down for good and is presented.
    void ExecuteJavaEvent(const char* javaclass, const char* method, const char* text) override;
    using CRvxJavaEngine::ExecuteJavaEvent;
    // Forwarded in every state; failures pass to the caller.
    void ExecuteJavaScript(const char* text) override;
    // Tears a starting or running engine down, and ends what a start class that failed left
    // running; then dead when final, idle otherwise.
    void ShutdownJavaEngine(bool final) override;
    // Java's report that the pending start has finished (true) or failed (false); any thread.
    // Acts only on a pending start, so a late report never revives a shut-down engine; the
    // player then hears that Java has started.
    void JavaStartupComplete(bool ok);

    virtual void Step() {}

    TvxPBrowser* GetBrowser() const { return player_; }

protected:
    // Answers true when a start class was given and its start is now pending.
    virtual bool DoJavaStartup(const char* startclass) = 0;
    virtual void DoJavaEvent(const char* javaclass, const char* method, const char* text) = 0;
    virtual void DoJavaScript(const char* text) = 0;
    virtual void DoJavaDestroy() = 0;

private:
    // The start an event makes when nothing was started: running afterwards whatever the hook
    // answered. A failure leaves the engine dead and passes on.
    void start_without_class();

    TvxPBrowser* player_;
    tvx::HandleMember javahandle_;
    // A start class was handed to Java and no destroy has ended it since: a start that failed may
    // still have left threads of the world's classes running (a static initialiser's).
    std::atomic<bool> javaworld_{false};
};

class CJavaMachine;

// The engine of a browser without Java, or whose Java could not be bound: it shows the reason
// once, at its first start, event or script, and does nothing else.
class TvxPDummyJavaEngine : public CJavaEngine {
public:
    TvxPDummyJavaEngine(CJavaMachine* machine, TvxPBrowser* player, const char* reason);

    const char* GetReason() const { return reason_.get(); }
    CJavaMachine* GetMachine() const { return machine_; }

protected:
    bool DoJavaStartup(const char* startclass) override;
    void DoJavaEvent(const char*, const char*, const char*) override { present_reason(); }
    void DoJavaScript(const char*) override { present_reason(); }
    void DoJavaDestroy() override {}

private:
    void present_reason();

    CJavaMachine* machine_;
    tvx::Text reason_;
};
