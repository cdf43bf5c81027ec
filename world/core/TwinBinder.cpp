// The world as the scene loaders see it: every twin and tree operation of the loaders' seam is
// the scene-graph node's own operation.
#include "world/core/TwinBinder.h"

#include "nodes/Motion.h"
#include "scene/Object.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

using tvx::scene::Twin;

namespace tvx::world {

namespace {

// Every twin the loaders hold was made by this world's container link: a scene-graph node.
SWnode* node_of(Twin* twin) { return static_cast<SWnode*>(twin); }

// Null stands for a twin that cannot take movable operations, so each caller tests the result
// before using it.
SWmovable* movable_of(Twin* twin) { return nodes::as_movable(node_of(twin)); }

// The type bit is tested before the cast because static_cast checks nothing at run time. A null
// twin and a node without the camera bit both give null.
SWcameranode* camera_of(Twin* twin) {
    SWnode* n = node_of(twin);
    return n && (n->gettype() & nodes::kNodeCamera) ? static_cast<SWcameranode*>(n) : nullptr;
}

// Makes the node the last child of parent, detaching it first; refused when parent lies in the
// node's own subtree, which would close the tree into a cycle.
void attach(SWnode* node, SWnode* parent) {
    if (!node || !parent) return;
    // The walk starts at parent itself, so a node is also refused as its own parent. With root > A
    // > B, attaching A under B visits B, then A, and returns with the tree unchanged.
    for (SWnode* p = parent; p; p = p->getparent())
        if (p == node) return;
    // Detaching waits until the checks have passed, so a refused call leaves the node where it
    // was.
    node->removeall();
    node->add(parent);
}

}  // namespace

void TwinBinder::setinitialised() { world_.setinitialised(); }

uint32_t TwinBinder::GetLoadFileVersion() { return world_.GetLoadFileVersion(); }

SWcodecs* TwinBinder::getcodecs() { return world_.getcodecs(); }

CTvx_CloneManager* TwinBinder::getclonemanager() { return world_.getclonemanager(); }

CTvx_Object* TwinBinder::getobj() { return world_.getobj(); }

Twin* TwinBinder::getrootnode() { return world_.getrootnode(); }

bool TwinBinder::getlegacyprojection() { return world_.getoldcameracompatibility(); }

int32_t TwinBinder::getstartcameraid() { return world_.getstartcameraid(); }

Twin* TwinBinder::findbyname(Twin* from, const char* name) {
    return from ? node_of(from)->findbyname(name) : nullptr;
}

void TwinBinder::add(Twin* twin, Twin* parent) { attach(node_of(twin), node_of(parent)); }

Twin* TwinBinder::getparent(Twin* twin) { return twin ? node_of(twin)->getparent() : nullptr; }

// Only the twin is checked; a null parent is passed on to the node as null.
void TwinBinder::setoriginalparent(Twin* twin, Twin* parent) {
    if (twin) node_of(twin)->setoriginalparent(node_of(parent));
}

void TwinBinder::setid(Twin* twin, int32_t id) {
    if (twin) node_of(twin)->setid(id);
}

// The 0 for a null twin cannot be told apart from a node whose id is 0.
int32_t TwinBinder::getid(Twin* twin) { return twin ? node_of(twin)->getid() : 0; }

void TwinBinder::setname(Twin* twin, const char* name) {
    if (twin) node_of(twin)->setname(name);
}

const char* TwinBinder::getname(Twin* twin) { return twin ? node_of(twin)->getname() : nullptr; }

void TwinBinder::setendusersvisibility(Twin* twin, bool visible) {
    if (twin) node_of(twin)->setendusersvisibility(visible);
}

void TwinBinder::addmotion(Twin* twin, const char* target_name) {
    SWmovable* m = movable_of(twin);
    if (!m) return;
    // Created only once the twin is known to be movable, so the early return leaves no motion
    // behind.
    auto* motion = new SWmotion();
    motion->settargetname(target_name);
    m->addmotion(motion);
}

// A twin that is not movable is skipped without any report to the caller, as in the matrix setters
// below.
void TwinBinder::setmesh(Twin* twin, CTvx_Node* node) {
    if (SWmovable* m = movable_of(twin)) m->setmesh(node);
}

void TwinBinder::setpivot(Twin* twin, const CTvx_Matrix& m) {
    if (SWmovable* n = movable_of(twin)) n->setpivot(m);
}

void TwinBinder::settransform(Twin* twin, const CTvx_Matrix& m) {
    if (SWmovable* n = movable_of(twin)) n->settransform(m);
}

void TwinBinder::setreferencematrix(Twin* twin, const CTvx_Matrix& m) {
    if (SWmovable* n = movable_of(twin)) n->setreferencematrix(m);
}

void TwinBinder::settransforminitialvalue(Twin* twin, const CTvx_Matrix& m) {
    if (SWmovable* n = movable_of(twin)) n->settransforminitialvalue(m);
}

// Unlike its neighbours, this does not filter through movable_of: the static function gets
// whatever node the twin is, null included.
CTvx_Matrix TwinBinder::computeglobalxform(Twin* twin) { return SWmovable::computeglobalxform(node_of(twin)); }

CTvx_Matrix TwinBinder::getglobalxform(Twin* twin) {
    SWmovable* n = movable_of(twin);
    return n ? n->getglobalxform() : CTvx_Matrix();
}

void TwinBinder::setglobalxform(Twin* twin, const CTvx_Matrix& m) {
    if (SWmovable* n = movable_of(twin)) n->setglobalxform(m);
}

void TwinBinder::setyon(Twin* twin, float yon) {
    if (SWcameranode* c = camera_of(twin)) c->setyon(yon);
}

void TwinBinder::setfov(Twin* twin, float fov) {
    if (SWcameranode* c = camera_of(twin)) c->setfov(fov);
}

void TwinBinder::addcamera(Twin* twin, Twin* parent) {
    // For a twin that is no camera this passes null, and the attach below still runs.
    world_.windows().addcamera(camera_of(twin));
    // The root has to be substituted here because attach does nothing for a null parent; add,
    // which has no such fallback, leaves the node in place.
    attach(node_of(twin), parent ? node_of(parent) : world_.getrootnode());
}

void TwinBinder::setwindowcamera(Twin* twin) {
    SWwindow* first = world_.windows().getfirstwindow();
    SWcameranode* camera = camera_of(twin);
    // Both are looked up before anything changes, so a missing window or camera leaves the views
    // as they were.
    if (!first || !camera) return;
    first->setcamera(camera);
    // Comes after setcamera so that the redraw already uses the new camera.
    world_.windows().refreshwindows();
}

}  // namespace tvx::world
