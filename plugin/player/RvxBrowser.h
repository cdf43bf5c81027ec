// The host-independent base of the player: what it holds for the page (cursor bag, Java engine,
// world, the version-1 browse state, the messages handed to events), the pointer input and the
// version-1 navigation, the work after a frame, and Java's reach into the world's events.
#pragma once

#include "plugin/player/CursorBag.h"
#include "anim/input/Devices.h"
#include "world/core/RawBrowseInfo.h"

#include <cstdint>
#include <list>
#include <memory>

class CRvxJavaEngine;
class CTvx_Key;
class CTvx_SpriteBank;
class SWevent;
class SWnode;
class SWwindow;
class TvxPWorld;

// The version-1 navigation modes.
enum RvxV1Mode : int32_t {
    RvxV1Rotate = 1,
    RvxV1Spin = 2,
    RvxV1Move = 3,
    RvxV1Zoom = 4,
    RvxV1Link = 5,
};

class CRvxBrowser {
public:
    // Keeps the three parts; the derived player owns and deletes them.
    CRvxBrowser(CRvxCursorBag* cursorbag, CRvxJavaEngine* engine, TvxPWorld* world);
    CRvxBrowser(const CRvxBrowser&) = delete;
    CRvxBrowser& operator=(const CRvxBrowser&) = delete;
    // Frees every message text still listed.
    virtual ~CRvxBrowser();

    // The player's operations, in the order the player defines them.
    virtual void SelectNativeCursor(RvxNativeCursor cursor) = 0;
    virtual void SelectSpriteCursor(CTvx_SpriteBank* bank) = 0;
    virtual void OpenLink(const char* url, const char* target) = 0;
    virtual void OpenTarvex(const char* url) = 0;
    virtual void OpenFullScreen(const char* url) = 0;
    virtual SWwindow* GetCurrentWindow() = 0;
    virtual bool IsVisible() { return visible_; }
    virtual bool ExecuteJavaStartup(const char* startclass) = 0;
    virtual void ExecuteJavaEvent(const char* javaclass, const char* method, const char* text) = 0;
    virtual void ExecuteJavaEvent(const char* javaclass, const char* method, SWevent* event) = 0;
    virtual void ExecuteJavaScript(const char* text) = 0;
    virtual void ForceSetNativeCursor(RvxNativeCursor cursor) = 0;
    // False when the URL is refused or the request could not be made.
    virtual bool OpenSubWorld(const char* url) = 0;
    virtual void SceneLoadedSignal() = 0;
    virtual void LoadFinishedSignal() = 0;
    virtual void LoadAbortedSignal() = 0;
    virtual void SendMessageToHost(const char* text) = 0;
    virtual void TriggerSceneLoadedEvent() = 0;
    virtual void TriggerLoadFinishedEvent() = 0;
    virtual void TriggerLoadAbortedEvent() = 0;
    virtual void SetStatusText(const char* text) = 0;
    virtual void GetUpgrade() = 0;
    virtual void EnableVersion1() = 0;

    // The messages handed to events as signals. AddMessage takes ownership and puts the text in
    // front; RemoveMessage unlists the entry holding exactly this pointer and hands ownership
    // back to the caller (false, nothing done, when none holds it). Both take the world bracket,
    // since Java threads add messages. A null text is not listed.
    void AddMessage(char* text);
    bool RemoveMessage(char* text);
    int32_t GetMessageCount();
    // The listed message that is this text, or else the first one equal to it; none for none.
    char* FindMessage(const char* text);

    // Version-1 rotation. ResetRotation starts the rotation over from the parameters;
    // RotateWorld turns by the speed for the time since the last call (version-1 worlds only),
    // keeping what is left to turn below one whole turn.
    void ResetRotation();
    void RotateWorld();
    // Shows the cursor of the current version-1 mode.
    void SetV1Cursor();
    // The cursor of a version-1 mode.
    static RvxNativeCursor V1CursorOf(int32_t mode);

    // The clock of the version-1 rotation, in whole milliseconds. Tests replace it; null restores
    // the wall clock.
    using MilliClock = double (*)();
    static void SetMilliClock(MilliClock clock);
    static double NowMilliSecs();

