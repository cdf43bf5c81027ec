// A made-up action kind and channel kind, compiled into the readers of the kinds' rows for the
// test that a kind is one row: what their rows name, declared for every file that expands them.
#pragma once

#include <cstdint>

class CTvx_MotionChannel;
class SWmovable;
class SWnode;

namespace tvx::anim {
// A channel kind no stored world has.
constexpr uint8_t kChannelMadeUp = 15;
}  // namespace tvx::anim

namespace tvx::world {
class ActionContext;
// The made-up channel kind's rules, which count their calls.
void made_up_bind(CTvx_MotionChannel* channel, SWnode* root);
bool made_up_run(ActionContext& context, CTvx_MotionChannel* channel, SWnode* node);
CTvx_MotionChannel* made_up_attach(ActionContext& context, SWmovable* m, SWnode* node, CTvx_MotionChannel* channel);
}  // namespace tvx::world
