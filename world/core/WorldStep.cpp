// The world's frame step: time, sounds, motions, the drawing and presenting of every window that
// needs it, one queued click per window, the end of a load, the events and a pending stop.
#include "world/core/World.h"

#include "fileformat/Timer.h"
#include "media/Sound.h"
#include "render/device/RenderDevice.h"
#include "render/display/WindowManagerX11.h"
#include "scene/mesh/CloneManager.h"
#include "scene/Object.h"
#include "nodes/CameraNode.h"
#include "world/ui/View.h"
#include "world/ui/Window.h"
#include "world/ui/ToolTips.h"
#include "world/core/WorldLookups.h"
#include "world/Limits.h"

#include <cmath>

namespace {

// The two messages that bracket the drawing of the engine object, with the manager as data.
constexpr int32_t kMsgBeforeRender = 1003;
constexpr int32_t kMsgAfterRender = 1005;

// One pass of the engine object into the manager's render device inside a scene bracket; false
// (and nothing drawn) when the scene cannot begin. Without an object the bracket stays empty.
bool draw_scene(CTvx_Object* object, CTvx_WindowManagerX11* manager, bool nodelayer) {
    if (!manager->SceneBegin()) return false;
    if (object) {
        object->BroadcastMessage(kMsgBeforeRender, 0, manager);
        object->SetRenderNodeLayer(nodelayer);
        object->Render(manager->GetRenderDevice());
        object->BroadcastMessage(kMsgAfterRender, 0, manager);
    }
    manager->SceneEnd();
    return true;
}

}  // namespace

uint32_t SWworld::wholemilliseconds(double ms) {
    if (!std::isfinite(ms)) return 0;
    constexpr double kWrap = 4294967296.0;
    double t = std::fmod(std::trunc(ms), kWrap);
    if (t < 0.0) t += kWrap;
    return static_cast<uint32_t>(t);
}

namespace {
// The worlds whose step runs on this thread, innermost last: a step's Java callback may step
// another world. Deeper nesting than the stack holds is only counted.
constexpr int kSteppingDepth = 8;
thread_local const SWworld* t_stepping[kSteppingDepth];
thread_local int t_depth = 0;

class SteppingMarker {
public:
    explicit SteppingMarker(const SWworld* w) {
        if (t_depth < kSteppingDepth) t_stepping[t_depth] = w;
        ++t_depth;
    }
    ~SteppingMarker() { --t_depth; }
    SteppingMarker(const SteppingMarker&) = delete;
    SteppingMarker& operator=(const SteppingMarker&) = delete;
};
}  // namespace

bool SWworld::steppingonthisthread() const {
    for (int i = 0; i < t_depth && i < kSteppingDepth; ++i)
        if (t_stepping[i] == this) return true;
    return false;
}

bool SWworld::step(bool render, bool force) {
    const SteppingMarker marker(this);
    now_ = fixedrate_ ? now_ + fixedstep_ : clock_.GetElapsedTime();

    // A loading world still keeps its devices' clocks, so that time-driven shaders do not jump.
    const uint32_t device_time = wholemilliseconds(now_);
    for (SWwindow* w = windows_.getfirstwindow(); w; w = w->getnext())
        if (CTvx_WindowManagerX11* m = w->getwindowsmanager())
            if (CTvx_RenderDevice* d = m->GetRenderDevice()) d->SetTime(device_time);

    // A world still loading draws nothing of its own but the progress bar of its arriving file;
    // a version-1 file never leaves this state and is shown by the preview instead.
    if (!initialised_) {
        if (browseinfo_) return previewstep();
        return render ? arrivalstep() : false;
    }

    const uint32_t frame_start = CTvx_Timer::Now();
    framestart_ = static_cast<int32_t>(frame_start);
    if (loopcallback_) loopcallback_(loopcallbackdata_);

    soundruntime_.runsoundqueues();
    playframe();

    bool presented = false;
    if (render) {
        // The loaded background fills what the scene leaves from the first drawn frame on.
        if (!backgroundshown_ && obj_) showbackground(obj_->GetBackground());
        bool forced = force;
        // A scene that fails to begin holds the presenting back for the rest of this step; the
        // forced resize waits for the next one.
        bool failed = false;
        for (SWwindow* w = windows_.getfirstwindow(); w; w = w->getnext())
            if (w->isenabled()) presented |= stepwindow(w, forced, failed);

        finishloading();

        if (running_) {
            events_.executeevents();
            if (!events_.getstoppending()) {
                if (hovertimer_.GetElapsedTime() >= hoverinterval_) {
                    hovertest();
                    hovertimer_.Start();
                }
                if (tooltips_ && tooltips_->ProgressFaders()) windows_.InvalidateAntialiasing(false);
            }
        }

        if (events_.getstoppending()) {
            events_.setstoppending(false);
            events_.setstarttrigger(false);
            running_ = false;
            if (CTvx_Sounds* sounds = getsounds()) sounds->StopAll();
        }
    }

    frameduration_ = static_cast<int32_t>(CTvx_Timer::Now() - frame_start);
    return presented;
}

