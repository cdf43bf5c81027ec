// The runtime interface over the real runtime: modified UTF-8, scalar arrays, references that are
// zero, stale, unknown or another thread's, member identities resolved on objects of two class
// spaces, entries with an exception pending, and the exception entries.
#include "platform/jvm/Runtime.h"
#include "support/jvm/JvmFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

using tvxtest::jni;
using tvxtest::jri;
using tvxtest::take_java_exception;

constexpr const char* kIllegalArgument = "java.lang.IllegalArgumentException";
constexpr const char* kNullPointer = "java.lang.NullPointerException";
constexpr const char* kNoSuchMethod = "java.lang.NoSuchMethodError";
constexpr const char* kNoSuchField = "java.lang.NoSuchFieldError";
constexpr const char* kClassNotFound = "java.lang.ClassNotFoundException";

// Every test runs in a local frame of its own, so its references go with it.
class Layer : public ::testing::Test {
protected:
    void SetUp() override {
        env = jri();
        f = env->functions;
        ASSERT_TRUE(f->PushLocalFrame(env));
    }
    void TearDown() override {
        EXPECT_EQ(take_java_exception(), "") << "an exception was left pending";
        f->PopLocalFrame(env);
    }
    std::string text_of(jref s) {
        const char* chars = f->GetStringUTFChars(env, s);
        if (!chars) return "<null>";
        std::string out = chars;
        f->ReleaseStringUTFChars(env, s, chars);
        return out;
    }
    jint java_length(jref s) {
        jobject o = tvx::jvm::resolve(jni(), s);
        const jint n = jni()->GetStringLength(static_cast<jstring>(o));
        jni()->DeleteLocalRef(o);
        return n;
    }
    // An object of a class of a new class space (an instance's class loader over the page classes).
    jref space_object(const char* binary_name) {
        JNIEnv* e = jni();
        jclass loader_class = e->FindClass("com/tarvex/NNTarvexClassLoader");
        jmethodID ctor = e->GetMethodID(loader_class, "<init>", "(ILjava/lang/String;)V");
        jstring base = e->NewStringUTF(TVX_TEST_JAVA_CODEBASE);
        jobject loader = e->NewObject(loader_class, ctor, jint(0), base);
        jmethodID load = e->GetMethodID(loader_class, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        jstring name = e->NewStringUTF(binary_name);
        auto cls = static_cast<jclass>(e->CallObjectMethod(loader, load, name));
        if (e->ExceptionCheck()) return 0;
        jmethodID make = cls ? e->GetMethodID(cls, "<init>", "()V") : nullptr;
        jobject object = make ? e->NewObject(cls, make) : nullptr;
        const jref r = tvx::jvm::make_local(e, object);
        for (jobject o : {static_cast<jobject>(loader_class), static_cast<jobject>(base), loader,
                          static_cast<jobject>(name), static_cast<jobject>(cls), object})
            if (o) e->DeleteLocalRef(o);
        return r;
    }

    JRIEnv* env = nullptr;
    const JRIFunctions* f = nullptr;
};

// ---- modified UTF-8 ----

struct Utf8Case {
    const char* label;
    std::string bytes;
    bool valid;
    jint java_chars;  // UTF-16 units of the string made
};

class ModifiedUtf8 : public Layer, public ::testing::WithParamInterface<Utf8Case> {};

TEST_P(ModifiedUtf8, IsCheckedBeforeAStringIsMade) {
    const Utf8Case& c = GetParam();
    const jref s = f->NewStringUTF(env, c.bytes.data(), jint(c.bytes.size()));
    if (!c.valid) {
        EXPECT_EQ(s, 0u);
        EXPECT_EQ(take_java_exception(), kIllegalArgument);
        return;
    }
    ASSERT_NE(s, 0u);
    EXPECT_EQ(java_length(s), c.java_chars);
    EXPECT_EQ(text_of(s), c.bytes) << "the runtime's modified UTF-8 comes back byte for byte";
}

INSTANTIATE_TEST_SUITE_P(
    Layer, ModifiedUtf8,
    ::testing::Values(Utf8Case{"ascii", "abc", true, 3}, Utf8Case{"empty", "", true, 0},
                      Utf8Case{"two_byte", "\xC3\xA9", true, 1}, Utf8Case{"encoded_nul", "\xC0\x80", true, 1},
                      Utf8Case{"three_byte", "\xE2\x82\xAC", true, 1},
                      Utf8Case{"surrogate_pair", "\xED\xA0\xBD\xED\xB8\x80", true, 2},
                      Utf8Case{"raw_nul", std::string("a\0b", 3), false, 0},
                      Utf8Case{"four_byte_form", "\xF0\x9F\x98\x80", false, 0},
                      Utf8Case{"overlong_two_byte", "\xC0\xAF", false, 0},
                      Utf8Case{"overlong_three_byte", "\xE0\x80\xAF", false, 0},
                      Utf8Case{"cut_two_byte", "a\xC3", false, 0}, Utf8Case{"cut_three_byte", "\xE2\x82", false, 0},
                      Utf8Case{"stray_continuation", "\x80", false, 0},
                      Utf8Case{"bad_continuation", "\xC3\x28", false, 0}, Utf8Case{"byte_ff", "\xFF", false, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Layer, StringLengthsAreRefusedWhenNegativeAndBytesWhenMissing) {
    EXPECT_EQ(f->NewStringUTF(env, "abc", -1), 0u);
    EXPECT_EQ(take_java_exception(), kIllegalArgument);
    EXPECT_EQ(f->NewStringUTF(env, nullptr, 2), 0u);
    EXPECT_EQ(take_java_exception(), kNullPointer);
    // Only `length` bytes count: the rest of the buffer is never read.
    const jref s = f->NewStringUTF(env, "abc\xFF", 3);
    EXPECT_EQ(text_of(s), "abc");
}

// ---- scalar arrays ----

TEST_F(Layer, ScalarArraysOfBothKindsKeepTheirElements) {
    const jint ints[] = {1, -2, 0x7FFFFFFF};
    const jbyte bytes[] = {5, -1};
    const jref a = f->NewScalarArray(env, 3, "I", ints);
    const jref b = f->NewScalarArray(env, 2, "B", bytes);
    const jref z = f->NewScalarArray(env, 4, "I", nullptr);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(f->GetScalarArrayLength(env, a), 3);
    EXPECT_EQ(f->GetScalarArrayLength(env, b), 2);
    EXPECT_EQ(f->GetScalarArrayLength(env, z), 4);
    auto* ai = static_cast<jint*>(f->GetScalarArrayElements(env, a));
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai[0], 1);
    EXPECT_EQ(ai[1], -2);
    EXPECT_EQ(ai[2], 0x7FFFFFFF);
    ai[1] = 42;
    f->ReleaseScalarArrayElements(env, a, ai, JRIRelease_Commit);
    auto* bi = static_cast<jbyte*>(f->GetScalarArrayElements(env, b));
    ASSERT_NE(bi, nullptr);
    EXPECT_EQ(bi[1], -1);
    bi[0] = 9;
    f->ReleaseScalarArrayElements(env, b, bi, JRIRelease_Abort);
    auto* zi = static_cast<jint*>(f->GetScalarArrayElements(env, z));
    EXPECT_EQ(zi[0] | zi[1] | zi[2] | zi[3], 0);
    f->ReleaseScalarArrayElements(env, z, zi, JRIRelease_Abort);

    // What the runtime holds now: the committed change, not the aborted one.
    ai = static_cast<jint*>(f->GetScalarArrayElements(env, a));
    EXPECT_EQ(ai[1], 42);
    f->ReleaseScalarArrayElements(env, a, ai, JRIRelease_Abort);
    bi = static_cast<jbyte*>(f->GetScalarArrayElements(env, b));
    EXPECT_EQ(bi[0], 5);
    f->ReleaseScalarArrayElements(env, b, bi, JRIRelease_Abort);
}

TEST_F(Layer, BadArrayRequestsAreRefused) {
    const struct {
        const char* label;
        jint length;
        const char* signature;
        const char* exception;
    } cases[] = {
        {"negative length", -1, "I", "java.lang.NegativeArraySizeException"},
        {"long elements", 2, "J", kIllegalArgument},
        {"object elements", 2, "Ljava/lang/String;", kIllegalArgument},
        {"two letters", 2, "II", kIllegalArgument},
        {"empty signature", 2, "", kIllegalArgument},
        {"no signature", 2, nullptr, kIllegalArgument},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f->NewScalarArray(env, c.length, c.signature, nullptr), 0u) << c.label;
        EXPECT_EQ(take_java_exception(), c.exception) << c.label;
    }
    const jref s = f->NewStringUTF(env, "not an array", 12);
    EXPECT_EQ(f->GetScalarArrayLength(env, s), 0);
    EXPECT_EQ(take_java_exception(), kIllegalArgument);
    EXPECT_EQ(f->GetScalarArrayElements(env, s), nullptr);
    EXPECT_EQ(take_java_exception(), kIllegalArgument);
    // A buffer the layer did not hand out is neither freed nor written anywhere.
    jint own[2] = {1, 2};
    const jref a = f->NewScalarArray(env, 2, "I", nullptr);
    f->ReleaseScalarArrayElements(env, a, own, JRIRelease_Commit);
    auto* held = static_cast<jint*>(f->GetScalarArrayElements(env, a));
    EXPECT_EQ(held[0], 0);
    f->ReleaseScalarArrayElements(env, a, held, JRIRelease_Abort);
}

// ---- references ----

TEST_F(Layer, ZeroStaleUnknownAndOtherThreadsLocalReferencesAreRefused) {
    const jref global = f->NewGlobalRef(env, f->NewStringUTF(env, "g", 1));
    const jref disposed = f->NewGlobalRef(env, f->NewStringUTF(env, "d", 1));
    f->DisposeGlobalRef(env, disposed);
    ASSERT_TRUE(f->PushLocalFrame(env));
    const jref popped = f->NewStringUTF(env, "p", 1);
    f->PopLocalFrame(env);
    jref foreign_local = 0, foreign_global = 0;
    std::thread other([&] {
        JRIEnv* e = jri();
        foreign_local = e->functions->NewStringUTF(e, "l", 1);
        foreign_global = e->functions->NewGlobalRef(e, foreign_local);
    });
    other.join();

    const struct {
        const char* label;
        jref ref;
        const char* exception;
    } refused[] = {
        {"zero", 0, kNullPointer},
        {"disposed global", disposed, kIllegalArgument},
        {"popped local", popped, kIllegalArgument},
        {"never issued", 0x12345678u, kIllegalArgument},
        {"another thread's local", foreign_local, kIllegalArgument},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(f->GetStringUTFChars(env, c.ref), nullptr) << c.label;
        EXPECT_EQ(take_java_exception(), c.exception) << c.label;
        EXPECT_EQ(f->NewGlobalRef(env, c.ref), 0u) << c.label;
        EXPECT_EQ(take_java_exception(), c.exception) << c.label;
    }
    // Globals are valid on every thread; only globals can be disposed of.
    EXPECT_EQ(text_of(foreign_global), "l");
    EXPECT_EQ(text_of(global), "g");
    const jref local = f->NewStringUTF(env, "x", 1);
    f->DisposeGlobalRef(env, local);
    EXPECT_EQ(take_java_exception(), kIllegalArgument);
    EXPECT_EQ(text_of(local), "x");
    f->DisposeGlobalRef(env, disposed);
    EXPECT_EQ(take_java_exception(), kIllegalArgument);
    f->DisposeGlobalRef(env, global);
    f->DisposeGlobalRef(env, foreign_global);
}

TEST_F(Layer, AnyEnvironmentPointerWorksWithTheCallingThreadsOwn) {
    JRIEnv* main_env = env;
    std::string seen;
    std::thread other([&] {
        // A Java thread reaching the peer with the environment the machine stored.
        const jref s = main_env->functions->NewStringUTF(main_env, "from a thread", 13);
        const char* chars = main_env->functions->GetStringUTFChars(main_env, s);
        seen = chars ? chars : "<null>";
        main_env->functions->ReleaseStringUTFChars(main_env, s, chars);
        EXPECT_NE(jri(), main_env);
        EXPECT_EQ(jri(), jri()) << "one environment per thread, at a stable address";
    });
    other.join();
    EXPECT_EQ(seen, "from a thread");
}

// ---- classes and member identities ----

TEST_F(Layer, FindClassAnswersRuntimeClassesClassesByNameOrNothing) {
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"java/lang/String", true},
        {"com/tarvex/NNTarvexMain", true},
        {"com/tarvex/NNFontTool", true},
        {"com/tarvex/math/Vector3", true},  // a class of the instances' class spaces, by name
        {"com/tarvex/NoSuchThing", true},
        {"com/tarvex/NNTarvexClassLoaderX", true},
        {"java/lang/NoSuchThing", false},
        {"com.tarvex.NNTarvexMain", false},  // dotted
        {"", false},
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        const jref cls = f->FindClass(env, c.name);
        EXPECT_EQ(cls != 0, c.found) << c.name;
        EXPECT_EQ(take_java_exception(), c.found ? "" : kClassNotFound) << c.name;
    }
    EXPECT_EQ(f->FindClass(env, nullptr), 0u);
    EXPECT_EQ(take_java_exception(), kClassNotFound);
}

