// The conversions over data objects of a class space: matrices both ways (0-based in Java, 1-based
// in the engine, never assumed the identity), Vector3 read with getX, getY, getZ in that order and
// written with one setVector, RGB fields, BackReport, arrays, strings both ways; overridden methods
// that throw leave their exception pending and the conversion fails.
#include "support/javaworld/JavaWorld.h"

#include "platform/jvm/Runtime.h"
#include "plugin/Limits.h"
#include "plugin/java/Conversions.h"
#include "support/world/StreamWorlds.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace tvxtest;
using namespace tvx::plugin::natives;

// References of the runtime interface for JNI objects, released when the scope ends.
class JriScope {
public:
    // The frame is popped only when the push answered nonzero; otherwise the destructor would pop
    // a frame that belongs to somebody else.
    JriScope() : env(tvx::jvm::jri_env()) { pushed_ = env->functions->PushLocalFrame(env) != 0; }
    ~JriScope() {
        if (pushed_) env->functions->PopLocalFrame(env);
    }
    // A null object becomes the zero reference without reaching make_local. The references made
    // here are never deleted one by one: they end with the frame, so none may be used after the
    // scope.
    jref operator()(jobject o) { return o ? tvx::jvm::make_local(jenv(), o) : 0; }
    JRIEnv* const env;

private:
    bool pushed_ = false;
};

class Conversions : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(w.start(scene_stream_world()), 0); }
    JavaWorld w;
    // Declared after w, so it is destroyed first and its references go while the world still
    // stands. It is also built before SetUp runs, so the runtime interface must be at hand before
    // the world starts.
    JriScope ref;
};

// One value off the diagonal tells the likely mistakes apart: a transposed read would put the 5 at
// engine (4, 1), and an element left unwritten would keep a 1 of the identity on the diagonal.
TEST_F(Conversions, AJavaMatrixIsReadRowByRowIntoTheOneBasedEngineMatrix) {
    // Element (0, 3) of 5 in a matrix that is otherwise zero (as made, not the identity).
    jobject m = w.make("com/tarvex/math/Matrix4x4");
    w.call_void(m, "setValue", "(IIF)V", {jvalue{.i = 0}, jvalue{.i = 3}, jvalue{.f = 5.0f}});
    CTvx_Matrix e;  // the identity: every element must be overwritten
    ASSERT_TRUE(JavaMatrix2TarvMatrix(ref.env, ref(m), e));
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) EXPECT_EQ(e.GetValue(i, j), i == 1 && j == 4 ? 5.0f : 0.0f) << i << "," << j;

    // Every element distinct: Java (i, j) holds 10 i + j + 0.5.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            w.call_void(m, "setValue", "(IIF)V", {jvalue{.i = i}, jvalue{.i = j}, jvalue{.f = 10.0f * i + j + 0.5f}});
    // The values show each element's origin: Java (2, 1) holds 21.5 and must arrive at engine (3,
    // 2), where 10 * 2 + 1 + 0.5 is expected. Halves are exact in a float, so no tolerance is
    // needed.
    ASSERT_TRUE(JavaMatrix2TarvMatrix(ref.env, ref(m), e));
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) EXPECT_EQ(e.GetValue(i, j), 10.0f * (i - 1) + (j - 1) + 0.5f);
}

TEST_F(Conversions, AnEngineMatrixIsWrittenIntoTheZeroBasedJavaMatrix) {
    CTvx_Matrix e;
    // A new engine matrix is the identity, so it is cleared first; otherwise the ones on its
    // diagonal would rightly reach Java and fail the zeros expected below.
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) e.SetValue(i, j, 0.0f);
    e.SetValue(1, 4, 5.0f);
    jobject m = w.make("com/tarvex/math/Matrix4x4");
    ASSERT_TRUE(TarvMatrix2JavaMatrix(ref.env, e, ref(m)));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(w.call_float(m, "getValue", "(II)F", {jvalue{.i = i}, jvalue{.i = j}}), i == 0 && j == 3 ? 5.0f : 0.0f);
}

