// The binding and the argument block, end to end with the probe's natives: every signature letter
// and result kind both ways through trampoline, block and stub; the block's exact words; C++
// failures turned into the default result; unbound natives; a binding per class space.
#include "support/javaworld/JavaWorld.h"
#include "support/javaworld/NativeProbe.h"

#include "support/world/StreamWorlds.h"

#include <bit>
#include <climits>
#include <cmath>
#include <limits>

namespace {

using namespace tvxtest;

// Sends values through a probe class's static natives and compares what comes back, first by way
// of Java and then by calling the stubs directly on hand-made blocks of 32-bit words. The fixture
// starts a fresh world for each test, and its call() passes one argument and expects no exception.
// Tests that need several arguments, or that expect an error, use w.call and look at the exception
// themselves. The last test loads the same class through a second loader and calls both copies.
constexpr const char* kProbe = "tvxtest/NativeProbe";

class NativeProbeTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on a started
    // world. They don't wait for the scene to load.
    void SetUp() override { ASSERT_EQ(w.start(scene_stream_world()), 0); }
    jvalue call(const char* method, const char* signature, jvalue arg) {
        const jvalue r = w.call(kProbe, method, signature, {arg});
        EXPECT_EQ(take_exception(), "") << method;
        return r;
    }
    JavaWorld w;
};

TEST_F(NativeProbeTest, IntegersComeBackWithTheirSign) {
    // The extremes show a lost or wrongly extended sign: a short of -2 travels as the word
    // 0xFFFFFFFE and must come back as -2, not 65534.
    for (const jint v : {0, 1, -1, INT_MIN, INT_MAX, 0x12345678})
        EXPECT_EQ(call("echoI", "(I)I", jvalue{.i = v}).i, v);
    for (const jshort v : {jshort(0), jshort(-2), jshort(-32768), jshort(32767), jshort(0x1234)})
        EXPECT_EQ(call("echoS", "(S)S", jvalue{.s = v}).s, v);
    for (const jbyte v : {jbyte(0), jbyte(-3), jbyte(-128), jbyte(127), jbyte(0x5A)})
        EXPECT_EQ(call("echoB", "(B)B", jvalue{.b = v}).b, v);
    for (const jboolean v : {JNI_FALSE, JNI_TRUE}) EXPECT_EQ(call("echoZ", "(Z)Z", jvalue{.z = v}).z, v);
}

TEST_F(NativeProbeTest, FloatsAndDoublesComeBackBitForBit) {
    // Bits are compared, not floats, because a NaN is unequal to itself and -0.0 equals 0.0;
    // comparing values would fail the first and miss a lost sign on the second.
    for (const uint32_t bits : {0x00000000u, 0x80000000u, 0x3FC00000u, 0x7F800000u, 0xFF800000u, 0x00000001u, 0x7FC00000u}) {
        const jvalue r = call("echoF", "(F)F", jvalue{.f = std::bit_cast<float>(bits)});
        EXPECT_EQ(std::bit_cast<uint32_t>(r.f), bits);
    }
    // Both words of each double matter: a low word of 1 with several high words.
    for (const uint64_t bits : {0x3FF0000000000001ull, 0xC0FE240C9FBE76C9ull, 0x0000000100000001ull,
                                0x8000000000000000ull, 0x7FF0000000000000ull, 0x400921FB54442D18ull}) {
        // Swapped halves would show at once: 0x3FF0000000000001 would come back as
        // 0x000000013FF00000.
        const jvalue r = call("echoD", "(D)D", jvalue{.d = std::bit_cast<double>(bits)});
        EXPECT_EQ(std::bit_cast<uint64_t>(r.d), bits);
    }
}

