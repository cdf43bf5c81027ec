// The host's JNI trampoline of one row of a table of natives: it packs the JNI arguments into the
// argument block (objects become jrefs local to the call's frame), calls the plug-in's stub, and
// unpacks the result. Header only, so that test tables of natives make theirs the same way.
#pragma once

#include "platform/JavaNatives.h"
#include "platform/JavaRuntime.h"
#include "platform/jvm/Runtime.h"

#include <jni.h>

#include <atomic>
#include <type_traits>

namespace tvx::host {

// One row as the binder sees it: what to register and where its stub goes once resolved.
struct BinderRow {
    const char* java_class;  // "com/tarvex/world/NodeUtil"
    const char* method;
    const char* signature;
    const char* stub_name;
    void* trampoline;
    std::atomic<tvx::platform::natives::NativeStub>* stub;
};

template <class T>
struct JniOf {
    using type = T;
};
template <>
struct JniOf<jref> {
    using type = jobject;
};
template <class T>
using jni_of = typename JniOf<T>::type;

template <class T>
size_t pack_argument(JNIEnv* env, uint32_t* at, jni_of<T> value) {
    if constexpr (std::is_same_v<T, jref>) {
        return tvx::platform::natives::write_word<jref>(at, value ? tvx::jvm::make_local(env, value) : jref(0));
    } else {
        return tvx::platform::natives::write_word<T>(at, T(value));
    }
}

template <class Row, class R, class Args>
struct Trampoline;

template <class Row, class R, class... A>
struct Trampoline<Row, R, tvx::platform::natives::TypeList<A...>> {
    static constexpr size_t kBlockWords = tvx::platform::natives::block_words<R>(tvx::platform::natives::TypeList<A...>{});

    static jni_of<R> JNICALL call(JNIEnv* env, jclass, jni_of<A>... args) {
        JRIEnv* jri = tvx::jvm::jri_env();
        const tvx::platform::natives::NativeStub stub = Row::stub.load(std::memory_order_acquire);
        if (!jri || !stub || !jri->functions->PushLocalFrame(jri)) return jni_of<R>();
        uint32_t block[kBlockWords > 0 ? kBlockWords : 1] = {};
        size_t at = 0;
        ((at += pack_argument<A>(env, block + at, args)), ...);
        stub(block, jri);
        if constexpr (std::is_void_v<R>) {
            jri->functions->PopLocalFrame(jri);
        } else if constexpr (std::is_same_v<R, jref>) {
            const jref r = tvx::platform::natives::read_word<jref>(block);
            // A new JNI local reference, which outlives the frame's jrefs.
            jobject out = r ? tvx::jvm::resolve(env, r) : nullptr;
            jri->functions->PopLocalFrame(jri);
            return out;
        } else {
            const R r = tvx::platform::natives::read_word<R>(block);
            jri->functions->PopLocalFrame(jri);
            return jni_of<R>(r);
        }
    }
};

}  // namespace tvx::host