    int32_t GetFrame() const { return frames_; }
    int32_t GetMouseButtons() const { return buttons_; }
    TvxPWorld* GetWorld() const { return world_; }
    CRvxJavaEngine* GetJavaEngine() const { return engine_; }
    CRvxCursorBag* GetCursorBag() const { return cursorbag_; }
    SWRawBrowseInfo* GetBrowseInfo() { return &browseinfo_; }

    bool IsStarted() const { return started_; }
    bool IsMouseSeen() const { return mouseseen_; }
    bool IsLoadAborted() const { return loadaborted_; }
    bool IsJavaStart() const { return javastart_; }
    bool IsVersion1() const { return version1_; }
    bool IsTrackballDrag() const { return trackballdrag_; }
    int32_t GetV1DefaultMode() const { return v1defaultmode_; }
    int32_t GetV1Mode() const { return v1mode_; }
    double GetRotationTimeStamp() const { return rotationstamp_; }

    // ---- frame step and keys ----
    // One frame of the world under the world bracket: drawn when the player is visible and
    // `noDraw` is false, drawn even when frozen with `force`. A frame that reached the screen
    // counts; the world's answer is passed on.
    bool StepWorld(bool noDraw, bool force);
    // The after-frame work: the cursor, and the links and worlds that actions requested.
    void PostRenderWorld();
    // Asks the current window for one more drawing; nothing without a current window.
    void SetFullRedraw();
    // Marks the key held or released and queues the report for the world's events; nothing for
    // no key or without a world.
    void SetKeyDown(CTvx_Key* key);
    void SetKeyUp(CTvx_Key* key);

    // ---- pointer input, version-1 navigation, after-frame work and Java access ----
    // The pointer in window pixels, with the buttons given held (any mask) and the modifier bits
    // (0 to 2 choose a version-1 mode); times in milliseconds. Before the start only the first
    // pointer event does something: it shows the busy cursor.
    void SetMousePosition(int32_t x, int32_t y, tvx::anim::SWmousebutton buttons, char modifiers, double time);
    void SetMouseButtonDown(int32_t x, int32_t y, tvx::anim::SWmousebutton button, char modifiers, double time);
    void SetMouseButtonUp(int32_t x, int32_t y, tvx::anim::SWmousebutton button, double time);
    // The version-1 mode the three modifier bits choose; true when the mode changed.
    bool SwitchCursor(bool m0, bool m1, bool m2);
    // Java's reach into the world by event name (any case). TriggerAction signals the event with
    // a copy of the text that the message list keeps until the event's Java code has run.
    bool TriggerEvent(const char* name);
    bool TriggerAction(const char* name, const char* signal);
    // 1 for an active event, 0 for an inactive one, -1 when no event has the name.
    int32_t GetActionStatus(const char* name);
    void UpdateMousePosition(int32_t x, int32_t y, double time);
    SWnode* GetPressedNode() const { return pressednode_; }
    int32_t GetLastMouseX() const { return lastx_; }
    int32_t GetLastMouseY() const { return lasty_; }
    double GetLastMouseTime() const { return lasttime_; }

protected:
    CRvxCursorBag* cursorbag_;
    CRvxJavaEngine* engine_;
    TvxPWorld* world_;
    int32_t buttons_ = 0;
    SWnode* pressednode_ = nullptr;
    int32_t lastx_ = 0;
    int32_t lasty_ = 0;
    double lasttime_ = 0.0;
    // Set by a left press that reached the trackball channels, cleared by its release.
    bool trackballdrag_ = true;
    bool started_ = false;
    bool mouseseen_ = false;
    bool loadaborted_ = false;
    bool javastart_ = false;
    bool visible_ = true;
    int32_t frames_ = 0;
    bool version1_ = false;
    int32_t v1defaultmode_ = 0;
    int32_t v1mode_ = 0;
    SWRawBrowseInfo browseinfo_;
    double rotationstamp_ = 0.0;

private:
    std::list<tvx::Text> messages_;

    // ---- pointer input, version-1 navigation, after-frame work and Java access ----
    // The first pointer event before the start.
    void busy_pointer(bool press, int32_t x, int32_t y, double time);
    void v1_move(double dx, double dy, double elapsed);
};
