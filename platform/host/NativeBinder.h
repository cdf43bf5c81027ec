// The host's binder of the plug-in's Java natives: tables of rows, each with its JNI trampoline,
// registered native by native with the runtime. The natives of the peer and of the class loader
// are bound once, when the plug-in has been loaded; those of an API class every time a class
// space defines that class (the loader's private native bindNatives), since each class space
// needs its own binding. A row whose stub the plug-in lacks stays unbound: that native alone
// raises UnsatisfiedLinkError in Java.
#pragma once

#include "platform/host/NativeTrampoline.h"

#include <jni.h>

#include <span>

namespace tvx::host {

// Finds a stub by its exported name: dlsym on the plug-in, or the engine's own table in test
// programs that link the engine. Null when the plug-in lacks it.
using StubResolver = tvx::platform::natives::NativeStub (*)(void* context, const char* name);
void set_stub_resolver(StubResolver resolver, void* context);

// The rows of the viewer's table of natives.
std::span<const BinderRow> viewer_native_rows();
// Adds a table of rows (tests add their own); kept for the process's life.
void add_native_rows(std::span<const BinderRow> rows);

// Registers every row of the class with its stub resolved now; answers the natives bound.
int bind_class_natives(JNIEnv* env, jclass cls, const char* class_name);
// Binds the natives of the peer class and of the class loader, and the loader's bindNatives.
// False when a class is missing; Java exceptions are cleared.
bool bind_startup_natives(JNIEnv* env);

}  // namespace tvx::host
