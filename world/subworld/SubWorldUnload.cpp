// Unloading sub-world instances: every object a merge brought in leaves the world, in an order
// that leaves no reference to what is gone, and removing whole definitions.
#include "world/subworld/SubWorlds.h"

#include "anim/channels/MotionChannel.h"
#include "interact/events/Event.h"
#include "interact/expressions/Expression.h"
#include "media/Sound.h"
#include "scene/materials/Material.h"
#include "scene/nodes/Movable.h"
#include "scene/nodes/Node.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "scene/textures/Texture.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/ui/ToolTips.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

namespace {

using tvx::nodes::kNodeCamera;
using tvx::nodes::kNodeMesh;
using tvx::nodes::as_movable;

// Calls RemoveObject for every record of the list, in list order.
template <class Record, class Remove>
void remove_all(CTvx_SW_Nodes& list, Remove&& remove) {
    // The link is read after the callback has run, so a callback may clear a record's object but
    // must not delete or unlink the record.
    for (CTvx_SW_Node* r = list.GetFirst(); r; r = r->GetNext()) remove(static_cast<Record*>(r));
}

}  // namespace

bool CTvx_SubWorlds::pending(const CTvx_SubWorldInstance* instance) const {
    // The scan includes the current download at the head. Nodes given back hold a null instance,
    // so they do not match a real one.
    for (CTvx_SubWorldSchedulerNode* n = scheduler_.GetFirstSchedule(); n; n = n->GetNext())
        if (n->GetInstance() == instance) return true;
    return false;
}

void CTvx_SubWorlds::Unload(CTvx_SubWorld* subworld, CTvx_SubWorldInstance* instance, bool all, bool fromLast) {
    if (!subworld || !subworld->GetFirstInstance()) return;
    // An instance that belongs to another definition, or is already gone, is left alone.
    if (instance && !subworld->HasInstance(instance)) return;
    SWworld::ViewControl bracket(world_);
    CTvx_SubWorldInstance* current = instance;
    // With instances A, B, C and none given, fromLast alone picks C; all picks A whatever fromLast
    // says, because the walk then runs forward to C.
    if (!current) current = all || !fromLast ? subworld->GetFirstInstance() : subworld->GetLastInstance();
    const bool onwards = all && !instance;
    while (current) {
        // Both branches below delete the current instance, so its successor has to be fetched
        // beforehand.
        CTvx_SubWorldInstance* following = onwards ? current->GetNext() : nullptr;
        // An instance still in the queue has no merged objects to take out; Cancel stops its
        // download and gives the instance back.
        if (pending(current))
            Cancel(subworld, current);
        else
            unloadinstance(subworld, current);
        current = following;
    }
    if (CTvx_Object* object = world_->getobj()) object->Init();
}

// Scene nodes go before the materials their meshes use, and materials before textures. Actions go
// before events because an action is removed through its owning event, which must still exist.
void CTvx_SubWorlds::unloadinstance(CTvx_SubWorld* subworld, CTvx_SubWorldInstance* instance) {
    remove_all<CTvx_SW_SceneGraphNode>(instance->scenegraphnodes, [this](auto* r) { RemoveObject(r); });
    // The nodes this pointer could refer to have just been deleted, so it is cleared before
    // anything else reads it.
    instance->SetPlacementNode(nullptr);
    remove_all<CTvx_SW_MaterialNode>(instance->materials, [this](auto* r) { RemoveObject(r); });
    remove_all<CTvx_SW_TextureNode>(instance->textures, [this](auto* r) { RemoveObject(r); });
    remove_all<CTvx_SW_SoundNode>(instance->sounds, [this](auto* r) { RemoveObject(r); });
    remove_all<CTvx_SW_World>(instance->subworlds, [this](auto* r) { RemoveObject(r); });
    remove_all<CTvx_SW_ActionNode>(instance->actions, [this](auto* r) { RemoveObject(r); });
    remove_all<CTvx_SW_EventNode>(instance->events, [this](auto* r) { RemoveObject(r); });
    remove_all<CTvx_SW_ExpressionNode>(instance->expressions, [this](auto* r) { RemoveObject(r); });
    remove_all<CTvx_SW_TooltipNode>(instance->tooltips, [this](auto* r) { RemoveObject(r); });
    CTvx_Sprites* sprites = world_->getsprites();
    for (CTvx_SW_Node* r = instance->sprites.GetFirst(); r; r = r->GetNext()) {
        auto* record = static_cast<CTvx_SW_SpriteNode*>(r);
        CTvx_SpriteBank* bank = record->GetObject();
        if (!bank || !sprites) continue;
        // The host must never show a bank that is gone.
        if (world_->getspritecursor() == bank) world_->handspritecursor(nullptr);
        sprites->remove(static_cast<SWlistnode*>(bank));
        record->SetObject(nullptr);
    }
    // The instance goes last, since the lists walked above belong to it.
    subworld->RemoveInstance(instance);
}

void CTvx_SubWorlds::Remove(CTvx_SubWorld* subworld) {
    // Has only compares addresses, so a pointer to a definition that was already removed is
    // rejected without being read.
    if (!subworld || !Has(subworld)) return;
    SWworld::ViewControl bracket(world_);
    Unload(subworld, nullptr, true, true);
    // No queue node may still name the definition when it is deleted on the next line.
    Cancel(subworld, nullptr);
    remove(subworld);
}