TEST_F(NativeProbeTest, ReferencesComeBackAsTheSameObjects) {
    JNIEnv* env = jenv();
    jstring s = jstring_of("caf\xC3\xA9");
    jobject o = w.make("java/lang/Object");
    jintArray ints = env->NewIntArray(3);
    jbyteArray bytes = env->NewByteArray(2);
    struct Case {
        const char* method;
        const char* signature;
        jobject value;
    };
    for (const Case& c : {Case{"echoString", "(Ljava/lang/String;)Ljava/lang/String;", s},
                          Case{"echoObject", "(Ljava/lang/Object;)Ljava/lang/Object;", o},
                          Case{"echoObject", "(Ljava/lang/Object;)Ljava/lang/Object;", s},
                          Case{"echoInts", "([I)[I", ints}, Case{"echoBytes", "([B)[B", bytes}}) {
        SCOPED_TRACE(c.method);
        // Identity is what counts. JNI may hand back a different local reference to the same
        // object, so the raw references must not be compared with ==.
        EXPECT_TRUE(env->IsSameObject(call(c.method, c.signature, jvalue{.l = c.value}).l, c.value));
        EXPECT_EQ(call(c.method, c.signature, jvalue{.l = nullptr}).l, nullptr);
    }
}

TEST_F(NativeProbeTest, TheBlockHoldsOneWordPerArgumentInDeclaredOrder) {
    JNIEnv* env = jenv();
    const double d = std::bit_cast<double>(0xC0FE240C9FBE76C9ull);
    w.call(kProbe, "keep", "(IZSBFDLjava/lang/String;Ljava/lang/Object;[I[B)V",
           {jvalue{.i = -5}, jvalue{.z = JNI_TRUE}, jvalue{.s = -2}, jvalue{.b = -3}, jvalue{.f = 1.5f}, jvalue{.d = d},
            jvalue{.l = jstring_of("t")}, jvalue{.l = w.make("java/lang/Object")}, jvalue{.l = env->NewIntArray(1)},
            jvalue{.l = nullptr}});
    EXPECT_EQ(take_exception(), "");
    const std::vector<uint32_t> words = probe_kept_block();
    // Ten arguments make eleven words, because the double takes two.
    ASSERT_EQ(words.size(), 11u);
    EXPECT_EQ(words[0], 0xFFFFFFFBu);  // -5
    // Just the low byte is checked, since the upper bytes of a boolean's word carry no meaning.
    EXPECT_EQ(words[1] & 0xFFu, 1u);   // true, in the low byte
    EXPECT_EQ(words[2], 0xFFFFFFFEu);  // -2, sign-extended
    EXPECT_EQ(words[3], 0xFFFFFFFDu);  // -3, sign-extended
    EXPECT_EQ(words[4], 0x3FC00000u);  // 1.5f
    EXPECT_EQ(words[5], 0x9FBE76C9u);  // the double's low word first
    EXPECT_EQ(words[6], 0xC0FE240Cu);
    EXPECT_NE(words[7], 0u);  // references
    EXPECT_NE(words[8], 0u);
    EXPECT_NE(words[9], 0u);
    EXPECT_EQ(words[10], 0u);  // null
    // The string and the object are different objects, so equal words would mean one argument was
    // stored twice.
    EXPECT_NE(words[7], words[8]);
}

TEST_F(NativeProbeTest, ABooleanIsReadFromTheLowByteOfItsWordOnly) {
    const tvx::platform::natives::NativeStub stub = probe_stub("echoZ");
    ASSERT_NE(stub, nullptr);
    struct Case {
        uint32_t word;
        uint32_t answer;
    };
    // 0x12345600 is a non-zero word but its low byte is 0, so it reads as false; 0x80 and 0xFF
    // read as true and must be answered as exactly 1.
    for (const Case& c : {Case{0x12345600u, 0u}, Case{0xFFFFFF00u, 0u}, Case{0x00000001u, 1u}, Case{0xABCDEF01u, 1u},
                          Case{0x000000FFu, 1u}, Case{0x00000080u, 1u}}) {
        uint32_t block[1] = {c.word};
        void* end = stub(block, nullptr);
        // The result replaces the argument in the first word, and the whole word is written:
        // 0xABCDEF01 becomes 1, with no upper bytes left over.
        EXPECT_EQ(block[0], c.answer) << std::hex << c.word;
        EXPECT_EQ(end, static_cast<void*>(block + 1));
    }
}