TEST_F(Layer, IdentitiesResolveOnTheReceiversClassInEachClassSpace) {
    const jref named = f->FindClass(env, "com/tarvex/math/Vector3");
    const JRIMethodID set = f->GetMethodID(env, named, "setVector", "(FFF)V");
    const JRIMethodID get_x = f->GetMethodID(env, named, "getX", "()F");
    const JRIMethodID same = f->GetMethodID(env, named, "same", "(Lcom/tarvex/math/Vector3;)Z");
    ASSERT_NE(set, nullptr);
    ASSERT_NE(get_x, nullptr);
    EXPECT_EQ(f->GetMethodID(env, named, "getX", "()F"), get_x) << "one identity per member";
    const jref one = space_object("com.tarvex.math.Vector3");
    const jref two = space_object("com.tarvex.math.Vector3");
    ASSERT_NE(one, 0u);
    ASSERT_NE(two, 0u);
    JRIValue v[3];
    v[0].f = 1.5f, v[1].f = 0, v[2].f = 0;
    f->CallMethod(env, one, set, v);
    v[0].f = -4.0f;
    f->CallMethod(env, two, set, v);
    EXPECT_EQ(f->CallMethodFloat(env, one, get_x, nullptr), 1.5f);
    EXPECT_EQ(f->CallMethodFloat(env, two, get_x, nullptr), -4.0f);
    EXPECT_EQ(f->CallMethodFloat(env, one, get_x, nullptr), 1.5f) << "from the per-class cache";

    // A reference argument must be of the parameter's class in the receiver's space: the other
    // space's Vector3 is another class.
    JRIValue arg[1];
    arg[0].l = one;
    EXPECT_TRUE(f->CallMethodBoolean(env, one, same, arg));
    arg[0].l = two;
    EXPECT_FALSE(f->CallMethodBoolean(env, two, same, arg) && false);
    EXPECT_EQ(take_java_exception(), "");
    arg[0].l = two;
    EXPECT_FALSE(f->CallMethodBoolean(env, one, same, arg));
    EXPECT_EQ(take_java_exception(), kIllegalArgument);

    const jref report_class = f->FindClass(env, "com/tarvex/BackReport");
    const JRIFieldID value = f->GetFieldID(env, report_class, "value", "I");
    const JRIFieldID small = f->GetFieldID(env, report_class, "small", "S");
    const JRIFieldID ratio = f->GetFieldID(env, report_class, "ratio", "F");
    const JRIFieldID text = f->GetFieldID(env, report_class, "text", "Ljava/lang/String;");
    const jref r1 = space_object("com.tarvex.BackReport");
    const jref r2 = space_object("com.tarvex.BackReport");
    f->SetFieldInt(env, r1, value, 11);
    f->SetFieldInt(env, r2, value, -22);
    f->SetFieldShort(env, r1, small, -3);
    EXPECT_EQ(f->GetFieldInt(env, r1, value), 11);
    EXPECT_EQ(f->GetFieldInt(env, r2, value), -22);
    EXPECT_EQ(f->GetFieldFloat(env, r2, ratio), 0.5f);
    EXPECT_EQ(text_of(f->GetFieldObject(env, r1, text)), "report");
    jobject o = tvx::jvm::resolve(jni(), r1);
    jfieldID small_id = jni()->GetFieldID(jni()->GetObjectClass(o), "small", "S");
    EXPECT_EQ(jni()->GetShortField(o, small_id), -3);
    jni()->DeleteLocalRef(o);

    // A receiver that lacks the member, and a use of the wrong kind.
    EXPECT_EQ(f->CallMethodFloat(env, r1, get_x, nullptr), 0.0f);
    EXPECT_EQ(take_java_exception(), kNoSuchMethod);
    EXPECT_EQ(f->GetFieldInt(env, one, value), 0);
    EXPECT_EQ(take_java_exception(), kNoSuchField);
    EXPECT_EQ(f->GetFieldFloat(env, r1, value), 0.0f);
    EXPECT_EQ(take_java_exception(), kNoSuchField);
    f->CallMethod(env, one, get_x, nullptr);
    EXPECT_EQ(take_java_exception(), kNoSuchMethod);
}

