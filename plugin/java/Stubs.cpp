// The plug-in's exported stubs and the rows of the table of natives, made from platform/JavaNatives.def.
#include "plugin/java/Natives.h"

#include <cstring>

namespace tvx::plugin::natives {
namespace {

// One type per row.
#define TVX_NATIVE(cls, method, sig, R, def, ...) TVX_NATIVE_ROW_TYPE(cls, method, sig, R, def, __VA_ARGS__)
#include "platform/JavaNatives.def"
#undef TVX_NATIVE

}  // namespace
}  // namespace tvx::plugin::natives

extern "C" {
// Expands once for each row of the table. C linkage keeps the exported symbol exactly the text
// that NativeRows spells out as a string, so the two patterns must change together. The row's type
// comes from the first inclusion above, which therefore has to stay ahead of this one.
#define TVX_NATIVE(cls, method, sig, R, def, ...)                                                   \
    void* Java_##cls##_##method##_stub(void* block, JRIEnv* env) {                                  \
        using Row = tvx::plugin::natives::Row_##cls##_##method;                                     \
        return tvx::platform::natives::run_stub<Row, R>(block, env, Row::Args{});                   \
    }
#include "platform/JavaNatives.def"
#undef TVX_NATIVE
}

namespace tvx::plugin::natives {

std::span<const NativeRow> NativeRows() {
    // Built on the first call, so no other file's static initialisation can find it empty, and the
    // returned span stays valid afterwards. Each default is stored as a double, whatever the row's
    // result type.
    static const NativeRow rows[] = {
#define TVX_NATIVE(cls, method, sig, R, def, ...)                                                   \
    {Row_##cls##_##method::java_class.text, #method, sig, #method sig, "Java_" #cls "_" #method "_stub", \
     &Java_##cls##_##method##_stub, double(def)},
#include "platform/JavaNatives.def"
#undef TVX_NATIVE
    };
    return rows;
}

platform::natives::NativeStub FindNativeStub(const char* stub_name) {
    if (!stub_name) return nullptr;
    // A linear scan with an exact, case-sensitive comparison; an unknown name ends in null.
    for (const NativeRow& row : NativeRows())
        if (std::strcmp(row.stub_name, stub_name) == 0) return row.stub;
    return nullptr;
}

}  // namespace tvx::plugin::natives
