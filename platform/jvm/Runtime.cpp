// Starting the one runtime, the calling threads' environments, and the reference table that
// stands between the plug-in's references and the runtime's objects.
#include "platform/jvm/Runtime.h"

#include "platform/jvm/Internal.h"
#include "platform/jvm/Limits.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace tvx::jvm {

namespace detail {

Process g_process;

namespace {

// The calling thread's state; its destructor frees the thread's local references and detaches
// a thread that was attached here.
thread_local std::unique_ptr<ThreadState> t_state;

std::atomic<LogSink> g_sink{nullptr};
std::atomic<void*> g_sink_context{nullptr};

// Loads and keeps a global reference to a class of the system class loader; null on failure,
// with nothing pending.
jclass global_class(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (!local) {
        env->ExceptionClear();
        return nullptr;
    }
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

void JNICALL log_line(JNIEnv* env, jclass, jstring text) {
    const LogSink sink = g_sink.load();
    if (!sink || !text) return;
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) return;  // OutOfMemoryError pending for the caller
    sink(g_sink_context.load(), chars);
    env->ReleaseStringUTFChars(text, chars);
}

// ThreadGroup's count of threads made in it and not yet started, which Java does not tell. A
// world's bound on its threads counts them: a world could otherwise make its threads first and
// start them all afterwards.
std::atomic<jfieldID> g_unstarted_field{nullptr};

jint JNICALL unstarted_threads(JNIEnv* env, jclass, jobject group) {
    const jfieldID field = g_unstarted_field.load();
    return group && field ? env->GetIntField(group, field) : 0;
}

// Binds the sandbox's natives; false with nothing pending when the class lacks them.
bool bind_sandbox(JNIEnv* env, jclass sandbox) {
    jclass group = env->FindClass("java/lang/ThreadGroup");
    const jfieldID field = group ? env->GetFieldID(group, "nUnstartedThreads", "I") : nullptr;
    env->ExceptionClear();  // a runtime without the field counts started threads only
    if (group) env->DeleteLocalRef(group);
    g_unstarted_field.store(field);
    const JNINativeMethod natives[] = {
        {const_cast<char*>("unstarted"), const_cast<char*>("(Ljava/lang/ThreadGroup;)I"),
         reinterpret_cast<void*>(unstarted_threads)},
    };
    if (env->RegisterNatives(sandbox, natives, 1) == JNI_OK) return true;
    env->ExceptionClear();
    return false;
}

// What the runtime says while it starts is held, so that a start that fails can be told in one line
// of the caller's; once it has started, its lines pass straight to where it writes them.
// The runtime's own threads may print while it starts, so the held lines have a lock.
std::atomic<bool> g_starting{false};
std::mutex g_start_lines_lock;
std::string g_start_lines;
const RuntimeSettings* g_start_settings = nullptr;

jint JNICALL runtime_vfprintf(FILE* stream, const char* format, va_list args) {
    if (!g_starting.load()) return std::vfprintf(stream, format, args);
    char text[1024];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    const std::lock_guard<std::mutex> guard(g_start_lines_lock);
    if (n > 0 && g_start_lines.size() < kMaxStartTextBytes)
        g_start_lines.append(text, std::min(size_t(n), sizeof text - 1));
    return n;
}

// What the runtime said while it started, as one line: its lines joined, without the heading that
// only says that it failed.
std::string start_reason() {
    const std::lock_guard<std::mutex> guard(g_start_lines_lock);
    std::string reason, line;
    auto flush = [&] {
        if (!line.empty() && line != "Error occurred during initialization of VM") {
            if (!reason.empty()) reason += "; ";
            reason += line;
        }
        line.clear();
    };
    for (const char c : g_start_lines) {
        if (c == '\n' || c == '\r') flush();
        else line += c;
    }
    flush();
    return reason;
}

// The runtime ends the process: through its exit hook with a code, or (a failed start, a fatal
// error) through its abort hook. Only a start's end is told.
void tell_start_end(const std::string& fallback) {
    if (!g_starting.load() || !g_start_settings || !g_start_settings->start_exit) return;
    g_starting.store(false);
    std::string why = start_reason();
    if (why.empty()) why = fallback;
    g_start_settings->start_exit(g_start_settings->start_exit_context, why);
}

void JNICALL runtime_exit(jint code) { tell_start_end("it ended with code " + std::to_string(code)); }

void JNICALL runtime_abort() { tell_start_end("it aborted"); }

// Passes on what the runtime said while it started (a warning, say): the start went well.
void release_start_lines() {
    g_starting.store(false);
    const std::lock_guard<std::mutex> guard(g_start_lines_lock);
    if (!g_start_lines.empty()) std::fputs(g_start_lines.c_str(), stderr);
    g_start_lines.clear();
    g_start_settings = nullptr;
}

std::string join_class_path(const RuntimeSettings& s) {
    std::string path;
    if (s.host_classes) path = TVX_JAVA_HOST_CLASSES;
    for (const std::string& entry : s.class_path) {
        if (!path.empty()) path += ':';
        path += entry;
    }
    return path;
}

}  // namespace

ThreadState::~ThreadState() {
    JNIEnv* env = jni;
    if (!env) return;
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) release_locals(env, *it);
    if (attached_here) g_process.vm->DetachCurrentThread();
}

