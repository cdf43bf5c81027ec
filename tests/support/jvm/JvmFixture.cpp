// The Java runtime fixture of the Java test programs.
#include "support/jvm/JvmFixture.h"

#include "platform/jvm/Runtime.h"
#include "plugin/java/engine/JavaHandles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tvxtest {

namespace {

// Starts the test program's one Java runtime before its first test and gives the tests helpers
// over it. Lines logged by the runtime pass through a sink into one vector under a lock, where
// tests copy, clear or await them. A page resets the peer's settings and the log, then builds
// machine, scope, peer and instance in that order, because the later ones use the earlier.
std::mutex g_log_lock;
std::condition_variable g_log_changed;
std::vector<std::string> g_log;

// The lock is dropped before the notify, so a woken waiter does not run straight into a held
// mutex.
void collect(void*, const char* line) {
    {
        const std::lock_guard<std::mutex> guard(g_log_lock);
        g_log.emplace_back(line);
    }
    g_log_changed.notify_all();
}

#ifndef TVX_JVM_BARE
// The viewer's start report, as the natives will bind it: the engine named by its handle.
void JNICALL start_finished(JNIEnv*, jclass, jint, jint engine, jboolean ok) {
    // A report whose handle finds no engine is dropped.
    if (CJavaEngine* e = FindJavaEngine(uint32_t(engine))) e->JavaStartupComplete(ok != JNI_FALSE);
}
#endif

class JvmEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        tvx::jvm::RuntimeSettings settings;
        settings.class_path = {TVX_TEST_JAVA_CLASSES};
        settings.codebase = TVX_TEST_JAVA_CODEBASE;
        settings.check_jni = true;
#ifdef TVX_JVM_BARE
        settings.host_classes = false;
#endif
        std::string error;
        const auto started = tvx::jvm::start_runtime(settings, error);
        // Any other result ends the process, since no test here can run without the runtime.
        if (started != tvx::jvm::StartResult::kStarted) {
            std::fprintf(stderr, "the Java runtime did not start: %s\n", error.c_str());
            std::abort();
        }
        // Set after the start, so lines logged while the runtime starts do not reach g_log.
        tvx::jvm::set_log_sink(collect, nullptr);
#ifndef TVX_JVM_BARE
        JNIEnv* env = tvx::jvm::jni_env();
        jclass peer = env->FindClass("com/tarvex/NNTarvexMain");
        const JNINativeMethod natives[] = {
            {const_cast<char*>("startFinished"), const_cast<char*>("(IIZ)V"), reinterpret_cast<void*>(start_finished)},
        };
        if (!peer || env->RegisterNatives(peer, natives, 1) != JNI_OK) std::abort();
        env->DeleteLocalRef(peer);
#endif
    }
};

// The initializer runs before main, which registers the environment in time for the test run; the
// framework then owns and deletes the object.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new JvmEnvironment);

jclass peer_class(JNIEnv* env) {
    jclass c = env->FindClass("com/tarvex/test/RecordingPeer");
    if (!c) std::abort();
    return c;
}

}  // namespace

JNIEnv* jni() { return tvx::jvm::jni_env(); }
JRIEnv* jri() { return tvx::jvm::jri_env(); }

std::vector<std::string> java_log() {
    const std::lock_guard<std::mutex> guard(g_log_lock);
    // The copy is made under the lock, so a caller can walk it while Java threads add lines.
    return g_log;
}

void clear_java_log() {
    const std::lock_guard<std::mutex> guard(g_log_lock);
    g_log.clear();
}

bool wait_for_java_log(const std::string& line, int ms) {
    std::unique_lock<std::mutex> guard(g_log_lock);
    // The predicate is checked before the first wait, so a line already logged answers at once. An
    // old equal line also matches, so clear the log before the action under test.
    return g_log_changed.wait_for(guard, std::chrono::milliseconds(ms), [&] {
        for (const std::string& l : g_log)
            if (l == line) return true;
        return false;
    });
}

void set_peer_setting(const char* field, const char* signature, int value) {
    JNIEnv* env = jni();
    jclass c = peer_class(env);
    jfieldID f = env->GetStaticFieldID(c, field, signature);
    if (!f) std::abort();
    // Just the first character of the signature decides: whatever is not 'Z' is set as an int.
    if (signature[0] == 'Z')
        env->SetStaticBooleanField(c, f, value ? JNI_TRUE : JNI_FALSE);
    else
        env->SetStaticIntField(c, f, value);
    env->DeleteLocalRef(c);
}

void reset_peer_settings() {
    set_peer_setting("enabled", "Z", 1);
    set_peer_setting("throwFromInit", "Z", 0);
    set_peer_setting("throwFromEvent", "Z", 0);
    set_peer_setting("startMode", "I", kStartOk);
}

jref new_peer(const char* peer_class_name, int handle) {
    JNIEnv* env = jni();
    jclass c = env->FindClass(peer_class_name);
    // The Java exception of the failed lookup stays pending, for take_java_exception to collect.
    if (!c) return 0;
    jmethodID ctor = env->GetMethodID(c, "<init>", "(I)V");
    jobject peer = ctor ? env->NewObject(c, ctor, jint(handle)) : nullptr;
    const jref r = tvx::jvm::make_global(env, peer);
    env->DeleteLocalRef(peer);
    env->DeleteLocalRef(c);
    return r;
}

std::string take_java_exception() {
    JNIEnv* env = jni();
    if (!env->ExceptionCheck()) return "";
    jthrowable thrown = env->ExceptionOccurred();
    if (!thrown) return "";
    // JNI forbids the lookups and calls below while an exception is pending; the local reference
    // keeps the object reachable after the clear.
    env->ExceptionClear();
    jclass c = env->GetObjectClass(thrown);
    // The thrown object's class is itself a java.lang.Class object, so getName is looked up there.
    // It answers a dotted name such as "java.lang.RuntimeException".
    jclass cls = env->FindClass("java/lang/Class");
    jmethodID get_name = env->GetMethodID(cls, "getName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(env->CallObjectMethod(c, get_name));
    if (env->ExceptionCheck() || !name) std::abort();
    const char* chars = env->GetStringUTFChars(name, nullptr);
    std::string out = chars;
    env->ReleaseStringUTFChars(name, chars);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(thrown);
    return out;
}

jref peer_of(NPP_t* npp) { return npp && npp->ndata ? *static_cast<jref*>(npp->ndata) : 0; }

JavaPage::JavaPage(const char* peer_class_name, int handle) {
    // The peer's static fields and the log outlive a page, so what an earlier test left is reset
    // first.
    reset_peer_settings();
    clear_java_log();
    machine = std::make_unique<CNSJavaMachine>(jri(), peer_of);
    scope = std::make_unique<MachineScope>(machine.get());
    peer = new_peer(peer_class_name, handle);
    // The record points at the member itself, so peer_of reads its current value and the page must
    // outlive the instance.
    npp.ndata = &peer;
    instance = std::make_unique<JavaPageInstance>(&npp);
    instance->Init();
}

JavaPage::~JavaPage() {
    // The instance goes first because its engine uses the peer and the machine; the scope goes
    // before the machine it points at.
    instance.reset();
    JRIEnv* env = jri();
    if (peer) env->functions->DisposeGlobalRef(env, peer);
    scope.reset();
    machine.reset();
}

}  // namespace tvxtest
