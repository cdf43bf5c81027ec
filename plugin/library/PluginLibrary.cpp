// The plug-in shared object: the whole engine linked in, of which Exports.map leaves only the
// entry points visible. Their types are checked here against those a host looks them up with, so
// that a changed signature fails the build instead of the browser. Compiled once more as a 32-bit
// object where the compiler can, so that the browser records' 32-bit layout is checked too.
#include "platform/JavaNatives.h"
#include "platform/PluginApi.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&NP_Initialize), NP_InitializeFunc>);
static_assert(std::is_same_v<decltype(&NP_Shutdown), NP_ShutdownFunc>);
static_assert(std::is_same_v<decltype(&NP_GetValue), NP_GetValueFunc>);
static_assert(std::is_same_v<decltype(&NP_GetMIMEDescription), NP_GetMIMEDescriptionFunc>);
static_assert(std::is_same_v<decltype(&Tvx_InstanceJavaHandle), Tvx_InstanceJavaHandleFunc>);
static_assert(std::is_same_v<decltype(&Tvx_InstanceLoadAborted), Tvx_InstanceLoadAbortedFunc>);
static_assert(std::is_same_v<decltype(&Tvx_InstanceLoadFault), Tvx_InstanceLoadFaultFunc>);