ThreadState* thread_state() {
    if (t_state) return t_state.get();
    if (!g_process.vm) return nullptr;
    JNIEnv* env = nullptr;
    bool attached = false;
    if (g_process.vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8) != JNI_OK) {
        if (g_process.vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) return nullptr;
        attached = true;
    }
    try {
        auto state = std::make_unique<ThreadState>();
        state->jri.functions = &g_functions;
        state->jni = env;
        state->attached_here = attached;
        state->frames.emplace_back();
        t_state = std::move(state);
    } catch (const std::bad_alloc&) {
        if (attached) g_process.vm->DetachCurrentThread();
        return nullptr;
    }
    return t_state.get();
}

void release_locals(JNIEnv* env, std::vector<jref>& frame) {
    const std::unique_lock<std::shared_mutex> guard(g_process.refs_lock);
    for (jref r : frame) {
        auto* ref = static_cast<Ref*>(g_process.refs.lookup(r, kRefKind));
        if (!ref) continue;
        g_process.refs.release(r);
        if (ref->object) env->DeleteGlobalRef(ref->object);
        delete ref;
    }
    frame.clear();
}

jref issue(JNIEnv* env, ThreadState* t, jobject object, const std::string* class_name, bool global) {
    jobject held = nullptr;
    if (object) {
        held = env->NewGlobalRef(object);
        if (!held) {
            throw_java(env, "java/lang/OutOfMemoryError", "no reference");
            return 0;
        }
    }
    Ref* ref = new (std::nothrow) Ref{held, class_name, global ? nullptr : t};
    jref r = 0;
    if (ref) {
        const std::unique_lock<std::shared_mutex> guard(g_process.refs_lock);
        r = g_process.refs.issue(ref, kRefKind, ref->thread);
        if (r && !global) {
            try {
                t->frames.back().push_back(r);
            } catch (const std::bad_alloc&) {
                g_process.refs.release(r);
                r = 0;
            }
        }
    }
    if (!r) {
        delete ref;
        if (held) env->DeleteGlobalRef(held);
        throw_java(env, "java/lang/OutOfMemoryError", "reference table full");
    }
    return r;
}

bool find_ref(JNIEnv* env, ThreadState* t, jref r, Ref& out) {
    if (r == 0) {
        throw_java(env, "java/lang/NullPointerException", "null reference");
        return false;
    }
    const std::shared_lock<std::shared_mutex> guard(g_process.refs_lock);
    auto* ref = static_cast<Ref*>(g_process.refs.lookup(r, kRefKind));
    if (!ref || (ref->thread && ref->thread != t)) {
        throw_java(env, "java/lang/IllegalArgumentException", "invalid reference");
        return false;
    }
    out = *ref;
    if (ref->object) {
        // A local copy, so that a disposal on another thread cannot pull the object away.
        out.object = env->NewLocalRef(ref->object);
        if (!out.object) {
            throw_java(env, "java/lang/IllegalArgumentException", "reference to a collected object");
            return false;
        }
    }
    return true;
}

jobject resolve_object(JNIEnv* env, ThreadState* t, jref r) {
    Ref ref;
    if (!find_ref(env, t, r, ref)) return nullptr;
    if (!ref.object) {
        throw_java(env, "java/lang/IllegalArgumentException", "a class known by name only");
        return nullptr;
    }
    return ref.object;
}

}  // namespace detail

