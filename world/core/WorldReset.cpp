// The node walks that put the scene graph back as it was loaded, and the world's own node resets.
#include "world/core/WorldReset.h"

#include "anim/channels/MotionOldFashion.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/List.h"
#include "scene/particles/ParticleSystem.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "nodes/NodeWalk.h"
#include "world/core/World.h"
#include "world/core/WorldEntries.h"
#include "anim/channels/MovableSync.h"

namespace tvx::world {

namespace {

// The type is tested as a bit mask, so a node with other bits set still passes; null gives null,
// which resethidden and resetvertices rely on.
SWmeshnode* as_mesh(SWnode* node) {
    return node && (node->gettype() & nodes::kNodeMesh) ? static_cast<SWmeshnode*>(node) : nullptr;
}

}  // namespace

void resetmotions(SWnode* node) {
    SWmovable* m = nodes::as_movable(node);
    if (!m) return;
    // Only the rewind depends on a motion; the completion count below is cleared for a movable
    // without one too.
    if (m->getfirstmotion())
        if (CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(m, nullptr, false)) legacy->SetCurrentPlayKey(0);
    m->setcompletion(0);
}

void resetdynamics(SWnode* node) {
    SWmovable* m = nodes::as_movable(node);
    if (!m) return;
    // Removing the entries would not halt a legacy controller, which keeps stepping, so its
    // actions are stopped explicitly first. The loop then fetches the first entry afresh after
    // each removal and never follows a removed one.
    if (CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(m, nullptr, false)) {
        legacy->StopRotateAction();
        legacy->StopTranslateAction();
    }
    while (SWcontrollernode* entry = m->getfirstcontroller()) m->removecontroller(entry);
}

void resethidden(SWnode* node) {
    if (SWmeshnode* mesh = as_mesh(node)) mesh->resethidestatus();
}

void stopparticleemission(SWnode* node) {
    SWmovable* m = nodes::as_movable(node);
    if (!m || m->getdummytype() != nodes::kDummyParticles) return;
    // The cast gives null both for an unbound node and for an engine node of another class, so
    // neither is touched.
    if (auto* system = dynamic_cast<CTvx_ParticleSystem*>(m->getmesh())) system->Stop();
}

void recordhierarchy(SWnode* node, SWlist& record) {
    if (!node || (node->gettype() & nodes::kNodeRoot)) return;
    record.add(new SWresetHnode(node));
}

void resetvertices(SWnode* node) {
    if (SWmeshnode* mesh = as_mesh(node)) mesh->ResetVertices();
}

void resetnodeproperties(SWnode* node) {
    // The qualified call runs this base version even where a derived class overrides reset.
    if (node) node->SWproperties2::reset();
}

void stopplayaction(SWnode* node) {
    SWmovable* m = nodes::as_movable(node);
    if (!m) return;
    if (CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(m, nullptr, false)) legacy->StopPlayAction();
}

void killparticlesystems(CTvx_Container* from) {
    for (CTvx_Container* c = from; c; c = c->Enumerate(from))
        if (c->HasID(tvx::fourcc("PSYS")))
            if (auto* system = dynamic_cast<CTvx_ParticleSystem*>(c)) system->Kill();
}

}  // namespace tvx::world

void SWworld::resetnodes() {
    // Without a root the walk is skipped, but resetproperties still runs.
    if (root_) tvx::nodes::walk_nodes(root_.get(), tvx::world::resetmotions);
    resetproperties();
}

void SWworld::resetnode(SWnode* node) {
    if (!node) return;
    // Motions are reset in a complete visit before the second visit resets properties.
    tvx::nodes::visit_node(node, tvx::world::resetmotions);
    tvx::nodes::visit_node(node, tvx::world::resetnodeproperties);
}
