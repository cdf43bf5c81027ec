// The procedures of the action catalogue: what each kind of action does when the event engine
// runs it. Each receives the event, the world, the parameter and the argument the engine chose
// for its kind; a null or unknown name, or an argument of the wrong kind, does nothing.
#pragma once

#include "interact/Action.h"

class SWnode;
class SWworld;

namespace tvx::world {

// The parameter as a name or text, or none. A key handed on by an apply-to-hit action of a key
// event is no text, and reading it as one would run past the key.
const char* parameter_text(SWworld* world, void* parameter);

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

}  // namespace tvx::world
