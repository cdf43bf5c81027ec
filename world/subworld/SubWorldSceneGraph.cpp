// The scene-graph stage of a sub-world merge: the wrapper node dissolved, every node renamed and
// re-identified, meshes rebuilt on the merged materials, skins, cameras and engine nodes handed
// to the world, and the whole scene hung under its placement node.
#include "world/subworld/SubWorlds.h"

#include "fileformat/io/Bytes.h"
#include "scene/nodes/Dummy.h"
#include "scene/mesh/GenericPolygon.h"
#include "scene/materials/Material.h"
#include "scene/mesh/MorphTargets.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "scene/mesh/Skin.h"
#include "nodes/CameraNode.h"
#include "world/nodes/Hotspot.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "world/subworld/SubWorldRename.h"
#include "world/core/World.h"

#include <memory>

namespace {

using tvx::nodes::as_movable;
using tvx::nodes::kNodeCamera;
using tvx::nodes::kNodeHotspot;
using tvx::nodes::kNodeMesh;
using tvx::nodes::kNodeRoot;

// Every node of the tree under `top` (itself included), a node before its children; a pure
// tree walk, so that a named selection does not hand the visit on to its members.
template <class Visit>
void walk(SWnode* top, Visit&& visit) {
    for (SWnode* n = top; n;) {
        SWnode* following = SWnode::nextinsubtree(n, top);
        visit(n);
        n = following;
    }
}

// The engine classes that carry a node id and learn their world from the container link.
CTvx_Movable* engine_movable(CTvx_Container* c) {
    using tvx::fourcc;
    if (!c) return nullptr;
    for (uint32_t id : {fourcc("MMES"), fourcc("CMRA"), fourcc("DMMY"), fourcc("BNEY"), fourcc("PSDY")})
        if (c->HasID(id)) return dynamic_cast<CTvx_Movable*>(c);
    return nullptr;
}

void recompose(SWmovable* node) {
    const CTvx_Matrix global = SWmovable::computeglobalxform(node);
    node->setglobalxform(global);
    node->setpivot(global);
}

}  // namespace

void CTvx_SubWorlds::RemoveTripping(SWworld* world) {
    SWnode* root = world ? world->getrootnode() : nullptr;
    SWnode* wrapper = root ? root->findbyname(kWrapperName) : nullptr;
    if (!wrapper || wrapper == root) return;
    SWmovable* movable_wrapper = as_movable(wrapper);
    // Every child leaves, so the loop ends: movable ones keep their placement in the scene.
    while (SWnode* child = wrapper->getfirstchild()) {
        if (SWmovable* movable = as_movable(child); movable && movable_wrapper) {
            movable->setglobalxform(movable_wrapper->gettransform() * movable->gettransform());
            movable->addmovable(&world->nodecomposer(), root, true, true);
        } else if (movable) {
            movable->setglobalxform(movable->gettransform());
            movable->addmovable(&world->nodecomposer(), root, true, true);
        } else {
            child->removeall();
            child->add(root);
        }
        // A child that could not move would keep the loop going for ever.
        if (wrapper->getfirstchild() == child) {
            child->removeall();
            child->add(root);
        }
    }
    CTvx_Node* engine = movable_wrapper ? movable_wrapper->getmesh() : nullptr;
    if (!engine) return;
    movable_wrapper->setmesh(nullptr);
    if (CTvx_Movable* m = engine_movable(engine)) m->SetTwin(nullptr, nullptr);
    engine->Disconnect();
    delete engine;
    wrapper->removeall();
    delete wrapper;
}

void CTvx_SubWorlds::registernode(SWnode* node, CTvx_SubWorldInstance* instance) {
    if (!node || (node->gettype() & kNodeRoot)) return;
    SWnode* root = world_->getrootnode();
    auto record = std::make_unique<CTvx_SW_SceneGraphNode>(node);
    record->SetOldName(node->getname());
    // A node without a name keeps none: no reference can name it.
    if (node->getname())
        tvx::world::rename_record(*record, instance->scenegraphnodes,
                                  [root](const char* n) { return root->findbyname(n) != nullptr; });
    record->SetOldID(uint32_t(node->getid()));
    tvx::world::reidentify_record(*record, instance->scenegraphnodes,
                                  [root](uint32_t id) { return root->findbyid(int32_t(id)) != nullptr; });
    node->setid(int32_t(record->GetNewID()));
    if (node->getname()) node->setname(record->GetNewName());
    if (SWnode* parent = node->getparent(); parent && parent->getname()) record->parentname = parent->getname();
    if (SWmovable* movable = as_movable(node)) {
        record->transform = movable->gettransform();
        if (CTvx_Node* engine = movable->getmesh()) {
            engine->SetName(record->GetNewName());
            engine->SetMatrix(movable->gettransform());
            if (CTvx_Movable* m = engine_movable(engine)) m->setID(int32_t(record->GetNewID()));
        }
    }
    instance->scenegraphnodes.Add(record.release());
}

