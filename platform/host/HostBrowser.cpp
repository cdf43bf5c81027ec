// The host browser. It keeps the rules a plug-in may assume of a browser: one thread; a requested
// stream never arrives inside the request (it starts from the event loop afterwards); `destroy`
// before the widget goes; no null entry called; no write longer than the last write-ready answer
// or 16384 bytes.
#include "platform/host/HostBrowser.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include "platform/host/Limits.h"
#include "platform/host/NativeBinder.h"
#include "platform/host/Screenshot.h"
#include "platform/jvm/Runtime.h"

namespace tvx::host {

namespace {

// Runs one plug-in instance the way a browser would. start() brings up Java, the plug-in, a
// display and the instance in that order. turn() then moves the run on by one step: due script
// commands, one step of the open streams, and one pass over the Xt timers and events. Frames are
// the shared clock, because script lines, slow links and the frame goal wait on frames_, which
// dispatch_pending() raises. The outcome gathers in end_code_, script_failure_ and the record of
// the shown world, and finish() turns these into the exit code after taking things down in
// reverse.
constexpr const char* kMimeType = "application/x-Tarvex-object";
// X events handled per loop turn, so that a flood of events cannot starve the streams.
constexpr int kEventsPerTurn = 256;
// How long an idle turn waits for the X connection.
constexpr int kIdleWaitMs = 1;
// The host's own frame rate while the plug-in has no window to tick in.
constexpr int64_t kHostFramesPerSecond = 30;

// The type is one that a signal handler may write while other code reads it. Zero stands for no
// signal, which works because signal numbers start at 1; turn() polls it.
volatile sig_atomic_t g_stop_signal = 0;
// The one running browser, for the services that carry no instance and for the X error handlers.
HostBrowser* g_current = nullptr;
// Set with g_current in start() and cleared with it in finish(). The table services and X handlers
// test it for null, as they can be called outside those bounds.
HostLog* g_current_log = nullptr;

// Does nothing but store, since logging or teardown is not allowed inside a handler. A second
// signal before the next turn() overwrites the first.
void note_signal(int signal) { g_stop_signal = signal; }

// The steady clock does not jump when the system time is set, so the run's timeout and the
// windowless frame pace cannot leap or stall.
int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A text from the plug-in or the user, made safe for one log line.
std::string printable(const char* text) {
    if (text == nullptr) return "NULL";
    std::string out;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        // The limit counts bytes read, not characters written: 4096 control characters grow to
        // 16384 characters of escapes before the dots are added.
        if (i >= 4096) {
            out += "...";
            break;
        }
        // Read as unsigned so that bytes from 0x80 up, as in UTF-8, do not turn negative and fall
        // under the test for control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, which keeps the output unambiguous: a newline gives \x0A,
        // while the four typed characters \x0A give \x5Cx0A.
        if (c < 0x20 || c == 0x7F || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string hex(unsigned long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", v);
    return buf;
}

// Gives 0 to 15, or -1 for a character that is no hex digit; file_url_path() tests the sign before
// it combines two digits.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path of a "file:" URL ("file:///p", "file://localhost/p" or "file:/p"), decoded;
// empty when it names no local absolute path.
std::string file_url_path(const std::string& url) {
    if (url.size() < 5 || strncasecmp(url.c_str(), "file:", 5) != 0) return {};
    std::string rest = url.substr(5);
    if (rest.rfind("//", 0) == 0) {
        rest = rest.substr(2);
        const auto slash = rest.find('/');
        if (slash == std::string::npos) return {};
        const std::string host = rest.substr(0, slash);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) return {};
        rest = rest.substr(slash);
    }
    // The query and fragment are cut before decoding, so an escaped "%3F" or "%23" still ends up
    // in the path as a real character of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            // Both digits must be there. In "/a%4" the percent sign is at 2 and the size is 4, so
            // 2 + 2 reaches the end and the URL is refused.
            if (i + 2 >= rest.size()) return {};
            const int hi = hex_digit(rest[i + 1]), lo = hex_digit(rest[i + 2]);
            if (hi < 0 || lo < 0) return {};
            const char c = char(hi * 16 + lo);
            // A zero byte would end the path early once it is passed on as a C string, and a
            // different file would be opened than the URL names.
            if (c == '\0') return {};
            path += c;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    // Catches URLs such as "file:p", whose path would otherwise be taken relative to the host's
    // working directory.
    if (path.empty() || path[0] != '/') return {};
    return path;
}

void log_unserved(const std::string& entry) {
    if (g_current_log != nullptr) g_current_log->line("unserved browser entry " + entry);
}

// The entries that browsers append after the named ones. Their types are not this host's to
// know: each takes nothing, which the calling convention allows whatever its caller passes, and
// answers 0, which reads as null or false to a caller of any of them.
constexpr size_t kNamedBrowserEntries =
    (sizeof(NPNetscapeFuncs) - offsetof(NPNetscapeFuncs, geturl)) / sizeof(void (*)());

// Each index makes a function of its own, so the log can tell which slot was called. The named
// entries number 17 on 32- and 64-bit machines alike, (144 - 8) / 8 or (72 - 4) / 4, so slot 0 of
// the later ones logs as 17.
template <size_t I>
uintptr_t unserved_later_entry() {
    log_unserved(std::to_string(kNamedBrowserEntries + I));
    return 0;
}

// Stores one instantiation per slot. The array's length is tied to the index sequence, so a table
// of another size fails to compile instead of keeping an unfilled slot.
template <size_t... I>
void fill_later_entries(void (*(&entries)[sizeof...(I)])(), std::index_sequence<I...>) {
    ((entries[I] = reinterpret_cast<void (*)()>(&unserved_later_entry<I>)), ...);
}

// Takes an event type, despite its name. Expose is the fallback because it is the one remaining
// type that send_input() builds.
std::string mask_name(int type) {
    switch (type) {
        case KeyPress: return "KeyPress";
        case KeyRelease: return "KeyRelease";
        case ButtonPress: return "ButtonPress";
        case ButtonRelease: return "ButtonRelease";
        case MotionNotify: return "MotionNotify";
        default: return "Expose";
    }
}

}  // namespace

// One stream from the browser to the instance.
struct HostBrowser::StreamJob {
    // stream.url points into this string, so a job must keep its address while the plug-in holds
    // the stream. The list therefore holds jobs by pointer, and its growth moves the pointers
    // alone.
    std::string url;
    std::string path;
    FILE* file = nullptr;
    // Taken once when the stream begins. It decides where the stream ends, so bytes appended to
    // the file later are not sent.
    uint64_t size = 0;
    // Marks the page's own stream, the one that --abort-at applies to and that
    // --stream-before-window waits for.
    bool main = false;
    const ScriptCommand* command = nullptr;  // the script line that asked for it, if one did
    uint64_t world = 0;  // the world it carries, once begun, when the run means to show it
    // Set at the first step, before the file is opened. destroy_instance() uses it to tell streams
    // it has to end from queued ones it may simply drop.
    bool begun = false;
    // Counts the bytes the plug-in has accepted, not those read from the file; the two differ
    // after a partial answer to a write.
    uint64_t offset = 0;
    int32_t ready = 0;  // the last write-ready answer
    uint64_t begun_frame = 0;  // the frame of its newstream
    uint64_t writes = 0;       // the writes the plug-in answered
    // The same record goes to the plug-in in each call for this stream, so whatever the plug-in
    // keeps in pdata is there again at the next call.
    NPStream stream{};
    std::vector<char> buffer;

