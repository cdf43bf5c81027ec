// World root: group records, layers by depth, the progress bar, the hit test from front to back,
// and the material id table.
#include "scene/Object.h"

#include <cstring>
#include <utility>

#include "fileformat/io/Bytes.h"
#include "scene/nodes/Background.h"
#include "scene/nodes/BackgroundContainer.h"
#include "scene/Header.h"
#include "scene/Layer.h"
#include "scene/materials/Material.h"
#include "scene/materials/MaterialContainer.h"
#include "scene/nodes/Node.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/TextureContainer.h"

namespace {

using tvx::fourcc;

constexpr uint32_t kLayerId = fourcc("RLYR");
constexpr uint32_t kNodeGroupId = fourcc("OBJ ");
constexpr uint32_t kMaterialGroupId = fourcc("MAT ");
constexpr uint32_t kTextureGroupId = fourcc("TXTR");
constexpr uint32_t kBackgroundGroupId = fourcc("BGND");

// The bar's texture, top row first: a grey-white-grey band over five rows, then three clear ones
// that the item's texture bottom of 0.625 leaves out.
constexpr uint32_t chromebar[8] = {0x60808080, 0x60C0C0C0, 0x60FFFFFF, 0x60C0C0C0, 0x60808080, 0, 0, 0};

// Whether `c` lies in the subtree of `root` (root itself included).
bool within(const CTvx_Container* c, const CTvx_Container* root) {
    for (; c; c = c->GetParent())
        if (c == root) return true;
    return false;
}

// The first member of a group when it is of the kind, else null.
template <class T>
T* first_of_kind(const CTvx_Container* group, uint32_t id) {
    if (!group) return nullptr;
    CTvx_Container* c = group->GetChild();
    return c && c->HasID(id) ? static_cast<T*>(c) : nullptr;
}

// Unlinks a container from whatever list holds it and deletes it.
void remove(CTvx_Container* c) {
    c->Disconnect();
    delete c;
}

}  // namespace

CTvx_Object::CTvx_Object() {
    AddID(fourcc("ZOBJ"));
    Subscribe(tvx::kMsgAttached, kTextureGroupId);
    Subscribe(tvx::kMsgAttached, kMaterialGroupId);
    Subscribe(tvx::kMsgAttached, kNodeGroupId);
    Subscribe(tvx::kMsgAttached, kBackgroundGroupId);
    // Every container about to leave the tree: a recorded group or header may go with it.
    Subscribe(tvx::kMsgDetaching, fourcc("CONT"));

    tvx::scene::RenderServices& renderer = tvx::scene::render_services();
    scene_layer_ = renderer.CreateLayer();
    scene_layer_->SetType(tvx::scene::kSceneLayerType);
    scene_layer_->SetDepth(tvx::scene::kSceneLayerDepth);
    scene_layer_->SetSaveable(false);
    scene_layer_->SetHittest(true);
    AddChild(scene_layer_);

    overlay_layer_ = renderer.CreateLayer();
    AddChild(overlay_layer_);
    overlay_layer_->SetDepth(tvx::scene::kProgressLayerDepth);
    overlay_layer_->SetVisible(false);
    overlay_layer_->SetSaveable(false);

    progress_bar_.reset(renderer.CreateProgressBar(overlay_layer_));
    SetProgressColor(0xFFFFFF);

    auto* texture = new CTvx_TexCI24(tvx::scene::kProgressTexture, 1, 8, chromebar);
    texture->SetSaveable(false);
    Attach(texture);
}

CTvx_Object::~CTvx_Object() = default;

// ---- group records ----

void CTvx_Object::forget_within(const CTvx_Container* gone) {
    auto forget = [gone](auto*& recorded) {
        if (recorded && within(recorded, gone)) recorded = nullptr;
    };
    forget(node_group_);
    forget(material_group_);
    forget(texture_group_);
    forget(background_group_);
    forget(header_);
    // A material that leaves the tree leaves the id table: lookups by id never answer it again.
    // Only a material, or a container with members, can take one along.
    if (!gone->HasID(tvx::fourcc("MATN")) && !gone->GetChild() && !gone->GetAttached()) return;
    for (CTvx_Material*& m : material_table_)
        if (m && within(m, gone)) m = nullptr;
}

