// The world's register of materials and the meshes that use them, and the cloning of materials
// and textures that gives one object materials of its own.
#include "scene/materials/MaterialManager.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "scene/Object.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/Texture.h"

#include <cstring>
#include <string>

namespace {

// The helper mesh that draws bounding boxes: its triangles are never registered or changed.
constexpr const char kBoundBoxMeshName[] = "27Bound03Box72";
// Ignored when a clone's id is chosen.
constexpr uint32_t kIgnoredMaterialId = 197203;

// The mesh must not be null, so callers test that first. A mesh without a name counts as an
// ordinary mesh.
bool is_bound_box_mesh(const CTvx_Mesh* mesh) {
    const char* name = mesh->GetName();
    return name && std::strcmp(name, kBoundBoxMeshName) == 0;
}

// A missing name matches nothing.
bool same_name(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

CTvx_Mesh* as_mesh(CTvx_Container* c) {
    return c && c->HasID(tvx::fourcc("MESH")) ? dynamic_cast<CTvx_Mesh*>(c) : nullptr;
}

// The recursive walk: the container, its following siblings and everything below them.
template <class Action>
void walk(CTvx_Container* from, Action&& action) {
    // Enumerate is called on c after the action has run, so an action must leave the mesh it is
    // given alive and in the tree. A null start visits nothing.
    for (CTvx_Container* c = from; c; c = c->Enumerate(from))
        if (CTvx_Mesh* m = as_mesh(c)) action(m);
}

// The family walk: the mesh, then every mesh below it.
template <class Action>
void walk_family(CTvx_Mesh* mesh, Action&& action) {
    action(mesh);
    // Starting from the first child takes in all the children, since walk also follows siblings.
    // Starting from the mesh itself would spill over into the mesh's own siblings.
    if (CTvx_Container* child = mesh->GetChild()) walk(child, action);
}

}  // namespace

// ---- nodes and lists ----

void tvx::scene::ManagedNode::gone(void* node) {
    // The pointer was stored as the derived node's `this` and is read back as a ManagedNode, so
    // ManagedNode has to stay the first base of every node type. The removal deletes the node, so
    // nothing may touch it afterwards.
    auto* n = static_cast<ManagedNode*>(node);
    n->owner_->remove(n);
}

SWmatman_usernode::SWmatman_usernode(CTvx_Mesh* m, SWlist* owner) : ManagedNode(owner), mesh(m), link_(gone, this) {
    link_.set(m);
}

SWmatman_node::SWmatman_node(CTvx_Material* m, SWlist* owner) : ManagedNode(owner), material(m), link_(gone, this) {
    link_.set(m);
}

// Either link alone is enough to drop the pair: it goes when the material or the mesh is deleted,
// whichever comes first. Enumeration entries pass a null mesh and so depend on the material only.
SWmatman_checknode::SWmatman_checknode(CTvx_Material* m, CTvx_Mesh* me, SWlist* owner)
    : ManagedNode(owner), material(m), mesh(me), material_link_(gone, this), mesh_link_(gone, this) {
    material_link_.set(m);
    mesh_link_.set(me);
}

void SWmatman_node::AddUser(CTvx_Mesh* mesh) {
    if (mesh && !IsUser(mesh)) users.add(new SWmatman_usernode(mesh, &users));
}

SWmatman_usernode* SWmatman_node::GetUser(CTvx_Mesh* mesh) const {
    for (SWmatman_usernode* u = GetFirstUser(); u; u = u->GetNext())
        if (u->mesh == mesh) return u;
    return nullptr;
}

// The search compares both halves of the pair. Changing a hundred triangles of one mesh away from
// one material therefore leaves a single entry, and CheckFix scans that mesh once for it.
void SWmatman_checklist::Add(CTvx_Material* material, CTvx_Mesh* mesh) {
    for (SWmatman_checknode* n = GetFirst(); n; n = n->GetNext())
        if (n->material == material && n->mesh == mesh) return;
    add(new SWmatman_checknode(material, mesh, this));
}

void SWmatman_enumlist::Add(CTvx_Material* material) {
    for (SWmatman_checknode* n = GetFirst(); n; n = n->GetNext())
        if (n->material == material) return;
    add(new SWmatman_checknode(material, nullptr, this));
}

// ---- registering ----

SWmatman_node* CTvx_MaterialManager::GetMatNode(CTvx_Material* material) const {
    for (SWmatman_node* n = GetFirst(); n; n = n->GetNext())
        if (n->material == material) return n;
    return nullptr;
}

// Safe to repeat: a known material keeps its node and a known mesh is not added twice. With a null
// mesh the material is registered without a user, which makes it a candidate for
// GetUnusedMaterial.
SWmatman_node* CTvx_MaterialManager::AddMaterial(CTvx_Material* material, CTvx_Mesh* mesh) {
    if (!material) return nullptr;
    SWmatman_node* node = GetMatNode(material);
    if (!node) {
        node = new SWmatman_node(material, this);
        add(node);
    }
    if (mesh) node->AddUser(mesh);
    return node;
}

void CTvx_MaterialManager::Build(CTvx_Mesh* mesh) {
    if (!mesh || is_bound_box_mesh(mesh)) return;
    const CTvx_Triangle* t = mesh->GetTriangles();
    if (!t) return;
    // Triangles are kept sorted by material, so a run of one material registers once.
    CTvx_Material* last = nullptr;
    // Only neighbouring repeats are skipped here. For materials A, A, B, A the calls are A, B, A,
    // and the last one adds nothing because AddMaterial finds both node and user. Triangles
    // without a material are passed over and do not end a run.
    for (int32_t i = 0, n = mesh->GetNumTriangles(); i < n; ++i)
        if (CTvx_Material* m = mesh->GetTriangleMaterial(t[i]); m && m != last) {
            last = m;
            AddMaterial(last, mesh);
        }
}

void CTvx_MaterialManager::Build() {
    if (world_) walk(world_, [this](CTvx_Mesh* m) { Build(m); });
}

// The old material keeps the mesh as a user for now, because other triangles of the mesh may still
// have it. Until CheckFix runs, the mesh counts as a user of both materials, so the user lists can
// claim too much but do not lose a real use made through here.
void CTvx_MaterialManager::SetMaterial(CTvx_Mesh* mesh, CTvx_Triangle* triangle, CTvx_Material* material) {
    if (!mesh || !triangle || !material) return;
    CTvx_Material* old = mesh->GetTriangleMaterial(*triangle);
    if (old == material) return;
    if (old) check_.Add(old, mesh);
    mesh->SetTriangleMaterial(*triangle, material);
    AddMaterial(material, mesh);
}

// Settles the pairs noted by SetMaterial by looking at the triangles as they are now. If one of
// three triangles moved from A to B, the scan still finds A and the user stays; once all three
// have moved, the user goes. The emptied node remains in the register, where CloneMaterial can
// later take over its material.
void CTvx_MaterialManager::CheckFix() {
    for (SWmatman_checknode* c = check_.GetFirst(); c; c = c->GetNext()) {
        SWmatman_node* node = GetMatNode(c->material);
        // The material may have lost its node since the pair was noted, and RemoveUser expects an
        // entry to exist, so both are confirmed first.
        if (!node || !node->IsUser(c->mesh)) continue;
        bool still_used = false;
        const CTvx_Triangle* t = c->mesh->GetTriangles();
        for (int32_t i = 0, n = t ? c->mesh->GetNumTriangles() : 0; i < n && !still_used; ++i)
            still_used = c->mesh->GetTriangleMaterial(t[i]) == c->material;
        if (!still_used) node->RemoveUser(c->mesh);
    }
    while (SWlistnode* n = check_.getfirst()) check_.remove(n);
}

// ---- queries ----

bool CTvx_MaterialManager::IsUniqueUser(CTvx_Mesh* mesh, CTvx_Material* material) const {
    // The count is tested before the first user is read, so a registered material without users
    // gives false and no null entry is followed.
    const SWmatman_node* node = GetMatNode(material);
    return node && node->users.getnumelements() == 1 && node->GetFirstUser()->mesh == mesh;
}

// Climbs from each user through its parents until it meets the mesh, and stops at the first user
// that lies outside. A node without users passes, since no user is outside; IsUniqueUser answers
// false for the same node.
bool CTvx_MaterialManager::is_user_in_family(CTvx_Mesh* mesh, const SWmatman_node* node) const {
    for (const SWmatman_usernode* u = node->GetFirstUser(); u; u = u->GetNext()) {
        bool inside = false;
        for (const CTvx_Container* c = u->mesh; c && !inside; c = c->GetParent()) inside = c == mesh;
        if (!inside) return false;
    }
    return true;
}

bool CTvx_MaterialManager::IsUniqueUserFamily(CTvx_Mesh* mesh, CTvx_Material* material) const {
    const SWmatman_node* node = GetMatNode(material);
    return node && is_user_in_family(mesh, node);
}

SWmatman_node* CTvx_MaterialManager::GetUnusedMaterial() const {
    for (SWmatman_node* n = GetFirst(); n; n = n->GetNext())
        if (!n->GetFirstUser()) return n;
    return nullptr;
}

int32_t CTvx_MaterialManager::GetMaterialCount(CTvx_Mesh* mesh) const {
    int32_t count = 0;
    for (SWmatman_node* n = GetFirst(); n; n = n->GetNext())
        if (n->IsUser(mesh)) ++count;
    return count;
}

CTvx_Material* CTvx_MaterialManager::GetMaterial(CTvx_Mesh* mesh, int32_t i) const {
    // The index is counted down only on nodes that have the mesh as user, because the right side
    // of && is skipped for the others. With i = 1 the first match lowers it to 0 and the second
    // match is returned. An index past the end gives null.
    for (SWmatman_node* n = GetFirst(); n; n = n->GetNext())
        if (n->IsUser(mesh) && i-- == 0) return n->material;
    return nullptr;
}

void CTvx_MaterialManager::EnumObjectMaterials(CTvx_Mesh* mesh, SWmatman_enumlist* list) const {
    if (!list) return;
    for (SWmatman_node* n = GetFirst(); n; n = n->GetNext())
        if (n->IsUser(mesh)) list->Add(n->material);
}

void CTvx_MaterialManager::RecursiveEnumObjectMaterials(CTvx_Container* from, SWmatman_enumlist* list) const {
    walk(from, [this, list](CTvx_Mesh* m) {
        if (!is_bound_box_mesh(m)) EnumObjectMaterials(m, list);
    });
}

void CTvx_MaterialManager::EnumerateMaterials(CTvx_Mesh* mesh, bool family, CTvx_Material*** out,
                                              int32_t* count) const {
    if (!out || !count) return;
    *out = nullptr;
    *count = 0;
    if (!mesh) return;
    // The mesh's own materials go in first and so lead the array. The family walk visits the mesh
    // again, but the list refuses duplicates, so that second visit adds nothing for it.
    SWmatman_enumlist list;
    EnumObjectMaterials(mesh, &list);
    if (family)
        walk_family(mesh, [this, &list](CTvx_Mesh* m) {
            if (!is_bound_box_mesh(m)) EnumObjectMaterials(m, &list);
        });
    const int32_t n = list.getnumelements();
    if (n == 0) return;
    *out = new CTvx_Material*[size_t(n)];
    int32_t i = 0;
    for (SWmatman_checknode* c = list.GetFirst(); c; c = c->GetNext()) (*out)[i++] = c->material;
    *count = n;
}

// ---- changing triangles ----

void CTvx_MaterialManager::replace(CTvx_Mesh* mesh, CTvx_Material* from, CTvx_Material* to) {
    if (!mesh || is_bound_box_mesh(mesh)) return;
    CTvx_Triangle* t = mesh->GetTriangles();
    for (int32_t i = 0, n = t ? mesh->GetNumTriangles() : 0; i < n; ++i)
        if (mesh->GetTriangleMaterial(t[i]) == from) SetMaterial(mesh, &t[i], to);
    // Counted also when nothing changed: the drawer then rebuilds its buckets.
    mesh->Invalidate();
}

void CTvx_MaterialManager::set_all(CTvx_Mesh* mesh, CTvx_Material* to) {
    if (!mesh || is_bound_box_mesh(mesh)) return;
    CTvx_Triangle* t = mesh->GetTriangles();
    // Triangles without a material stay without one; only those that already have a material are
    // pointed at the new one.
    for (int32_t i = 0, n = t ? mesh->GetNumTriangles() : 0; i < n; ++i)
        if (mesh->GetTriangleMaterial(t[i])) SetMaterial(mesh, &t[i], to);
    mesh->Invalidate();
}

void CTvx_MaterialManager::ChangeObjectMaterial(CTvx_Mesh* mesh, CTvx_Material* from, CTvx_Material* to) {
    replace(mesh, from, to);
}

void CTvx_MaterialManager::RecursiveChangeObjectMaterial(CTvx_Container* from_container, CTvx_Material* from,
                                                         CTvx_Material* to) {
    walk(from_container, [&](CTvx_Mesh* m) { replace(m, from, to); });
}

void CTvx_MaterialManager::ChangeObjectMaterials(CTvx_Mesh* mesh, CTvx_Material* to) { set_all(mesh, to); }

void CTvx_MaterialManager::RecursiveChangeObjectMaterials(CTvx_Container* from_container, CTvx_Material* to) {
    walk(from_container, [&](CTvx_Mesh* m) { set_all(m, to); });
}

// ---- materials of one's own ----

CTvx_Material* CTvx_MaterialManager::MakeMaterialUniqueInObject(CTvx_Material* material, CTvx_Mesh* mesh,
                                                                bool family) {
    if (!mesh) return nullptr;
    if (family ? IsUniqueUserFamily(mesh, material) : IsUniqueUser(mesh, material)) return material;
    CTvx_Material* clone = CloneMaterial(material, false);
    if (family)
        walk_family(mesh, [&](CTvx_Mesh* m) { replace(m, material, clone); });
    else
        replace(mesh, material, clone);
    CheckFix();
    return clone;
}

// The first registered material of the mesh becomes the one for all its triangles, and with family
// for those of the meshes below too. It is kept if nobody else uses it and cloned otherwise. A
// mesh with no registered material yields null and its triangles stay as they are.
CTvx_Material* CTvx_MaterialManager::MakeMaterialUniqueAndUniformInObject(CTvx_Mesh* mesh, bool family) {
    if (!mesh) return nullptr;
    CTvx_Material* m = GetMaterial(mesh, 0);
    const SWmatman_node* node = GetMatNode(m);
    const bool keep = family ? node && is_user_in_family(mesh, node) : IsUniqueUser(mesh, m);
    if (!keep) m = CloneMaterial(m, false);
    if (family)
        walk_family(mesh, [&](CTvx_Mesh* each) { set_all(each, m); });
    else
        set_all(mesh, m);
    CheckFix();
    return m;
}

// Changes no triangles: a clone made here has no users until the caller applies it. The first
// material in manager order that has the mesh as its sole user wins, even if the mesh also uses
// shared ones.
CTvx_Material* CTvx_MaterialManager::GetUniquelyUsedMaterial(CTvx_Mesh* mesh) {
    for (SWmatman_node* n = GetFirst(); n; n = n->GetNext())
        if (n->users.getnumelements() == 1 && n->GetFirstUser()->mesh == mesh) return n->material;
    return CloneMaterial(GetMaterial(mesh, 0), false);
}

void CTvx_MaterialManager::RecursiveMakeMaterialsUniqueAndUniformInObject(CTvx_Container* from,
                                                                          CTvx_MaterialCallback* callback) {
    // No CheckFix runs between meshes, so a mesh that was just given a clone still counts as a
    // user of the shared material. If M and N share A, both therefore end with a clone, and N does
    // not inherit A.
    walk(from, [&](CTvx_Mesh* mesh) {
        if (is_bound_box_mesh(mesh)) return;
        CTvx_Material* m = GetUniquelyUsedMaterial(mesh);
        set_all(mesh, m);
        if (callback) callback->OnMaterial(m);
    });
}

void CTvx_MaterialManager::MakeMaterialsUniqueAndUniformInObject(CTvx_Mesh* mesh, CTvx_MaterialCallback* callback,
                                                                 bool family) {
    if (!mesh) return;
    if (!family) MakeMaterialUniqueAndUniformInObject(mesh, false);
    SWmatman_enumlist list;
    EnumObjectMaterials(mesh, &list);
    walk_family(mesh, [this, &list](CTvx_Mesh* m) {
        if (!is_bound_box_mesh(m)) EnumObjectMaterials(m, &list);
    });
    // An entry whose material a clone took over leaves the list by itself.
    for (SWmatman_checknode* c = list.GetFirst(); c; c = c->GetNext()) {
        CTvx_Material* m = c->material;
        const SWmatman_node* node = GetMatNode(m);
        if (node && is_user_in_family(mesh, node)) {
            if (callback) callback->OnMaterial(m);
            continue;
        }
        CTvx_Material* clone = CloneMaterial(m, false);
        walk_family(mesh, [&](CTvx_Mesh* each) { replace(each, m, clone); });
        if (callback) callback->OnMaterial(clone);
    }
    CheckFix();
}

void CTvx_MaterialManager::DuplicateMaterials(CTvx_Container* from) {
    // The snapshot's entries follow their materials: one that a clone took over (and deleted)
    // leaves the snapshot, and one whose node is gone is passed by.
    SWmatman_enumlist snapshot;
    // Walking the register directly would not do: replace registers each clone that gets used by
    // appending a node, so the loop would reach the clones and clone them again.
    for (SWmatman_node* n = GetFirst(); n; n = n->GetNext()) snapshot.Add(n->material);
    for (SWmatman_checknode* c = snapshot.GetFirst(); c; c = c->GetNext()) {
        CTvx_Material* m = c->material;
        SWmatman_node* node = GetMatNode(m);
        if (!node) continue;
        CTvx_Material* clone = CloneMaterial(m, false);
        walk(from, [&](CTvx_Mesh* mesh) { replace(mesh, m, clone); });
        // The clone may have taken over an earlier entry's material, whose node is then gone too.
        if ((node = GetMatNode(m))) remove(node);
    }
    // The pairs noted in the loop mostly belong to materials whose nodes are now gone. CheckFix
    // passes those by and empties the list.
    CheckFix();
}

// ---- cloning ----

template <class Action>
void CTvx_MaterialManager::each_material(Action&& action) const {
    // Goes through the world's own material list, not the register, so materials that no mesh has
    // registered count as well when ids and names are chosen.
    for (CTvx_Container* c = world_ ? world_->GetMaterial() : nullptr; c; c = c->GetNext())
        if (auto* m = dynamic_cast<CTvx_Material*>(c)) action(m);
}

bool CTvx_MaterialManager::used_in_world(const CTvx_Material* material) const {
    if (!world_) return false;
    bool used = false;
    // Reads the triangles themselves instead of the user lists, and leaves out no mesh, the
    // bound-box mesh included. Once a use is found the walk goes on, but the remaining triangle
    // scans end at once.
    walk(world_, [&](CTvx_Mesh* m) {
        const CTvx_Triangle* t = m->GetTriangles();
        for (int32_t i = 0, n = t ? m->GetNumTriangles() : 0; i < n && !used; ++i)
            used = m->GetTriangleMaterial(t[i]) == material;
    });
    return used;
}

void CTvx_MaterialManager::attach_textures(CTvx_Material* material) const {
    CTvx_ContainerBase* base = material->GetBase();
    if (!base) return;
    const uint32_t group_id = tvx::fourcc("TXTR");
    const uint32_t texture_id = tvx::fourcc("TXTB");
    for (CTvx_Container* g = base->GetChild(group_id); g; g = g->GetNext(group_id))
        for (CTvx_Container* t = g->GetChild(texture_id); t; t = t->GetNext(texture_id))
            if (auto* texture = dynamic_cast<CTvx_Texture*>(t)) material->AttachTexture(texture);
}

// The clone gets no node in the register here; that happens when SetMaterial first points a
// triangle at it. Null comes back without a source material or a world, and callers pass that null
// on to replace or set_all, which then change no triangle.
CTvx_Material* CTvx_MaterialManager::CloneMaterial(CTvx_Material* material, bool reuse_textures) {
    if (!material || !world_) return nullptr;
    // A material without users may still be drawn by a mesh the manager never registered (the
    // bound-box mesh, or one not built yet): it is taken over only when no triangle uses it.
    SWmatman_node* unused = GetUnusedMaterial();
    // The source is excluded because a material taken over is deleted below, while callers still
    // compare triangles against the source after the call. Only the first unused node is
    // considered; if it is refused, the clone gets a new id and name.
    if (unused && (unused->material == material || used_in_world(unused->material))) unused = nullptr;

    auto* c = new CTvx_Material();
    c->SetAmbient(material->GetkAmbient(), material->GetAmbient());
    c->SetDiffuse(material->GetkDiffuse(), material->GetDiffuse());
    c->SetSpecular(material->GetkSpecular(), material->GetSpecular());
    c->SetFlags(material->GetFlags());
    c->SetRenderMethod(material->GetRenderMethod());
    c->SetSmoothness(material->GetSmoothness());
    c->SetTransparency(material->GetTransparency());
    c->SetTexOpacity(material->GetTexOpacity());
    c->SetBump(material->GetBump());
    c->SetReflection(material->GetReflection());
    c->SetSelfIllum(material->GetSelfIllum());
    c->SetRefraction(material->GetRefraction());
    c->SetSmoothAngle(material->GetSmoothAngle());
    // A material not drawn yet has its texture attached but not active: the copy takes it all the same.
    CTvx_Texture* colour = material->GetAttachedTexture() ? material->GetAttachedTexture() : material->GetTexture();
    // Only the colour texture follows reuse_textures; reflection and bump textures are shared
    // whenever the world has an equal one. The copy's name is what the clone stores, since the
    // copy may have been renamed. Without a copy the name is left unset.
    if (colour)
        if (CTvx_Texture* d = DuplicateTexture(c, colour, reuse_textures)) c->SetTextureName(d->GetName());
    if (CTvx_Texture* t = material->GetRefTexture())
        if (CTvx_Texture* d = DuplicateTexture(c, t, true)) c->SetReflectionName(d->GetName());
    if (CTvx_Texture* t = material->GetBumpTexture()) {
        if (CTvx_Texture* d = DuplicateTexture(c, t, true)) c->SetBumpName(d->GetName());
        // Replaces the render method copied above whenever the source has a bump texture, even if
        // no duplicate could be had.
        c->SetRenderMethod(5);
    }

    if (unused) {
        // The id and name have to be read before the old material is deleted. Its node is removed
        // first as well, so `unused` must not be used after that. Lists elsewhere that hold the
        // material drop their entries through their links when it is deleted.
        CTvx_Material* old = unused->material;
        c->SetMaterialID(old->GetMaterialID());
        c->SetName(old->GetName());
        remove(unused);
        // Lookups by id find the clone from now on.
        world_->ReplaceMaterialIndex(old, c);
        old->Disconnect();
        delete old;
    } else {
        uint32_t highest = 0;
        bool any = false;
        each_material([&](CTvx_Material* m) {
            if (m->GetMaterialID() != kIgnoredMaterialId && (!any || m->GetMaterialID() > highest)) {
                highest = m->GetMaterialID();
                any = true;
            }
        });
        // One above the highest id in the world: ids 3, 7 and 197203 give 8, because 197203 is
        // skipped. With no other id to go by the first one is 0. The clone is not in the world's
        // list yet, so its own id and name play no part in either search.
        c->SetMaterialID(any ? highest + 1 : 0);
        SetMaterialUniqueName(c, material->GetName());
    }
    world_->AddMaterial(c);
    // Nothing sends texture messages to a clone made in a running world: it takes its textures
    // now, by the walk its own load message would run.
    attach_textures(c);
    c->Invalidate();
    return c;
}

// With reuse, a texture that is already in the world's list and has a name and size of its own
// matches itself at the latest, so it is shared and not copied. Null means that there were no
// texels or no budget left, and the callers accept that.
CTvx_Texture* CTvx_MaterialManager::DuplicateTexture(CTvx_Material*, CTvx_Texture* texture, bool reuse) {
    if (!texture || !world_) return nullptr;
    if (reuse)
        for (CTvx_Container* t = world_->GetTexture(); t; t = t->GetNext())
            if (auto* candidate = dynamic_cast<CTvx_Texture*>(t); candidate && CompareTextures(candidate, texture))
                return candidate;
    // A texture without texels has nothing to copy.
    if (!texture->Get32Bit()) return nullptr;
    auto* copy = new CTvx_TexCI24(texture->GetName(), texture->GetWidth(), texture->GetHeight(), texture->Get32Bit());
    // The copy takes its share of the world's texture budget; past it there is no copy.
    if (!copy->ChargeTexels(world_->GetBudget())) {
        delete copy;
        return nullptr;
    }
    SetTextureUniqueName(copy, texture->GetName());
    world_->AddTexture(copy);
    copy->MessageHandler(tvx::kMsgInitialise, 0, nullptr, copy);
    copy->Invalidate();
    return copy;
}

bool CTvx_MaterialManager::CompareTextures(CTvx_Texture* a, CTvx_Texture* b) {
    if (!a || !b || !same_name(a->GetName(), b->GetName())) return false;
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
    const uint32_t* ta = a->Get32Bit();
    const uint32_t* tb = b->Get32Bit();
    // Two textures that both lack texels count as equal here, while one with and one without do
    // not. This also keeps null pointers away from memcmp.
    if (!ta || !tb) return ta == tb;
    // The size is counted in texels of four bytes: 64 by 64 gives 4096 texels and 16384 bytes
    // compared.
    const size_t n = size_t(a->GetWidth()) * a->GetHeight();
    return std::memcmp(ta, tb, n * sizeof(uint32_t)) == 0;
}

void CTvx_MaterialManager::SetTextureUniqueName(CTvx_Texture* texture, const char* name) {
    if (!texture) return;
    std::string unique = name ? name : "NoName";
    // Looks at the colour, reflection and bump textures of every material in the world. If "Wood"
    // and "WoodA" are both in use, the loop ends with "WoodAA".
    auto taken = [this](const std::string& n) {
        bool found = false;
        each_material([&](CTvx_Material* m) {
            for (CTvx_Texture* t : {m->GetTexture(), m->GetRefTexture(), m->GetBumpTexture()})
                found = found || (t && same_name(t->GetName(), n.c_str()));
        });
        return found;
    };
    while (taken(unique)) unique += 'A';
    texture->SetName(unique.c_str());
}

void CTvx_MaterialManager::SetMaterialUniqueName(CTvx_Material* material, const char* name) {
    if (!material) return;
    std::string unique = name ? name : "NoName";
    // Must run before the material joins the world's list under the wanted name, or it would find
    // itself and gain a needless "A". CloneMaterial keeps that order.
    auto taken = [this](const std::string& n) {
        bool found = false;
        each_material([&](CTvx_Material* m) { found = found || same_name(m->GetName(), n.c_str()); });
        return found;
    };
    while (taken(unique)) unique += 'A';
    material->SetName(unique.c_str());
}
