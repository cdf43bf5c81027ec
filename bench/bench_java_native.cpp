// Cost of one Java native call through the whole path (Java, the host's trampoline, the argument
// block, the stub, the gate, the handle look-up, the world bracket) for a native that only looks
// its node up, and for one that first reads a Vector3 from Java. The plug-in's code is linked in and
// run by the host browser with Java, on the host's private X server, showing a small scene; the
// calls come from a Java loop of 1000 calls.
#include "platform/host/HostBrowser.h"
#include "platform/host/NativeBinder.h"
#include "platform/jvm/Runtime.h"
#include "plugin/player/HostWorld.h"
#include "plugin/browser/PluginEntry.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "plugin/java/Conversions.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/Natives.h"
#include "support/world/StreamWorlds.h"
#include "support/TempDir.h"
#include "nodes/Node.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace tvxbench {

// Run's constructor keeps the result as root and hands it to both loops. 0 stands for a frame that
// did not open, which the constructor turns into an error.
jint Java_tvxbench_Calls_rootHandle(JRIEnv*, jref, jint tarv) {
    tvx::plugin::natives::NativeFrame frame(tarv);
    if (!frame) return 0;
    return frame.handle(static_cast<SWnode*>(frame.world()->getrootnode()));
}

// Gives 1 only if the frame opens and the handle resolves to a node, so the benchmark can tell a
// failed look-up from a timed success.
jint Java_tvxbench_Calls_lookup(JRIEnv*, jref, jint tarv, jint node) {
    tvx::plugin::natives::NativeFrame frame(tarv);
    return frame && frame.node(node) ? 1 : 0;
}

// The vector is read before the frame is opened, so a vector that cannot be read returns 0 without
// opening one. The finiteness test comes last, after the node has been found.
jint Java_tvxbench_Calls_readVector(JRIEnv* env, jref, jint tarv, jint node, jref vector) {
    CTvx_Vector v;
    if (!tvx::plugin::natives::Vector3In(env, vector, v)) return 0;
    tvx::plugin::natives::NativeFrame frame(tarv);
    return frame && frame.node(node) && tvx::plugin::natives::AllFinite(v) ? 1 : 0;
}

}  // namespace tvxbench

// Each row holds class, method, JNI signature, return type, default value and then the argument
// types. The signature text and the C++ types must agree: "(II)I" goes with a jint result and two
// jint arguments. The list is expanded three times below, so a native added here reaches the row
// types, the stub table and the binder rows together.
#define TVX_BENCH_NATIVES(X)                                                                        \
    X(tvxbench_Calls, rootHandle, "(I)I", jint, 0, jint)                                            \
    X(tvxbench_Calls, lookup, "(II)I", jint, 0, jint, jint)                                         \
    X(tvxbench_Calls, readVector, "(IILcom/tarvex/math/Vector3;)I", jint, 0, jint, jint, jref)