int32_t CTvx_Object::MessageHandler(int32_t message, int32_t, void*, CTvx_Container* sender) {
    if (!sender) return 0;
    if (message == tvx::kMsgDetaching) {
        // Whatever leaves the tree is no longer the root's to draw or hand out; a subtree that
        // is deleted after unlinking (a dropped interleaved-stream carrier and what it brought)
        // would otherwise leave the records pointing at freed memory.
        forget_within(sender);
        return 0;
    }
    if (message != tvx::kMsgAttached) return 0;
    const uint32_t id = sender->GetID();
    if (id == kNodeGroupId) {
        CTvx_NodeContainer* old = node_group_;
        if (old && old != sender) {
            // A group announced inside the recorded one (a nested record of an old file, whose
            // outer group may still be loading, or a record naming it as parent) cannot take its
            // own ancestor's nodes: it stays a member and the recorded group stays.
            if (within(sender, old)) return 0;
            // Recorded before the members move: a group among them announces itself again, and
            // must find itself inside the recorded group rather than take it over in turn.
            node_group_ = static_cast<CTvx_NodeContainer*>(sender);
            while (CTvx_Container* c = old->GetChild()) {
                c->Disconnect();
                sender->AddChild(c);
            }
            // Deleting the group also clears its file-index slot, so later records naming it as
            // parent are dropped instead of reaching it.
            remove(old);
        }
        node_group_ = static_cast<CTvx_NodeContainer*>(sender);
    } else if (id == kMaterialGroupId) {
        material_group_ = static_cast<CTvx_MaterialContainer*>(sender);
    } else if (id == kBackgroundGroupId) {
        background_group_ = static_cast<CTvx_BackgroundContainer*>(sender);
    } else if (id == kTextureGroupId) {
        texture_group_ = static_cast<CTvx_TextureContainer*>(sender);
    }
    return 0;
}

CTvx_Node* CTvx_Object::first_node() const { return first_of_kind<CTvx_Node>(node_group_, fourcc("NODE")); }

CTvx_Node* CTvx_Object::GetNode() const { return first_node(); }
CTvx_Material* CTvx_Object::GetMaterial() const {
    return first_of_kind<CTvx_Material>(material_group_, fourcc("MATN"));
}
CTvx_Texture* CTvx_Object::GetTexture() const { return first_of_kind<CTvx_Texture>(texture_group_, fourcc("TXTB")); }
CTvx_Background* CTvx_Object::GetBackground() const {
    return first_of_kind<CTvx_Background>(background_group_, fourcc("BGDI"));
}
CTvx_Header* CTvx_Object::GetHeader() const { return static_cast<CTvx_Header*>(GetChild(fourcc("HEAD"))); }

void CTvx_Object::AddNode(CTvx_Node* node) {
    if (!node) return;
    if (!node_group_) AddChild(new CTvx_NodeContainer());  // recorded by its 1006
    node_group_->AddChild(node);
}

void CTvx_Object::AddMaterial(CTvx_Material* material) {
    if (!material) return;
    if (!material_group_) AddChild(new CTvx_MaterialContainer());
    material_group_->AddChild(material);
}

void CTvx_Object::AddTexture(CTvx_Texture* texture) {
    if (!texture) return;
    if (!texture_group_) AddChild(new CTvx_TextureContainer());
    texture_group_->AddChild(texture);
}

void CTvx_Object::SetBackground(CTvx_Background* background) {
    CTvx_Background* current = GetBackground();
    if (current && current != background) remove(current);
    if (!background) {
        if (background_group_) {
            CTvx_BackgroundContainer* g = background_group_;
            background_group_ = nullptr;
            remove(g);
        }
        return;
    }
    if (background == current) return;
    if (!background_group_) InsertChild(new CTvx_BackgroundContainer(), 0);  // recorded by its 1006
    // A background still linked elsewhere would bring the members after it along.
    if (background->GetParent()) background->Disconnect();
    background_group_->AddChild(background);
}

void CTvx_Object::SetHeader(CTvx_Header* header) {
    // The header being set survives the clear-out even when it is already one of the root's.
    if (header_ && header_ != header) remove(header_);
    header_ = nullptr;
    const uint32_t head = fourcc("HEAD");
    for (CTvx_Container* c = GetChild(head); c;) {
        CTvx_Container* next = c->GetNext(head);
        if (c != header) remove(c);
        c = next;
    }
    if (!header) return;
    if (header->GetParent()) header->Disconnect();
    InsertChild(header, 0);
    header_ = header;
}

void CTvx_Object::DeleteNodes() {
    if (!node_group_) return;
    CTvx_NodeContainer* g = node_group_;
    node_group_ = nullptr;
    remove(g);
}

// ---- material id table ----

void CTvx_Object::AddMaterialIndex(CTvx_Material* material) {
    if (!material) return;
    const int64_t id = int32_t(material->GetMaterialID());
    const int64_t h = highest_material_id_;
    if (id >= h + tvx::scene::kMaterialIdStep || id < 0 || id <= h || id > tvx::scene::kMaxMaterialId) return;
    // The table always has room for ten ids beyond the highest; the new entries are null.
    material_table_.resize(size_t(id) + 11, nullptr);
    material_table_[size_t(id)] = material;
    highest_material_id_ = int32_t(id);
}

void CTvx_Object::ReplaceMaterialIndex(const CTvx_Material* old, CTvx_Material* replacement) {
    if (!old) return;
    for (CTvx_Material*& m : material_table_)
        if (m == old) m = replacement;
}

CTvx_Material* CTvx_Object::GetMaterial(int32_t id) const {
    if (id < 0 || id > highest_material_id_) return nullptr;
    return material_table_[size_t(id)];
}