using namespace detail;

namespace {

// Holds what is written to standard error while it lives, then passes it on without the
// runtime's note that installing a security manager is deprecated: a note for the maintainers of
// the installing class, printed on every start, that would reach every user's terminal. The
// runtime writes it to the process's standard error whatever System.err is, so it is held at
// the descriptor. Anything else written meanwhile, from any thread, is passed on.
class HeldStandardError {
public:
    HeldStandardError() {
        std::fflush(stderr);
        held_ = std::tmpfile();
        saved_ = held_ ? dup(2) : -1;
        if (saved_ < 0 || dup2(fileno(held_), 2) < 0) release_file();
    }
    ~HeldStandardError() {
        if (!held_) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        std::rewind(held_);
        char line[1024];
        while (std::fgets(line, sizeof line, held_)) {
            if (!deprecation_note(line)) std::fputs(line, stderr);
        }
        std::fflush(stderr);
        release_file();
    }
    HeldStandardError(const HeldStandardError&) = delete;
    HeldStandardError& operator=(const HeldStandardError&) = delete;

private:
    static bool deprecation_note(const char* line) {
        if (std::strncmp(line, "WARNING: ", 9) != 0) return false;
        for (const char* part : {"terminally deprecated method in java.lang.System", "System::setSecurityManager",
                                 "maintainers of com.tarvex.host.Sandbox"})
            if (std::strstr(line, part)) return true;
        return false;
    }
    void release_file() {
        if (saved_ >= 0) close(saved_);
        if (held_) std::fclose(held_);
        saved_ = -1;
        held_ = nullptr;
    }

    std::FILE* held_ = nullptr;
    int saved_ = -1;
};

}  // namespace

void throw_java(JNIEnv* env, const char* class_name, const char* message) {
    if (env->ExceptionCheck()) return;
    jclass cls = env->FindClass(class_name);
    if (!cls) return;  // the failure to find it is pending instead
    env->ThrowNew(cls, message);
    env->DeleteLocalRef(cls);
}

