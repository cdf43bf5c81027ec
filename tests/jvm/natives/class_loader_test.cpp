// The class loader's native and the class loader over it: the viewer's API classes served first,
// byte for byte as compiled, then the world's own classes; empty, missing and oversized entries
// refused; and malformed class images from the world each told as a class not found, with the
// host living on.
#include "support/javaworld/JavaWorld.h"

#include "plugin/java/engine/EmbeddedClasses.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "support/world/JavaApiWorlds.h"
#include "world/resources/JavaClass.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace tvxtest;

constexpr const char* kLoader = "com/tarvex/NNTarvexClassLoader";
constexpr const char* kGetClass = "(ILjava/lang/String;)[B";

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes world_class(const char* name) { return read_file(std::string(TVX_TEST_WORLD_CLASSES) + "/" + name + ".class"); }

// The class file with its own name, a length-prefixed constant, replaced by another.
Bytes renamed(Bytes image, const std::string& from, const std::string& to) {
    Bytes needle{uint8_t(from.size() >> 8), uint8_t(from.size())};
    needle.insert(needle.end(), from.begin(), from.end());
    auto at = std::search(image.begin(), image.end(), needle.begin(), needle.end());
    EXPECT_NE(at, image.end()) << from;
    if (at == image.end()) return image;
    Bytes replacement{uint8_t(to.size() >> 8), uint8_t(to.size())};
    replacement.insert(replacement.end(), to.begin(), to.end());
    at = image.erase(at, at + std::ptrdiff_t(needle.size()));
    image.insert(at, replacement.begin(), replacement.end());
    return image;
}

class ClassLoading : public ::testing::Test {
protected:
    void SetUp() override {
        const Bytes own = world_class("tvxtest/WorldOwn");
        const Bytes probe = world_class("tvxtest/Probe");
        ASSERT_GT(own.size(), 100u);
        ASSERT_GT(probe.size(), 100u);
        Bytes magic = own;
        magic[0] = 0xCB;
        Bytes huge(size_t(tvx::plugin::kMaxJavaClassBytes) + 1, 0);
        std::copy(own.begin(), own.end(), huge.begin());
        classes = {
            {"com/tarvex/world/Node", Bytes{0xCA, 0xFE, 0xBA, 0xBE, 0, 0, 0, 52}},  // an impostor
            {"tvxtest/WorldOwn", own},
            {"tvxtest/Empty", Bytes{}},
            {"tvxtest/Probe", Bytes(probe.begin(), probe.begin() + std::ptrdiff_t(probe.size() / 2))},  // truncated
            {"tvxtest/Magic", magic},
            {"tvxtest/Other", own},  // bytes that name another class
            {"java/lang/Probe", renamed(probe, "tvxtest/Probe", "java/lang/Probe")},
            {"tvxtest/Huge", huge},
        };
        ASSERT_EQ(w.start(java_api_world(classes)), 0);
        ASSERT_TRUE(w.until_loaded(20000));
        tarv = w.tarv();
    }

    // What the native serves for a name; nullopt for null.
    std::optional<Bytes> served(const char* name, jint t = 0) {
        jstring n = name ? jstring_of(name) : nullptr;
        auto array = static_cast<jbyteArray>(w.call(kLoader, "getClass", kGetClass, {jvalue{.i = t ? t : tarv}, jvalue{.l = n}}).l);
        EXPECT_EQ(take_exception(), "");
        if (!array) return std::nullopt;
        Bytes out(size_t(jenv()->GetArrayLength(array)));
        jenv()->GetByteArrayRegion(array, 0, jsize(out.size()), reinterpret_cast<jbyte*>(out.data()));
        return out;
    }

