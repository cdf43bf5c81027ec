// What the action procedures ask of the world that runs them, and the type of a procedure. The
// world implements the context; a procedure receives it with the call (interact/actions/ActionCall.h),
// whose parameter and argument are those its kind's row promises.
#pragma once

#include "interact/actions/ActionCall.h"

class CTvx_Background;
class CTvx_Keyboard;
class CTvx_MotionChannels;
class CTvx_Object;
class CTvx_Sounds;
class CTvx_SpriteBank;
class CTvx_Sprites;
class CTvx_SubWorlds;
class CTvx_Texture;
class SWanimhost;
class SWarcballactionnode;
class SWevent;
class SWexpression;
class SWnode;
class SWproperty2;
class SWrootnode;
class SWrunningsequence;

namespace tvx::world {

class SoundRuntime;
class Windows;

class ActionContext {
public:
    // The node tree, the engine container tree, and the host the channels see the world through.
    virtual SWrootnode* getrootnode() const = 0;
    virtual CTvx_Object* getobj() const = 0;
    virtual SWanimhost* getanimhost() = 0;
    // The channels the world steps every frame, and composing a moved subtree at once.
    virtual CTvx_MotionChannels* getmotionchannels() const = 0;
    virtual void PlayNodeFrame(SWnode* node, bool skip) = 0;
    virtual void MoveTheNodes(SWnode* node) = 0;
    // The windows (their cameras and anti-aliasing), the background they show, stereo set-up.
    virtual Windows& windows() = 0;
    virtual void showbackground(CTvx_Background* background) = 0;
    virtual void requeststereoreinit() = 0;
    virtual void setglobalbilinearfilter(bool on) = 0;
    virtual CTvx_Texture* gettexture(const char* name) const = 0;
    // Sounds, sprites and sub-worlds.
    virtual CTvx_Sounds* getsounds() const = 0;
    virtual SoundRuntime& soundruntime() = 0;
    virtual CTvx_Sprites* getsprites() const = 0;
    virtual void handspritecursor(CTvx_SpriteBank* bank) = 0;
    virtual CTvx_SubWorlds* getsubworlds() const = 0;
    // The arcball's binding.
    virtual void setarcball(bool on) = 0;
    virtual void setarcballtarget(SWnode* node) = 0;
    virtual void setarcballaction(SWarcballactionnode* action) = 0;
    // Events, running sequences, keys, expressions and properties.
    virtual SWevent* getevent(const char* name) const = 0;
    virtual SWrunningsequence* getfirstsequence() const = 0;
    virtual CTvx_Keyboard* getkeyboard() const = 0;
    virtual SWproperty2* solveexpression(SWexpression* expression) = 0;
    virtual SWproperty2* getpropertyfromstring(const char* text, int32_t* error) = 0;
    // What the actions hand the host: a link with its target frame, a world to load, a message.
    virtual void seturltoload(const char* url) = 0;
    virtual void seturltarget(const char* target) = 0;
    virtual void settvxtoload(const char* url) = 0;
    virtual void SendMessageToHost(const char* text) = 0;

protected:
    ~ActionContext() = default;
};

// What runs one action kind. The answer is unused: every procedure answers true.
using ActionProcedure = bool (*)(ActionContext& context, const tvx::interact::ActionCall& call);

}  // namespace tvx::world
