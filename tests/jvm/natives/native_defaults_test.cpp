// Every native of the table of natives, called with instance handles that reach no player (0, 1,
// never issued, the gate closed, the instance forgotten, the instance destroyed), answers its
// default result, raises no Java exception and leaves the data objects it was given as they were.
// The table extends itself: each row added to JavaNatives.def is called here.
#include "support/javaworld/JavaWorld.h"

#include "plugin/browser/PluginEntry.h"
#include "plugin/java/InstanceTable.h"
#include "plugin/java/Natives.h"
#include "support/world/StreamWorlds.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// The look-ups that answer 1 instead of their default for a handle other than 0 that reaches no
// player (but not while the gate is closed around a player's replacement: the instance is there).
const std::set<std::string> kOneWhenUnreachable = {
    "com/tarvex/TarvUtil.getTextureReference",
    "com/tarvex/TarvUtil.getResourceReference",
    "com/tarvex/TarvUtil.getEventReference",
};

// One argument made for a parameter type, and how to see afterwards that it was left alone.
struct Argument {
    jvalue value{};
    std::function<bool()> untouched = [] { return true; };
};

// The parameter types of a signature, as written ("I", "Ljava/lang/String;", "[I").
std::vector<std::string> parameters(const char* signature) {
    std::vector<std::string> out;
    for (size_t i = 1; signature[i] && signature[i] != ')';) {
        const size_t start = i;
        while (signature[i] == '[') ++i;
        if (signature[i] == 'L')
            while (signature[i] && signature[i] != ';') ++i;
        ++i;
        out.emplace_back(signature + start, i - start);
    }
    return out;
}

// A data object of the class space with distinctive values, or null for a class the test cannot
// make.
Argument make_argument(JavaWorld& w, const std::string& type) {
    JNIEnv* env = jenv();
    Argument a;
    if (type == "I" || type == "S" || type == "B" || type == "C" || type == "J") {
        a.value.j = 0;
        a.value.i = 1;
        if (type == "S") a.value.s = 1;
        if (type == "B") a.value.b = 1;
        if (type == "C") a.value.c = 'a';
        if (type == "J") a.value.j = 1;
    } else if (type == "Z") {
        a.value.z = JNI_TRUE;
    } else if (type == "F") {
        a.value.f = 1.0f;
    } else if (type == "D") {
        a.value.d = 1.0;
    } else if (type == "Ljava/lang/String;") {
        a.value.l = jstring_of("Box");
    } else if (type == "[I") {
        jintArray array = env->NewIntArray(4);
        const jint fill[4] = {7, 7, 7, 7};
        env->SetIntArrayRegion(array, 0, 4, fill);
        a.value.l = array;
        a.untouched = [array] {
            jint now[4];
            jenv()->GetIntArrayRegion(array, 0, 4, now);
            return now[0] == 7 && now[1] == 7 && now[2] == 7 && now[3] == 7;
        };
    } else if (type == "[B") {
        jbyteArray array = env->NewByteArray(4);
        const jbyte fill[4] = {7, 7, 7, 7};
        env->SetByteArrayRegion(array, 0, 4, fill);
        a.value.l = array;
        a.untouched = [array] {
            jbyte now[4];
            jenv()->GetByteArrayRegion(array, 0, 4, now);
            return now[0] == 7 && now[1] == 7 && now[2] == 7 && now[3] == 7;
        };
    } else if (type == "Lcom/tarvex/math/Vector3;") {
        jobject v = w.make("com/tarvex/math/Vector3", "(FFF)V", {jvalue{.f = 1.5f}, jvalue{.f = 2.5f}, jvalue{.f = 3.5f}});
        a.value.l = v;
        a.untouched = [&w, v] {
            return w.call_float(v, "getX", "()F") == 1.5f && w.call_float(v, "getY", "()F") == 2.5f &&
                   w.call_float(v, "getZ", "()F") == 3.5f;
        };
    } else if (type == "Lcom/tarvex/math/Matrix4x4;") {
        jobject m = w.make("com/tarvex/math/Matrix4x4");
        w.call_void(m, "setValue", "(IIF)V", {jvalue{.i = 0}, jvalue{.i = 3}, jvalue{.f = 5.0f}});
        a.value.l = m;
        a.untouched = [&w, m] {
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    if (w.call_float(m, "getValue", "(II)F", {jvalue{.i = i}, jvalue{.i = j}}) != (i == 0 && j == 3 ? 5.0f : 0.0f))
                        return false;
            return true;
        };
    } else if (type == "Lcom/tarvex/BackReport;") {
        jobject r = w.make("com/tarvex/BackReport");
        a.value.l = r;
        a.untouched = [&w, r] { return w.int_field(r, "value") == 0; };
    } else if (type == "Lcom/tarvex/world/RGB;") {
        jobject c = w.make("com/tarvex/world/RGB", "(FFF)V", {jvalue{.f = 0.25f}, jvalue{.f = 0.5f}, jvalue{.f = 0.75f}});
        a.value.l = c;
        a.untouched = [&w, c] {
            return w.float_field(c, "R") == 0.25f && w.float_field(c, "G") == 0.5f && w.float_field(c, "B") == 0.75f;
        };
    } else if (type == "Lcom/tarvex/world/MaterialData;") {
        jobject d = w.make("com/tarvex/world/MaterialData");
        w.set_int_field(d, "renderMethod", 3);
        w.set_float_field(d, "kA", 0.5f);
        a.value.l = d;
        a.untouched = [&w, d] { return w.int_field(d, "renderMethod") == 3 && w.float_field(d, "kA") == 0.5f; };
    } else if (type == "Lcom/tarvex/device/MouseData;") {
        jobject d = w.make("com/tarvex/device/MouseData");
        w.set_int_field(d, "x", 5);
        a.value.l = d;
        a.untouched = [&w, d] { return w.int_field(d, "x") == 5 && w.short_field(d, "status") == 0; };
    } else {
        a.value.l = nullptr;  // a class no native reads (a page's own), passed as null
    }
    return a;
}

