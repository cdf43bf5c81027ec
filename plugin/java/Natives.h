// The viewer's Java natives as the table of natives declares them: each implementation, and the
// rows with their exported stubs, which the host's binder finds by name and test programs that
// link the engine bind directly.
#pragma once

#include "platform/JavaRuntime.h"
#include "platform/JavaNatives.h"

#include <cstddef>
#include <span>

namespace tvx::plugin::natives {

#define TVX_NATIVE(cls, method, sig, R, def, ...) R Java_##cls##_##method(JRIEnv* env, jref clazz, __VA_ARGS__);
#include "platform/JavaNatives.def"
#undef TVX_NATIVE

// One row of the table as the binding sees it.
struct NativeRow {
    const char* java_class;    // "com/tarvex/world/NodeUtil"
    const char* method;        // "getName"
    const char* signature;     // "(II)Ljava/lang/String;"
    const char* registration;  // the method's name followed by its signature, "getName(II)Ljava/lang/String;"
    const char* stub_name;     // "Java_com_tarvex_world_NodeUtil_getName_stub"
    platform::natives::NativeStub stub;
    double fallback;  // the row's default result (0 for void)
};

// Every row, in the table's order.
std::span<const NativeRow> NativeRows();
// The stub of that exported name, or null.
platform::natives::NativeStub FindNativeStub(const char* stub_name);

}  // namespace tvx::plugin::natives

// The exported stubs, with C linkage.
extern "C" {
#define TVX_NATIVE(cls, method, sig, R, def, ...) void* Java_##cls##_##method##_stub(void* block, JRIEnv* env);
#include "platform/JavaNatives.def"
#undef TVX_NATIVE
}
