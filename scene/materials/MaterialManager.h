// The world's record of which meshes use which material, so that one object's materials can be
// given to it alone (cloned with their textures) before they change at run time, and so that the
// materials of an object can be listed.
#pragma once

#include "fileformat/List.h"
#include "fileformat/WeakLink.h"

#include <cstdint>

class CTvx_Container;
class CTvx_Material;
class CTvx_Mesh;
class CTvx_Object;
class CTvx_Texture;
class CTvx_Triangle;

tvx::WeakLinkBase** weak_link_head(CTvx_Material* material);
tvx::WeakLinkBase** weak_link_head(CTvx_Mesh* mesh);

namespace tvx::scene {
// A node of the manager's lists that refers to materials and meshes it never owns. Its links
// take it out of its list (and delete it) when what it refers to is deleted, so that sub-world
// unloading, which deletes meshes and materials while the world runs, leaves nothing dangling.
class ManagedNode : public SWlistnode {
protected:
    explicit ManagedNode(SWlist* owner) : owner_(owner) {}
    static void gone(void* node);

private:
    SWlist* owner_;
};
}  // namespace tvx::scene

// One mesh that uses a material.
class SWmatman_usernode : public tvx::scene::ManagedNode {
public:
    SWmatman_usernode(CTvx_Mesh* m, SWlist* owner);
    SWmatman_usernode* GetNext() const { return static_cast<SWmatman_usernode*>(next); }

    CTvx_Mesh* mesh;  // not owned

private:
    tvx::WeakLink<CTvx_Mesh> link_;
};

// One registered material and its users, in the order they registered.
class SWmatman_node : public tvx::scene::ManagedNode {
public:
    SWmatman_node(CTvx_Material* m, SWlist* owner);

    // Appends a user unless the mesh already is one.
    void AddUser(CTvx_Mesh* mesh);
    bool IsUser(CTvx_Mesh* mesh) const { return GetUser(mesh) != nullptr; }
    SWmatman_usernode* GetUser(CTvx_Mesh* mesh) const;
    // Removes the first user entry of the mesh.
    void RemoveUser(CTvx_Mesh* mesh) { users.remove(GetUser(mesh)); }
    SWmatman_usernode* GetFirstUser() const { return static_cast<SWmatman_usernode*>(users.getfirst()); }
    SWmatman_node* GetNext() const { return static_cast<SWmatman_node*>(next); }

    CTvx_Material* material;  // not owned: materials belong to the material group
    SWlist users;

private:
    tvx::WeakLink<CTvx_Material> link_;
};

// A pair (material, mesh) of the check list, or a material alone (mesh null) of an enumeration.
class SWmatman_checknode : public tvx::scene::ManagedNode {
public:
    SWmatman_checknode(CTvx_Material* m, CTvx_Mesh* mesh, SWlist* owner);
    SWmatman_checknode* GetNext() const { return static_cast<SWmatman_checknode*>(next); }

    CTvx_Material* material;
    CTvx_Mesh* mesh;

private:
    tvx::WeakLink<CTvx_Material> material_link_;
    tvx::WeakLink<CTvx_Mesh> mesh_link_;
};

// The pairs whose use may have ended.
class SWmatman_checklist : public SWlist {
public:
    // Appends the pair unless that exact pair is present.
    void Add(CTvx_Material* material, CTvx_Mesh* mesh);
    SWmatman_checknode* GetFirst() const { return static_cast<SWmatman_checknode*>(getfirst()); }
};

// Distinct materials, in the order they were added.
class SWmatman_enumlist : public SWlist {
public:
    // Appends the material unless present.
    void Add(CTvx_Material* material);
    SWmatman_checknode* GetFirst() const { return static_cast<SWmatman_checknode*>(getfirst()); }
};

// Told of every material the manager hands to an object. The viewer has no implementation; the
// callers that want to hear of them bring one.
class CTvx_MaterialCallback {
public:
    virtual ~CTvx_MaterialCallback() = default;
    virtual void OnMaterial(CTvx_Material* material) = 0;
};

class CTvx_MaterialManager : public SWlist {
public:
    explicit CTvx_MaterialManager(CTvx_Object* world) : world_(world) {}

    // ---- registering ----
    // Registers the material of every triangle of the mesh that has one, in triangle order; the
    // bounding-box mesh is never registered.
    void Build(CTvx_Mesh* mesh);
    // The same for every mesh below the world object.
    void Build();
    // The material's node, appended when missing; a non-null mesh becomes one of its users.
    SWmatman_node* AddMaterial(CTvx_Material* material, CTvx_Mesh* mesh);
    // Points the triangle at `material`, noting the pair it leaves for CheckFix. Nothing when an
    // argument is null or the triangle already has that material.
    void SetMaterial(CTvx_Mesh* mesh, CTvx_Triangle* triangle, CTvx_Material* material);
    // Drops the users of the noted pairs whose mesh no longer has the material, then forgets the
    // pairs.
    void CheckFix();
    void Purge() {}

