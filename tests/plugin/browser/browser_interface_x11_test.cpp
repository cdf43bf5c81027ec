// The plug-in shared object as a browser of today loads it: loaded with dlopen, handed a browser
// table longer than the named entries, its instance record between guard words, a world streamed
// in, an Xt window on the test server, printing of both kinds, destruction. Only the browser's
// public records carry anything, only the services the plug-in is known to need are called, and
// the window shows the world.
#include <gtest/gtest.h>

#include "platform/PluginApi.h"
#include "platform/host/Screenshot.h"
#include "support/PngCheck.h"
#include "support/world/SampleWorld.h"
#include "support/render/XTestDisplay.h"

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>

namespace {

// The size a browser of today hands over, and what lies past the named entries.
constexpr size_t kBrowserTableBytes = 448;
constexpr size_t kNamedEntries = (sizeof(NPNetscapeFuncs) - offsetof(NPNetscapeFuncs, geturl)) / sizeof(void*);
constexpr size_t kLaterEntries = (kBrowserTableBytes - sizeof(NPNetscapeFuncs)) / sizeof(void*);

struct BrowserTable {
    NPNetscapeFuncs funcs;
    void (*later[kLaterEntries])();
};
static_assert(sizeof(BrowserTable) == kBrowserTableBytes);

// The entries called, by name ("entry 17" and on for the later ones).
std::vector<std::string> g_called;

NPError on_geturl(NPP, const char*, const char*) {
    g_called.push_back("geturl");
    return NPErr_Generic;
}
void on_status(NPP, const char*) { g_called.push_back("status"); }
uint32_t on_memflush(uint32_t) {
    g_called.push_back("memflush");
    return 0;
}
// As browsers of today answer: no Java.
JRIEnv* on_java_env() {
    g_called.push_back("getJavaEnv");
    return nullptr;
}
jref on_java_peer(NPP) {
    g_called.push_back("getJavaPeer");
    return 0;
}

// The named entries the plug-in has no use for. Each records itself and answers what a refusing
// browser would.
NPError on_posturl(NPP, const char*, const char*, uint32_t, const char*, NPBool) {
    g_called.push_back("posturl");
    return NPErr_Generic;
}
NPError on_requestread(NPStream*, NPByteRange*) {
    g_called.push_back("requestread");
    return NPErr_Generic;
}
NPError on_newstream(NPP, NPMIMEType, const char*, NPStream**) {
    g_called.push_back("newstream");
    return NPErr_Generic;
}
int32_t on_write(NPP, NPStream*, int32_t, void*) {
    g_called.push_back("write");
    return -1;
}
NPError on_destroystream(NPP, NPStream*, NPReason) {
    g_called.push_back("destroystream");
    return NPErr_Generic;
}
const char* on_uagent(NPP) {
    g_called.push_back("uagent");
    return nullptr;
}
void* on_memalloc(uint32_t) {
    g_called.push_back("memalloc");
    return nullptr;
}
void on_memfree(void*) { g_called.push_back("memfree"); }
void on_reloadplugins(NPBool) { g_called.push_back("reloadplugins"); }
NPError on_geturlnotify(NPP, const char*, const char*, void*) {
    g_called.push_back("geturlnotify");
    return NPErr_Generic;
}
NPError on_posturlnotify(NPP, const char*, const char*, uint32_t, const char*, NPBool, void*) {
    g_called.push_back("posturlnotify");
    return NPErr_Generic;
}
NPError on_getvalue(NPP, int32_t, void*) {
    g_called.push_back("getvalue");
    return NPErr_Generic;
}

template <size_t I>
uintptr_t on_later() {
    g_called.push_back("entry " + std::to_string(kNamedEntries + I));
    return 0;
}
template <size_t... I>
void fill_later(BrowserTable& t, std::index_sequence<I...>) {
    ((t.later[I] = reinterpret_cast<void (*)()>(&on_later<I>)), ...);
}

BrowserTable browser_table() {
    BrowserTable t{};
    t.funcs.size = uint16_t(sizeof t);
    t.funcs.version = 19;  // 0.19: a later minor version than the plug-in's own
    t.funcs.geturl = on_geturl;
    t.funcs.posturl = on_posturl;
    t.funcs.requestread = on_requestread;
    t.funcs.newstream = on_newstream;
    t.funcs.write = on_write;
    t.funcs.destroystream = on_destroystream;
    t.funcs.status = on_status;
    t.funcs.uagent = on_uagent;
    t.funcs.memalloc = on_memalloc;
    t.funcs.memfree = on_memfree;
    t.funcs.memflush = on_memflush;
    t.funcs.reloadplugins = on_reloadplugins;
    t.funcs.getJavaEnv = on_java_env;
    t.funcs.getJavaPeer = on_java_peer;
    t.funcs.geturlnotify = on_geturlnotify;
    t.funcs.posturlnotify = on_posturlnotify;
    t.funcs.getvalue = on_getvalue;
    fill_later(t, std::make_index_sequence<kLaterEntries>{});
    return t;
}

// A later browser's plug-in table: longer than the entries the plug-in fills.
struct PluginTable {
    NPPluginFuncs funcs;
    unsigned char later[96];
};

constexpr uint64_t kGuard = 0x5AA5C33CF00F9669ull;

// A record of the browser's between two guard words, as it might lie among the browser's data.
template <class Record>
struct Guarded {
    uint64_t before = kGuard;
    Record record{};
    uint64_t after = kGuard;
    bool intact() const { return before == kGuard && after == kGuard; }
};

// The plug-in's exported entry points.
struct Library {
    void* handle = nullptr;
    NP_InitializeFunc initialize = nullptr;
    NP_ShutdownFunc shutdown = nullptr;
    NP_GetValueFunc get_value = nullptr;
    NP_GetMIMEDescriptionFunc mime = nullptr;
};

// An Xt shell and Core widget of the size given on the display, realized and mapped.
struct XtWindowed {
    XtAppContext app = nullptr;
    Display* display = nullptr;
    Widget shell = nullptr;
    Widget core = nullptr;

