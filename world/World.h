// One loaded world: the owner of the scene-graph root, the sounds, the expressions, and the
// lookups of properties by reference text and by handle.
#pragma once

#include "interact/Events.h"
#include "interact/Expression.h"
#include "interact/Text.h"
#include "scene/TwinHost.h"
#include "fileformat/List.h"
#include "world/Devices.h"
#include "world/Keyboard.h"
#include "world/MovableLink.h"
#include "world/Node.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CTvx_AnimationHeader;
class CTvx_Background;
class CTvx_HunkFile;
class CTvx_Material;
class CTvx_MaterialManager;
class CTvx_MotionChannels;
class CTvx_Object;
class CTvx_Texture;
class CTvx_Sound;
class CTvx_Sounds;
class SWactions;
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
    // The property with the handle: nodes (depth first), events, sounds, then resources; none when
    // none has it.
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
    // The clone manager of the current download (made by begindownload), or none.
    CTvx_CloneManager* getclonemanager() override { return clonemanager_.get(); }
    // The old-camera compatibility flag, set from the animation header of old files.
    bool getlegacyprojection() override { return oldcameracompatibility_; }
    // The animation header's camera flag; -1 without a header.
    int32_t getstartcameraid() override;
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
    // Sound operations wait in their queue for the next frame step, which carries them out in the
    // order remove, initialise, play, stop. A sound may stand in a queue more than once.
    void asyninit(CTvx_Sound* sound);
    void asynplaysound(CTvx_Sound* sound);
    void asynstopsound(CTvx_Sound* sound);
    SWlist* getinitqueue() { return &initqueue_; }
    SWlist* getplayqueue() { return &playqueue_; }
    SWlist* getstopqueue() { return &stopqueue_; }
    SWlist* getremovequeue() { return &removequeue_; }

    // Files deleted when the world goes. Entries may repeat; removal takes the first equal path
    // (case matters) off the list and leaves the file alone.
    void addfiletoremove(const char* path);
    void removefiletoremove(const char* path);
    // Deletes every listed file, in list order, ignoring failures; the entries stay listed.
    void cleanfilestoremove();
    const SWlist* getfilestoremove() const { return &filestoremove_; }

    // Paths the host gives: a setter stores a copy (none for none), a getter answers the copy.
    // File names are appended to the temporary and Java folders directly.
    void settemppath(const char* path) { temppath_ = tvx::interact::copy_text(path); }
    const char* gettemppath() const { return temppath_.get(); }
    void setjavapath(const char* path) { javapath_ = tvx::interact::copy_text(path); }
    const char* getjavapath() const { return javapath_.get(); }
    void setbaseurl(const char* url) { baseurl_ = tvx::interact::copy_text(url); }
    const char* getbaseurl() const { return baseurl_.get(); }

    // Mailboxes through which actions hand the host a link to open and a world file to load. A
    // taker gets the value once, as its own copy, and the mailbox is empty afterwards. A value
    // that may not leave the viewer (checked against the base URL) is not stored, and a target
    // frame is kept only while a URL waits with it.
    void seturltoload(const char* url);
    tvx::interact::Text geturltoload();
    void seturltarget(const char* target);
    tvx::interact::Text geturltarget();
    void settvxtoload(const char* url);
    tvx::interact::Text gettvxtoload();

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
    SWjavaclassnode* getjavastartupclass() const { return javastartupclass_; }
    void setjavastartupclass(SWjavaclassnode* c) { javastartupclass_ = c; }

    // ---- windows, views, cameras and anti-aliasing ----

    // ---- user arcball, mouse entry points, click queue and radius ----

    // ---- loading: interactivity block, container link, resources and class records ----
    // Host hooks around changes a host may be drawing; the world's own do nothing.
    virtual void getviewobjcontrol() {}
    virtual void releaseviewobjcontrol() {}
    // Told once per load that the scene can start; the world's own does nothing.
    virtual void SimulationCanStart() {}
    // Starts a load: fresh flags, a fresh clone manager (the previous one is deleted), the
    // version code recorded and the load file version worked out again from the next file.
    void begindownload(uint32_t version);
    // Signals that the scene can start, once per load.
    void checkloadcallback();
    // Makes a world that was not loaded from a file ready, and signals it once.
    void forceinit();
    bool loadingwassuccesful() const { return loadingsuccessful_; }
    bool filewasexportedbyeditor() const { return initialised_; }
    bool getsignalled() const { return signalled_; }
    bool getbrowsefilter() const { return browsefilter_; }
    bool getradiusstale() const { return radiusstale_; }
    bool GetEnableRenderFreeze() const { return renderfreeze_; }
    uint32_t getfileversion() const { return fileversion_; }
    int32_t getanimationversion() const { return animversion_; }
    bool getoldcameracompatibility() const { return oldcameracompatibility_; }
    // Taken only while compatibility is allowed (always).
    void setoldcameracompatibility(bool on) {
        if (compatibilityallowed_) oldcameracompatibility_ = on;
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
    void setglobalbilinearfilter(bool on);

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
    // "RESOURCE:name.property" for a property of a resource, written to *text (the caller
    // frees it with delete[]); false and *text untouched when no resource owns it.
    bool getresourcepropertystring(SWproperty2* property, char** text) const;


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
    SWlist filestoremove_;
    SWlist javaclasses_;
    SWlist playqueue_;
    SWlist stopqueue_;
    SWlist initqueue_;
    SWlist removequeue_;
    tvx::interact::Text temppath_;
    tvx::interact::Text javapath_;
    tvx::interact::Text baseurl_;
    tvx::interact::Text urltoload_;
    tvx::interact::Text urltarget_;
    tvx::interact::Text tvxtoload_;
    SWjavaclassnode* javastartupclass_ = nullptr;

    // ---- windows, views, cameras and anti-aliasing ----

    // ---- user arcball, mouse entry points, click queue and radius ----

    // ---- loading: interactivity block, container link, resources and class records ----
    // Called once each from the constructor and the destructor.
    void createloadingparts();
    void destroyloadingparts();

    bool signalled_ = false;
    bool loadingsuccessful_ = true;
    bool browsefilter_ = false;
    bool radiusstale_ = true;
    bool renderfreeze_ = false;
    bool oldcameracompatibility_ = false;
    bool compatibilityallowed_ = true;
    uint32_t fileversion_ = 0;
    int32_t animversion_ = 0;
    CTvx_AnimationHeader* animheader_ = nullptr;  // a child of the engine object
    std::unique_ptr<CTvx_CloneManager> clonemanager_;
    SWlist meshentries_;
    uint32_t backgroundcolor_ = 0;
    bool backgroundcolorchanged_ = false;
    std::unique_ptr<CTvx_Background> pendingbackground_;
    std::unique_ptr<CTvx_MaterialManager> materialmanager_;
    std::unique_ptr<SWresources> resources_;
    std::vector<std::unique_ptr<tvx::world::MovableLink>> linktwins_;
};
