// Hit records to scene-graph nodes.
#include "world/input/HitHandler.h"

#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "scene/nodes/Node.h"
#include "world/nodes/Hotspot.h"
#include "nodes/Node.h"
#include "world/core/World.h"
#include "world/core/WorldLookups.h"

namespace {

// The first direct child of the root that is a hotspot on the texture with the point inside its
// rectangle. Hotspots deeper in the tree never take precedence over the mesh.
SWnode* hotspot_at(SWnode* root, CTvx_Texture* texture, float u, float v) {
    for (SWnode* n = root->getfirstchild(); n; n = n->getnextsibling()) {
        if (!(n->gettype() & tvx::nodes::kNodeHotspot)) continue;
        auto* spot = static_cast<SWhotspot*>(n);
        if (spot->gettex() == texture && spot->testhit(u, v)) return n;
    }
    return nullptr;
}

}  // namespace

int32_t CTvx_HitHandler::MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container*) {
    if (message != tvx::kMsgHitResult || param != 0 || !data) return 0;
    const auto* hit = static_cast<const CTvx_NodeHit*>(data);
    if (!hit->mesh) return 0;
    SWnode* root = world_ ? world_->getrootnode() : nullptr;
    if (!root) {
        node_ = nullptr;
        return 1;
    }
    if (CTvx_Texture* texture = hit->material ? hit->material->GetTexture() : nullptr)
        if (SWnode* spot = hotspot_at(root, texture, hit->u, hit->v)) {
            node_ = spot;
            return 1;
        }
    // The root itself when it is the bound movable, else the first child subtree, in order,
    // holding one: the one pre-order search from the root.
    node_ = NodeFromTarvNode(root, hit->mesh);
    return 1;
}
