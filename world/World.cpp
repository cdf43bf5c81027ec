// The world's construction and destruction: the parts it owns and the order they go in.
#include "world/World.h"

#include "anim/MotionChannel.h"
#include "interact/Action.h"
#include "fileformat/Bytes.h"
#include "media/Sound.h"
#include "scene/Background.h"
#include "scene/CloneManager.h"
#include "scene/MaterialManager.h"
#include "world/JavaClass.h"
#include "world/Resources.h"
#include "scene/Object.h"
#include "scene/Texture.h"
#include "world/Node.h"
#include "world/Window.h"

#include <cstring>

SWworld::SWworld()
    : actions_(std::make_unique<SWactions>()),
      motionchannels_(std::make_unique<CTvx_MotionChannels>()),
      obj_(std::make_unique<CTvx_Object>()),
      root_(std::make_unique<SWrootnode>(this)),
      sounds_(std::make_unique<CTvx_Sounds>(this)),
      windows_(std::make_unique<SWlist>()) {
    // Members are built in the order the class declares them, not the order of the list above, and
    // all of them exist by the time these two calls run.
    createloadingparts();
    InitGroundActions();
}

// Events go first: their action nodes point into the catalogue and at expression entries.
SWworld::~SWworld() {
    // Both calls run while every member is still alive. The members then go in reverse order of
    // declaration: windows before the tree, the tree before the engine object and the motion
    // channels. A dying movable node dooms its attached channels, so those must outlast it.
    destroyevents();
    destroyloadingparts();
}

SWwindow* SWworld::newwindow(Tvx_XWindow* window, bool stereo, int32_t flags) {
    auto* w = new SWwindow(this, window, stereo, flags);
    windows_->add(w);
    return w;
}

void SWworld::deletewindow(SWwindow* window) { windows_->remove(window); }

SWwindow* SWworld::getfirstwindow() const { return static_cast<SWwindow*>(windows_->getfirst()); }

SWwindow* SWworld::getnextwindow(SWwindow* window) const { return window ? window->getnext() : nullptr; }

CTvx_Texture* SWworld::gettexture(const char* name) const {
    if (!name || !obj_) return nullptr;
    constexpr uint32_t kGroup = tvx::fourcc("TXTR");
    constexpr uint32_t kTexture = tvx::fourcc("TXTB");
    // Textures lie two levels down: each "TXTR" group directly under the engine object is searched
    // for its "TXTB" children, in tree order, so the earliest of several equal names wins.
    for (CTvx_Container* group = obj_->GetChild(kGroup); group; group = group->GetNext(kGroup))
        for (CTvx_Container* c = group->GetChild(kTexture); c; c = c->GetNext(kTexture)) {
            // The cast is unchecked and relies on the "TXTB" identifier being used for textures
            // alone.
            auto* t = static_cast<CTvx_Texture*>(c);
            if (t->GetName() && std::strcmp(t->GetName(), name) == 0) return t;
        }
    return nullptr;
}

uint32_t* SWworld::gettexture(const char* name, uint32_t* width, uint32_t* height) const {
    CTvx_Texture* t = gettexture(name);
    if (!t) return nullptr;
    // Either size pointer may be null. The sizes are written before the texels are fetched, so
    // they can be set even when the answer is null.
    if (width) *width = t->GetWidth();
    if (height) *height = t->GetHeight();
    return t->Get32Bit();
}
