// One loaded world: the owner of the engine object tree, the scene graph, the events and actions,
// the sounds, the clocks and the queues; it reaches its host only through its host operations.
#pragma once

#include "fileformat/Timer.h"
#include "interact/actions/ActionKinds.h"
#include "interact/actions/ActionNodes.h"
#include "interact/expressions/Expression.h"
#include "fileformat/Text.h"
#include "fileformat/List.h"
#include "world/input/ClickQueue.h"
#include "anim/input/Devices.h"
#include "nodes/MovableLink.h"
#include "nodes/Node.h"
#include "world/core/AnimRuntime.h"
#include "world/core/NodeComposer.h"
#include "world/core/SoundRuntime.h"
#include "world/core/TempFiles.h"
#include "world/core/TwinBinder.h"
#include "world/core/ViewLock.h"
#include "world/events/ActionContext.h"
#include "world/events/EventRuntime.h"
#include "world/events/EventWorld.h"
#include "world/ui/Windows.h"

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CTvx_AnimationHeader;
class CTvx_Background;
class CTvx_HunkFile;
class CTvx_LayerSprites;
class CTvx_Material;
class CTvx_MaterialManager;
class CTvx_MotionChannels;
class CTvx_Object;
class CTvx_Texture;
class CTvx_ToolTips;
class CTvx_Sound;
class CTvx_Sounds;
class CTvx_SpriteBank;
class CTvx_SubWorlds;
class CTvx_Sprites;
class CTvx_View;
class CTvxRenderLayer;
class SWRawBrowseInfo;
class SWactions;
class SWcameranode;
class SWevent;
class SWjavaclassnode;
class SWmeshnode;
class SWmotion;
class SWmovable;
class SWresources;
class SWskinnode;
class SWproperty2;
class SWnode;
class SWrootnode;
class SWwindow;
struct Tvx_XWindow;
class SWsurfaces;
struct _XDisplay;

