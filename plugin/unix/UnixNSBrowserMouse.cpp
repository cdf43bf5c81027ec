// The X player's pointer events turned into the player's pointer operations.
#include "plugin/unix/UnixNSBrowser.h"

#include "plugin/unix/XMouse.h"

#include <X11/Xlib.h>

using tvx::world::kMouseNone;
using tvx::world::SWmousebutton;

void CUnixNSBrowser::HandleMouseDown(XEvent* event) {
    if (!event) return;
    const XButtonEvent& b = event->xbutton;
    const SWmousebutton code = XButton2TvxButton(b.button);
    if (code == kMouseNone) return;
    currentbutton_ = code;
    const double time = GetSysTimeMilliSecs();
    SetMousePosition(b.x, b.y, kMouseNone, 0, time);
    SetMouseButtonDown(b.x, b.y, code, 0, time);
}

void CUnixNSBrowser::HandleMouseUp(XEvent* event) {
    if (!event) return;
    const XButtonEvent& b = event->xbutton;
    const SWmousebutton code = XButton2TvxButton(b.button);
    if (code == kMouseNone) return;
    SetMouseButtonUp(b.x, b.y, code, GetSysTimeMilliSecs());
}

void CUnixNSBrowser::HandleAdjustCursor(XEvent* event) {
    if (!event) return;
    const XMotionEvent& m = event->xmotion;
    SetMousePosition(m.x, m.y, currentbutton_, 0, GetSysTimeMilliSecs());
}
