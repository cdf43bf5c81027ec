// One call of an action kind's procedure: the event that runs it, the parameter as the kind's
// parameter form gives it, and the argument its argument form gives (interact/actions/ActionKinds.def).
// The runtime fills exactly what the kind's row promises, so that a procedure reads its
// parameter and argument by their own types.
#pragma once

#include <cstdint>
#include <variant>

class CTvx_Key;
class SWactionchannel;
class SWactionnode;
class SWevent;
class SWexpressionnode;

namespace tvx::interact {

// The parameter of one call; at most one part is set, none for a call without one. A kind that
// stores texts receives a name or text, or, run for a key event's hit, the key instead; the
// others receive their byte, expression entry or sprite bank handle.
struct ActionParameter {
    const char* text = nullptr;
    CTvx_Key* key = nullptr;
    const uint8_t* byte = nullptr;
    SWexpressionnode* expression = nullptr;
    const uint32_t* bank = nullptr;
};

// The first two parameters of a kind that takes them as one call; either may be none.
struct ParameterPair {
    const char* first = nullptr;
    const char* second = nullptr;
};

// What the procedure receives beside its parameter: nothing, the action node (of the node class
// its row names), the channel the node runs (shared or this call's own clone), or the pair.
using ActionArgumentValue = std::variant<std::monostate, SWactionnode*, SWactionchannel*, ParameterPair>;

struct ActionCall {
    SWevent* event = nullptr;
    ActionParameter parameter;
    ActionArgumentValue argument;

    // The action node as the node class its row names (the node factory makes that class from
    // the same row); none for another argument form.
    template <class Node>
    Node* node() const {
        const auto* n = std::get_if<SWactionnode*>(&argument);
        return n ? static_cast<Node*>(*n) : nullptr;
    }
    SWactionchannel* channel() const {
        const auto* c = std::get_if<SWactionchannel*>(&argument);
        return c ? *c : nullptr;
    }
    const ParameterPair* pair() const { return std::get_if<ParameterPair>(&argument); }
};

}  // namespace tvx::interact
