// The channel kinds an action can run, one row each (world/events/ChannelKinds.def): whether the
// action runs its own channel or a clone for each call, what the channel looks up before a run,
// what the run does for the named node, and what each node takes.
#pragma once

#include "world/events/ActionContext.h"

#include <cstdint>

class CTvx_MotionChannel;
class SWmovable;
class SWnode;

namespace tvx::world {

// Before each run of the action: the channel looks up what it needs in the scene under the root.
using ChannelBind = void (*)(CTvx_MotionChannel* channel, SWnode* root);
// Once a run, for the named node: true when the channel is attached over the node's subtree,
// false for the node alone.
using ChannelRun = bool (*)(ActionContext& context, CTvx_MotionChannel* channel, SWnode* node);
// What the movable node takes of the channel: a clone in the world's running list, the channel
// itself, or none.
using ChannelAttach = CTvx_MotionChannel* (*)(ActionContext& context, SWmovable* m, SWnode* node,
                                              CTvx_MotionChannel* channel);

struct ChannelKindRow {
    uint8_t kind;
    bool shared;  // the action runs its own channel; else a clone for each call
    ChannelBind bind;
    ChannelRun run;
    ChannelAttach attach;
};

// The row of the kind; a kind of no row has a row of the rules every such kind follows.
const ChannelKindRow& channel_kind(uint8_t kind);

// The rules the rows name.
bool run_on_node(ActionContext& context, CTvx_MotionChannel* channel, SWnode* node);
CTvx_MotionChannel* attach_itself(ActionContext& context, SWmovable* m, SWnode* node, CTvx_MotionChannel* channel);
CTvx_MotionChannel* attach_clone(ActionContext& context, SWmovable* m, SWnode* node, CTvx_MotionChannel* channel);

}  // namespace tvx::world
