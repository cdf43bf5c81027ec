// The logging browser services and the plug-in library scope.
#include "support/plugin/FakeBrowser.h"

#include <cstdlib>

namespace tvxtest {

namespace {

// Stands in for a browser by filling a plug-in API function table with callbacks that log their
// calls. The callbacks reach the current FakeBrowser through this pointer, which its constructor
// sets and its destructor clears; with no browser alive they log nothing. PluginLibraryScope
// starts the library over such a table and shuts it down again.
FakeBrowser* g_browser = nullptr;

std::string shown(const char* s) { return s ? s : "-"; }

NPError on_geturl(NPP, const char* url, const char* target) {
    if (!g_browser) return NPErr_Generic;
    g_browser->log.push_back("geturl " + shown(url) + " " + shown(target));
    // A request that names a target, or that geturl_answer refuses, is logged but not queued as a
    // stream.
    if (g_browser->geturl_answer == NPErr_None && !target) g_browser->streams_asked.push_back(shown(url));
    return g_browser->geturl_answer;
}

void on_status(NPP, const char* text) {
    if (g_browser) g_browser->log.push_back("status " + shown(text));
}

JRIEnv* on_java_env() {
    if (g_browser) g_browser->log.push_back("javaenv");
    return nullptr;
}

jref on_java_peer(NPP) {
    if (g_browser) g_browser->log.push_back("javapeer");
    return 0;
}

uint32_t on_memflush(uint32_t size) {
    if (g_browser) g_browser->log.push_back("memflush " + std::to_string(size));
    return 0;
}

}  // namespace

FakeBrowser::FakeBrowser() {
    funcs.size = sizeof(NPNetscapeFuncs);
    funcs.version = np_version(NPVersion_Major, NPVersion_Minor);
    funcs.geturl = on_geturl;
    funcs.status = on_status;
    funcs.getJavaEnv = on_java_env;
    funcs.getJavaPeer = on_java_peer;
    funcs.memflush = on_memflush;
    g_browser = this;
}

FakeBrowser::~FakeBrowser() {
    // The check keeps an older instance from clearing the pointer of a newer one.
    if (g_browser == this) g_browser = nullptr;
}

std::vector<std::string> FakeBrowser::lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : log)
        if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
}

PluginLibraryScope::PluginLibraryScope() {
    plugin.size = sizeof(NPPluginFuncs);
    init_answer = NP_Initialize(&browser.funcs, &plugin);
}

PluginLibraryScope::~PluginLibraryScope() {
    // Members are destroyed after this body, so the browser and its table still exist while the
    // library shuts down.
    if (init_answer == NPErr_None) NP_Shutdown();
}

TmpDirScope::TmpDirScope(const std::string& value) {
    // The value is copied because setenv may invalidate the pointer from getenv. A variable that
    // was unset leaves previous_ empty, and the destructor then unsets it again.
    if (const char* old = std::getenv("TMPDIR")) previous_ = old;
    setenv("TMPDIR", value.c_str(), 1);
}

TmpDirScope::~TmpDirScope() {
    if (previous_)
        setenv("TMPDIR", previous_->c_str(), 1);
    else
        unsetenv("TMPDIR");
}

NPWindow fake_window(uintptr_t id, uint32_t width, uint32_t height) {
    NPWindow w{};
    w.window = reinterpret_cast<void*>(id);
    w.width = width;
    w.height = height;
    w.type = NPWindowType_Window;
    return w;
}

}  // namespace tvxtest