    // On the display that $DISPLAY names.
    bool open(int width, int height) {
        XtToolkitInitialize();
        app = XtCreateApplicationContext();
        display = XOpenDisplay(nullptr);
        if (!display) return false;
        int argc = 0;
        char* argv[] = {nullptr};
        XtDisplayInitialize(app, display, "browser", "Browser", nullptr, 0, &argc, argv);
        shell = XtVaAppCreateShell("browser", "Browser", applicationShellWidgetClass, display, XtNx, XtArgVal(0), XtNy,
                                   XtArgVal(0), XtNwidth, XtArgVal(width), XtNheight, XtArgVal(height), XtNborderWidth,
                                   XtArgVal(0), nullptr);
        core = XtVaCreateManagedWidget("embed", coreWidgetClass, shell, XtNwidth, XtArgVal(width), XtNheight,
                                       XtArgVal(height), XtNborderWidth, XtArgVal(0), nullptr);
        XtRealizeWidget(shell);
        XSync(display, False);
        return true;
    }
    ~XtWindowed() {
        if (shell) XtDestroyWidget(shell);
        if (app) XtDestroyApplicationContext(app);  // closes the display
    }

    // Dispatches the plug-in's timers and X events for a while.
    void pump(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (XtAppPending(app)) {
                XtAppProcessEvent(app, XtIMAll);
                continue;
            }
            pollfd p{ConnectionNumber(display), POLLIN, 0};
            poll(&p, 1, 1);
        }
    }
};

