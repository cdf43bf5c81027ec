// The container link's reactions: twins for engine nodes joining the tree, the animation
// header and loaded meshes, and material registration for meshes whose data changed.
#include "world/core/TarvLink.h"

#include "fileformat/io/Bytes.h"
#include "media/Sound.h"
#include "scene/materials/MaterialManager.h"
#include "scene/nodes/Movable.h"
#include "scene/mesh/MovableMesh.h"
#include "world/core/AnimationHeader.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

using tvx::fourcc;

namespace {

// Below this load file version the header's compatibility byte steers old cameras.
constexpr uint32_t kLastCompatibilityVersion = 899;

constexpr uint32_t kAttachedFrom[] = {fourcc("CMRA"), fourcc("MMES"), fourcc("DMMY"),
                                      fourcc("BNEY"), fourcc("7403"), fourcc("PSDY")};
// "MATN", "CMRA", "DMMY" and "BNEY" are subscribed and ignored.
constexpr uint32_t kLoadedFrom[] = {fourcc("AHEA"), fourcc("MATN"), fourcc("MMES"),
                                    fourcc("CMRA"), fourcc("DMMY"), fourcc("BNEY")};
// The texture kinds are subscribed and ignored.
constexpr uint32_t kTextureChangedFrom[] = {fourcc("MMES"), fourcc("CI24"), fourcc("CIG8"), fourcc("CIMG"),
                                            fourcc("WAVL")};

}  // namespace

CTvx_TarvLink::CTvx_TarvLink(SWworld* world) : world_(world) { AddID(fourcc("CCLK")); }

CTvx_TarvLink::~CTvx_TarvLink() = default;

void CTvx_TarvLink::SubscribeAll() {
    for (uint32_t id : kAttachedFrom) Subscribe(tvx::kMsgAttached, id);
    for (uint32_t id : kLoadedFrom) Subscribe(tvx::kMsgLoaded, id);
    for (uint32_t id : kTextureChangedFrom) Subscribe(tvx::kMsgTextureChanged, id);
}

int32_t CTvx_TarvLink::MessageHandler(int32_t message, int32_t, void*, CTvx_Container* sender) {
    if (!sender || !world_) return 0;
    if (message == tvx::kMsgAttached)
        attached(sender);
    else if (message == tvx::kMsgLoaded)
        loaded(sender);
    else if (message == tvx::kMsgTextureChanged)
        texture_changed(sender);
    return 0;
}

void CTvx_TarvLink::attached(CTvx_Container* sender) {
    const uint32_t id = sender->GetID();
    // A sound container learns its world and the world's sound list before its record is read;
    // its "7404" then registers it there. Every other sender is a twin-bound node reached through
    // its shared movable part.
    if (id == fourcc("7403")) {
        if (auto* sound = dynamic_cast<CTvx_Sound*>(sender)) {
            sound->SetWorld(&world_->soundruntime());
            sound->SetSoundGroup(world_->getsounds());
        }
        return;
    }
    if (id != fourcc("CMRA") && id != fourcc("MMES") && id != fourcc("DMMY") && id != fourcc("BNEY") &&
        id != fourcc("PSDY"))
        return;
    auto* movable = dynamic_cast<CTvx_Movable*>(sender);
    if (!movable) return;
    tvx::scene::Twin* twin = movable->GetTwin();
    // A node that has a twin keeps it; only the world is written again. The twins made here are
    // empty: the node's own loader names and places them once its record is read.
    if (!twin) {
        SWmovable* made = id == fourcc("CMRA")   ? new SWcameranode()
                          : id == fourcc("MMES") ? new SWmeshnode()
                                                 : new SWmovable();
        world_->registerlinktwin(made);
        twin = made;
    }
    movable->SetTwin(twin, &world_->twinbinder());
}

void CTvx_TarvLink::loaded(CTvx_Container* sender) {
    const uint32_t id = sender->GetID();
    if (id == fourcc("AHEA")) {
        auto* header = dynamic_cast<CTvx_AnimationHeader*>(sender);
        if (!header) return;
        world_->getviewobjcontrol();
        world_->setanimationheader(header);
        if (world_->GetLoadFileVersion() <= kLastCompatibilityVersion)
            world_->setoldcameracompatibility(header->GetCompatibility() != 0);
        // Only a window that exists now, with its camera, takes the start matrix.
        if (header->GetCameraFlag() >= 0)
            if (SWwindow* window = world_->windows().getfirstwindow())
                if (SWcameranode* camera = window->getcamera()) camera->settransform(header->GetInitialCameraMatrix());
        world_->releaseviewobjcontrol();
    } else if (id == fourcc("MMES")) {
        auto* mesh = dynamic_cast<CTvx_MovableMesh*>(sender);
        if (!mesh) return;
        // The animation code initialises the mesh before its first animated frame.
        mesh->SetInitPending(1);
        world_->getviewobjcontrol();
        if (auto* node = dynamic_cast<SWmeshnode*>(mesh->GetTwin())) world_->addmeshentry(node);
        world_->releaseviewobjcontrol();
    }
}

void CTvx_TarvLink::texture_changed(CTvx_Container* sender) {
    if (sender->GetID() != fourcc("MMES")) return;
    auto* mesh = dynamic_cast<CTvx_MovableMesh*>(sender);
    if (!mesh) return;
    world_->getviewobjcontrol();
    if (CTvx_MaterialManager* manager = world_->getmaterialmanager()) manager->Build(mesh);
    world_->releaseviewobjcontrol();
}
