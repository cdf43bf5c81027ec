// Test-only browser for in-process plug-in tests: a function table whose services log every call,
// the plug-in library started over it for the scope's lifetime, and the streams and windows a
// browser hands an instance.
#pragma once

#include "platform/PluginApi.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvxtest {

// The browser's services. One exists at a time: the services carry no context and find it
// through a process-wide pointer.
class FakeBrowser {
public:
    FakeBrowser();
    ~FakeBrowser();
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    // Size and version of the table as a browser of this interface fills it.
    NPNetscapeFuncs funcs{};
    // "geturl <url> <target>", "status <text>", "memflush <n>", "javaenv", "javapeer"; "-" for null.
    std::vector<std::string> log;
    // What geturl answers.
    NPError geturl_answer = NPErr_None;
    // The URLs asked for with a null target (streams), in order.
    std::vector<std::string> streams_asked;

    // Only the lines that start with the prefix.
    std::vector<std::string> lines(const std::string& prefix) const;
};

// The plug-in library started over a fake browser: NP_Initialize in the constructor (its answer
// kept), NP_Shutdown in the destructor when the start succeeded.
class PluginLibraryScope {
public:
    PluginLibraryScope();
    ~PluginLibraryScope();
    PluginLibraryScope(const PluginLibraryScope&) = delete;
    PluginLibraryScope& operator=(const PluginLibraryScope&) = delete;

    FakeBrowser browser;
    NPPluginFuncs plugin{};
    NPError init_answer = NPErr_Generic;
};

// A stream as a browser sets it up: the URL kept with it.
struct FakeStream {
    explicit FakeStream(std::string u = "http://example.test/world.zo") : url(std::move(u)) {
        stream.url = url.c_str();
    }
    FakeStream(const FakeStream&) = delete;
    FakeStream& operator=(const FakeStream&) = delete;
    std::string url;
    NPStream stream{};
};

// TMPDIR set for the scope, restored after.
class TmpDirScope {
public:
    explicit TmpDirScope(const std::string& value);
    ~TmpDirScope();
    TmpDirScope(const TmpDirScope&) = delete;
    TmpDirScope& operator=(const TmpDirScope&) = delete;

private:
    std::optional<std::string> previous_;
};

// A window whose X window id is `id` (0: none yet), without platform data.
NPWindow fake_window(uintptr_t id, uint32_t width = 64, uint32_t height = 48);

}  // namespace tvxtest
