// Test-only player parts: a cursor bag that records the player's choices, a player that answers
// a chosen native window record, and a recording instance that owns such a player and logs every
// request, script signal and status text the player forwards to it.
#pragma once

#include "plugin/player/Browser.h"
#include "plugin/player/HostWorld.h"
#include "plugin/browser/NSPluginInstance.h"
#include "support/plugin/RecordingJava.h"

#include <memory>
#include <string>
#include <vector>

namespace tvxtest {

class RecordingCursorBag : public CRvxCursorBag {
public:
    struct Native {
        int32_t code;
        bool show;
        bool force;
    };
    std::vector<Native> natives;
    std::vector<CTvx_SpriteBank*> added;
    std::vector<CTvx_SpriteBank*> sprites;

    bool AddCursor(CTvx_SpriteBank* bank) override {
        added.push_back(bank);
        return true;
    }
    bool SetSpriteCursor(CTvx_SpriteBank* bank, bool) override {
        sprites.push_back(bank);
        return false;
    }
    bool SetNativeCursor(RvxNativeCursor code, bool show, bool force) override {
        natives.push_back({int32_t(code), show, force});
        return true;
    }
    void AdjustCursorHotSpot(int32_t&, int32_t&) override {}
    void RemoveSpriteCursors() override {}
    void SetLatestCursor() override {}

    // The codes asked for, in order.
    std::vector<int32_t> codes() const;
};

class TestPlayer : public TvxPBrowser {
public:
    TestPlayer(TvxPPluginInstance* instance, const char* temppath, const char* javapath);

    Tvx_XWindow* GetNativeWindow() override { return native; }
    Tvx_XWindow* native = nullptr;
    // The visible flag the frame step reads.
    void set_visible(bool on) { visible_ = on; }

    TvxPWorld& world() { return *GetWorld(); }
    RecordingCursorBag& bag() { return *static_cast<RecordingCursorBag*>(GetCursorBag()); }
    // The engine, when the installed machine is a recording one (none otherwise).
    RecordingJavaEngine* engine() { return dynamic_cast<RecordingJavaEngine*>(GetJavaEngine()); }
};

class RecordingInstance : public CNSPluginInstance {
public:
    // "/tmp/tvx/" for both paths unless given; the page's texts "linux", "netscape" and "5.2".
    explicit RecordingInstance(const char* temppath = "/tmp/tvx/");

    // Requests with their absolute URLs ("link <url> <target>", "fullscreen <url>", "tarvex
    // <url>", "subworld <url>", "upgrade"), status texts ("status <text>") and the script
    // signals ("sceneloaded", "loadfinished", "loadaborted", "message <text>"); "-" stands for
    // null.
    std::vector<std::string> log;
    bool subworld_answer = true;
    // Thrown by the three script signals before the scripts run, and by the four URL requests
    // after they are logged.
    Throw signals_throw = Throw::kNothing;
    Throw requests_throw = Throw::kNothing;

    void NewBrowser() override;
    TvxPBrowser* GetBrowser() override { return player_.get(); }
    TestPlayer& player() { return *player_; }

    void OpenLink(const char* url, const char* target) override;
    void OpenTarvex(const char* url) override;
    bool OpenSubWorld(const char* url) override;
    void OpenFullScreen(const char* url) override;
    void GetUpgrade() override { log.push_back("upgrade"); }
    void SetStatusText(const char* text) override;
    void SendMessageToHost(const char* text) override;
    void LoadAborted() override;
    void SceneLoaded() override;
    void LoadFinished() override;

    void SetStreamMode(int32_t mode) { streammode_ = mode; }

private:
    std::unique_ptr<TestPlayer> player_;
};

}  // namespace tvxtest