StartResult start_runtime(const RuntimeSettings& settings, std::string& error) {
    static std::mutex start_lock;
    const std::lock_guard<std::mutex> guard(start_lock);
    if (g_process.vm) return StartResult::kAlreadyStarted;
    if (g_process.start_failed) {
        error = "the runtime failed to start earlier";
        return StartResult::kCreateFailed;
    }
    void* library = dlopen(TVX_JVM_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        const char* why = dlerror();
        error = std::string("cannot load the Java runtime ") + TVX_JVM_LIBRARY + ": " + (why ? why : "");
        return StartResult::kNoLibrary;
    }
    using CreateFn = jint(JNICALL*)(JavaVM**, void**, void*);
    auto create = reinterpret_cast<CreateFn>(dlsym(library, "JNI_CreateJavaVM"));
    if (!create) {
        error = "the Java runtime library lacks JNI_CreateJavaVM";
        return StartResult::kNoLibrary;
    }
    std::vector<std::string> texts = {
        "-Djava.class.path=" + join_class_path(settings),
        "-Djava.awt.headless=true",
        "-Xrs",
        "-Xmx" + std::to_string(kHeapMiB) + "m",
        "-Djava.security.manager=allow",
        // The shared pool's threads belong to no world, so a world's task there would outlive its
        // world: without them, asynchronous tasks get a thread of their caller's (its world's)
        // group each, and pool tasks run in the threads that join them.
        "-Djava.util.concurrent.ForkJoinPool.common.parallelism=0",
    };
    if (!settings.codebase.empty()) texts.push_back("-Dcom.tarvex.host.codebase=" + settings.codebase);
    if (settings.check_jni) texts.push_back("-Xcheck:jni");
    // The runtime's hooks: where it prints, and what it calls before it ends the process.
    texts.emplace_back("vfprintf");
    texts.emplace_back("exit");
    texts.emplace_back("abort");
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) options[i].optionString = texts[i].data();
    options[texts.size() - 3].extraInfo = reinterpret_cast<void*>(runtime_vfprintf);
    options[texts.size() - 2].extraInfo = reinterpret_cast<void*>(runtime_exit);
    options[texts.size() - 1].extraInfo = reinterpret_cast<void*>(runtime_abort);
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = jint(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    {
        const std::lock_guard<std::mutex> guard(g_start_lines_lock);
        g_start_lines.clear();
    }
    g_start_settings = &settings;
    g_starting.store(true);
    if (create(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        g_process.start_failed = true;
        const std::string why = start_reason();
        g_starting.store(false);
        {
            const std::lock_guard<std::mutex> guard(g_start_lines_lock);
            g_start_lines.clear();
        }
        g_start_settings = nullptr;
        error = "the Java runtime refused to start" + (why.empty() ? std::string() : ": " + why);
        return StartResult::kCreateFailed;
    }
    release_start_lines();
    Process& p = g_process;
    p.string_class = global_class(env, "java/lang/String");
    p.class_class = global_class(env, "java/lang/Class");
    p.int_array_class = global_class(env, "[I");
    p.byte_array_class = global_class(env, "[B");
    jclass loader_class = env->FindClass("java/lang/ClassLoader");
    jmethodID system_loader =
        env->GetStaticMethodID(loader_class, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    p.load_class = env->GetMethodID(loader_class, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    jobject loader = env->CallStaticObjectMethod(loader_class, system_loader);
    if (env->ExceptionCheck()) loader = nullptr;
    p.system_loader = env->NewGlobalRef(loader);
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(loader_class);
    p.class_get_name = env->GetMethodID(p.class_class, "getName", "()Ljava/lang/String;");
    jclass method_class = env->FindClass("java/lang/reflect/Method");
    p.method_parameter_types = env->GetMethodID(method_class, "getParameterTypes", "()[Ljava/lang/Class;");
    env->DeleteLocalRef(method_class);
    if (env->ExceptionCheck() || !p.string_class || !p.class_class || !p.int_array_class || !p.byte_array_class ||
        !p.system_loader || !p.class_get_name || !p.method_parameter_types) {
        env->ExceptionDescribe();
        error = "the Java runtime lacks its own classes";
        p.vm = vm;
        return StartResult::kCreateFailed;
    }
    p.vm = vm;
    if (settings.host_classes) {
        jclass log = env->FindClass("com/tarvex/host/Log");
        const JNINativeMethod natives[] = {
            {const_cast<char*>("line"), const_cast<char*>("(Ljava/lang/String;)V"), reinterpret_cast<void*>(log_line)},
        };
        if (!log || env->RegisterNatives(log, natives, 1) != JNI_OK) {
            env->ExceptionClear();
            error = std::string("the host's Java classes are missing from ") + TVX_JAVA_HOST_CLASSES;
            return StartResult::kHostClassesMissing;
        }
        env->DeleteLocalRef(log);
        if (settings.sandbox) {
            jclass sandbox = env->FindClass("com/tarvex/host/Sandbox");
            jmethodID install =
                sandbox && bind_sandbox(env, sandbox) ? env->GetStaticMethodID(sandbox, "install", "()V") : nullptr;
            if (install) {
                const HeldStandardError held;
                env->CallStaticVoidMethod(sandbox, install);
            }
            if (!install || env->ExceptionCheck()) {
                env->ExceptionDescribe();
                error = "the host's sandbox could not be installed";
                return StartResult::kHostClassesMissing;
            }
            env->DeleteLocalRef(sandbox);
        }
    }
    return StartResult::kStarted;
}

bool runtime_started() { return g_process.vm != nullptr; }

JRIEnv* jri_env() {
    ThreadState* t = thread_state();
    return t ? &t->jri : nullptr;
}

JNIEnv* jni_env() {
    ThreadState* t = thread_state();
    return t ? t->jni : nullptr;
}

jref make_global(JNIEnv* env, jobject object) {
    ThreadState* t = thread_state();
    if (!t || !object) return 0;
    return issue(env, t, object, nullptr, true);
}

jref make_local(JNIEnv* env, jobject object) {
    ThreadState* t = thread_state();
    if (!t || !object) return 0;
    return issue(env, t, object, nullptr, false);
}

jobject resolve(JNIEnv* env, jref ref) {
    ThreadState* t = thread_state();
    if (!t) return nullptr;
    return resolve_object(env, t, ref);
}

void set_log_sink(LogSink sink, void* context) {
    g_sink_context.store(context);
    g_sink.store(sink);
}

}  // namespace tvx::jvm