    // Closing the file here covers the many ways a stream can finish: step_stream() answers false
    // and turn() drops the job, or the instance is destroyed.
    ~StreamJob() {
        if (file != nullptr) fclose(file);
    }
};

HostBrowser::HostBrowser(HostOptions options, HostLog& log) : options_(std::move(options)), log_(log) {
    static_assert(sizeof(BrowserTable) == kBrowserTableBytes);
    NPNetscapeFuncs& f = browser_.funcs;
    // The size covers the appended entries as well as the named ones, so a plug-in that trusts it
    // finds a callable function in the later slots too.
    f.size = uint16_t(sizeof(BrowserTable));
    f.version = np_version(NPVersion_Major, NPVersion_Minor);
    f.geturl = on_geturl;
    f.posturl = on_posturl;
    f.requestread = on_requestread;
    f.newstream = on_newstream;
    f.write = on_write;
    f.destroystream = on_destroystream;
    f.status = on_status;
    f.uagent = on_uagent;
    f.memalloc = on_memalloc;
    f.memfree = on_memfree;
    f.memflush = on_memflush;
    f.reloadplugins = on_reloadplugins;
    f.getJavaEnv = on_get_java_env;
    f.getJavaPeer = on_get_java_peer;
    f.geturlnotify = on_geturlnotify;
    f.posturlnotify = on_posturlnotify;
    f.getvalue = on_getvalue;
    fill_later_entries(browser_.later, std::make_index_sequence<kLaterBrowserEntries>{});
    npp_.ndata = this;
}

// Covers a browser that is dropped without run() having finished. After a finished run this
// returns at once, as finish() does its work a single time.
HostBrowser::~HostBrowser() { finish(end_code_); }

// Turns SIGINT and SIGTERM into an orderly end: the handler sets a flag, turn() sees it and ends
// the run with kExitSignalBase plus the signal number, and finish() still destroys the instance
// and stops the display server.
void HostBrowser::stop_on_signals() {
    struct sigaction sa{};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: a wait in the loop returns at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

Window HostBrowser::window() const { return widget_ != nullptr ? XtWindow(widget_) : 0; }

// Checks the instance by address against the running browser's own and does not read through it,
// so a stale or foreign pointer gives null instead of a crash.
HostBrowser* HostBrowser::from(NPP instance) {
    if (instance == nullptr || g_current == nullptr || instance != &g_current->npp_) return nullptr;
    return g_current;
}

// ---- Start -------------------------------------------------------------------------------------

int HostBrowser::start() {
    // Set before the first step because the plug-in may call browser services from within its own
    // start, and those find the browser and the log through these two.
    g_current = this;
    g_current_log = &log_;
    started_ms_ = now_ms();
    // Before the plug-in's start, which asks for the Java environment.
    int code = options_.java ? start_java() : kExitSuccess;
    // Each step runs only if the one before it succeeded. A failure ends the run with that step's
    // code but undoes nothing here; finish() releases whatever had been set up, judging by the
    // members that are filled.
    if (code == kExitSuccess) code = load_plugin();
    if (code == kExitSuccess) code = open_display();
    if (code == kExitSuccess) code = create_instance();
    if (code != kExitSuccess) end_run(code);
    started_ = code == kExitSuccess;
    started_ms_ = now_ms();  // --timeout-ms counts from here, whatever the server took to start
    return code;
}

// Has to come before start(): linked_ makes load_plugin() take these entries instead of opening a
// library. The first four are required there, and the others may be null.
void HostBrowser::use_linked_plugin(const LinkedPlugin& entries) {
    np_initialize_ = entries.initialize;
    np_shutdown_ = entries.shutdown;
    np_get_value_ = entries.get_value;
    np_get_mime_description_ = entries.get_mime_description;
    find_stub_ = entries.find_stub;
    java_handle_ = entries.java_handle;
    load_aborted_ = entries.load_aborted;
    load_fault_ = entries.load_fault;
    linked_ = true;
}

int HostBrowser::load_plugin() {
    if (linked_) {
        if (np_initialize_ == nullptr || np_shutdown_ == nullptr || np_get_value_ == nullptr ||
            np_get_mime_description_ == nullptr) {
            log_.error("the linked plug-in lacks an entry point");
            return kExitPlugin;
        }
        log_.line("Linked plug-in");
        return kExitSuccess;
    }
    // RTLD_NOW resolves the library's functions at once, so an unresolved one fails here with a
    // message and not in the middle of a run. RTLD_LOCAL keeps the plug-in's symbols from serving
    // libraries loaded later.
    library_ = dlopen(options_.plugin_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        const char* why = dlerror();
        log_.error("cannot load plug-in " + options_.plugin_path + ": " + printable(why));
        return kExitPlugin;
    }
    struct Entry {
        const char* name;
        void** slot;
    };
    const Entry entries[] = {
        {"NP_Initialize", reinterpret_cast<void**>(&np_initialize_)},
        {"NP_Shutdown", reinterpret_cast<void**>(&np_shutdown_)},
        {"NP_GetValue", reinterpret_cast<void**>(&np_get_value_)},
        {"NP_GetMIMEDescription", reinterpret_cast<void**>(&np_get_mime_description_)},
    };
    for (const Entry& e : entries) {
        *e.slot = dlsym(library_, e.name);
        // The four standard entries are mandatory. The library stays open on this path; finish()
        // closes it, and makes no shutdown call because initialised_ is still false.
        if (*e.slot == nullptr) {
            log_.error("plug-in " + options_.plugin_path + " lacks " + e.name);
            return kExitPlugin;
        }
    }
    // Optional: a plug-in without it still runs, and only its failed decodes go unreported.
    load_aborted_ = reinterpret_cast<Tvx_InstanceLoadAbortedFunc>(dlsym(library_, "Tvx_InstanceLoadAborted"));
    // Without this entry an aborted load is still reported, just without the loader's reason.
    load_fault_ = reinterpret_cast<Tvx_InstanceLoadFaultFunc>(dlsym(library_, "Tvx_InstanceLoadFault"));
    log_.line("Loaded plug-in " + options_.plugin_path);
    return kExitSuccess;
}

// Settles on a display name, starting a private Xvfb if DISPLAY is unset or empty or the run is
// headless, and then attaches Xt to it. On failure the application context may already exist;
// finish() destroys it.
int HostBrowser::open_display() {
    const char* env = getenv("DISPLAY");
    std::string name = env != nullptr ? env : "";
    if (name.empty() || options_.headless) {
        // The screen holds the window at its largest, so that a screenshot's rectangle is on it.
        int w = options_.width, h = options_.height;
        // Takes the largest width and the largest height separately. A 640x480 window with a
        // scripted resize to 800x300 gets a screen of 800x480.
        for (const ScriptCommand& c : options_.script)
            if (c.verb == ScriptVerb::Resize) {
                w = std::max(w, c.x);
                h = std::max(h, c.y);
            }
        std::string error;
        if (!server_.start(w, h, options_.visual_depth, error)) {
            log_.error("no display: " + error);
            return kExitNoDisplay;
        }
        name = server_.display_name();
        log_.line("Xvfb started pid=" + std::to_string(server_.pid()) + " display=" + name);
    }
    // The toolkit is initialised once for the process, while one process may run several browsers
    // in turn, each with its own application context.
    static std::once_flag toolkit;
    std::call_once(toolkit, [] { XtToolkitInitialize(); });
    app_ = XtCreateApplicationContext();
    // A browser's handler: an X error is logged and the run goes on. Plug-ins that trap errors
    // for a moment chain to it.
    previous_error_handler_ = XSetErrorHandler(on_x_error);
    // Both earlier handlers are kept, and finish() puts them back once the display is closed, so
    // code that runs afterwards in the same process gets its own handling again.
    previous_io_error_handler_ = XSetIOErrorHandler(on_x_io_error);
    // Opened here rather than by Xt, which keeps a little memory of a display it fails to open.
    display_ = XOpenDisplay(name.c_str());
    if (display_ == nullptr) {
        log_.error("no display: cannot open " + printable(name.c_str()));
        return kExitNoDisplay;
    }
    // Checked at the start so that a display without the extension fails with a clear message, and
    // not at the first scripted pointer command.
    if (options_.motion_hints) {
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
            log_.error("no display: " + printable(name.c_str()) +
                       " has no XTEST extension, which --motion-hints moves its pointer with");
            return kExitNoDisplay;
        }
    }
    // Xt wants an argument list to parse options from. It gets an empty one, so the host's own
    // command line is not taken for toolkit options.
    int argc = 0;
    char* argv[] = {nullptr};
    XtDisplayInitialize(app_, display_, "tvxhost", "TvxHost", nullptr, 0, &argc, argv);
    log_.line("Display " + name);
    return kExitSuccess;
}

// Builds a shell with one child of the same size at its origin and no borders, so coordinates in
// the script are also coordinates in the plug-in's window.
void HostBrowser::make_widget(int width, int height) {
    shell_ = XtVaAppCreateShell("tvxhost", "TvxHost", applicationShellWidgetClass, display_, XtNx, XtArgVal(0),
                                XtNy, XtArgVal(0), XtNwidth, XtArgVal(width), XtNheight, XtArgVal(height),
                                XtNborderWidth, XtArgVal(0), nullptr);
    widget_ = XtVaCreateManagedWidget("embed", coreWidgetClass, shell_, XtNx, XtArgVal(0), XtNy, XtArgVal(0), XtNwidth,
                                      XtArgVal(width), XtNheight, XtArgVal(height), XtNborderWidth, XtArgVal(0),
                                      nullptr);
    // As a browser whose widget asks for motion hints: the server then sends one motion event
    // until a client asks where the pointer is. As one whose widget asks for all pointer motion:
    // the toolkit hands every motion event to every handler that asked for any motion, the
    // plug-in's among them. The mask joins the plug-in's when it adds its own.
    EventMask motion = 0;
    if (options_.motion_hints) motion |= PointerMotionHintMask;
    if (options_.widget_motion_all) motion |= PointerMotionMask | PointerMotionHintMask;
    if (motion != 0) XtAddEventHandler(widget_, motion, False, on_nothing, nullptr);
    // Realizing is what creates the X windows; XtWindow() gives 0 before it. fill_window() reads
    // the id, so a hand-over has to come after this.
    XtRealizeWidget(shell_);
    // With this protocol set, a window manager sends a message when the user closes the window
    // instead of cutting the connection. The host can then end the run in order.
    Atom delete_window = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, XtWindow(shell_), &delete_window, 1);
    // A client message has no event mask of its own, so the handler selects no mask and asks for
    // the nonmaskable events; with False here the close request would not arrive.
    XtAddEventHandler(shell_, NoEventMask, True, on_client_message, this);
    // Waits until the server has handled the requests, so the window exists there before its id is
    // given to the plug-in, and errors from creating it are logged here.
    XSync(display_, False);
}

namespace {

tvx::platform::natives::NativeStub stub_by_dlsym(void* library, const char* name) {
    return reinterpret_cast<tvx::platform::natives::NativeStub>(dlsym(library, name));
}

// Has the same shape as the lookup by dlsym, so the resolver can hold either one. The context
// differs: there it is the library handle, here the plug-in's lookup function itself, passed as a
// pointer and cast back.
tvx::platform::natives::NativeStub stub_by_table(void* find, const char* name) {
    return reinterpret_cast<HostBrowser::LinkedPlugin::FindStub>(find)(name);
}

}  // namespace

// Chooses where Java's native methods are looked up, then binds those needed at startup. A linked
// plug-in without a lookup function gets no resolver.
void HostBrowser::bind_java_natives() {
    if (linked_)
        set_stub_resolver(find_stub_ ? stub_by_table : nullptr, reinterpret_cast<void*>(find_stub_));
    else
        set_stub_resolver(stub_by_dlsym, library_);
    // A linked plug-in has already given its handle function through use_linked_plugin(), so the
    // export is looked up just for a loaded library.
    if (!linked_) java_handle_ = reinterpret_cast<Tvx_InstanceJavaHandleFunc>(dlsym(library_, "Tvx_InstanceJavaHandle"));
    if (java_handle_ == nullptr) log_.line("the plug-in exports no Java handles: every peer gets handle 0");
    // Failing to bind is logged and does not end the run.
    if (!bind_startup_natives(tvx::jvm::jni_env())) log_.line("Java natives of the peer not bound");
}

int HostBrowser::create_instance() {
    // The peer's and the class loader's natives are bound before the plug-in starts.
    if (java_started_) bind_java_natives();
    // The plug-in checks the size of the table it is to fill.
    plugin_ = NPPluginFuncs{};
    // The size and version tell the plug-in what table it is filling. It may write both, so the
    // values logged after the call are the plug-in's answer.
    plugin_.size = sizeof(NPPluginFuncs);
    plugin_.version = np_version(NPVersion_Major, NPVersion_Minor);
    const NPError init = np_initialize_(&browser_.funcs, &plugin_);
    log_.line("NP_Initialize -> " + std::to_string(init) + " (plug-in table size=" + std::to_string(plugin_.size) +
              " version=" + hex(plugin_.version) + ")");
    if (init != NPErr_None) {
        log_.error("the plug-in refused to initialise (" + std::to_string(init) + ")");
        return kExitPlugin;
    }
    // From here on finish() owes the plug-in an NP_Shutdown, even if a later step of this method
    // fails.
    initialised_ = true;
    if (plugin_.size < sizeof(NPPluginFuncs)) {
        log_.line("plug-in table size " + std::to_string(plugin_.size) + " is smaller than " +
                  std::to_string(sizeof(NPPluginFuncs)));
        // Entries that do not lie wholly within the size the plug-in answered are not its own:
        // they read as not offered.
        const size_t first = offsetof(NPPluginFuncs, newp), slot = sizeof(void (*)());
        // Rounds down to whole slots. On a 64-bit machine a size of 60 gives 8 + (60 - 8) / 8 * 8
        // = 56, so newp to asfile stay and writeready, which would end at 64, is cleared. A size
        // of 8 or less keeps just the size and version.
        const size_t kept = plugin_.size <= first ? first : first + (plugin_.size - first) / slot * slot;
        std::memset(reinterpret_cast<unsigned char*>(&plugin_) + kept, 0, sizeof(NPPluginFuncs) - kept);
    }
    for (const int32_t variable : {NPVar_PluginName, NPVar_PluginDescription}) {
        // Stays null if the plug-in sets nothing; printable() then writes NULL.
        const char* value = nullptr;
        const NPError e = np_get_value_(nullptr, variable, &value);
        log_.line("NP_GetValue " + std::to_string(variable) + " -> " + std::to_string(e) +
                  (e == NPErr_None ? " \"" + printable(value) + "\"" : std::string()));
    }
    log_.line("NP_GetMIMEDescription -> \"" + printable(np_get_mime_description_()) + "\"");

    // The widget is made before newp, so it exists even if the instance is then refused. finish()
    // destroys it in that case, as destroy_instance() does nothing without an instance.
    make_widget(options_.width, options_.height);

    if (plugin_.newp == nullptr) {
        log_.error("plug-in offers no newp");
        return kExitPlugin;
    }
    // Names fill places 0 to n - 1 and values n to 2n - 1. Both lists are complete before a
    // pointer is taken, because growth of the vector moves the strings, and short ones carry their
    // text with them.
    arg_storage_.clear();
    for (const Attribute& a : options_.attributes) arg_storage_.push_back(a.name);
    for (const Attribute& a : options_.attributes) arg_storage_.push_back(a.value.value_or(""));
    const size_t n = options_.attributes.size();
    // One extra null ends each list. It also keeps the pointers valid to pass on when the page
    // gives no attributes at all.
    argn_.assign(n + 1, nullptr);
    argv_.assign(n + 1, nullptr);
    for (size_t i = 0; i < n; ++i) {
        argn_[i] = arg_storage_[i].data();
        // An attribute without a value reaches the plug-in as a null pointer, which it can tell
        // from an empty value; its empty text in the storage merely keeps the places in step.
        argv_[i] = options_.attributes[i].value ? arg_storage_[n + i].data() : nullptr;
    }
    // The interface takes a writable string for the type, so the constant is copied. The copy
    // lasts for this call only.
    std::string type = kMimeType;
    const NPError e = plugin_.newp(type.data(), &npp_, NPMode_Embedded, int16_t(n), argn_.data(), argv_.data(), nullptr);
    log_.line("newp type=" + type + " mode=1 argc=" + std::to_string(n) + " -> " + std::to_string(e));
    if (e != NPErr_None) {
        log_.error("the plug-in refused the instance (" + std::to_string(e) + ")");
        return kExitPlugin;
    }
    // Set after newp has answered. A GetURL made from inside newp is therefore refused as an
    // invalid instance.
    instance_created_ = true;
    // With --stream-before-window the window follows the stream's end (see turn()).
    if (!options_.stream_before_window) hand_over_window(true);
    // Merely queues the page's world. newstream is called from the first turn() that steps the
    // stream, after start() has returned.
    queue_stream(options_.url, options_.src, true);
    return kExitSuccess;
}

void HostBrowser::hand_over_window(bool with_window) {
    if (!instance_created_) return;
    // Recorded even if the plug-in offers no setwindow, or a script command caused this call.
    // Otherwise turn() would hand the window over again when --stream-before-window is in use.
    window_handed_over_ = true;
    set_windowless(!with_window);
    if (!offers(reinterpret_cast<const void*>(plugin_.setwindow), "setwindow")) return;
    fill_window(with_window);
    const NPError e = plugin_.setwindow(&npp_, &np_window_);
    log_.line("setwindow window=" + hex(reinterpret_cast<uintptr_t>(np_window_.window)) + " x=0 y=0 width=" +
              std::to_string(np_window_.width) + " height=" + std::to_string(np_window_.height) + " -> " +
              std::to_string(e));
}

// Withdraws the window in one of two ways: with a null record, or with the full record, window id
// included, whose ws_info is null. Either way the run counts as windowless from here, so frames go
// on at the host's rate.
void HostBrowser::take_window_away(bool keep_window_record) {
    if (!instance_created_) return;
    window_handed_over_ = true;
    set_windowless(true);
    if (!offers(reinterpret_cast<const void*>(plugin_.setwindow), "setwindow")) return;
    if (!keep_window_record) {
        const NPError e = plugin_.setwindow(&npp_, nullptr);
        log_.line("setwindow NULL -> " + std::to_string(e));
        return;
    }
    // The window as it was, without its platform data.
    fill_window(true);
    np_window_.ws_info = nullptr;
    const NPError e = plugin_.setwindow(&npp_, &np_window_);
    log_.line("setwindow window=" + hex(reinterpret_cast<uintptr_t>(np_window_.window)) + " x=0 y=0 width=" +
              std::to_string(np_window_.width) + " height=" + std::to_string(np_window_.height) +
              " ws_info=NULL -> " + std::to_string(e));
}

// Rebuilds both records from the live widget, not from the options, so a hand-over after a resize
// carries the new size. The records are members because the plug-in gets their addresses.
void HostBrowser::fill_window(bool with_window) {
    Dimension w = 0, h = 0;
    XtVaGetValues(widget_, XtNwidth, &w, XtNheight, &h, nullptr);
    XWindowAttributes attrs{};
    XGetWindowAttributes(display_, XtWindow(widget_), &attrs);
    window_info_.type = NPInfo_SetWindow;
    window_info_.display = XtDisplay(shell_);
    window_info_.visual = attrs.visual;
    window_info_.colormap = attrs.colormap;
    window_info_.depth = uint32_t(attrs.depth);
    np_window_ = NPWindow{};
    // The slot carries the X window id itself, widened to pointer size, and not an address. Null
    // tells the plug-in it has no window while the size is still given.
    np_window_.window = with_window ? reinterpret_cast<void*>(uintptr_t(XtWindow(widget_))) : nullptr;
    np_window_.x = 0;
    np_window_.y = 0;
    np_window_.width = w;
    np_window_.height = h;
    // The order is top, left, bottom, right, so a window 640 wide and 480 high gives 0, 0, 480,
    // 640: the whole window.
    np_window_.clipRect = NPRect{0, 0, uint16_t(h), uint16_t(w)};
    np_window_.ws_info = &window_info_;
    np_window_.type = NPWindowType_Window;
}

// ---- Browser services --------------------------------------------------------------------------

NPError HostBrowser::on_geturl(NPP instance, const char* url, const char* target) {
    if (g_current_log != nullptr)
        g_current_log->line("GetURL url=" + printable(url) + " target=" + printable(target));
    HostBrowser* self = from(instance);
    // Besides foreign instances this refuses requests made while the instance is being created or
    // destroyed, when a queued stream would have no instance to go to.
    if (self == nullptr || !self->instance_created_) return NPErr_InvalidInstance;
    if (url == nullptr) return NPErr_Generic;
    // Reported as success, since the plug-in's request was in order. It brings no stream.
    if (target != nullptr) return NPErr_None;  // navigation: nothing is opened here
    const std::string path = self->resolve_url(url);
    if (path.empty()) return NPErr_Generic;
    self->queue_stream(url, path, false);
    return NPErr_None;
}

void HostBrowser::on_status(NPP, const char* message) {
    if (g_current_log != nullptr) g_current_log->line("Status " + printable(message));
}

JRIEnv* HostBrowser::on_get_java_env() {
    // The plug-in asks at every timer tick: the first answer of a run is logged.
    const bool first = g_current == nullptr || !g_current->java_env_logged_;
    if (g_current != nullptr) g_current->java_env_logged_ = true;
    // start() settles Java before it loads the plug-in, so the answer does not change during a
    // run, even for a call from within NP_Initialize.
    if (g_current == nullptr || !g_current->java_started_) {
        if (first && g_current_log != nullptr) g_current_log->line("GetJavaEnv -> NULL");
        return nullptr;
    }
    if (first && g_current_log != nullptr) g_current_log->line("Java env");
    return tvx::jvm::jri_env();
}

jref HostBrowser::on_get_java_peer(NPP instance) {
    HostBrowser* self = from(instance);
    if (self == nullptr || !self->java_started_) {
        if (g_current_log != nullptr) g_current_log->line("GetJavaPeer -> 0");
        return 0;
    }
    return self->java_peer();
}

uint32_t HostBrowser::on_memflush(uint32_t size) {
    if (g_current_log != nullptr) g_current_log->line("MemFlush " + std::to_string(size));
    return 0;
}

// From here on, entries this host does not serve are still filled with functions, so a plug-in
// that calls one without a null test gets a logged failure and not a crash. Each answers with the
// failure value of its own type.
NPError HostBrowser::on_posturl(NPP, const char*, const char*, uint32_t, const char*, NPBool) {
    log_unserved("posturl");
    return NPErr_Generic;
}

NPError HostBrowser::on_requestread(NPStream*, NPByteRange*) {
    log_unserved("requestread");
    return NPErr_Generic;
}

NPError HostBrowser::on_newstream(NPP, NPMIMEType, const char*, NPStream**) {
    log_unserved("newstream");
    return NPErr_Generic;
}

// A count of bytes is expected here, so the failure is -1; 0 would read as a write that took
// nothing.
int32_t HostBrowser::on_write(NPP, NPStream*, int32_t, void*) {
    log_unserved("write");
    return -1;
}

NPError HostBrowser::on_destroystream(NPP, NPStream*, NPReason) {
    log_unserved("destroystream");
    return NPErr_Generic;
}

const char* HostBrowser::on_uagent(NPP) {
    log_unserved("uagent");
    return nullptr;
}

// Null reads as memory having run out, which a caller has to handle anyway.
void* HostBrowser::on_memalloc(uint32_t) {
    log_unserved("memalloc");
    return nullptr;
}

void HostBrowser::on_memfree(void*) { log_unserved("memfree"); }

void HostBrowser::on_reloadplugins(NPBool) { log_unserved("reloadplugins"); }

NPError HostBrowser::on_geturlnotify(NPP, const char*, const char*, void*) {
    log_unserved("geturlnotify");
    return NPErr_Generic;
}

NPError HostBrowser::on_posturlnotify(NPP, const char*, const char*, uint32_t, const char*, NPBool, void*) {
    log_unserved("posturlnotify");
    return NPErr_Generic;
}

NPError HostBrowser::on_getvalue(NPP, int32_t, void*) {
    log_unserved("getvalue");
    return NPErr_Generic;
}

// Xlib ignores the answer. Errors arrive some time after the request that caused them, so the
// request codes and the resource id are logged to help find it.
int HostBrowser::on_x_error(Display* display, XErrorEvent* event) {
    char text[256] = "";
    XGetErrorText(display, event->error_code, text, sizeof text);
    if (g_current_log != nullptr)
        g_current_log->line("X error " + std::to_string(event->error_code) + " (" + printable(text) + ") request " +
                            std::to_string(event->request_code) + "." + std::to_string(event->minor_code) +
                            " resource " + hex(event->resourceid));
    return 0;
}

int HostBrowser::on_x_io_error(Display*) {
    // Xlib ends the process when this returns; end with the display's code, the server stopped.
    if (g_current_log != nullptr) g_current_log->error("no display: the X server connection was lost");
    if (g_current != nullptr) g_current->server_.stop();
    // Leaves without running destructors, since finish() would make X calls on the connection that
    // has just been lost.
    _exit(kExitNoDisplay);
}

void HostBrowser::on_client_message(Widget, XtPointer self, XEvent* event, Boolean*) {
    auto* host = static_cast<HostBrowser*>(self);
    // The data words used below are valid for messages of format 32 alone.
    if (event->type != ClientMessage || event->xclient.format != 32) return;
    if (Atom(event->xclient.data.l[0]) != XInternAtom(host->display_, "WM_DELETE_WINDOW", False)) return;
    host->log_.line("Window closed");
    // Closing the window counts as success, like the script's quit: neither asks world_verdict()
    // whether the world had arrived.
    host->end_run(kExitSuccess);
}

std::string HostBrowser::resolve_url(const std::string& url, std::string* why) const {
    // The map is searched first and by the exact text of the URL, so it can also answer local
    // URLs. A mapped file is not checked here; if it cannot be read, step_stream() finds out on
    // opening it.
    for (const auto& [from_url, file] : options_.maps)
        if (from_url == url) return file;
    const std::string path = file_url_path(url);
    if (path.empty()) {
        if (why != nullptr) *why = "no --map entry answers it and it names no local file";
        return {};
    }
    if (const auto unreadable = why_unreadable(path)) {
        if (why != nullptr) *why = "cannot read " + printable(path.c_str()) + ": " + *unreadable;
        return {};
    }
    return path;
}

// ---- Streams -----------------------------------------------------------------------------------

void HostBrowser::queue_stream(const std::string& url, const std::string& path, bool main,
                               const ScriptCommand* command) {
    auto job = std::make_unique<StreamJob>();
    job->url = url;
    job->path = path;
    job->main = main;
    job->command = command;
    if (main) main_stream_queued_ = true;
    streams_.push_back(std::move(job));
}

// Takes one step of a stream: the first opens the file and offers the stream, later ones make at
// most one write or end it. True keeps the job for the next turn, and false tells turn() to drop
// it. One write per turn leaves room for timers, events and other streams in between.
bool HostBrowser::step_stream(StreamJob& job) {
    if (!instance_created_) return false;
    if (!job.begun) {
        job.begun = true;
        // The page's world, and each world a script streams, is the one the run means to show
        // from now on; the plug-in's own requests (sub-worlds) are not.
        if (job.main || job.command != nullptr) begin_world(job);
        job.file = fopen(job.path.c_str(), "rb");
        struct stat st{};
        if (job.file == nullptr || fstat(fileno(job.file), &st) != 0) {
            log_.line("stream " + printable(job.url.c_str()) + ": cannot read " + printable(job.path.c_str()));
            // For a stream the plug-in asked for itself, world is 0 and this call does nothing, so
            // a sub-world that cannot be read does not decide the run's exit code.
            world_not_loaded(job.world, "the host cannot read " + printable(job.path.c_str()));
            if (job.command != nullptr)
                script_failed(*job.command, kExitStreamUnserved,
                              printable(job.url.c_str()) + ": cannot read " + printable(job.path.c_str()));
            return false;
        }
        job.size = uint64_t(st.st_size);
        job.stream.ndata = this;
        job.stream.url = job.url.c_str();
        // The field has 32 bits. A file of 5 GB is announced as length unknown instead of as a
        // wrong, truncated length.
        job.stream.end = job.size > UINT32_MAX || options_.unknown_length ? 0 : uint32_t(job.size);
        job.begun_frame = frames_;
        job.stream.lastmodified = st.st_mtime > 0 && uint64_t(st.st_mtime) <= UINT32_MAX ? uint32_t(st.st_mtime) : 0;
        job.buffer.resize(size_t(kMaxWriteBytes));
        if (!offers(reinterpret_cast<const void*>(plugin_.newstream), "newstream")) {
            world_not_loaded(job.world, "the plug-in takes no streams");
            return false;
        }
        std::string type = kMimeType;
        uint16_t stype = NPStreamType_Normal;
        const NPError e = plugin_.newstream(&npp_, type.data(), &job.stream, 0, &stype);
        log_.line("newstream url=" + printable(job.url.c_str()) + " end=" + std::to_string(job.stream.end) + " -> " +
                  std::to_string(e) + " stype=" + std::to_string(stype));
        if (e != NPErr_None) {  // refused: the browser drops the stream without ending it
            world_not_loaded(job.world, "the plug-in refused its stream (error " + std::to_string(e) + ")");
            return false;
        }
        // Noted in the log and nothing more: the data goes out by writes whatever type the plug-in
        // asked for.
        if (stype != NPStreamType_Normal) log_.line("stream type " + std::to_string(stype) + " is not normal");
        return true;
    }
    // Tested ahead of the normal end, so a limit equal to the file's size still breaks the stream
    // off instead of completing it. A limit of 0 breaks it off before the first write.
    const bool aborting = job.main && options_.abort_at && job.offset >= *options_.abort_at;
    if (aborting) {
        end_stream(job, NPReason_UserBreak, "broken off by --abort-at");
        return false;
    }
    // An empty file gets here at its second step: the plug-in sees newstream and destroystream
    // with no write in between, and the world counts as not loaded.
    if (job.offset >= job.size) {
        if (options_.as_file && offers(reinterpret_cast<const void*>(plugin_.asfile), "asfile")) {
            plugin_.asfile(&npp_, &job.stream, job.path.c_str());
            log_.line("asfile url=" + printable(job.url.c_str()) + " fname=" + printable(job.path.c_str()));
        }
        end_stream(job, NPReason_Done);
        if (job.size == 0) {
            world_not_loaded(job.world, "its stream was empty");
        } else if (job.world != 0) {
            const std::lock_guard<std::mutex> lock(world_mutex_);
            // Marked after destroystream, and only if no later world has begun meanwhile. It says
            // that the bytes came, not that they decoded; check_load_aborted() watches for that.
            if (world_.number == job.world) world_.arrived = true;
        }
        return false;
    }
    // A slow link: the next write waits for its frame.
    if (options_.write_every != 0 && frames_ < job.begun_frame + job.writes * options_.write_every) return true;
    if (!offers(reinterpret_cast<const void*>(plugin_.writeready), "writeready") ||
        !offers(reinterpret_cast<const void*>(plugin_.write), "write")) {
        end_stream(job, NPReason_NetworkError, "the plug-in takes no data");
        return false;
    }
    job.ready = plugin_.writeready(&npp_, &job.stream);
    log_.line("writeready url=" + printable(job.url.c_str()) + " -> " + std::to_string(job.ready));
    // The job stays as it is, and writeready is asked again next turn. A plug-in that is not ready
    // for good holds the stream open until the run ends.
    if (job.ready <= 0) return true;  // not ready: wait a turn
    // The smallest limit wins. With 10000 bytes, a chunk of 4096 and a ready answer above that,
    // the writes are 4096, 4096 and 1808 bytes.
    uint64_t n = std::min<uint64_t>({uint64_t(job.ready), uint64_t(options_.chunk), uint64_t(kMaxWriteBytes),
                                     job.size - job.offset});
    // Shortens the last write so that it stops exactly at the limit: with a limit of 5000 and 4096
    // bytes taken, 904 are sent. The offset has not reached the limit here, so the subtraction
    // cannot wrap.
    if (job.main && options_.abort_at) n = std::min(n, *options_.abort_at - job.offset);
    const size_t got = fread(job.buffer.data(), 1, size_t(n), job.file);
    if (got != n) {
        log_.line("stream " + printable(job.url.c_str()) + ": read failed at byte " + std::to_string(job.offset));
        end_stream(job, NPReason_NetworkError, "the host could not read the file");
        return false;
    }
    // The interface has a signed 32-bit offset. Beyond that range the largest value is passed and
    // the true offset lives in the job.
    const int32_t offset = job.offset > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(job.offset);
    const int32_t answer = plugin_.write(&npp_, &job.stream, offset, int32_t(n), job.buffer.data());
    log_.line("write url=" + printable(job.url.c_str()) + " offset=" + std::to_string(job.offset) +
              " len=" + std::to_string(n) + " -> " + std::to_string(answer));
    // A negative answer is the plug-in's refusal and ends the stream with a network error. An
    // answer of 0 is a partial one that took nothing.
    if (answer < 0) {
        end_stream(job, NPReason_NetworkError, "the plug-in refused its data");
        return false;
    }
    // Counts answered writes, partial ones included, to pace a slow link. With --write-every 3 and
    // a stream begun at frame 10, the writes come no earlier than frames 10, 13 and 16.
    ++job.writes;
    // A partial answer: the rest is offered again from where the plug-in stopped.
    const uint64_t taken = std::min<uint64_t>(uint64_t(answer), n);
    job.offset += taken;
    // The read has moved the file on by n bytes. After a partial answer it must go back to the
    // job's offset, or the next read would leave a gap. If 4096 were sent and 1000 taken, 3096
    // bytes are read again.
    if (taken < n && fseeko(job.file, off_t(job.offset), SEEK_SET) != 0) {
        end_stream(job, NPReason_NetworkError, "the host could not read the file");
        return false;
    }
    return true;
}

void HostBrowser::end_stream(StreamJob& job, NPReason reason, const char* why) {
    // Callers give a reason text when the stream failed its world, and none for a normal end or a
    // destroyed instance. The failure is recorded ahead of the destroystream test, so it counts
    // even if the plug-in lacks that entry.
    if (why != nullptr)
        world_not_loaded(job.world, "its stream was destroyed at byte " + std::to_string(job.offset) + " with reason " +
                                        std::to_string(reason) + ": " + why);
    if (!offers(reinterpret_cast<const void*>(plugin_.destroystream), "destroystream")) return;
    const NPError e = plugin_.destroystream(&npp_, &job.stream, reason);
    log_.line("destroystream url=" + printable(job.url.c_str()) + " reason=" + std::to_string(reason) + " -> " +
              std::to_string(e));
}

// Gives the job the next number, starting at 1 because 0 means no world, and makes it the shown
// one. An earlier world's failure is forgotten with this, so the last world begun decides the exit
// code.
void HostBrowser::begin_world(StreamJob& job) {
    const std::lock_guard<std::mutex> lock(world_mutex_);
    job.world = ++worlds_begun_;
    world_ = ShownWorld{job.world, job.url, false, false};
}

void HostBrowser::world_not_loaded(uint64_t world, const std::string& why) {
    // Guards world_, which is read and written under this lock throughout. The lock is not
    // recursive, so callers must have let go of it before they come here.
    const std::lock_guard<std::mutex> lock(world_mutex_);
    // A world that a later one has replaced no longer decides anything, whatever became of it.
    if (world == 0 || world != world_.number || world_.failed) return;
    // The first reason reported is the one that stays. Later reports for the same world stop at
    // the test above, so a broken-off stream that also makes the plug-in abort gives one error
    // line.
    world_.failed = true;
    log_.error("no world shown: " + printable(world_.url.c_str()) + ": " + why);
}

void HostBrowser::current_world_not_loaded(const std::string& why) {
    uint64_t world = 0;
    {
        // The lock is held just to copy the number and is released before world_not_loaded() takes
        // it again. If another world begins in between, the copied number no longer matches and
        // the report is dropped.
        const std::lock_guard<std::mutex> lock(world_mutex_);
        world = world_.number;
    }
    world_not_loaded(world, why);
}

// Decides the exit code at the frame goal. A failed world gives kExitNoWorld, and one that
// arrived, or the absence of a world or an instance, gives success. A world still on its way is
// recorded as failed, with how far it got.
int HostBrowser::world_verdict() {
    uint64_t world = 0;
    {
        const std::lock_guard<std::mutex> lock(world_mutex_);
        if (world_.failed) return kExitNoWorld;
        // An instance the script destroyed shows nothing, and was meant to show nothing.
        if (world_.arrived || world_.number == 0 || !instance_created_) return kExitSuccess;
        world = world_.number;
    }
    std::string how_far = "nothing of it had come";
    for (const auto& job : streams_)
        if (job && job->world == world)
            how_far = std::to_string(job->offset) + " of its " + std::to_string(job->size) + " bytes had come";
    world_not_loaded(world, "the run ended before its world had arrived (" + how_far + ")");
    return kExitNoWorld;
}

// ---- The loop ----------------------------------------------------------------------------------

bool HostBrowser::offers(const void* entry, const char* name) {
    if (entry != nullptr) return true;
    // The insertion tells whether the name is new, so an entry missing at each turn is logged
    // once.
    if (missing_logged_.insert(name).second) log_.line(std::string("plug-in offers no ") + name);
    return false;
}

// Records the end and nothing else: the loops look at ended_, and teardown waits for finish(). The
// first code given is kept, so a signal that comes after the frame goal does not change the
// outcome.
void HostBrowser::end_run(int code) {
    if (ended_) return;
    ended_ = true;
    end_code_ = code;
}

// Called after each plug-in timer tick, because a world that fails to decode after its stream has
// ended is not reported through the browser's table. Once a failure is recorded the plug-in is not
// asked again.
void HostBrowser::check_load_aborted() {
    if (load_aborted_ == nullptr || !instance_created_) return;
    {
        const std::lock_guard<std::mutex> lock(world_mutex_);
        if (world_.failed) return;
    }
    if (!load_aborted_(&npp_)) return;
    std::string why = "the plug-in aborted the load";
    char reason[kLoadFaultTextBytes] = "";
    if (load_fault_ != nullptr && load_fault_(&npp_, reason, sizeof reason) > 0) why += ": " + printable(reason);
    current_world_not_loaded(why);
}

void HostBrowser::count_frame() {
    ++frames_;
    // Reaching the goal is not yet success: world_verdict() picks the code.
    if (options_.frames && frames_ >= *options_.frames) {
        log_.line("Reached frame " + std::to_string(frames_));
        end_run(world_verdict());
    }
}

void HostBrowser::set_windowless(bool windowless) {
    // The host's clock starts on the change to windowless alone. Hiding a window that is already
    // hidden leaves the count running.
    if (windowless && !windowless_) {
        windowless_since_ms_ = now_ms();
        host_frames_ = 0;
    }
    windowless_ = windowless;
}

void HostBrowser::dispatch_pending(bool& did_something) {
    if (app_ == nullptr) return;
    // The host arms no Xt timers of its own, so every timer dispatched here is the plug-in's.
    if (XtAppPending(app_) & XtIMTimer) {
        // Runs one timer and no more, so turn() can run script commands due at the new frame
        // before the next tick.
        XtAppProcessEvent(app_, XtIMTimer);
        ++ticks_;
        did_something = true;
        check_load_aborted();
        // A timer that still fires without a window is not counted as a frame, since the host's
        // own clock counts them then and the two would add up.
        if (!windowless_) count_frame();
        if (ended_) return;
    }
    // Without a window the plug-in does not tick: the script and --frames go on at the host's rate.
    if (windowless_ && (now_ms() - windowless_since_ms_) * kHostFramesPerSecond >= int64_t(host_frames_ + 1) * 1000) {
        // Frame times follow from the start of the windowless spell, so rounding does not add up:
        // the first is due at 34 ms (34 * 30 = 1020, while 33 * 30 = 990) and the 30th at 1000 ms.
        // After a stall the missed frames are made up one per turn.
        ++host_frames_;
        count_frame();
        did_something = true;
        if (ended_) return;
    }
    for (int i = 0; i < kEventsPerTurn && !ended_ && (XtAppPending(app_) & (XtIMXEvent | XtIMAlternateInput)); ++i) {
        XtAppProcessEvent(app_, XtIMXEvent | XtIMAlternateInput);
        did_something = true;
    }
}

// Makes one step of the run and answers false once it has ended. Commands come before streams and
// events, so one for frame 5 acts before the tick that makes frame 6.
bool HostBrowser::turn() {
    if (ended_) return false;
    if (g_stop_signal != 0) {
        log_.line("Stopped by signal " + std::to_string(int(g_stop_signal)));
        end_run(kExitSignalBase + int(g_stop_signal));
        return false;
    }
    bool did_something = false;
    // Commands run in the order of the script. A line waits for those before it, even if its own
    // frame number is smaller. Several due at the same frame run in one turn.
    while (next_command_ < options_.script.size() && options_.script[next_command_].frame <= frames_ && !ended_) {
        run_command(options_.script[next_command_++]);
        did_something = true;
    }
    if (ended_) return false;
    if (options_.stream_before_window && !window_handed_over_ && main_stream_over_) hand_over_window(true);

    // Streams queued during this turn (a request made inside a write) start at the next one.
    const size_t count = streams_.size();
    // Goes by index because a step can add to the list: a GetURL from inside a write queues a
    // stream, which may move the list's storage and would break an iterator.
    for (size_t i = 0; i < count && !ended_; ++i) {
        if (!streams_[i]) continue;
        if (!step_stream(*streams_[i])) {
            if (streams_[i]->main) main_stream_over_ = true;  // ended, refused or unreadable alike
            // Leaves a null in place so that the indexes of this pass stay right; the nulls are
            // removed after the loop.
            streams_[i].reset();
        }
        did_something = true;
    }
    streams_.erase(std::remove(streams_.begin(), streams_.end(), nullptr), streams_.end());
    if (ended_) return false;

    dispatch_pending(did_something);
    if (ended_) return false;
    // The timeout applies just when a frame goal is set. Without one the run goes on until a quit,
    // a closed window, a signal or the caller stops it.
    if (options_.frames && now_ms() - started_ms_ > int64_t(options_.timeout_ms)) {
        log_.error("frame " + std::to_string(*options_.frames) + " not reached within " +
                   std::to_string(options_.timeout_ms) + " ms (" + std::to_string(frames_) + " frames)");
        end_run(kExitFramesTimeout);
        return false;
    }
    if (!did_something && display_ != nullptr) {
        // Sleeps on the X connection for at most a millisecond, which keeps an idle run from
        // spinning. Timers of the plug-in do not wake the wait, so it has to stay short.
        pollfd p{ConnectionNumber(display_), POLLIN, 0};
        poll(&p, 1, kIdleWaitMs);
    }
    return true;
}

// Starts the browser if the caller has not. A failed start has already set ended_, so the loop
// stops at once and finish() cleans up and gives that start's code.
int HostBrowser::run() {
    if (!ended_ && app_ == nullptr) start();
    while (turn()) {
    }
    return finish(end_code_);
}

// ---- Script ------------------------------------------------------------------------------------

void HostBrowser::on_nothing(Widget, XtPointer, XEvent*, Boolean*) {}

// Moves the display's real pointer through XTEST, so that the server itself makes the events and
// applies motion hints. Events put together by send_input() skip that.
void HostBrowser::send_server_pointer(const ScriptCommand& c) {
    const Window w = XtWindow(widget_);
    int root_x = 0, root_y = 0;
    Window child = 0;
    // XTEST wants positions on the root window, while the script gives them within the plug-in's
    // window. They differ once a window manager has placed the window.
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), c.x, c.y, &root_x, &root_y, &child);
    const int screen = DefaultScreen(display_);
    // The pointer is where the event happens: a press or a release first moves it there.
    XTestFakeMotionEvent(display_, screen, root_x, root_y, CurrentTime);
    std::string what = "MotionNotify";
    if (c.verb != ScriptVerb::MovePointer) {
        const bool press = c.verb == ScriptVerb::PressButton;
        // Button masks follow one another bit by bit: button 1 gives 256 and button 3 gives 256 <<
        // 2 = 1024.
        const unsigned button_mask = Button1Mask << (c.button - 1);
        XTestFakeButtonEvent(display_, unsigned(c.button), press ? True : False, CurrentTime);
        held_buttons_ = press ? held_buttons_ | button_mask : held_buttons_ & ~button_mask;
        what = press ? "ButtonPress" : "ButtonRelease";
    }
    // Once the server has the input, its events are on their way to the plug-in.
    XSync(display_, False);
    log_.line("Server pointer " + what + " x=" + std::to_string(c.x) + " y=" + std::to_string(c.y));
}