TEST_F(NativeProbeTest, AStubAnswersPastWhatItStored) {
    uint32_t block[4] = {};
    const double d = std::bit_cast<double>(0x3FF0000000000001ull);
    block[0] = 0x00000001u;
    block[1] = 0x3FF00000u;
    // The returned pointer tells how much was stored: a double fills two words, so it is block +
    // 2, while the void keep below stores nothing and returns the block's start.
    EXPECT_EQ(probe_stub("echoD")(block, nullptr), static_cast<void*>(block + 2));
    EXPECT_EQ(std::bit_cast<uint64_t>(d), uint64_t(block[1]) << 32 | block[0]);
    uint32_t keep_block[11] = {};  // as long as keep's arguments
    EXPECT_EQ(probe_stub("keep")(keep_block, nullptr), static_cast<void*>(keep_block));
    EXPECT_EQ(probe_stub("echoI")(nullptr, nullptr), nullptr);
}

TEST_F(NativeProbeTest, ACxxFailureGivesTheDefaultAndNothingReachesJava) {
    for (const jint v : {1, -1}) {  // a plain exception, and out of memory
        const jvalue r = w.call(kProbe, "throwing", "(I)I", {jvalue{.i = v}});
        EXPECT_EQ(take_exception(), "");
        // -7 differs from both arguments, so an echoed argument can't pass for the default.
        EXPECT_EQ(r.i, -7);
    }
}

TEST_F(NativeProbeTest, ANativeWithoutStubOrRowAloneStaysUnbound) {
    for (const char* method : {"missing", "unknown"}) {
        w.call(kProbe, method, "(I)I", {jvalue{.i = 1}});
        // The error comes from calling the unbound method, not from loading its class, which is
        // why echoI on the same class still works afterwards.
        EXPECT_EQ(take_exception(), "java.lang.UnsatisfiedLinkError") << method;
    }
    EXPECT_EQ(call("echoI", "(I)I", jvalue{.i = 9}).i, 9);
}

TEST_F(NativeProbeTest, EachClassSpaceBindsItsOwnClass) {
    JNIEnv* env = jenv();
    jclass loader = env->FindClass("com/tarvex/NNTarvexClassLoader");
    jmethodID make = env->GetMethodID(loader, "<init>", "(ILjava/lang/String;)V");
    // The second loader gets the same instance handle and a class path of two entries joined by a
    // colon.
    jobject other = env->NewObject(loader, make, w.tarv(), jstring_of(std::string(TVX_JAVA_API_CLASSES) + ":" +
                                                                         TVX_TEST_NATIVES_CODEBASE));
    ASSERT_NE(other, nullptr);
    jclass class_class = env->FindClass("java/lang/Class");
    jmethodID for_name =
        env->GetStaticMethodID(class_class, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    // The JVM tells classes apart by name and defining loader, so these two share a name but need
    // separate native bindings.
    auto mine = static_cast<jclass>(w.find_class(kProbe));
    auto theirs = static_cast<jclass>(
        env->CallStaticObjectMethod(class_class, for_name, jstring_of("tvxtest.NativeProbe"), JNI_TRUE, other));
    ASSERT_EQ(take_exception(), "");
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_FALSE(env->IsSameObject(mine, theirs));
    // Both classes are loaded before either is called, so a binding that moved from the first to
    // the second would show here.
    for (jclass c : {mine, theirs}) {
        jmethodID echo = env->GetStaticMethodID(c, "echoI", "(I)I");
        EXPECT_EQ(env->CallStaticIntMethod(c, echo, jint(-42)), -42);
        EXPECT_EQ(take_exception(), "");
    }
}

}  // namespace
