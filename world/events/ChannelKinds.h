// The channel kinds an action can run, one row each: whether the action runs its own channel,
// shared by every run, or a clone made for each node it names.
#pragma once

#include "anim/channels/MotionChannel.h"

#include <cstdint>

namespace tvx::world {

struct ChannelKindRow {
    uint8_t kind;
    bool shared;
};

// Kind 10 has no channel class: it is listed as the channels of stored worlds were run.
inline constexpr ChannelKindRow kChannelKinds[] = {
    {tvx::anim::kChannelKeyframes, true},   {tvx::anim::kChannelRotation, false},
    {tvx::anim::kChannelTranslation, false}, {tvx::anim::kChannelLookAt, true},
    {tvx::anim::kChannelTrackball, true},   {tvx::anim::kChannelJumpTo, true},
    {tvx::anim::kChannelVertexPlay, true},  {tvx::anim::kChannelVertexJumpTo, true},
    {tvx::anim::kChannelParticles, false},  {10, true},
    {tvx::anim::kChannelScale, false},      {tvx::anim::kChannelLegacy, false},
    {tvx::anim::kChannelMaterial, true},    {tvx::anim::kChannelSpeech, true},
};

// Whether an action runs a channel of the kind as its own; a kind of no row is cloned.
constexpr bool shared_channel_kind(uint8_t kind) {
    for (const ChannelKindRow& row : kChannelKinds)
        if (row.kind == kind) return row.shared;
    return false;
}

}  // namespace tvx::world