void HostBrowser::release_server_buttons() {
    // With motion hints on, presses went to the server itself. In the other mode held_buttons_
    // describes made-up events, and there is nothing to undo on the display.
    if (!options_.motion_hints || display_ == nullptr) return;
    for (unsigned b = 1; b <= 5; ++b)
        if (held_buttons_ & (Button1Mask << (b - 1))) XTestFakeButtonEvent(display_, b, False, CurrentTime);
    held_buttons_ = 0;
    XSync(display_, False);
}

// Acts out one input line by building an event with the fields a server would fill and sending it
// to the plug-in's window. Pointer commands go to send_server_pointer() instead when motion hints
// are on; keys and exposes still come this way.
void HostBrowser::send_input(const ScriptCommand& c) {
    if (options_.motion_hints && (c.verb == ScriptVerb::PressButton || c.verb == ScriptVerb::ReleaseButton ||
                                  c.verb == ScriptVerb::MovePointer)) {
        send_server_pointer(c);
        return;
    }
    const Window w = XtWindow(widget_);
    XEvent ev{};
    long mask = 0;
    // The added 1 keeps the time from being 0, which X reads as CurrentTime and not as a moment.
    const Time time = Time(now_ms() - started_ms_ + 1);
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), c.x, c.y, &root_x, &root_y, &child);
    // Button, motion and key events are separate types that share these field names, so a generic
    // lambda fills the common part for them.
    const auto pointer = [&](auto& e, int type) {
        e.type = type;
        e.display = display_;
        e.window = w;
        e.root = DefaultRootWindow(display_);
        e.subwindow = 0;
        e.time = time;
        e.x = c.x;
        e.y = c.y;
        e.x_root = root_x;
        e.y_root = root_y;
        e.same_screen = True;
    };
    switch (c.verb) {
        case ScriptVerb::PressButton:
        case ScriptVerb::ReleaseButton: {
            const unsigned button_mask = Button1Mask << (c.button - 1);
            pointer(ev.xbutton, c.verb == ScriptVerb::PressButton ? ButtonPress : ButtonRelease);
            // As a server reports it: the state before the event, so a release still holds its button.
            ev.xbutton.state = held_buttons_;
            ev.xbutton.button = unsigned(c.button);
            if (c.verb == ScriptVerb::PressButton) {
                held_buttons_ |= button_mask;
                mask = ButtonPressMask;
            } else {
                held_buttons_ &= ~button_mask;
                mask = ButtonReleaseMask;
            }
            break;
        }
        case ScriptVerb::MovePointer: {
            pointer(ev.xmotion, MotionNotify);
            // Motion takes its buttons from the script line itself, not from the presses sent
            // before it.
            ev.xmotion.state = c.buttons;
            ev.xmotion.is_hint = NotifyNormal;
            // Only clients that asked for plain motion see motion with no button held.
            mask = PointerMotionMask;
            // The mask names the clients that would get such an event: those asking for motion
            // with a button held, or with a certain one. Button 2 held adds ButtonMotionMask and
            // Button2MotionMask.
            if (c.buttons != 0) mask |= ButtonMotionMask;
            for (int b = 0; b < 5; ++b)
                if (c.buttons & (Button1Mask << b)) mask |= Button1MotionMask << b;
            break;
        }
        case ScriptVerb::PressKey:
        case ScriptVerb::ReleaseKey: {
            const KeyCode code = XKeysymToKeycode(display_, KeySym(c.keysym));
            // Keycode 0 means the display's keyboard has no key for this symbol. The line is
            // logged and skipped, and the run's exit code does not change.
            if (code == 0) {
                log_.line("script line " + std::to_string(c.line) + ": the key is not on the keyboard");
                return;
            }
            pointer(ev.xkey, c.verb == ScriptVerb::PressKey ? KeyPress : KeyRelease);
            ev.xkey.x = ev.xkey.y = ev.xkey.x_root = ev.xkey.y_root = 0;
            // A keycode names the physical key, so whether it gives a capital is told by the shift
            // bit here. No separate shift key event is sent.
            ev.xkey.state = (c.shift ? ShiftMask : 0) | held_buttons_;
            ev.xkey.keycode = code;
            mask = c.verb == ScriptVerb::PressKey ? KeyPressMask : KeyReleaseMask;
            break;
        }
        default: {  // Expose of the whole window
            Dimension width = 0, height = 0;
            XtVaGetValues(widget_, XtNwidth, &width, XtNheight, &height, nullptr);
            ev.xexpose.type = Expose;
            ev.xexpose.display = display_;
            ev.xexpose.window = w;
            ev.xexpose.width = width;
            ev.xexpose.height = height;
            // Zero says that no further expose follows, which handlers that repaint at the end of
            // a series wait for.
            ev.xexpose.count = 0;
            mask = ExposureMask;
            break;
        }
    }
    // The event goes to clients that selected one of the events in the mask on this window, and
    // propagation is off. If none did, it is dropped by the server, though the log line below
    // still appears.
    XSendEvent(display_, w, False, mask, &ev);
    XFlush(display_);
    log_.line("Sent " + mask_name(ev.type) + " mask=" + hex(static_cast<unsigned long>(mask)));
}

