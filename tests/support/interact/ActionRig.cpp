// The action rig.
#include "support/interact/ActionRig.h"

#include "interact/actions/Action.h"
#include "interact/values/Property.h"
#include "scene/nodes/Dummy.h"
#include "scene/Object.h"
#include "nodes/Movable.h"

namespace tvxtest {

// Builds events, action nodes and scene nodes inside one recording world, then runs them and reads
// back what reached the host. A test makes an event, attaches actions to it, calls frame to
// execute the events and then messages to collect the sent texts. A new event gets the same value
// for its initial and its current status.
SWevent* ActionRig::event(int32_t kind, const char* name, bool active) {
    SWevent* e = world.events().addevent(false, kind);
    e->setname(name);
    e->setinitialstatus(active);
    e->setstatus(active);
    return e;
}

SWactionnode* ActionRig::add_action(SWevent* e, int32_t type, std::initializer_list<const char*> texts) {
    SWactionnode* a = make_action_node(type);
    a->kind = world.getactions()->findaction(type);
    a->id = world.events().getnextactionid();
    for (const char* t : texts) a->addparameter(const_cast<char*>(t), tvx::interact::kParamText, true);
    e->attachaction(a);
    return a;
}

void ActionRig::frame(int passes) {
    for (int i = 0; i < passes; ++i) world.events().executeevents();
}

std::vector<std::string> ActionRig::messages() {
    std::vector<std::string> out;
    for (const HostCall& c : world.calls())
        if (c.op == "SendMessageToHost") out.push_back(c.texts.at(0));
    // The texts are copied out first, because this empties the whole call record. Other host
    // operations go with it, so a test that needs them must read them before calling messages.
    world.clear();
    return out;
}

SWnode* ActionRig::node(const char* name) {
    auto* n = new SWnode();
    n->setname(name);
    n->add(world.getrootnode());
    return n;
}

SWproperty2* ActionRig::property(SWnode* owner, const char* name, int32_t kind) {
    auto* p = new SWproperty2(kind);
    p->setname(name);
    owner->SWproperties2::add(&p);
    return p;
}

SWmovable* ActionRig::movable(const char* name, SWnode* parent) {
    auto* engine = new CTvx_Dummy;
    world.getobj()->AddNode(engine);
    auto* n = new SWmovable();
    n->setname(name);
    n->setmesh(engine);
    n->add(parent ? parent : world.getrootnode());
    return n;
}

}  // namespace tvxtest
