// The copy of the browser's function table and the services called through it.
#include "plugin/browser/BrowserFuncs.h"

namespace {

// Forwards the plug-in's calls through one table shared by the whole process. Every pointer starts
// null and is tested before its call. The table has no lock, so setting it must not overlap a
// call.
NPNetscapeFuncs g_browser{};

}  // namespace

// Copies by value, so the caller's table need not outlive this call.
void SetBrowserFuncs(const NPNetscapeFuncs* funcs) { g_browser = funcs ? *funcs : NPNetscapeFuncs{}; }

const NPNetscapeFuncs& GetBrowserFuncs() { return g_browser; }

NPError NPN_GetURL(NPP instance, const char* url, const char* target) {
    return g_browser.geturl ? g_browser.geturl(instance, url, target) : NPErr_Generic;
}

void NPN_Status(NPP instance, const char* message) {
    if (g_browser.status) g_browser.status(instance, message);
}

JRIEnv* NPN_GetJavaEnv() { return g_browser.getJavaEnv ? g_browser.getJavaEnv() : nullptr; }

jref NPN_GetJavaPeer(NPP instance) { return g_browser.getJavaPeer ? g_browser.getJavaPeer(instance) : 0; }

uint32_t NPN_MemFlush(uint32_t size) { return g_browser.memflush ? g_browser.memflush(size) : 0; }
