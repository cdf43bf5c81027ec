// The Java world fixture.
#include "support/javaworld/JavaWorld.h"

#include "platform/jvm/Runtime.h"
#include "plugin/player/Browser.h"
#include "plugin/browser/PluginEntry.h"
#include "plugin/java/Natives.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace tvxtest {

namespace {

// The code base of every class space: the viewer's API classes, then the test page classes.
const std::string& codebase() {
    // Built on first use and kept for the program's life, so the reference handed out stays valid.
    // A colon separates the two parts.
    static const std::string path = std::string(TVX_JAVA_API_CLASSES) + ":" + TVX_TEST_NATIVES_CODEBASE;
    return path;
}

class JavaWorldEnvironment : public ::testing::Environment {
public:
    // The test framework runs this once, before the first test, so the tests share one runtime.
    void SetUp() override {
        tvx::jvm::RuntimeSettings settings;
        settings.class_path = {TVX_TEST_NATIVES_CLASSPATH};
        settings.codebase = codebase();
        settings.check_jni = true;
        std::string error;
        if (tvx::jvm::start_runtime(settings, error) != tvx::jvm::StartResult::kStarted) {
            std::fprintf(stderr, "the Java runtime did not start: %s\n", error.c_str());
            // Aborts instead of failing a test: every fixture call goes through jenv(), so nothing
            // after this could work without a runtime.
            std::abort();
        }
    }
};

// Registered while statics are initialized, ahead of the test run. The framework owns the
// environment and deletes it, so the pointer is not freed here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new JavaWorldEnvironment);

// For classes the fixture cannot do without: a miss prints the pending Java exception and ends the
// program. The result is a local reference that the caller releases.
jclass must_find(JNIEnv* env, const char* name) {
    jclass c = env->FindClass(name);
    if (!c) {
        env->ExceptionDescribe();
        std::abort();
    }
    return c;
}

std::vector<std::span<const tvx::plugin::natives::NativeRow>>& test_stubs() {
    // A function-local static because add_test_stubs is called from static initializers of other
    // source files, whose order against this one is not fixed. The vector is built by whichever
    // call comes first.
    static std::vector<std::span<const tvx::plugin::natives::NativeRow>> tables;
    return tables;
}

// The viewer's stub of that name, else a test table's.
tvx::platform::natives::NativeStub find_stub(const char* name) {
    // The viewer's table is asked first, so a test row of the same name cannot replace a viewer
    // stub. Among test tables the first matching row wins, even when its stub is null.
    if (tvx::platform::natives::NativeStub s = tvx::plugin::natives::FindNativeStub(name)) return s;
    for (std::span<const tvx::plugin::natives::NativeRow> table : test_stubs())
        for (const tvx::plugin::natives::NativeRow& row : table)
            if (std::strcmp(row.stub_name, name) == 0) return row.stub;
    return nullptr;
}

}  // namespace

// Only the span is stored, not the rows, so the table must outlive every later lookup; a static
// array does.
void add_test_stubs(std::span<const tvx::plugin::natives::NativeRow> rows) { test_stubs().push_back(rows); }

JNIEnv* jenv() { return tvx::jvm::jni_env(); }

std::string take_exception() {
    JNIEnv* env = jenv();
    if (!env->ExceptionCheck()) return "";
    // The throwable is fetched before the clear, which would drop it, and the clear comes before
    // the lookups below, since JNI forbids most calls while an exception is pending.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    if (!thrown) return "";
    jclass c = env->GetObjectClass(thrown);
    // getName belongs to java.lang.Class and is called on the throwable's class object, so the
    // answer is dotted, as in "java.lang.RuntimeException".
    jclass cls = must_find(env, "java/lang/Class");
    jmethodID get_name = env->GetMethodID(cls, "getName", "()Ljava/lang/String;");
    auto name = static_cast<jstring>(env->CallObjectMethod(c, get_name));
    env->ExceptionCheck();  // the checked runtime wants the question asked after every call
    std::string out = utf_of(name);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(cls);
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(thrown);
    return out;
}

