// Runs the Java API's JUnit suites (tests/plugin/java/runtime) inside the embedded runtime: the
// host browser with the plug-in's code streams the Java API world into an instance, the suites are
// loaded through a class space of that instance whose facade was made as the peer makes it, and
// JUnit runs them on a Java thread while the host's loop keeps drawing frames. Every failure is
// printed with its trace. Two class spaces of one instance keep their own facades, and the sample
// world's start class runs from the world file.
#include "support/javaworld/JavaWorld.h"

#include "support/world/JavaApiWorlds.h"
#include "support/world/SampleWorld.h"

#include "fileformat/io/Bytes.h"
#include "interact/events/Event.h"
#include "plugin/player/HostWorld.h"
#include "scene/Object.h"
#include "scene/textures/Texture.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using namespace tvxtest;

// A JNI call's result once the runtime has been asked about an exception (which stays pending):
// the checked runtime wants that question before the next call.
template <class T>
T asked(T value) {
    jenv()->ExceptionCheck();
    return value;
}

// The suites, as JUnit names them.
const char* const kSuites[] = {
    "tvxtest.LaterTextureTest", "tvxtest.FacadeTest", "tvxtest.NodeTest",    "tvxtest.TarvObjectTest", "tvxtest.PropertyTest",
    "tvxtest.TextureTest", "tvxtest.DrawingTest", "tvxtest.GraphicsKindsTest", "tvxtest.WrapperMappingTest", "tvxtest.WorldTest", "tvxtest.DeviceTest", "tvxtest.EventTest",
};