TEST_F(Conversions, AMatrixWhoseMethodThrowsFailsWithTheExceptionPending) {
    jobject m = w.make("tvxtest/ThrowingMatrix");
    CTvx_Matrix e;
    // A value other than the identity's, so that a conversion that resets the matrix on failure is
    // noticed as well.
    e.SetValue(1, 1, 9.0f);
    const CTvx_Matrix before = e;
    EXPECT_FALSE(JavaMatrix2TarvMatrix(ref.env, ref(m), e));
    // The exception is taken before the field is read, because JNI permits very few calls while
    // one is pending.
    EXPECT_EQ(take_exception(), "java.lang.IllegalStateException");
    // Ten calls are two whole rows of four and the first two elements of the third.
    EXPECT_EQ(w.int_field(m, "asked"), 10) << "elements (0,0) to (2,1), then nothing more";
    // All sixteen floats are compared: the elements read before the throw must not have been
    // stored, so the engine matrix changes only after a complete read.
    EXPECT_EQ(std::memcmp(e.data(), before.data(), sizeof(float) * 16), 0) << "the engine matrix is kept";
    // The same counter serves the writing direction, so it starts again from zero.
    w.set_int_field(m, "asked", 0);
    EXPECT_FALSE(TarvMatrix2JavaMatrix(ref.env, e, ref(m)));
    EXPECT_EQ(take_exception(), "java.lang.IllegalStateException");
    EXPECT_EQ(w.int_field(m, "asked"), 10);
}

TEST_F(Conversions, AVectorIsReadXYZInOrderAndWrittenWithOneSetVector) {
    jobject v = w.make("tvxtest/RecordingVector", "(FFF)V", {jvalue{.f = 1.5f}, jvalue{.f = -2.0f}, jvalue{.f = 3.25f}});
    CTvx_Vector e;
    ASSERT_TRUE(Vector3In(ref.env, ref(v), e));
    EXPECT_EQ(e.x, 1.5f);
    EXPECT_EQ(e.y, -2.0f);
    EXPECT_EQ(e.z, 3.25f);
    // One comparison checks the order and that each getter ran exactly once: a second getX would
    // make the text longer.
    EXPECT_EQ(utf_of(static_cast<jstring>(w.object_field(v, "calls", "Ljava/lang/String;"))), "XYZ");
    ASSERT_TRUE(Vector3Out(ref.env, CTvx_Vector(7, 8, 9), ref(v)));
    EXPECT_EQ(w.int_field(v, "sets"), 1);
    EXPECT_EQ(w.call_float(v, "getX", "()F"), 7.0f);
    EXPECT_EQ(w.call_float(v, "getZ", "()F"), 9.0f);
}

TEST_F(Conversions, AVectorWhoseMethodThrowsFailsAndIsNotReadFurther) {
    jobject v = w.make("tvxtest/ThrowingVector");
    CTvx_Vector e(4, 5, 6);
    EXPECT_FALSE(Vector3In(ref.env, ref(v), e));
    EXPECT_EQ(take_exception(), "java.lang.IllegalStateException");
    // The text ends at Y, so getY is the call that throws and getZ is not asked.
    EXPECT_EQ(utf_of(static_cast<jstring>(w.object_field(v, "calls", "Ljava/lang/String;"))), "XY");
    // getX had already answered by then, yet x keeps its 4: the engine vector is assigned only
    // when the read as a whole succeeds.
    EXPECT_EQ(e.x, 4.0f);
    EXPECT_FALSE(Vector3Out(ref.env, e, ref(v)));
    EXPECT_EQ(take_exception(), "java.lang.IllegalStateException");
}