TEST(BrowserInterface, ABrowsersTablesAndRecordsCarryAWorldIntoItsWindow) {
    tvxtest::XTestDisplay probe;
    TVX_REQUIRE_X(probe);
    g_called.clear();

    Library lib;
    lib.handle = dlopen(TVX_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib.handle, nullptr) << dlerror();
    lib.initialize = reinterpret_cast<NP_InitializeFunc>(dlsym(lib.handle, "NP_Initialize"));
    lib.shutdown = reinterpret_cast<NP_ShutdownFunc>(dlsym(lib.handle, "NP_Shutdown"));
    lib.get_value = reinterpret_cast<NP_GetValueFunc>(dlsym(lib.handle, "NP_GetValue"));
    lib.mime = reinterpret_cast<NP_GetMIMEDescriptionFunc>(dlsym(lib.handle, "NP_GetMIMEDescription"));
    ASSERT_TRUE(lib.initialize && lib.shutdown && lib.get_value && lib.mime);

    // ---- the library start: the tables ----
    // Copies made byte for byte, padding included, are what the records are compared with.
    BrowserTable browser = browser_table();
    BrowserTable browser_before;
    std::memcpy(&browser_before, &browser, sizeof browser);
    PluginTable plugin{};
    std::memset(&plugin, 0xA5, sizeof plugin);
    plugin.funcs.size = uint16_t(sizeof plugin);
    plugin.funcs.version = 19;
    ASSERT_EQ(lib.initialize(&browser.funcs, &plugin.funcs), NPErr_None);
    EXPECT_EQ(std::memcmp(&browser, &browser_before, sizeof browser), 0) << "the browser's table is only read";
    EXPECT_EQ(plugin.funcs.size, 104u) << "the end of the Java class slot";
    EXPECT_EQ(plugin.funcs.version, np_version(0, 9));
    for (unsigned char b : plugin.later) ASSERT_EQ(b, 0xA5) << "nothing is written past the plug-in's own entries";
    const NPPluginFuncs& p = plugin.funcs;
    ASSERT_TRUE(p.newp && p.destroy && p.setwindow && p.newstream && p.destroystream && p.asfile && p.writeready &&
                p.write && p.print);
    EXPECT_EQ(p.event, nullptr);
    EXPECT_EQ(p.urlnotify, nullptr);
    EXPECT_EQ(p.javaClass, nullptr) << "no Java from the browser: no peer class";
    const char* name = nullptr;
    EXPECT_EQ(lib.get_value(nullptr, NPVar_PluginName, &name), NPErr_None);
    EXPECT_STREQ(name, "Tarvex Plugin");
    EXPECT_STREQ(lib.mime(), "application/x-Tarvex-object:zo:Tarvex object");

    // ---- an instance ----
    constexpr int kWidth = 64, kHeight = 48;  // the test server's screen is no larger
    Guarded<NPP_t> npp;
    static_assert(sizeof npp.record == 16 && offsetof(Guarded<NPP_t>, after) == 8 + 16);
    int browser_side = 0;
    npp.record.ndata = &browser_side;
    char type[] = "application/x-Tarvex-object";
    char n0[] = "src", n1[] = "width", n2[] = "height";
    char v0[] = "sample.zo", v1[] = "64", v2[] = "48";
    char* argn[] = {n0, n1, n2};
    char* argv[] = {v0, v1, v2};
    ASSERT_EQ(p.newp(type, &npp.record, NPMode_Embedded, 3, argn, argv, nullptr), NPErr_None);
    EXPECT_NE(npp.record.pdata, nullptr);
    EXPECT_EQ(npp.record.ndata, &browser_side);
    EXPECT_TRUE(npp.intact());

    // ---- the world, streamed in as a browser hands it over ----
    const tvxtest::Bytes world = tvxtest::sample_world();
    const std::string url = "http://pages.test/sample.zo";
    Guarded<NPStream> stream;
    stream.record.url = url.c_str();
    stream.record.end = uint32_t(world.size());
    uint16_t stype = 0;
    ASSERT_EQ(p.newstream(&npp.record, type, &stream.record, 0, &stype), NPErr_None);
    EXPECT_EQ(stype, NPStreamType_Normal);
    size_t offset = 0;
    while (offset < world.size()) {
        const int32_t ready = p.writeready(&npp.record, &stream.record);
        ASSERT_GT(ready, 0);
        const size_t n = std::min(world.size() - offset, size_t(ready));
        std::vector<uint8_t> chunk(world.begin() + std::ptrdiff_t(offset), world.begin() + std::ptrdiff_t(offset + n));
        ASSERT_EQ(p.write(&npp.record, &stream.record, int32_t(offset), int32_t(n), chunk.data()), int32_t(n));
        offset += n;
    }
    ASSERT_EQ(p.destroystream(&npp.record, &stream.record, NPReason_Done), NPErr_None);
    EXPECT_TRUE(stream.intact());
    EXPECT_EQ(stream.record.url, url.c_str());
    EXPECT_EQ(stream.record.end, world.size());

    // ---- the window, on the test server, with its Xt widget ----
    XtWindowed x;
    ASSERT_TRUE(x.open(kWidth, kHeight));
    XWindowAttributes attrs{};
    XGetWindowAttributes(x.display, XtWindow(x.core), &attrs);
    Guarded<NPXWindowInfo> info;
    info.record.type = 0;  // hosts fill it either way
    info.record.display = x.display;
    info.record.visual = attrs.visual;
    info.record.colormap = attrs.colormap;
    info.record.depth = unsigned(attrs.depth);
    Guarded<NPWindow> window;
    window.record.window = reinterpret_cast<void*>(uintptr_t(XtWindow(x.core)));
    window.record.width = kWidth;
    window.record.height = kHeight;
    window.record.clipRect = NPRect{0, 0, kHeight, kWidth};
    window.record.ws_info = &info.record;
    window.record.type = NPWindowType_Window;
    ASSERT_EQ(p.setwindow(&npp.record, &window.record), NPErr_None);
    EXPECT_TRUE(window.intact());
    EXPECT_TRUE(info.intact());

    // ---- ticks until the window shows the world ----
    std::optional<std::string> fault = "not read";
    // Generous: a sanitizer build on a loaded machine decodes slowly.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fault && std::chrono::steady_clock::now() < give_up) {
        x.pump(100);
        // Read inside a hold: another test's window on the same server cannot cover ours then.
        const tvxtest::XTestDisplay::Hold hold(x.display, XtWindow(x.shell));
        x.pump(60);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        std::string error;
        if (!tvx::host::read_window_rgb(x.display, XtWindow(x.core), w, h, rgb, error)) {
            fault = error;
            continue;
        }
        std::vector<uint32_t> pixels(rgb.size() / 3);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        fault = tvxtest::screenshot_fault(w, h, pixels, kWidth, kHeight, tvxtest::kSampleBackground);
    }
    EXPECT_FALSE(fault) << *fault;

    // ---- printing ----
    // Full page: the plug-in answers at the byte the browser reads, and writes nothing else.
    NPPrint full;
    std::memset(&full, 0x3C, sizeof full);
    full.mode = NPMode_FullPage;
    full.print.fullPrint.pluginPrinted = 1;
    NPPrint full_expected;
    std::memcpy(&full_expected, &full, sizeof full);
    full_expected.print.fullPrint.pluginPrinted = 0;
    p.print(&npp.record, &full);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(&full)[8], 0) << "pluginPrinted lies at byte 8";
    EXPECT_EQ(std::memcmp(&full, &full_expected, sizeof full), 0);
    // Embedded: nothing is printed and nothing written.
    NPPrint embedded;
    std::memset(&embedded, 0x3C, sizeof embedded);
    embedded.mode = NPMode_Embedded;
    embedded.print.embedPrint.window = window.record;
    embedded.print.embedPrint.platformPrint = nullptr;
    NPPrint embedded_expected;
    std::memcpy(&embedded_expected, &embedded, sizeof embedded);
    p.print(&npp.record, &embedded);
    EXPECT_EQ(std::memcmp(&embedded, &embedded_expected, sizeof embedded), 0);
    EXPECT_NE(npp.record.pdata, nullptr) << "still live after printing";

    // ---- the end ----
    NPSavedData* saved = nullptr;
    EXPECT_EQ(p.destroy(&npp.record, &saved), NPErr_None);
    EXPECT_EQ(npp.record.pdata, nullptr);
    EXPECT_EQ(npp.record.ndata, &browser_side);
    EXPECT_TRUE(npp.intact()) << "nothing of the plug-in's own rides in the instance record";
    EXPECT_EQ(lib.shutdown(), NPErr_None);
    dlclose(lib.handle);

    // Only the services the plug-in is known to use were called, and the start asked for the
    // two it always asks for.
    const std::set<std::string> known = {"geturl", "status", "getJavaEnv", "getJavaPeer", "memflush"};
    for (const std::string& called : g_called) EXPECT_TRUE(known.count(called)) << "called " << called;
    const std::set<std::string> called(g_called.begin(), g_called.end());
    EXPECT_TRUE(called.count("getJavaEnv"));
    EXPECT_TRUE(called.count("memflush"));
}

}  // namespace
