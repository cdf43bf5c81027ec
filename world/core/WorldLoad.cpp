// The world's loading state and the lookups loaders and actions use: downloads and the start
// signal, the parts that tie the engine tree to the scene graph, mesh entries, backgrounds,
// filtering, and the searches between engine nodes and scene-graph nodes.
#include "fileformat/io/Bytes.h"
#include "fileformat/io/Path.h"
#include "scene/nodes/Background.h"
#include "scene/mesh/CloneManager.h"
#include "scene/materials/Material.h"
#include "scene/materials/MaterialManager.h"
#include "scene/mesh/Mesh.h"
#include "scene/nodes/Node.h"
#include "scene/Object.h"
#include "nodes/Motion.h"
#include "world/core/AnimationHeader.h"
#include "nodes/MeshNode.h"
#include "world/core/MotionLink.h"
#include "nodes/Movable.h"
#include "world/resources/Resources.h"
#include "world/core/TarvLink.h"
#include "world/core/World.h"
#include "world/core/WorldEntries.h"
#include "world/core/WorldLookups.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

using tvx::fourcc;

// ---- the parts ----

void SWworld::createloadingparts() {
    materialmanager_ = std::make_unique<CTvx_MaterialManager>(obj_.get());
    // The links join the engine object before they subscribe: subscriptions live in its tree.
    auto* link = new CTvx_TarvLink(this);
    obj_->AddChild(link);
    link->SubscribeAll();
    auto* motionlink = new CTvx_TarvMotionLink(this);
    obj_->AddChild(motionlink);
    motionlink->SubscribeAll();
    resources_ = std::make_unique<SWresources>(this);
}

void SWworld::destroyloadingparts() {
    materialmanager_.reset();
    resources_.reset();
    // Twins the link made that never reached a scene graph (a record that did not load, a node
    // cut out of the graph) are the world's too. Those in this graph go with the root, and those
    // a merge moved into another world's graph belong to that world now.
    for (auto& link : linktwins_) {
        SWmovable* twin = link->get();
        if (!twin || twin->getroot()) continue;
        twin->removeall();
        delete twin;  // with its subtree: links to the twins below it clear themselves
    }
    linktwins_.clear();
    clonemanager_.reset();
}

void SWworld::registerlinktwin(SWmovable* twin) {
    if (!twin) return;
    // Drop the links of twins that are gone before the list grows, so reloads do not pile up.
    if (linktwins_.size() == linktwins_.capacity())
        std::erase_if(linktwins_, [](const auto& l) { return l->get() == nullptr; });
    linktwins_.push_back(std::make_unique<tvx::nodes::MovableLink>());
    linktwins_.back()->set(twin);
}

// ---- downloads ----

void SWworld::begindownload(uint32_t version) {
    initialised_ = false;
    // The file is whole: from now on the world's own frames show it.
    arrivalpicture_ = ArrivalPicture::kOver;
    backgroundshown_ = false;
    signalled_ = false;
    loadingsuccessful_ = true;
    fileversion_ = version;
    // The next file may carry other version digits than the last one.
    loadfileversion_ = 0;
    getviewobjcontrol();
    clonemanager_ = std::make_unique<CTvx_CloneManager>(&twinbinder_);
    browsefilter_ = true;
    animruntime_.setradiusstale();
    releaseviewobjcontrol();
}

void SWworld::checkloadcallback() {
    if (signalled_) return;
    SimulationCanStart();
    signalled_ = true;
}

void SWworld::forceinit() {
    initialised_ = true;
    signalled_ = false;
    loadingsuccessful_ = true;
    renderfreeze_ = true;
    animruntime_.setradiusstale();
    browsefilter_ = true;
    if (!obj_) obj_ = std::make_unique<CTvx_Object>();
    checkloadcallback();
}

// ---- the animation header ----

int32_t SWworld::getstartcameraid() { return animheader_ ? animheader_->GetCameraFlag() : -1; }

void SWworld::setanimationheader(CTvx_AnimationHeader* header) {
    animheader_ = header;
    if (header) animversion_ = header->GetAnimVersion();
}

bool SWworld::getobjanimversion(int32_t* version) const {
    if (obj_)
        for (CTvx_Container* c = obj_->GetChild(); c; c = c->GetNext())
            if (c->GetID() == fourcc("AHEA")) {
                if (version) *version = static_cast<CTvx_AnimationHeader*>(c)->GetAnimVersion();
                return true;
            }
    if (version) *version = 3000;
    return false;
}

// ---- lookups ----

