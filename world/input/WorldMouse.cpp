// The world's mouse entry points: the viewer's pointer (presses that queue clicks on nodes that
// react to them, drags for the arcball and the trackball channels, releases), the generic
// entries of other hosts, and the mouse state the input devices keep for Java code. Every entry
// drives the trackballs and the devices through the same few effects.
#include "world/core/World.h"

#include "anim/channels/MotionTrackball.h"

#include <algorithm>
#include <limits>

using tvx::anim::SWmousebutton;
using tvx::anim::kMouseLeft;
using tvx::anim::kMouseMiddle;
using tvx::anim::kMouseNone;
using tvx::anim::kMouseRight;

namespace {

// Every mouse device of the list (devices of kind 1).
template <class Fn>
void each_mouse(CTvx_Devices* devices, Fn fn) {
    for (CTvx_Device* d = devices->GetFirst(); d; d = static_cast<CTvx_Device*>(d->next))
        if (d->GetType() == tvx::anim::kDeviceMouse)
            if (auto* mouse = dynamic_cast<CTvx_MouseDevice*>(d)) fn(mouse);
}

// Window pixels are shorts to the hit test and the click queue: positions beyond are pinned to
// the edge of that range rather than wrapped onto some other pixel.
short to_short(int32_t v) {
    return short(std::clamp<int32_t>(v, std::numeric_limits<short>::min(), std::numeric_limits<short>::max()));
}

// The button a pointer drag moves with for a held mask: left before right before middle; none
// when the mask holds none of them.
SWmousebutton drag_button(SWmousebutton buttons) {
    for (const SWmousebutton b : {kMouseLeft, kMouseRight, kMouseMiddle})
        if (buttons & b) return b;
    return kMouseNone;
}

}  // namespace

// ---- the effects every entry shares ----

void SWworld::presstrackballs(int32_t x, int32_t y, SWmousebutton button) {
    tvx::anim::for_each_trackball(motionchannels_.get(),
                                  [&](CTvx_MotionTrackball* t) { t->DeviceButtonPressed(x, y, button); });
}

void SWworld::releasetrackballs(int32_t x, int32_t y, SWmousebutton button) {
    tvx::anim::for_each_trackball(motionchannels_.get(),
                                  [&](CTvx_MotionTrackball* t) { t->DeviceButtonReleased(x, y, button); });
}

void SWworld::dragpointer(SWwindow* window, SWmousebutton button, float dx, float dy) {
    lastmousewindow_ = window;
    movearcball(button, dx, dy);
}

void SWworld::feedmousedevices(int32_t x, int32_t y, uint32_t set, uint32_t clear) {
    each_mouse(&devices_, [&](CTvx_MouseDevice* m) {
        m->x = x;
        m->y = y;
        m->buttons = uint16_t((m->buttons | set) & ~clear);
    });
}

// ---- the viewer's pointer ----

SWnode* SWworld::pointernode(SWwindow* window, int32_t x, int32_t y, SWmousebutton buttons) {
    SWnode* node = window ? testhit(window, to_short(x), to_short(y)) : nullptr;
    return isinteractive(node, buttons) ? node : nullptr;
}

SWnode* SWworld::pointerpress(SWwindow* window, int32_t x, int32_t y, SWmousebutton pressed, SWmousebutton held) {
    SWnode* node = pointernode(window, x, y, pressed);
    if (node) {
        // One click per button of the press, left first: the order the click events see them.
        for (const SWmousebutton b : {kMouseLeft, kMouseRight, kMouseMiddle})
            if (pressed & b) mouseclick(b, to_short(x), to_short(y));
    }
    // The trackball turns with a left drag wherever it starts, on an object or not.
    if (pressed == kMouseLeft) presstrackballs(x, y, kMouseLeft);
    feedmousedevices(x, y, held, ~uint32_t(held));
    return node;
}

void SWworld::pointermove(SWwindow* window, int32_t x, int32_t y, float dx, float dy, SWmousebutton buttons,
                          SWmousebutton held) {
    if (buttons != kMouseNone) dragpointer(window, drag_button(buttons), dx, dy);
    feedmousedevices(x, y, held, ~uint32_t(held));
}

SWnode* SWworld::pointerrelease(SWwindow* window, int32_t x, int32_t y, SWmousebutton released, SWmousebutton held,
                                bool trackball) {
    if (trackball && (released & kMouseLeft)) releasetrackballs(x, y, kMouseLeft);
    SWnode* node = pointernode(window, x, y, released);
    feedmousedevices(x, y, held, ~uint32_t(held));
    return node;
}

// ---- the generic entries ----

void SWworld::mouseclick(SWmousebutton button, short x, short y) {
    if (button == kMouseNone) return;
    clickpending_ = true;
    clicks_.push(x, y, button);
}

void SWworld::MouseClick(short x, short y, SWmousebutton button, SWmousebutton changed) {
    if (changed == kMouseNone) return;
    if (button == kMouseLeft && changed == kMouseLeft) presstrackballs(x, y, button);
    // The mask is a set of buttons: a button pressed again is still one bit.
    feedmousedevices(x, y, uint32_t(changed), 0);
    if (button == changed) mouseclick(button, x, y);
    lastmousex_ = x;
    lastmousey_ = y;
}

void SWworld::MouseMove(SWwindow* window, short x, short y, SWmousebutton state) {
    if (state != kMouseNone) {
        const bool single = state == kMouseRight || state == kMouseLeft || state == kMouseMiddle;
        dragpointer(window, single ? state : kMouseMiddle, float(lastmousex_) - float(x), float(lastmousey_) - float(y));
        lastmousex_ = x;
        lastmousey_ = y;
    }
    feedmousedevices(x, y, uint32_t(state), ~uint32_t(state));
}

void SWworld::MouseRelease(short x, short y, SWmousebutton button, SWmousebutton mask) {
    if (button == kMouseNone) return;
    releasetrackballs(x, y, button);
    feedmousedevices(x, y, 0, uint32_t(mask));
}

SWnode* SWworld::gethit() {
    SWnode* node = hit_;
    hit_ = nullptr;
    return node;
}