// ---- the rest of the interface ----

void CTvx_Object::Init() { BroadcastMessage(tvx::kMsgInitialise, 0, nullptr); }

void CTvx_Object::Transform(const CTvx_Matrix& m) {
    if (CTvx_Node* n = first_node()) n->TransformRecurse(m);
}

CTvx_BoundBox CTvx_Object::GetBoundBox() {
    CTvx_BoundBox box;
    if (CTvx_Node* n = first_node()) n->GetBoundBoxRec(box, CTvx_Matrix());
    return box;
}

CTvx_Node* CTvx_Object::GetNode(const char* name) const {
    CTvx_Node* n = first_node();
    return n ? n->FindRecurse(name) : nullptr;
}

void CTvx_Object::CreateBoundBox() {
    if (CTvx_Node* n = first_node()) n->CreateBoundBoxRecurse();
}

void CTvx_Object::FlattenHierarchy() {
    if (CTvx_Node* n = first_node()) n->FlattenHierarchy();
}

void CTvx_Object::SetProgressColor(uint32_t rgb) { progress_bar_->SetColor(rgb); }

void CTvx_Object::SetRenderNodeLayer(bool show) { scene_layer_->SetVisible(show); }

void CTvx_Object::SetName(const char* name) {
    name_.reset();
    if (!name) return;
    const size_t n = std::strlen(name);
    name_ = std::make_unique<char[]>(n + 1);
    std::memcpy(name_.get(), name, n + 1);
}

// ---- drawing and hit testing ----

void CTvx_Object::collect_layers(bool ascending) {
    layers_.clear();
    for (CTvx_Container* c = GetChild(kLayerId); c; c = c->GetNext(kLayerId))
        layers_.push_back(static_cast<tvx::scene::Layer*>(c));
    // Exchange sort: only a strictly wrong pair moves, so equal depths keep their list order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 1; i < layers_.size(); ++i) {
            const int32_t a = layers_[i - 1]->GetDepth(), b = layers_[i]->GetDepth();
            if (ascending ? a > b : a < b) {
                std::swap(layers_[i - 1], layers_[i]);
                swapped = true;
            }
        }
    }
}

bool CTvx_Object::Render(tvx::scene::DrawTarget* device) {
    if (!device) return false;
    if (GetIsLoading() && show_load_progress_) {
        overlay_layer_->SetVisible(true);
        progress_bar_->SetProgress(GetLoadProgress());
    } else if (custom_shown_) {
        overlay_layer_->SetVisible(true);
        progress_bar_->SetProgress(custom_progress_);
    } else {
        overlay_layer_->SetVisible(false);
    }

    collect_layers(true);
    // The device's screen mapping is set where the frame's matrix is made. The scene layer makes
    // it; without a scene drawn before them the overlays would be placed by the mapping of an
    // earlier frame (or none at all in the first), so the matrix is made for them then.
    bool mapped = false;
    tvx::scene::RenderServices& renderer = tvx::scene::render_services();
    for (tvx::scene::Layer* layer : layers_) {
        if (!layer->GetVisible()) continue;
        if (layer->GetType() != tvx::scene::kSceneLayerType) {
            if (!mapped) renderer.MapScreen(device);
            mapped = true;
            layer->Render(device);
            continue;
        }
        CTvx_Node* node = first_node();
        if (!node) continue;
        mapped = true;
        renderer.DrawScene(device, node);
    }
    return true;
}

bool CTvx_Object::HitTest(tvx::scene::DrawTarget* device, CTvx_Container* receiver, const CTvx_Matrix& m,
                          float x, float y, float front, Tvx_HITLIST* list) {
    collect_layers(false);
    for (tvx::scene::Layer* layer : layers_) {
        if (!layer->GetHittest()) continue;
        if (layer->GetType() != tvx::scene::kSceneLayerType) {
            CTvxItemHit hit;
            // The overlay's y axis runs downwards.
            if (layer->Hittest(device, x, -y, &hit) && receiver &&
                receiver->MessageHandler(tvx::kMsgHitResult, 1, &hit, this) != 0)
                return true;
            continue;
        }
        CTvx_Node* node = first_node();
        if (!node) continue;
        if (list) {
            CTvx_NodeHit best;
            best.depth = CTvx_NodeHit::kNoHitDepth;
            bool accepted = false;
            for (CTvx_Node* n : *list) {
                if (!n) continue;
                const CTvx_NodeHit r = n->HitTest(m, x, y, front);
                if (r.hit && r.depth > best.depth) {
                    best = r;
                    accepted = true;
                }
            }
            if (accepted) return true;
            continue;
        }
        CTvx_NodeHit best = node->HitTestRecurse(m, x, y, front);
        if (best.hit && receiver && receiver->MessageHandler(tvx::kMsgHitResult, 0, &best, this) != 0) return true;
    }
    return false;
}
