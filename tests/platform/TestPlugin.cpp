// A throw-away plug-in for the host tests: it logs every call, paints its window in a chosen colour
// (on Expose and from its own 5 ms Xt timer), and misbehaves on request.
//
// Environment: TVX_TEST_PLUGIN_LOG (file to append to; standard error without it),
// TVX_TEST_PLUGIN_NULL (comma-separated table entries to leave null), TVX_TEST_PLUGIN_INIT_ERROR
// (what NP_Initialize answers), TVX_TEST_PLUGIN_SIZE (the table size it answers, whatever it
// fills). Attributes: color=RRGGBB, writeready=A,B,... (answers in turn,
// the last repeated), fail_at=BYTE (a write holding that byte answers -1), geturl_in_write=URL and
// geturl_target=TARGET (a request made from inside the first write), new_error=N,
// newstream_error=N (what newstream answers), status=TEXT,
// services=1 (calls memflush, getJavaEnv and getJavaPeer), unserved=1 (calls uagent, posturl,
// memalloc and the first entry past getvalue, when the table has one), stype=N, bad_x=1 (one bad
// X request on the first tick).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include "platform/PluginApi.h"

namespace {

// Stands in for a real plug-in, so that a test can read from the log what the host called and in
// which order. NP_Initialize has to come first: it opens the log, copies the browser's table and
// fills in the plug-in's. newp then builds an Instance from the attributes, which decide what
// later calls answer, and the other entries find it through npp->pdata until destroy. setwindow
// ties it to an Xt widget, after which the timer and the event handler do the painting. The log
// descriptor and the browser table are shared by all instances, without a lock.
NPNetscapeFuncs g_browser{};
// The first entry past the named ones, taken as a browser of today lays its table out; null when
// the table ends with the named ones.
uintptr_t (*g_first_later_entry)() = nullptr;
// Standard error until NP_Initialize has opened a log file; NP_Shutdown closes only descriptors
// above 2, so standard error stays open.
int g_log_fd = 2;

// Builds the whole line first and hands it over in one write, so that with O_APPEND it lands in
// one piece at the end of a file the host logs to as well. A failed write changes nothing in what
// the plug-in answers.
void say(const std::string& text) {
    const std::string line = "plugin " + text + "\n";
    if (write(g_log_fd, line.data(), line.size()) < 0) {
    }
}

// A std::string must not be built from a null pointer, so null gets a text of its own.
std::string shown(const char* s) { return s != nullptr ? std::string(s) : std::string("NULL"); }

// Puts commas around both the list and the name so that only whole names match: "write" is not
// found in ",writeready,print,". Blanks are not trimmed, and an unset variable lists nothing.
bool listed(const char* env, const char* name) {
    const char* v = getenv(env);
    if (v == nullptr) return false;
    const std::string all = std::string(",") + v + ",";
    return all.find(std::string(",") + name + ",") != std::string::npos;
}

// What the X event handler asks for: key press and release, button press and release, button
// motion and exposure; no plain pointer motion.
constexpr long kEventMask = 0xA00F;

// One per successful newp, owned by npp->pdata and deleted in entry_destroy. Its address is also
// the closure of the timer and the event handler, so it must not move or go away while either is
// registered.
struct Instance {
    NPP npp = nullptr;
    unsigned long rgb = 0x808080;
    // Never empty: entry_writeready takes size() - 1 as the last index.
    std::vector<int32_t> ready_answers{16384};
    size_t next_ready = 0;
    // The latest writeready answer, against which entry_write checks lengths. It starts at 0, so a
    // write with data before any writeready is logged as too long.
    int32_t last_ready = 0;
    // -1 lies before every stream offset, so no write fails by default.
    long long fail_at = -1;
    std::string geturl_in_write;
    std::string geturl_target;
    // Tells an empty target from none given: without the attribute geturl gets a null target.
    bool geturl_target_given = false;
    bool geturl_done = false;
    uint16_t stype = NPStreamType_Normal;
    NPError newstream_error = NPErr_None;
    bool bad_x = false;
    Display* display = nullptr;
    Window window = 0;
    Widget widget = nullptr;
    XtAppContext app = nullptr;
    XtIntervalId timer = 0;
    GC gc = nullptr;
    unsigned long pixel = 0;
    int width = 0, height = 0;
    int ticks = 0;
};

// Does nothing without a graphics context, which is how painting stays off once stop_x has freed
// it, though display and window keep their old values. The flush sends the fill at once instead of
// leaving it in Xlib's buffer.
void paint(Instance& in) {
    if (in.display == nullptr || in.window == 0 || in.gc == nullptr) return;
    XSetForeground(in.display, in.gc, in.pixel);
    XFillRectangle(in.display, in.window, in.gc, 0, 0, unsigned(in.width), unsigned(in.height));
    XFlush(in.display);
}

// An Xt timeout fires once, so each tick arms the next. It does so first, which keeps in.timer the
// id of a pending timeout that stop_x can remove.
void tick(XtPointer closure, XtIntervalId*) {
    auto& in = *static_cast<Instance*>(closure);
    in.timer = XtAppAddTimeOut(in.app, 5, tick, &in);
    // ticks is not reset by a new window, so the bad request is made at most once per instance.
    if (++in.ticks == 1 && in.bad_x) {
        XDestroyWindow(in.display, 0x7FFFFFF);  // no such window: BadWindow for the host's handler
        // Waits until the server has dealt with the request, so the host's error handler has run
        // before the next log line is written.
        XSync(in.display, False);
        say("made a bad X request");
    }
    paint(in);
}

void on_event(Widget, XtPointer closure, XEvent* e, Boolean*) {
    auto& in = *static_cast<Instance*>(closure);
    char text[160];
    switch (e->type) {
        case ButtonPress:
        case ButtonRelease:
            std::snprintf(text, sizeof text, "event %s button=%u x=%d y=%d state=0x%x",
                          e->type == ButtonPress ? "ButtonPress" : "ButtonRelease", e->xbutton.button, e->xbutton.x,
                          e->xbutton.y, e->xbutton.state);
            break;
        case MotionNotify:
            // This plug-in never asks where the pointer is: under motion hints it hears one.
            std::snprintf(text, sizeof text, "event MotionNotify x=%d y=%d state=0x%x%s", e->xmotion.x, e->xmotion.y,
                          e->xmotion.state, e->xmotion.is_hint == NotifyHint ? " hint" : "");
            break;
        case KeyPress:
        case KeyRelease:
            // Index 1 picks the shifted symbol: the key for 0x61 with Shift held is logged as
            // keysym 0x41.
            std::snprintf(text, sizeof text, "event %s keysym=0x%lx state=0x%x",
                          e->type == KeyPress ? "KeyPress" : "KeyRelease",
                          XLookupKeysym(&e->xkey, (e->xkey.state & ShiftMask) ? 1 : 0), e->xkey.state);
            break;
        case Expose:
            std::snprintf(text, sizeof text, "event Expose");
            paint(in);
            break;
        default:
            std::snprintf(text, sizeof text, "event %d", e->type);
            break;
    }
    say(text);
}

// Undoes what entry_setwindow set up and can be called repeatedly, since each part is cleared once
// released. The handler is removed with the same function and closure it was added with, as Xt
// finds it by these. The context is freed on in.display, so this has to run before that field
// changes.
void stop_x(Instance& in) {
    if (in.timer != 0) XtRemoveTimeOut(in.timer);
    in.timer = 0;
    if (in.widget != nullptr) XtRemoveEventHandler(in.widget, kEventMask, False, on_event, &in);
    in.widget = nullptr;
    if (in.gc != nullptr) XFreeGC(in.display, in.gc);
    in.gc = nullptr;
}

// Null for a null npp and after entry_destroy, which clears pdata; the callers turn that into an
// error answer.
Instance* of(NPP npp) { return npp != nullptr ? static_cast<Instance*>(npp->pdata) : nullptr; }

// Logs and applies the attributes in the order given. Browser calls such as status are made from
// inside the loop, when pdata does not yet point to this instance. With new_error the remaining
// attributes are still handled before the instance is dropped.
NPError entry_newp(NPMIMEType type, NPP npp, uint16_t mode, int16_t argc, char* argn[], char* argv[], NPSavedData* saved) {
    say("newp type=" + shown(type) + " mode=" + std::to_string(mode) + " argc=" + std::to_string(argc) +
        " saved=" + (saved != nullptr ? "set" : "NULL"));
    auto* in = new Instance;
    in->npp = npp;
    NPError answer = NPErr_None;
    for (int i = 0; i < argc; ++i) {
        const char* name = argn[i];
        const char* value = argv[i];
        // Keeps a missing value apart from an empty one: "bare (null)" against "empty=".
        say("arg " + std::to_string(i) + " " + shown(name) + (value != nullptr ? "=" + std::string(value) : " (null)"));
        if (name == nullptr || value == nullptr) continue;
        const std::string n = name;
        if (n == "color") {
            in->rgb = std::strtoul(value, nullptr, 16);
        } else if (n == "writeready") {
            in->ready_answers.clear();
            // "200,0,0,5000" gives four answers. An empty item counts as 0, and other text after a
            // number ends the list there, so "12x" gives just 12.
            for (const char* p = value; *p != '\0';) {
                char* end = nullptr;
                in->ready_answers.push_back(int32_t(std::strtol(p, &end, 10)));
                p = *end == ',' ? end + 1 : end;
                if (end == p && *p != '\0') break;
            }
            if (in->ready_answers.empty()) in->ready_answers.push_back(16384);
        } else if (n == "fail_at") {
            in->fail_at = std::strtoll(value, nullptr, 10);
        } else if (n == "geturl_in_write") {
            in->geturl_in_write = value;
        } else if (n == "geturl_target") {
            in->geturl_target = value;
            in->geturl_target_given = true;
        } else if (n == "new_error") {
            answer = NPError(std::atoi(value));
        } else if (n == "status") {
            g_browser.status(npp, value);
        } else if (n == "services") {
            say("memflush -> " + std::to_string(g_browser.memflush(100000)));
            say(std::string("getJavaEnv -> ") + (g_browser.getJavaEnv() == nullptr ? "NULL" : "set"));
            say("getJavaPeer -> " + std::to_string(g_browser.getJavaPeer(npp)));
        } else if (n == "unserved") {
            say(std::string("uagent -> ") + shown(g_browser.uagent(npp)));
            say("posturl -> " + std::to_string(g_browser.posturl(npp, "http://example.invalid/", nullptr, 1, "x", 0)));
            say(std::string("memalloc -> ") + (g_browser.memalloc(16) == nullptr ? "NULL" : "set"));
            if (g_first_later_entry != nullptr) say("first later entry -> " + std::to_string(g_first_later_entry()));
        } else if (n == "newstream_error") {
            in->newstream_error = NPError(std::atoi(value));
        } else if (n == "stype") {
            in->stype = uint16_t(std::atoi(value));
        } else if (n == "bad_x") {
            in->bad_x = true;
        }
    }
    // On failure the instance is deleted here and pdata left as it was, so the host gets nothing
    // to destroy.
    if (answer != NPErr_None) {
        delete in;
        return answer;
    }
    npp->pdata = in;
    return NPErr_None;
}

NPError entry_destroy(NPP npp, NPSavedData** save) {
    Instance* in = of(npp);
    say(std::string("destroy save=") + (save != nullptr ? "set" : "NULL"));
    if (in == nullptr) return NPErr_InvalidInstance;
    // Has to come before the delete: a timer or handler still registered would be called with a
    // pointer to freed memory.
    stop_x(*in);
    npp->pdata = nullptr;
    delete in;
    return NPErr_None;
}

// A null NPWindow is refused before anything is logged or stopped, so the timer goes on painting
// the old window. A window without its platform data is accepted with 0, but stops timer, handler
// and painting until a usable one arrives.
NPError entry_setwindow(NPP npp, NPWindow* w) {
    Instance* in = of(npp);
    if (in == nullptr || w == nullptr) return NPErr_InvalidInstance;
    auto* info = static_cast<NPXWindowInfo*>(w->ws_info);
    const Window xw = Window(reinterpret_cast<uintptr_t>(w->window));
    say("setwindow window=" + std::to_string(xw) + " width=" + std::to_string(w->width) +
        " height=" + std::to_string(w->height) + " display=" + (info != nullptr && info->display != nullptr ? "set" : "NULL") +
        " depth=" + std::to_string(info != nullptr ? info->depth : 0));
    // Releases the old window's resources while in->display still names the display they belong
    // to. It also keeps a repeated call for the same window from adding a second timer.
    stop_x(*in);
    if (xw == 0 || info == nullptr || info->display == nullptr) return NPErr_None;
    in->display = info->display;
    in->window = xw;
    in->width = int(w->width);
    in->height = int(w->height);
    // The event handler and the application context come from Xt, so a window it has no widget for
    // gets neither timer nor painting.
    in->widget = XtWindowToWidget(in->display, xw);
    if (in->widget == nullptr) {
        say("no widget for the window");
        return NPErr_None;
    }
    in->app = XtDisplayToApplicationContext(in->display);
    XColor c{};
    // Multiplying by 257 spreads 8 bits over X's 16-bit range: 0x80 becomes 0x8080 and 0xFF
    // becomes 0xFFFF.
    c.red = uint16_t(((in->rgb >> 16) & 0xFF) * 257);
    c.green = uint16_t(((in->rgb >> 8) & 0xFF) * 257);
    c.blue = uint16_t((in->rgb & 0xFF) * 257);
    c.flags = DoRed | DoGreen | DoBlue;
    in->pixel = XAllocColor(in->display, info->colormap, &c) ? c.pixel : 0;
    in->gc = XCreateGC(in->display, xw, 0, nullptr);
    XtAddEventHandler(in->widget, kEventMask, False, on_event, in);
    in->timer = XtAppAddTimeOut(in->app, 5, tick, in);
    // Colours the window at once, without waiting for an Expose or the first tick.
    paint(*in);
    return NPErr_None;
}

// The stream type is stored even when newstream_error makes the answer a refusal.
NPError entry_newstream(NPP npp, NPMIMEType type, NPStream* s, NPBool seekable, uint16_t* stype) {
    Instance* in = of(npp);
    say("newstream url=" + shown(s != nullptr ? s->url : nullptr) + " type=" + shown(type) +
        " end=" + std::to_string(s != nullptr ? s->end : 0) + " seekable=" + std::to_string(seekable));
    if (in == nullptr || s == nullptr || stype == nullptr) return NPErr_InvalidInstance;
    *stype = in->stype;
    return in->newstream_error;
}

NPError entry_destroystream(NPP npp, NPStream* s, NPReason reason) {
    say("destroystream url=" + shown(s != nullptr ? s->url : nullptr) + " reason=" + std::to_string(reason));
    return of(npp) != nullptr ? NPErr_None : NPErr_InvalidInstance;
}

void entry_asfile(NPP, NPStream* s, const char* fname) {
    say("asfile url=" + shown(s != nullptr ? s->url : nullptr) + " fname=" + shown(fname));
}

int32_t entry_writeready(NPP npp, NPStream*) {
    Instance* in = of(npp);
    if (in == nullptr) return 0;
    // Once the list is used up the index stays on its last entry: after 200, 0, 0, 5000 each
    // further call answers 5000.
    const size_t i = std::min(in->next_ready, in->ready_answers.size() - 1);
    ++in->next_ready;
    in->last_ready = in->ready_answers[i];
    say("writeready -> " + std::to_string(in->last_ready));
    return in->last_ready;
}

// The begin and end lines enclose any request made in between, so a test can see whether the host
// starts the new stream before this write has returned. The data itself is not read.
int32_t entry_write(NPP npp, NPStream* s, int32_t offset, int32_t len, void* buffer) {
    Instance* in = of(npp);
    say("write begin url=" + shown(s != nullptr ? s->url : nullptr) + " offset=" + std::to_string(offset) +
        " len=" + std::to_string(len));
    if (in == nullptr || buffer == nullptr) return -1;
    if (len > in->last_ready || len > 16384) say("write longer than allowed");
    if (!in->geturl_done && !in->geturl_in_write.empty()) {
        // Set before the call, so a write arriving while geturl is still running does not make the
        // request again.
        in->geturl_done = true;
        const NPError e = g_browser.geturl(npp, in->geturl_in_write.c_str(),
                                           in->geturl_target_given ? in->geturl_target.c_str() : nullptr);
        say("geturl " + in->geturl_in_write + " -> " + std::to_string(e));
    }
    int32_t answer = len;
    // With fail_at=2500 the write at offset 2000 of 1000 bytes covers bytes 2000 to 2999 and
    // answers -1, while the one at 1000 ends at 1999 and passes. The sum is taken in 64 bits so it
    // cannot overflow.
    if (in->fail_at >= offset && in->fail_at < (long long)offset + len) answer = -1;
    say("write end -> " + std::to_string(answer));
    return answer;
}

void entry_print(NPP, NPPrint* p) {
    if (p == nullptr) return;
    say("print mode=" + std::to_string(p->mode));
    // Reports that the plug-in did not take over the printing of the page.
    if (p->mode == NPMode_FullPage) p->print.fullPrint.pluginPrinted = 0;
}

}  // namespace

