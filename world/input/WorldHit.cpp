// The world's hit test, the interactivity of nodes for mouse buttons, the queued-click drain of a
// drawing step and the hover test's cursor.
#include "world/core/World.h"

#include "render/device/RenderDevice.h"
#include "render/device/View.h"
#include "render/display/WindowManagerX11.h"
#include "scene/Object.h"
#include "world/input/HitHandler.h"
#include "world/ui/ToolTips.h"
#include "world/ui/View.h"
#include "world/ui/Window.h"

#include <cstring>
#include <memory>

using tvx::anim::SWmousebutton;

SWnode* SWworld::testhit(SWwindow* window, short x, short y) {
    if (!window || !obj_) return nullptr;
    SWview* view = window->getswview();
    CTvx_View* engineview = window->getview();
    CTvx_WindowManagerX11* manager = window->getwindowsmanager();
    CTvx_RenderDevice* device = manager ? manager->GetRenderDevice() : nullptr;
    if (!view || !engineview || !device) return nullptr;
    // A view that was never sized (or a window shrunk to nothing) has no pixels to map.
    const int32_t width = view->getwidth(), height = view->getheight();
    if (width <= 0 || height <= 0) return nullptr;

    const CTvx_Matrix m = engineview->CreateMatrix();
    const float nx = 2.0f * float(x) / float(width) - 1.0f;
    const float ny = 1.0f - 2.0f * float(y) / float(height);
    // Made for this one test and gone after it; on the stack, so the hover test allocates nothing.
    CTvx_HitHandler handler(this);
    obj_->HitTest(device, &handler, m, nx, ny, device->GetZClipNear(), nullptr);
    return handler.getnode();
}

bool SWworld::isinteractive(SWnode* node, SWmousebutton buttons) {
    if (!node) return false;
    const uint32_t mask = uint32_t(buttons);
    for (SWevent* e = events_.getfirstevent(); e; e = e->getnext()) {
        if (!e->getstatus()) continue;
        uint32_t button = 0;
        switch (e->gettype()) {
            case tvx::interact::kEventLeftClickObject: button = tvx::anim::kMouseLeft; break;
            case tvx::interact::kEventRightClickObject: button = tvx::anim::kMouseRight; break;
            case tvx::interact::kEventMiddleClickObject: button = tvx::anim::kMouseMiddle; break;
            default: continue;
        }
        if (!(mask & button)) continue;
        SWlist* targets = e->gethittargets();
        // No list at all: the event takes any node. A list, even an empty one, must name it.
        if (!targets) return true;
        const char* name = node->getname();
        if (!name) continue;
        for (SWlistnode* t = targets->getfirst(); t; t = t->next)
            if (const char* target = static_cast<totest_node*>(t)->name.get(); target && std::strcmp(target, name) == 0)
                return true;
    }
    return false;
}

void SWworld::takequeuedclick(SWwindow* window) {
    if (!window || !window->getobject() || !clickpending_) return;
    const std::unique_ptr<TCheckHit> click(clicks_.getnext());
    if (!click) {
        clickpending_ = false;
        return;
    }
    if (SWnode* node = testhit(window, click->x, click->y)) {
        events_.seteventhitnode(node);
        hit_ = node;
        NotifyObjectHit(node, SWmousebutton(click->button));
    }
    // A click on nothing still counts as this button's click.
    events_.sethitbutton(click->button);
    clicks_.removetaken();
}

void SWworld::hovertest() {
    SWwindow* window = windows_.getfirstwindow();
    if (!window) return;
    SWnode* node = testhit(window, short(hoverx_), short(hovery_));
    if (node) {
        hovertooltips(node);
        SetInteractiveCursor(isinteractive(node, SWmousebutton(15)));
        return;
    }
    SetInteractiveCursor(false);
    if (tooltips_ && tooltips_->AnyShown()) {
        tooltips_->HideAll(false);
        windows_.InvalidateAntialiasing(false);
    }
}

void SWworld::hovertooltips(SWnode* node) {
    if (!tooltips_) return;
    const CTvx_Vector2D pointer{float(hoverx_), float(hovery_)};
    for (CTvx_ToolTip* tip = tooltips_->GetFirst(); tip; tip = tip->GetNext()) {
        if (tip->GetTarget(node)) {
            const CTvx_Vector2D wanted = tip->GetFollow() ? pointer : tip->GetFixedPos();
            const CTvx_Vector2D at = tip->GetPos();
            // A tooltip shown where it belongs is left alone, and the picture keeps its level.
            if (tip->IsVisible() && at.x == wanted.x && at.y == wanted.y) continue;
            tip->Show(false);
            tip->SetPos(wanted);
            windows_.InvalidateAntialiasing(false);
        } else if (tip->IsVisible()) {
            tip->Hide(false);
            windows_.InvalidateAntialiasing(false);
        }
    }
}
