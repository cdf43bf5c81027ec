// The world's record of which meshes use which material, so that one object's materials can be
// given to it alone before they change at run time.
#pragma once

#include "fileformat/List.h"

#include <cstdint>

class CTvx_Material;
class CTvx_Mesh;
class CTvx_Object;

// One mesh that uses a material.
class SWmatman_usernode : public SWlistnode {
public:
    explicit SWmatman_usernode(CTvx_Mesh* m) : mesh(m) {}
    SWmatman_usernode* GetNext() const { return static_cast<SWmatman_usernode*>(next); }

    CTvx_Mesh* mesh;  // not owned
};

// One registered material and its users, in the order they registered.
class SWmatman_node : public SWlistnode {
public:
    explicit SWmatman_node(CTvx_Material* m) : material(m) {}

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
};

class CTvx_MaterialManager : public SWlist {
public:
    explicit CTvx_MaterialManager(CTvx_Object* world) : world_(world) {}

    // Registers the material of every triangle of the mesh that has one, in triangle order; the
    // bounding-box mesh is never registered.
    void Build(CTvx_Mesh* mesh);
    // The material's node, appended when missing; a non-null mesh becomes one of its users.
    SWmatman_node* AddMaterial(CTvx_Material* material, CTvx_Mesh* mesh);
    SWmatman_node* GetFirst() const { return static_cast<SWmatman_node*>(getfirst()); }
    SWmatman_node* GetMatNode(CTvx_Material* material) const;
    CTvx_Object* GetWorldObject() const { return world_; }

private:
    CTvx_Object* world_;
};
