// The boundary between a browser and the viewer plug-in: the types and records both sides share,
// the browser's and the plug-in's function tables, and the four functions the plug-in exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include <X11/Xlib.h>

#include "platform/JavaRuntime.h"

extern "C" {

// ---- Basic types -------------------------------------------------------------------------------

typedef int16_t NPError;    // answer of most calls; the NPErr_ codes below
typedef int16_t NPReason;   // why a stream ended; 0 is a complete stream
typedef uint8_t NPBool;
typedef char* NPMIMEType;

constexpr NPError NPErr_None = 0;
constexpr NPError NPErr_Generic = 1;
constexpr NPError NPErr_InvalidInstance = 2;
constexpr NPError NPErr_InvalidFuncTable = 3;
constexpr NPError NPErr_OutOfMemory = 5;
constexpr NPError NPErr_IncompatibleVersion = 8;

constexpr NPReason NPReason_Done = 0;
constexpr NPReason NPReason_NetworkError = 1;  // the stream broke off or its receiver refused it
constexpr NPReason NPReason_UserBreak = 2;     // the browser stopped the stream itself

// `*stype` answers of the new-stream entry.
constexpr uint16_t NPStreamType_Normal = 1;
constexpr uint16_t NPStreamType_Seek = 2;
constexpr uint16_t NPStreamType_AsFile = 3;
constexpr uint16_t NPStreamType_AsFileOnly = 4;

// The `mode` of a new instance: embedded in a page or filling the whole page.
constexpr uint16_t NPMode_Embedded = 1;
constexpr uint16_t NPMode_FullPage = 2;

// Variables of NP_GetValue: the plug-in's name and its description, and whether the plug-in
// wants its window as an XEmbed socket (browsers that embed plug-ins that way ask it before they
// hand over a window).
constexpr int32_t NPVar_PluginName = 1;
constexpr int32_t NPVar_PluginDescription = 2;
constexpr int32_t NPVar_PluginNeedsXEmbed = 14;

// Table versions: major in the high byte, minor in the low one.
constexpr uint16_t NPVersion_Major = 0;
constexpr uint16_t NPVersion_Minor = 9;
constexpr uint16_t np_version(uint16_t major, uint16_t minor) { return uint16_t(major << 8 | (minor & 0xFF)); }
constexpr uint16_t np_version_major(uint16_t version) { return uint16_t(version >> 8); }
constexpr uint16_t np_version_minor(uint16_t version) { return uint16_t(version & 0xFF); }

// ---- Records -----------------------------------------------------------------------------------
// The records and tables below are laid out as browsers lay them out on the machine the plug-in
// is built for; the checks at the end of this file hold every offset to that layout. Nothing of
// the plug-in's own rides in a record that the browser owns.

// One plug-in instance. `pdata` is the plug-in's (null: no instance), `ndata` the browser's.
struct NPP_t {
    void* pdata;
    void* ndata;
};
typedef NPP_t* NPP;

// One stream of data from the browser to an instance.
struct NPStream {
    void* pdata;           // the plug-in's
    void* ndata;           // the browser's
    const char* url;       // where the data comes from
    uint32_t end;          // length in bytes when known, else 0
    uint32_t lastmodified; // seconds since 1970, 0 when unknown
    void* notifyData;
    const char* headers;   // the response headers when the browser gives them, else null
};

struct NPRect {
    uint16_t top;
    uint16_t left;
    uint16_t bottom;
    uint16_t right;
};

// Platform part of a window hand-over on X11: what the plug-in needs to draw into the window.
// Browsers fill `type` inconsistently: it is never relied on.
constexpr int32_t NPInfo_SetWindow = 1;
struct NPXWindowInfo {
    int32_t type;
    Display* display;
    Visual* visual;
    Colormap colormap;
    unsigned int depth;
};

constexpr int32_t NPWindowType_Window = 1;
constexpr int32_t NPWindowType_Drawable = 2;

// The window handed to an instance. `window` holds the X window id; 0 means no window.
struct NPWindow {
    void* window;
    int32_t x;  // position in the page
    int32_t y;
    uint32_t width;
    uint32_t height;
    NPRect clipRect;
    void* ws_info;  // an NPXWindowInfo
    int32_t type;
};

// Full-page printing: the plug-in answers in `pluginPrinted` whether it printed the page itself.
struct NPFullPrint {
    NPBool pluginPrinted;
    NPBool printOne;  // print one copy without asking the user
    void* platformPrint;
};

// Embedded printing: the plug-in prints into `window` through the platform's `platformPrint`.
struct NPEmbedPrint {
    NPWindow window;
    void* platformPrint;
};

// A print request; `mode` (NPMode_Embedded or NPMode_FullPage) says which of the two it carries.
struct NPPrint {
    uint16_t mode;
    union {
        NPFullPrint fullPrint;
        NPEmbedPrint embedPrint;
    } print;
};

// Data an instance may leave to its successor on the same page.
struct NPSavedData {
    int32_t len;
    void* buf;
};

// ---- Function tables ---------------------------------------------------------------------------

struct NPByteRange;  // of the seek requests, which this plug-in never makes

// Services of the browser, handed to NP_Initialize. Browsers append entries after `getvalue`
// and say so in `size`: the plug-in reads the entries it uses, and refuses a table whose size
// does not reach the end of this record.
struct NPNetscapeFuncs {
    uint16_t size;
    uint16_t version;
    // Null target: the URL comes back later as a new stream. A target: navigation.
    NPError (*geturl)(NPP instance, const char* url, const char* target);
    NPError (*posturl)(NPP instance, const char* url, const char* target, uint32_t len, const char* buf,
                       NPBool file);
    NPError (*requestread)(NPStream* stream, NPByteRange* ranges);
    NPError (*newstream)(NPP instance, NPMIMEType type, const char* target, NPStream** stream);
    int32_t (*write)(NPP instance, NPStream* stream, int32_t len, void* buffer);
    NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
    void (*status)(NPP instance, const char* message);
    const char* (*uagent)(NPP instance);
    void* (*memalloc)(uint32_t size);
    void (*memfree)(void* ptr);
    uint32_t (*memflush)(uint32_t size);
    void (*reloadplugins)(NPBool reloadPages);
    JRIEnv* (*getJavaEnv)();
    jref (*getJavaPeer)(NPP instance);
    NPError (*geturlnotify)(NPP instance, const char* url, const char* target, void* notifyData);
    NPError (*posturlnotify)(NPP instance, const char* url, const char* target, uint32_t len, const char* buf,
                             NPBool file, void* notifyData);
    NPError (*getvalue)(NPP instance, int32_t variable, void* value);
};

// Entries of the plug-in, filled by NP_Initialize. A null entry is one the plug-in does not offer.
struct NPPluginFuncs {
    uint16_t size;
    uint16_t version;
    NPError (*newp)(NPMIMEType pluginType, NPP instance, uint16_t mode, int16_t argc, char* argn[], char* argv[],
                    NPSavedData* saved);
    NPError (*destroy)(NPP instance, NPSavedData** save);
    NPError (*setwindow)(NPP instance, NPWindow* window);
    NPError (*newstream)(NPP instance, NPMIMEType type, NPStream* stream, NPBool seekable, uint16_t* stype);
    NPError (*destroystream)(NPP instance, NPStream* stream, NPReason reason);
    void (*asfile)(NPP instance, NPStream* stream, const char* fname);
    int32_t (*writeready)(NPP instance, NPStream* stream);
    int32_t (*write)(NPP instance, NPStream* stream, int32_t offset, int32_t len, void* buffer);
    void (*print)(NPP instance, NPPrint* print);
    int16_t (*event)(NPP instance, void* event);
    void (*urlnotify)(NPP instance, const char* url, NPReason reason, void* notifyData);
    // A pointer-sized slot: the global reference to the peer class widened into it; null for none.
    void* javaClass;
};

// The least sizes the plug-in accepts: the end of each table as this interface names it.
constexpr size_t kNPBrowserTableEnd = offsetof(NPNetscapeFuncs, getvalue) + sizeof(NPNetscapeFuncs::getvalue);
constexpr size_t kNPPluginTableEnd = offsetof(NPPluginFuncs, javaClass) + sizeof(NPPluginFuncs::javaClass);

// ---- Exported by the plug-in -------------------------------------------------------------------

NPError NP_Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* plugin);
NPError NP_Shutdown();
// `value` receives a `const char*` for the name and the description, an NPBool for XEmbed.
NPError NP_GetValue(NPP instance, int32_t variable, void* value);
const char* NP_GetMIMEDescription();