class SWworld : public tvx::world::ViewLock,
                public tvx::world::ActionContext,
                public tvx::world::EventWorld {
public:
    SWworld();
    virtual ~SWworld();
    SWworld(const SWworld&) = delete;
    SWworld& operator=(const SWworld&) = delete;

    // The world's events and the host its event engine runs them with.
    tvx::world::EventRuntime& events() { return events_; }
    const tvx::world::EventRuntime& events() const { return events_; }
    // What the procedures read of the event list and the channels' host.
    SWevent* getevent(const char* name) const override { return events_.getevent(name); }
    SWrunningsequence* getfirstsequence() const override { return events_.getfirstsequence(); }
    SWanimhost* getanimhost() override { return &animruntime_; }

    SWrootnode* getrootnode() const override { return root_.get(); }
    // The root of the engine container tree; none before one exists.
    CTvx_Object* getobj() const override { return obj_.get(); }
    // The first texture of the engine tree whose name equals the text exactly; none for no text.
    CTvx_Texture* gettexture(const char* name) const override;
    // As above, and writes the texture's width and height and answers its 32-bit texels; none
    // (and nothing written) when no texture has the name.
    uint32_t* gettexture(const char* name, uint32_t* width, uint32_t* height) const;
    // The sound list; releasing the sounds empties it, so it is never none.
    CTvx_Sounds* getsounds() const override { return soundruntime_.getsounds(); }
    SWexpressions* getexpressions() const { return expressions_.get(); }
    // The catalogue of action kinds; it outlives every action node of the world.
    SWactions* getactions() const { return actions_.get(); }
    // The event runtime's key table.
    CTvx_Keyboard* getkeyboard() const override { return events_.getkeyboard(); }
    // The input devices Java code created.
    CTvx_Devices* getdevices() { return &devices_; }
    // The channels the world steps every frame.
    CTvx_MotionChannels* getmotionchannels() const override { return motionchannels_.get(); }

    // Fills the catalogue and the event runtime's procedure table (the constructor does).
    void InitGroundActions();

    // Compiles the text into a new expression (the caller owns it). On failure: none, with *error
    // set to the code. No text: none, *error untouched. `unused` is never written.
    SWexpression* makeexpression(const char* text, int32_t* error, int32_t* unused = nullptr) override;
    // The property a reference "[prefix:]object.property" names, with *error (optional) set to 0
    // or the code.
    SWproperty2* getpropertyfromstring(const char* text, int32_t* error) override;
    // The value of the expression as a new property for the caller, or none.
    SWproperty2* solveexpression(SWexpression* expression) override;
    // Compiles the expression's source into its own tokens again, cutting references that do not
    // resolve out of the source.
    void checkcleanexpression(SWexpression* expression);
    // The property with the handle: nodes (depth first), events, sounds, then resources; none when
    // none has it.
    SWproperty2* getpropertyfromhandle(uint32_t handle) override;

    // ---- the parts that serve the lower tiers' seams ----
    // The sound list and queues, the host of the world's sounds.
    tvx::world::SoundRuntime& soundruntime() override { return soundruntime_; }
    const tvx::world::SoundRuntime& soundruntime() const { return soundruntime_; }
    // The temporary folder and the files deleted when the world goes.
    tvx::world::TempFiles& tempfiles() { return tempfiles_; }
    const tvx::world::TempFiles& tempfiles() const { return tempfiles_; }
    // The host the scene loaders bind engine nodes to their twins through.
    tvx::world::TwinBinder& twinbinder() { return twinbinder_; }
    // The host of the scene-graph nodes, which composes their transforms.
    tvx::world::NodeComposer& nodecomposer() { return nodecomposer_; }
    // The host of the channels, expression blocks, codecs and trackballs.
    tvx::world::AnimRuntime& animruntime() { return animruntime_; }

    // ---- load state the scene loaders read through the twin binder ----
    // Raises the initialised flag (and nothing else: a loader never signals that the scene can start).
    void setinitialised() { initialised_ = true; }
    bool getinitialised() const { return initialised_; }
    // The four version digits of the loaded file read as a decimal number ("0940" gives 940),
    // worked out once from the root object and then cached.
    uint32_t GetLoadFileVersion() override;
    // Sets the cached version (0 lets it be worked out again).
    void ForceLoadFileVersion(uint32_t version) { loadfileversion_ = version; }
    SWcodecs* getcodecs() { return codecs_.get(); }
    // The clone manager of the current download (made by begindownload), or none.
    CTvx_CloneManager* getclonemanager() { return clonemanager_.get(); }
    // The animation header's camera flag; -1 without a header.
    int32_t getstartcameraid();

    // ---- world object: host operations, state, accessors and lookups ----
    // The host operations, the only way the world reaches its host. The world's own versions do
    // nothing and its two loaders refuse.
    virtual void SimulationCanStart() {}
    // The Java call of a Java-callback action, which the event runtime hands on.
    void ExecuteJavaMethod(SWevent* /*event*/, const char* /*javaclass*/, const char* /*method*/,
                           const char* /*parameter*/) override {}
    virtual void StreamComplete() {}
    virtual void AdjustCursorPos(int32_t& /*x*/, int32_t& /*y*/) {}
    virtual void SetSpriteCursor(CTvx_SpriteBank* /*bank*/) {}
    virtual void SetInteractiveCursor(bool /*on*/) {}
    void SendMessageToHost(const char* /*text*/) override {}
    // Taken before any change of the world made outside the frame step and released after it;
    // the world's own calls nest.
    void getviewobjcontrol() override {}
    void releaseviewobjcontrol() override {}
    bool trygetviewobjcontrol(std::chrono::milliseconds) override {
        getviewobjcontrol();
        return true;
    }
    // False: the host refused.
    virtual bool LoadSubWorld(const char* /*url*/, SWnode* /*node*/) { return false; }
    virtual bool ImportZO(const char* /*url*/, const char* /*target*/) { return false; }
    virtual void NotifyObjectHit(SWnode* /*node*/, tvx::anim::SWmousebutton /*button*/) {}

    // Holds the world's access bracket for a scope and releases it on every path; nothing for no
    // world. The sounds take the same bracket through their host.
    using ViewControl = tvx::world::ViewLock::Bracket;

    // The clock the frame step reads; started when the world is made.
    CTvx_Timer* getclock() { return &clock_; }
    CTvx_Timer* gethovertimer() { return &hovertimer_; }
    // The world time of the current step, in milliseconds.
    double getnow() const { return now_; }
    // Frames counted in the last full second.
    int32_t getfps() const { return fps_; }
    bool GetUnrestrained() const { return fixedrate_; }
    double GetUnrestrainedFPS() const { return framerate_; }
    double getfixedstep() const { return fixedstep_; }
    bool getsimulationstatus() const { return running_; }
    bool getprepared() const { return prepared_; }
    bool getsignalled() const { return signalled_; }
    int32_t getdebugcount() const { return debugcount_; }
    bool loadingwassuccesful() const { return loadingsuccessful_; }
    bool exportedbyeditor() const { return animruntime_.exportedbyeditor(); }
    // The scene is complete: false from the start of a load until its cloning is resolved.
    bool filewasexportedbyeditor() const { return initialised_; }
    bool GetDirtyFlag() const { return dirty_; }
    void SetDirtyFlag(bool on) { dirty_ = on; }
    bool GetEnableRenderFreeze() const { return renderfreeze_; }
    void SetEnableRenderFreeze(bool on) { renderfreeze_ = on; }
    // The options a stop of the simulation restores by.
    bool getrestorehierarchy() const { return restorehierarchy_; }
    bool getresetvertices() const { return resetvertices_; }
    bool getrestorebackground() const { return restorebackground_; }
    bool getnodevisibilityreset() const { return resethidden_; }
    void setnodevisibilityreset(bool on) { resethidden_ = on; }
    bool getoldcameracompatibility() const { return oldcamera_; }
    bool getcompatibilityallowed() const { return compatibilityallowed_; }
    bool isvertexmotionenabled() const { return !vertexmotiondisabled_; }
    void enablevertexmotion() { vertexmotiondisabled_ = false; }
    void disablevertexmotion() { vertexmotiondisabled_ = true; }
    bool getautoplay() const { return autoplay_; }
    void setautoplay(bool on) { autoplay_ = on; }
    void setprojectsave(bool on) { projectsave_ = on; }
    bool getprojectsave() const { return projectsave_; }
    // Stereo requests, carried out by the next preview step.
    void setstereoview(bool on) { (on ? stereoonrequest_ : stereooffrequest_) = true; }
    void switchstereoview() { stereoswitch_ = true; }
    bool getstereoview() const { return stereoon_; }
    // The next camera set-up works out the stereo parameters again (a camera went stereo).
    void requeststereoreinit() override { stereoreinit_ = true; }
    bool getstereoreinitrequest() const { return stereoreinit_; }
    // The version-1 browse state the host hands over (not owned here).
    SWRawBrowseInfo* getrawfilebrowseinfo() const { return browseinfo_; }
    void setrawfilebrowseinfo(SWRawBrowseInfo* info) { browseinfo_ = info; }
    SWjavaclassnode* getjavastartupclass() const { return javastartupclass_; }
    void setjavastartupclass(SWjavaclassnode* javaclass) { javastartupclass_ = javaclass; }
    void* getuserdata() const { return userdata_; }
    void setuserdata(void* data) { userdata_ = data; }
    void SetCursorHotspot(int32_t x, int32_t y) {
        cursorhotx_ = x;
        cursorhoty_ = y;
    }
    int32_t getcursorhotspotx() const { return cursorhotx_; }
    int32_t getcursorhotspoty() const { return cursorhoty_; }
    // Where the hover test looks, and how often.
    int32_t gethoverx() const { return hoverx_; }
    int32_t gethovery() const { return hovery_; }
    double gethoverinterval() const { return hoverinterval_; }
    // The background handed to the windows last (not owned).
    CTvx_Background* getwindowbackground() const { return windowbackground_; }
    int32_t getfileversion() const { return fileversion_; }
    bool getbrowsefilter() const { return browsefilter_; }
    // The animation version the world speaks, whatever was loaded.
    static int32_t getanimversion() { return 4002; }
    void acquirevertexmutex() {}
    void releasevertexmutex() {}
    // An array of that many bytes for the host's natives; freemem takes it back (none: nothing).
    static void* allocmem(uint32_t size) { return new uint8_t[size]; }
    static void freemem(void* memory) { delete[] static_cast<uint8_t*>(memory); }

    CTvx_Sprites* getsprites() const override { return sprites_.get(); }
    CTvxRenderLayer* getspritelayer() const { return spritelayer_; }
    CTvx_LayerSprites* getlayersprites() const { return layersprites_; }
    SWlist* getskins() { return &skins_; }
    SWlist* getresethierarchy() { return &resethierarchy_; }
    // Fills the codec registry with the codecs the world reads records with.
    void InitCodecs();
    // Names the property by its owner, "NODE:node.property" or "SOUND:sound.property", as a new
    // text of at most 255 characters; `out` is left untouched when no node or sound owns it.
    void getstringfromproperty(const SWproperty2* property, tvx::Text* out);

    // ---- paths, mailboxes and Java class nodes ----
    // Paths the host gives: a setter stores a copy (none for none), a getter answers the copy.
    // File names are appended to the Java folder directly.
    void setjavapath(const char* path) { javapath_ = tvx::copy_text(path); }
    const char* getjavapath() const { return javapath_.get(); }
    void setbaseurl(const char* url) { baseurl_ = tvx::copy_text(url); }
    const char* getbaseurl() const { return baseurl_.get(); }

    // Mailboxes through which actions hand the host a link to open and a world file to load. A
    // taker gets the value once, as its own copy, and the mailbox is empty afterwards. A value
    // that may not leave the viewer (checked against the base URL) is not stored, and a target
    // frame is kept only while a URL waits with it.
    void seturltoload(const char* url) override;
    tvx::Text geturltoload();
    void seturltarget(const char* target) override;
    tvx::Text geturltarget();
    void settvxtoload(const char* url) override;
    tvx::Text gettvxtoload();

    // The Java classes the world knows, in registration order; the list owns them.
    SWlist* getjavaclasses() { return &javaclasses_; }
    SWjavaclassnode* getfirstjavaclass() const;
    // The first class whose name equals the text (case matters).
    SWjavaclassnode* findjavaclass(const char* name) const;
    // The first class whose file name equals the text.
    SWjavaclassnode* findjavaclassbyfilename(const char* path) const;
    // The first class whose file name, or the part of it after the last '/' or '\\', equals the text.
    SWjavaclassnode* findjavaclass_nopath(const char* path) const;
    // The world carries no classes of its own; the host's world registers the viewer's.
    void loadsystemclasses() {}

    // ---- windows, views, cameras and anti-aliasing ----
    // The windows, the camera list and the anti-aliasing; they live as long as the world.
    tvx::world::Windows& windows() override { return windows_; }
    const tvx::world::Windows& windows() const { return windows_; }

    // Fixed-rate mode on or off; a rate above 0 also sets the frame rate and the fixed step
    // (1000 / rate ms), a rate of 0 or less keeps both.
    void SetUnrestrained(bool on, double fps);

    // Host callbacks the frame step calls: the loop callback at the start of every initialised
    // step, the draw callback after each window drawn. Nothing in the viewer sets them.
    using LoopCallback = void (*)(void*);
    using DrawCallback = void (*)(CTvx_View*);
    void setloopcallback(LoopCallback callback, void* data) {
        loopcallback_ = callback;
        loopcallbackdata_ = data;
    }
    LoopCallback getloopcallback() const { return loopcallback_; }
    void* getloopcallbackdata() const { return loopcallbackdata_; }
    void setdrawcallback(DrawCallback callback) { drawcallback_ = callback; }
    DrawCallback getdrawcallback() const { return drawcallback_; }

    // The debug clock of a host: entering from outside resets its time and frame counter.
    void debug_enter();
    void debug_exit() {
        if (debugcount_ > 0) --debugcount_;
    }
    void debug_setcurtime(double t) { debugtime_ = t; }
    double getdebugtime() const { return debugtime_; }
    int32_t getdebugframe() const { return debugframe_; }

    // ---- user arcball, mouse entry points, click queue and radius ----
    // A button press at (x, y) in window pixels: queued for the hit test of the next drawn frame.
    // Nothing for no button.
    void mouseclick(tvx::anim::SWmousebutton button, short x, short y);
    // The pointer at (x, y) with the buttons held. With a button held it drags: the arcball
    // takes a single button's mode (any other state drags as the middle button) and the
    // movement since the last position; the window becomes the last mouse window. The mouse
    // devices take the position and the state in every case.
    void MouseMove(SWwindow* window, short x, short y, tvx::anim::SWmousebutton state);
    // A button released at (x, y): the trackball channels hear it, and the mouse devices take
    // the position and clear the mask's bits. Nothing for no button.
    void MouseRelease(short x, short y, tvx::anim::SWmousebutton button, tvx::anim::SWmousebutton mask);
    // The node the last click hit, which this clears (none when none). The event engine has a
    // field of its own (geteventhitnode).
    SWnode* gethit();
    void sethitnode(SWnode* node) { hit_ = node; }
    TCheckHitList* getclickqueue() { return &clicks_; }
    // Whether the click queue may hold clicks not handed out yet.
    bool getclickpending() const { return clickpending_; }
    void setclickpending(bool on) { clickpending_ = on; }
    // The window of the last drag; its camera frames the arcball.
    SWwindow* getlastmousewindow() const { return lastmousewindow_; }
    short getlastmousex() const { return lastmousex_; }
    short getlastmousey() const { return lastmousey_; }
    // One drag step (dx, dy: previous minus new pointer position): every trackball channel
    // hears it (truncated to whole pixels); when the arcball is on, has a target and the button
    // is exactly 1, 2 or 4, the step of the button's mode is put in front of the target's
    // pending arcball matrix and the arcball counts as moved.
    void movearcball(tvx::anim::SWmousebutton button, float dx, float dy);
    // The drag step of the mode into out (which should hold the identity), with the current
    // arcball action's speeds and the world's radius.
    void BuildArcTransf(unsigned char mode, float dx, float dy, CTvx_Matrix* out);
    void setarcball(bool on) override { arcballon_ = on; }
    bool getarcball() const { return arcballon_; }
    // Only movable nodes can be dragged: anything else clears the target. The target is
    // forgotten when the node is destroyed.
    void setarcballtarget(SWnode* node) override;
    SWnode* getarcballtarget() const;
    // The action whose button modes and speeds the arcball uses; none restores the world's own
    // (modes 3, 6, 7, speeds 100). A bound action must outlive its binding.
    void setarcballaction(SWarcballactionnode* action) override { arcballaction_ = action ? action : &defaultarcballaction_; }
    SWarcballactionnode* getarcballaction() const { return arcballaction_; }
    // Called with its data by the frame after the arcball moved.
    void setarcballcallback(void (*callback)(void*), void* data) {
        arcballcallback_ = callback;
        arcballcallbackdata_ = data;
    }
    void (*getarcballcallback() const)(void*) { return arcballcallback_; }
    void* getarcballcallbackdata() const { return arcballcallbackdata_; }
    // Set by a drag step; the next frame takes it.
    bool getarcballmoved() const { return arcballmoved_; }
    void setarcballmoved(bool on) { arcballmoved_ = on; }
    // The scene's radius for scaling drag steps (the animation runtime's).
    float getradius() { return animruntime_.getradius(); }
    std::shared_ptr<tvx::scene::WorldBudget> getbudget() const;
    void setradiusstale() { animruntime_.setradiusstale(); }

    // ---- frame step, node frames and camera set-up ----
    // One frame of the world: time, sounds, motions, the windows that need drawing, one queued
    // click per window, the end of a load, the events and a pending stop. Render false composes
    // without drawing; force draws even a frozen picture. True when a window was presented.
    bool step(bool render, bool force);
    // Whether the calling thread is inside this world's step.
    bool steppingonthisthread() const;
    // The motion part of a step: channels to the world time, node frames, engine matrices.
    void playframe();
    // Composes the node and its subtree through the node composer; skip leaves the channels alone
    // and only applies pending changes and derives the transforms.
    void PlayNodeFrame(SWnode* node, bool skip) override;
    void updateskins() {}
    // Copies the current transforms of the node's subtree to the engine nodes.
    void MoveTheNodes(SWnode* node) override;

    // ---- simulation start, stop and reset ----
    // Prepares the scene once until the next stop.
    void prestartsimulation();
    // Starts (run true) or stops the simulation; a stop completes at the next drawing step, and
    // release also empties the sound list there.
    void setsimulationstatus(bool run, bool release);
    // Every property of the world back to its initial value.
    void resetproperties();
    // Ends the load of a world file.
    void enddownload(bool ok);
    // With the restore-background option: the engine object's background becomes a copy of the
    // saved one (a colour-0 background without one) and every window takes it.
    void restoreoriginalbackground();
    // With the restore-background option: the saved background becomes a copy of the given one
    // (none for none).
    void setoriginalbackground(CTvx_Background* background);
    // Saves the engine object's background once, unless one is saved already.
    void checkoriginalbackground();
    // The background the world started with (owned), or none.
    CTvx_Background* getoriginalbackground() const { return initialbackground_.get(); }
    // Hands the engine object's background to every window (marked for update), and to every
    // window made from now on; none changes nothing.
    void showbackground(CTvx_Background* background) override;
    void resetnodes();
    void resetnode(SWnode* node);

    // ---- hit testing, clicks and hover ----
    // The node under pixel (x, y) of the window (origin top left), or none.
    SWnode* testhit(SWwindow* window, short x, short y);
    // Whether an enabled click event of one of the buttons can use the node.
    bool isinteractive(SWnode* node, tvx::anim::SWmousebutton buttons);
    void MouseClick(short x, short y, tvx::anim::SWmousebutton button, tvx::anim::SWmousebutton changed);
    // The hover test of a running step: for the node under the pointer in the first window the
    // tooltips that name it show there (the others hide) and the cursor tells whether it is
    // interactive; over nothing every tooltip hides. Nothing without a window.
    void hovertest();
    // Where the pointer rests, set by the front end on every pointer move.
    void sethoverposition(int32_t x, int32_t y) {
        hoverx_ = x;
        hovery_ = y;
    }
    // One queued click of a drawing step for the window (which must show the engine object): the
    // first untaken click is hit-tested there; a hit becomes the last hit node (both fields) and
    // the host hears of it; the click's button becomes the last hit button, hit or not; taken
    // clicks leave the queue. With no click left, click pending is cleared.
    void takequeuedclick(SWwindow* window);

    // ---- loading: interactivity block, container link, resources and class records ----
    // Starts a load: fresh flags, a fresh clone manager (the previous one is deleted), the
    // version code recorded and the load file version worked out again from the next file.
    void begindownload(uint32_t version);
    // Signals that the scene can start, once per load.
    void checkloadcallback();
    // Makes a world that was not loaded from a file ready, and signals it once.
    void forceinit();
    int32_t getanimationversion() const { return animversion_; }
    // Taken only while compatibility is allowed (always).
    void setoldcameracompatibility(bool on) {
        if (compatibilityallowed_) oldcamera_ = on;
    }

    // The container link's view of the header once it has loaded.
    void setanimationheader(CTvx_AnimationHeader* header);
    CTvx_AnimationHeader* GetAnimationHeader() const { return animheader_; }
    // The first "AHEA" child of the engine object: writes its animation version and answers
    // true; otherwise writes 3000 and answers false.
    bool getobjanimversion(int32_t* version) const;

    // The twin the container link made for an engine node: the world frees it at the end when
    // it is not in the scene graph then.
    void registerlinktwin(SWmovable* twin);

    // Lookups.
    SWevent* geteventbyid(uint32_t handle) const;
    // The first material of the engine object whose name equals the text exactly.
    CTvx_Material* getmaterial(const char* name) const;
    // The node's mesh entry; none when it has none.
    SWskinnode* getmesh(SWmeshnode* node) const;
    // An entry for the node unless it has one / the node's entry removed.
    void addmeshentry(SWmeshnode* node);
    void removemeshentry(SWmeshnode* node);
    SWlist* getmeshentries() { return &meshentries_; }
    SWresources* getresources() const { return resources_.get(); }
    CTvx_MaterialManager* getmaterialmanager() const { return materialmanager_.get(); }

    // Backgrounds: a colour drops any pending background object; a texture becomes the pending
    // background (mode 0 tiles it, others stretch it) and clears the colour-changed flag.
    void setbackgroundcolor(uint32_t rgb);
    void setbackgroundtexture(CTvx_Texture* texture, int32_t mode);
    uint32_t getbackgroundcolor() const { return backgroundcolor_; }
    bool getbackgroundcolorchanged() const { return backgroundcolorchanged_; }
    CTvx_Background* getpendingbackground() const { return pendingbackground_.get(); }
    // Sets or clears the bilinear-filtering bit of every material.
    void setglobalbilinearfilter(bool on) override;

    // A new empty motion aimed at the node (not attached to it), or none for no node.
    SWmotion* createnewmotion(SWmovable* node);
    void deletemotion(SWmovable*, SWmotion*) {}
    bool renamemotion(SWmovable*, SWmotion*, const char*) { return false; }
    bool SaveObjectProperties(CTvx_HunkFile*) { return true; }

    // The readers of the "SMJC" and "SMOP" sub-records; false on a read error.
    bool LoadJavaClasses(CTvx_HunkFile* file);
    bool LoadObjectProperties(CTvx_HunkFile* file);
    // The bytes an "SMJC" payload of the world's own classes takes, from the stored sizes.
    int32_t GetJavaClassesSize() const;

    // ---- drawing surfaces ----
    // The surfaces Java code draws into; the list lives as long as the world. A new surface
    // takes the X display of the first window, none without a window.
    SWsurfaces* getsurfaces() const { return surfaces_.get(); }

    // ---- tooltips and the version-1 preview ----
    // The tooltip list; it lives as long as the world, its sprites on the world's sprite layer.
    CTvx_ToolTips* gettooltips() const { return tooltips_.get(); }

    // ---- sub-worlds ----
    // The definitions, the download queue and the instances; they live as long as the world.
    CTvx_SubWorlds* getsubworlds() const override { return subworlds_.get(); }
    // A temporary world holds a downloaded sub-world until its merge: it writes no resource
    // files, so that it can neither overwrite nor delete those of the world that owns it.
    bool istemporary() const { return temporary_; }
    void settemporary() { temporary_ = true; }
    // Clears every reference the world keeps to a node that is about to be deleted: the arcball
    // target, both last-hit fields, the hit node of every event, its hierarchy-record entries,
    // its membership in named selections, its place among the tooltips' targets, and a movable
    // node's own move channels (taken out of the running list and deleted).
    void forgetnode(SWnode* node);
    // Hands the host a sprite bank for the cursor (none: the plain cursor) and remembers it, so
    // that a bank about to be deleted is taken back first.
    void handspritecursor(CTvx_SpriteBank* bank) override;
    CTvx_SpriteBank* getspritecursor() const { return spritecursor_; }

    // ---- the player's pointer input ----
    // The viewer's front end hands every pointer event of a started world here, at (x, y) in
    // pixels of its current window `window` (none without one); `held` is every button held
    // after the event. Each drives the trackball channels and the mouse devices itself (the
    // devices take the position and `held`); the generic entries (MouseClick, MouseMove,
    // MouseRelease) serve other hosts.
    //
    // A press of `pressed`: the node under the pointer is kept when a click event of the pressed
    // buttons can use it, and then one click per pressed button is queued, left, right, middle,
    // for the next drawn frame to hit-test; a press of the left button alone starts the
    // trackball channels' drag wherever it is. Answers the kept node, or none. The press's test
    // decides what is queued and what the cursor shows; the node the click events see is the one
    // under the click in the window that takes it, once that frame has moved the scene.
    SWnode* pointerpress(SWwindow* window, int32_t x, int32_t y, tvx::anim::SWmousebutton pressed,
                         tvx::anim::SWmousebutton held);
    // A move by (dx, dy), the last pointer position minus the new one: with `buttons` down (as the
    // event reports them) the window becomes the last mouse window and the arcball and trackball
    // channels drag with the first of left, right and middle among them.
    void pointermove(SWwindow* window, int32_t x, int32_t y, float dx, float dy, tvx::anim::SWmousebutton buttons,
                     tvx::anim::SWmousebutton held);
    // A release of the held buttons `released`: with `trackball` (a left press started the drag)
    // and the left button among them, the trackball channels hear its release. Answers the node
    // under the pointer when a click event of the released buttons can use it, or none.
    SWnode* pointerrelease(SWwindow* window, int32_t x, int32_t y, tvx::anim::SWmousebutton released,
                           tvx::anim::SWmousebutton held, bool trackball);
    // The node under the pointer when a click event of one of the buttons can use it, or none.
    // Positions beyond the shorts of the hit test are pinned to their range, never wrapped onto
    // another pixel.
    SWnode* pointernode(SWwindow* window, int32_t x, int32_t y, tvx::anim::SWmousebutton buttons);

private:
    // The pointer's effects that every mouse entry shares: the trackball channels hear a press or
    // a release; a drag moves the arcball from the window; each mouse device takes the position
    // and its buttons become (buttons | set) & ~clear.
    void presstrackballs(int32_t x, int32_t y, tvx::anim::SWmousebutton button);
    void releasetrackballs(int32_t x, int32_t y, tvx::anim::SWmousebutton button);
    void dragpointer(SWwindow* window, tvx::anim::SWmousebutton button, float dx, float dy);
    void feedmousedevices(int32_t x, int32_t y, uint32_t set, uint32_t clear);

    // Compiles text into `into` and answers the error code. With `cleaned`, references that do
    // not resolve are left out of the copy of the text made there; `stop` (optional) receives
    // how many characters were read.
    int32_t compile(const char* text, SWexpression* into, std::string* cleaned, size_t* stop);

    // ---- world object: state ----
    // Builds the sprite layer with its sprites under the engine object.
    void make_sprite_layer();

    // Time.
    double now_ = 0.0;
    bool fixedrate_ = false;
    double framerate_ = 30.0;
    double fixedstep_ = 1000.0 / 30.0;
    int32_t framestart_ = 0;
    int32_t frameduration_ = 0;
    int32_t fps_ = 0;
    bool firstframe_ = true;
    int32_t framescounted_ = 0;
    int32_t secondstart_ = 0;
    // Simulation.
    bool prepared_ = false;
    bool initialised_ = false;
    bool running_ = false;
    bool signalled_ = false;
    bool loadingsuccessful_ = true;
    bool autoplay_ = false;
    int32_t debugcount_ = 0;
    // What a stop restores.
    bool restorehierarchy_ = true;
    bool resetvertices_ = true;
    bool restorebackground_ = true;
    bool resethidden_ = true;
    bool oldcamera_ = false;
    bool compatibilityallowed_ = true;
    // Picture.
    bool renderfreeze_ = false;
    bool dirty_ = false;
    // Input.
    int32_t hoverx_ = 0;
    int32_t hovery_ = 0;
    double hoverinterval_ = 66.0;
    int32_t cursorhotx_ = -1;
    int32_t cursorhoty_ = -1;
    // Stereo requests.
    bool stereoswitch_ = false;
    bool stereoonrequest_ = false;
    bool stereooffrequest_ = false;
    bool stereoon_ = false;
    bool stereoreinit_ = false;
    // Background.
    CTvx_Background* windowbackground_ = nullptr;
    // Whether the windows have been given the engine object's background since the load began:
    // the loaded one at the first drawing step, unless an action or a stop gave one before.
    bool backgroundshown_ = false;
    // Loading.
    uint32_t loadfileversion_ = 0;
    int32_t fileversion_ = 0;
    int32_t animversion_ = 0;
    SWRawBrowseInfo* browseinfo_ = nullptr;
    bool browsefilter_ = false;
    // Java and the rest.
    SWjavaclassnode* javastartupclass_ = nullptr;
    void* userdata_ = nullptr;
    bool projectsave_ = false;
    bool vertexmotiondisabled_ = false;

    // The parts, made by the constructor in this order. A part that others point into is
    // declared before them, so that a construction that fails half-way takes the parts down in
    // a safe order: the channels outlive the nodes they drive, the engine nodes the twins that
    // point at them.
    CTvx_Timer hovertimer_;
    std::unique_ptr<SWcodecs> codecs_;
    CTvx_Timer clock_;
    SWlist skins_;
    std::unique_ptr<CTvx_MotionChannels> motionchannels_;
    SWlist resethierarchy_;
    CTvx_Devices devices_;
    std::unique_ptr<CTvx_Background> initialbackground_;
    std::unique_ptr<CTvx_CloneManager> clonemanager_;
    std::unique_ptr<CTvx_Object> obj_;
    // Both live in the engine tree, which owns them.
    CTvxRenderLayer* spritelayer_ = nullptr;
    CTvx_LayerSprites* layersprites_ = nullptr;
    std::unique_ptr<SWactions> actions_;
    std::unique_ptr<SWexpressions> expressions_;
    std::unique_ptr<CTvx_Sprites> sprites_;
    std::unique_ptr<SWrootnode> root_;

    // ---- paths, mailboxes and Java class nodes ----
    SWlist javaclasses_;
    tvx::Text javapath_;
    tvx::Text baseurl_;
    tvx::Text urltoload_;
    tvx::Text urltarget_;
    tvx::Text tvxtoload_;

    // ---- the parts that serve the lower tiers' seams ----
    tvx::world::TempFiles tempfiles_;
    // The events, their key table and the host of their engine: the procedures run with the
    // world's action context, and what no part answers comes from the world's narrow interface.
    // Made before the sound runtime, whose removals reach the events, and taken down after it.
    tvx::world::EventRuntime events_{*this, *this, animruntime_, soundruntime_, actions_, expressions_};
    // Reaches the codec registry and the engine object through their owners, which it outlives.
    tvx::world::SoundRuntime soundruntime_{events_, codecs_, obj_, tempfiles_, *this};
    tvx::world::TwinBinder twinbinder_{*this};

    // ---- windows, views, cameras and anti-aliasing ----
    tvx::world::Windows windows_{*this, obj_, twinbinder_, backgroundshown_, lastmousewindow_, debugcount_};
    // The hosts of the nodes and of the animation layer: they reach the node tree, the channels,
    // the codec registry, the engine object and the windows through their owners.
    tvx::world::NodeComposer nodecomposer_{root_, obj_, windows_, lastmousewindow_};
    tvx::world::AnimRuntime animruntime_{root_, motionchannels_, codecs_, obj_, animversion_};
    LoopCallback loopcallback_ = nullptr;
    void* loopcallbackdata_ = nullptr;
    DrawCallback drawcallback_ = nullptr;
    double debugtime_ = 0.0;
    int32_t debugframe_ = 0;

    // ---- user arcball, mouse entry points, click queue and radius ----
    short lastmousex_ = 0;
    short lastmousey_ = 0;
    // The event engine's last hit node is eventhit_; this one is gethit's.
    SWnode* hit_ = nullptr;
    TCheckHitList clicks_;
    bool clickpending_ = false;
    SWwindow* lastmousewindow_ = nullptr;
    bool arcballon_ = false;
    bool arcballmoved_ = false;
    void (*arcballcallback_)(void*) = nullptr;
    void* arcballcallbackdata_ = nullptr;
    tvx::nodes::MovableLink arcballtarget_;
    SWarcballactionnode defaultarcballaction_;
    SWarcballactionnode* arcballaction_ = &defaultarcballaction_;

    // ---- frame step, node frames and camera set-up ----
    // What the camera set-up of one window leaves for the drawing and the second eye.
    struct CameraSetup {
        // An engine camera projected the view: the scene layer is drawn.
        bool applied = false;
        bool oldcamera = false;
        float aspect = 1.0f;
        // The camera frame the projection was set up with (moved by the projection distance for
        // old cameras).
        CTvx_Matrix frame;
    };
    // One window's part of a drawing step: size, change counter, camera, drawing, presenting and
    // one queued click. `forced` carries a change request on to the windows after this one,
    // `failed` a scene that failed to begin. True when the window was presented.
    bool stepwindow(SWwindow* window, bool& forced, bool& failed);
    // Frames the window's camera to the depth of the scene in front of it.
    CameraSetup setupcamera(SWwindow* window, CTvx_View* view, int32_t width, int32_t height);
    // The second eye's projection of a stereo window.
    void setupsecondeye(SWwindow* window, CTvx_View* view, const CameraSetup& setup);
    // The end of a load: the clones resolved, then the clone manager gone.
    void finishloading();
    // A time in milliseconds as the 32-bit unsigned clocks count it: truncated, wrapped modulo
    // 2^32, and 0 for a value that is not finite.
    static uint32_t wholemilliseconds(double ms);

    // Set when a scene failed to begin; the next drawing step resizes the first window with force.
    bool resizepending_ = false;

    // ---- the load progress bar while the file arrives ----
    // The step of a world whose file is still arriving: the windows show the engine object's own
    // layers alone, the progress bar that the front end drives with the bytes so far. A picture
    // is drawn when the bar changed, or when a window asks for one once a bar has been shown;
    // nothing at all while no bar was ever shown, and nothing once the file's load has begun.
    // True when a window was presented.
    bool arrivalstep();
    enum class ArrivalPicture : uint8_t {
        kNone,     // nothing drawn yet
        kBar,      // the bar at arrivalvalue_
        kCleared,  // the bar taken away again (a stream that ended without a load)
        kOver,     // the load has begun: the world's own frames take over
    };
    ArrivalPicture arrivalpicture_ = ArrivalPicture::kNone;
    float arrivalvalue_ = 0.0f;

    // ---- simulation start, stop and reset ----
    // Every recorded node back under its initial parent (the root for none).
    void restore_hierarchy();

    // ---- hit testing, clicks and hover ----

    // ---- loading: interactivity block, container link, resources and class records ----
    // Called once each from the constructor and the destructor.
    void createloadingparts();
    void destroyloadingparts();

    CTvx_AnimationHeader* animheader_ = nullptr;  // a child of the engine object
    SWlist meshentries_;
    uint32_t backgroundcolor_ = 0;
    bool backgroundcolorchanged_ = false;
    std::unique_ptr<CTvx_Background> pendingbackground_;
    std::unique_ptr<CTvx_MaterialManager> materialmanager_;
    std::unique_ptr<SWresources> resources_;
    std::vector<std::unique_ptr<tvx::nodes::MovableLink>> linktwins_;

    // ---- drawing surfaces ----
    static _XDisplay* surfacedisplay(SWworld* world);

    std::unique_ptr<SWsurfaces> surfaces_;

    // ---- tooltips and the version-1 preview ----
    // The step of a world that shows a version-1 file: every window draws the engine object as
    // a turntable placed, scaled and spun from the browse state. True when a window has a view.
    bool previewstep();
    // Sizes the window's view to its rectangle as a drawing step does: with force when a resize
    // is pending (a scene that failed earlier in this step leaves it for the next), else when the
    // size changed.
    void fitwindowsize(SWwindow* window, bool failed);
    // The tooltip half of the hover test with a node under the pointer.
    void hovertooltips(SWnode* node);

    std::unique_ptr<CTvx_ToolTips> tooltips_;

    // ---- sub-worlds ----
    std::unique_ptr<CTvx_SubWorlds> subworlds_;
    bool temporary_ = false;
    CTvx_SpriteBank* spritecursor_ = nullptr;
};
