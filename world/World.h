// One loaded world: the owner of the scene-graph root, the sounds, the expressions, and the
// lookups of properties by reference text and by handle.
#pragma once

#include "interact/ActionNodes.h"
#include "interact/Events.h"
#include "interact/Expression.h"
#include "scene/TwinHost.h"
#include "world/ClickQueue.h"
#include "world/Devices.h"
#include "world/Keyboard.h"
#include "world/MovableLink.h"
#include "world/Node.h"

#include <cstdint>
#include <memory>
#include <string>

class CTvx_MotionChannels;
class CTvx_Object;
class CTvx_Texture;
class CTvx_Sounds;
class SWactions;
class SWproperty2;
class SWnode;
class SWrootnode;
class SWwindow;
struct Tvx_XWindow;

class SWworld : public SWevents, public tvx::scene::TwinHost {
public:
    SWworld();
    ~SWworld() override;
    SWworld(const SWworld&) = delete;
    SWworld& operator=(const SWworld&) = delete;

    SWrootnode* getrootnode() const { return root_.get(); }
    SWrootnode* getrootnode() override { return root_.get(); }
    // The root of the engine container tree; none before one exists.
    CTvx_Object* getobj() const { return obj_.get(); }
    CTvx_Object* getobj() override { return obj_.get(); }
    // The first texture of the engine tree whose name equals the text exactly; none for no text.
    CTvx_Texture* gettexture(const char* name) const;
    // As above, and writes the texture's width and height and answers its 32-bit texels; none
    // (and nothing written) when no texture has the name.
    uint32_t* gettexture(const char* name, uint32_t* width, uint32_t* height) const;
    // The sound list; none once it has been released.
    CTvx_Sounds* getsounds() const { return sounds_.get(); }
    SWexpressions* getexpressions() { return &expressions_; }
    // The catalogue of action kinds; it outlives every action node of the world.
    SWactions* getactions() const { return actions_.get(); }
    // The key table; it lives as long as the world.
    CTvx_Keyboard* getkeyboard() const { return keyboard_.get(); }
    // Keys the front end reported that the event engine has not taken yet.
    CTvx_KeyQueue* getkeyqueue() { return &keyqueue_; }
    // The input devices Java code created.
    CTvx_Devices* getdevices() { return &devices_; }
    // The click the event engine's click triggers see: the node the last click hit (none when it
    // hit nothing or the engine has taken it) and its button (1 right, 2 left, 4 middle).
    SWnode* geteventhitnode() const { return eventhit_; }
    void seteventhitnode(SWnode* node) { eventhit_ = node; }
    int32_t gethitbutton() const { return hitbutton_; }
    void sethitbutton(int32_t button) { hitbutton_ = button; }
    // Set when the simulation starts; the first world-start event of the next pass takes it.
    bool getstarttrigger() const { return starttrigger_; }
    void setstarttrigger(bool on) { starttrigger_ = on; }
    // Set when the simulation is asked to stop; world-stop events fire while it is set.
    bool getstoppending() const { return stoppending_; }
    void setstoppending(bool on) { stoppending_ = on; }
    // The channels the world steps every frame.
    CTvx_MotionChannels* getmotionchannels() const { return motionchannels_.get(); }

    // A new window on the native window, after the others.
    SWwindow* newwindow(Tvx_XWindow* window, bool stereo, int32_t flags);
    // Removes and destroys the window; nothing for none.
    void deletewindow(SWwindow* window);
    SWwindow* getfirstwindow() const;
    // The window after the given one; none for none or at the end.
    SWwindow* getnextwindow(SWwindow* window) const;

    // Fills the catalogue (the constructor does).
    void InitGroundActions();

    // Compiles the text into a new expression (the caller owns it). On failure: none, with *error
    // set to the code. No text: none, *error untouched. `unused` is never written.
    SWexpression* makeexpression(const char* text, int32_t* error, int32_t* unused = nullptr);
    // The property a reference "[prefix:]object.property" names, with *error (optional) set to 0
    // or the code.
    SWproperty2* getpropertyfromstring(const char* text, int32_t* error);
    // The value of the expression as a new property for the caller, or none.
    SWproperty2* solveexpression(SWexpression* expression);
    // Compiles the expression's source into its own tokens again, cutting references that do not
    // resolve out of the source.
    void checkcleanexpression(SWexpression* expression);
    // The property with the handle: nodes (depth first), events, then sounds; none when none has it.
    SWproperty2* getpropertyfromhandle(uint32_t handle);

