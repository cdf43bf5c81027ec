// The world's register of materials and the meshes that use them.
#include "scene/MaterialManager.h"

#include "scene/Mesh.h"

#include <cstring>

namespace {
// The helper mesh that draws bounding boxes: its triangles are never registered or changed.
constexpr const char kBoundBoxMeshName[] = "27Bound03Box72";

bool is_bound_box_mesh(const CTvx_Mesh* mesh) {
    const char* name = mesh->GetName();
    return name && std::strcmp(name, kBoundBoxMeshName) == 0;
}
}  // namespace

void SWmatman_node::AddUser(CTvx_Mesh* mesh) {
    if (!IsUser(mesh)) users.add(new SWmatman_usernode(mesh));
}

SWmatman_usernode* SWmatman_node::GetUser(CTvx_Mesh* mesh) const {
    for (SWmatman_usernode* u = GetFirstUser(); u; u = u->GetNext())
        if (u->mesh == mesh) return u;
    return nullptr;
}

SWmatman_node* CTvx_MaterialManager::GetMatNode(CTvx_Material* material) const {
    for (SWmatman_node* n = GetFirst(); n; n = n->GetNext())
        if (n->material == material) return n;
    return nullptr;
}

SWmatman_node* CTvx_MaterialManager::AddMaterial(CTvx_Material* material, CTvx_Mesh* mesh) {
    SWmatman_node* node = GetMatNode(material);
    if (!node) {
        node = new SWmatman_node(material);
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
    for (int32_t i = 0, n = mesh->GetNumTriangles(); i < n; ++i)
        if (t[i].material && t[i].material != last) {
            last = t[i].material;
            AddMaterial(last, mesh);
        }
}
