// The host browser: plays a browser's part for one embedded plug-in instance. It loads the plug-in
// shared object, creates the instance with an embed tag's attributes, hands it a real X window,
// streams a world into it from its event loop, runs its Xt timers and events, answers its
// requests, and plays a script of input. Every call into the plug-in is made on the calling thread.
// One host runs at a time in a process: the browser services that carry no instance, and the X
// error handlers, find it through a process-wide pointer.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <X11/Intrinsic.h>

#include "platform/JavaNatives.h"
#include "platform/PluginApi.h"
#include "platform/host/HostLog.h"
#include "platform/host/HostOptions.h"
#include "platform/host/PrivateXServer.h"

namespace tvx::host {

// Exit codes of a run.
enum ExitCode : int {
    kExitSuccess = 0,
    kExitUsage = 1,
    kExitPlugin = 2,
    kExitNoDisplay = 3,
    kExitFramesTimeout = 4,
    kExitJava = 5,  // --java=jvm and the Java runtime cannot start
    // --frames reached, but the world the run meant to show last failed to load or had not arrived
    kExitNoWorld = 6,
    // A script command that could not be carried out; the run goes on, and ends with the code of
    // the first such failure unless it ends with one of its own.
    kExitStreamUnserved = 7,  // `stream` of a URL nothing answers (unmapped, or its file unreadable)
    kExitNoInstance = 8,      // a command for the instance after `destroy`
    kExitScreenshot = 9,      // `shot` or --screenshot could not write its picture
    // Stopped by a signal: 128 and its number, as a shell reports a process the signal ended.
    kExitSignalBase = 128,
};

// The size of the browser table the host hands the plug-in, as browsers of today hand it.
constexpr size_t kBrowserTableBytes = 448;
constexpr size_t kLaterBrowserEntries = (kBrowserTableBytes - sizeof(NPNetscapeFuncs)) / sizeof(void (*)());

class HostBrowser {
public:
    HostBrowser(HostOptions options, HostLog& log);
    // Ends the run in order if it has not ended yet.
    ~HostBrowser();
    HostBrowser(const HostBrowser&) = delete;
    HostBrowser& operator=(const HostBrowser&) = delete;

    // Loads the plug-in, opens the display, initialises the plug-in and creates the instance with
    // its window. Answers kExitSuccess, or the exit code of what failed (the run is then over
    // except for finish()).
    int start();
    // One turn of the event loop: script commands that are due, one step of every stream, then
    // what Xt has pending. Answers false once the run has ended.
    bool turn();
    // Turns until the run ends, then ends it in order; answers the exit code.
    int run();
    // Ends the run in order: screenshot, open streams ended, the instance destroyed before its
    // widget, NP_Shutdown, the display closed, the plug-in unloaded, the private server stopped.
    // Answers `code`; a run that would end with success ends with the code of the first script
    // command or screenshot that failed. Idempotent.
    int finish(int code);

    // Makes SIGINT and SIGTERM end the run in order at the next turn.
    static void stop_on_signals();

    // Plays one script command now.
    void run_command(const ScriptCommand& command);

    // For tests that link the plug-in's code: the host calls these entry points instead of
    // loading a shared object. Call before start().
    struct LinkedPlugin {
        NP_InitializeFunc initialize = nullptr;
        NP_ShutdownFunc shutdown = nullptr;
        NP_GetValueFunc get_value = nullptr;
        NP_GetMIMEDescriptionFunc get_mime_description = nullptr;
        // The stub of a Java native by its exported name (the engine's own table); null leaves
        // every native unbound.
        using FindStub = tvx::platform::natives::NativeStub (*)(const char* name);
        FindStub find_stub = nullptr;
        // The instances' Java handles; null makes every peer with handle 0.
        Tvx_InstanceJavaHandleFunc java_handle = nullptr;
        // Whether an instance's load was aborted; null leaves the host blind to a world that fails
        // to decode after its stream ended.
        Tvx_InstanceLoadAbortedFunc load_aborted = nullptr;
        // Why an instance's load failed; null leaves the host's line without the reason.
        Tvx_InstanceLoadFaultFunc load_fault = nullptr;
    };
    void use_linked_plugin(const LinkedPlugin& entries);
    // The instance handle the host created the instance with.
    NPP instance() { return &npp_; }
    // The Core widget whose window the instance draws into; none before start() or after the end.
    Widget widget() const { return widget_; }

