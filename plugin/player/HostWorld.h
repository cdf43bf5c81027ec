// The world class of the front end: a world whose host operations reach the player that owns it,
// the only road from the world runtime up to the viewer, with the bracket that makes a Java
// thread's access to the world exclusive of the player's own steps.
#pragma once

#include "world/core/World.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

class TvxPBrowser;
struct Tvx_XWindow;

class TvxPWorld : public SWworld {
public:
    // The paths are set only when given; the embedded Java classes are registered.
    TvxPWorld(TvxPBrowser* player, const char* temppath, const char* javapath);
    // The Java class nodes go with the world: the embedded ones own no image.
    ~TvxPWorld() override;

    void ExecuteJavaMethod(SWevent* event, const char* javaclass, const char* method,
                           const char* parameter) override;
    void SimulationCanStart() override;
    void StreamComplete() override;
    void AdjustCursorPos(int32_t& x, int32_t& y) override;
    void SetSpriteCursor(CTvx_SpriteBank* bank) override;
    void SendMessageToHost(const char* text) override;
    // The world bracket, which nests on one thread. Known hazard: the GUI thread holds it while
    // it calls into Java (starts, events, scripts), so a Java event handler that waits for
    // another Java thread blocked here in a native deadlocks.
    void getviewobjcontrol() override {
        lock_.lock();
        entered();
    }
    void releaseviewobjcontrol() override {
        if (--depth_ == 0) holder_.store(std::thread::id{}, std::memory_order_relaxed);
        lock_.unlock();
    }
    // The bracket when it can be had within the time; false (not taken) otherwise. The tick waits
    // only this long, so that a Java thread holding the bracket never stalls the viewer.
    bool trygetviewobjcontrol(std::chrono::milliseconds wait) override {
        if (!lock_.try_lock_for(wait)) return false;
        entered();
        return true;
    }
    // Whether the calling thread holds the bracket: work that only another thread can finish
    // under it must not be waited for then.
    bool heldbythisthread() const { return holder_.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    // False without a URL, and when the player could not request it.
    bool ImportZO(const char* url, const char* target) override;
    // A new window of the world on the native window.
    virtual SWwindow* SetNativeWnd(Tvx_XWindow* window, bool stereo, int32_t flags);

    TvxPBrowser* GetBrowser() const { return player_; }
    // Registers the classes the viewer carries, in the table's order.
    void LoadSystemClasses();

private:
    TvxPBrowser* player_;
    void entered() {
        if (depth_++ == 0) holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

    std::recursive_timed_mutex lock_;
    // The thread inside the bracket and how deep; both changed only by that thread while it holds
    // the lock. Another thread reads the holder only to compare it with itself, which can never
    // match a value it did not store.
    std::atomic<std::thread::id> holder_{};
    int32_t depth_ = 0;
};