void CTvx_SubWorlds::rebuildmesh(SWmeshnode* node, CTvx_SubWorldInstance* instance) {
    auto* old = dynamic_cast<CTvx_MovableMesh*>(node->getmesh());
    if (!old) return;
    auto mesh = std::make_unique<CTvx_MovableMesh>();
    mesh->SetVertices(old->GetVerts(), old->GetNumVerts());
    if (old->GetVertsUV() && old->GetNumVertsUV() > 0) mesh->SetVerticesUV(old->GetVertsUV(), old->GetNumVertsUV());
    // Each triangle takes the merged material of its material's name, or none.
    if (CTvx_GenericPolygon* polygons = old->GetGenericPolygons()) {
        for (CTvx_GenericPolygon* p = polygons; p; p = p->next) {
            auto* record = p->material ? static_cast<CTvx_SW_MaterialNode*>(instance->materials.Get(p->material->GetName()))
                                       : nullptr;
            p->material = record ? record->GetObject() : nullptr;
        }
        mesh->SetPolygons(polygons);
        delete polygons;
    }
    mesh->CreateBoundBox();
    mesh->Init();
    mesh->Invalidate();
    mesh->SetName(old->GetName());
    mesh->SetMatrix(old->GetMatrix());
    mesh->setkeyframes(0);
    mesh->setID(old->getID());
    mesh->SetCheckHitFlag(true);
    mesh->SetHiddenFlag(old->GetHiddenFlag(), false);
    mesh->SetTwin(old->GetTwin(), old->GetHost());
    if (!old->Replace(mesh.get())) return;  // the old mesh stays, bound as it was
    CTvx_MovableMesh* rebuilt = mesh.release();
    node->setmesh(rebuilt);
    if (CTvx_Skin* skin = old->GetSkin(false)) rebuilt->SetSkin(new CTvx_Skin(skin));
    for (auto* t = static_cast<CTvx_MorphTarget*>(old->GetMorphTargets().getfirst()); t;
         t = static_cast<CTvx_MorphTarget*>(t->next)) {
        auto* copy = new CTvx_MorphTarget();
        copy->SetName(t->GetName());
        copy->SetID(t->GetID());
        copy->SetVertices(t->GetNumVertices());
        for (int32_t i = 0; i < t->GetNumVertices(); ++i) *copy->GetMorphVertex(i) = *t->GetMorphVertex(i);
        rebuilt->GetMorphTargets().add(copy);
    }
    old->SetTwin(nullptr, nullptr);
    delete old;
}

SWmovable* CTvx_SubWorlds::placeinstance(SWworld* temporary, CTvx_SubWorldInstance* instance) {
    auto* dummy = new CTvx_Dummy();
    auto* placement = new SWmovable();
    dummy->SetName(kPlacementName);
    dummy->setID(kPlacementID);
    dummy->SetTwin(placement, &world_->twinbinder());
    placement->setname(kPlacementName);
    placement->setid(kPlacementID);
    placement->setmesh(dummy);

    // The average place of the sub-world's movable nodes other than cameras.
    CTvx_Matrix m;
    CTvx_Vector sum(0.0f, 0.0f, 0.0f);
    int32_t count = 0;
    for (CTvx_SW_Node* r = instance->scenegraphnodes.GetFirst(); r; r = r->GetNext()) {
        SWmovable* movable = as_movable(static_cast<CTvx_SW_SceneGraphNode*>(r)->GetObject());
        if (!movable || (movable->gettype() & kNodeCamera)) continue;
        const CTvx_Vector t = SWmovable::computeglobalxform(movable).gettranslation();
        sum = CTvx_Vector(sum.x + t.x, sum.y + t.y, sum.z + t.z);
        ++count;
    }
    if (count > 0) m.settranslation(CTvx_Vector(sum.x / float(count), sum.y / float(count), sum.z / float(count)));
    instance->SetPlacementNode(placement);
    registernode(placement, instance);

    SWnode* temproot = temporary->getrootnode();
    while (SWnode* child = temproot->getfirstchild()) {
        if (child->getname())
            if (auto* r = static_cast<CTvx_SW_SceneGraphNode*>(instance->scenegraphnodes.Check(child->getname())))
                r->toplevel = true;
        child->removeall();
        if (SWmovable* movable = as_movable(child))
            movable->addmovable(&world_->nodecomposer(), placement, true, true);
        else
            child->add(placement);
        if (!child->getparent()) child->add(placement);
    }

    const CTvx_SubWorldSchedulerNode* schedule = currentschedule_;
    SWnode* under = schedule && schedule->GetRootName() ? world_->getrootnode()->findbyname(schedule->GetRootName()) : nullptr;
    if (under && !(under->gettype() & kNodeRoot)) {
        placement->addmovable(&world_->nodecomposer(), under, true, true);
    } else {
        placement->add(world_->getrootnode());
        world_->getobj()->AddNode(dummy);
    }
    if (schedule && schedule->useplacement) m = schedule->placement;
    placement->settransform(m);
    dummy->SetMatrix(m);
    placement->settransforminitialvalue(m);
    recompose(placement);
    return placement;
}