    // ---- the scene loaders' view of the world: each twin operation is the node's own ----
    // World state that the world's later parts own answers as a world without a window, codecs,
    // clone manager or animation header does.
    void setinitialised() override { initialised_ = true; }
    bool getinitialised() const { return initialised_; }
    // The four version digits of the loaded file read as a decimal number ("0940" gives 940),
    // worked out once from the root object and then cached.
    uint32_t GetLoadFileVersion() override;
    // Sets the cached version (0 lets it be worked out again).
    void ForceLoadFileVersion(uint32_t version) { loadfileversion_ = version; }
    SWcodecs* getcodecs() override { return nullptr; }
    CTvx_CloneManager* getclonemanager() override { return nullptr; }
    bool getlegacyprojection() override { return false; }
    int32_t getstartcameraid() override { return -1; }
    tvx::scene::Twin* findbyname(tvx::scene::Twin* from, const char* name) override;
    // Detaches the twin first, so the tree never holds a node twice; a parent inside the twin's
    // own subtree is refused.
    void add(tvx::scene::Twin* twin, tvx::scene::Twin* parent) override;
    tvx::scene::Twin* getparent(tvx::scene::Twin* twin) override;
    void setoriginalparent(tvx::scene::Twin* twin, tvx::scene::Twin* parent) override;
    void setid(tvx::scene::Twin* twin, int32_t id) override;
    int32_t getid(tvx::scene::Twin* twin) override;
    void setname(tvx::scene::Twin* twin, const char* name) override;
    const char* getname(tvx::scene::Twin* twin) override;
    void setendusersvisibility(tvx::scene::Twin* twin, bool visible) override;
    void addmotion(tvx::scene::Twin* twin, const char* target_name) override;
    void setmesh(tvx::scene::Twin* twin, CTvx_Node* node) override;
    void setpivot(tvx::scene::Twin* twin, const CTvx_Matrix& m) override;
    void settransform(tvx::scene::Twin* twin, const CTvx_Matrix& m) override;
    void setreferencematrix(tvx::scene::Twin* twin, const CTvx_Matrix& m) override;
    void settransforminitialvalue(tvx::scene::Twin* twin, const CTvx_Matrix& m) override;
    CTvx_Matrix computeglobalxform(tvx::scene::Twin* twin) override;
    CTvx_Matrix getglobalxform(tvx::scene::Twin* twin) override;
    void setglobalxform(tvx::scene::Twin* twin, const CTvx_Matrix& m) override;
    void setyon(tvx::scene::Twin* twin, float yon) override;
    void setfov(tvx::scene::Twin* twin, float fov) override;
    // Attaches the camera under the parent (the root for none).
    void addcamera(tvx::scene::Twin* twin, tvx::scene::Twin* parent) override;
    void setwindowcamera(tvx::scene::Twin*) override {}

    // ---- world object: host operations, state, accessors and lookups ----

    // ---- sounds, sound queues, temporary files, paths, mailboxes and Java class nodes ----

    // ---- windows, views, cameras and anti-aliasing ----

    // ---- user arcball, mouse entry points, click queue and radius ----
    // A button press at (x, y) in window pixels: queued for the hit test of the next drawn frame.
    // Nothing for no button.
    void mouseclick(tvx::world::SWmousebutton button, short x, short y);
    // The pointer at (x, y) with the buttons held. With a button held it drags: the arcball
    // takes a single button's mode (any other state drags as the middle button) and the
    // movement since the last position; the window becomes the last mouse window. The mouse
    // devices take the position and the state in every case.
    void MouseMove(SWwindow* window, short x, short y, tvx::world::SWmousebutton state);
    // A button released at (x, y): the trackball channels hear it, and the mouse devices take
    // the position and clear the mask's bits. Nothing for no button.
    void MouseRelease(short x, short y, tvx::world::SWmousebutton button, tvx::world::SWmousebutton mask);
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
    void movearcball(tvx::world::SWmousebutton button, float dx, float dy);
    // The drag step of the mode into out (which should hold the identity), with the current
    // arcball action's speeds and the world's radius.
    void BuildArcTransf(unsigned char mode, float dx, float dy, CTvx_Matrix* out);
    void setarcball(bool on) { arcballon_ = on; }
    bool getarcball() const { return arcballon_; }
    // Only movable nodes can be dragged: anything else clears the target. The target is
    // forgotten when the node is destroyed.
    void setarcballtarget(SWnode* node);
    SWnode* getarcballtarget() const;
    // The action whose button modes and speeds the arcball uses; none restores the world's own
    // (modes 3, 6, 7, speeds 100). A bound action must outlive its binding.
    void setarcballaction(SWarcballactionnode* action) { arcballaction_ = action ? action : &defaultarcballaction_; }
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
    // The scene's radius for scaling drag steps: half the size of every mesh, summed over the
    // scene graph (a mesh in a named selection counts again through it). Worked out again when
    // marked stale.
    float getradius();
    void setradiusstale() { radiusstale_ = true; }

    // ---- loading: interactivity block, container link, resources and class records ----


private:
    // Compiles text into `into` and answers the error code. With `cleaned`, references that do
    // not resolve are left out of the copy of the text made there; `stop` (optional) receives
    // how many characters were read.
    int32_t compile(const char* text, SWexpression* into, std::string* cleaned, size_t* stop);

    std::unique_ptr<SWactions> actions_;
    // Declared before the tree, so the channels outlive the nodes they drive.
    std::unique_ptr<CTvx_MotionChannels> motionchannels_;
    // Declared before the tree, so the engine nodes outlive the twins that point at them.
    std::unique_ptr<CTvx_Object> obj_;
    std::unique_ptr<SWrootnode> root_;
    std::unique_ptr<CTvx_Sounds> sounds_;
    SWexpressions expressions_{this};
    std::unique_ptr<SWlist> windows_;
    std::unique_ptr<CTvx_Keyboard> keyboard_ = std::make_unique<CTvx_Keyboard_X11>();
    CTvx_KeyQueue keyqueue_;
    CTvx_Devices devices_;
    SWnode* eventhit_ = nullptr;
    int32_t hitbutton_ = 0;
    bool starttrigger_ = false;
    bool stoppending_ = false;
    uint32_t loadfileversion_ = 0;
    bool initialised_ = false;

    // ---- world object: state ----

    // ---- sounds, sound queues, temporary files, paths, mailboxes and Java class nodes ----

    // ---- windows, views, cameras and anti-aliasing ----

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
    tvx::world::MovableLink arcballtarget_;
    SWarcballactionnode defaultarcballaction_;
    SWarcballactionnode* arcballaction_ = &defaultarcballaction_;
    float radius_ = 0.0f;
    bool radiusstale_ = true;

    // ---- loading: interactivity block, container link, resources and class records ----

};