namespace tvxbench {
namespace {

// For lookup this yields the type Row_tvxbench_Calls_lookup and the function
// Java_tvxbench_Calls_lookup_stub. It has to be expanded before the two tables, which name both.
#define TVX_ROW(cls, method, sig, R, def, ...)                                                      \
    TVX_NATIVE_ROW_TYPE(cls, method, sig, R, def, __VA_ARGS__)                                      \
    void* Java_##cls##_##method##_stub(void* block, JRIEnv* env) {                                  \
        return tvx::platform::natives::run_stub<Row_##cls##_##method, R>(block, env, Row_##cls##_##method::Args{}); \
    }
TVX_BENCH_NATIVES(TVX_ROW)
#undef TVX_ROW

struct Stub {
    const char* name;
    tvx::platform::natives::NativeStub stub;
};
// The name is pasted together exactly as in TVX_BINDER_ROW. find_stub compares whole names, so the
// two spellings must stay the same.
#define TVX_STUB(cls, method, sig, R, def, ...) {"Java_" #cls "_" #method "_stub", &Java_##cls##_##method##_stub},
const Stub kStubs[] = {TVX_BENCH_NATIVES(TVX_STUB)};
#undef TVX_STUB

#define TVX_BINDER_ROW(cls, method, sig, R, def, ...)                                               \
    {Row_##cls##_##method::java_class.text, #method, sig, "Java_" #cls "_" #method "_stub",         \
     reinterpret_cast<void*>(&tvx::host::Trampoline<Row_##cls##_##method, R, Row_##cls##_##method::Args>::call), \
     &Row_##cls##_##method::stub},
const tvx::host::BinderRow kBinderRows[] = {TVX_BENCH_NATIVES(TVX_BINDER_ROW)};
#undef TVX_BINDER_ROW

// The plug-in's own stubs are asked first and the benchmark's table only after them; a name found
// in neither gives null.
tvx::platform::natives::NativeStub find_stub(const char* name) {
    if (tvx::platform::natives::NativeStub s = tvx::plugin::natives::FindNativeStub(name)) return s;
    for (const Stub& s : kStubs)
        if (std::strcmp(s.name, name) == 0) return s.stub;
    return nullptr;
}

}  // namespace

const std::string kCodebase = std::string(TVX_JAVA_API_CLASSES) + ":" + TVX_BENCH_JAVA_CLASSES;

// The one run of the program: the runtime, the host on the scene, the benchmark's class loaded in
// the instance's class space, and a Vector3 of it.
struct Run {
    tvxtest::TempDir dir;
    tvx::host::HostLog log;
    std::unique_ptr<tvx::host::HostBrowser> host;
    jclass calls = nullptr;
    jobject vector = nullptr;
    jint tarv = 0, root = 0;
    // Empty means the run is usable. Both benchmarks test it before they touch the handles or the
    // Java references.
    std::string error;

    Run() {
        tvx::jvm::RuntimeSettings settings;
        settings.codebase = kCodebase;
        if (tvx::jvm::start_runtime(settings, error) != tvx::jvm::StartResult::kStarted) return;
        tvx::host::add_native_rows(kBinderRows);
        const std::string path = dir.path() + "world.zo";
        const tvxtest::Bytes world = tvxtest::scene_stream_world();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(world.data()), std::streamsize(world.size()));
        log.open(dir.path() + "host.log");
        tvx::host::HostOptions o;
        o.src = path;
        o.url = "file://" + path;
        o.headless = true;
        o.java = true;
        o.java_codebase = kCodebase;
        o.attributes.push_back({"src", path});
        host = std::make_unique<tvx::host::HostBrowser>(std::move(o), log);
        // find_stub takes the place of the plug-in's own look-up here, so that the host can also
        // reach the stubs of tvxbench.Calls.
        host->use_linked_plugin({&NP_Initialize, &NP_Shutdown, &NP_GetValue, &NP_GetMIMEDescription, &find_stub,
                                  &Tvx_InstanceJavaHandle});
        if (host->start() != 0) {
            error = "the host did not start";
            return;
        }
        // Start-up is driven by hand, for at most 400 turns. The test comes before each turn and
        // once more after the loop, so a world that starts on the last turn still counts.
        for (int i = 0; i < 400 && !started(); ++i) host->turn();
        if (!started()) {
            error = "the world did not start";
            return;
        }
        tarv = jint(Tvx_InstanceJavaHandle(host->instance()));
        JNIEnv* env = tvx::jvm::jni_env();
        jclass loader_class = env->FindClass("com/tarvex/NNTarvexClassLoader");
        jobject loader = env->NewObject(loader_class, env->GetMethodID(loader_class, "<init>", "(ILjava/lang/String;)V"),
                                        tarv, env->NewStringUTF(kCodebase.c_str()));
        jclass class_class = env->FindClass("java/lang/Class");
        // Class.forName is given the loader explicitly, because FindClass called from here would
        // not search the instance's class space. It takes dotted names, where FindClass takes
        // slashes.
        jmethodID for_name = env->GetStaticMethodID(class_class, "forName",
                                                    "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
        // The global reference keeps the class valid for the benchmarks that run later. A failed
        // load gives null here too, which the test below catches.
        calls = static_cast<jclass>(env->NewGlobalRef(
            env->CallStaticObjectMethod(class_class, for_name, env->NewStringUTF("tvxbench.Calls"), JNI_TRUE, loader)));
        jobject v3 = env->CallStaticObjectMethod(class_class, for_name, env->NewStringUTF("com.tarvex.math.Vector3"),
                                                 JNI_TRUE, loader);
        if (env->ExceptionCheck() || !calls || !v3) {
            env->ExceptionDescribe();
            error = "the benchmark's classes did not load";
            return;
        }
        auto v3c = static_cast<jclass>(v3);
        // The Vector3 class comes from the same loader as Calls. Java tells classes apart by name
        // and loader, so an instance from another loader would not fit loopVector's parameter.
        vector = env->NewGlobalRef(env->NewObject(v3c, env->GetMethodID(v3c, "<init>", "(FFF)V"), 1.0f, 2.0f, 3.0f));
        root = env->CallStaticIntMethod(calls, env->GetStaticMethodID(calls, "root", "(I)I"), tarv);
        if (env->ExceptionCheck() || root == 0) error = "no root handle";
    }

    // Needs host to be set; an instance or browser that does not exist yet counts as not started.
    bool started() {
        CUnixNSPluginInstance* i = tvx::plugin::InstanceOf(host->instance());
        return i && i->GetBrowser() && i->GetBrowser()->IsStarted();
    }
};

// Built on the first call and shared from then on. The benchmarks call it ahead of their timed
// loops, so start-up is not measured.
Run& run() {
    static Run r;
    return r;
}

namespace {

// One iteration is one entry into Java and 1000 native calls, which spreads the cost of the entry
// thinly. An iteration of 250 microseconds thus means about 250 nanoseconds per call.
constexpr jint kCalls = 1000;

void BM_NativeLookingUpItsNode(benchmark::State& state) {
    Run& r = run();
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    JNIEnv* env = tvx::jvm::jni_env();
    jmethodID loop = env->GetStaticMethodID(r.calls, "loopLookup", "(III)I");
    for (auto _ : state) {
        const jint found = env->CallStaticIntMethod(r.calls, loop, r.tarv, r.root, kCalls);
        // The count matches only if all 1000 calls returned 1, so failed early exits cannot pass
        // as fast calls.
        if (found != kCalls) state.SkipWithError("a look-up failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}
BENCHMARK(BM_NativeLookingUpItsNode)->Unit(benchmark::kMicrosecond);

// Set against the look-up benchmark, the extra time is mainly that of reading the vector from Java
// and testing it.
void BM_NativeReadingAVector3(benchmark::State& state) {
    Run& r = run();
    if (!r.error.empty()) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    JNIEnv* env = tvx::jvm::jni_env();
    jmethodID loop = env->GetStaticMethodID(r.calls, "loopVector", "(IILcom/tarvex/math/Vector3;I)I");
    for (auto _ : state) {
        const jint found = env->CallStaticIntMethod(r.calls, loop, r.tarv, r.root, r.vector, kCalls);
        if (found != kCalls) state.SkipWithError("a call failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
}
BENCHMARK(BM_NativeReadingAVector3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tvxbench

// The run ends before the runtime's thread state does: the host is finished, then the process
// ends at once, as a browser with Java does.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tvxbench::Run& r = tvxbench::run();
    // host is null if the constructor returned before creating it.
    if (r.host) r.host->finish(tvx::host::kExitSuccess);
    // _Exit neither flushes stdio buffers nor runs static destructors, so pending output has to be
    // written out here and the host finished explicitly above.
    std::fflush(nullptr);
    std::_Exit(0);
}
