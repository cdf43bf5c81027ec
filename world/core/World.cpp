// The world's construction and destruction: the parts it owns and the order they go in.
#include "world/core/World.h"

#include "anim/channels/MotionChannel.h"
#include "fileformat/io/Bytes.h"
#include "interact/actions/Action.h"
#include "mediadecode/Codec.h"
#include "media/Sound.h"
#include "render/overlay/LayerSprites.h"
#include "render/overlay/RenderLayer.h"
#include "render/surface/Surface.h"
#include "scene/nodes/Background.h"
#include "scene/mesh/CloneManager.h"
#include "scene/materials/MaterialManager.h"
#include "world/resources/JavaClass.h"
#include "world/resources/Resources.h"
#include "world/subworld/SubWorlds.h"
#include "world/ui/ToolTips.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "scene/textures/Texture.h"
#include "nodes/Node.h"
#include "world/ui/Window.h"
#include "world/core/WorldLookups.h"

#include <cstring>

namespace {
constexpr int32_t kSpriteLayerDepth = 5500;
}  // namespace

// One line per part, in the order the parts are made. The value members (timers, lists, queues)
// exist before the body runs; a part that throws leaves the parts made so far to their members'
// destructors.
SWworld::SWworld() {
    codecs_ = std::make_unique<SWcodecs>();
    clock_.Start();
    motionchannels_ = std::make_unique<CTvx_MotionChannels>();
    subworlds_ = std::make_unique<CTvx_SubWorlds>(this);
    obj_ = std::make_unique<CTvx_Object>();
    make_sprite_layer();
    tooltips_ = std::make_unique<CTvx_ToolTips>(this);
    createloadingparts();
    actions_ = std::make_unique<SWactions>();
    expressions_ = std::make_unique<SWexpressions>(&events_);
    surfaces_ = std::make_unique<SWsurfaces>([this] { return surfacedisplay(this); });
    InitGroundActions();
    soundruntime_.createsounds();
    sprites_ = std::make_unique<CTvx_Sprites>();
    InitCodecs();
    root_ = std::make_unique<SWrootnode>(&nodecomposer_);
}

std::shared_ptr<tvx::scene::WorldBudget> SWworld::getbudget() const { return obj_ ? obj_->GetBudget() : nullptr; }

SWworld::~SWworld() {
    // A world that goes while running stops first, putting its scene back as loaded.
    setsimulationstatus(false, true);
    {
        ViewControl bracket(this);
        // A download in progress goes with its temporary world before anything it could merge into.
        subworlds_.reset();
        // Events go first: their action nodes point into the catalogue and at expression entries.
        events_.destroyevents();
        destroyloadingparts();
        actions_.reset();
        soundruntime_.destroysounds();
        // Before the engine object: the tooltips' sprites live on its sprite layer.
        tooltips_.reset();
        sprites_.reset();
        expressions_.reset();
        surfaces_.reset();
        while (SWwindow* w = windows_.getfirstwindow()) windows_.deletewindow(w);
        tempfiles_.cleanfilestoremove();
        root_.reset();
        tempfiles_.settemppath(nullptr);
        javapath_.reset();
        baseurl_.reset();
        obj_.reset();
        initialbackground_.reset();
        while (SWlistnode* d = devices_.getfirst()) devices_.remove(d);
    }
    // The remaining lists, the timers and the event runtime with its keyboard go with their members.
}

void SWworld::make_sprite_layer() {
    auto layer = std::make_unique<CTvxRenderLayer>();
    layer->SetName("Tarvex Sprite Layer");
    layer->SetDepth(kSpriteLayerDepth);
    layer->SetVisible(true);
    layer->SetSaveable(false);
    auto sprites = std::make_unique<CTvx_LayerSprites>();
    layersprites_ = sprites.get();
    layer->AddChild(sprites.release());
    spritelayer_ = layer.get();
    obj_->AddChild(layer.release());
}

CTvx_Texture* SWworld::gettexture(const char* name) const { return FindTexture(obj_.get(), name); }

CTvx_Texture* FindTexture(const CTvx_Object* object, const char* name) {
    if (!name || !object) return nullptr;
    constexpr uint32_t kGroup = tvx::fourcc("TXTR");
    constexpr uint32_t kTexture = tvx::fourcc("TXTB");
    for (CTvx_Container* group = object->GetChild(kGroup); group; group = group->GetNext(kGroup))
        for (CTvx_Container* c = group->GetChild(kTexture); c; c = c->GetNext(kTexture)) {
            auto* t = static_cast<CTvx_Texture*>(c);
            if (t->GetName() && std::strcmp(t->GetName(), name) == 0) return t;
        }
    return nullptr;
}

uint32_t* SWworld::gettexture(const char* name, uint32_t* width, uint32_t* height) const {
    CTvx_Texture* t = gettexture(name);
    if (!t) return nullptr;
    if (width) *width = t->GetWidth();
    if (height) *height = t->GetHeight();
    return t->Get32Bit();
}
