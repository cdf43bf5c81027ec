// The preview of a version-1 world file, which has a scene and no interactivity: the engine
// object as a turntable, fitted to each window, spun and moved from the front end's browse state,
// optionally as a stereo pair.
#include "world/core/World.h"

#include "fileformat/math/BoundBox.h"
#include "fileformat/records/Container.h"
#include "render/device/RenderDevice.h"
#include "render/device/View.h"
#include "render/display/WindowManagerX11.h"
#include "scene/nodes/Background.h"
#include "scene/Object.h"
#include "world/core/RawBrowseInfo.h"
#include "world/ui/Window.h"

#include <cmath>

namespace {

// Half the distance between the eyes of a stereo pair, in view units.
constexpr float kEyeOffset = 0.06f;
// Keeps the normalisation of a degenerate right vector finite.
constexpr float kSmallestNormal = 1.1754944e-38f;

// The length of the box's diagonal; 0 for an empty box and for one whose diagonal is not a
// finite length, which no scale can be made from.
float diagonal(const CTvx_BoundBox& box) {
    if (!(box.maxx >= box.minx) || !(box.maxy >= box.miny) || !(box.maxz >= box.minz)) return 0.0f;
    const float dx = box.maxx - box.minx;
    const float dy = box.maxy - box.miny;
    const float dz = box.maxz - box.minz;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    return std::isfinite(d) ? d : 0.0f;
}

// The view's right vector: up x plane normal, so that the default view (looking down -z, y up)
// has +x on its right.
CTvx_Vector right_of(const CTvx_View& view) {
    const CTvx_Vector u = view.GetViewUpVector();
    const CTvx_Vector n = view.GetViewPlaneNormal();
    const CTvx_Vector r(u.y * n.z - u.z * n.y, u.z * n.x - u.x * n.z, u.x * n.y - u.y * n.x);
    const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + kSmallestNormal);
    return CTvx_Vector(r.x / length, r.y / length, r.z / length);
}

CTvx_Vector offset(const CTvx_Vector& p, const CTvx_Vector& d, float k) {
    return CTvx_Vector(p.x + k * d.x, p.y + k * d.y, p.z + k * d.z);
}

// One eye of a stereo pair inside a scene bracket; false (nothing drawn) when the scene cannot
// begin. The transform is applied once, with the first eye.
bool draw_eye(CTvx_Object* object, CTvx_WindowManagerX11* manager, const CTvx_Matrix* transform) {
    if (!manager->SceneBegin()) return false;
    if (transform) object->Transform(*transform);
    object->BroadcastMessage(tvx::kMsgBeforeRender, 0, manager);
    object->SetRenderNodeLayer(true);
    object->Render(manager->GetRenderDevice());
    object->BroadcastMessage(tvx::kMsgAfterRender, 0, manager);
    manager->SceneEnd();
    return true;
}

}  // namespace

bool SWworld::previewstep() {
    SWRawBrowseInfo& info = *browseinfo_;
    SWwindow* first = windows_.getfirstwindow();
    CTvx_WindowManagerX11* firstmanager = first ? first->getwindowsmanager() : nullptr;
    // The first request that is set wins and is the only one taken; a later one waits.
    auto apply = [&](bool on) {
        if (firstmanager) firstmanager->SetMode(on ? 1 : 0);
        stereoon_ = on;
    };
    if (stereoswitch_) {
        apply(!stereoon_);
        stereoswitch_ = false;
    } else if (stereoonrequest_) {
        apply(true);
        stereoonrequest_ = false;
    } else if (stereooffrequest_) {
        apply(false);
        stereooffrequest_ = false;
    }
    if (!obj_ || !first) return false;

    bool answer = false;
    // A scene that failed to begin holds the forced resize back until the next step.
    bool failed = false;
    for (SWwindow* w = first; w; w = w->getnext()) {
        CTvx_View* view = w->getview();
        if (!w->getswview() || !view) continue;

        if (browsefilter_ && info.bilinearwanted != info.bilinearapplied) {
            setglobalbilinearfilter(info.bilinearwanted);
            info.bilinearapplied = info.bilinearwanted;
        }

        // The box's diagonal fills the scale factor's share of the view's width. A box without
        // a usable diagonal keeps the scale there is, so that no infinite scale reaches the object.
        info.fitbox = obj_->GetBoundBox();
        info.size = diagonal(info.fitbox);
        if (info.size > 0.0f) {
            const float s = view->GetWidth() * info.scalefactor / info.size;
            if (std::isfinite(s))
                for (int k = 1; k <= 3; ++k) info.scalematrix.SetValue(k, k, s);
        }

        // The pending rotation goes to the first window with a view; the others add nothing.
        const CTvx_Matrix turn(info.rotationaxis, info.accumulatedrotation);
        info.accumulatedrotation = 0.0f;
        info.rotationmatrix = turn * info.rotationmatrix;
        info.objecttransform = info.translationmatrix * info.scalematrix * info.rotationmatrix;

        fitwindowsize(w, failed);
        answer = true;
        CTvx_WindowManagerX11* manager = w->getwindowsmanager();
        if (!manager) continue;

        manager->Clear();
        if (info.backgroundcolorset) {
            info.backgroundcolorset = false;
            obj_->SetBackground(new CTvx_Background(int32_t(info.backgroundcolor)));
        }
        if (CTvx_Background* background = obj_->GetBackground(); background && background != windowbackground_) {
            manager->SetBackground(background);
            windowbackground_ = background;
        }
        if (w->takechange()) manager->SetRedraw();

        if (!stereoon_) {
            if (manager->SceneBegin()) {
                obj_->BroadcastMessage(tvx::kMsgBeforeRender, 0, manager);
                obj_->Transform(info.objecttransform);
                obj_->Render(manager->GetRenderDevice());
                obj_->BroadcastMessage(tvx::kMsgAfterRender, 0, manager);
                manager->SceneEnd();
            } else {
                resizepending_ = failed = true;
            }
        } else {
            const CTvx_Vector right = right_of(*view);
            const CTvx_Vector eye = view->GetProjectionReferencePoint();
            view->SetProjectionReferencePoint(offset(eye, right, -kEyeOffset));
            manager->Clear();
            manager->SetDestination(0);
            if (!draw_eye(obj_.get(), manager, &info.objecttransform)) resizepending_ = failed = true;
            view->SetProjectionReferencePoint(offset(eye, right, kEyeOffset));
            manager->SetDestination(1);
            if (!draw_eye(obj_.get(), manager, nullptr)) resizepending_ = failed = true;
            view->SetProjectionReferencePoint(eye);
        }

        if (!resizepending_) manager->Blit();
    }
    return answer;
}
