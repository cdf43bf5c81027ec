// The animation layer's view of the world, and the scene radius its trackballs drag by.
#include "world/core/AnimRuntime.h"

#include "nodes/MeshNode.h"
#include "nodes/Node.h"
#include "nodes/NodeWalk.h"
#include "scene/Object.h"

namespace tvx::world {

namespace {

// The size counts once per visit: meshes of size 4 and 6 bring the sum to 2 + 3 = 5.
void add_mesh_radius(SWnode* node, float& radius) {
    if (!(node->gettype() & tvx::nodes::kNodeMesh)) return;
    if (auto* mesh = dynamic_cast<SWmeshnode*>(node)) radius += 0.5f * mesh->getmeshinfo().size;
}

}  // namespace

// Keeps references to the world's own pointers, not their present targets, so a replaced root or
// codec registry is seen at the next call. Those members must outlive this object.
AnimRuntime::AnimRuntime(const std::unique_ptr<SWrootnode>& root, const std::unique_ptr<CTvx_MotionChannels>& channels,
                         const std::unique_ptr<SWcodecs>& codecs, const std::unique_ptr<CTvx_Object>& obj,
                         const int32_t& animversion)
    : root_(root), channels_(channels), codecs_(codecs), obj_(obj), animversion_(animversion) {}

std::shared_ptr<tvx::scene::WorldBudget> AnimRuntime::getbudget() const { return obj_ ? obj_->GetBudget() : nullptr; }

float AnimRuntime::getradius() {
    if (radiusstale_) {
        radius_ = 0.0f;
        // Cleared even without a tree, so the 0 stays until setradiusstale is called, also when a
        // root appears later.
        radiusstale_ = false;
        if (root_) tvx::nodes::walk_nodes(root_.get(), [this](SWnode* n) { add_mesh_radius(n, radius_); });
    }
    return radius_;
}

}  // namespace tvx::world