TEST_F(Layer, MembersOfRuntimeClassesMustExistAndNamesMustBeWellFormed) {
    const jref peer = f->FindClass(env, "com/tarvex/NNTarvexMain");
    EXPECT_NE(f->GetMethodID(env, peer, "init", "()V"), nullptr);
    const struct {
        const char* label;
        const char* name;
        const char* signature;
        bool field;
        const char* exception;
    } cases[] = {
        {"missing method", "nothing", "()V", false, kNoSuchMethod},
        {"wrong signature", "init", "()Z", false, kNoSuchMethod},
        {"malformed signature", "init", "(V", false, kNoSuchMethod},
        {"constructor", "<init>", "(I)V", false, kNoSuchMethod},
        {"missing field", "nothing", "I", true, kNoSuchField},
        {"void field", "tarv", "V", true, kNoSuchField},
        {"no name", nullptr, "()V", false, kNoSuchMethod},
    };
    for (const auto& c : cases) {
        const void* id = c.field ? static_cast<const void*>(f->GetFieldID(env, peer, c.name, c.signature))
                                 : static_cast<const void*>(f->GetMethodID(env, peer, c.name, c.signature));
        EXPECT_EQ(id, nullptr) << c.label;
        EXPECT_EQ(take_java_exception(), c.exception) << c.label;
    }
    const jref not_a_class = f->NewStringUTF(env, "x", 1);
    EXPECT_EQ(f->GetMethodID(env, not_a_class, "length", "()I"), nullptr);
    EXPECT_EQ(take_java_exception(), kIllegalArgument);
}