// A facade made in the class space with a main object of the instance handle, as the peer's init
// does; the exception's class name, "" for none.
std::string make_facade(jobject space, jint tarv) {
    JNIEnv* env = jenv();
    jclass main_class = env->FindClass("com/tarvex/NNTarvexMain");
    jobject main = asked(env->NewObject(main_class, env->GetMethodID(main_class, "<init>", "(I)V"), tarv));
    jclass class_class = env->FindClass("java/lang/Class");
    jmethodID for_name =
        env->GetStaticMethodID(class_class, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    auto tarv_class =
        static_cast<jclass>(asked(env->CallStaticObjectMethod(class_class, for_name, jstring_of("com.tarvex.Tarv"), JNI_TRUE, space)));
    if (!tarv_class) return take_exception();
    asked(env->NewObject(tarv_class, env->GetMethodID(tarv_class, "<init>", "(Lcom/tarvex/TarvexMain;)V"), main));
    return take_exception();
}

// Whether the class space's facade holds a utility object.
bool has_facade(jobject space) {
    JNIEnv* env = jenv();
    jclass class_class = env->FindClass("java/lang/Class");
    jmethodID for_name =
        env->GetStaticMethodID(class_class, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    auto tarv_class =
        static_cast<jclass>(asked(env->CallStaticObjectMethod(class_class, for_name, jstring_of("com.tarvex.Tarv"), JNI_TRUE, space)));
    EXPECT_NE(tarv_class, nullptr);
    if (!tarv_class) return false;
    jobject cu = asked(env->CallStaticObjectMethod(tarv_class, env->GetStaticMethodID(tarv_class, "getCU", "()Lcom/tarvex/TarvUtil;")));
    return cu != nullptr;
}

// Runs the suites on the calling thread; answers the failures' count and prints each with its trace.
int run_suites(JavaWorld& w) {
    JniFrame frame;
    JNIEnv* env = jenv();
    jclass class_class = env->FindClass("java/lang/Class");
    jobjectArray suites = env->NewObjectArray(jsize(std::size(kSuites)), class_class, nullptr);
    for (size_t i = 0; i < std::size(kSuites); ++i) {
        std::string name = kSuites[i];
        for (char& c : name)
            if (c == '.') c = '/';
        jclass suite = w.find_class(name.c_str());
        if (!suite) {
            std::printf("suite %s cannot be loaded\n", kSuites[i]);
            return 1;
        }
        env->SetObjectArrayElement(suites, jsize(i), suite);
    }
    jclass core = env->FindClass("org/junit/runner/JUnitCore");
    if (!core) {
        std::printf("JUnit is not on the class path: %s\n", take_exception().c_str());
        return 1;
    }
    jobject result = asked(env->CallStaticObjectMethod(
        core, env->GetStaticMethodID(core, "runClasses", "([Ljava/lang/Class;)Lorg/junit/runner/Result;"), suites));
    if (!result) {
        std::printf("JUnit failed: %s\n", take_exception().c_str());
        return 1;
    }
    jclass result_class = env->GetObjectClass(result);
    const jint run = asked(env->CallIntMethod(result, env->GetMethodID(result_class, "getRunCount", "()I")));
    jobject failures = asked(env->CallObjectMethod(result, env->GetMethodID(result_class, "getFailures", "()Ljava/util/List;")));
    jclass list = env->FindClass("java/util/List");
    const jint count = asked(env->CallIntMethod(failures, env->GetMethodID(list, "size", "()I")));
    jclass failure_class = env->FindClass("org/junit/runner/notification/Failure");
    for (jint i = 0; i < count; ++i) {
        jobject f = asked(env->CallObjectMethod(failures, env->GetMethodID(list, "get", "(I)Ljava/lang/Object;"), i));
        auto header = static_cast<jstring>(
            asked(env->CallObjectMethod(f, env->GetMethodID(failure_class, "getTestHeader", "()Ljava/lang/String;"))));
        auto trace = static_cast<jstring>(
            asked(env->CallObjectMethod(f, env->GetMethodID(failure_class, "getTrace", "()Ljava/lang/String;"))));
        std::printf("FAILED %s\n%s\n", utf_of(header).c_str(), utf_of(trace).c_str());
    }
    std::printf("JUnit: %d tests run, %d failed\n", int(run), int(count));
    EXPECT_GT(run, 30);
    return int(count);
}

// Renames the spare texture to "later" some 300 ms after the suite waiting for it has raised the
// inactive event "Quiet". Called from the host's loop; answers whether it has renamed.
class LateTexture {
public:
    bool step(TvxPWorld* world) {
        if (renamed_ || !world) return renamed_;
        const SWworld::ViewControl bracket(world);
        const SWevent* quiet = world->getevent("Quiet");
        if (!quiet || !quiet->getstatus()) return false;
        const auto now = std::chrono::steady_clock::now();
        if (!asked_) {
            asked_ = true;
            asked_at_ = now;
        }
        if (now - asked_at_ < std::chrono::milliseconds(300)) return false;
        for (CTvx_Container* c = world->getobj()->GetTexture(); c; c = c->GetNext()) {
            auto* t = static_cast<CTvx_Texture*>(c);
            if (c->HasID(tvx::fourcc("TXTB")) && t->GetName() && std::strcmp(t->GetName(), kJavaSpareTextureName) == 0) {
                t->SetName("later");
                renamed_ = true;
            }
        }
        return renamed_;
    }

private:
    bool asked_ = false;
    bool renamed_ = false;
    std::chrono::steady_clock::time_point asked_at_;
};

TEST(JavaApi, TheJUnitSuitesPassInsideTheRuntime) {
    JavaWorld w;
    ASSERT_EQ(w.start(java_api_world(), {}, 64, 48), 0);
    ASSERT_TRUE(w.until_loaded(10000));
    {
        JniFrame frame;
        ASSERT_EQ(make_facade(w.class_space(), w.tarv()), "");
    }
    // JUnit runs on a Java thread of its own, so that the host's loop draws the frames the
    // suites wait for.
    std::atomic<bool> done{false};
    int failures = -1;
    std::thread suites([&] {
        failures = run_suites(w);
        done = true;
    });
    LateTexture late;
    const bool finished = w.turn_until(
        [&] {
            late.step(w.world());
            return done.load();
        },
        120000);
    if (!finished) done.wait(false);
    suites.join();
    EXPECT_TRUE(finished) << "the suites did not finish within two minutes";
    EXPECT_EQ(failures, 0);
}

TEST(JavaApi, EachClassSpaceHasItsOwnFacade) {
    JavaWorld w;
    ASSERT_EQ(w.start(java_api_world(), {}, 64, 48), 0);
    ASSERT_TRUE(w.until_loaded(10000));
    JniFrame frame;
    JNIEnv* env = jenv();
    jobject first = w.class_space();
    ASSERT_EQ(make_facade(first, w.tarv()), "");
    EXPECT_EQ(make_facade(first, w.tarv()), "java.lang.RuntimeException") << "Can't create instance";
    // A second space of the same instance, as a new player or another instance makes one.
    jclass loader = env->FindClass("com/tarvex/NNTarvexClassLoader");
    jobject second = asked(env->NewObject(loader, env->GetMethodID(loader, "<init>", "(ILjava/lang/String;)V"), w.tarv(),
                                          jstring_of(std::string(TVX_JAVA_API_CLASSES) + ":" + TVX_TEST_NATIVES_CODEBASE)));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(has_facade(first));
    EXPECT_FALSE(has_facade(second));
    EXPECT_EQ(make_facade(second, w.tarv()), "");
    EXPECT_TRUE(has_facade(second));
}

// The sample world of `./build.sh show` with its Java start class: the class comes from the world
// file, reports its start, paints the panel's texture and turns the green box.
TEST(SampleWorld, ItsJavaStartClassPaintsThePanelAndTurnsTheGreenBox) {
    std::ifstream in(TVX_TEST_SAMPLE_CLASS, std::ios::binary);
    const Bytes start_class{std::istreambuf_iterator<char>(in), {}};
    ASSERT_FALSE(start_class.empty());
    JavaWorld w;
    ASSERT_EQ(w.start(sample_world(start_class), {}, 160, 120), 0);
    ASSERT_TRUE(w.until_loaded(20000));
    const auto logged = [&](const std::string& line) {
        for (const std::string& l : w.log())
            if (l == line) return true;
        return false;
    };
    EXPECT_TRUE(w.turn_until([&] { return logged("Java started tvxsample/SampleStart ok=1"); }, 10000));

    auto* box = dynamic_cast<SWmovable*>(w.world()->getrootnode()->findbyname("green"));
    ASSERT_NE(box, nullptr);
    const auto transform = [&] {
        const SWworld::ViewControl bracket(w.world());
        return box->gettransform();
    };
    const CTvx_Matrix before = transform();
    const auto turned = [&] {
        const CTvx_Matrix now = transform();
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 4; ++c)
                if (now.GetValue(r, c) != before.GetValue(r, c)) return true;
        return false;
    };
    EXPECT_TRUE(w.turn_until(turned, 10000)) << "the box turns";

    // The painted panel: the checker's two colours give way to the sample's yellow (0xF0D030).
    const auto yellow_texels = [&] {
        const SWworld::ViewControl bracket(w.world());
        for (CTvx_Container* c = w.world()->getobj()->GetTexture(); c; c = c->GetNext()) {
            auto* t = static_cast<CTvx_Texture*>(c);
            if (!c->HasID(tvx::fourcc("TXTB")) || !t->GetName() || std::strcmp(t->GetName(), "checker") != 0) continue;
            const uint32_t* texels = t->Get32Bit();
            if (!texels) return size_t(0);
            size_t yellow = 0;
            for (size_t i = 0; i < size_t(t->GetWidth()) * t->GetHeight(); ++i)
                if ((texels[i] & 0xFFFFFF) == 0xF0D030) ++yellow;
            return yellow;
        }
        return size_t(0);
    };
    EXPECT_TRUE(w.turn_until([&] { return yellow_texels() > 64 * 64 / 2; }, 10000));
}

}  // namespace