extern "C" {

// The log is opened before the checks, so that a refusal on size or version still leaves its line
// there. The size the host put into the plug-in's table is logged before the table is overwritten.
__attribute__((visibility("default"))) NPError NP_Initialize(NPNetscapeFuncs* browser, NPPluginFuncs* plugin) {
    if (const char* path = getenv("TVX_TEST_PLUGIN_LOG")) {
        const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) g_log_fd = fd;
    }
    if (browser == nullptr || plugin == nullptr) return NPErr_InvalidFuncTable;
    say("NP_Initialize browser size=" + std::to_string(browser->size) + " version=" + std::to_string(browser->version) +
        " plugin size=" + std::to_string(plugin->size));
    // Guards the copy below, which reads a whole NPNetscapeFuncs whatever size the browser states.
    if (browser->size < sizeof(NPNetscapeFuncs)) return NPErr_InvalidFuncTable;
    if (np_version_major(browser->version) != 0) return NPErr_IncompatibleVersion;
    // Any value, 0 included, returns here, with neither the browser's table copied nor the
    // plug-in's filled.
    if (const char* e = getenv("TVX_TEST_PLUGIN_INIT_ERROR")) return NPError(std::atoi(e));
    g_browser = *browser;
    // NPNetscapeFuncs has no member for this entry, so its bytes are copied from just past the
    // struct, and only if the stated size covers them.
    if (browser->size >= sizeof(NPNetscapeFuncs) + sizeof g_first_later_entry)
        std::memcpy(&g_first_later_entry, reinterpret_cast<const unsigned char*>(browser) + sizeof(NPNetscapeFuncs),
                    sizeof g_first_later_entry);
    *plugin = NPPluginFuncs{};
    plugin->size = sizeof(NPPluginFuncs);
    plugin->version = np_version(NPVersion_Major, NPVersion_Minor);
    // The slots differ in type, hence the generic parameters. A listed name keeps the null that
    // clearing the table gave it.
    const auto fill = [](const char* name, auto& slot, auto fn) {
        if (!listed("TVX_TEST_PLUGIN_NULL", name)) slot = fn;
    };
    fill("newp", plugin->newp, entry_newp);
    fill("destroy", plugin->destroy, entry_destroy);
    fill("setwindow", plugin->setwindow, entry_setwindow);
    fill("newstream", plugin->newstream, entry_newstream);
    fill("destroystream", plugin->destroystream, entry_destroystream);
    fill("asfile", plugin->asfile, entry_asfile);
    fill("writeready", plugin->writeready, entry_writeready);
    fill("write", plugin->write, entry_write);
    fill("print", plugin->print, entry_print);
    // Changes only the stated size, after filling: with 52 the later entries are set but lie
    // outside the table as announced.
    if (const char* e = getenv("TVX_TEST_PLUGIN_SIZE")) plugin->size = uint16_t(std::atoi(e));
    return NPErr_None;
}

__attribute__((visibility("default"))) NPError NP_Shutdown() {
    say("NP_Shutdown");
    // Closed only after the last line is written; later output goes to standard error until
    // another NP_Initialize opens the log again.
    if (g_log_fd > 2) close(g_log_fd);
    g_log_fd = 2;
    return NPErr_None;
}

#ifndef TVX_TEST_PLUGIN_NO_GETVALUE
// Needs no instance. value points to a const char*, which receives a string literal, so the caller
// has nothing to free.
__attribute__((visibility("default"))) NPError NP_GetValue(NPP, int32_t variable, void* value) {
    if (value == nullptr) return NPErr_Generic;
    if (variable == NPVar_PluginName) {
        *static_cast<const char**>(value) = "Test Plugin";
        return NPErr_None;
    }
    if (variable == NPVar_PluginDescription) {
        *static_cast<const char**>(value) = "Throw-away plug-in for the host tests";
        return NPErr_None;
    }
    return NPErr_Generic;
}
#endif

// The fields between the colons are MIME type, file extension and description.
__attribute__((visibility("default"))) const char* NP_GetMIMEDescription() {
    return "application/x-Tarvex-object:zo:Tarvex object";
}

}  // extern "C"
