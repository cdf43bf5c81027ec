// The host's peer, class loader and sandbox over the real runtime: a start class from the page's
// code base, event handlers, page scripts, a new class space per init, and what page code may not
// do.
#include "support/jvm/JvmFixture.h"

#include "platform/jvm/Runtime.h"

#include <string>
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

TEST_F(PeerCalls, TheClassLoaderRefusesNamesThatAreNoBinaryNames) {
    for (const char* name : {"page..Starter", ".page.Starter", "page.Starter.", "page.Sta rter", ""})
        EXPECT_EQ(handle(name, "onClick", "x"), "java.lang.ClassNotFoundException") << name;
    EXPECT_EQ(handle("page.Starter", "onClick", "ok"), "");
}

}  // namespace