    // Loads a class by binary name through the class space; the exception's class name, "" for none.
    std::string load(const char* binary_name) {
        JNIEnv* env = jenv();
        jclass c = env->FindClass("java/lang/Class");
        jmethodID for_name =
            env->GetStaticMethodID(c, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
        env->CallStaticObjectMethod(c, for_name, jstring_of(binary_name), JNI_FALSE, w.class_space());
        return take_exception();
    }

    std::vector<JavaClassEntry> classes;
    JavaWorld w;
    JniFrame frame;
    jint tarv = 0;
};

TEST_F(ClassLoading, TheApiClassesAreServedByteForByteAsCompiled) {
    const auto table = embedded_java_classes();
    ASSERT_EQ(table.size(), 30u);
    const SWjavaclassnode* entry = w.world()->getfirstjavaclass();
    for (const EmbeddedJavaClass& c : table) {
        SCOPED_TRACE(c.name);
        const Bytes file = read_file(std::string(TVX_JAVA_API_CLASSES) + "/" + c.name + ".class");
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(Bytes(c.image, c.image + c.size), file);
        const std::optional<Bytes> got = served(c.name);
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, file);
        // Registered in this order at the head of the world's list, with the real size.
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->getname(), c.name);
        const std::string simple = std::string(c.name).substr(std::string(c.name).rfind('/') + 1) + ".class";
        EXPECT_STREQ(entry->getpath(), simple.c_str());
        EXPECT_EQ(entry->getsize(), file.size());
        EXPECT_EQ(entry->getimage(), c.image) << "the image is the carried one, not a copy";
        EXPECT_TRUE(entry->issystem());
        entry = entry->getnext();
    }
}

TEST_F(ClassLoading, TheWorldsClassesComeAfterAndOnlyWhenServable) {
    EXPECT_EQ(served("tvxtest/WorldOwn"), world_class("tvxtest/WorldOwn"));
    // A world class with the name of an API class is never served.
    EXPECT_EQ(served("com/tarvex/world/Node"), read_file(std::string(TVX_JAVA_API_CLASSES) + "/com/tarvex/world/Node.class"));
    EXPECT_EQ(served("tvxtest/Empty"), std::nullopt);
    EXPECT_EQ(served("tvxtest/Huge"), std::nullopt);
    EXPECT_EQ(served("tvxtest/Nothing"), std::nullopt);
    EXPECT_EQ(served("tvxtest.WorldOwn"), std::nullopt) << "names use '/'";
    EXPECT_EQ(served(nullptr), std::nullopt);
    EXPECT_EQ(served("tvxtest/WorldOwn", 1), std::nullopt) << "an instance handle that reaches no player";
}

TEST_F(ClassLoading, MalformedImagesAreClassesNotFoundAndTheHostLivesOn) {
    EXPECT_EQ(load("tvxtest.WorldOwn"), "");
    EXPECT_EQ(load("com.tarvex.world.Node"), "");
    for (const char* name : {"tvxtest.Probe", "tvxtest.Magic", "tvxtest.Other", "java.lang.Probe", "tvxtest.Huge",
                             "tvxtest.Empty", "tvxtest.Nothing", "tvxtest/WorldOwn", "tvxtest..WorldOwn", "1tvxtest.X"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load(name), "java.lang.ClassNotFoundException");
        // Asked again: the same answer, nothing defined in between.
        EXPECT_EQ(load(name), "java.lang.ClassNotFoundException");
    }
    EXPECT_TRUE(w.ticks(5));
    EXPECT_EQ(served("tvxtest/WorldOwn"), world_class("tvxtest/WorldOwn"));
    EXPECT_EQ(load("tvxtest.WorldOwn"), "");
}

// Java code still running when its instance goes (a start class's thread, interrupted) may load
// an API class for the first time then: the viewer's own classes are still served to the class
// space of the gone instance, so that the call it makes throws the API's IllegalStateException;
// the world's classes have gone with the world.
TEST_F(ClassLoading, TheApiClassesAreStillServedOnceTheInstanceHasGone) {
    w.finish();
    ASSERT_EQ(w.instance(), nullptr);
    for (const EmbeddedJavaClass& c : embedded_java_classes()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(served(c.name, tarv), read_file(std::string(TVX_JAVA_API_CLASSES) + "/" + c.name + ".class"));
    }
    EXPECT_EQ(served("tvxtest/WorldOwn", tarv), std::nullopt);
}

TEST_F(ClassLoading, AWorldsClassRunsFromItsOwnBytes) {
    jclass c = w.find_class("tvxtest/WorldOwn");
    ASSERT_NE(c, nullptr);
    JNIEnv* env = jenv();
    auto origin = static_cast<jstring>(
        env->CallStaticObjectMethod(c, env->GetStaticMethodID(c, "origin", "()Ljava/lang/String;")));
    EXPECT_EQ(take_exception(), "");
    EXPECT_EQ(utf_of(origin), "world");
}

}  // namespace
