// Test-only stand-ins around the event engine: a clock the test moves, procedures that record
// every call, a world that records its Java calls, scripted clicks and keys, and a motion
// channel whose end the test decides.
#pragma once

#include "anim/channels/MotionChannel.h"
#include "fileformat/Timer.h"
#include "interact/actions/Action.h"
#include "world/core/World.h"

#include <cstdint>
#include <string>
#include <vector>

class CTvx_Key;
class SWnode;

namespace tvxtest {

// The clock every timer reads while the object lives; starts at `start` ms.
class TestClock {
public:
    explicit TestClock(uint32_t start = 1000);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
    void advance(uint32_t ms);
    void set(uint32_t ms);

private:
    CTvx_Timer::Clock previous_;
};

// One procedure call as a recording procedure saw it. A parameter that is a key of the world's
// keyboard is recorded as the key, any other as the text it held at the time of the call.
struct ProcedureCall {
    SWevent* event;
    int32_t type;  // the kind the procedure was installed for
    void* parameter;
    std::string text;
    CTvx_Key* key;
    void* argument;
};

// Installs recording procedures into the world's catalogue while it lives and collects their
// calls in order. The procedure of the conditional test sets the node's result to `condition`;
// the channel kinds attach the channel they receive to the movable node their parameter names,
// blocking its running sequence as a started motion does.
class RecordingCatalogue {
public:
    explicit RecordingCatalogue(SWworld* world);
    ~RecordingCatalogue();
    RecordingCatalogue(const RecordingCatalogue&) = delete;
    RecordingCatalogue& operator=(const RecordingCatalogue&) = delete;

    // The kind of that type (installed with a recording procedure), or none.
    SWaction* kind(int32_t type) const;
    // The parameter texts of the calls, in order ("<key NAME>" for a key, "<none>" for none).
    std::vector<std::string> texts() const;

    std::vector<ProcedureCall> calls;
    bool condition = false;

private:
    SWworld* world_;
};

// A world that records the Java calls its event engine makes.
class RecordingWorld : public SWworld {
public:
    struct JavaCall {
        SWevent* event;
        std::string javaclass, method;
        bool parameter_null;
    };
    void ExecuteJavaMethod(SWevent* event, const char* javaclass, const char* method,
                           const char* parameter) override;
    std::vector<JavaCall> javacalls;
};

// A click the next pass sees: the hit node and its button (1 right, 2 left, 4 middle).
void script_click(SWworld* world, SWnode* node, int32_t button);
// A key report from the front end: the held flag and the world's key queue.
void script_press(SWworld* world, int32_t code);
void script_release(SWworld* world, int32_t code);

// A channel that never moves anything and ends when the test says so.
class ScriptedChannel : public CTvx_MotionChannel {
public:
    explicit ScriptedChannel(uint8_t type) : CTvx_MotionChannel(type) {}
    CTvx_MotionChannel* Clone() override;
    bool Load(CTvx_HunkFile*) override { return true; }
    // Ends the channel as the world's step ends a finished one: its sequence is released and
    // the channel leaves the running list (when it is in one).
    static void finish(SWworld* world, CTvx_MotionChannel* channel);
    // Channels of this class alive now.
    static int32_t alive;
    ~ScriptedChannel() override { --alive; }

private:
    struct Counted {
        Counted() { ++alive; }
    } counted_;
};

}  // namespace tvxtest