SWevent* SWworld::geteventbyid(uint32_t handle) const { return events_.geteventbyid(handle); }

CTvx_Material* SWworld::getmaterial(const char* name) const {
    if (!name || !obj_) return nullptr;
    constexpr uint32_t kGroup = fourcc("MAT ");
    constexpr uint32_t kMaterial = fourcc("MATN");
    for (CTvx_Container* group = obj_->GetChild(kGroup); group; group = group->GetNext(kGroup))
        for (CTvx_Container* c = group->GetChild(kMaterial); c; c = c->GetNext(kMaterial)) {
            auto* m = static_cast<CTvx_Material*>(c);
            if (m->GetName() && std::strcmp(m->GetName(), name) == 0) return m;
        }
    return nullptr;
}

SWskinnode* SWworld::getmesh(SWmeshnode* node) const {
    for (SWlistnode* e = meshentries_.getfirst(); e; e = e->next)
        if (static_cast<SWskinnode*>(e)->node == node) return static_cast<SWskinnode*>(e);
    return nullptr;
}

void SWworld::addmeshentry(SWmeshnode* node) {
    if (node && !getmesh(node)) meshentries_.add(new SWskinnode(node));
}

void SWworld::removemeshentry(SWmeshnode* node) {
    if (SWskinnode* e = getmesh(node)) meshentries_.remove(e);
}

// ---- backgrounds, filtering, motions ----

void SWworld::setbackgroundcolor(uint32_t rgb) {
    getviewobjcontrol();
    backgroundcolor_ = rgb;
    backgroundcolorchanged_ = true;
    pendingbackground_.reset();
    releaseviewobjcontrol();
}

void SWworld::setbackgroundtexture(CTvx_Texture* texture, int32_t mode) {
    if (!obj_) return;
    getviewobjcontrol();
    auto background = std::make_unique<CTvx_Background>();
    background->SetMode(mode);
    background->SetTex(texture);
    pendingbackground_ = std::move(background);
    backgroundcolorchanged_ = false;
    releaseviewobjcontrol();
}

void SWworld::setglobalbilinearfilter(bool on) {
    if (!obj_) return;
    constexpr uint32_t kGroup = fourcc("MAT ");
    constexpr uint32_t kMaterial = fourcc("MATN");
    for (CTvx_Container* group = obj_->GetChild(kGroup); group; group = group->GetNext(kGroup))
        for (CTvx_Container* c = group->GetChild(kMaterial); c; c = c->GetNext(kMaterial)) {
            static_cast<CTvx_Material*>(c)->SetBiLinearFlag(on);
        }
}

SWmotion* SWworld::createnewmotion(SWmovable* node) {
    if (!node) return nullptr;
    auto* motion = new SWmotion();
    motion->settargetid(node->getid());
    motion->settargetname(node->getname());
    return motion;
}

// ---- resources as property owners ----

// ---- searches between the engine tree and the scene graph ----

SWnode* NodeFromTarvNode(SWnode* from, CTvx_Node* node) {
    for (SWnode* n = from; n; n = SWnode::nextinsubtree(n, from))
        if ((n->gettype() & tvx::nodes::kNodeMovable) && static_cast<SWmovable*>(n)->getmesh() == node) return n;
    return nullptr;
}

CTvx_Node* FindTarvNode(CTvx_Node* from, const char* name) {
    if (!from || !name) return nullptr;
    for (CTvx_Container* c = from; c; c = c->Enumerate(from))
        if (CTvx_Node* n = CTvx_Node::AsNode(c); n && n->GetName() && strcasecmp(n->GetName(), name) == 0) return n;
    return nullptr;
}

CTvx_Container* GetTarvParent(CTvx_Container* from, CTvx_Container* child) {
    if (!from || !child) return nullptr;
    for (CTvx_Container* c = from; c; c = c->Enumerate(from))
        for (CTvx_Container* k = c->GetChild(); k; k = k->GetNext())
            if (k == child) return c;
    return nullptr;
}

CTvx_Container* scanforchild(CTvx_Container* from, CTvx_Container* child) { return GetTarvParent(from, child); }

void BuildMaterialManagerStuff(SWworld* world, CTvx_Container* from) {
    CTvx_MaterialManager* manager = world ? world->getmaterialmanager() : nullptr;
    if (!manager || !from) return;
    for (CTvx_Container* c = from; c; c = c->Enumerate(from))
        if (c->HasID(fourcc("MESH")))
            if (auto* mesh = dynamic_cast<CTvx_Mesh*>(c)) manager->Build(mesh);
}
