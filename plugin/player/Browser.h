// The player of one instance: it owns the world, the cursor bag and the Java engine, decides
// frame by frame what the world may do while it loads, starts its Java code, runs and fails, and
// forwards the world's requests to the instance with absolute URLs.
#pragma once

#include "fileformat/Text.h"
#include "plugin/player/RvxBrowser.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CJavaEngine;
class SWimportzoactionnode;
class CJavaMachine;
class TvxPLoader;
class TvxPPluginInstance;
struct Tvx_XWindow;

// Pending state bits of the player.
enum RvxState : uint32_t {
    RvxStateNone = 0,
    RvxStateSceneLoaded = 0x2,
    RvxStateReadyToRun = 0x4,
    RvxStateLoadAborted = 0x100,
    RvxStateShutDown = 0x200,
    RvxStateLoadFinished = 0x800,
};

// What the frame loop does with one pass.
enum RvxStep : int32_t {
    RvxStepNothing = 0,       // no transition: draw, and end the tick's loop
    RvxStepLoadFinished = 1,  // draw and go on
    RvxStepJavaPending = 2,
    RvxStepStarting = 3,
    RvxStepStarted = 4,
    RvxStepAborted = 8,       // step the world without drawing
    RvxStepShutDown = 9,      // stop the loop at once
};

class TvxPBrowser : public CRvxBrowser {
public:
    // Takes the cursor bag and the world, and an engine from the Java machine (none without one).
    TvxPBrowser(TvxPPluginInstance* instance, std::unique_ptr<CRvxCursorBag> cursorbag,
                std::unique_ptr<TvxPWorld> world);
    // The engine goes through the machine that made it, then the world, then the cursor bag.
    ~TvxPBrowser() override;

    void SelectNativeCursor(RvxNativeCursor cursor) override;
    void SelectSpriteCursor(CTvx_SpriteBank* bank) override;
    void OpenLink(const char* url, const char* target) override;
    void OpenTarvex(const char* url) override;
    void OpenFullScreen(const char* url) override;
    // The world's window that shows the native window record, cached until invalidated.
    SWwindow* GetCurrentWindow() override;
    bool ExecuteJavaStartup(const char* startclass) override;
    void ExecuteJavaEvent(const char* javaclass, const char* method, const char* text) override;
    // Also frees the message text the event carried, when it is one of the player's.
    void ExecuteJavaEvent(const char* javaclass, const char* method, SWevent* event) override;
    void ExecuteJavaScript(const char* text) override;
    void ForceSetNativeCursor(RvxNativeCursor cursor) override;
    bool OpenSubWorld(const char* url) override;
    void SceneLoadedSignal() override;
    void LoadFinishedSignal() override;
    // Unless a sub-world is loading: the load-aborted flag and the page's abort script. Every
    // way a main world's load ends without a world comes here (a refused header or refused data,
    // a stream broken off, a world dropped for a sub-world, a failed status), often more than
    // one for the same load: the script runs once for the load, and never for a load that has
    // ended with a world. It raises no state bit; its callers do.
    void LoadAbortedSignal() override;
    void SendMessageToHost(const char* text) override;
    void TriggerSceneLoadedEvent() override;
    void TriggerLoadFinishedEvent() override;
    void TriggerLoadAbortedEvent() override;
    void SetStatusText(const char* text) override;
    void GetUpgrade() override;
    // Once per player: the version-1 browse state, the page's version-1 settings, rotate mode.
    void EnableVersion1() override;

    // The native window record the world's window draws into; none before a window arrives.
    virtual Tvx_XWindow* GetNativeWindow() = 0;

    // One pass of the frame loop: the world status watch, then the next pending state carried
    // out. Answers the step code.
    int32_t PreRenderWorld();
    // The next pending state in priority order, or 0 (see the .cpp).
    uint32_t GetNextState();
    // Raises bits; any thread.
    void SetNextState(uint32_t bits) { pending_.fetch_or(bits); }
    uint32_t GetPendingStates() const { return pending_.load(); }
    // True when the status aborts the load; the same status answers the same verdict again.
    bool HandleObjectFailure(int32_t status);
    void InvalidateCurrentWindow() { currentwindow_ = nullptr; }