// Their types, for a browser that looks them up by name.
typedef NPError (*NP_InitializeFunc)(NPNetscapeFuncs*, NPPluginFuncs*);
typedef NPError (*NP_ShutdownFunc)();
typedef NPError (*NP_GetValueFunc)(NPP, int32_t, void*);
typedef const char* (*NP_GetMIMEDescriptionFunc)();

// ---- Exported by the plug-in for this project's host only --------------------------------------
// Outside the browser interface: a browser that knows nothing of it never calls it, and the
// plug-in needs no call to it.

// Whether the instance's player has aborted the load of its world, whatever made it abort (a
// refused or broken-off stream, or a world that failed to decode after its stream ended, which
// the page hears nothing of); false for no live instance. Only reads.
NPBool Tvx_InstanceLoadAborted(NPP instance);
typedef NPBool (*Tvx_InstanceLoadAbortedFunc)(NPP);

// Why the instance's world failed to load, as one line of text in `text` (at most `size` bytes,
// its terminator included): the loader's reason, the record it was reading and the byte of the
// file. Answers the length written; 0 when the load named no reason (a refused or broken-off
// stream, a load still going) or for no live instance. Only reads.
uint32_t Tvx_InstanceLoadFault(NPP instance, char* text, uint32_t size);
typedef uint32_t (*Tvx_InstanceLoadFaultFunc)(NPP, char*, uint32_t);

}  // extern "C"

