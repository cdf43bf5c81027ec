// The player's pointer input: presses, moves and releases handed to the world, which queues the
// clicks on objects that react to them and drives the arcball, the trackball channels and the
// mouse devices; the cursor; the version-1 navigation; and the work after each frame (cursor,
// links and worlds that actions asked for).
#include "plugin/player/RvxBrowser.h"

#include "plugin/player/HostWorld.h"
#include "nodes/MeshNode.h"
#include "nodes/Node.h"
#include "world/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using tvx::anim::SWmousebutton;
using tvx::anim::kMouseLeft;
using tvx::anim::kMouseMiddle;
using tvx::anim::kMouseNone;
using tvx::anim::kMouseRight;

namespace {

// The smallest normal float, added under the square roots of the rotate mode so that a still
// pointer never divides by zero.
constexpr double kGuard = 1.1754944e-38;
// Depth in pixels of the sphere the pointer's speed is mapped onto in the rotate mode.
constexpr double kSphereRadius = 1024.0;
// Pixels per millisecond of pointer speed for one turn per second in the spin mode.
constexpr double kSpinDivisor = 1000.0;
// Pixels of drag that move the object by one unit, and that zoom by the whole view.
constexpr double kMovePixels = 250.0;
constexpr double kZoomPixels = 500.0;
// The object never shrinks below this share of the view.
constexpr float kZoomFloor = 0.01f;
// Every button a click event can name: the cursor tells whether any click would do something.
constexpr SWmousebutton kAnyButton = SWmousebutton(15);
// What the version-1 link opens in when the page names no frame.
constexpr const char* kDefaultTarget = "_self";

// Only a mesh carries the feedback flag; a hotspot, a camera or a dummy under the pointer shows
// the arrow.
bool gives_feedback(SWnode* node) {
    if (!node || !(node->gettype() & tvx::nodes::kNodeMesh)) return false;
    const auto* mesh = dynamic_cast<SWmeshnode*>(node);
    return mesh && mesh->getinteractivityfeedbackstatus();
}

}  // namespace

void CRvxBrowser::busy_pointer(bool press, int32_t x, int32_t y, double time) {
    if (mouseseen_) return;
    mouseseen_ = true;
    SelectNativeCursor(loadaborted_ ? RvxCursorBusyAfterAbort : RvxCursorBusy);
    if (press) {
        lastx_ = x;
        lasty_ = y;
        lasttime_ = time;
    }
}

bool CRvxBrowser::SwitchCursor(bool m0, bool m1, bool m2) {
    int32_t mode = v1mode_;
    if (!m0 && !m1 && !m2)
        mode = v1defaultmode_;
    else if (!m2)
        mode = m1 ? (m0 ? RvxV1Move : RvxV1Zoom) : RvxV1Rotate;
    else if (!m0 && !m1)
        mode = RvxV1Spin;
    const bool changed = mode != v1mode_;
    v1mode_ = mode;
    return changed;
}

void CRvxBrowser::SetMousePosition(int32_t x, int32_t y, SWmousebutton buttons, char modifiers, double time) {
    const SWworld::ViewControl bracket(world_);
    if (!started_) {
        busy_pointer(false, x, y, time);
        return;
    }
    if (world_) world_->sethoverposition(x, y);
    double elapsed = time - lasttime_;
    if (!(elapsed > 0.0)) elapsed = 1.0;
    // In double: any two 32-bit positions differ by an exact value.
    const double dx = double(lastx_) - double(x);
    const double dy = double(lasty_) - double(y);
    lastx_ = x;
    lasty_ = y;
    lasttime_ = time;
    if (!world_) return;

    if (version1_) {
        if (browseinfo_.getlink()) {
            if (!mouseseen_) {
                mouseseen_ = true;
                v1mode_ = RvxV1Link;
                SetV1Cursor();
            }
        } else if (const bool switched = SwitchCursor(modifiers & 1, modifiers & 2, modifiers & 4);
                   !mouseseen_ || switched) {
            mouseseen_ = true;
            SetV1Cursor();
        }
        if (buttons == kMouseLeft && world_->getobj()) v1_move(dx, dy, elapsed);
        return;
    }

    mouseseen_ = true;
    if (cursorbag_) cursorbag_->AdjustCursorHotSpot(x, y);
    world_->pointermove(GetCurrentWindow(), x, y, float(dx), float(dy), buttons, SWmousebutton(buttons_));
}