std::string utf_of(jstring s) {
    if (!s) return "";
    JNIEnv* env = jenv();
    const char* chars = env->GetStringUTFChars(s, nullptr);
    if (!chars) return "";
    // Copied before the release, after which the characters are no longer valid. Modified UTF-8
    // stores U+0000 as two non-zero bytes, so the copy does not stop early at one.
    std::string out = chars;
    env->ReleaseStringUTFChars(s, chars);
    return out;
}

// Reads up to the first zero byte, so text after an embedded NUL is lost. The result is a local
// reference.
jstring jstring_of(const std::string& utf) { return jenv()->NewStringUTF(utf.c_str()); }

// Frames belong to the calling thread and nest: each must be popped on the thread that pushed it,
// innermost first. JavaWorld holds one as a member, so local references made during a test last
// until the world goes.
JniFrame::JniFrame(int capacity) {
    if (jenv()->PushLocalFrame(capacity) != JNI_OK) std::abort();
}

// The null result carries no reference out to the enclosing frame, so objects made inside must not
// be used afterwards.
JniFrame::~JniFrame() { jenv()->PopLocalFrame(nullptr); }

JavaWorld::JavaWorld() = default;

// The run ends while the class space is still referenced. The members then go in reverse order:
// the local frame, the host, its log, and last the folder with the world file.
JavaWorld::~JavaWorld() {
    finish();
    if (space_) jenv()->DeleteGlobalRef(space_);
}

void JavaWorld::finish() {
    // There is no host before start(), and the destructor calls this again after an explicit
    // finish().
    if (host_) host_->finish(tvx::host::kExitSuccess);
}

int JavaWorld::start(const Bytes& world, std::vector<tvx::host::Attribute> attributes, int width, int height) {
    const std::string path = dir_.path() + "world.zo";
    {
        // The inner scope closes the stream, so the whole world is on disk before the host opens
        // it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size()));
    }
    log_path_ = dir_.path() + "host.log";
    log_.open(log_path_);
    tvx::host::HostOptions o;
    o.src = path;
    o.url = "file://" + path;
    o.width = width;
    o.height = height;
    o.headless = true;
    o.java = true;
    o.java_codebase = codebase();
    // The "src" attribute goes first, ahead of those the test gives.
    o.attributes.push_back({"src", path});
    for (auto& a : attributes) o.attributes.push_back(std::move(a));
    host_ = std::make_unique<tvx::host::HostBrowser>(std::move(o), log_);
    // The plug-in's entry points are passed as linked functions instead of being loaded from a
    // library. find_stub among them is what lets its natives bind to test tables.
    host_->use_linked_plugin(
        {&NP_Initialize, &NP_Shutdown, &NP_GetValue, &NP_GetMIMEDescription, &find_stub, &Tvx_InstanceJavaHandle});
    return host_->start();
}

bool JavaWorld::turn_until(const std::function<bool()>& test, int limit_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!test()) {
        // The deadline is looked at between turns only, so one long turn can overrun it. When the
        // time is up or the host stops turning, the test is asked once more, because the last turn
        // may have made it true.
        if (std::chrono::steady_clock::now() > end || !host_ || !host_->turn()) return test();
    }
    return true;
}

bool JavaWorld::ticks(uint64_t count, int limit_ms) {
    if (!host_) return false;
    // The target is absolute: with 10 ticks so far and a count of 3, it waits for 13, and a turn
    // that ticks more than once cannot step past it.
    const uint64_t target = host_->ticks() + count;
    return turn_until([&] { return host_->ticks() >= target; }, limit_ms);
}

bool JavaWorld::until_loaded(int limit_ms) {
    return turn_until(
        [&] {
            // Looked up anew on each turn, since the player may not exist yet or may go away while
            // the loop runs; a null one counts as not loaded.
            CUnixNSBrowser* p = player();
            return p && p->IsStarted();
        },
        limit_ms);
}

CUnixNSPluginInstance* JavaWorld::instance() {
    // An ended host is not asked for its instance, so player() and world(), which build on this,
    // answer null from then on.
    return host_ && !host_->ended() ? tvx::plugin::InstanceOf(host_->instance()) : nullptr;
}

CUnixNSBrowser* JavaWorld::player() {
    CUnixNSPluginInstance* i = instance();
    return i ? i->GetUnixBrowser() : nullptr;
}

TvxPWorld* JavaWorld::world() {
    CUnixNSBrowser* p = player();
    return p ? p->GetWorld() : nullptr;
}

