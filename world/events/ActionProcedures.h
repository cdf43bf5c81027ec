// The procedures of the action catalogue: what each kind of action does when the event engine
// runs it. Each receives the world's context and the call: the event, the parameter and the
// argument its kind's row promises (the node of the row's class, the channel, the pair); a null
// or unknown name does nothing, and so does a key where a name is read.
#pragma once

#include "world/events/ActionContext.h"

class CTvx_BVSpeech;
class CTvx_Container;
class CTvx_MotionChannel;
class SWnode;
class SWplayactionnode;
class SWseekactionnode;

namespace tvx::world {

// ---- motion and camera ----
// Node steps, for a walk over a subtree (tvx::nodes::walk_nodes) or a node alone
// (tvx::nodes::visit_node).
// Movable nodes: the legacy controller (made when missing) starts the play or the seek action.
void nodeplaymotion(SWnode* node, ActionContext& context, SWplayactionnode* action);
void nodeseekmotion(SWnode* node, ActionContext& context, SWseekactionnode* action);
// Movable nodes with a legacy controller: its play stops.
void nodestopmotion(SWnode* node);
// Movable nodes, unless `play`: the legacy controller, if any, stops its play.
void setnodemotion(SWnode* node, bool play);
// Movable nodes: back to the "Transform" initial value in rotation, translation or both; the
// other part stays as it is.
void motprop_resetex(SWnode* node, bool rotation, bool translation);
// The node's channels applied and its engine node updated at once.
void noderefreshframe(SWnode* node, ActionContext& context);
// Movable nodes: every trackball channel attached is stopped, doomed (the frame deletes it) and
// detached.
void killtrackballs(SWnode* node);
// Movable nodes: the channel (its type decides) attached for an action run: a clone given the
// node's motion or the node, or the engine's own clone itself. A keyframe or jump-to channel
// without the named motion on the node attaches nothing.
void attachcontrollerclone(SWnode* node, ActionContext& context, CTvx_MotionChannel* channel);

// The speech script of that name: depth first over the container, its children and its
// following siblings; none when there is none.
CTvx_BVSpeech* findspeechscript(CTvx_Container* from, const char* name);

bool action_reset(ActionContext& context, const tvx::interact::ActionCall& call);
// The legacy actions, run by the named node's legacy controller.
bool motion_playsingle(ActionContext& context, const tvx::interact::ActionCall& call);
bool motion_seekmotion(ActionContext& context, const tvx::interact::ActionCall& call);
bool motion_stopsingle(ActionContext& context, const tvx::interact::ActionCall& call);
bool motion_translate(ActionContext& context, const tvx::interact::ActionCall& call);
bool motion_rotate(ActionContext& context, const tvx::interact::ActionCall& call);
// Each also ends every sequence that waits behind a legacy translation (or rotation) of the
// same name.
bool motion_stoptranslate(ActionContext& context, const tvx::interact::ActionCall& call);
bool motion_stoprotate(ActionContext& context, const tvx::interact::ActionCall& call);
bool motion_sequence(ActionContext& context, const tvx::interact::ActionCall& call);
bool motion_stopsequence(ActionContext& context, const tvx::interact::ActionCall& call);
bool motion_setarcball(ActionContext& context, const tvx::interact::ActionCall& call);
bool motion_transformcontroller(ActionContext& context, const tvx::interact::ActionCall& call);
bool motion_stopcontroller(ActionContext& context, const tvx::interact::ActionCall& call);
bool camera_select(ActionContext& context, const tvx::interact::ActionCall& call);
bool camera_gostereo(ActionContext& context, const tvx::interact::ActionCall& call);

// ---- sound ----
bool systembeep(ActionContext& context, const tvx::interact::ActionCall& call);
bool playsound(ActionContext& context, const tvx::interact::ActionCall& call);
bool stopsound(ActionContext& context, const tvx::interact::ActionCall& call);

// ---- connection ----
bool loadurl(ActionContext& context, const tvx::interact::ActionCall& call);
bool loadtvx(ActionContext& context, const tvx::interact::ActionCall& call);
bool sendmessagehost(ActionContext& context, const tvx::interact::ActionCall& call);

// ---- event ----
bool event_signal(ActionContext& context, const tvx::interact::ActionCall& call);
bool event_reset(ActionContext& context, const tvx::interact::ActionCall& call);
bool event_activate(ActionContext& context, const tvx::interact::ActionCall& call);
bool event_disactivate(ActionContext& context, const tvx::interact::ActionCall& call);
bool event_toggle(ActionContext& context, const tvx::interact::ActionCall& call);
bool event_swap(ActionContext& context, const tvx::interact::ActionCall& call);

// ---- render and textures ----
// Hides or shows a movable node; any other node is left alone.
void nodesethide(SWnode* node, bool flag);
bool render_setbackgroundcolor(ActionContext& context, const tvx::interact::ActionCall& call);
bool render_hideobject(ActionContext& context, const tvx::interact::ActionCall& call);
bool render_unhideobject(ActionContext& context, const tvx::interact::ActionCall& call);
bool render_bilinear(ActionContext& context, const tvx::interact::ActionCall& call);
bool render_sethotspotalterego(ActionContext& context, const tvx::interact::ActionCall& call);

// ---- expressions ----
bool expression_evaluate(ActionContext& context, const tvx::interact::ActionCall& call);
bool expression_test(ActionContext& context, const tvx::interact::ActionCall& call);

// ---- cursors ----
bool sprite_setcursor(ActionContext& context, const tvx::interact::ActionCall& call);

// ---- sub-worlds ----
// The named definition's download, placed as the load-world node says.
bool loadzo(ActionContext& context, const tvx::interact::ActionCall& call);
// The named definition's instance (or instances) unloaded by the node's two flags.
bool unloadzo(ActionContext& context, const tvx::interact::ActionCall& call);
// The named definition's instances hidden or shown by the node's hide flag and two flags.
bool hideunhidezo(ActionContext& context, const tvx::interact::ActionCall& call);

// ---- particles ----
// A particle-system node's emission started (with the channel that animates its parameters) or
// stopped, as the action node's start flag says; any other node is left alone.
bool particle_emission(ActionContext& context, const tvx::interact::ActionCall& call);

}  // namespace tvx::world
