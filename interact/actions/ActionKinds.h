// The action kinds: their names and type ids, and what each reader of a kind looks up in its row
// (interact/actions/ActionKinds.def): the records that carry it, how they store its parameters, what its
// procedure receives, what its texts name and whether its node runs a channel.
#pragma once

#include <cstdint>

namespace tvx::interact {

// The type ids that world files store and that the catalogue registers each kind under.
enum ActionKind : int32_t {
#define TVX_ACTION_KIND_ENUM
#define TVX_ACTION_KIND(Name, type, ...) kAction##Name = type,
#include "interact/actions/ActionKinds.def"
#undef TVX_ACTION_KIND
#undef TVX_ACTION_KIND_ENUM
};

// Every type id is below it.
inline constexpr int32_t kActionTypeLimit = 128;

// How an action record stores the kind's parameters.
enum class ActionParameters : uint8_t {
    kTexts,        // n texts, the empty ones dropped
    kNone,         // nothing
    kByte,         // one byte
    kExpressions,  // n expression handles, each found one borrowed
    kCursorBank,   // one sprite bank handle (a word, 0 until read)
    kBackground,   // the background's colour or sub-records, into the node
};

// What the kind's procedure receives beside its parameter.
enum class ActionArgument : uint8_t {
    kNothing,
    kNode,            // the action node
    kLegacyNode,      // the action node, whose running sequence the legacy controller takes
    kChannel,         // the node's channel, shared or cloned for each call
    kParameterPair,   // the first two parameters, as one call
};

// What the kind's text parameters name: what a sub-world merge translates them through.
enum class ActionNames : uint8_t { kNothing, kNodes, kSounds, kSubWorlds, kMaterials, kEvents };

// What else of the kind's node a sub-world merge renames, through the scene-graph records.
enum class ActionMerge : uint8_t {
    kNothing,
    kChannelTarget,  // the target frame name of its node's channel
    kRootName,       // the node name its loaded world is placed under
};

struct ActionKindRow {
    int32_t type;
    const char* name;   // the catalogue's name; none for a kind without an entry
    const char* group;  // the catalogue's group; none for a kind without an entry
    const char* tags;   // the records' four-character tags, separated by a space; variant n is the n-th
    ActionParameters parameters;
    ActionArgument argument;
    ActionNames names;
    ActionMerge merge;
    bool channel;  // its node is a transform node, which may run a channel
};

// The row of the type id; none for a type no kind has.
const ActionKindRow* action_kind(int32_t type);
// The rows in the catalogue's order, then the kinds without an entry.
const ActionKindRow* action_kinds_begin();
const ActionKindRow* action_kinds_end();
// The kind and record variant an action record's tag names; false for a tag that is none. These
// tags are action kinds only inside an action list: the same codes mean property kinds and sounds
// to other readers.
bool action_record(uint32_t tag, int32_t& type, int32_t& variant);

// The kinds whose node runs a motion channel (a transform node).
inline bool is_channel_kind(int32_t type) {
    const ActionKindRow* row = action_kind(type);
    return row && row->channel;
}

}  // namespace tvx::interact
