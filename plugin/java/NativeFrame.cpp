// The native frame: gate, instance, player, world, bracket, and the typed handle look-ups.
#include "plugin/java/NativeFrame.h"

#include "plugin/player/Browser.h"
#include "plugin/player/HostWorld.h"
#include "plugin/unix/UnixNSPluginInstance.h"
#include "nodes/Node.h"

namespace tvx::plugin::natives {

// Leads from the integer Java passes to the instance, its player and its world, and holds them for
// the native until leave(). The gate pass is made before the instance is read, and the bracket is
// released before the pass is given up. The handle look-ups all go through world_, which is null
// when any step failed or the frame was left, so they then answer null.
NativeFrame::NativeFrame(jint tarv, Bracket bracket) : tarv_(tarv), pass_(uint32_t(tarv)) {
    gate_closed_ = pass_.gate_closed();
    CUnixNSPluginInstance* instance = pass_.instance();
    TvxPBrowser* player = instance ? instance->GetBrowser() : nullptr;
    TvxPWorld* world = player ? player->GetWorld() : nullptr;
    if (!world) {
        // Nothing to work on, so the gate is freed at once and a failed frame does not keep a
        // closing thread waiting.
        pass_.leave();
        return;
    }
    // Not reset by leave(), so unreachable() stays false for a frame that once had a world.
    reached_ = true;
    instance_ = instance;
    player_ = player;
    if (bracket) {
        world->getviewobjcontrol();
        bracketed_ = true;
    }
    world_ = world;
}

void NativeFrame::leave() noexcept {
    // Must come before the pass is left: from then on the GUI thread may delete the world. The
    // cleared flag keeps a second call from releasing the bracket twice.
    if (bracketed_ && world_) world_->releaseviewobjcontrol();
    bracketed_ = false;
    world_ = nullptr;
    player_ = nullptr;
    instance_ = nullptr;
    pass_.leave();
}

const SWworld* NativeFrame::owner() const { return world_; }

SWnode* NativeFrame::node(jint handle, uint8_t typebits) const {
    return world_ ? FindJavaNode(uint32_t(handle), world_, typebits) : nullptr;
}
namespace {

// A handle looked up among the world's objects of one kind; nothing outside a frame.
template <class T>
T* find_in(const SWworld* world, jint handle, T* (*find)(uint32_t, const SWworld*)) {
    // The cast keeps the bits, so a handle with its top bit set, negative as a jint, is looked up
    // as the unsigned number it was issued as.
    return world ? find(uint32_t(handle), world) : nullptr;
}

}  // namespace

SWevent* NativeFrame::event(jint handle) const { return find_in(world_, handle, FindJavaEvent); }
SWproperty2* NativeFrame::property(jint handle) const { return find_in(world_, handle, FindJavaProperty); }
CTvx_Texture* NativeFrame::texture(jint handle) const { return find_in(world_, handle, FindJavaTexture); }
SWresource* NativeFrame::resource(jint handle) const { return find_in(world_, handle, FindJavaResource); }
CTvx_SubWorld* NativeFrame::subworld(jint handle) const { return find_in(world_, handle, FindJavaSubWorld); }
SWsurface* NativeFrame::surface(jint handle) const { return find_in(world_, handle, FindJavaSurface); }
SWgraphics* NativeFrame::graphics(jint handle) const { return find_in(world_, handle, FindJavaGraphics); }
CTvx_SpriteBank* NativeFrame::spritebank(jint handle) const { return find_in(world_, handle, FindJavaSpriteBank); }
CTvx_MouseDevice* NativeFrame::mousedevice(jint handle) const { return find_in(world_, handle, FindJavaMouseDevice); }
CJavaEngine* NativeFrame::engine(jint handle) const { return find_in(world_, handle, FindJavaEngine); }

void StepWorldWithoutDrawing(NativeFrame& frame) {
    TvxPWorld* world = frame.world();
    if (!world) return;
    // This branch returns even when there is no root node, so step() is never entered from within
    // itself on this thread.
    if (world->steppingonthisthread()) {
        if (SWnode* root = world->getrootnode()) world->PlayNodeFrame(root, true);
        return;
    }
    world->step(false, false);
}

}  // namespace tvx::plugin::natives
