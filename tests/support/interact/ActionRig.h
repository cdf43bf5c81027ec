// A world for running action procedures through the event engine with the real catalogue: events
// and action nodes made in code, host operations recorded, and a probe that tells whether an
// action invalidated the anti-aliasing.
#pragma once

#include "interact/actions/Action.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "support/world/RecordingHostWorld.h"

#include <initializer_list>
#include <string>
#include <vector>

class CTvx_Dummy;
class SWmovable;
class SWnode;
class SWproperty2;

namespace tvxtest {

class ActionRig {
public:
    ActionRig() = default;
    ActionRig(const ActionRig&) = delete;
    ActionRig& operator=(const ActionRig&) = delete;

    // An event of the kind, named, active or not, with autoreset off (so that a world-step event
    // fires once until something resets it).
    SWevent* event(int32_t kind, const char* name = nullptr, bool active = true);
    // An action node of the catalogue type with its class's defaults and one text parameter per
    // text, appended to the event; the node answers as its class.
    template <class Node = SWactionnode>
    Node* action(SWevent* e, int32_t type, std::initializer_list<const char*> texts = {}) {
        return dynamic_cast<Node*>(add_action(e, type, texts));
    }
    // A "Send message to host" action whose message tells the test that its event ran.
    SWactionnode* marker(SWevent* e, const char* text) { return add_action(e, kSendMessage, {text}); }
    // One pass of the event engine.
    void frame(int passes = 1);
    // The texts the world sent to the host, in order; taking them clears the record.
    std::vector<std::string> messages();

    // A plain node under the root.
    SWnode* node(const char* name);
    // A fresh property of the kind, added to the owner.
    static SWproperty2* property(SWnode* owner, const char* name, int32_t kind);
    // A movable node with an engine node of its own, under the parent (the root for none).
    SWmovable* movable(const char* name, SWnode* parent = nullptr);
    // Drops the anti-aliasing countdown to 1, which only an invalidation raises back to 3.
    void arm_antialiasing() { world.windows().InvalidateAntialiasing(true); }
    bool antialiasing_invalidated() const { return world.windows().getantialiasingcountdown() == 3; }

    static constexpr int32_t kSendMessage = 40;

    RecordingHostWorld world;

private:
    SWactionnode* add_action(SWevent* e, int32_t type, std::initializer_list<const char*> texts);
};

}  // namespace tvxtest
