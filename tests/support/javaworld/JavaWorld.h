// Test-only Java world fixture: the program's one Java runtime (the host's classes, the viewer's
// API classes and the test page classes in the code base, every JNI call checked), the host
// browser in process with the plug-in's own code linked in (its natives bound to the engine's
// table of stubs, so that a test reads engine state directly), an instance with a window on the
// host's private X server with a writer world streamed in, the instance's class space, calls of
// natives by class, name and signature through JNI, and data objects of that class space.
#pragma once

// Before the X headers that the browser records bring in: they define names the test framework uses.
#include <gtest/gtest.h>

#include "platform/host/HostBrowser.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "plugin/java/Natives.h"
#include "support/fileformat/ByteWriter.h"
#include "support/TempDir.h"

#include <jni.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TvxPWorld;

namespace tvxtest {

// Adds a table of test stubs that the linked plug-in's natives are bound from, after the viewer's
// own (the probe's); kept for the program's life.
void add_test_stubs(std::span<const tvx::plugin::natives::NativeRow> rows);

// The calling thread's JNI environment (the thread is attached on first use).
JNIEnv* jenv();
// The class name of the Java exception pending on the calling thread, cleared; "" for none.
std::string take_exception();
// A Java string's text as modified UTF-8 bytes; "" for null.
std::string utf_of(jstring s);
// A Java string of modified UTF-8 bytes.
jstring jstring_of(const std::string& utf);

// JNI local references made between the two are released when the scope ends.
class JniFrame {
public:
    explicit JniFrame(int capacity = 256);
    ~JniFrame();
    JniFrame(const JniFrame&) = delete;
    JniFrame& operator=(const JniFrame&) = delete;
};

class JavaWorld {
public:
    JavaWorld();
    // Ends the run (the instance destroyed) before the folder goes.
    ~JavaWorld();
    JavaWorld(const JavaWorld&) = delete;
    JavaWorld& operator=(const JavaWorld&) = delete;

    // Writes the world and starts the host on it with Java: the attributes after "src", a window
    // of the size given. Answers the host's start code.
    int start(const Bytes& world, std::vector<tvx::host::Attribute> attributes = {}, int width = 64, int height = 48);
    // Turns the host's loop until the test holds (true) or the time is up (false).
    bool turn_until(const std::function<bool()>& test, int limit_ms = 5000);
    // Turns the loop until the plug-in's timer has ticked `count` more times.
    bool ticks(uint64_t count, int limit_ms = 5000);
    // Turns until the world has unpacked and its scene has loaded.
    bool until_loaded(int limit_ms = 5000);
    // Ends the run now: the instance is destroyed.
    void finish();

    tvx::host::HostBrowser& host() { return *host_; }
    // The instance, player and world; none once the instance is gone or forgotten.
    CUnixNSPluginInstance* instance();
    CUnixNSBrowser* player();
    TvxPWorld* world();
    // The handle Java names the instance by (0 once it is gone).
    jint tarv();

    // The instance's class space, made on first use as the peer makes one: a class loader of the
    // instance handle over the code base. A global reference.
    jobject class_space();
    // A class of the class space, defined and its natives bound; null (the exception cleared)
    // when it cannot be loaded. Classes of the host ("com/tarvex/NNTarvexMain") come from the
    // runtime's class path.
    jclass find_class(const char* name);

    // Calls a static method (a native, private or not) by class, name and signature; the result
    // by the signature's result letter (zero for void). Fails the test when the method is missing.
    jvalue call(const char* cls, const char* name, const char* signature, std::initializer_list<jvalue> args = {});
    jvalue call(const char* cls, const char* name, const char* signature, const std::vector<jvalue>& args);
    // A new object of a class of the class space with the constructor's signature.
    jobject make(const char* cls, const char* signature = "()V", std::initializer_list<jvalue> args = {});
    // Fields of an object, by name and signature letter.
    float float_field(jobject obj, const char* name);
    int int_field(jobject obj, const char* name);
    short short_field(jobject obj, const char* name);
    jobject object_field(jobject obj, const char* name, const char* signature);
    void set_float_field(jobject obj, const char* name, float v);
    void set_int_field(jobject obj, const char* name, int v);
    // Calls an instance method by name and signature (float and void results).
    float call_float(jobject obj, const char* name, const char* signature, std::initializer_list<jvalue> args = {});
    void call_void(jobject obj, const char* name, const char* signature, std::initializer_list<jvalue> args = {});

    const std::string& folder() const { return dir_.path(); }
    std::vector<std::string> log() const;

private:
    TempDir dir_;
    std::string log_path_;
    tvx::host::HostLog log_;
    std::unique_ptr<tvx::host::HostBrowser> host_;
    jobject space_ = nullptr;
    JniFrame frame_;
};

}  // namespace tvxtest
