// Test-only Java engine and machine: the engine's hooks log what they are asked, answer chosen
// values and throw on demand; the machine makes such engines and is installed as the process's
// machine for a scope.
#pragma once

#include "plugin/java/engine/JavaEngine.h"
#include "plugin/java/engine/JavaMachine.h"

#include <string>
#include <vector>

namespace tvxtest {

// What a hook throws.
enum class Throw { kNothing, kTarvex, kStd, kBadAlloc };

// Throws what `what` names: a TarvexException of identity TvxErr_GenericJava, a
// std::runtime_error, or std::bad_alloc.
void throw_as(Throw what);

class RecordingJavaEngine : public CJavaEngine {
public:
    explicit RecordingJavaEngine(TvxPBrowser* player) : CJavaEngine(player) {}

    // "start <class>" ("start -" for none), "event <class>|<method>|<text>" ("-" for null),
    // "script <text>", "destroy".
    std::vector<std::string> log;
    bool startup_answer = true;
    Throw startup_throws = Throw::kNothing;
    Throw event_throws = Throw::kNothing;
    Throw script_throws = Throw::kNothing;
    Throw destroy_throws = Throw::kNothing;

protected:
    bool DoJavaStartup(const char* startclass) override;
    void DoJavaEvent(const char* javaclass, const char* method, const char* text) override;
    void DoJavaScript(const char* text) override;
    void DoJavaDestroy() override;
};

class RecordingJavaMachine : public CJavaMachine {
public:
    bool load_answer = true;
    int loads = 0;
    // The engines made, in order (only those still alive may be touched).
    std::vector<RecordingJavaEngine*> engines;

protected:
    bool LoadMachine() override {
        ++loads;
        return load_answer;
    }
    CJavaEngine* DoCreateEngine(TvxPBrowser* player) override;
};

// Installs a machine as the process's for its lifetime (none for none), then restores the
// previous one. It does not own the machine.
class MachineScope {
public:
    explicit MachineScope(CJavaMachine* machine) : previous_(JavaMachine) { JavaMachine = machine; }
    ~MachineScope() { JavaMachine = previous_; }
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

private:
    CJavaMachine* previous_;
};

}  // namespace tvxtest
