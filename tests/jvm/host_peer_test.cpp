// The host's peer, class loader and sandbox over the real runtime: a start class from the page's
// code base, event handlers, page scripts, a new class space per init, what page code may not do,
// and a world's threads: bounded, and ended with their world.
#include "support/jvm/JvmFixture.h"

#include "platform/jvm/Runtime.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tvxtest;
using Log = std::vector<std::string>;

constexpr const char* kHostPeer = "com/tarvex/NNTarvexMain";

// The host's lines (the page's own lines left out), in order.
Log host_lines() {
    Log out;
    for (const std::string& l : java_log())
        if (l.rfind("page ", 0) != 0) out.push_back(l);
    return out;
}

bool logged(const std::string& line) {
    for (const std::string& l : java_log())
        if (l == line) return true;
    return false;
}

// ---- a world's threads, seen through the test classes' census ----

// The host's bounds on a world's threads, as its sandbox names them.
constexpr int kMaxWorldThreads = 32;

// A static method of the census class; the result as an int (booleans 0 or 1).
int census(const char* method, const char* signature, jobject arg) {
    JNIEnv* env = jni();
    jclass c = env->FindClass("com/tarvex/test/Census");
    jmethodID m = c ? env->GetStaticMethodID(c, method, signature) : nullptr;
    int out = -1;
    if (m && signature[std::strlen(signature) - 1] == 'Z')
        out = env->CallStaticBooleanMethod(c, m, arg) ? 1 : 0;
    else if (m)
        out = env->CallStaticIntMethod(c, m, arg);
    EXPECT_EQ(take_java_exception(), "") << method;
    if (c) env->DeleteLocalRef(c);
    return out;
}

// The thread group of the peer's current world: a global JNI reference, kept across the world's end.
jobject world_group(jref peer) {
    JNIEnv* env = jni();
    jobject object = tvx::jvm::resolve(env, peer);
    jclass c = env->FindClass("com/tarvex/test/Census");
    jmethodID m = env->GetStaticMethodID(c, "worldOf", "(Lcom/tarvex/NNTarvexMain;)Lcom/tarvex/host/WorldThreads;");
    jobject local = env->CallStaticObjectMethod(c, m, object);
    EXPECT_EQ(take_java_exception(), "");
    jobject group = env->NewGlobalRef(local);
    env->DeleteLocalRef(local);
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(object);
    return group;
}

std::string group_name(jobject group) {
    JNIEnv* env = jni();
    jclass c = env->FindClass("java/lang/ThreadGroup");
    auto name = static_cast<jstring>(env->CallObjectMethod(group, env->GetMethodID(c, "getName", "()Ljava/lang/String;")));
    EXPECT_EQ(take_java_exception(), "");
    const char* chars = env->GetStringUTFChars(name, nullptr);
    std::string out = chars;
    env->ReleaseStringUTFChars(name, chars);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(c);
    return out;
}