void HostBrowser::run_command(const ScriptCommand& c) {
    // Quit and screenshots are handled ahead of the instance test: a script must be able to quit
    // after a destroy, and a screenshot reports the lack of a window itself.
    if (c.verb == ScriptVerb::Quit) {
        log_.line("Quit at frame " + std::to_string(frames_));
        end_run(kExitSuccess);
        return;
    }
    if (c.verb == ScriptVerb::Shot) {
        screenshot(c.text);
        return;
    }
    if (!instance_created_ || widget_ == nullptr) {
        script_failed(c, kExitNoInstance, "no instance: it was destroyed");
        return;
    }
    switch (c.verb) {
        case ScriptVerb::PressButton:
        case ScriptVerb::ReleaseButton:
        case ScriptVerb::MovePointer:
        case ScriptVerb::PressKey:
        case ScriptVerb::ReleaseKey:
        case ScriptVerb::ExposeWindow:
            send_input(c);
            break;
        case ScriptVerb::Resize:
            XtVaSetValues(shell_, XtNwidth, XtArgVal(c.x), XtNheight, XtArgVal(c.y), nullptr);
            XtVaSetValues(widget_, XtNwidth, XtArgVal(c.x), XtNheight, XtArgVal(c.y), nullptr);
            // The server has the new size before hand_over_window() describes the window to the
            // plug-in.
            XSync(display_, False);
            // A resize hands the window over in full, so it also brings back one that was hidden
            // or taken away.
            hand_over_window(true);
            break;
        case ScriptVerb::Hide:
            hand_over_window(false);
            break;
        case ScriptVerb::Show:
            hand_over_window(true);
            break;
        case ScriptVerb::UnsetWindow:
            take_window_away(false);
            break;
        case ScriptVerb::UnsetWsInfo:
            take_window_away(true);
            break;
        case ScriptVerb::Stream: {
            std::string why;
            const std::string path = resolve_url(c.text, &why);
            if (path.empty()) {
                script_failed(c, kExitStreamUnserved, printable(c.text.c_str()) + ": " + why);
            } else {
                log_.line("Stream " + printable(c.text.c_str()));
                // The job keeps a pointer to this command for later error messages, so the script
                // must stay unchanged while the run lasts.
                queue_stream(c.text, path, false, &c);
            }
            break;
        }
        case ScriptVerb::Destroy:
            destroy_instance();
            break;
        case ScriptVerb::PrintFull:
        case ScriptVerb::PrintEmbed: {
            if (!offers(reinterpret_cast<const void*>(plugin_.print), "print")) break;
            NPPrint print{};
            print.mode = c.verb == ScriptVerb::PrintFull ? NPMode_FullPage : NPMode_Embedded;
            // Embedded printing carries the window record as last filled, and the platform data
            // stays null. For a full page the plug-in answers in pluginPrinted instead.
            if (print.mode == NPMode_Embedded) print.print.embedPrint.window = np_window_;
            plugin_.print(&npp_, &print);
            log_.line("print mode=" + std::to_string(print.mode) +
                      (print.mode == NPMode_FullPage
                           ? " -> pluginPrinted=" + std::to_string(int(print.print.fullPrint.pluginPrinted))
                           : std::string()));
            break;
        }
        default:
            break;
    }
}

