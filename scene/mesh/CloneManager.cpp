// The clone manager and the cloning operations of the movable mesh.
#include "scene/mesh/CloneManager.h"

#include "fileformat/io/Bytes.h"
#include "mediadecode/Codec.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"

#include <cmath>
#include <unordered_map>

namespace {

// Removes every entry of m, not just the first, because adding a mesh twice leaves two entries.
// The successor is read before the removal, so the walk does not depend on a node that has left
// the list.
void forget_in(SWlist& list, CTvx_MovableMesh* m) {
    for (SWlistnode* n = list.getfirst(); n;) {
        SWlistnode* next = n->next;
        if (static_cast<CTvx_CloneManagerMesh*>(n)->mesh == m) list.remove(n);
        n = next;
    }
}

// Clears only the back pointers that still name this manager; a mesh since registered with another
// manager keeps that one. Each entry's mesh is dereferenced here, so a mesh must be forgotten
// before it is deleted.
void release_all(const SWlist& list, CTvx_CloneManager* manager) {
    for (SWlistnode* n = list.getfirst(); n; n = n->next) {
        CTvx_MovableMesh* m = static_cast<CTvx_CloneManagerMesh*>(n)->mesh;
        if (m->GetCloneManager() == manager) m->SetCloneManager(nullptr);
    }
}

CTvx_MovableMesh* as_movable_mesh(CTvx_Container* c) {
    return c->HasID(tvx::fourcc("MMES")) ? dynamic_cast<CTvx_MovableMesh*>(c) : nullptr;
}

// The first movable mesh of each node id in the tree of `root`, in pre-order.
std::unordered_map<int32_t, CTvx_MovableMesh*> index_originals(CTvx_Container* root) {
    std::unordered_map<int32_t, CTvx_MovableMesh*> index;
    // try_emplace keeps the mesh already stored, so with duplicate ids the first in pre-order
    // wins, the same one that FixClone would find.
    for (CTvx_Container* c = root; c; c = c->Enumerate(root))
        if (CTvx_MovableMesh* m = as_movable_mesh(c)) index.try_emplace(m->getID(), m);
    return index;
}

}  // namespace

CTvx_CloneManager::~CTvx_CloneManager() {
    release_all(originals_, this);
    release_all(clones_, this);
}

void CTvx_CloneManager::AddOriginalMesh(CTvx_MovableMesh* m) {
    if (!m) return;
    originals_.add(new CTvx_CloneManagerMesh(m));
    m->SetCloneManager(this);
}

void CTvx_CloneManager::AddCloneMesh(CTvx_MovableMesh* m) {
    if (!m) return;
    clones_.add(new CTvx_CloneManagerMesh(m));
    m->SetCloneManager(this);
}

CTvx_CloneManagerMesh* CTvx_CloneManager::GetOriginal(CTvx_MovableMesh* m) const {
    for (CTvx_CloneManagerMesh* e = GetFirstOriginal(); e; e = e->GetNext())
        if (e->mesh == m) return e;
    return nullptr;
}

void CTvx_CloneManager::Forget(CTvx_MovableMesh* m) {
    forget_in(originals_, m);
    forget_in(clones_, m);
    if (m->GetCloneManager() == this) m->SetCloneManager(nullptr);
}

// FixClone looks the original up by id in the clone's own world, so with duplicate ids the source
// is the first match in the tree. A clone that cannot be fixed yet keeps its entry for a later
// attempt.
void CTvx_CloneManager::FixClonesOf(CTvx_MovableMesh* original) {
    if (!original || !GetOriginal(original)) return;
    for (CTvx_CloneManagerMesh* e = GetFirstClone(); e;) {
        CTvx_CloneManagerMesh* next = e->GetNext();
        if (e->mesh->GetClonerID() == original->getID() && e->mesh->FixClone()) clones_.remove(e);
        e = next;
    }
}

// Each fix removes an entry and restarts the scan from the head, since a mesh that has just
// received geometry may itself be the original another clone waits for. The loop ends after a full
// pass without a fix: three clones that are all ready take four passes and give 3.
int32_t CTvx_CloneManager::FixFlush() {
    CTvx_Object* root = world_ ? world_->getobj() : nullptr;
    if (!root || !GetFirstClone()) return 0;
    // The tree does not change while clones are fixed, so one index serves every rescan.
    const auto index = index_originals(root);
    auto original_of = [&index](const CTvx_MovableMesh* m) -> CTvx_MovableMesh* {
        auto it = index.find(m->GetClonerID());
        return it == index.end() ? nullptr : it->second;
    };
    int32_t fixed = 0;
    bool again = true;
    while (again) {
        again = false;
        for (CTvx_CloneManagerMesh* e = GetFirstClone(); e; e = e->GetNext()) {
            if (e->mesh->FixCloneFrom(original_of(e->mesh))) {
                clones_.remove(e);
                ++fixed;
                again = true;
                break;
            }
        }
    }
    // Runs once after all the copying rather than once per clone.
    if (fixed > 0) root->Init();
    return fixed;
}