// Polls the condition until it holds; false after `ms` (a bound far above what it should take).
bool eventually(const std::function<bool()>& holds, int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!holds()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The process's threads, as the kernel counts them.
int process_threads() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

// How a world goes: its instance's player is destroyed (the peer's destroy), or the peer is
// initialised for the next world of the same instance without a destroy first.
enum class WorldEnd { kDestroyed, kReplaced };

void end_world(JavaPage& page, WorldEnd how) {
    if (how == WorldEnd::kDestroyed) {
        page.engine().ShutdownJavaEngine(true);
        return;
    }
    JNIEnv* env = jni();
    jobject peer = tvx::jvm::resolve(env, page.peer);
    jclass c = env->GetObjectClass(peer);
    env->CallVoidMethod(peer, env->GetMethodID(c, "init", "()V"));
    EXPECT_EQ(take_java_exception(), "");
    env->DeleteLocalRef(c);
    env->DeleteLocalRef(peer);
}

// A start class that spins where the world's end cannot reach it by an interrupt (in its run(),
// its constructor, its static initialiser, or a task it hands to the runtime's asynchronous
// execution): its thread is stopped after the grace, and one that catches its death every time is
// suspended. The reaper's line comes once the group has no thread left running; a polite thread
// ends on its interrupt.
TEST(HostPeer, AGoneWorldsThreadsAreInterruptedThenStoppedWhereverTheySpin) {
    const struct {
        const char* startclass;
        const char* running;  // the page's line once its threads run
        int threads;          // they are then
        WorldEnd end;
        const char* ended;    // the reaper's verdict after the group's name; null for none
        const char* tidied;   // the page's own line after its interrupt; null for none
    } cases[] = {
        {"page/SpinRun", "page SpinRun spins", 1, WorldEnd::kReplaced, "ended: 1 stopped", nullptr},
        {"page/SpinRun", "page SpinRun spins", 1, WorldEnd::kDestroyed, "ended: 1 stopped", nullptr},
        {"page/SpinConstructor", "page SpinConstructor spins", 1, WorldEnd::kReplaced, "ended: 1 stopped", nullptr},
        {"page/SpinConstructor", "page SpinConstructor spins", 1, WorldEnd::kDestroyed, "ended: 1 stopped", nullptr},
        {"page/SpinStatic", "page SpinStatic spins", 1, WorldEnd::kReplaced, "ended: 1 stopped", nullptr},
        {"page/SpinStatic", "page SpinStatic spins", 1, WorldEnd::kDestroyed, "ended: 1 stopped", nullptr},
        {"page/SpinAsync", "page SpinAsync spins", 2, WorldEnd::kReplaced, "ended: 1 stopped",
         "page SpinAsync waits no more"},
        {"page/SpinCatchingAll", "page SpinCatchingAll spins", 1, WorldEnd::kDestroyed, "ended: 0 stopped, 1 suspended",
         nullptr},
        {"page/Sleeper", "page Sleeper sleeps", 1, WorldEnd::kReplaced, nullptr, "page Sleeper interrupted"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.startclass) + (c.end == WorldEnd::kReplaced ? " replaced" : " destroyed");
        JavaPage page(kHostPeer, 9);
        EXPECT_TRUE(page.engine().ExecuteJavaStartup(c.startclass)) << label;
        ASSERT_TRUE(wait_for_java_log(c.running)) << label;
        jobject group = world_group(page.peer);
        const std::string name = group_name(group);
        EXPECT_EQ(census("running", "(Ljava/lang/ThreadGroup;)I", group), c.threads) << label;
        end_world(page, c.end);
        if (c.tidied) {
            EXPECT_TRUE(wait_for_java_log(c.tidied)) << label;
        }
        if (c.ended) {
            EXPECT_TRUE(wait_for_java_log("Java threads of " + name + " " + c.ended, 20000)) << label;
        } else {
            // Nothing to stop: the group goes once the reaper has looked at it.
            EXPECT_TRUE(eventually([&] { return census("destroyed", "(Ljava/lang/ThreadGroup;)Z", group) == 1; }))
                << label;
        }
        EXPECT_EQ(census("running", "(Ljava/lang/ThreadGroup;)I", group), 0) << label;
        jni()->DeleteGlobalRef(group);
    }
}

// A start class that forks for ever, or makes its threads first and starts them afterwards: its
// world holds at most its bound (the start thread included), the process stays far below 256
// threads, and the rest of the world goes on: its events still reach their handlers.
TEST(HostPeer, AWorldHoldsABoundedNumberOfThreadsAndGoesOnPastIt) {
    const struct {
        const char* startclass;
        const char* refused;
    } cases[] = {
        {"page/Fork", "page Fork refused"},
        {"page/MakeThenStart", "page MakeThenStart refused"},
    };
    for (const auto& c : cases) {
        JavaPage page(kHostPeer, 9);
        EXPECT_TRUE(page.engine().ExecuteJavaStartup(c.startclass)) << c.startclass;
        ASSERT_TRUE(wait_for_java_log(c.refused)) << c.startclass;
        jobject group = world_group(page.peer);
        EXPECT_EQ(census("held", "(Lcom/tarvex/host/WorldThreads;)I", group), kMaxWorldThreads) << c.startclass;
        EXPECT_LT(process_threads(), 256) << c.startclass;
        page.engine().ExecuteJavaEvent("page/Starter", "onClick", "still here");
        EXPECT_TRUE(wait_for_java_log("page onClick still here")) << c.startclass;
        EXPECT_EQ(page.engine().GetState(), kJavaRunning) << c.startclass;
        // Every thread sleeps: the interrupt ends them all, and the group goes.
        page.engine().ShutdownJavaEngine(true);
        EXPECT_TRUE(eventually([&] { return census("destroyed", "(Ljava/lang/ThreadGroup;)Z", group) == 1; }))
            << c.startclass;
        EXPECT_EQ(census("running", "(Ljava/lang/ThreadGroup;)I", group), 0) << c.startclass;
        jni()->DeleteGlobalRef(group);
    }
}

TEST(HostPeer, AStartClassFromTheCodeBaseRunsOnAThreadOfItsOwn) {
    JavaPage page(kHostPeer, 9);
    EXPECT_TRUE(page.engine().ExecuteJavaStartup("page/Starter"));
    ASSERT_TRUE(wait_for_java_log("page Starter runs"));
    EXPECT_EQ(page.engine().GetState(), kJavaRunning);
    EXPECT_EQ(host_lines(), (Log{"Java init", "Java no Tarv", "Java javaEnabled", "Java start page/Starter",
                                 "Java started page/Starter ok=1"}));
    EXPECT_TRUE(logged("page Starter made"));

    clear_java_log();
    page.engine().ExecuteJavaEvent("page/Starter", "onClick", "x");
    page.engine().ExecuteJavaEvent("page/Starter", "hello", "y");  // the started object's method
    page.engine().ExecuteJavaScript("hi there");
    EXPECT_EQ(java_log(), (Log{"Java event page/Starter.onClick(x)", "page onClick x", "Java event page/Starter.hello(y)",
                               "page hello y", "Script hi there"}));
    EXPECT_TRUE(page.errors.calls.empty());
}

TEST(HostPeer, AStartClassThatFailsReportsTheFailure) {
    JavaPage page(kHostPeer, 9);
    EXPECT_TRUE(page.engine().ExecuteJavaStartup("page/BadStart"));
    ASSERT_TRUE(wait_for_java_log("Java started page/BadStart ok=0"));
    EXPECT_EQ(page.engine().GetState(), kJavaDead);
}

TEST(HostPeer, AMissingHandlerFailsTheEventAndShutsTheEngineDown) {
    JavaPage page(kHostPeer, 9);
    page.engine().ExecuteJavaEvent("page/Starter", "noSuchHandler", "x");
    page.engine().ExecuteJavaEvent("page/NoSuchClass", "onClick", "x");
    EXPECT_EQ(page.engine().GetState(), kJavaDead);
    EXPECT_EQ(host_lines(), (Log{"Java init", "Java no Tarv", "Java javaEnabled",
                                 "Java event page/Starter.noSuchHandler(x)", "Java destroy"}));
}

// Direct calls on the peer, to see the exception a handler raises.
class PeerCalls : public ::testing::Test {
protected:
    void SetUp() override {
        env = jni();
        jclass c = env->FindClass(kHostPeer);
        peer = env->NewObject(c, env->GetMethodID(c, "<init>", "(I)V"), jint(3));
        init = env->GetMethodID(c, "init", "()V");
        event = env->GetMethodID(c, "event", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
        destroy = env->GetMethodID(c, "destroy", "()V");
        get_tarv = env->GetMethodID(c, "getTarv", "()I");
        loader = env->GetFieldID(c, "loader", "Lcom/tarvex/NNTarvexClassLoader;");
        env->DeleteLocalRef(c);
        env->CallVoidMethod(peer, init);
        ASSERT_EQ(take_java_exception(), "");
    }
    void TearDown() override { env->DeleteLocalRef(peer); }
    // The exception class the handler ends with ("" for none).
    std::string handle(const char* cls, const char* method, const char* text) {
        jstring a = env->NewStringUTF(cls), b = env->NewStringUTF(method), c = env->NewStringUTF(text);
        env->CallVoidMethod(peer, event, a, b, c);
        std::string thrown = take_java_exception();
        env->DeleteLocalRef(a);
        env->DeleteLocalRef(b);
        env->DeleteLocalRef(c);
        return thrown;
    }
    JNIEnv* env = nullptr;
    jobject peer = nullptr;
    jmethodID init = nullptr, event = nullptr, destroy = nullptr, get_tarv = nullptr;
    jfieldID loader = nullptr;
};

TEST_F(PeerCalls, PageCodeMayReadTheStandardPropertiesAndNothingElse) {
    const char* const kSecurity = "java.lang.SecurityException";
    // The security manager's permission checks raise its subclass.
    const char* const kDenied = "java.security.AccessControlException";
    const struct {
        const char* method;
        const char* text;
        const char* thrown;
    } cases[] = {
        {"exit", "", kSecurity},
        {"halt", "", kSecurity},
        {"readFile", "/etc/passwd", kDenied},
        {"openSocket", "9", kDenied},
        {"readProperty", "user.home", kDenied},
        {"readProperty", "java.class.path", kDenied},
        {"readProperty", "os.name", ""},
        {"readProperty", "line.separator", ""},
        {"makeGroup", "", kSecurity},
        {"threadInHostGroup", "", kDenied},
        {"recurse", "", "java.lang.StackOverflowError"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handle("page/Forbidden", c.method, c.text), c.thrown) << c.method << " " << c.text;
    EXPECT_TRUE(logged("page property os.name=Linux"));
}

TEST_F(PeerCalls, EachInitMakesANewClassSpace) {
    jobject first = env->GetObjectField(peer, loader);
    env->CallVoidMethod(peer, init);
    ASSERT_EQ(take_java_exception(), "");
    jobject second = env->GetObjectField(peer, loader);
    EXPECT_FALSE(env->IsSameObject(first, second));
    env->DeleteLocalRef(first);
    env->DeleteLocalRef(second);
}

TEST_F(PeerCalls, DestroyLeavesTheInstanceHandleZero) {
    EXPECT_EQ(env->CallIntMethod(peer, get_tarv), 3);
    ASSERT_EQ(take_java_exception(), "");
    env->CallVoidMethod(peer, destroy);
    ASSERT_EQ(take_java_exception(), "");
    EXPECT_EQ(env->CallIntMethod(peer, get_tarv), 0);
    EXPECT_EQ(take_java_exception(), "");
}

// A handler runs on the viewer's thread, but the thread it starts is its world's, and ends with it.
TEST_F(PeerCalls, AThreadThatAnEventHandlerStartsIsItsWorldsAndEndsWithIt) {
    jobject group = world_group(tvx::jvm::make_local(env, peer));
    const std::string name = group_name(group);
    EXPECT_EQ(handle("page.Starter", "startSleeper", ""), "");
    EXPECT_TRUE(logged("page sleeper in " + name));
    EXPECT_EQ(census("running", "(Ljava/lang/ThreadGroup;)I", group), 1);
    env->CallVoidMethod(peer, destroy);
    ASSERT_EQ(take_java_exception(), "");
    EXPECT_TRUE(eventually([&] { return census("destroyed", "(Ljava/lang/ThreadGroup;)Z", group) == 1; }));
    env->DeleteGlobalRef(group);
}

TEST_F(PeerCalls, TheClassLoaderRefusesNamesThatAreNoBinaryNames) {
    for (const char* name : {"page..Starter", ".page.Starter", "page.Starter.", "page.Sta rter", ""})
        EXPECT_EQ(handle(name, "onClick", "x"), "java.lang.ClassNotFoundException") << name;
    EXPECT_EQ(handle("page.Starter", "onClick", "ok"), "");
}

}  // namespace