// Writes the plug-in's window to a PNG file. A failure does not stop the run; it is kept for the
// exit code unless an earlier script failure already holds that place.
bool HostBrowser::screenshot(const std::string& path) {
    std::string error;
    if (display_ == nullptr || widget_ == nullptr) {
        error = "no window";
    } else if (write_window_png(display_, XtWindow(widget_), path, error)) {
        log_.notice("Screenshot " + path);
        return true;
    }
    log_.error("screenshot " + path + " failed: " + error);
    if (script_failure_ == kExitSuccess) script_failure_ = kExitScreenshot;
    return false;
}

// Logs the line and lets the script go on. The first failure gives the code, and finish() uses it
// only if the run would otherwise end in success.
void HostBrowser::script_failed(const ScriptCommand& c, int code, const std::string& why) {
    log_.error("script line " + std::to_string(c.line) + ": " + c.word + ": " + why);
    if (script_failure_ == kExitSuccess) script_failure_ = code;
}

// ---- End ---------------------------------------------------------------------------------------

void HostBrowser::destroy_instance() {
    if (!instance_created_) return;
    // Streams still open end as a browser ends them when the page goes; queued ones never start.
    for (auto& job : streams_)
        if (job && job->begun) end_stream(*job, NPReason_UserBreak);
    streams_.clear();
    // Cleared before the plug-in's destroy, so a GetURL made from inside it is refused and cannot
    // queue a stream for an instance that is going.
    instance_created_ = false;
    if (offers(reinterpret_cast<const void*>(plugin_.destroy), "destroy")) {
        const NPError e = plugin_.destroy(&npp_, nullptr);
        log_.line("destroy -> " + std::to_string(e));
    }
    npp_.pdata = nullptr;
    // The script and the frame goal can outlive the instance, so frames are now counted by the
    // host's clock.
    set_windowless(true);
    release_java_peer();
    if (shell_ != nullptr) {
        XtDestroyWidget(shell_);
        XSync(display_, False);
    }
    // Null from here on: window() answers 0, and a screenshot fails with its own message instead
    // of using a destroyed widget.
    shell_ = widget_ = nullptr;
}

