// The world's mouse entry points: clicks queued for the hit test, drags for the arcball and the
// trackball channels, releases, and the mouse state the input devices keep for Java code.
#include "world/core/World.h"

#include "anim/channels/MotionTrackball.h"

using tvx::world::SWmousebutton;

namespace {

// Every mouse device of the list (devices of kind 1).
template <class Fn>
void each_mouse(CTvx_Devices* devices, Fn fn) {
    for (CTvx_Device* d = devices->GetFirst(); d; d = static_cast<CTvx_Device*>(d->next))
        if (d->GetType() == tvx::world::kDeviceMouse)
            if (auto* mouse = dynamic_cast<CTvx_MouseDevice*>(d)) fn(mouse);
}

}  // namespace

void SWworld::mouseclick(SWmousebutton button, short x, short y) {
    if (button == tvx::world::kMouseNone) return;
    clickpending_ = true;
    clicks_.push(x, y, button);
}

void SWworld::MouseClick(short x, short y, SWmousebutton button, SWmousebutton changed) {
    if (changed == tvx::world::kMouseNone) return;
    if (button == tvx::world::kMouseLeft && changed == tvx::world::kMouseLeft)
        tvx::anim::for_each_trackball(motionchannels_.get(),
                                      [&](CTvx_MotionTrackball* t) { t->DeviceButtonPressed(x, y, button); });
    each_mouse(&devices_, [&](CTvx_MouseDevice* m) {
        m->x = x;
        m->y = y;
        // The mask is a set of buttons: a button pressed again is still one bit.
        m->buttons = uint16_t(m->buttons | uint32_t(changed));
    });
    if (button == changed) {
        clickpending_ = true;
        clicks_.push(x, y, button);
    }
    lastmousex_ = x;
    lastmousey_ = y;
}

void SWworld::MouseMove(SWwindow* window, short x, short y, SWmousebutton state) {
    if (state != tvx::world::kMouseNone) {
        const bool single = state == tvx::world::kMouseRight || state == tvx::world::kMouseLeft ||
                            state == tvx::world::kMouseMiddle;
        lastmousewindow_ = window;
        movearcball(single ? state : tvx::world::kMouseMiddle, float(lastmousex_) - float(x),
                    float(lastmousey_) - float(y));
        lastmousex_ = x;
        lastmousey_ = y;
    }
    each_mouse(&devices_, [&](CTvx_MouseDevice* m) {
        m->x = x;
        m->y = y;
        m->buttons = uint16_t(state);
    });
}

void SWworld::MouseRelease(short x, short y, SWmousebutton button, SWmousebutton mask) {
    if (button == tvx::world::kMouseNone) return;
    tvx::anim::for_each_trackball(motionchannels_.get(),
                                  [&](CTvx_MotionTrackball* t) { t->DeviceButtonReleased(x, y, button); });
    each_mouse(&devices_, [&](CTvx_MouseDevice* m) {
        m->x = x;
        m->y = y;
        m->buttons = uint16_t(m->buttons & ~uint32_t(mask));
    });
}

SWnode* SWworld::gethit() {
    SWnode* node = hit_;
    hit_ = nullptr;
    return node;
}
