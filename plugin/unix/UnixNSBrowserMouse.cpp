// The X player's pointer events turned into the player's pointer operations.
#include "plugin/unix/UnixNSBrowser.h"

#include "plugin/unix/XKeys.h"
#include "render/surface/XErrorTrap.h"

#include <X11/Xlib.h>

using tvx::anim::kMouseNone;
using tvx::anim::SWmousebutton;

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
    int x = m.x, y = m.y;
    // A host whose widget asks for motion hints gets one motion event, marked as a hint, and no
    // more until it asks where the pointer is: the answer is the position to hand on, and the
    // asking lets the next motion come.
    if (m.is_hint == NotifyHint && m.display) {
        tvx::render::XErrorTrap trap(m.display);
        Window root = 0, child = 0;
        int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
        unsigned int mask = 0;
        if (XQueryPointer(m.display, m.window, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask) && !trap.failed()) {
            x = win_x;
            y = win_y;
        }
    }
    SetMousePosition(x, y, currentbutton_, 0, GetSysTimeMilliSecs());
}
