// The browser-interface layer of the instance: the embed parameters of the page (read once, when
// the instance is made), the version-1 settings they give, and the page's four scripts.
#pragma once

#include "plugin/browser/PluginInstance.h"

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// The browser's records, kept by pointer only (their header brings in Xlib).
struct NPP_t;
struct NPWindow;
struct NPStream;
struct NPPrint;
class CNSBrowser;

// Stream modes of the instance; a sub-world stream loads in mode 5.
enum NSStreamMode : int32_t {
    NSStreamNone = 0,
    NSStreamMain = 1,          // the page's world stream has begun
    NSStreamReplaceWorld = 2,  // a world requested to replace the current one
    NSStreamReplacing = 3,     // a replacing world's stream has begun on a fresh player
    NSStreamSubWorldRequested = 4,
    NSStreamSubWorld = 5,
};

// The embed parameters with their defaults. Texts are owned.
struct NSEmbedParams {
    uint32_t rversion = 0;
    uint32_t color = 0;
    bool colorgiven = false;
    float axis[3] = {0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    float resize = 1.0f;
    tvx::Text link;
    tvx::Text target;
    float initrot[3] = {0.0f, 0.0f, 0.0f};
    uint32_t pbcolor = 0xFFFFFF;
    bool pbcolorgiven = false;
    bool disablepb = false;
    int32_t antialiasing = 1;
    double antialiasingdelay = 500.0;
    bool disablehw = false;
    bool frameskip = true;
    bool viewfinished = false;
    tvx::Text onloadaborted;
    tvx::Text onsceneloaded;
    tvx::Text onloadfinished;
    tvx::Text onsendmessage;
};

class CNSPluginInstance : public TvxPPluginInstance {
public:
    CNSPluginInstance(NPP_t* instance, uint16_t mode, const char* temppath, const char* javapath, const char* osname,
                      const char* browsername, const char* shortversion);

    // Reads the count pairs. No arrays or a count of 0 or less read nothing; a pair without a
    // name is skipped; a value that is missing or does not convert leaves the default.
    virtual void ReadParams(int16_t count, const char* const* names, const char* const* values);
    // One parameter by its upper-case name; true when the name is known, whatever the value.
    virtual bool ReadParam(const char* uppername, const char* value);

    void ParseV1Settings() override;
    void SceneLoaded() override;
    void LoadFinished() override;
    void LoadAborted() override;
    // Keeps the message for Java, then runs the message script (the script text, not the message).
    void SendMessageToHost(const char* text) override;
    bool LoadingSubWorld() override { return streammode_ == NSStreamSubWorld; }

    const NSEmbedParams& GetParams() const { return params_; }
    NPP_t* GetNPP() const { return npp_; }
    // The handle by which the instance's Java code names it; 0 for none (before it is issued,
    // after it is withdrawn, or none left to issue).
    uint32_t GetJavaHandle() const { return javahandle_; }
    void SetJavaHandle(uint32_t handle) { javahandle_ = handle; }
    int32_t GetStreamMode() const { return streammode_; }

    // ---- world streams and browser requests ----
    // The player of the browser-interface layer; none for an instance whose player is another.
    virtual CNSBrowser* GetNSBrowser() { return nullptr; }
    // Keeps the window and hands it to the player; always 0.
    virtual int16_t SetNPWindow(NPWindow* window);
    // The browser took its window away: neither the instance nor its player keeps the window the
    // browser may free, and nothing draws until a window is handed over again. The player's
    // native window record stays, so that the same window given back resumes as it was.
    void ForgetNPWindow();
    // Decides from the stream mode whether the stream is a main world (a replacing one gets a
    // fresh player) or a sub-world; the stream type is always normal. Answers 0.
    virtual int16_t NewStream(const char* type, NPStream* stream, bool seekable, uint16_t* stype);
    virtual int32_t WriteReady(NPStream* stream);
    // The length when the bytes are taken, -1 when refused; the offset is not used.
    virtual int32_t Write(NPStream* stream, int32_t offset, int32_t length, void* buffer);
    // Reason 0 ends the stream, any other aborts it. Answers 0.
    virtual int16_t DestroyStream(NPStream* stream, int16_t reason);
    // The instance ignores notifications.
    virtual void URLNotify(const char* /*url*/, int16_t /*reason*/, void* /*data*/) {}
    // Full-page printing is left to the browser; embedded printing does nothing.
    virtual void Print(NPPrint* print);
    // The page's settings for a world stream that begins.
    virtual void ParseSettings();
    // The requests that come back as streams: false (mode unchanged) when the URL is refused or
    // the browser cannot be asked.
    void OpenTarvex(const char* url) override;
    bool OpenSubWorld(const char* url) override;
    void OpenLink(const char* url, const char* target) override;
    void OpenFullScreen(const char* url) override;
    void GetUpgrade() override;
    void SetStatusText(const char* text) override;
    NPWindow* GetNPWindow() const { return npwindow_; }

    // ---- browser requests from other threads ----
    // The browser's services are its own thread's alone, and the instance is made on that thread.
    // A request made on any other thread (a world step that Java code runs) is checked at once,
    // then kept, copied, for the tick; kMaxDeferredBrowserRequests bounds what waits, and a request
    // beyond it, or one that memory running short cannot keep, is dropped (a sub-world request then
    // answers false).
    bool OnViewerThread() const { return std::this_thread::get_id() == viewerthread_; }
    // The tick's step, on the viewer's thread: the waiting requests are made, in the order asked.
    // Requests made while it serves wait for the next tick.
    void ServeBrowserRequests();
    // The requests waiting for the tick.
    size_t WaitingBrowserRequests() const;
    // Drops the waiting requests; `close` also refuses every later one (an instance that no tick
    // will reach again).
    void DropBrowserRequests(bool close);

protected:
    // Runs one of the page's scripts through the player's Java engine. A script that fails with
    // a program exception is shown, never passed up into the signal that ran it.
    void RunScript(const char* script);

    NPP_t* npp_;
    uint32_t javahandle_ = 0;
    NPWindow* npwindow_ = nullptr;
    int32_t streammode_ = NSStreamNone;
    NSEmbedParams params_;

private:
    enum class RequestKind : uint8_t { ReplaceWorld, SubWorld, Link, StatusText };
    struct BrowserRequest {
        RequestKind kind;
        tvx::Text text;    // the URL, or the status text
        tvx::Text target;  // none for none
    };
    // Keeps a request made off the viewer's thread; false when it is dropped.
    bool defer(RequestKind kind, const char* text, const char* target);
    // Makes a request on the viewer's thread; answers whether the browser took it.
    bool make_request(RequestKind kind, const char* text, const char* target);
    // Makes the request at once on the viewer's thread, else keeps it for the tick; answers as
    // make_request or defer does.
    bool ask(RequestKind kind, const char* text, const char* target);

    const std::thread::id viewerthread_ = std::this_thread::get_id();
    mutable std::mutex requestlock_;
    // Guarded by the lock.
    std::vector<BrowserRequest> requests_;
    bool requestsclosed_ = false;
    // The viewer's thread's own: the requests being served, and whether it is serving them.
    std::vector<BrowserRequest> serving_;
    bool inserve_ = false;
};
