// The node natives' work on the world's own nodes and materials.
#include "plugin/java/NodeEdits.h"

#include "scene/Limits.h"
#include "scene/materials/Material.h"
#include "scene/materials/MaterialManager.h"
#include "scene/mesh/Mesh.h"
#include "scene/nodes/Node.h"
#include "scene/Object.h"
#include "scene/textures/Texture.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "world/core/World.h"

#include <cmath>
#include <memory>

using tvx::nodes::as_movable;

namespace tvx::plugin {

namespace {

// The movable parent whose space a world-space value is taken into; none for a node under the
// root or outside any tree.
const SWmovable* movable_parent(const SWmovable& node) { return as_movable(node.getparent()); }

// A world-space matrix taken into the parent's space, when there is a movable parent.
CTvx_Matrix into_parent_space(const SWmovable& node, const CTvx_Matrix& m, int16_t space) {
    // Any selector other than kSpaceWorld passes the matrix through untouched, so it is taken as
    // already local.
    if (space != kSpaceWorld) return m;
    const SWmovable* parent = movable_parent(node);
    // A global transform is the parent's global times the local one, so the parent's inverse goes
    // on the left. With a parent at (10, 0, 0) and no rotation, a world matrix at (12, 0, 0) comes
    // out at (2, 0, 0). A node without a movable parent has nothing to undo.
    return parent ? parent->getglobalxform().Inv() * m : m;
}

// Results are checked as well as inputs, because multiplying finite matrices can still overflow to
// infinity.
std::optional<CTvx_Matrix> finite_or_none(const CTvx_Matrix& m) {
    if (!IsFinite(m)) return std::nullopt;
    return m;
}

// Whether `above` is `node` or one of its ancestors in the engine tree.
bool engine_at_or_above(const CTvx_Container* above, const CTvx_Container* node) {
    // The walk starts at `node` itself, so a node counts as at or above itself; a null `node`
    // answers false.
    for (const CTvx_Container* c = node; c; c = c->GetParent())
        if (c == above) return true;
    return false;
}

// The finite test is needed on its own: NaN compares unequal to the marker and would otherwise
// pass as a change. The marker has no tolerance, so 999.5 is a real value.
bool changes(float v) { return v != kMaterialUnchanged && std::isfinite(v); }

// Channels are decided one at a time: {0.5, 1000, 0.2} over a current (1, 1, 1) gives (0.5, 1,
// 0.2). An absent colour keeps all three.
CTvx_Color merged(const CTvx_Color& current, const std::optional<std::array<float, 3>>& given) {
    CTvx_Color c = current;
    if (!given) return c;
    if (changes((*given)[0])) c.r = (*given)[0];
    if (changes((*given)[1])) c.g = (*given)[1];
    if (changes((*given)[2])) c.b = (*given)[2];
    return c;
}

// The material's colour setters take the factor and the colour together, so an unchanged factor
// has to be filled in from the material.
float factor(float given, float current) { return changes(given) ? given : current; }

// The material list that EnumerateMaterials hands out, freed on every road out.
struct MaterialList {
    // Starts null, so the destructor has nothing to free if the enumeration stores no array.
    CTvx_Material** items = nullptr;
    int32_t count = 0;
    // Only the array of pointers is owned here; the materials it points to are not deleted.
    ~MaterialList() { delete[] items; }
};

}  // namespace

// Covers all sixteen elements, the fourth row included.
bool IsFinite(const CTvx_Matrix& m) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.data()[i])) return false;
    return true;
}