    // ---- queries ----
    SWmatman_node* GetFirst() const { return static_cast<SWmatman_node*>(getfirst()); }
    SWmatman_node* GetMatNode(CTvx_Material* material) const;
    CTvx_Object* GetWorldObject() const { return world_; }
    // Whether the material is registered and its only user is the mesh.
    bool IsUniqueUser(CTvx_Mesh* mesh, CTvx_Material* material) const;
    // Whether the material is registered and every user is the mesh or below it.
    bool IsUniqueUserFamily(CTvx_Mesh* mesh, CTvx_Material* material) const;
    // The first node without users, or null.
    SWmatman_node* GetUnusedMaterial() const;
    int32_t GetMaterialCount(CTvx_Mesh* mesh) const;
    // The material of the i-th node (from 0, in manager order) that has the mesh as user.
    CTvx_Material* GetMaterial(CTvx_Mesh* mesh, int32_t i) const;
    void EnumObjectMaterials(CTvx_Mesh* mesh, SWmatman_enumlist* list) const;
    void RecursiveEnumObjectMaterials(CTvx_Container* from, SWmatman_enumlist* list) const;
    // The distinct materials of the mesh (and of its family), as a new[] array the caller frees;
    // count 0 and a null array when there are none.
    void EnumerateMaterials(CTvx_Mesh* mesh, bool family, CTvx_Material*** out, int32_t* count) const;

    // ---- changing triangles (none of these checks the users) ----
    void ChangeObjectMaterial(CTvx_Mesh* mesh, CTvx_Material* from, CTvx_Material* to);
    void RecursiveChangeObjectMaterial(CTvx_Container* from_container, CTvx_Material* from, CTvx_Material* to);
    void ChangeObjectMaterials(CTvx_Mesh* mesh, CTvx_Material* to);
    void RecursiveChangeObjectMaterials(CTvx_Container* from_container, CTvx_Material* to);

    // ---- giving objects materials of their own ----
    CTvx_Material* MakeMaterialUniqueInObject(CTvx_Material* material, CTvx_Mesh* mesh, bool family);
    CTvx_Material* MakeMaterialUniqueAndUniformInObject(CTvx_Mesh* mesh, bool family);
    CTvx_Material* GetUniquelyUsedMaterial(CTvx_Mesh* mesh);
    void RecursiveMakeMaterialsUniqueAndUniformInObject(CTvx_Container* from, CTvx_MaterialCallback* callback);
    void MakeMaterialsUniqueAndUniformInObject(CTvx_Mesh* mesh, CTvx_MaterialCallback* callback, bool family);
    void DuplicateMaterials(CTvx_Container* from);
    // A new material of the world with the material's values and copies of its textures. It takes
    // the place (id and name) of a registered material that nothing uses, else a new id and a
    // unique name; it is linked into the material group and has its textures attached.
    CTvx_Material* CloneMaterial(CTvx_Material* material, bool reuse_textures);
    // With reuse, the world's first texture equal to `texture`; else (or when none is) a new
    // texture of the world over a copy of its texels, under a unique name.
    CTvx_Texture* DuplicateTexture(CTvx_Material* material, CTvx_Texture* texture, bool reuse);
    // Equal names (a missing name matches nothing), sizes and texels.
    static bool CompareTextures(CTvx_Texture* a, CTvx_Texture* b);
    // The name ("NoName" for null) with "A" appended until no texture a material uses has it.
    void SetTextureUniqueName(CTvx_Texture* texture, const char* name);
    // The name ("NoName" for null) with "A" appended until no material of the world has it.
    void SetMaterialUniqueName(CTvx_Material* material, const char* name);

private:
    // The world's materials: the first material and its following siblings.
    template <class Action>
    void each_material(Action&& action) const;
    // Replaces `from` by `to` in the mesh, counting a change of the mesh once.
    void replace(CTvx_Mesh* mesh, CTvx_Material* from, CTvx_Material* to);
    void set_all(CTvx_Mesh* mesh, CTvx_Material* to);
    // Whether any triangle of any mesh of the world's tree uses the material.
    bool used_in_world(const CTvx_Material* material) const;
    bool is_user_in_family(CTvx_Mesh* mesh, const SWmatman_node* node) const;
    // Attaches every texture of the world's texture groups to the material.
    void attach_textures(CTvx_Material* material) const;

    SWmatman_checklist check_;
    CTvx_Object* world_;
};
