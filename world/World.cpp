// The world's construction and destruction: the parts it owns and the order they go in.
#include "world/World.h"

#include "anim/MotionChannel.h"
#include "interact/Action.h"
#include "media/Sound.h"
#include "world/Node.h"
#include "world/Window.h"

SWworld::SWworld()
    : actions_(std::make_unique<SWactions>()),
      motionchannels_(std::make_unique<CTvx_MotionChannels>()),
      root_(std::make_unique<SWrootnode>(this)),
      sounds_(std::make_unique<CTvx_Sounds>(this)),
      windows_(std::make_unique<SWlist>()) {
    InitGroundActions();
}

// Events go first: their action nodes point into the catalogue and at expression entries.
SWworld::~SWworld() { destroyevents(); }

SWwindow* SWworld::newwindow(Tvx_XWindow* window, bool stereo, int32_t flags) {
    auto* w = new SWwindow(this, window, stereo, flags);
    windows_->add(w);
    return w;
}

void SWworld::deletewindow(SWwindow* window) { windows_->remove(window); }

SWwindow* SWworld::getfirstwindow() const { return static_cast<SWwindow*>(windows_->getfirst()); }

SWwindow* SWworld::getnextwindow(SWwindow* window) const { return window ? window->getnext() : nullptr; }
