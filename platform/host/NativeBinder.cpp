// The binder and the trampolines of the viewer's table of natives.
#include "platform/host/NativeBinder.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace tvx::host {
namespace {

// Binds JNI natives to stubs found by name at run time. The table of natives expands twice, into a
// struct per row that holds its stub pointer and checks its signature while compiling, then into
// an array of rows pointing at those structs. Under one process-wide lock, binding picks the rows
// of a class, resolves and stores their stubs, then registers their trampolines. The resolver has
// to be set first, since without one no row is bound.
#define TVX_NATIVE(cls, method, sig, R, def, ...)                                                   \
    struct HostRow_##cls##_##method {                                                               \
        using Args = tvx::platform::natives::TypeList<__VA_ARGS__>;                                 \
        static inline std::atomic<tvx::platform::natives::NativeStub> stub{nullptr};                \
        static constexpr tvx::platform::natives::SlashName java_class{#cls};                        \
    };                                                                                              \
    static_assert(tvx::platform::natives::signature_matches<R, __VA_ARGS__>(sig));
#include "platform/JavaNatives.def"
#undef TVX_NATIVE

// The stub name is pasted from the row: class com_x_A with method f gives "Java_com_x_A_f_stub".
const BinderRow g_viewer_rows[] = {
#define TVX_NATIVE(cls, method, sig, R, def, ...)                                                   \
    {HostRow_##cls##_##method::java_class.text, #method, sig, "Java_" #cls "_" #method "_stub",     \
     reinterpret_cast<void*>(                                                                       \
         &Trampoline<HostRow_##cls##_##method, R, HostRow_##cls##_##method::Args>::call),           \
     &HostRow_##cls##_##method::stub},
#include "platform/JavaNatives.def"
#undef TVX_NATIVE
};

// The lock guards the other three members. The spans don't own their rows.
struct Binder {
    std::mutex lock;
    StubResolver resolver = nullptr;
    void* context = nullptr;
    std::vector<std::span<const BinderRow>> tables{std::span<const BinderRow>(g_viewer_rows)};
};

// Built on first use, so static initialisation order doesn't matter.
Binder& binder() {
    static Binder b;
    return b;
}

// The loader's private native: binds the natives of a class it has just defined.
void JNICALL bind_natives(JNIEnv* env, jclass, jclass target) {
    if (!target) return;
    jclass cls = env->GetObjectClass(target);
    jmethodID get_name = cls ? env->GetMethodID(cls, "getName", "()Ljava/lang/String;") : nullptr;
    auto name = get_name ? static_cast<jstring>(env->CallObjectMethod(target, get_name)) : nullptr;
    if (cls) env->DeleteLocalRef(cls);
    // A pending exception is left alone and surfaces in the Java caller.
    if (!name || env->ExceptionCheck()) return;
    const char* chars = env->GetStringUTFChars(name, nullptr);
    if (!chars) return;
    std::string slashed(chars);
    env->ReleaseStringUTFChars(name, chars);
    env->DeleteLocalRef(name);
    // getName answers "a.b.C", while bind_class_natives compares with "a/b/C".
    for (char& c : slashed)
        if (c == '.') c = '/';
    bind_class_natives(env, target, slashed.c_str());
}

}  // namespace

// Both change under the lock, so a bind never pairs one resolver with another's context. Stubs
// already stored stay as they are.
void set_stub_resolver(StubResolver resolver, void* context) {
    Binder& b = binder();
    const std::lock_guard<std::mutex> guard(b.lock);
    b.resolver = resolver;
    b.context = context;
}

std::span<const BinderRow> viewer_native_rows() { return g_viewer_rows; }

// Just the span is stored, so the row array must outlive the binder.
void add_native_rows(std::span<const BinderRow> rows) {
    Binder& b = binder();
    const std::lock_guard<std::mutex> guard(b.lock);
    b.tables.push_back(rows);
}

// The lock is held while the resolver runs, so a resolver must not call back into the binder.
int bind_class_natives(JNIEnv* env, jclass cls, const char* class_name) {
    if (!env || !cls || !class_name) return 0;
    Binder& b = binder();
    const std::lock_guard<std::mutex> guard(b.lock);
    int bound = 0;
    for (std::span<const BinderRow> table : b.tables) {
        for (const BinderRow& row : table) {
            if (std::strcmp(row.java_class, class_name) != 0) continue;
            const tvx::platform::natives::NativeStub stub = b.resolver ? b.resolver(b.context, row.stub_name) : nullptr;
            if (!stub) continue;
            // Stored before registering, because Java may call the trampoline at once, and with a
            // null stub it returns a zero value. The release pairs with the acquire load in
            // Trampoline::call.
            row.stub->store(stub, std::memory_order_release);
            const JNINativeMethod one{const_cast<char*>(row.method), const_cast<char*>(row.signature), row.trampoline};
            // Each on its own: a method the class lacks leaves only that native unbound.
            if (env->RegisterNatives(cls, &one, 1) == JNI_OK)
                ++bound;
            else
                env->ExceptionClear();
        }
    }
    return bound;
}

bool bind_startup_natives(JNIEnv* env) {
    if (!env) return false;
    bool ok = true;
    for (const char* name : {"com/tarvex/NNTarvexMain", "com/tarvex/NNTarvexClassLoader"}) {
        jclass cls = env->FindClass(name);
        if (!cls) {
            // FindClass must not be called with an exception pending, and the next class is still
            // tried.
            env->ExceptionClear();
            ok = false;
            continue;
        }
        // The count is dropped: an unbound native doesn't make the result false.
        bind_class_natives(env, cls, name);
        if (std::strcmp(name, "com/tarvex/NNTarvexClassLoader") == 0) {
            // This one is a host function with plain JNI arguments, so it needs neither row nor
            // stub.
            const JNINativeMethod bind{const_cast<char*>("bindNatives"), const_cast<char*>("(Ljava/lang/Class;)V"),
                                       reinterpret_cast<void*>(&bind_natives)};
            if (env->RegisterNatives(cls, &bind, 1) != JNI_OK) {
                env->ExceptionClear();
                ok = false;
            }
        }
        env->DeleteLocalRef(cls);
    }
    return ok;
}

}  // namespace tvx::host
