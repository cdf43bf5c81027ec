// The world's windows and its camera list: making, resizing and removing windows, listing and
// removing cameras, and the anti-aliasing of every window.
#include "world/ui/Windows.h"

#include "render/display/WindowManagerX11.h"
#include "scene/nodes/Node.h"
#include "scene/Object.h"
#include "nodes/CameraNode.h"
#include "world/core/TwinBinder.h"
#include "world/ui/View.h"
#include "world/ui/Window.h"

#include <cstring>
#include <memory>

namespace tvx::world {

Windows::Windows(SWworld& world, const std::unique_ptr<CTvx_Object>& obj, TwinBinder& twins, const bool& backgroundshown,
                 SWwindow*& lastmousewindow, const int32_t& debugcount)
    : world_(world),
      obj_(obj),
      twins_(twins),
      backgroundshown_(backgroundshown),
      lastmousewindow_(lastmousewindow),
      debugcount_(debugcount) {}

Windows::~Windows() = default;

SWwindow* Windows::newwindow(Tvx_XWindow* window, bool stereo, int32_t flags) {
    auto w = std::make_unique<SWwindow>(&world_, window, stereo, flags);
    w->setobject(obj_.get());
    if (CTvx_WindowManagerX11* m = w->getwindowsmanager()) {
        if (aamode_ == 2) m->SetSuperSampling(2, 2);
        // A window made once the world shows its background (a window handed over again) shows
        // it too.
        if (backgroundshown_ && obj_ && obj_->GetBackground()) m->SetBackground(obj_->GetBackground());
    }
    SWwindow* made = w.release();
    windows_.add(made);
    return made;
}

void Windows::resizewindow(SWwindow* window, int32_t, int32_t, bool force) {
    if (!window || !window->getswview()) return;
    SWrect r;
    window->getrect(r);
    if (window->getswview()->Resize(r.right - r.left, r.bottom - r.top, force)) InvalidateAntialiasing(false);
}

void Windows::deletewindow(SWwindow* window) {
    // The arcball frames its drag with the camera of the last window the mouse moved in.
    if (window && window == lastmousewindow_) lastmousewindow_ = nullptr;
    windows_.remove(window);
}

SWwindow* Windows::getfirstwindow() const { return static_cast<SWwindow*>(windows_.getfirst()); }

SWcameranode* Windows::getfirstwindowcamera() const {
    SWwindow* window = getfirstwindow();
    return window ? window->getcamera() : nullptr;
}

SWwindow* Windows::getnextwindow(SWwindow* window) const { return window ? window->getnext() : nullptr; }

void Windows::refreshwindows() {
    for (SWwindow* w = getfirstwindow(); w; w = w->getnext()) w->refresh();
}

// ---- the camera list ----

void Windows::prunecameras() {
    cameras_.remove_if([](const nodes::MovableLink& link) { return !link; });
}

std::list<nodes::MovableLink>::iterator Windows::findcamera(const SWcameranode* camera) {
    prunecameras();
    auto it = cameras_.begin();
    while (it != cameras_.end() && it->get() != camera) ++it;
    return it;
}

void Windows::addcamera(SWcameranode* camera) {
    if (!camera || findcamera(camera) != cameras_.end()) return;
    cameras_.emplace_back().set(camera);
}

void Windows::addcamera(SWcameranode* camera, SWnode* parent) {
    if (!camera) return;
    twins_.addcamera(camera, parent);
}

void Windows::removecamera(SWcameranode* camera) {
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

SWcameranode* Windows::getfirstcamera() {
    prunecameras();
    return cameras_.empty() ? nullptr : static_cast<SWcameranode*>(cameras_.front().get());
}

SWcameranode* Windows::getnextcamera(SWcameranode* camera) {
    if (!camera) return nullptr;
    auto it = findcamera(camera);
    if (it == cameras_.end() || ++it == cameras_.end()) return nullptr;
    return static_cast<SWcameranode*>(it->get());
}

SWcameranode* Windows::getprevcamera(SWcameranode* camera) {
    if (!camera) return nullptr;
    auto it = findcamera(camera);
    if (it == cameras_.end() || it == cameras_.begin()) return nullptr;
    return static_cast<SWcameranode*>((--it)->get());
}

SWcameranode* Windows::findcamerabyname(const char* name) {
    if (!name) return nullptr;
    prunecameras();
    for (const auto& link : cameras_) {
        const char* n = link->getname();
        if (n && std::strcmp(n, name) == 0) return static_cast<SWcameranode*>(link.get());
    }
    return nullptr;
}

// ---- anti-aliasing: a still picture is refined to 2 x 2 supersampling after the idle time, drawn a
// few more frames and then frozen; any change drops it back ----

void Windows::setsupersampling(int32_t level) {
    for (SWwindow* w = getfirstwindow(); w; w = w->getnext())
        if (CTvx_WindowManagerX11* m = w->getwindowsmanager()) m->SetSuperSampling(level, level);
}

// The flag and the timer stop together: a flag left up over a stopped timer would read an
// elapsed time of 0 for ever and never reach the high level.
void Windows::stopidletimer() {
    aaidletimer_.Stop(nullptr);
    aaidletimerrunning_ = false;
}

void Windows::InvalidateAntialiasing(bool now) {
    if (now) {
        aacountdown_ = 1;
        return;
    }
    if (aahighreached_ && aaidlemode_) setsupersampling(1);
    aahighreached_ = false;
    aacountdown_ = 3;
    stopidletimer();
}

void Windows::SetAntiAliasing(int16_t mode) {
    switch (mode) {
    case 0:
        aaidlemode_ = true;
        if (aamode_ == 2) {
            // The picture at the high level counts as finished.
            aahighreached_ = true;
            aacountdown_ = 0;
            stopidletimer();
        } else if (aamode_ == 1) {
            aahighreached_ = false;
            aacountdown_ = 3;
            stopidletimer();
        }
        break;
    case 1:
    case 2:
        aaidlemode_ = false;
        aahighreached_ = false;
        aacountdown_ = 3;
        stopidletimer();
        setsupersampling(mode);
        break;
    default:
        break;
    }
    aamode_ = mode;
}

void Windows::EvaluateAntialiasing() {
    if (sceneunchanged_) {
        if (aahighreached_) return;
        if (!aaidletimerrunning_) {
            aaidletimer_.Start();
            aaidletimerrunning_ = true;
        } else if (aaidletimer_.GetElapsedTime() >= aaidletime_) {
            stopidletimer();
            aahighreached_ = true;
            aacountdown_ = 3;
            // In the fixed modes the level never changes: high reached only means finished.
            if (aaidlemode_) setsupersampling(2);
        }
        return;
    }
    if (aaidletimerrunning_) {
        stopidletimer();
    } else if (aahighreached_) {
        aahighreached_ = false;
        aacountdown_ = 3;
        if (aaidlemode_) setsupersampling(1);
    }
}

bool Windows::isantialiasingfrozen(bool renderfreeze, bool running, bool forced) const {
    return renderfreeze && aahighreached_ && aacountdown_ <= 0 && !forced && (running || debugcount_ <= 0);
}

void Windows::countantialiasingframe(bool renderfreeze) {
    if (renderfreeze && aacountdown_ > 0 && aahighreached_) --aacountdown_;
}

}  // namespace tvx::world
