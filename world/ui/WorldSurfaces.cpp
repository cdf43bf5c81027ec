// The world's drawing surfaces: where a new surface takes its X display from.
#include "render/display/XWindow.h"
#include "render/surface/Surface.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

_XDisplay* SWworld::surfacedisplay(SWworld* world) {
    SWwindow* window = world ? world->windows().getfirstwindow() : nullptr;
    Tvx_XWindow* record = window ? window->getwindowhandle() : nullptr;
    return record ? record->display : nullptr;
}