TEST_F(Conversions, NullObjectsAreNeverCalledInto) {
    CTvx_Vector v;
    CTvx_Matrix m;
    float rgb[3] = {};
    EXPECT_FALSE(Vector3In(ref.env, 0, v));
    EXPECT_FALSE(Vector3Out(ref.env, v, 0));
    EXPECT_FALSE(JavaMatrix2TarvMatrix(ref.env, 0, m));
    EXPECT_FALSE(TarvMatrix2JavaMatrix(ref.env, m, 0));
    EXPECT_FALSE(RGBIn(ref.env, 0, rgb));
    // This one returns nothing, so the check at the end that no exception is pending is what
    // covers it.
    ReportBack(ref.env, 0, true);
    EXPECT_EQ(Java2CString(ref.env, 0), nullptr);
    EXPECT_FALSE(ArrayIn(ref.env, 0));
    EXPECT_EQ(take_exception(), "");
}

TEST_F(Conversions, ColourFieldsAndReportsCross) {
    jobject c = w.make("com/tarvex/world/RGB", "(FFF)V", {jvalue{.f = 0.25f}, jvalue{.f = 1.0f}, jvalue{.f = -0.5f}});
    float rgb[3] = {};
    ASSERT_TRUE(RGBIn(ref.env, ref(c), rgb));
    EXPECT_EQ(rgb[0], 0.25f);
    EXPECT_EQ(rgb[1], 1.0f);
    // The fields cross as they are, with no clamping to the range 0 to 1; the narrowing to a byte
    // is left to RGBChannel.
    EXPECT_EQ(rgb[2], -0.5f);
    // The expected bytes are 255 times the field, cut toward zero and kept to eight bits: 63.75
    // gives 63, and -127.5 gives -127, which as an unsigned byte is 256 - 127 = 129.
    EXPECT_EQ(int(RGBChannel(rgb[0])), 63);
    EXPECT_EQ(int(RGBChannel(rgb[1])), 255);
    EXPECT_EQ(int(RGBChannel(rgb[2])), 129);

    jobject r = w.make("com/tarvex/BackReport");
    // A report has three states: 0 as made, 1 after true and -1 after false, so Java can tell a
    // failure from an answer that has not come. A later report replaces the earlier one.
    EXPECT_EQ(w.int_field(r, "value"), 0);
    ReportBack(ref.env, ref(r), true);
    EXPECT_EQ(w.int_field(r, "value"), 1);
    ReportBack(ref.env, ref(r), false);
    EXPECT_EQ(w.int_field(r, "value"), -1);
}

TEST_F(Conversions, ArraysOutHoldTheBufferAndRefuseBadSizes) {
    const int32_t ints[3] = {-1, 0, 0x7FFFFFFF};
    const int8_t bytes[2] = {-128, 127};
    jref a = IntArrayOut(ref.env, ints, 3);
    jref b = ByteArrayOut(ref.env, bytes, 2);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    // The functions return references of the runtime interface; they are resolved to JNI objects
    // so that plain JNI can inspect the contents.
    auto ja = static_cast<jintArray>(tvx::jvm::resolve(jenv(), a));
    auto jb = static_cast<jbyteArray>(tvx::jvm::resolve(jenv(), b));
    ASSERT_EQ(jenv()->GetArrayLength(ja), 3);
    ASSERT_EQ(jenv()->GetArrayLength(jb), 2);
    jint got[3];
    jbyte gotb[2];
    jenv()->GetIntArrayRegion(ja, 0, 3, got);
    jenv()->GetByteArrayRegion(jb, 0, 2, gotb);
    EXPECT_EQ(got[0], -1);
    EXPECT_EQ(got[2], 0x7FFFFFFF);
    EXPECT_EQ(gotb[0], -128);
    EXPECT_EQ(gotb[1], 127);
    // A null buffer is accepted with a count of zero and refused with a count of 3 below, so the
    // pointer matters only when there is something to copy.
    EXPECT_NE(IntArrayOut(ref.env, nullptr, 0), 0u) << "an empty array";
    EXPECT_EQ(IntArrayOut(ref.env, ints, -1), 0u);
    EXPECT_EQ(IntArrayOut(ref.env, nullptr, 3), 0u);
    // The buffer holds two elements, so the cap has to be checked before anything is copied; a
    // later check would read far past its end.
    EXPECT_EQ(ByteArrayOut(ref.env, bytes, tvx::plugin::kMaxJavaArrayElements + 1), 0u);
    EXPECT_EQ(take_exception(), "");
}

