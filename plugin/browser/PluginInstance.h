// The host-independent plug-in instance: the texts the browser layer hands it, the page's base
// URL and the world's last message, and the requests and scripts the player forwards to it.
#pragma once

#include "fileformat/Text.h"

class TvxPBrowser;

class TvxPPluginInstance {
public:
    // The three constant texts are kept, not copied; the two paths are copied (none for none).
    TvxPPluginInstance(const char* temppath, const char* javapath, const char* osname, const char* browsername,
                       const char* shortversion);
    TvxPPluginInstance(const TvxPPluginInstance&) = delete;
    TvxPPluginInstance& operator=(const TvxPPluginInstance&) = delete;
    virtual ~TvxPPluginInstance() = default;

    // Builds the player, once per instance, before the parameters are read.
    virtual void Init() { NewBrowser(); }
    virtual void NewBrowser() = 0;
    virtual TvxPBrowser* GetBrowser() = 0;
    // The player's switch to a version-1 world.
    virtual void EnableVersion1();
    // The page's version-1 settings into the player's browse state.
    virtual void ParseV1Settings() = 0;
    // Requests for the browser; the URLs arrive absolute. OpenSubWorld answers false when the
    // request could not be made.
    virtual void OpenLink(const char* url, const char* target) = 0;
    virtual void OpenTarvex(const char* url) = 0;
    virtual bool OpenSubWorld(const char* url) = 0;
    virtual void OpenFullScreen(const char* url) = 0;
    virtual void GetUpgrade() = 0;
    virtual void SetFocus() {}
    virtual void SetStatusText(const char* text) = 0;
    // The page's scripts at the player's signals.
    virtual void SendMessageToHost(const char* text) = 0;
    virtual void SetLastMessage(const char* text) { last_message_ = tvx::copy_text(text); }
    virtual void LoadAborted() = 0;
    virtual void SceneLoaded() = 0;
    virtual void LoadFinished() = 0;
    // True while a sub-world stream is loading.
    virtual bool LoadingSubWorld() = 0;

    // Keeps a copy, replacing the old one (none for none).
    void SetBaseURL(const char* url) { base_url_ = tvx::copy_text(url); }
    const char* GetBaseURL() const { return base_url_.get(); }
    const char* GetLastMessage() const { return last_message_.get(); }
    const char* GetTempPath() const { return temp_path_.get(); }
    const char* GetJavaPath() const { return java_path_.get(); }
    const char* GetOSName() const { return os_name_; }
    const char* GetBrowserName() const { return browser_name_; }
    const char* GetShortVersionStr() const { return short_version_; }

private:
    const char* os_name_;
    const char* browser_name_;
    const char* short_version_;
    tvx::Text temp_path_;
    tvx::Text java_path_;
    tvx::Text last_message_;
    tvx::Text base_url_;
};
