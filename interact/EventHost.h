// What the events, the actions and the event engine ask of the world that runs them. The world
// implements it; the event list answers it through gethost(), and answers none while the world
// around it is not yet made or already gone.
#pragma once

#include <cstdint>

class CTvx_KeyQueue;
class CTvx_Keyboard;
class CTvx_MotionChannels;
class CTvx_Sounds;
class SWactions;
class SWexpression;
class SWexpressions;
class SWnode;
class SWproperty2;
class SWrootnode;
class SWworld;

class SWeventhost {
public:
    // The node tree, and the node of it with that name (null for none).
    virtual SWrootnode* getrootnode() const = 0;
    virtual SWnode* findeventnode(const char* name) = 0;
    virtual CTvx_MotionChannels* getmotionchannels() const = 0;
    // Expressions and property look-ups by path text or handle.
    virtual SWexpressions* getexpressions() const = 0;
    virtual SWexpression* makeexpression(const char* text, int32_t* error, int32_t* unused = nullptr) = 0;
    virtual SWproperty2* getpropertyfromstring(const char* text, int32_t* error) = 0;
    virtual SWproperty2* getpropertyfromhandle(uint32_t handle) = 0;
    // The keys and the keys pressed and released since the last pass.
    virtual CTvx_Keyboard* getkeyboard() const = 0;
    virtual CTvx_KeyQueue* getkeyqueue() = 0;
    // The node the last click hit, for the click events, and its button.
    virtual SWnode* geteventhitnode() const = 0;
    virtual void seteventhitnode(SWnode* node) = 0;
    virtual int32_t gethitbutton() const = 0;
    // The world's start and stop triggers.
    virtual bool getstarttrigger() const = 0;
    virtual void setstarttrigger(bool on) = 0;
    virtual bool getstoppending() const = 0;
    virtual CTvx_Sounds* getsounds() const = 0;
    // The catalogue of action kinds.
    virtual SWactions* getactions() const = 0;
    // The versions the loaded world was written with: its animation and its file.
    virtual int32_t getanimationversion() const = 0;
    virtual uint32_t GetLoadFileVersion() = 0;
    // The world itself, which the engine hands on to the action procedures and Java calls.
    virtual SWworld* getworld() = 0;

protected:
    ~SWeventhost() = default;
};