// Takes one node out without its subtree: children are handed on first, then the world, windows
// and engine let go of the node before it is deleted.
void CTvx_SubWorlds::RemoveObject(CTvx_SW_SceneGraphNode* record) {
    SWnode* node = record ? record->GetObject() : nullptr;
    if (!node) return;
    // Clearing the record first makes a second call with the same record do nothing.
    record->SetObject(nullptr);
    world_->forgetnode(node);
    // The children move up; movable ones keep their place in the scene.
    SWnode* parent = node->getparent();
    // Children of a node without a parent go to the world's root.
    SWnode* destination = parent ? parent : world_->getrootnode();
    while (SWnode* child = node->getfirstchild()) {
        if (SWmovable* movable = as_movable(child)) movable->addmovable(&world_->nodecomposer(), destination, true, true);
        // A child that is not movable, or that addmovable left in place, is moved by hand. Without
        // this the loop would keep meeting the same first child and never end.
        if (node->getfirstchild() == child) {
            child->removeall();
            child->add(destination);
        }
    }
    if (node->gettype() & kNodeMesh) world_->removemeshentry(static_cast<SWmeshnode*>(node));
    if (node->gettype() & kNodeCamera) {
        auto* camera = static_cast<SWcameranode*>(node);
        // Windows showing this camera switch to the next one, or to the previous one at the end of
        // the list: of A, B, C, removing C selects B. With no other camera, next stays null and no
        // window is switched.
        SWcameranode* next = world_->windows().getnextcamera(camera);
        if (!next) next = world_->windows().getprevcamera(camera);
        for (SWwindow* w = world_->windows().getfirstwindow(); w; w = world_->windows().getnextwindow(w))
            if (w->getcamera() == camera && next) w->setcamera(next);
        world_->windows().removecamera(camera);
        // Cameras finish with removecamera; the engine cleanup, unlinking and delete below do not
        // run for them.
        return;
    }
    if (SWmovable* movable = as_movable(node)) {
        if (CTvx_Node* engine = movable->getmesh()) {
            // The scene node and its engine node drop their links to each other before the engine
            // node is deleted, so neither is left pointing at freed memory. The cast is checked
            // because not every engine node need be a CTvx_Movable.
            movable->setmesh(nullptr);
            if (auto* bound = dynamic_cast<CTvx_Movable*>(engine)) bound->SetTwin(nullptr, nullptr);
            engine->Disconnect();
            delete engine;
        }
    }
    node->removeall();
    delete node;
}

void CTvx_SubWorlds::RemoveObject(CTvx_SW_MaterialNode* record) {
    CTvx_Material* material = record ? record->GetObject() : nullptr;
    if (!material) return;
    record->SetObject(nullptr);
    // Disconnect has to come before the delete, while the material still exists to be detached.
    material->Disconnect();
    delete material;
}

void CTvx_SubWorlds::RemoveObject(CTvx_SW_TextureNode* record) {
    CTvx_Texture* texture = record ? record->GetObject() : nullptr;
    if (!texture) return;
    record->SetObject(nullptr);
    texture->Disconnect();
    delete texture;
}

void CTvx_SubWorlds::RemoveObject(CTvx_SW_SoundNode* record) {
    CTvx_Sound* sound = record ? record->GetObject() : nullptr;
    if (!sound) return;
    record->SetObject(nullptr);
    // The sound goes through the world's sound list rather than being deleted here; without such a
    // list only the record is cleared.
    if (CTvx_Sounds* sounds = world_->getsounds()) sounds->KillNode(sound);
}

// Removing a nested definition unloads its own instances, which can lead back here for definitions
// nested deeper. Clearing the record before that descent keeps it from being followed twice.
void CTvx_SubWorlds::RemoveObject(CTvx_SW_World* record) {
    CTvx_SubWorld* subworld = record ? record->GetObject() : nullptr;
    if (!subworld) return;
    record->SetObject(nullptr);
    // Java may have removed the definition since its merge.
    if (Has(subworld)) Remove(subworld);
}

void CTvx_SubWorlds::RemoveObject(CTvx_SW_ActionNode* record) {
    SWactionnode* action = record ? record->GetObject() : nullptr;
    if (!action) return;
    record->SetObject(nullptr);
    // The owning event removes the action from its list; an action without an owner is only
    // forgotten by the record.
    if (SWevent* owner = action->getowner()) owner->removeaction(action);
}

void CTvx_SubWorlds::RemoveObject(CTvx_SW_EventNode* record) {
    SWevent* event = record ? record->GetObject() : nullptr;
    if (!event) return;
    record->SetObject(nullptr);
    // A motion Java started may still be due to signal it.
    if (CTvx_MotionChannels* motions = world_->getmotionchannels()) motions->ForgetCompletionEvent(event);
    // This comes after the motion channels have dropped the event, so that none of them signals it
    // once it is gone.
    world_->events().removeevent(event);
}

void CTvx_SubWorlds::RemoveObject(CTvx_SW_ExpressionNode* record) {
    SWexpressionnode* entry = record ? record->GetObject() : nullptr;
    if (!entry) return;
    record->SetObject(nullptr);
    // The entry is removed through the world's expression list, and stays untouched if the world
    // has none.
    if (SWexpressions* expressions = world_->getexpressions()) expressions->remove(entry);
}

void CTvx_SubWorlds::RemoveObject(CTvx_SW_TooltipNode* record) {
    CTvx_ToolTip* tip = record ? record->GetObject() : nullptr;
    if (!tip) return;
    record->SetObject(nullptr);
    if (CTvx_ToolTips* tips = world_->gettooltips()) tips->Remove(tip);
}