bool SWworld::arrivalstep() {
    if (!obj_ || arrivalpicture_ == ArrivalPicture::kOver) return false;
    const bool shown = obj_->GetCustomProgressShown();
    const float value = obj_->GetCustomProgress();
    bool changed = false;
    switch (arrivalpicture_) {
        case ArrivalPicture::kNone:
        case ArrivalPicture::kCleared:
            changed = shown;
            break;
        case ArrivalPicture::kBar:
            changed = !shown || std::fabs(value - arrivalvalue_) >= tvx::world::kArrivalRedrawStep;
            break;
        case ArrivalPicture::kOver:
            break;
    }
    // Until a bar has been shown the window keeps what the browser gave it.
    if (arrivalpicture_ == ArrivalPicture::kNone && !shown) return false;

    bool presented = false;
    bool failed = false;
    for (SWwindow* w = windows_.getfirstwindow(); w; w = w->getnext()) {
        if (!w->isenabled()) continue;
        CTvx_WindowManagerX11* manager = w->getwindowsmanager();
        if (!manager || !w->getview()) continue;
        const bool asked = w->takechange();
        if (!changed && !asked) continue;
        fitwindowsize(w, failed);
        if (asked) manager->SetRedraw();
        manager->Clear();
        manager->SetDestination(0);
        // The object holds nothing of the file yet: its scene layer draws nothing.
        if (!draw_scene(obj_.get(), manager, false)) {
            resizepending_ = failed = true;
            continue;
        }
        if (!resizepending_) {
            manager->Blit();
            presented = true;
        }
    }
    if (presented) {
        arrivalpicture_ = shown ? ArrivalPicture::kBar : ArrivalPicture::kCleared;
        arrivalvalue_ = value;
    }
    return presented;
}

void SWworld::fitwindowsize(SWwindow* w, bool failed) {
    SWrect r;
    w->getrect(r);
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    if (resizepending_ && !failed) {
        resizepending_ = false;
        windows_.resizewindow(w, width, height, true);
    } else if (width > 0 && height > 0 &&
               (width != w->getswview()->getwidth() || height != w->getswview()->getheight())) {
        windows_.resizewindow(w, width, height, false);
    }
}

bool SWworld::stepwindow(SWwindow* w, bool& forced, bool& failed) {
    SWcameranode* camera = w->getcamera();
    CTvx_WindowManagerX11* manager = w->getwindowsmanager();
    if (camera && camera->getstereo() != camera->getstereoapplied()) {
        if (manager) manager->SetMode(camera->getstereo() ? 1 : 0);
        camera->setstereoapplied(camera->getstereo());
    }
    CTvx_View* view = w->getview();
    if (!manager || !view) return false;

    fitwindowsize(w, failed);
    SWrect r;
    w->getrect(r);
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;

    // A change request forces this window and, through `forced`, every window after it.
    if (w->takechange()) {
        manager->SetRedraw();
        forced = true;
    }

    CTvx_Object* object = w->getobject();
    if (object) object->Transform(CTvx_Matrix());
    const CameraSetup setup = setupcamera(w, view, width, height);

    const bool drawn = !windows_.isantialiasingfrozen(renderfreeze_, running_, forced);
    if (drawn) {
        manager->Clear();
        manager->SetDestination(0);
        if (!draw_scene(object, manager, setup.applied)) resizepending_ = failed = true;
        if (camera && camera->getstereo()) {
            manager->SetDestination(1);
            if (setup.applied) setupsecondeye(w, view, setup);
            if (!draw_scene(object, manager, setup.applied)) resizepending_ = failed = true;
        }
    }

    // A failed scene leaves a picture not worth showing, in this window and in the ones after it.
    bool presented = false;
    if (!resizepending_) {
        if (drawcallback_) drawcallback_(view);
        if (drawn) {
            windows_.countantialiasingframe(renderfreeze_);
            manager->Blit();
            presented = true;
        }
    }

    takequeuedclick(w);
    return presented;
}

void SWworld::finishloading() {
    if (!clonemanager_) return;
    if (clonemanager_->IsShaked()) {
        clonemanager_->FixFlush();
        BuildMaterialManagerStuff(this, obj_.get());
        initialised_ = true;
        if (autoplay_) setsimulationstatus(true, false);
    }
    if (clonemanager_->IsDoomed()) {
        clonemanager_->FixFlush();
        clonemanager_.reset();
        BuildMaterialManagerStuff(this, obj_.get());
        checkloadcallback();
    }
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
