// The one Java runtime of the process, started over the Java Native Interface, and the bridge
// between its objects and the references of the runtime interface the plug-in is offered.
#pragma once

#include "platform/JavaRuntime.h"
#include "platform/jvm/ModifiedUtf8.h"

#include <jni.h>

#include <string>
#include <vector>

namespace tvx::jvm {

struct RuntimeSettings {
    // Added to the class path after the host's own classes.
    std::vector<std::string> class_path;
    // A directory of page classes for the instances' class loaders; empty for none.
    std::string codebase;
    // The host's classes are on the class path, its log bridge is bound and (with `sandbox`) its
    // security manager installed. Without them the runtime is bare: a browser without the peer.
    bool host_classes = true;
    bool sandbox = true;
    // The runtime checks every JNI call (tests).
    bool check_jni = false;
    // Told when the runtime ends the process while it starts (too little memory for its heap, for
    // one), with what the runtime said, before the process ends with the runtime's own code. It may
    // end the process itself. Null: the process ends as the runtime ends it.
    void (*start_exit)(void* context, const std::string& why) = nullptr;
    void* start_exit_context = nullptr;
};

enum class StartResult {
    kStarted,
    kAlreadyStarted,  // the process has its runtime: these settings were not applied
    kNoLibrary,       // no runtime library to load
    kCreateFailed,    // the runtime refused to start
    kHostClassesMissing,
};

// Starts the runtime once per process; it is never destroyed (the process ends with it).
// `error` says what failed.
StartResult start_runtime(const RuntimeSettings& settings, std::string& error);
bool runtime_started();

// The calling thread's environments, made on first use; a thread the runtime does not know is
// attached as a daemon. Null before the runtime has started or when attaching fails.
JRIEnv* jri_env();
JNIEnv* jni_env();

// A global reference for a runtime object (null: 0); released with the table's DisposeGlobalRef.
jref make_global(JNIEnv* env, jobject object);
// A local reference of the calling thread's current frame.
jref make_local(JNIEnv* env, jobject object);
// A new JNI local reference to what a reference names, or null (with a Java exception pending
// when the reference is not valid on this thread).
jobject resolve(JNIEnv* env, jref ref);

// Where the host's log bridge writes; null drops the lines. Any thread.
using LogSink = void (*)(void* context, const char* line);
void set_log_sink(LogSink sink, void* context);

// A Java exception of the class named, with a message, pending on the calling thread.
void throw_java(JNIEnv* env, const char* class_name, const char* message);


}  // namespace tvx::jvm
