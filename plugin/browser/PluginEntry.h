// The plug-in's side of the browser boundary: the library's start and end, one instance per
// embedded object, and the instance entry points, each of which shields the browser from every
// failure. The four exported functions are declared with the records in platform/PluginApi.h.
#pragma once

#include "platform/PluginApi.h"
#include "plugin/java/engine/JavaMachine.h"

#include <cstdint>
#include <new>

class CUnixNSPluginInstance;

jref NPP_GetJavaClass();
NPError NPP_Initialize();
void NPP_Shutdown();
const char* NPP_GetMIMEDescription();
NPError NPP_GetValue(NPP instance, int32_t variable, void* value);

NPError NPP_New(NPMIMEType type, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                NPSavedData* saved);
NPError NPP_Destroy(NPP instance, NPSavedData** save);
NPError NPP_SetWindow(NPP instance, NPWindow* window);
NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype);
int32_t NPP_WriteReady(NPP instance, NPStream* stream);
int32_t NPP_Write(NPP instance, NPStream* stream, int32_t offset, int32_t length, void* buffer);
NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason);
void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname);
void NPP_Print(NPP instance, NPPrint* print);
void NPP_URLNotify(NPP instance, const char* url, NPReason reason, void* data);

namespace tvx::plugin {

// The live instance of a handle; none for no handle or a handle without one (never made,
// destroyed or forgotten).
CUnixNSPluginInstance* InstanceOf(NPP instance);

// Forgets the handle's instance after a failure: pdata becomes null and the instance is kept
// aside until NPP_Destroy of the handle, or NP_Shutdown, deletes it.
void ForgetInstance(NPP instance);
// Instances forgotten and not yet deleted.
int32_t ParkedInstanceCount();

// Reports the failure being handled (call it only inside a catch clause) through the error
// manager, and answers `oom` for out of memory, `other` for anything else. Never throws.
template <class R>
R ReportFailure(R oom, R other);

// The failure wrapper of an instance entry point: runs `work` and answers its result; on any
// failure forgets the instance, reports the failure and answers `oom` or `other`.
template <class R, class F>
R Guarded(NPP instance, R oom, R other, F&& work) {
    try {
        return work();
    } catch (...) {
        ForgetInstance(instance);
        return ReportFailure<R>(oom, other);
    }
}

// For tests: while a maker is set, NPP_New makes its instances with it (null restores the plain
// instance). Answers the previous maker.
using InstanceMaker = CUnixNSPluginInstance* (*)(NPP instance, uint16_t mode, const char* temppath);
InstanceMaker SetInstanceMaker(InstanceMaker maker);

// The maker of the runtime Java machine that the library start offers the browser's Java
// environment to (the runtime machine unless a test sets another); without one every player runs
// with the dummy machine.
void SetRuntimeJavaMachineMaker(JavaMachineMaker maker);

// The private temporary directory of an instance (plugin/browser/TempFolders.h):
// "<$TMPDIR or /tmp>/tvx-<pid>-XXXXXX" made with mode 0700, written into path[0, size) with a
// trailing '/'. On failure (or when the name would not fit) it prints the system error as "mkdir"
// and answers false, the buffer then empty.
bool MakeTempDirectory(char* path, size_t size);

}  // namespace tvx::plugin