int HostBrowser::finish(int code) {
    // finish() can be reached from run(), the destructor and a failed Java start. The first call
    // does the work, and later ones answer its code.
    if (finished_) return end_code_;
    finished_ = true;
    end_run(code);
    // The code passed in counts only if nothing had ended the run before; otherwise the earlier
    // one is read back here.
    code = end_code_;
    // Taken first, while the window is still there, and left out if start() failed.
    if (!options_.screenshot.empty() && started_) screenshot(options_.screenshot);
    destroy_instance();
    if (shell_ != nullptr) XtDestroyWidget(shell_);  // a widget made for an instance that was refused
    shell_ = widget_ = nullptr;
    // Follows the end of the instance, and happens just for a plug-in whose NP_Initialize
    // succeeded.
    if (initialised_) {
        const NPError e = np_shutdown_();
        log_.line("NP_Shutdown -> " + std::to_string(e));
        initialised_ = false;
    }
    // A button the script left pressed would stay pressed on a shared display.
    release_server_buttons();
    if (app_ != nullptr) {
        XtDestroyApplicationContext(app_);  // closes the display
        app_ = nullptr;
        display_ = nullptr;
        XSetErrorHandler(previous_error_handler_);
        XSetIOErrorHandler(previous_io_error_handler_);
    }
    // Natives bound into the plug-in would point into unmapped code: with Java it stays.
    if (library_ != nullptr && !java_started_) {
        dlclose(library_);
        library_ = nullptr;
    }
    // The server goes after the display has been closed. The other way round the connection would
    // break and the I/O error handler would end the process.
    if (server_.running()) {
        const pid_t pid = server_.pid();
        server_.stop();
        log_.line("Xvfb stopped pid=" + std::to_string(pid));
    }
    // Cleared only if they still point to this browser, so that finishing an older one leaves a
    // newer running one in place.
    if (g_current == this) {
        g_current = nullptr;
        g_current_log = nullptr;
    }
    if (java_started_) tvx::jvm::set_log_sink(nullptr, nullptr);
    // A script failure replaces success and nothing else: a run without a world keeps that code
    // even if a screenshot failed too.
    if (code == kExitSuccess) code = script_failure_;
    end_code_ = code;
    log_.line("Exit " + std::to_string(code));
    return code;
}

