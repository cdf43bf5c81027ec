// Test helpers that build and read the names events and actions use: an action of a catalogue
// kind with one text parameter, the text parameters of an action, the sound names of an event.
#pragma once

#include "interact/actions/Action.h"
#include "interact/events/Event.h"
#include "world/core/World.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tvxtest {

// A new action of the catalogue kind with that type id, holding one text parameter.
inline SWactionnode* add_text_action(SWworld& world, SWevent* event, int32_t type, const char* text) {
    SWactionnode* a = event->addaction(world.getactions()->findaction(type));
    a->addparameter(const_cast<char*>(text), tvx::interact::kParamText, true);
    return a;
}

// The action's parameters in order, as texts ("" for a parameter that holds no text).
inline std::vector<std::string> text_parameters(const SWactionnode* a) {
    std::vector<std::string> out;
    for (SWlistnode* n = a->parameters.getfirst(); n; n = n->next) {
        auto* p = static_cast<SWactionparameter_node*>(n);
        auto* text = static_cast<const char*>(p->getcontent(tvx::interact::kParamText));
        out.push_back(text ? text : "");
    }
    return out;
}

// The sound names a sound-completion event waits for, in order.
inline std::vector<std::string> sound_target_names(const SWevent* event) {
    std::vector<std::string> out;
    for (SWlistnode* n = event->getsoundtargets()->getfirst(); n; n = n->next)
        out.push_back(static_cast<totest_node*>(n)->name.get());
    return out;
}

}  // namespace tvxtest
