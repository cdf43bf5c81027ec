// The user arcball: drag steps for the trackball channels and the arcball target, the arcball
// settings; the scene radius that scales pan and zoom is the animation runtime's.
#include "world/core/World.h"

#include "anim/channels/MotionTrackball.h"
#include "anim/input/DragStep.h"
#include "nodes/Movable.h"

#include <cmath>
#include <cstdint>

using tvx::anim::SWmousebutton;

namespace {

// A drag length as whole pixels, towards zero; beyond the 32-bit range it saturates, and a
// value that is not a number is 0.
int32_t whole_pixels(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

}  // namespace

void SWworld::movearcball(SWmousebutton button, float dx, float dy) {
    const int32_t wx = whole_pixels(dx), wy = whole_pixels(dy);
    tvx::anim::for_each_trackball(motionchannels_.get(),
                                  [&](CTvx_MotionTrackball* t) { t->DeviceMove(&animruntime_, wx, wy, button); });
    SWmovable* target = arcballtarget_.get();
    const int slot = tvx::anim::drag_mode_slot(button);
    if (!arcballon_ || !target || slot < 0) return;
    CTvx_Matrix m;
    BuildArcTransf(arcballaction_->buttonmodes[slot], dx, dy, &m);
    target->setarcball();
    // The newest step on the left: it acts after the steps already pending.
    target->setarcballmatrix(m * target->getarcballmatrix());
    arcballmoved_ = true;
}

void SWworld::BuildArcTransf(unsigned char mode, float dx, float dy, CTvx_Matrix* out) {
    tvx::anim::DragSpeeds speeds;
    if (arcballaction_)
        speeds = {arcballaction_->speeds[0] / 100.0f, arcballaction_->speeds[1] / 100.0f,
                  arcballaction_->speeds[2] / 100.0f};
    tvx::anim::drag_step(mode, dx, dy, getradius(), speeds, out, nullptr);
}

void SWworld::setarcballtarget(SWnode* node) {
    SWmovable* movable = nullptr;
    if (node && (node->gettype() & tvx::nodes::kNodeMovable)) movable = dynamic_cast<SWmovable*>(node);
    arcballtarget_.set(movable);
}

SWnode* SWworld::getarcballtarget() const { return arcballtarget_.get(); }
