// The world's event runtime: the world's list of events and the host its event engine runs them
// with. It keeps what only the events use (the procedure table, the keyboard and the key queue,
// the clicked node and its button, the start and stop triggers) and answers the rest of the
// engine's questions from the world's parts, or from the world through its narrow interface.
#pragma once

#include "interact/actions/ActionKinds.h"
#include "interact/events/EventHost.h"
#include "interact/events/Events.h"
#include "interact/input/Keyboard.h"
#include "nodes/Node.h"
#include "world/events/ActionContext.h"

#include <array>
#include <cstdint>
#include <memory>

class SWactions;
class SWexpressions;

namespace tvx::world {

class AnimRuntime;
class EventWorld;
class SoundRuntime;

class EventRuntime final : public SWevents, public SWeventhost {
public:
    // The catalogue and the expression list are the world's, which makes and replaces them while
    // this runtime lives; the procedures run with the world's action context. The keyboard is
    // made here.
    EventRuntime(EventWorld& world, ActionContext& context, AnimRuntime& anim, SoundRuntime& sounds,
                 const std::unique_ptr<SWactions>& actions, const std::unique_ptr<SWexpressions>& expressions);
    ~EventRuntime() override;
    EventRuntime(const EventRuntime&) = delete;
    EventRuntime& operator=(const EventRuntime&) = delete;

    // The events run here.
    SWeventhost* gethost() override { return this; }
    // The world's Java call.
    void ExecuteJavaMethod(SWevent* event, const char* javaclass, const char* method, const char* parameter) override;
    // Destroys every event and its actions; the world does before the catalogue and the
    // expressions that the action nodes point into go.
    using SWevents::destroyevents;

    // ---- the node tree, expressions and property look-ups ----
    SWrootnode* getrootnode() const override;
    SWnode* findeventnode(const char* name) override;
    SWexpressions* getexpressions() const override { return expressions_.get(); }
    SWexpression* makeexpression(const char* text, int32_t* error, int32_t* unused = nullptr) override;
    SWproperty2* getpropertyfromstring(const char* text, int32_t* error) override;
    SWproperty2* getpropertyfromhandle(uint32_t handle) override;

    // ---- keys ----
    // The key table; it lives as long as the runtime.
    CTvx_Keyboard* getkeyboard() const override { return keyboard_.get(); }
    // Keys the front end reported that the event engine has not taken yet.
    CTvx_KeyQueue* getkeyqueue() override { return &keyqueue_; }

    // ---- the click the click triggers see ----
    // The node the last click hit (none when it hit nothing or the engine has taken it), its
    // name, and its button (1 right, 2 left, 4 middle).
    SWnode* geteventhitnode() const override { return eventhit_; }
    void seteventhitnode(tvx::interact::EventNode* node) override { eventhit_ = tvx::nodes::node_of(node); }
    const char* geteventhitname() const override { return eventhit_ ? eventhit_->getname() : nullptr; }
    int32_t gethitbutton() const override { return hitbutton_; }
    void sethitbutton(int32_t button) { hitbutton_ = button; }

    // ---- start and stop ----
    // Set when the simulation starts; the first world-start event of the next pass takes it.
    bool getstarttrigger() const override { return starttrigger_; }
    void setstarttrigger(bool on) override { starttrigger_ = on; }
    // Set when the simulation is asked to stop; world-stop events fire while it is set.
    bool getstoppending() const override { return stoppending_; }
    void setstoppending(bool on) { stoppending_ = on; }

    // ---- completions, the catalogue, versions and budget ----
    bool takemotioncompletion(const char* name) override;
    bool soundcompleted(const char* name) override;
    SWactions* getactions() const override { return actions_.get(); }
    int32_t getanimationversion() const override;
    uint32_t GetLoadFileVersion() override;
    std::shared_ptr<tvx::scene::WorldBudget> getbudget() const override;

    // ---- running actions ----
    SWactionchannel* makeactionchannel(int32_t type) override;
    void runaction(SWevent* event, SWactionnode* node, tvx::interact::ObjectRef object) override;
    void releasesequence(SWrunningsequence* sequence) override;
    // The procedure that runs the kind of that type id, none for none; a kind without one is
    // skipped. The catalogue's kinds get theirs from their rows when the world is made.
    ActionProcedure getprocedure(int32_t type) const;
    void setprocedure(int32_t type, ActionProcedure procedure);

private:
    EventWorld& world_;
    ActionContext& context_;
    AnimRuntime& anim_;
    SoundRuntime& sounds_;
    const std::unique_ptr<SWactions>& actions_;
    const std::unique_ptr<SWexpressions>& expressions_;

    std::array<ActionProcedure, tvx::interact::kActionTypeLimit> procedures_{};
    std::unique_ptr<CTvx_Keyboard> keyboard_;
    CTvx_KeyQueue keyqueue_;
    SWnode* eventhit_ = nullptr;
    int32_t hitbutton_ = 0;
    bool starttrigger_ = false;
    bool stoppending_ = false;
};

}  // namespace tvx::world