void CRvxBrowser::v1_move(double dx, double dy, double elapsed) {
    SWRawBrowseInfo& b = browseinfo_;
    const double vx = dx / elapsed;
    const double vy = dy / elapsed;
    switch (v1mode_) {
        case RvxV1Rotate: {
            if (dx == 0.0 && dy == 0.0) {
                b.rotationspeed = 0.0f;
                break;
            }
            // The pointer's speed as a point on a sphere, crossed with the view axis: the object
            // turns about the axis across the drag, faster for a faster pointer.
            const double n = std::sqrt(vx * vx + vy * vy + kSphereRadius * kSphereRadius + kGuard);
            const double cx = vy / n;
            const double cy = vx / n;
            const double c2 = cx * cx + cy * cy;
            const double s = std::sqrt(c2);
            const double length = std::sqrt(c2 + kGuard);
            b.rotationaxis = CTvx_Vector(float(cx / length), float(cy / length), 0.0f);
            // asin(s), kept finite when rounding lifts s a hair above 1.
            b.rotationspeed = float(2.0 * std::atan2(s, std::sqrt(std::max(0.0, 1.0 - c2))) / std::numbers::pi);
            break;
        }
        case RvxV1Spin:
            b.rotationaxis = CTvx_Vector(0.0f, 0.0f, -1.0f);
            b.rotationspeed = float(vx / kSpinDivisor);
            break;
        case RvxV1Move:
            if (SWwindow* w = world_->windows().getfirstwindow(); w && w->getview()) {
                CTvx_Matrix& t = b.translationmatrix;
                t.SetValue(1, 4, float(t.GetValue(1, 4) - dx / kMovePixels));
                t.SetValue(2, 4, float(t.GetValue(2, 4) + dy / kMovePixels));
            }
            break;
        case RvxV1Zoom:
            if (SWwindow* w = world_->windows().getfirstwindow(); w && w->getview()) {
                b.scalefactor = float(b.scalefactor - dy / kZoomPixels);
                if (b.scalefactor < kZoomFloor) b.scalefactor = kZoomFloor;
            }
            break;
        default:
            break;
    }
}

void CRvxBrowser::SetMouseButtonDown(int32_t x, int32_t y, SWmousebutton button, char modifiers, double time) {
    const SWworld::ViewControl bracket(world_);
    if (!started_) {
        busy_pointer(true, x, y, time);
        return;
    }
    if (!world_ || (buttons_ & button)) return;
    lastx_ = x;
    lasty_ = y;
    lasttime_ = time;

    if (version1_) {
        if (const char* link = browseinfo_.getlink()) {
            const char* target = browseinfo_.getlinktarget();
            OpenLink(link, target ? target : kDefaultTarget);
            return;
        }
        if (SwitchCursor(modifiers & 1, modifiers & 2, modifiers & 4)) SetV1Cursor();
        // A press stops the rotation a drag set going.
        if (v1mode_ == RvxV1Rotate || v1mode_ == RvxV1Spin) browseinfo_.rotationspeed = 0.0f;
        return;
    }

    if (cursorbag_) cursorbag_->AdjustCursorHotSpot(x, y);
    // The world queues the clicks of a node that reacts to the press and starts the trackball
    // drag of a left press.
    pressednode_ = world_->pointerpress(GetCurrentWindow(), x, y, button, SWmousebutton(buttons_ | button));
    SelectNativeCursor(gives_feedback(pressednode_) ? RvxCursorPointPress : RvxCursorArrow);
    if (button == kMouseLeft) trackballdrag_ = true;
    buttons_ |= button;
}

void CRvxBrowser::SetMouseButtonUp(int32_t x, int32_t y, SWmousebutton button, double time) {
    const SWworld::ViewControl bracket(world_);
    if (!started_) {
        busy_pointer(false, x, y, time);
        return;
    }
    const int32_t released = buttons_ & button;
    buttons_ &= ~int32_t(button);
    if (!world_ || released == 0) return;

    if (version1_) {
        if (!browseinfo_.getlink()) {
            v1mode_ = v1defaultmode_;
            SetV1Cursor();
        }
        return;
    }

    if (cursorbag_) cursorbag_->AdjustCursorHotSpot(x, y);
    // Only the release of a drag that a left press started ends the trackball channels' drag.
    SWnode* node = world_->pointerrelease(GetCurrentWindow(), x, y, SWmousebutton(released), SWmousebutton(buttons_),
                                          trackballdrag_);
    if (released & kMouseLeft) trackballdrag_ = false;
    pressednode_ = nullptr;
    SelectNativeCursor(node ? RvxCursorPoint : RvxCursorArrow);
    lastx_ = x;
    lasty_ = y;
    lasttime_ = time;
}

void CRvxBrowser::PostRenderWorld() {
    if (!world_) return;
    const SWworld::ViewControl bracket(world_);
    if (!mouseseen_ || !javastart_) return;

    if (pressednode_) {
        SelectNativeCursor(RvxCursorPoint);
    } else if (buttons_ == kMouseNone) {
        SWnode* node = world_->pointernode(GetCurrentWindow(), lastx_, lasty_, kAnyButton);
        SelectNativeCursor(gives_feedback(node) ? RvxCursorPoint : RvxCursorArrow);
    }

    // One request a frame: a link waiting keeps a world file waiting for the next one.
    if (tvx::Text url = world_->geturltoload()) {
        const tvx::Text target = world_->geturltarget();
        OpenLink(url.get(), target ? target.get() : kDefaultTarget);
    } else if (tvx::Text file = world_->gettvxtoload()) {
        OpenTarvex(file.get());
    }
}