// ---- The layout, as browsers have it -----------------------------------------------------------
// Each offset and size as a 64-bit browser has it, then as a 32-bit one does.

static_assert(sizeof(void*) == 8 || sizeof(void*) == 4, "the records are laid out for 32- and 64-bit machines");
#define TVX_NP_AT(record, field, at64, at32) \
    static_assert(offsetof(record, field) == (sizeof(void*) == 8 ? (at64) : (at32)), #record "." #field)
#define TVX_NP_SIZE(record, size64, size32) \
    static_assert(sizeof(record) == (sizeof(void*) == 8 ? (size64) : (size32)), "size of " #record)

TVX_NP_AT(NPNetscapeFuncs, size, 0, 0);
TVX_NP_AT(NPNetscapeFuncs, version, 2, 2);
TVX_NP_AT(NPNetscapeFuncs, geturl, 8, 4);
TVX_NP_AT(NPNetscapeFuncs, posturl, 16, 8);
TVX_NP_AT(NPNetscapeFuncs, requestread, 24, 12);
TVX_NP_AT(NPNetscapeFuncs, newstream, 32, 16);
TVX_NP_AT(NPNetscapeFuncs, write, 40, 20);
TVX_NP_AT(NPNetscapeFuncs, destroystream, 48, 24);
TVX_NP_AT(NPNetscapeFuncs, status, 56, 28);
TVX_NP_AT(NPNetscapeFuncs, uagent, 64, 32);
TVX_NP_AT(NPNetscapeFuncs, memalloc, 72, 36);
TVX_NP_AT(NPNetscapeFuncs, memfree, 80, 40);
TVX_NP_AT(NPNetscapeFuncs, memflush, 88, 44);
TVX_NP_AT(NPNetscapeFuncs, reloadplugins, 96, 48);
TVX_NP_AT(NPNetscapeFuncs, getJavaEnv, 104, 52);
TVX_NP_AT(NPNetscapeFuncs, getJavaPeer, 112, 56);
TVX_NP_AT(NPNetscapeFuncs, geturlnotify, 120, 60);
TVX_NP_AT(NPNetscapeFuncs, posturlnotify, 128, 64);
TVX_NP_AT(NPNetscapeFuncs, getvalue, 136, 68);
TVX_NP_SIZE(NPNetscapeFuncs, 144, 72);
static_assert(kNPBrowserTableEnd == sizeof(NPNetscapeFuncs));

TVX_NP_AT(NPPluginFuncs, size, 0, 0);
TVX_NP_AT(NPPluginFuncs, version, 2, 2);
TVX_NP_AT(NPPluginFuncs, newp, 8, 4);
TVX_NP_AT(NPPluginFuncs, destroy, 16, 8);
TVX_NP_AT(NPPluginFuncs, setwindow, 24, 12);
TVX_NP_AT(NPPluginFuncs, newstream, 32, 16);
TVX_NP_AT(NPPluginFuncs, destroystream, 40, 20);
TVX_NP_AT(NPPluginFuncs, asfile, 48, 24);
TVX_NP_AT(NPPluginFuncs, writeready, 56, 28);
TVX_NP_AT(NPPluginFuncs, write, 64, 32);
TVX_NP_AT(NPPluginFuncs, print, 72, 36);
TVX_NP_AT(NPPluginFuncs, event, 80, 40);
TVX_NP_AT(NPPluginFuncs, urlnotify, 88, 44);
TVX_NP_AT(NPPluginFuncs, javaClass, 96, 48);
TVX_NP_SIZE(NPPluginFuncs, 104, 52);
static_assert(kNPPluginTableEnd == sizeof(NPPluginFuncs));

TVX_NP_AT(NPP_t, pdata, 0, 0);
TVX_NP_AT(NPP_t, ndata, 8, 4);
TVX_NP_SIZE(NPP_t, 16, 8);

TVX_NP_AT(NPStream, pdata, 0, 0);
TVX_NP_AT(NPStream, ndata, 8, 4);
TVX_NP_AT(NPStream, url, 16, 8);
TVX_NP_AT(NPStream, end, 24, 12);
TVX_NP_AT(NPStream, lastmodified, 28, 16);
TVX_NP_AT(NPStream, notifyData, 32, 20);
TVX_NP_AT(NPStream, headers, 40, 24);
TVX_NP_SIZE(NPStream, 48, 28);

TVX_NP_AT(NPWindow, window, 0, 0);
TVX_NP_AT(NPWindow, x, 8, 4);
TVX_NP_AT(NPWindow, y, 12, 8);
TVX_NP_AT(NPWindow, width, 16, 12);
TVX_NP_AT(NPWindow, height, 20, 16);
TVX_NP_AT(NPWindow, clipRect.top, 24, 20);
TVX_NP_AT(NPWindow, clipRect.left, 26, 22);
TVX_NP_AT(NPWindow, clipRect.bottom, 28, 24);
TVX_NP_AT(NPWindow, clipRect.right, 30, 26);
TVX_NP_AT(NPWindow, ws_info, 32, 28);
TVX_NP_AT(NPWindow, type, 40, 32);
TVX_NP_SIZE(NPWindow, 48, 36);

TVX_NP_AT(NPXWindowInfo, type, 0, 0);
TVX_NP_AT(NPXWindowInfo, display, 8, 4);
TVX_NP_AT(NPXWindowInfo, visual, 16, 8);
TVX_NP_AT(NPXWindowInfo, colormap, 24, 12);
TVX_NP_AT(NPXWindowInfo, depth, 32, 16);
TVX_NP_SIZE(NPXWindowInfo, 40, 20);

TVX_NP_AT(NPPrint, mode, 0, 0);
TVX_NP_AT(NPPrint, print.fullPrint.pluginPrinted, 8, 4);
TVX_NP_AT(NPPrint, print.fullPrint.printOne, 9, 5);
TVX_NP_AT(NPPrint, print.fullPrint.platformPrint, 16, 8);
TVX_NP_AT(NPPrint, print.embedPrint.window, 8, 4);
TVX_NP_AT(NPPrint, print.embedPrint.platformPrint, 56, 40);
TVX_NP_SIZE(NPPrint, 64, 44);

TVX_NP_AT(NPSavedData, len, 0, 0);
TVX_NP_AT(NPSavedData, buf, 8, 4);
TVX_NP_SIZE(NPSavedData, 16, 8);

#undef TVX_NP_AT
#undef TVX_NP_SIZE
