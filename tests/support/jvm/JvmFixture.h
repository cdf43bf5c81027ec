// Test-only Java runtime fixture: the one runtime of a test program, started before the first
// test with the test classes, the page code base and every JNI call checked; the host log lines
// Java writes; and a page whose player has a runtime Java engine over a recording peer.
#pragma once

// Before the X headers that the browser records bring in: they define names the test framework uses.
#include <gtest/gtest.h>

#include "platform/JavaRuntime.h"
#include "platform/PluginApi.h"
#include "plugin/java/engine/NSJavaMachine.h"
#include "support/plugin/RecordingErrorManager.h"
#include "support/plugin/RecordingJava.h"
#include "support/plugin/TestPlayer.h"

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

namespace tvxtest {

// The calling thread's environments.
JNIEnv* jni();
JRIEnv* jri();

// The host log lines written so far, and forgetting them.
std::vector<std::string> java_log();
void clear_java_log();
// Waits until `line` has been logged (lines from Java threads come late); false after `ms`.
bool wait_for_java_log(const std::string& line, int ms = 5000);

// Sets a static field of the recording peer ("Z" or "I").
void set_peer_setting(const char* field, const char* signature, int value);
// Back to its defaults: enabled, nothing thrown, the start reported at once as a success.
void reset_peer_settings();
// The recording peer's start reports.
enum PeerStart { kStartOk = 0, kStartFails = 1, kStartFromThread = 2, kStartNever = 3 };

// A global reference to a new peer of the class with the instance handle.
jref new_peer(const char* peer_class, int handle);

// The name of the Java exception pending on the calling thread ("" for none); it is cleared.
std::string take_java_exception();

// An instance whose browser record names a peer.
class JavaPageInstance : public RecordingInstance {
public:
    explicit JavaPageInstance(NPP_t* npp) { npp_ = npp; }
};

// The browser's peer answer over the record: `ndata` points at the peer reference.
jref peer_of(NPP_t* npp);

// One page: a recording error manager, the runtime machine installed as the process's, a
// recording peer, and an instance whose player has the runtime engine.
struct JavaPage {
    explicit JavaPage(const char* peer_class = "com/tarvex/test/RecordingPeer", int handle = 7);
    ~JavaPage();

    CNSJavaEngine& engine() { return *static_cast<CNSJavaEngine*>(instance->player().GetJavaEngine()); }

    RecordingErrorManager errors;
    std::unique_ptr<CNSJavaMachine> machine;
    std::unique_ptr<MachineScope> scope;
    jref peer = 0;
    NPP_t npp{};
    std::unique_ptr<JavaPageInstance> instance;
};

}  // namespace tvxtest
