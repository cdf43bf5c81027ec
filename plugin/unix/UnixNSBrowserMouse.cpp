// The X player's pointer events turned into the player's pointer operations. The buttons an event
// carries come from the event itself: the handler also hears motion with no button held (a
// browser's widget may ask for all pointer motion, and the toolkit hands every motion to every
// handler that asked for any), and the server's word on what is held outlives any press or
// release this handler did or did not see.
#include "plugin/unix/UnixNSBrowser.h"

#include "plugin/unix/XKeys.h"
#include "render/surface/XErrorTrap.h"

#include <X11/Xlib.h>

using tvx::anim::kMouseLeft;
using tvx::anim::kMouseMiddle;
using tvx::anim::kMouseNone;
using tvx::anim::kMouseRight;
using tvx::anim::SWmousebutton;

void CUnixNSBrowser::release_buttons_up(unsigned int state, int32_t x, int32_t y, double time) {
    const int32_t up = GetMouseButtons() & ~int32_t(XButtonState2TvxButtons(state));
    // A release this handler never saw (the pointer let go over another client's window, or its
    // event went to another handler) ends the drag here, as the release itself would have.
    for (const SWmousebutton b : {kMouseLeft, kMouseRight, kMouseMiddle})
        if (up & b) SetMouseButtonUp(x, y, b, time);
}

void CUnixNSBrowser::HandleMouseDown(XEvent* event) {
    if (!event) return;
    const XButtonEvent& b = event->xbutton;
    const SWmousebutton code = XButton2TvxButton(b.button);
    if (code == kMouseNone) return;
    const double time = GetSysTimeMilliSecs();
    // The state is what was held before this press.
    release_buttons_up(b.state, b.x, b.y, time);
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
    unsigned int held = m.state;
    const double time = GetSysTimeMilliSecs();
    // The motion's own state: a button it shows up was let go before the motion.
    release_buttons_up(m.state, x, y, time);
    // A host whose widget asks for motion hints gets one motion event, marked as a hint, and no
    // more until it asks where the pointer is: the answer (where the pointer is and what it
    // holds now) is the move to hand on, and the asking lets the next motion come.
    if (m.is_hint == NotifyHint && m.display) {
        tvx::render::XErrorTrap trap(m.display);
        Window root = 0, child = 0;
        int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
        unsigned int mask = 0;
        if (XQueryPointer(m.display, m.window, &root, &child, &root_x, &root_y, &win_x, &win_y, &mask) && !trap.failed()) {
            x = win_x;
            y = win_y;
            held = mask;
        }
    }
    SetMousePosition(x, y, XButtonState2TvxButtons(held), 0, time);
}