void CTvx_SubWorlds::MergeSceneGraphNodes(SWworld* temporary, CTvx_SubWorldInstance* instance, bool placeUnderNode) {
    SWnode* temproot = temporary->getrootnode();
    if (!temproot || !world_->getrootnode()) return;
    RemoveTripping(temporary);
    walk(temproot, [&](SWnode* n) { registernode(n, instance); });
    walk(temproot, [](SWnode* n) {
        if (SWmovable* movable = as_movable(n)) recompose(movable);
    });
    walk(temproot, [&](SWnode* n) {
        if (n->gettype() & kNodeMesh) rebuildmesh(static_cast<SWmeshnode*>(n), instance);
    });
    // Hotspots name their texture; a texture renamed by its merge is found under its new name.
    walk(temproot, [&](SWnode* n) {
        if (!(n->gettype() & kNodeHotspot)) return;
        auto* hotspot = static_cast<SWhotspot*>(n);
        auto* texture = static_cast<CTvx_SW_TextureNode*>(instance->textures.Get(hotspot->gettexname()));
        if (!texture) return;
        const std::string name = texture->GetNewName();
        hotspot->settex(nullptr);
        hotspot->settexname(name.c_str());
    });
    // Bones are named by node id: the skins follow the renumbering. Neighbouring vertices mostly
    // share their bones, so the last id looked up is remembered rather than searched for again.
    bool looked = false;
    int32_t lastbone = 0;
    CTvx_SW_SceneGraphNode* lastrecord = nullptr;
    auto bone_record = [&](int32_t bone) {
        if (!looked || bone != lastbone) {
            lastrecord = static_cast<CTvx_SW_SceneGraphNode*>(instance->scenegraphnodes.Get(uint32_t(bone)));
            lastbone = bone;
            looked = true;
        }
        return lastrecord;
    };
    walk(temproot, [&](SWnode* n) {
        if (!(n->gettype() & kNodeMesh)) return;
        auto* node = static_cast<SWmeshnode*>(n);
        if (auto* mesh = dynamic_cast<CTvx_MovableMesh*>(node->getmesh()))
            if (CTvx_Skin* skin = mesh->GetSkin(false))
                for (int32_t v = 0; v < skin->GetNumVerts(); ++v)
                    for (CTvx_SkinInfo* info = skin->GetFirstSkinInfo(v); info;
                         info = static_cast<CTvx_SkinInfo*>(info->next))
                        if (CTvx_SW_SceneGraphNode* r = bone_record(info->bone)) {
                            info->bone = int32_t(r->GetNewID());
                            info->bonenode.set(as_movable(r->GetObject()));
                            info->bonesearched = true;
                        }
        world_->addmeshentry(node);
    });
    if (CTvx_Object* object = temporary->getobj())
        for (CTvx_Container* c = object; c; c = c->Enumerate(object))
            if (CTvx_Movable* m = engine_movable(c)) m->SetTwin(m->GetTwin(), &world_->twinbinder());
    walk(temproot, [&](SWnode* n) {
        if (n->gettype() & kNodeCamera) world_->windows().addcamera(static_cast<SWcameranode*>(n));
    });

    if (placeUnderNode) {
        placeinstance(temporary, instance);
    } else {
        while (SWnode* child = temproot->getfirstchild()) {
            if (child->getname())
                if (auto* r = static_cast<CTvx_SW_SceneGraphNode*>(instance->scenegraphnodes.Check(child->getname())))
                    r->toplevel = true;
            child->removeall();
            child->add(world_->getrootnode());
            if (SWmovable* movable = as_movable(child))
                if (CTvx_Node* engine = movable->getmesh()) {
                    engine->Disconnect();
                    world_->getobj()->AddNode(engine);
                }
        }
    }

    // The initial parents the sub-world's loader recorded lie in the temporary world (the
    // wrapper is gone): a merged node's initial parent is its parent in this world.
    for (CTvx_SW_Node* r = instance->scenegraphnodes.GetFirst(); r; r = r->GetNext())
        if (SWnode* n = static_cast<CTvx_SW_SceneGraphNode*>(r)->GetObject()) n->setoriginalparent(n->getparent());

    // Only the first speech script moves; the others go with the temporary world.
    if (CTvx_Object* object = temporary->getobj())
        for (CTvx_Container* c = object; c; c = c->Enumerate(object))
            if (c != object && c->HasID(tvx::fourcc("BVSH"))) {
                c->Disconnect();
                world_->getobj()->AddChild(c);
                break;
            }
}