// ---- Java ----------------------------------------------------------------------------------

int HostBrowser::start_java() {
    // The class loaders read the code base only when a class is asked for, and would then tell
    // a wrong one as a class not found, run after run: it is checked before anything starts.
    const std::string& codebase = options_.java_codebase;
    // Walks the entries between colons. "a::b" gives "a", an empty entry and "b". After the last
    // entry, end is the size, so start passes it and the loop stops; an empty code base is not
    // checked at all.
    for (size_t start = 0; start <= codebase.size() && !codebase.empty();) {
        size_t end = codebase.find(':', start);
        if (end == std::string::npos) end = codebase.size();
        const std::string dir = codebase.substr(start, end - start);
        struct stat st{};
        std::string why;
        if (dir.empty()) {
            // An empty entry names nothing: the loaders skip it.
        } else if (stat(dir.c_str(), &st) != 0) {
            why = std::strerror(errno);
        } else if (!S_ISDIR(st.st_mode)) {
            why = "not a directory";
        } else if (access(dir.c_str(), R_OK | X_OK) != 0) {
            why = std::strerror(errno);
        }
        if (!why.empty()) {
            log_.error("option --java-codebase: \"" + dir + "\": " + why);
            return kExitJava;
        }
        start = end + 1;
    }
    tvx::jvm::RuntimeSettings settings;
    settings.class_path = options_.java_classpath;
    settings.codebase = options_.java_codebase;
    settings.start_exit = on_java_start_exit;
    settings.start_exit_context = this;
    std::string error;
    const tvx::jvm::StartResult started = tvx::jvm::start_runtime(settings, error);
    // A runtime this process started before (a test's) serves as it is.
    if (started != tvx::jvm::StartResult::kStarted && started != tvx::jvm::StartResult::kAlreadyStarted) {
        log_.error("Java: " + error);
        return kExitJava;
    }
    // Also tells finish() to leave the plug-in library mapped.
    java_started_ = true;
    // The page attribute's name matches in either case. Given without a value it stays empty,
    // which on_java_line() takes as no signal to watch for.
    for (const Attribute& a : options_.attributes)
        if (strcasecmp(a.name.c_str(), "ONLOADABORTED") == 0) onloadaborted_ = a.value.value_or("");
    tvx::jvm::set_log_sink(on_java_line, this);
    log_.line("Java runtime started");
    return kExitSuccess;
}