// Calls every row with the instance handle and checks its answer.
void check_every_native(JavaWorld& w, const char* label, jint tarv, bool instance_there = false) {
    SCOPED_TRACE(label);
    for (const tvx::plugin::natives::NativeRow& row : tvx::plugin::natives::NativeRows()) {
        const std::string name = std::string(row.java_class) + "." + row.method;
        SCOPED_TRACE(name + row.signature);
        const JniFrame frame;
        const std::vector<std::string> types = parameters(row.signature);
        ASSERT_FALSE(types.empty());
        ASSERT_EQ(types[0], "I") << "the instance handle comes first";
        std::vector<Argument> args;
        std::vector<jvalue> values;
        for (size_t i = 0; i < types.size(); ++i) {
            args.push_back(i == 0 ? Argument{} : make_argument(w, types[i]));
            if (i == 0) args[0].value.i = tarv;
            values.push_back(args.back().value);
        }
        const jvalue result = w.call(row.java_class, row.method, row.signature, values);
        EXPECT_EQ(take_exception(), "");
        double expected = row.fallback;
        if (tarv != 0 && !instance_there && kOneWhenUnreachable.count(name)) expected = 1;
        const char kind = std::strchr(row.signature, ')')[1];
        switch (kind) {
        case 'V': break;
        case 'Z': EXPECT_EQ(result.z != 0, expected != 0); break;
        case 'B': EXPECT_EQ(result.b, jbyte(expected)); break;
        case 'S': EXPECT_EQ(result.s, jshort(expected)); break;
        case 'I': EXPECT_EQ(result.i, jint(expected)); break;
        case 'F': EXPECT_EQ(result.f, jfloat(expected)); break;
        case 'D': EXPECT_EQ(result.d, expected); break;
        default: EXPECT_EQ(result.l, nullptr); break;
        }
        for (size_t i = 1; i < args.size(); ++i) EXPECT_TRUE(args[i].untouched()) << "argument " << i << " changed";
    }
}

TEST(NativeDefaults, EveryNativeGivesItsDefaultForAnInstanceHandleThatReachesNoPlayer) {
    JavaWorld w;
    ASSERT_EQ(w.start(scene_stream_world()), 0);
    ASSERT_TRUE(w.until_loaded(10000));
    const jint live = w.tarv();
    ASSERT_NE(live, 0);
    ASSERT_NE(live, 1);

    check_every_native(w, "handle 0", 0);
    check_every_native(w, "handle 1", 1);
    // Never issued: a slot far beyond those in use, and a live slot's index with a generation it
    // has not reached.
    check_every_native(w, "never issued", jint(0x7FF00000u | 0x1234u));
    check_every_native(w, "wrong generation", jint(uint32_t(live) ^ 0x40000000u));
    {
        const tvx::plugin::natives::ClosedGate closed{uint32_t(live)};
        check_every_native(w, "gate closed", live, true);
    }
    tvx::plugin::ForgetInstance(w.host().instance());
    ASSERT_EQ(w.instance(), nullptr);
    check_every_native(w, "forgotten", live);
    w.finish();
    check_every_native(w, "destroyed", live);
}

}  // namespace
