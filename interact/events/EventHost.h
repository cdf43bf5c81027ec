// What the events, the actions and the event engine ask of the world that runs them. The world
// implements it; the event list answers it through gethost(), and answers none while the world
// around it is not yet made or already gone.
#pragma once

#include "interact/actions/ActionObject.h"
#include "interact/events/EventNode.h"

#include <cstdint>
#include <memory>

namespace tvx::scene {
class WorldBudget;
}

class CTvx_KeyQueue;
class CTvx_Keyboard;
class SWactionchannel;
class SWactionnode;
class SWactions;
class SWevent;
class SWexpression;
class SWexpressions;
class SWproperty2;
class SWrunningsequence;

class SWeventhost {
public:
    // The node tree, and the node of it with that name (null for none).
    virtual tvx::interact::EventNode* getrootnode() const = 0;
    virtual tvx::interact::EventNode* findeventnode(const char* name) = 0;
    // Expressions and property look-ups by path text or handle.
    virtual SWexpressions* getexpressions() const = 0;
    virtual SWexpression* makeexpression(const char* text, int32_t* error, int32_t* unused = nullptr) = 0;
    virtual SWproperty2* getpropertyfromstring(const char* text, int32_t* error) = 0;
    virtual SWproperty2* getpropertyfromhandle(uint32_t handle) = 0;
    // The keys and the keys pressed and released since the last pass.
    virtual CTvx_Keyboard* getkeyboard() const = 0;
    virtual CTvx_KeyQueue* getkeyqueue() = 0;
    // The node the last click hit, for the click events, its name and its button.
    virtual tvx::interact::EventNode* geteventhitnode() const = 0;
    virtual void seteventhitnode(tvx::interact::EventNode* node) = 0;
    virtual const char* geteventhitname() const = 0;
    virtual int32_t gethitbutton() const = 0;
    // The world's start and stop triggers.
    virtual bool getstarttrigger() const = 0;
    virtual void setstarttrigger(bool on) = 0;
    virtual bool getstoppending() const = 0;
    // Motion completion: takes one completion of the movable node of that name, answering
    // whether it had one.
    virtual bool takemotioncompletion(const char* name) = 0;
    // Sound completion: whether the sound of that name has completed (none has once the world's
    // sounds were released).
    virtual bool soundcompleted(const char* name) = 0;
    // The catalogue of action kinds.
    virtual SWactions* getactions() const = 0;
    // The versions the loaded world was written with: its animation and its file.
    virtual int32_t getanimationversion() const = 0;
    virtual uint32_t GetLoadFileVersion() = 0;
    // The budget what the actions read outside the world's tree is charged to; none before the
    // world has one.
    virtual std::shared_ptr<tvx::scene::WorldBudget> getbudget() const = 0;

    // The channel a new action node of the kind runs, or none.
    virtual SWactionchannel* makeactionchannel(int32_t type) = 0;
    // Runs the procedure of the node's kind with the pass's object, once for each parameter.
    virtual void runaction(SWevent* event, SWactionnode* node, tvx::interact::ObjectRef object) = 0;
    // Clears every running channel's pointer at the sequence before it goes.
    virtual void releasesequence(SWrunningsequence* sequence) = 0;

protected:
    ~SWeventhost() = default;
};
