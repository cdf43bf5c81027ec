// The channel a new transform node runs, made by the kind of its action.
#include "world/events/EventRuntime.h"

#include "anim/channels/MotionKeyframes.h"
#include "anim/channels/MotionKinds.h"
#include "anim/channels/MotionTrackball.h"
#include "interact/ActionKinds.h"

using namespace tvx::interact;

namespace {

// A new channel of the class, switched to the kind when the class serves several.
template <class Channel>
CTvx_MotionChannel* make(uint8_t kind) {
    auto* c = new Channel();
    if (c->GetType() != kind) c->ChangeType(kind);
    return c;
}

CTvx_MotionChannel* make_channel(int32_t type) {
    using namespace tvx::anim;
#define TVX_NO_CHANNEL nullptr
#define TVX_CHANNEL_NONE nullptr
#define TVX_CHANNEL(Class, kind) make<Class>(kind)
    switch (type) {
#define TVX_ACTION_KIND(Name, type, name, group, tags, node, parameters, argument, names, channel, procedure) \
    case type: return channel;
#include "interact/ActionKinds.def"
#undef TVX_ACTION_KIND
        default: return nullptr;
    }
#undef TVX_CHANNEL
#undef TVX_CHANNEL_NONE
#undef TVX_NO_CHANNEL
}

}  // namespace

SWactionchannel* tvx::world::EventRuntime::makeactionchannel(int32_t type) { return make_channel(type); }