    TvxPPluginInstance* GetInstance() const { return instance_; }

    // ---- world streams ----
    // A main-world stream begins: a loader still at work is aborted and deleted first.
    void BeginMainStream();
    // A sub-world stream begins: a loader still at work is deleted first; a main world that has
    // not unpacked yet is stopped and its load aborted, so the player never stays loading.
    void BeginSubWorldStream();
    // The loader's verdict on the write (false without a loader); the loader is stepped after.
    bool SendStream(const char* data, int32_t length);
    void EndStream();
    // Stops the loader's stream (the loader stays until the next stream), then the load-aborted
    // signal, with or without a loader.
    void AbortStream();
    // One step of the loader under the world bracket; a loader that is done is deleted.
    virtual void StepLoader();
    // The loaders of the two kinds of stream. A player without them refuses every write.
    virtual std::unique_ptr<TvxPLoader> NewMainLoader();
    virtual std::unique_ptr<TvxPLoader> NewSubWorldLoader();
    TvxPLoader* GetLoader() const { return loader_.get(); }

    // ---- links asked for by Java code ----
    // The browser's services are the GUI thread's alone. On the GUI thread (Java called from an
    // event or a script) the link opens at once; a Java thread leaves it in a one-slot mailbox,
    // where a later request replaces one not yet served, for the next tick. Memory running short
    // drops the request.
    void OpenLinkFromJava(const char* url, const char* target);
    // The tick's step: the waiting link, if any, opens through OpenLink.
    void ServeJavaLink();
    // Whether the calling thread is the one that made the player, the browser's GUI thread.
    bool OnGuiThread() const { return std::this_thread::get_id() == guithread_; }
    // A sub-world download that a Java thread asked for: scheduling it asks the browser for the
    // file, so it waits for the next tick. The sub-world is named by its Java handle, so one
    // unloaded (or a world replaced) meanwhile is passed over. Called under the world bracket;
    // false, nothing kept, when kMaxJavaSubWorldLoads already wait.
    bool QueueSubWorldFromJava(uint32_t subworld, std::unique_ptr<SWimportzoactionnode> action,
                               tvx::Text eventname);
    // The tick's step: schedules the waiting downloads, when the world bracket can be had soon.
    void ServeJavaSubWorlds();

private:
    // The URL made absolute against the page and checked: owned by the caller, none when refused.
    tvx::Text absolute(const char* url, bool fetch) const;
    int32_t scene_loaded_step();
    int32_t load_finished_step();
    // The main world's load has ended with a world: its header was taken and its status is one
    // that shows it.
    bool world_loaded() const;

    std::unique_ptr<CRvxCursorBag> ownedbag_;
    std::unique_ptr<TvxPWorld> ownedworld_;
    // The machine that made the engine, which destroys it.
    CJavaMachine* machine_;
    SWwindow* currentwindow_ = nullptr;
    // Raised from any thread (a Java thread reports the start finished); taken by the GUI thread.
    std::atomic<uint32_t> pending_{0};
    int32_t laststatus_ = 0;
    // The page's abort script has run for this player's load.
    bool abortscriptrun_ = false;
    int32_t lastfailure_ = 0;
    bool verdict_ = false;
    TvxPPluginInstance* instance_;

    // ---- world streams ----
    std::unique_ptr<TvxPLoader> loader_;
    // The loader is a main world's.
    bool loadermain_ = false;

    // ---- links asked for by Java code ----
    const std::thread::id guithread_ = std::this_thread::get_id();
    std::mutex javalinklock_;
    // The waiting link (none when the slot is empty) and its target (none for none).
    tvx::Text javalink_;
    tvx::Text javatarget_;
    // The sub-world downloads waiting for the tick, guarded by the world bracket.
    struct JavaSubWorldLoad {
        uint32_t subworld;
        std::unique_ptr<SWimportzoactionnode> action;
        tvx::Text eventname;
    };
    std::vector<JavaSubWorldLoad> javasubworlds_;
    // Their number, read by the tick without the bracket, so an empty queue never waits for it.
    std::atomic<size_t> javasubworldcount_{0};
};
