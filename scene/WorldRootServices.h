// What the scene objects ask of the world root ("ZOBJ") that owns their tree: the material id
// table, the bound-box drawing switch and the world's budget. The root implements it beside its container base.
#pragma once

#include <memory>

class CTvx_Container;
class CTvx_Material;

namespace tvx::scene {

class WorldBudget;

class WorldRootServices {
public:
    virtual ~WorldRootServices() = default;

    // Enters a loaded material in the id table (ids must arrive in ascending order).
    virtual void AddMaterialIndex(CTvx_Material* material) = 0;
    // Whether the drawing walk also draws every node's bound box.
    virtual bool GetRenderBoundBoxes() const = 0;
    // The budget of the tree's world (shared with the world's sub-worlds); null for none.
    virtual std::shared_ptr<WorldBudget> GetBudget() const { return nullptr; }
};

// The root services of the tree `container` belongs to: its base when that base is a world root
// ("ZOBJ"), else null.
WorldRootServices* world_root_of(const CTvx_Container* container);

}  // namespace tvx::scene
