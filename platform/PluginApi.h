// The boundary between a browser and the viewer plug-in: the types and records both sides share,
// the browser's and the plug-in's function tables, and the four functions the plug-in exports.
#pragma once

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

// Variables of NP_GetValue: the plug-in's name and its description.
constexpr int32_t NPVar_PluginName = 1;
constexpr int32_t NPVar_PluginDescription = 2;

// Table versions: major in the high byte, minor in the low one.
constexpr uint16_t NPVersion_Major = 0;
constexpr uint16_t NPVersion_Minor = 9;
constexpr uint16_t np_version(uint16_t major, uint16_t minor) { return uint16_t(major << 8 | (minor & 0xFF)); }
constexpr uint16_t np_version_major(uint16_t version) { return uint16_t(version >> 8); }
constexpr uint16_t np_version_minor(uint16_t version) { return uint16_t(version & 0xFF); }

// ---- Records -----------------------------------------------------------------------------------

// One plug-in instance. `pdata` is the plug-in's (null: no instance), `ndata` the browser's.
struct NPP_t {
    void* pdata;
    void* ndata;
    // The plug-in's: the handle by which the instance's Java code names it, 0 for none.
    uint32_t javaHandle;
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
};

struct NPRect {
    uint16_t top;
    uint16_t left;
    uint16_t bottom;
    uint16_t right;
};

constexpr int32_t NPInfo_SetWindow = 1;  // the `type` of an NPXWindowInfo

// Platform part of a window hand-over on X11: what the plug-in needs to draw into the window.
struct NPXWindowInfo {
    int32_t type;
    Display* display;
    Visual* visual;
    Colormap colormap;
    uint32_t depth;
};

constexpr int32_t NPWindowType_Window = 1;
constexpr int32_t NPWindowType_Drawable = 2;

// The window handed to an instance. `window` holds the X window id; 0 means no window.
struct NPWindow {
    void* window;
    uint32_t x;  // position in the page
    uint32_t y;
    uint32_t width;
    uint32_t height;
    NPRect clipRect;
    void* ws_info;  // an NPXWindowInfo
    int32_t type;
};

// A print request. Full page: the plug-in answers in `pluginPrinted` whether it printed the page
// itself. Embedded: it prints into `window` through the platform's `platformPrint`.
struct NPPrint {
    uint16_t mode;  // NPMode_Embedded or NPMode_FullPage
    NPBool pluginPrinted;
    NPWindow window;
    void* platformPrint;
};

// Data an instance may leave to its successor on the same page.
struct NPSavedData {
    void* buf;
    int32_t len;
};

// ---- Function tables ---------------------------------------------------------------------------

// Services of the browser, handed to NP_Initialize. `size` is sizeof(NPNetscapeFuncs).
struct NPNetscapeFuncs {
    uint16_t size;
    uint16_t version;
    // Null target: the URL comes back later as a new stream. A target: navigation.
    NPError (*geturl)(NPP instance, const char* url, const char* target);
    void (*status)(NPP instance, const char* message);
    JRIEnv* (*getJavaEnv)();
    jref (*getJavaPeer)(NPP instance);
    uint32_t (*memflush)(uint32_t size);
};

// Entries of the plug-in, filled by NP_Initialize. `size` is sizeof(NPPluginFuncs). A null
// entry is one the plug-in does not offer.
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
    jref javaClass;
};

// ---- Exported by the plug-in -------------------------------------------------------------------

NPError NP_Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* plugin);
NPError NP_Shutdown();
// `value` receives a `const char*` for the two NPVar_ variables.
NPError NP_GetValue(NPP instance, int32_t variable, void* value);
const char* NP_GetMIMEDescription();

// Their types, for a browser that looks them up by name.
typedef NPError (*NP_InitializeFunc)(NPNetscapeFuncs*, NPPluginFuncs*);
typedef NPError (*NP_ShutdownFunc)();
typedef NPError (*NP_GetValueFunc)(NPP, int32_t, void*);
typedef const char* (*NP_GetMIMEDescriptionFunc)();

}  // extern "C"
