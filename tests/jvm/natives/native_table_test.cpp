// The table of natives holds every native of the API and of the browser-side classes, once, and
// each is declared by its Java class as a static native method of that signature.
#include "support/javaworld/JavaWorld.h"

#include "plugin/java/Natives.h"
#include "support/world/JavaApiWorlds.h"

#include <map>
#include <set>
#include <string>

namespace {

using namespace tvxtest;

// Checks the table in two steps: first its rows are counted by class and searched for duplicates
// without starting a world, then each row is looked up by reflection in a running one. A native
// added to the table or removed from it needs the expected counts changed too.
TEST(NativeTable, HoldsTheNativesOfEveryClassOnce) {
    // The counts add up to the total checked below: 12 + 1 + 56 + 31 + 16 + 3 + 2 = 121. A class
    // missing from this map also fails, because the maps are compared whole.
    const std::map<std::string, int> expected = {
        {"com/tarvex/NNTarvexMain", 12},    {"com/tarvex/NNTarvexClassLoader", 1}, {"com/tarvex/TarvUtil", 56},
        {"com/tarvex/world/NodeUtil", 31}, {"com/tarvex/SurfaceGfx", 16},         {"com/tarvex/device/Device", 3},
        {"com/tarvex/world/SpriteUtil", 2},
    };
    std::map<std::string, int> counted;
    std::set<std::string> registrations;
    for (const tvx::plugin::natives::NativeRow& row : tvx::plugin::natives::NativeRows()) {
        ++counted[row.java_class];
        // Uniqueness goes by class and registration, not by method name, so overloads may share a
        // Java name.
        EXPECT_TRUE(registrations.insert(std::string(row.java_class) + "." + row.registration).second)
            << row.java_class << "." << row.registration << " twice";
    }
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(tvx::plugin::natives::NativeRows().size(), 121u);
}

TEST(NativeTable, EachRowIsAStaticNativeOfItsClass) {
    JavaWorld w;
    ASSERT_EQ(w.start(java_api_world()), 0);
    ASSERT_TRUE(w.until_loaded(10000));
    JNIEnv* env = jenv();
    const JniFrame frame;
    jclass modifier = env->FindClass("java/lang/reflect/Modifier");
    jmethodID is_native = env->GetStaticMethodID(modifier, "isNative", "(I)Z");
    jmethodID is_static = env->GetStaticMethodID(modifier, "isStatic", "(I)Z");
    jclass method_class = env->FindClass("java/lang/reflect/Method");
    jmethodID modifiers = env->GetMethodID(method_class, "getModifiers", "()I");
    for (const tvx::plugin::natives::NativeRow& row : tvx::plugin::natives::NativeRows()) {
        SCOPED_TRACE(std::string(row.java_class) + "." + row.registration);
        const JniFrame inner;
        jclass c = w.find_class(row.java_class);
        ASSERT_NE(c, nullptr);
        // The lookup needs the exact name and signature, and finds static methods only.
        jmethodID m = env->GetStaticMethodID(c, row.method, row.signature);
        ASSERT_NE(m, nullptr);
        jobject reflected = env->ToReflectedMethod(c, m, JNI_TRUE);
        ASSERT_NE(reflected, nullptr);
        const jint mods = env->CallIntMethod(reflected, modifiers);
        // An exception must not stay pending into the next JNI call, so each call is followed by
        // its own check.
        ASSERT_EQ(take_exception(), "");
        const bool native = env->CallStaticBooleanMethod(modifier, is_native, mods);
        ASSERT_EQ(take_exception(), "");
        const bool is_static_method = env->CallStaticBooleanMethod(modifier, is_static, mods);
        ASSERT_EQ(take_exception(), "");
        EXPECT_TRUE(native);
        EXPECT_TRUE(is_static_method);
    }
}

}  // namespace
