// What the scene objects ask of the world root ("ZOBJ") that owns their tree: the material id
// table and the bound-box drawing switch. The root implements it beside its container base.
#pragma once

class CTvx_Container;
class CTvx_Material;

namespace tvx::scene {

class WorldRootServices {
public:
    virtual ~WorldRootServices() = default;

    // Enters a loaded material in the id table (ids must arrive in ascending order).
    virtual void AddMaterialIndex(CTvx_Material* material) = 0;
    // Whether the drawing walk also draws every node's bound box.
    virtual bool GetRenderBoundBoxes() const = 0;
};

// The root services of the tree `container` belongs to: its base when that base is a world root
// ("ZOBJ"), else null.
WorldRootServices* world_root_of(const CTvx_Container* container);

}  // namespace tvx::scene