    // The named entries of the browser's table, which the plug-in is handed kBrowserTableBytes of.
    const NPNetscapeFuncs& browser_funcs() const { return browser_.funcs; }
    const NPPluginFuncs& plugin_funcs() const { return plugin_; }
    Display* display() const { return display_; }
    // The window handed to the instance: the Core widget's window.
    Window window() const;
    // The plug-in's timer ticks dispatched so far.
    uint64_t ticks() const { return ticks_; }
    // The frames of the run so far, which the script and --frames count: the plug-in's timer
    // ticks while it has the window, and the host's own frames while it has none (the plug-in
    // then arms no timer).
    uint64_t frames() const { return frames_; }
    bool has_instance() const { return instance_created_; }
    pid_t server_pid() const { return server_.pid(); }
    bool ended() const { return ended_; }

private:
    struct StreamJob;
    static HostBrowser* from(NPP instance);
    static NPError on_geturl(NPP instance, const char* url, const char* target);
    static void on_status(NPP instance, const char* message);
    static JRIEnv* on_get_java_env();
    static jref on_get_java_peer(NPP instance);
    static uint32_t on_memflush(uint32_t size);
    // The entries a plug-in of this viewer never calls: each is logged and answers an error.
    static NPError on_posturl(NPP, const char*, const char*, uint32_t, const char*, NPBool);
    static NPError on_requestread(NPStream*, NPByteRange*);
    static NPError on_newstream(NPP, NPMIMEType, const char*, NPStream**);
    static int32_t on_write(NPP, NPStream*, int32_t, void*);
    static NPError on_destroystream(NPP, NPStream*, NPReason);
    static const char* on_uagent(NPP);
    static void* on_memalloc(uint32_t);
    static void on_memfree(void*);
    static void on_reloadplugins(NPBool);
    static NPError on_geturlnotify(NPP, const char*, const char*, void*);
    static NPError on_posturlnotify(NPP, const char*, const char*, uint32_t, const char*, NPBool, void*);
    static NPError on_getvalue(NPP, int32_t, void*);
    static int on_x_error(Display* display, XErrorEvent* event);
    static int on_x_io_error(Display* display);
    static void on_client_message(Widget, XtPointer self, XEvent* event, Boolean*);

    int load_plugin();
    int open_display();
    int create_instance();
    void make_widget(int width, int height);
    void hand_over_window(bool with_window);
    // Takes the window away as a browser does when the page's element goes: a null NPWindow, or
    // (keep_window_record) the window as it was with no platform data (ws_info).
    void take_window_away(bool keep_window_record);
    // The NPWindow of the widget's window (or of none) with its platform data.
    void fill_window(bool with_window);
    // Queues a stream of `url` from `path`; it starts at the next turn.
    // `command` names the script line that asked for it (null for the world's and the plug-in's).
    void queue_stream(const std::string& url, const std::string& path, bool main,
                      const ScriptCommand* command = nullptr);
    // The file that answers a URL: a --map entry or a readable local file: URL; empty if none,
    // with the reason in `why` when it is given.
    std::string resolve_url(const std::string& url, std::string* why = nullptr) const;
    // Advances a stream by one step; answers false when it is over.
    bool step_stream(StreamJob& job);
    // Ends a stream. `why` names a failure; a world's stream's is that world's failure.
    void end_stream(StreamJob& job, NPReason reason, const char* why = nullptr);
    // Makes the world of a stream that begins the one the run means to show now.
    void begin_world(StreamJob& job);
    // Tells the user, once a world, that the load of the world `world` (a number from
    // begin_world) failed and what the host saw of it; nothing for a world that a later one has
    // replaced already.
    void world_not_loaded(uint64_t world, const std::string& why);
    // The same for the world the run means to show now.
    void current_world_not_loaded(const std::string& why);
    // Reports, once, a load the plug-in aborted by itself (a world that failed to decode).
    void check_load_aborted();
    // Whether the world the run means to show has been shown: at the end of a run, a world whose
    // stream had not yet ended whole is said to be missing too. Answers the run's exit code.
    int world_verdict();
    // Counts one frame; ends the run when it is the last --frames asks for.
    void count_frame();
    void set_windowless(bool windowless);
    void destroy_instance();
    // A script command that failed: one line on standard error, and the run's exit code unless an
    // earlier command failed first.
    void script_failed(const ScriptCommand& command, int code, const std::string& why);
    void send_input(const ScriptCommand& command);
    // --motion-hints: a press, move or release made with the server's own pointer.
    void send_server_pointer(const ScriptCommand& command);
    // --motion-hints: lets go of the buttons the script left pressed on the server.
    void release_server_buttons();
    static void on_nothing(Widget, XtPointer, XEvent*, Boolean*);
    bool screenshot(const std::string& path);
    void end_run(int code);
    // Whether the plug-in offers an entry; logs "plug-in offers no <name>" the first time not.
    bool offers(const void* entry, const char* name);
    void dispatch_pending(bool& did_something);