// ---- cloning on the movable mesh ----

bool CTvx_MovableMesh::FixClone() {
    if (cloner_id_ == -1) return false;
    CTvx_Object* root = IsBound() ? GetHost()->getobj() : nullptr;
    if (!root) return false;
    for (CTvx_Container* c = root; c; c = c->Enumerate(root)) {
        CTvx_MovableMesh* m = as_movable_mesh(c);
        // The first mesh with the id decides, even when copying from it fails.
        if (m && m->getID() == cloner_id_) return FixCloneFrom(m);
    }
    return false;
}

// A false result leaves cloner_id_ set, so the call can be repeated once the original is able to
// initialise. Success sets it to -1, which makes later calls return false instead of copying
// again.
bool CTvx_MovableMesh::FixCloneFrom(CTvx_MovableMesh* original) {
    if (cloner_id_ == -1 || !original) return false;
    if (!original->isinitialized()) original->Init();
    if (!original->isinitialized()) return false;
    original->CloneMesh(this);
    cloner_id_ = -1;
    return true;
}

// Vertices and polygons are handed over before the bounding box and Init, which have to work on
// the copied geometry. An empty source array leaves the target's own in place.
void CTvx_MovableMesh::CloneMesh(CTvx_MovableMesh* target) {
    if (!target || target == this) return;
    if (GetVerts() && GetNumVerts() > 0) target->SetVertices(GetVerts(), GetNumVerts());
    const bool with_uv = GetVertsUV() && GetNumVertsUV() > 0;
    if (with_uv) target->SetVerticesUV(GetVertsUV(), GetNumVertsUV());
    // Texture-coordinate ids exist only in an index layout that has their slots.
    const int32_t uv_ids = with_uv && GetHasUVSlots() ? 1 : 0;
    CTvx_GenericPolygon* head = nullptr;
    CTvx_GenericPolygon* tail = nullptr;
    const CTvx_Triangle* triangles = GetTriangles();
    for (int32_t t = 0; triangles && t < GetNumTriangles(); ++t) {
        auto* p = new CTvx_GenericPolygon(*this, &triangles[t], uv_ids);
        (tail ? tail->next : head) = p;
        tail = p;
    }
    target->SetPolygons(head);
    // The list still belongs to this function after SetPolygons; deleting the head frees all its
    // followers, and a null head is harmless.
    delete head;
    target->CreateBoundBox();
    target->Init();
    target->SetCheckHitFlag(true);
    if (target->IsBound()) target->GetHost()->setmesh(target->GetTwin(), target);
}

bool CTvx_MovableMesh::IsEqualTo(CTvx_MovableMesh* other) {
    if (!other || other == this || cloner_ || other->cloner_) return false;
    if (GetNumTriangles() != other->GetNumTriangles() || GetNumVerts() != other->GetNumVerts()) return false;
    constexpr float kTolerance = 9.9e-06f;
    // The second test accepts two values that both count as zero: 9e-06 and -9e-06 differ by
    // 1.8e-05, above the tolerance, yet agree. A NaN agrees with nothing.
    auto agree = [](float a, float b) {
        return std::fabs(a - b) <= kTolerance || (std::fabs(a) <= kTolerance && std::fabs(b) <= kTolerance);
    };
    const CTvx_Vector* a = GetVerts();
    const CTvx_Vector* b = other->GetVerts();
    for (int32_t i = 0; a && b && i < GetNumVerts(); ++i)
        if (!agree(a[i].x, b[i].x) || !agree(a[i].y, b[i].y) || !agree(a[i].z, b[i].z)) return false;
    const CTvx_Triangle* ta = GetTriangles();
    const CTvx_Triangle* tb = other->GetTriangles();
    for (int32_t t = 0; ta && tb && t < GetNumTriangles(); ++t) {
        // Triangles are compared position by position, so the same triangles in another order make
        // the meshes unequal.
        if (GetTriangleMaterial(ta[t]) != other->GetTriangleMaterial(tb[t])) return false;
        for (int k = 0; k < 3; ++k)
            if (GetIndex(ta[t], kIdxVert + k) != other->GetIndex(tb[t], kIdxVert + k)) return false;
    }
    return true;
}

// Makes this mesh the cloner of each equal mesh in the tree of first. IsEqualTo rejects a mesh
// that already has a cloner on either side, so a clone never becomes a cloner here and no chains
// form.
void CTvx_MovableMesh::FindClones(CTvx_Container* first) {
    SWcodec* clone_codec = nullptr;
    if (IsBound())
        if (SWcodecs* codecs = GetHost()->getcodecs()) clone_codec = codecs->getcodecbyname(SWcodec::kMesh, "Clone");
    for (CTvx_Container* c = first; c; c = c->Enumerate(first)) {
        CTvx_MovableMesh* m = as_movable_mesh(c);
        if (!m || m == this || m->cloner_ || !IsEqualTo(m)) continue;
        m->cloner_ = this;
        m->codec_ = clone_codec;
    }
}
