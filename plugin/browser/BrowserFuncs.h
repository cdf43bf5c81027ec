// The browser's services as the plug-in calls them: through the copy of the browser's function
// table that the library start keeps. A service the browser does not offer (or any service
// before the start) answers an error, null or 0 and does nothing.
#pragma once

#include "platform/PluginApi.h"

// Keeps a copy of the table; null forgets it.
void SetBrowserFuncs(const NPNetscapeFuncs* funcs);
const NPNetscapeFuncs& GetBrowserFuncs();

NPError NPN_GetURL(NPP instance, const char* url, const char* target);
void NPN_Status(NPP instance, const char* message);
JRIEnv* NPN_GetJavaEnv();
jref NPN_GetJavaPeer(NPP instance);
uint32_t NPN_MemFlush(uint32_t size);
