// The root of one loaded world: the tree the loader reads the file into, its render layers with
// the load progress bar, the front-to-back hit test, the material id table and the group records.
#pragma once

#include "fileformat/math/BoundBox.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/math/Matrix.h"
#include "scene/Limits.h"
#include "scene/RenderServices.h"
#include "scene/WorldBudget.h"
#include "scene/WorldRootServices.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTvx_Background;
class CTvx_BackgroundContainer;
class CTvx_Header;
class CTvx_Material;
class CTvx_MaterialContainer;
class CTvx_Node;
class CTvx_NodeContainer;
class CTvx_Texture;
class CTvx_TextureContainer;

namespace tvx::scene {
class Layer;
}

// The nodes a hit test may be limited to.
using Tvx_HITLIST = std::vector<CTvx_Node*>;

namespace tvx::scene {
// Depths of the root's own layers: the scene under every overlay, the progress bar over all.
constexpr int32_t kSceneLayerDepth = 5000;
constexpr int32_t kProgressLayerDepth = 9900;
}  // namespace tvx::scene

class CTvx_Object : public CTvx_ContainerBase, public tvx::scene::WorldRootServices {
public:
    // Hears of every group linked into the tree, and builds the scene layer, the overlay layer
    // with the progress bar (in the colour 0xFFFFFF) and the bar's texture.
    CTvx_Object();
    // Frees the name and the id table; the base then deletes the tree.
    ~CTvx_Object() override;

    // 1006 of a group container records it; a second node group takes over the nodes of the
    // first. 1007 of any container clears the records of what leaves the tree with it. Answers 0.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    // 1001 to the whole tree.
    void Init();
    // World matrices of every node under m.
    void Transform(const CTvx_Matrix& m);
    // The progress bar's state, then every visible layer by ascending depth (stable): the scene
    // layer draws the node tree, overlay layers their items.
    bool Render(tvx::scene::DrawTarget* device);
    // Layers with hit testing on, by descending depth (stable), until the receiver accepts a hit
    // reported by message 1010: parameter 1 with a CTvxItemHit for an overlay, parameter 0 with a
    // CTvx_NodeHit for the scene. With a hit list the scene takes the nearest hit of its nodes
    // and accepts it without a message. x and y are normalised device coordinates.
    bool HitTest(tvx::scene::DrawTarget* device, CTvx_Container* receiver, const CTvx_Matrix& m, float x,
                 float y, float front, Tvx_HITLIST* list);
    // The box of the whole scene in world coordinates; the empty box without nodes.
    CTvx_BoundBox GetBoundBox();

    // Append to the node, material or texture group, making the group first when there is none.
    void AddNode(CTvx_Node* node);
    void AddMaterial(CTvx_Material* material);
    void AddTexture(CTvx_Texture* texture);
    // The first member of each group when it is of the group's kind, else null.
    CTvx_Node* GetNode() const;
    CTvx_Material* GetMaterial() const;
    CTvx_Texture* GetTexture() const;
    CTvx_Background* GetBackground() const;
    // The first "HEAD" child of the root.
    CTvx_Header* GetHeader() const;

    // The material id table. Ids must arrive in ascending order, each less than 100000 above the
    // highest so far; others are left out.
    void AddMaterialIndex(CTvx_Material* material) override;
    CTvx_Material* GetMaterial(int32_t id) const;
    // Every id the table gives `old` names `replacement` instead (a clone that takes a material's
    // place takes its id).
    void ReplaceMaterialIndex(const CTvx_Material* old, CTvx_Material* replacement);

    // Replaces the background; null removes the background group.
    void SetBackground(CTvx_Background* background);
    // Replaces every header of the root with this one, as the root's first child.
    void SetHeader(CTvx_Header* header);

    void SetShowLoadProgressbar(bool show) { show_load_progress_ = show; }
    bool GetShowLoadProgressbar() const { return show_load_progress_; }
    // A progress shown on the bar instead of the load progress (a sub-world's download, the
    // page's world while its stream arrives).
    void SetCustomProgress(bool shown, float value) {
        custom_shown_ = shown;
        custom_progress_ = value;
    }
    float GetCustomProgress() const { return custom_progress_; }
    bool GetCustomProgressShown() const { return custom_shown_; }
    // The filled part in rgb, opaque; the empty part in about 0.376 of each channel, translucent.
    void SetProgressColor(uint32_t rgb);
    // Shows or hides the scene layer.
    void SetRenderNodeLayer(bool show);
    void SetRenderBoundBoxes(bool on) { render_bound_boxes_ = on; }
    bool GetRenderBoundBoxes() const override { return render_bound_boxes_; }
    // The world's budget: each root starts with one of its own; the world gives
    // the temporary world of a sub-world its own, so that the two share one.
    std::shared_ptr<tvx::scene::WorldBudget> GetBudget() const override { return budget_; }
    void SetBudget(std::shared_ptr<tvx::scene::WorldBudget> budget) { budget_ = std::move(budget); }

    // Null leaves no name.
    void SetName(const char* name);
    const char* GetName() const { return name_.get(); }

    // Walks from the first top-level node.
    CTvx_Node* GetNode(const char* name) const;
    void CreateBoundBox();
    void FlattenHierarchy();
    // Unlinks and deletes the node group with all its nodes.
    void DeleteNodes();

    // The root's own parts.
    tvx::scene::Layer* GetSceneLayer() const { return scene_layer_; }
    tvx::scene::Layer* GetOverlayLayer() const { return overlay_layer_; }
    tvx::scene::OverlayItem* GetProgressItem() const { return progress_bar_->GetProgressItem(); }
    tvx::scene::OverlayItem* GetRemainderItem() const { return progress_bar_->GetRemainderItem(); }
    CTvx_NodeContainer* GetNodeGroup() const { return node_group_; }
    CTvx_MaterialContainer* GetMaterialGroup() const { return material_group_; }
    CTvx_TextureContainer* GetTextureGroup() const { return texture_group_; }
    CTvx_BackgroundContainer* GetBackgroundGroup() const { return background_group_; }

private:
    // Clears every group and header record that lies in the subtree of `gone`.
    void forget_within(const CTvx_Container* gone);
    // The "RLYR" children in list order, sorted by depth with adjacent swaps only, so that equal
    // depths keep their order. Into a member vector that keeps its room from frame to frame.
    void collect_layers(bool ascending);
    CTvx_Node* first_node() const;

    bool render_bound_boxes_ = false;
    tvx::scene::Layer* overlay_layer_ = nullptr;
    // Built by the renderer into the overlay layer, which owns its items.
    std::unique_ptr<tvx::scene::ProgressBar> progress_bar_;
    tvx::Text name_;
    CTvx_Header* header_ = nullptr;
    CTvx_NodeContainer* node_group_ = nullptr;
    CTvx_MaterialContainer* material_group_ = nullptr;
    // Entry id is the material of that id; the highest id is size - 11 (-1 while empty).
    std::vector<CTvx_Material*> material_table_;
    int32_t highest_material_id_ = -1;
    CTvx_TextureContainer* texture_group_ = nullptr;
    CTvx_BackgroundContainer* background_group_ = nullptr;
    tvx::scene::Layer* scene_layer_ = nullptr;
    float custom_progress_ = 0.0f;
    bool custom_shown_ = false;
    bool show_load_progress_ = true;
    std::vector<tvx::scene::Layer*> layers_;
    std::shared_ptr<tvx::scene::WorldBudget> budget_ = std::make_shared<tvx::scene::WorldBudget>();
};
