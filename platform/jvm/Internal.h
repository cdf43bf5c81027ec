// What the runtime layer's files share: the process's runtime, the reference table and the
// calling thread's state.
#pragma once

#include "fileformat/HandleTable.h"
#include "platform/JavaRuntime.h"

#include <jni.h>

#include <shared_mutex>
#include <string>
#include <vector>

namespace tvx::jvm::detail {

// What a reference names: a runtime object (held by a JNI global reference), or a class known by
// name only. A local reference belongs to its thread's state; a global one to none.
struct ThreadState;
struct Ref {
    jobject object = nullptr;
    const std::string* class_name = nullptr;  // interned; set for a class known by name
    ThreadState* thread = nullptr;
};

constexpr uint16_t kRefKind = 1;

struct Process {
    JavaVM* vm = nullptr;
    bool start_failed = false;
    jclass string_class = nullptr;
    jclass class_class = nullptr;
    jclass int_array_class = nullptr;
    jclass byte_array_class = nullptr;
    jobject system_loader = nullptr;
    jmethodID load_class = nullptr;
    jmethodID class_get_name = nullptr;
    jmethodID method_parameter_types = nullptr;
    // Taken shared while a reference is turned into an object, exclusive while one is freed.
    std::shared_mutex refs_lock;
    tvx::HandleTable refs;
};
extern Process g_process;

struct ThreadState {
    JRIEnv jri{};
    JNIEnv* jni = nullptr;
    bool attached_here = false;
    // The base frame first; never empty.
    std::vector<std::vector<jref>> frames;
    ~ThreadState();
};

extern const JRIFunctions g_functions;

ThreadState* thread_state();
// Frees a frame's references.
void release_locals(JNIEnv* env, std::vector<jref>& frame);
// A new reference (local to `t`'s current frame unless global); 0 with OutOfMemoryError pending
// when the table is full.
jref issue(JNIEnv* env, ThreadState* t, jobject object, const std::string* class_name, bool global);
// The entry of a reference valid on this thread, its object as a new JNI local reference; false
// with an exception pending otherwise.
bool find_ref(JNIEnv* env, ThreadState* t, jref r, Ref& out);
// The object a reference names, as a new JNI local reference; null with an exception pending.
jobject resolve_object(JNIEnv* env, ThreadState* t, jref r);

}  // namespace tvx::jvm::detail