TEST_F(Conversions, ArraysInAreReadWithinTheirLengthAndWrittenBackOnlyWhenCommitted) {
    jintArray array = jenv()->NewIntArray(4);
    const jint fill[4] = {1, 2, 3, 4};
    jenv()->SetIntArrayRegion(array, 0, 4, fill);
    {
        // The block ends this object before the Java array is read again, so the check also proves
        // that its destructor writes nothing back.
        ArrayIn in(ref.env, ref(array));
        ASSERT_TRUE(in);
        ASSERT_EQ(in.length(), 4);
        EXPECT_EQ(in.ints()[3], 4);
        in.ints()[0] = 99;  // dropped
    }
    jint now[4];
    jenv()->GetIntArrayRegion(array, 0, 4, now);
    EXPECT_EQ(now[0], 1);
    {
        ArrayIn in(ref.env, ref(array));
        in.ints()[0] = 99;
        in.commit();
    }
    jenv()->GetIntArrayRegion(array, 0, 4, now);
    EXPECT_EQ(now[0], 99);
    // An empty array counts as present, while the null reference does not: the truth value tells
    // whether there is an array, not whether it has elements.
    ArrayIn empty(ref.env, ref(jenv()->NewByteArray(0)));
    EXPECT_TRUE(empty);
    EXPECT_EQ(empty.length(), 0);
}

TEST_F(Conversions, StringsInBecomeLatin1AndLatin1TextComesOutEqual) {
    struct Case {
        const char* label;
        std::string java_utf;  // modified UTF-8 of the Java string
        std::string engine;
    };
    // In the second case the five bytes of the Java text become four: C3 A9 is the character E9,
    // one byte in Latin-1. The way out must restore the same five.
    const Case cases[] = {
        {"ascii", "Box01", "Box01"},
        {"e acute", "caf\xC3\xA9", "caf\xE9"},
        {"every accent of a name", "\xC3\x80\xC3\xA7\xC3\xBF", "\xC0\xE7\xFF"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The caller owns the returned text and frees it with delete[], hence the array form of
        // unique_ptr.
        std::unique_ptr<char[]> in(Java2CString(ref.env, ref(jstring_of(c.java_utf))));
        // The empty string gives an empty text here; nullptr is kept for a null reference.
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(std::string(in.get()), c.engine);
        const jref out = StringOut(ref.env, c.engine.c_str());
        ASSERT_NE(out, 0u);
        EXPECT_EQ(utf_of(static_cast<jstring>(tvx::jvm::resolve(jenv(), out))), c.java_utf);
    }
    EXPECT_EQ(StringOut(ref.env, nullptr), 0u);
    // A character above 255 keeps its low byte.
    std::unique_ptr<char[]> euro(Java2CString(ref.env, ref(jstring_of("\xE2\x82\xAC"))));
    // The character is U+20AC: the 20 is dropped and one byte, AC, remains. The loss raises no
    // exception.
    EXPECT_STREQ(euro.get(), "\xAC");
    EXPECT_EQ(take_exception(), "");
}

TEST_F(Conversions, EveryLatin1ByteRoundTripsAndIsValidModifiedUtf8) {
    std::string all;
    // Zero is left out because StringOut takes a text that ends at the first zero byte.
    for (int b = 1; b < 256; ++b) all.push_back(char(b));
    // The buffer has exactly the length announced: 127 characters of one byte and 128 of two make
    // 383. A length too large would leave a zero byte at the end, which modified UTF-8 does not
    // allow.
    std::string utf(Latin1Utf8Length(all.data(), all.size()), '\0');
    Latin1ToUtf8(all.data(), all.size(), utf.data());
    EXPECT_TRUE(tvx::jvm::valid_modified_utf8(utf.data(), utf.size()));
    const jref s = StringOut(ref.env, all.c_str());
    ASSERT_NE(s, 0u);
    std::unique_ptr<char[]> back(Java2CString(ref.env, s));
    EXPECT_EQ(std::string(back.get()), all);
}

}  // namespace
