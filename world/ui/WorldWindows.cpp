// The world's windows and its camera list: making, resizing and removing windows, listing and
// removing cameras, and the host's fixed rate, callbacks and debug clock.
#include "world/core/World.h"

#include "render/display/WindowManagerX11.h"
#include "scene/nodes/Node.h"
#include "scene/Object.h"
#include "nodes/CameraNode.h"
#include "world/ui/View.h"
#include "world/ui/Window.h"

#include <cstring>
#include <memory>

SWwindow* SWworld::newwindow(Tvx_XWindow* window, bool stereo, int32_t flags) {
    auto w = std::make_unique<SWwindow>(this, window, stereo, flags);
    w->setobject(obj_.get());
    if (CTvx_WindowManagerX11* m = w->getwindowsmanager()) {
        if (aamode_ == 2) m->SetSuperSampling(2, 2);
        // A window made once the world shows its background (a window handed over again) shows
        // it too.
        if (backgroundshown_ && obj_ && obj_->GetBackground()) m->SetBackground(obj_->GetBackground());
    }
    SWwindow* made = w.release();
    windows_->add(made);
    return made;
}

void SWworld::resizewindow(SWwindow* window, int32_t, int32_t, bool force) {
    if (!window || !window->getswview()) return;
    SWrect r;
    window->getrect(r);
    if (window->getswview()->Resize(r.right - r.left, r.bottom - r.top, force)) InvalidateAntialiasing(false);
}

void SWworld::deletewindow(SWwindow* window) {
    // The arcball frames its drag with the camera of the last window the mouse moved in.
    if (window && window == lastmousewindow_) lastmousewindow_ = nullptr;
    windows_->remove(window);
}

SWwindow* SWworld::getfirstwindow() const { return static_cast<SWwindow*>(windows_->getfirst()); }

SWcameranode* SWworld::getfirstwindowcamera() {
    SWwindow* window = getfirstwindow();
    return window ? window->getcamera() : nullptr;
}

SWwindow* SWworld::getnextwindow(SWwindow* window) const { return window ? window->getnext() : nullptr; }

void SWworld::refreshwindows() {
    for (SWwindow* w = getfirstwindow(); w; w = w->getnext()) w->refresh();
}

// ---- the camera list ----

void SWworld::prunecameras() {
    cameras_.remove_if([](const tvx::world::MovableLink& link) { return !link; });
}

std::list<tvx::world::MovableLink>::iterator SWworld::findcamera(const SWcameranode* camera) {
    prunecameras();
    auto it = cameras_.begin();
    while (it != cameras_.end() && it->get() != camera) ++it;
    return it;
}

void SWworld::addcamera(SWcameranode* camera) {
    if (!camera || findcamera(camera) != cameras_.end()) return;
    cameras_.emplace_back().set(camera);
}

void SWworld::addcamera(SWcameranode* camera, SWnode* parent) {
    if (!camera) return;
    twinbinder_.addcamera(camera, parent);
}

void SWworld::removecamera(SWcameranode* camera) {
    if (!camera) return;
    if (CTvx_Node* engine = camera->getmesh()) {
        camera->setmesh(nullptr);
        engine->Disconnect();
        delete engine;
    }
    auto it = findcamera(camera);
    if (it != cameras_.end()) cameras_.erase(it);
    // A window left on the camera would draw through a node that no longer exists.
    for (SWwindow* w = getfirstwindow(); w; w = w->getnext())
        if (w->getcamera() == camera) w->clearcamera();
    camera->remove();
    delete camera;
}

SWcameranode* SWworld::getfirstcamera() {
    prunecameras();
    return cameras_.empty() ? nullptr : static_cast<SWcameranode*>(cameras_.front().get());
}

SWcameranode* SWworld::getnextcamera(SWcameranode* camera) {
    if (!camera) return nullptr;
    auto it = findcamera(camera);
    if (it == cameras_.end() || ++it == cameras_.end()) return nullptr;
    return static_cast<SWcameranode*>(it->get());
}

SWcameranode* SWworld::getprevcamera(SWcameranode* camera) {
    if (!camera) return nullptr;
    auto it = findcamera(camera);
    if (it == cameras_.end() || it == cameras_.begin()) return nullptr;
    return static_cast<SWcameranode*>((--it)->get());
}

SWcameranode* SWworld::findcamerabyname(const char* name) {
    if (!name) return nullptr;
    prunecameras();
    for (const auto& link : cameras_) {
        const char* n = link->getname();
        if (n && std::strcmp(n, name) == 0) return static_cast<SWcameranode*>(link.get());
    }
    return nullptr;
}

// ---- fixed rate and the host's debug clock ----

void SWworld::SetUnrestrained(bool on, double fps) {
    fixedrate_ = on;
    if (fps > 0.0) {
        framerate_ = fps;
        fixedstep_ = 1000.0 / fps;
    }
}

void SWworld::debug_enter() {
    if (debugcount_ == 0) {
        debugtime_ = 0.0;
        debugframe_ = 0;
    }
    ++debugcount_;
}
