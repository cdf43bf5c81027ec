// The channel a new transform node runs, made by the kind of its action.
#include "world/events/EventRuntime.h"

#include "anim/channels/MotionChannel.h"
#include "interact/actions/ActionKinds.h"

namespace {

// A new channel of the kind the action's row names; none for a kind whose node runs none.
CTvx_MotionChannel* channel_of_action(int32_t type) {
    using namespace tvx::anim;
#define TVX_NO_CHANNEL nullptr
#define TVX_CHANNEL_NONE nullptr
#define TVX_CHANNEL(kind) make_channel(kind)
    switch (type) {
#define TVX_ACTION_KIND(Name, type, name, group, tags, node, parameters, argument, names, merge, channel, procedure) \
    case type: return channel;
#include "interact/actions/ActionKinds.def"
#undef TVX_ACTION_KIND
        default: return nullptr;
    }
#undef TVX_CHANNEL
#undef TVX_CHANNEL_NONE
#undef TVX_NO_CHANNEL
}

}  // namespace

SWactionchannel* tvx::world::EventRuntime::makeactionchannel(int32_t type) { return channel_of_action(type); }