    HostOptions options_;
    HostLog& log_;
    PrivateXServer server_;
    void* library_ = nullptr;
    NP_InitializeFunc np_initialize_ = nullptr;
    NP_ShutdownFunc np_shutdown_ = nullptr;
    NP_GetValueFunc np_get_value_ = nullptr;
    NP_GetMIMEDescriptionFunc np_get_mime_description_ = nullptr;
    bool linked_ = false;
    bool java_env_logged_ = false;
    bool initialised_ = false;
    // The browser's table as browsers of today pass it: the named entries, then those appended
    // later, which this host does not serve.
    struct BrowserTable {
        NPNetscapeFuncs funcs;
        void (*later[kLaterBrowserEntries])();
    };
    BrowserTable browser_{};
    NPPluginFuncs plugin_{};
    Tvx_InstanceJavaHandleFunc java_handle_ = nullptr;
    Tvx_InstanceLoadAbortedFunc load_aborted_ = nullptr;
    Tvx_InstanceLoadFaultFunc load_fault_ = nullptr;

    XtAppContext app_ = nullptr;
    Display* display_ = nullptr;
    XErrorHandler previous_error_handler_ = nullptr;
    XIOErrorHandler previous_io_error_handler_ = nullptr;
    Widget shell_ = nullptr;
    Widget widget_ = nullptr;

    NPP_t npp_{};
    bool instance_created_ = false;
    NPWindow np_window_{};
    NPXWindowInfo window_info_{};
    bool window_handed_over_ = false;
    std::vector<std::string> arg_storage_;  // names then values, kept for the instance's life
    std::vector<char*> argn_, argv_;

    std::deque<std::unique_ptr<StreamJob>> streams_;
    bool main_stream_queued_ = false;
    bool main_stream_over_ = false;

    // The world the run means to show now: the page's, then that of each script `stream` once its
    // stream begins. A run's exit code is that of the last one. Guarded by world_mutex_: the
    // page's load-aborted script, which a Java thread may run, fails it too.
    struct ShownWorld {
        uint64_t number = 0;   // 0: none begun yet
        std::string url;
        bool arrived = false;  // its stream ended whole
        bool failed = false;   // its failure has been told
    };
    std::mutex world_mutex_;
    ShownWorld world_;
    uint64_t worlds_begun_ = 0;

    size_t next_command_ = 0;
    unsigned held_buttons_ = 0;
    uint64_t ticks_ = 0;
    uint64_t frames_ = 0;
    // The plug-in has no window to tick in (hidden or destroyed): the host counts frames itself.
    bool windowless_ = false;
    int64_t windowless_since_ms_ = 0;
    uint64_t host_frames_ = 0;  // counted since windowless_since_ms_
    int64_t started_ms_ = 0;
    std::set<std::string> missing_logged_;
    int script_failure_ = kExitSuccess;  // the code of the first script command that failed
    bool started_ = false;  // start() succeeded: there is a run to screenshot
    bool ended_ = false;
    int end_code_ = kExitSuccess;
    bool finished_ = false;

    // ---- Java ----
public:
    // Whether this run started Java: the process then must not unload the plug-in, and ends
    // with _exit once the run is over.
    bool java_started() const { return java_started_; }

private:
    // Starts the process's Java runtime for --java=jvm; kExitJava, with its line, when it cannot
    // start or the page's code base is no directory to read.
    int start_java();
    // The runtime ends the process while it starts: the run ends with kExitJava and its line.
    [[noreturn]] static void on_java_start_exit(void* self, const std::string& why);
    // Binds the natives of the peer and the class loader to the plug-in's stubs.
    void bind_java_natives();
    // The instance's peer, made on first use; 0 without Java.
    jref java_peer();
    void release_java_peer();
    // A line of the host's Java classes: a page script's call is shown to the user, and the
    // page's load-aborted script is the world's failure.
    static void on_java_line(void* self, const char* line);
    std::string onloadaborted_;  // the page's ONLOADABORTED script; empty for none

    bool java_started_ = false;
    jref java_peer_ = 0;
    LinkedPlugin::FindStub find_stub_ = nullptr;
};

}  // namespace tvx::host