jint JavaWorld::tarv() { return host_ ? jint(Tvx_InstanceJavaHandle(host_->instance())) : 0; }

jobject JavaWorld::class_space() {
    // Made once with the handle current at that moment, so the first use should come after
    // start(). finish() does not drop it.
    if (space_) return space_;
    JNIEnv* env = jenv();
    jclass c = must_find(env, "com/tarvex/NNTarvexClassLoader");
    jmethodID make = env->GetMethodID(c, "<init>", "(ILjava/lang/String;)V");
    jstring base = jstring_of(codebase());
    jobject space = env->NewObject(c, make, tarv(), base);
    if (!space) {
        env->ExceptionDescribe();
        std::abort();
    }
    // The global reference keeps the loader past any JniFrame that was open when it was made; the
    // destructor releases it.
    space_ = env->NewGlobalRef(space);
    env->DeleteLocalRef(space);
    env->DeleteLocalRef(base);
    env->DeleteLocalRef(c);
    return space_;
}

jclass JavaWorld::find_class(const char* name) {
    JNIEnv* env = jenv();
    std::string dotted = name;
    // Class.forName wants dots where JNI names have slashes: "com/tarvex/NNTarvexMain" becomes
    // "com.tarvex.NNTarvexMain".
    for (char& ch : dotted)
        if (ch == '/') ch = '.';
    // Host classes come from the runtime's class path through the loader's parent, like any other.
    jclass loader = must_find(env, "java/lang/Class");
    jmethodID for_name =
        env->GetStaticMethodID(loader, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    jstring n = jstring_of(dotted);
    // Class.forName takes the loader explicitly, which FindClass does not. JNI_TRUE also
    // initializes the class, so a static initializer that throws gives null here too.
    auto c = static_cast<jclass>(env->CallStaticObjectMethod(loader, for_name, n, JNI_TRUE, class_space()));
    env->DeleteLocalRef(n);
    env->DeleteLocalRef(loader);
    // Releasing local references is allowed with an exception pending, so the clean-up can come
    // before this check.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return c;
}

jvalue JavaWorld::call(const char* cls, const char* name, const char* signature, std::initializer_list<jvalue> args) {
    return call(cls, name, signature, std::vector<jvalue>(args));
}

jvalue JavaWorld::call(const char* cls, const char* name, const char* signature, const std::vector<jvalue>& args) {
    JNIEnv* env = jenv();
    jvalue out{};
    jclass c = find_class(cls);
    if (!c) {
        ADD_FAILURE() << "no class " << cls;
        return out;
    }
    jmethodID m = env->GetStaticMethodID(c, name, signature);
    if (!m) {
        // A failed lookup leaves a NoSuchMethodError pending; it is cleared so that
        // take_exception() does not later report it as the method's own.
        env->ExceptionClear();
        ADD_FAILURE() << "no method " << cls << "." << name << signature;
        return out;
    }
    // The letter after the closing parenthesis is the return type: "(IF)Z" gives 'Z'. JNI needs
    // the call that matches it. Class and array types ('L', '[') take the default case and give a
    // local reference.
    const char* result = std::strchr(signature, ')');
    switch (result ? result[1] : 'V') {
    case 'V': env->CallStaticVoidMethodA(c, m, args.data()); break;
    case 'Z': out.z = env->CallStaticBooleanMethodA(c, m, args.data()); break;
    case 'B': out.b = env->CallStaticByteMethodA(c, m, args.data()); break;
    case 'S': out.s = env->CallStaticShortMethodA(c, m, args.data()); break;
    case 'C': out.c = env->CallStaticCharMethodA(c, m, args.data()); break;
    case 'I': out.i = env->CallStaticIntMethodA(c, m, args.data()); break;
    case 'J': out.j = env->CallStaticLongMethodA(c, m, args.data()); break;
    case 'F': out.f = env->CallStaticFloatMethodA(c, m, args.data()); break;
    case 'D': out.d = env->CallStaticDoubleMethodA(c, m, args.data()); break;
    default: out.l = env->CallStaticObjectMethodA(c, m, args.data()); break;
    }
    // Seen here; what is pending stays for the caller (take_exception).
    (void)env->ExceptionCheck();
    env->DeleteLocalRef(c);
    return out;
}

jobject JavaWorld::make(const char* cls, const char* signature, std::initializer_list<jvalue> args) {
    JNIEnv* env = jenv();
    jclass c = find_class(cls);
    if (!c) {
        ADD_FAILURE() << "no class " << cls;
        return nullptr;
    }
    // Constructors are looked up as "<init>" and their signature ends in V, as in "(I)V".
    jmethodID ctor = env->GetMethodID(c, "<init>", signature);
    if (!ctor) {
        env->ExceptionClear();
        ADD_FAILURE() << "no constructor " << cls << signature;
        return nullptr;
    }
    const std::vector<jvalue> a(args);
    jobject obj = env->NewObjectA(c, ctor, a.data());
    (void)env->ExceptionCheck();
    env->DeleteLocalRef(c);
    return obj;
}

namespace {

// Starts from the object's runtime class, so inherited fields are found as well. The id stays
// usable after the class reference is released, because the object keeps its class loaded. A miss
// fails the test without stopping it, and the accessors then give zero or null.
jfieldID field_of(JNIEnv* env, jobject obj, const char* name, const char* signature) {
    jclass c = env->GetObjectClass(obj);
    jfieldID f = env->GetFieldID(c, name, signature);
    env->DeleteLocalRef(c);
    if (!f) {
        env->ExceptionClear();
        ADD_FAILURE() << "no field " << name << " " << signature;
    }
    return f;
}

// The same lookup for methods; a null id makes call_float and call_void skip the call.
jmethodID method_of(JNIEnv* env, jobject obj, const char* name, const char* signature) {
    jclass c = env->GetObjectClass(obj);
    jmethodID m = env->GetMethodID(c, name, signature);
    env->DeleteLocalRef(c);
    if (!m) {
        env->ExceptionClear();
        ADD_FAILURE() << "no method " << name << signature;
    }
    return m;
}

}  // namespace

float JavaWorld::float_field(jobject obj, const char* name) {
    jfieldID f = field_of(jenv(), obj, name, "F");
    return f ? jenv()->GetFloatField(obj, f) : 0.0f;
}

int JavaWorld::int_field(jobject obj, const char* name) {
    jfieldID f = field_of(jenv(), obj, name, "I");
    return f ? jenv()->GetIntField(obj, f) : 0;
}

short JavaWorld::short_field(jobject obj, const char* name) {
    jfieldID f = field_of(jenv(), obj, name, "S");
    return f ? jenv()->GetShortField(obj, f) : 0;
}

jobject JavaWorld::object_field(jobject obj, const char* name, const char* signature) {
    jfieldID f = field_of(jenv(), obj, name, signature);
    return f ? jenv()->GetObjectField(obj, f) : nullptr;
}

void JavaWorld::set_float_field(jobject obj, const char* name, float v) {
    if (jfieldID f = field_of(jenv(), obj, name, "F")) jenv()->SetFloatField(obj, f, v);
}

void JavaWorld::set_int_field(jobject obj, const char* name, int v) {
    if (jfieldID f = field_of(jenv(), obj, name, "I")) jenv()->SetIntField(obj, f, v);
}

float JavaWorld::call_float(jobject obj, const char* name, const char* signature, std::initializer_list<jvalue> args) {
    jmethodID m = method_of(jenv(), obj, name, signature);
    const std::vector<jvalue> a(args);
    // When the method throws, this number means nothing. The exception is left pending, so a test
    // should look at take_exception() before trusting the result.
    const float r = m ? jenv()->CallFloatMethodA(obj, m, a.data()) : 0.0f;
    (void)jenv()->ExceptionCheck();
    return r;
}

void JavaWorld::call_void(jobject obj, const char* name, const char* signature, std::initializer_list<jvalue> args) {
    jmethodID m = method_of(jenv(), obj, name, signature);
    const std::vector<jvalue> a(args);
    if (m) jenv()->CallVoidMethodA(obj, m, a.data());
    (void)jenv()->ExceptionCheck();
}

std::vector<std::string> JavaWorld::log() const {
    // Reads the file through a stream of its own, so it sees only what has reached the file by
    // now. Before start() the path is empty and so is the list.
    std::ifstream in(log_path_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace tvxtest
