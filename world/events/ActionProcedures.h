// The procedures of the action catalogue: what each kind of action does when the event engine
// runs it. Each receives the event, the world, the parameter and the argument the engine chose
// for its kind; a null or unknown name, or an argument of the wrong kind, does nothing.
#pragma once

#include "interact/Action.h"

class CTvx_BVSpeech;
class CTvx_Container;
class SWnode;
class SWworld;

namespace tvx::world {

// The parameter as a name or text, or none. A key handed on by an apply-to-hit action of a key
// event is no text, and reading it as one would run past the key.
const char* parameter_text(SWworld* world, void* parameter);

// ---- motion and camera ----
// Node steps, each of the form (node, data, data2) for SWnode::dispatch and SWnode::execute.
// Movable nodes: the legacy controller (made when missing; `world` is the SWworld) starts the
// play or the seek action `action`.
void nodeplaymotion(SWnode* node, void* world, void* action);
void nodeseekmotion(SWnode* node, void* world, void* action);
// Movable nodes with a legacy controller: its play stops.
void nodestopmotion(SWnode* node, void* unused, void* unused2);
// Movable nodes with a zero flag (`data` null): the legacy controller, if any, stops its play.
void setnodemotion(SWnode* node, void* flag, void* play);
// Movable nodes: back to the "Transform" initial value in rotation (`rotation` non-null),
// translation (`translation` non-null) or both; the other part stays as it is.
void motprop_resetex(SWnode* node, void* rotation, void* translation);
// The node's channels applied and its engine node updated at once (`world` is the SWworld).
void noderefreshframe(SWnode* node, void* world, void* unused);
// Movable nodes: every trackball channel attached is stopped, doomed (the frame deletes it) and
// detached.
void killtrackballs(SWnode* node, void* unused, void* unused2);
// Movable nodes: the channel `channel` (its type decides) attached for an action run: a clone
// given the node's motion or the node, or the engine's own clone itself; `world` is the SWworld.
// A keyframe or jump-to channel without the named motion on the node attaches nothing.
void attachcontrollerclone(SWnode* node, void* world, void* channel);

// The speech script of that name: depth first over the container, its children and its
// following siblings; none when there is none.
CTvx_BVSpeech* findspeechscript(CTvx_Container* from, const char* name);

bool action_reset(SWevent* event, SWworld* world, void* parameter, void* argument);
// The legacy actions, run by the named node's legacy controller.
bool motion_playsingle(SWevent* event, SWworld* world, void* parameter, void* argument);
bool motion_seekmotion(SWevent* event, SWworld* world, void* parameter, void* argument);
bool motion_stopsingle(SWevent* event, SWworld* world, void* parameter, void* argument);
bool motion_translate(SWevent* event, SWworld* world, void* parameter, void* argument);
bool motion_rotate(SWevent* event, SWworld* world, void* parameter, void* argument);
// Each also ends every sequence that waits behind a legacy translation (or rotation) of the
// same name.
bool motion_stoptranslate(SWevent* event, SWworld* world, void* parameter, void* argument);
bool motion_stoprotate(SWevent* event, SWworld* world, void* parameter, void* argument);
bool motion_sequence(SWevent* event, SWworld* world, void* parameter, void* argument);
bool motion_stopsequence(SWevent* event, SWworld* world, void* parameter, void* argument);
bool motion_setarcball(SWevent* event, SWworld* world, void* parameter, void* argument);
bool motion_transformcontroller(SWevent* event, SWworld* world, void* parameter, void* argument);
bool motion_stopcontroller(SWevent* event, SWworld* world, void* parameter, void* argument);
bool camera_select(SWevent* event, SWworld* world, void* parameter, void* argument);
bool camera_gostereo(SWevent* event, SWworld* world, void* parameter, void* argument);

// ---- sound ----
bool systembeep(SWevent* event, SWworld* world, void* parameter, void* argument);
bool playsound(SWevent* event, SWworld* world, void* parameter, void* argument);
bool stopsound(SWevent* event, SWworld* world, void* parameter, void* argument);

// ---- connection ----
bool loadurl(SWevent* event, SWworld* world, void* parameter, void* argument);
bool loadtvx(SWevent* event, SWworld* world, void* parameter, void* argument);
bool sendmessagehost(SWevent* event, SWworld* world, void* parameter, void* argument);

// ---- event ----
bool event_signal(SWevent* event, SWworld* world, void* parameter, void* argument);
bool event_reset(SWevent* event, SWworld* world, void* parameter, void* argument);
bool event_activate(SWevent* event, SWworld* world, void* parameter, void* argument);
bool event_disactivate(SWevent* event, SWworld* world, void* parameter, void* argument);
bool event_toggle(SWevent* event, SWworld* world, void* parameter, void* argument);
bool event_swap(SWevent* event, SWworld* world, void* parameter, void* argument);

// ---- render and textures ----
// Hides or shows a movable node; any other node is left alone.
void nodesethide(SWnode* node, bool flag);
bool render_setbackgroundcolor(SWevent* event, SWworld* world, void* parameter, void* argument);
bool render_hideobject(SWevent* event, SWworld* world, void* parameter, void* argument);
bool render_unhideobject(SWevent* event, SWworld* world, void* parameter, void* argument);
bool render_bilinear(SWevent* event, SWworld* world, void* parameter, void* argument);
bool render_sethotspotalterego(SWevent* event, SWworld* world, void* parameter, void* argument);

// ---- expressions ----
bool expression_evaluate(SWevent* event, SWworld* world, void* parameter, void* argument);
bool expression_test(SWevent* event, SWworld* world, void* parameter, void* argument);

// ---- cursors ----
bool sprite_setcursor(SWevent* event, SWworld* world, void* parameter, void* argument);

// ---- sub-worlds ----
// The named definition's download, placed as the load-world node says.
bool loadzo(SWevent* event, SWworld* world, void* parameter, void* argument);
// The named definition's instance (or instances) unloaded by the node's two flags.
bool unloadzo(SWevent* event, SWworld* world, void* parameter, void* argument);
// The named definition's instances hidden or shown by the node's hide flag and two flags.
bool hideunhidezo(SWevent* event, SWworld* world, void* parameter, void* argument);

// ---- particles ----
// A particle-system node's emission started (with the channel that animates its parameters) or
// stopped, as the action node's start flag says; any other node is left alone.
bool particle_emission(SWevent* event, SWworld* world, void* parameter, void* argument);

}  // namespace tvx::world