bool IsFinite(const CTvx_Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ---- tree ----

bool WouldMakeCycle(const SWmovable& parent, const SWmovable& child) {
    // Climbs from the prospective parent. With A above B above C, putting A under C meets A on the
    // way up and is a loop, while putting C under A is not.
    for (const SWnode* p = &parent; p; p = p->getparent())
        if (p == &child) return true;
    const CTvx_Node* parent_engine = parent.getmesh();
    const CTvx_Node* child_engine = child.getmesh();
    // The engine tree is walked separately because its links are changed apart from the scene
    // graph's. When either side has no engine node, only the scene graph decides.
    return parent_engine && child_engine && engine_at_or_above(child_engine, parent_engine);
}

// Without a root the function returns before either tree is touched, so the node is never left
// half moved.
void AddChildToRoot(SWworld& world, SWmovable& node) {
    SWrootnode* root = world.getrootnode();
    if (!root) return;
    if (CTvx_Node* engine = node.getmesh())
        if (CTvx_Object* object = world.getobj()) {
            // The engine node is unhooked only once there is an object to receive it. Without one
            // it stays where it was, while the scene graph move below still takes place.
            engine->Disconnect();
            object->AddNode(engine);
        }
    // Read before the node leaves its parent: the global transform is where it is now.
    const CTvx_Matrix global = node.getglobalxform();
    // Under the root no movable parent contributes a transform, so the saved global matrix can
    // serve directly as the new local one.
    node.removeall();
    node.add(root);
    node.settransform(global);
}

// The loop test comes before the first change to either tree, which is what lets a refusal leave
// everything as it was.
bool AddChild(SWmovable& parent, SWmovable& child) {
    if (WouldMakeCycle(parent, child)) return false;
    CTvx_Node* parent_engine = parent.getmesh();
    CTvx_Node* child_engine = child.getmesh();
    // A parent without an engine node has nowhere to take the child's: it stays where it is
    // rather than be left in no tree.
    if (parent_engine && child_engine) {
        child_engine->Disconnect();
        parent_engine->AddChild(child_engine);
    }
    // Must be computed before removeall, while the child's global transform still includes its old
    // parent. A parent at (5, 0, 0) and a child at world (3, 0, 0), both unrotated, give a local
    // translation of (-2, 0, 0).
    const CTvx_Matrix local = parent.getglobalxform().Inv() * child.getglobalxform();
    child.removeall();
    child.add(&parent);
    child.settransform(local);
    return true;
}

// Unlike the two moves above, this does not rewrite the transform: the local matrix is kept, so
// the old parent's contribution to the node's place is not folded in.
void DisconnectNode(SWnode& node) {
    node.removeall();
    if (SWmovable* m = as_movable(&node))
        if (CTvx_Node* engine = m->getmesh()) engine->Disconnect();
}

// ---- transforms ----

CTvx_Matrix WorldToNode(const SWmovable& node, const CTvx_Matrix& m) {
    // The inverse is applied in two stages, first the parent's global and then the node's local.
    // With a parent at x = 10, a local offset of 2 and no rotation, a matrix at x = 15 ends at 15
    // - 10 - 2 = 3.
    CTvx_Matrix r = m;
    if (const SWmovable* parent = movable_parent(node)) r = parent->getglobalxform().Inv() * r;
    return node.gettransform().Inv() * r;
}

CTvx_Matrix NodeToWorld(const SWmovable& node, const CTvx_Matrix& m) { return node.getglobalxform() * m; }

// An empty result lets the caller tell an unknown space from a node at the origin.
std::optional<CTvx_Vector> NodePosition(const SWmovable& node, int16_t space) {
    if (space == kSpaceWorld) return node.getglobalxform().gettranslation();
    if (space == kSpaceLocal) return node.gettransform().gettranslation();
    return std::nullopt;
}

// An unknown space still yields a matrix, which matrix_out then writes over Java's, whereas an
// unknown space in NodePosition leads to no write.
CTvx_Matrix NodeTransform(const SWmovable& node, int16_t space) {
    if (space == kSpaceWorld) return node.getglobalxform();
    if (space == kSpaceLocal) return node.gettransform();
    return CTvx_Matrix();
}

std::optional<CTvx_Matrix> LocalForPosition(const SWmovable& node, const CTvx_Vector& position, int16_t space) {
    if (!IsFinite(position)) return std::nullopt;
    // Under the root, or outside any tree, a world position is the local position, so that case
    // shares the local branch below.
    const SWmovable* parent = space == kSpaceWorld ? movable_parent(node) : nullptr;
    if (parent) {
        // The world transform of the last frame, not the global one the other natives read.
        CTvx_Matrix world = node.gettransformworld();
        // Only the translation is replaced; the rest of the world matrix is carried through the
        // parent's inverse.
        world.settranslation(position);
        return finite_or_none(parent->getglobalxform().Inv() * world);
    }
    CTvx_Matrix local = node.gettransform();
    local.settranslation(position);
    return finite_or_none(local);
}

std::optional<CTvx_Matrix> LocalForOrientation(const SWmovable& node, CTvx_Matrix m, int16_t space) {
    // The row is reset before the finite test, so a bad value in Java's fourth row does not cause
    // a refusal. The matrix is taken by value to allow this.
    m.SetRow(4, 0.0f, 0.0f, 0.0f, 1.0f);
    if (!IsFinite(m)) return std::nullopt;
    CTvx_Matrix local = into_parent_space(node, m, space);
    // Set after the change of space, so whatever translation the given matrix carried is
    // discarded, although it still had to be finite.
    local.settranslation(node.gettransform().gettranslation());
    return finite_or_none(local);
}

// The fourth row and the translation are used as given, unlike in LocalForOrientation.
std::optional<CTvx_Matrix> LocalForTransform(const SWmovable& node, const CTvx_Matrix& m, int16_t space) {
    if (!IsFinite(m)) return std::nullopt;
    return finite_or_none(into_parent_space(node, m, space));
}

// ---- materials ----

CTvx_Material* MeshMaterialAt(CTvx_MaterialManager& manager, const SWmeshnode& mesh, int32_t index) {
    // The manager counts the index down along its list: a negative one must never reach it.
    if (index < 0 || !mesh.getenginemesh()) return nullptr;
    return manager.GetMaterial(mesh.getenginemesh(), index);
}

int32_t MeshMaterialCount(const CTvx_MaterialManager& manager, const SWmeshnode& mesh) {
    return mesh.getenginemesh() ? manager.GetMaterialCount(mesh.getenginemesh()) : 0;
}

MaterialValues ReadMaterial(const CTvx_Material& material) {
    MaterialValues v;
    v.render_method = int32_t(material.GetRenderMethod());
    v.k_ambient = material.GetkAmbient();
    v.k_diffuse = material.GetkDiffuse();
    v.k_specular = material.GetkSpecular();
    v.smoothness = material.GetSmoothness();
    v.transparency = material.GetTransparency();
    v.tex_opacity = material.GetTexOpacity();
    v.bump = material.GetBump();
    v.reflection = material.GetReflection();
    v.self_illum = material.GetSelfIllum();
    v.refraction = material.GetRefraction();
    v.smooth_angle = material.GetSmoothAngle();
    // All three colours are filled in, so write_material_data has each of them to send.
    const CTvx_Color a = material.GetAmbient(), d = material.GetDiffuse(), s = material.GetSpecular();
    v.ambient = std::array<float, 3>{a.r, a.g, a.b};
    v.diffuse = std::array<float, 3>{d.r, d.g, d.b};
    v.specular = std::array<float, 3>{s.r, s.g, s.b};
    return v;
}

void ApplyMaterial(CTvx_Material& m, const MaterialValues& v) {
    if (v.render_method != kRenderMethodUnchanged) m.SetRenderMethod(uint32_t(v.render_method));
    // The marker is tested on the raw value, before the cap could turn it into an ordinary
    // smoothness. Only the upper end is limited here.
    if (changes(v.smoothness)) m.SetSmoothness(std::fmin(v.smoothness, tvx::scene::kMaxSmoothness));
    if (changes(v.transparency)) m.SetTransparency(v.transparency);
    if (changes(v.tex_opacity)) m.SetTexOpacity(v.tex_opacity);
    if (changes(v.bump)) m.SetBump(v.bump);
    if (changes(v.reflection)) m.SetReflection(v.reflection);
    if (changes(v.self_illum)) m.SetSelfIllum(v.self_illum);
    if (changes(v.refraction)) m.SetRefraction(v.refraction);
    if (changes(v.smooth_angle)) m.SetSmoothAngle(v.smooth_angle);
    // These three setters run even when nothing about the colour changed; they then write back the
    // values just read.
    m.SetAmbient(factor(v.k_ambient, m.GetkAmbient()), merged(m.GetAmbient(), v.ambient));
    m.SetDiffuse(factor(v.k_diffuse, m.GetkDiffuse()), merged(m.GetDiffuse(), v.diffuse));
    m.SetSpecular(factor(v.k_specular, m.GetkSpecular()), merged(m.GetSpecular(), v.specular));
    m.Invalidate();
}

void SetMeshMaterial(CTvx_MaterialManager& manager, SWmeshnode& mesh, int32_t index, const MaterialValues& values,
                     bool unique, bool all) {
    CTvx_Mesh* engine = mesh.getenginemesh();
    CTvx_Material* material = nullptr;
    if (engine) {
        // With `all` the index is ignored, so even a negative one does not matter.
        if (all) {
            // A mesh without materials has none to make its own.
            if (manager.GetMaterialCount(engine) > 0)
                material = manager.MakeMaterialUniqueAndUniformInObject(engine, unique);
        } else if (CTvx_Material* found = MeshMaterialAt(manager, mesh, index)) {
            // The values go to the material this returns, which need not be the one found at the
            // index.
            material = manager.MakeMaterialUniqueInObject(found, engine, unique);
        }
    }
    if (material) ApplyMaterial(*material, values);
    // Comes after the last use of `material`, and runs even when no material was found or changed.
    manager.Purge();
}

void ReplaceMeshTextureColor(SWworld& world, SWmeshnode& mesh, uint32_t from, uint32_t to, bool family,
                             int32_t tolerance) {
    CTvx_MaterialManager* manager = world.getmaterialmanager();
    CTvx_Mesh* engine = mesh.getenginemesh();
    if (!manager || !engine) return;
    MaterialList list;
    // The list is an array apart from the manager's own, so making materials unique inside the
    // loop does not disturb the walk.
    manager->EnumerateMaterials(engine, family, &list.items, &list.count);
    for (int32_t i = 0; i < list.count; ++i) {
        // From here on work goes to `own`; painting list.items[i] instead could recolour other
        // objects that share it.
        CTvx_Material* own = manager->MakeMaterialUniqueInObject(list.items[i], engine, family);
        if (!own) continue;
        // A material made unique just now is not drawn yet: its texture is only attached.
        CTvx_Texture* texture = own->GetAttachedTexture();
        if (!texture) texture = own->GetTexture();
        // A material without a texture is still invalidated below, but does not mark the world
        // dirty.
        if (texture) {
            texture->ReplaceColor(from, to, tolerance);
            texture->Invalidate();
            world.SetDirtyFlag(true);
        }
        own->Invalidate();
    }
    // The list holds plain pointers to the manager's materials, so the purge waits until the loop
    // has used the last of them.
    manager->Purge();
}

}  // namespace tvx::plugin