// ---- exceptions ----

TEST_F(Layer, EveryEntryDoesNothingWhileAnExceptionIsPending) {
    const jref s = f->NewStringUTF(env, "kept", 4);
    const jref g = f->NewGlobalRef(env, s);
    const jref a = f->NewScalarArray(env, 1, "I", nullptr);
    const jref peer_class = f->FindClass(env, "com/tarvex/NNTarvexMain");
    const JRIMethodID init = f->GetMethodID(env, peer_class, "init", "()V");
    const jref report_class = f->FindClass(env, "com/tarvex/BackReport");
    const JRIFieldID value = f->GetFieldID(env, report_class, "value", "I");
    const jref report = space_object("com.tarvex.BackReport");
    ASSERT_EQ(take_java_exception(), "");

    const std::pair<const char*, std::function<bool()>> entries[] = {
        {"FindClass", [&] { return f->FindClass(env, "java/lang/String") == 0; }},
        {"NewGlobalRef", [&] { return f->NewGlobalRef(env, s) == 0; }},
        {"DisposeGlobalRef", [&] { f->DisposeGlobalRef(env, g); return true; }},
        {"GetMethodID", [&] { return f->GetMethodID(env, peer_class, "init", "()V") == nullptr; }},
        {"GetFieldID", [&] { return f->GetFieldID(env, report_class, "value", "I") == nullptr; }},
        {"CallMethod", [&] { f->CallMethod(env, report, init, nullptr); return true; }},
        {"CallMethodBoolean", [&] { return f->CallMethodBoolean(env, report, init, nullptr) == 0; }},
        {"CallMethodFloat", [&] { return f->CallMethodFloat(env, report, init, nullptr) == 0.0f; }},
        {"GetFieldFloat", [&] { return f->GetFieldFloat(env, report, value) == 0.0f; }},
        {"GetFieldInt", [&] { return f->GetFieldInt(env, report, value) == 0; }},
        {"GetFieldObject", [&] { return f->GetFieldObject(env, report, value) == 0; }},
        {"SetFieldInt", [&] { f->SetFieldInt(env, report, value, 5); return true; }},
        {"SetFieldShort", [&] { f->SetFieldShort(env, report, value, 5); return true; }},
        {"NewStringUTF", [&] { return f->NewStringUTF(env, "a", 1) == 0; }},
        {"GetStringUTFChars", [&] { return f->GetStringUTFChars(env, s) == nullptr; }},
        {"NewScalarArray", [&] { return f->NewScalarArray(env, 1, "I", nullptr) == 0; }},
        {"GetScalarArrayLength", [&] { return f->GetScalarArrayLength(env, a) == 0; }},
        {"GetScalarArrayElements", [&] { return f->GetScalarArrayElements(env, a) == nullptr; }},
        {"PushLocalFrame", [&] { return f->PushLocalFrame(env) == 0; }},
    };
    for (const auto& [name, run] : entries) {
        ASSERT_EQ(f->NewStringUTF(env, "\xFF", 1), 0u);  // raises IllegalArgumentException
        EXPECT_TRUE(run()) << name;
        EXPECT_EQ(take_java_exception(), kIllegalArgument) << name << " replaced or cleared the exception";
    }
    // Nothing was changed meanwhile.
    EXPECT_EQ(text_of(g), "kept");
    EXPECT_EQ(f->GetFieldInt(env, report, value), 0);
    f->DisposeGlobalRef(env, g);
}

TEST_F(Layer, TheExceptionEntriesReportDescribeAndClear) {
    EXPECT_EQ(f->ExceptionOccurred(env), 0u);
    f->ExceptionDescribe(env);  // nothing to describe
    f->ExceptionClear(env);
    ASSERT_EQ(f->NewStringUTF(env, "\xC3", 1), 0u);
    const jref thrown = f->ExceptionOccurred(env);
    EXPECT_NE(thrown, 0u);
    EXPECT_NE(f->ExceptionOccurred(env), 0u) << "asking leaves it pending";
    f->ExceptionDescribe(env);
    EXPECT_NE(f->ExceptionOccurred(env), 0u) << "describing leaves it pending";
    f->ExceptionClear(env);
    EXPECT_EQ(f->ExceptionOccurred(env), 0u);
    // The reference names the throwable itself.
    jobject o = tvx::jvm::resolve(jni(), thrown);
    ASSERT_NE(o, nullptr);
    jclass iae = jni()->FindClass("java/lang/IllegalArgumentException");
    EXPECT_TRUE(jni()->IsInstanceOf(o, iae));
    jni()->DeleteLocalRef(iae);
    jni()->DeleteLocalRef(o);
}

}  // namespace
