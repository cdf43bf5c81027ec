// The plug-in shared object: the whole engine linked in, of which Exports.map leaves only the
// four entry points visible. Their types are checked here against those a browser looks them up
// with, so that a changed signature fails the build instead of the browser.
#include "platform/PluginApi.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&NP_Initialize), NP_InitializeFunc>);
static_assert(std::is_same_v<decltype(&NP_Shutdown), NP_ShutdownFunc>);
static_assert(std::is_same_v<decltype(&NP_GetValue), NP_GetValueFunc>);
static_assert(std::is_same_v<decltype(&NP_GetMIMEDescription), NP_GetMIMEDescriptionFunc>);