// Called from within the start of the runtime if that would end the process. It finishes the run
// so that the log is complete and a display server would be stopped.
void HostBrowser::on_java_start_exit(void* self, const std::string& why) {
    auto* host = static_cast<HostBrowser*>(self);
    host->log_.error("Java: the Java runtime could not start: " + why);
    const int code = host->finish(kExitJava);
    // _exit() does not write out stdio buffers, so the log's last lines could be lost without
    // this.
    std::fflush(nullptr);
    // The runtime is half made: no destructor of this process may run into it.
    _exit(code);
}

// Takes the lines that Java prints. Those beginning with "Script " are logged as notices, and the
// text after that word is compared whole with the page's ONLOADABORTED value: if the value is
// "failed()", the line "Script failed()" marks the current world as not loaded.
void HostBrowser::on_java_line(void* self, const char* line) {
    auto* host = static_cast<HostBrowser*>(self);
    constexpr std::string_view kScript = "Script ";
    const std::string_view text = line;
    if (text.substr(0, kScript.size()) != kScript) {
        host->log_.line(line);
        return;
    }
    host->log_.notice(line);
    if (!host->onloadaborted_.empty() && text.substr(kScript.size()) == host->onloadaborted_)
        host->current_world_not_loaded("the plug-in signalled the load aborted (ONLOADABORTED)");
}

// Makes the peer object when the plug-in first asks and answers the same reference afterwards.
// Failure gives 0 and leaves nothing stored, so the next request tries again.
jref HostBrowser::java_peer() {
    if (java_peer_ != 0) return java_peer_;
    JNIEnv* env = tvx::jvm::jni_env();
    if (env == nullptr) return 0;
    jclass cls = env->FindClass(options_.java_peer_class.c_str());
    // Skipped if the class was not found, since an exception is then pending and JNI allows few
    // calls until it has been dealt with.
    jmethodID make = cls != nullptr ? env->GetMethodID(cls, "<init>", "(I)V") : nullptr;
    const jint handle = java_handle_ != nullptr ? jint(java_handle_(&npp_)) : 0;
    jobject peer = make != nullptr ? env->NewObject(cls, make, handle) : nullptr;
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        peer = nullptr;
    }
    // A local reference ends with the native call or frame it belongs to, while the peer is kept
    // across calls, so a global one is stored and the local ones are dropped.
    if (peer != nullptr) java_peer_ = tvx::jvm::make_global(env, peer);
    if (peer != nullptr) env->DeleteLocalRef(peer);
    if (cls != nullptr) env->DeleteLocalRef(cls);
    log_.line("JavaPeer handle=" + std::to_string(handle) + (java_peer_ != 0 ? "" : " failed"));
    return java_peer_;
}

// Gives the global reference back so the runtime may collect the peer. The field is zeroed even
// without an environment, so a second call does nothing.
void HostBrowser::release_java_peer() {
    if (java_peer_ == 0) return;
    if (JRIEnv* env = tvx::jvm::jri_env()) env->functions->DisposeGlobalRef(env, java_peer_);
    java_peer_ = 0;
}

}  // namespace tvx::host
