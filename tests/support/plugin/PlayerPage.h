// Test-only page of one instance: the recording error manager, a recording Java machine
// installed as the process's, and a recording instance whose player is built.
#pragma once

#include "support/plugin/RecordingErrorManager.h"
#include "support/plugin/RecordingJava.h"
#include "support/plugin/TestPlayer.h"

#include <string>
#include <vector>

namespace tvxtest {

struct PlayerPage {
    RecordingErrorManager errors;
    RecordingJavaMachine machine;
    MachineScope scope{&machine};
    RecordingInstance instance;

    PlayerPage() { instance.Init(); }

    TestPlayer& player() { return instance.player(); }
    TvxPWorld& world() { return instance.player().world(); }
    RecordingJavaEngine& engine() { return *instance.player().engine(); }

    // The error manager's presentations (its other calls left out), in order.
    std::vector<std::string> presented() const {
        std::vector<std::string> ops;
        for (const auto& c : errors.calls)
            if (c.operation.rfind("Present", 0) == 0) ops.push_back(c.operation);
        return ops;
    }
    // Drives the engine into a state: 1 by a pending start, 2 by a start without a pending
    // report, 4 by a final shutdown; then forgets what the engine logged.
    void bring_engine_to(int32_t state);
};

inline void PlayerPage::bring_engine_to(int32_t state) {
    RecordingJavaEngine& e = engine();
    if (state == kJavaStarting || state == kJavaRunning) {
        e.startup_answer = state == kJavaStarting;
        e.ExecuteJavaStartup("Main");
        e.startup_answer = true;
    } else if (state == kJavaDead) {
        e.ShutdownJavaEngine(true);
    }
    e.log.clear();
}

}  // namespace tvxtest
