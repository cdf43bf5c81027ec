// The merge of a downloaded sub-world into the world: the driver with its progress and redraws,
// the renaming rules, and the stages that move textures, materials, definitions, expressions,
// tooltips, sounds and sprite banks.
#include "world/subworld/SubWorlds.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/Container.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionKinds.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "interact/expressions/Expression.h"
#include "media/Sound.h"
#include "render/device/RenderDevice.h"
#include "render/display/WindowManagerX11.h"
#include "scene/Header.h"
#include "scene/materials/Material.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "scene/textures/Texture.h"
#include "world/subworld/SubWorldRename.h"
#include "world/ui/ToolTips.h"
#include "world/ui/Window.h"
#include "world/core/World.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

// The creator a downloaded file without one is said to come from; stored texts rely on it.
constexpr const char* kDefaultCreatorInfo = "Tarvex Exporter for 3D Studio MAX v3.0";

// The progress each of the nine stages adds, as the 32-bit float it always was.
constexpr float kStageProgress = 0.11111111f;

using tvx::world::reidentify_record;
using tvx::world::rename_record;

// Every texture or material of an engine object's groups, in list order.
template <class T, class Visit>
void for_each_group_member(CTvx_Object* object, uint32_t group_tag, uint32_t member_tag, Visit&& visit) {
    if (!object) return;
    // Each group carrying the tag is searched, not just the first, so members spread over several
    // groups are all visited.
    for (CTvx_Container* group = object->GetChild(group_tag); group; group = group->GetNext(group_tag))
        for (CTvx_Container* c = group->GetChild(member_tag); c;) {
            // The successor is read before the visit, so a visitor may unlink or delete the member
            // it is handed without breaking the walk.
            CTvx_Container* following = c->GetNext(member_tag);
            visit(static_cast<T*>(c));
            c = following;
        }
}

template <class Visit>
void for_each_texture(CTvx_Object* object, Visit&& visit) {
    for_each_group_member<CTvx_Texture>(object, tvx::fourcc("TXTR"), tvx::fourcc("TXTB"), visit);
}

template <class Visit>
void for_each_material(CTvx_Object* object, Visit&& visit) {
    for_each_group_member<CTvx_Material>(object, tvx::fourcc("MAT "), tvx::fourcc("MATN"), visit);
}

}  // namespace

// ---- lookups ----

CTvx_Texture* CTvx_SubWorlds::GetTexture(SWworld* world, const char* name) {
    return world ? world->gettexture(name) : nullptr;
}

CTvx_Material* CTvx_SubWorlds::GetMaterial(SWworld* world, const char* name) {
    return world ? world->getmaterial(name) : nullptr;
}

// The walk has no way to stop early, so it runs to its end and the test on `found` keeps the first
// match when several materials share the id. A null world, or one without an engine object, gives
// null.
CTvx_Material* CTvx_SubWorlds::GetMaterial(SWworld* world, uint32_t id) {
    CTvx_Material* found = nullptr;
    if (world)
        for_each_material(world->getobj(), [&](CTvx_Material* m) {
            if (!found && m->GetMaterialID() == id) found = m;
        });
    return found;
}

// ---- the driver ----

void CTvx_SubWorlds::MergeWorld(SWworld* temporary, CTvx_SubWorld* subworld, bool placeUnderNode) {
    if (!temporary || !subworld) return;
    CTvx_SubWorldInstance* instance = subworld->GetCurrentInstance();
    // The stages file their records in the current instance, so without one nothing is merged and
    // the world is left untouched.
    if (!instance) return;
    // Stays in scope until the function returns, so it spans all nine stages and the last redraw.
    SWworld::ViewControl bracket(world_);
    // Definitions found inside the download sit one level below the one being merged: a level 0
    // definition gives its nested ones level 1. MergeWorlds reads this value, so it must be set
    // before that stage.
    mergelevel_ = subworld->GetLevel() + 1;
    copyheader(temporary, subworld);
    if (CTvx_Object* object = temporary->getobj())
        if (CTvx_Background* background = object->GetBackground()) NotifyBackgroundLoaded(background);

    setprogress(true, 0.0f);
    redraw();
    // The running total is not kept here but read back from the engine object, and each call adds
    // one ninth to it. The nine calls together add about 1. Without an engine object each call
    // reports one ninth.
    auto stage_done = [this] {
        CTvx_Object* object = world_->getobj();
        setprogress(true, (object ? object->GetCustomProgress() : 0.0f) + kStageProgress);
        redraw();
    };
    // The order of the stages matters, because later ones resolve references through the records
    // of earlier ones. Materials look up textures, rebuilt meshes look up materials, hotspots look
    // up textures, and tooltips look up scene-graph nodes. Moving a stage ahead of one it reads
    // from would make its lookups fail, and the references would be dropped or left under their
    // old names.
    MergeTextureNodes(temporary, instance);
    stage_done();
    MergeMaterialNodes(temporary, instance);
    stage_done();
    MergeSceneGraphNodes(temporary, instance, placeUnderNode);
    stage_done();
    MergeWorlds(temporary, instance);
    stage_done();
    // Must run while the events are still in the temporary world, since it walks them there to
    // repoint their expression parameters.
    MergeEpressions(temporary, instance);
    stage_done();
    MergeTooltips(temporary, instance);
    stage_done();
    MergeSoundNodes(temporary, instance);
    stage_done();
    MergeSprites(temporary, instance);
    stage_done();
    MergeEvents(temporary, instance);
    stage_done();
    setprogress(false, 0.0f);
    redraw();
    world_->setradiusstale();
}

// Author, organization, name and serial are overwritten only where the download supplies them, so
// a missing field leaves what the sub-world's header already held. The creator is written every
// time.
void CTvx_SubWorlds::copyheader(SWworld* temporary, CTvx_SubWorld* subworld) {
    CTvx_Header* copy = subworld->GetHeader();
    const CTvx_Header* header = temporary->getobj() ? temporary->getobj()->GetHeader() : nullptr;
    if (header) {
        if (header->GetAuthor()) copy->SetAuthor(header->GetAuthor());
        if (header->GetOrganization()) copy->SetOrganization(header->GetOrganization());
        if (header->GetName()) copy->SetName(header->GetName());
        if (header->GetSerial()) copy->SetSerial(header->GetSerial());
    }
    // The default serves both a file without a header and a header without a creator.
    copy->SetCreatorInfo(header && header->GetCreatorInfo() ? header->GetCreatorInfo() : kDefaultCreatorInfo);
}

void CTvx_SubWorlds::redraw() {
    CTvx_Object* object = world_->getobj();
    for (SWwindow* w = world_->windows().getfirstwindow(); w; w = world_->windows().getnextwindow(w)) {
        CTvx_WindowManagerX11* manager = w->getwindowsmanager();
        if (!manager) continue;
        manager->SetRedraw();
        // A window whose scene cannot begin is skipped whole, so SceneEnd is called only after a
        // SceneBegin that succeeded.
        if (!manager->SceneBegin()) continue;
        // Without an engine object the scene is still begun and ended, with nothing drawn in
        // between.
        if (object) {
            object->BroadcastMessage(tvx::kMsgBeforeRender, 0, manager);
            object->SetRenderNodeLayer(true);
            object->Render(manager->GetRenderDevice());
            object->BroadcastMessage(tvx::kMsgAfterRender, 0, manager);
        }
        manager->SceneEnd();
    }
    world_->windows().InvalidateAntialiasing(false);
}

// ---- resource stages ----

void CTvx_SubWorlds::MergeTextureNodes(SWworld* temporary, CTvx_SubWorldInstance* instance) {
    // Textures are copied, not moved: the temporary world keeps its own. The record ties the old
    // name to the copy, which is how the material and hotspot stages find it.
    for_each_texture(temporary->getobj(), [&](CTvx_Texture* texture) {
        auto record = std::make_unique<CTvx_SW_TextureNode>();
        record->SetOldName(texture->GetName());
        // The search starts from the old name, because SetOldName sets both names. If the world
        // already holds Wood and Wood0, a downloaded Wood is tried as Wood, then Wood0, and
        // settles on Wood1.
        rename_record(*record, instance->textures, [&](const char* n) { return world_->gettexture(n) != nullptr; });
        CTvx_Texture* copy = DuplicateTexture(texture);
        // The record is dropped with its unique_ptr here, so a later lookup of this name finds
        // nothing.
        if (!copy) return;  // a class that cannot be copied is not merged
        // The copy's texels are charged to the world's budget; past it the texture is merged
        // without them, and the materials naming it show their colour.
        copy->ChargeTexels(world_->getobj()->GetBudget());
        // Named before it is added, so the copy does not enter the world under a name that is
        // already taken.
        copy->SetName(record->GetNewName());
        world_->getobj()->AddTexture(copy);
        copy->MessageHandler(tvx::kMsgInitialise, 0, nullptr, copy);
        copy->Invalidate();
        record->SetObject(copy);
        // The unique_ptr gives the record up to the instance's list; the record itself only refers
        // to the texture and does not own it.
        instance->textures.Add(record.release());
    });
}

// The copy is built property by property, so a property added to the material class has to be
// added here too or it is lost in the merge.
void CTvx_SubWorlds::MergeMaterialNodes(SWworld* temporary, CTvx_SubWorldInstance* instance) {
    for_each_material(temporary->getobj(), [&](CTvx_Material* source) {
        auto record = std::make_unique<CTvx_SW_MaterialNode>();
        record->SetOldName(source->GetName());
        // Sets the new id as well, so the search below tries the original id first.
        record->SetOldID(source->GetMaterialID());
        rename_record(*record, instance->materials, [&](const char* n) { return GetMaterial(world_, n) != nullptr; });
        // A taken id is not simply increased: candidates count from 1. If id 7 is taken and so are
        // 1 and 2, the material becomes 3.
        reidentify_record(*record, instance->materials, [&](uint32_t id) { return GetMaterial(world_, id) != nullptr; });

        auto* copy = new CTvx_Material();
        copy->SetAmbient(source->GetkAmbient(), source->GetAmbient());
        copy->SetDiffuse(source->GetkDiffuse(), source->GetDiffuse());
        copy->SetSpecular(source->GetkSpecular(), source->GetSpecular());
        copy->SetBiLinearFlag(source->GetBiLinearFlag());
        copy->SetFlags(source->GetFlags());
        copy->SetRenderMethod(source->GetRenderMethod());
        copy->SetSmoothness(source->GetSmoothness());
        copy->SetTransparency(source->GetTransparency());
        copy->SetTexOpacity(source->GetTexOpacity());
        copy->SetBump(source->GetBump());
        copy->SetReflection(source->GetReflection());
        copy->SetSelfIllum(source->GetSelfIllum());
        copy->SetRefraction(source->GetRefraction());
        copy->SetSmoothAngle(source->GetSmoothAngle());

        // Each texture reference follows its texture's merge; a texture that was not merged
        // leaves the reference empty.
        struct Slot {
            const char* name;
            void (CTvx_Material::*set)(const char*);
        };
        // The name of an attached texture is preferred to the stored name, which is used only when
        // no texture is attached. Each name is paired with the setter that writes the same
        // reference on the copy.
        const Slot slots[] = {
            {source->GetTexture() ? source->GetTexture()->GetName() : source->GetTextureName(), &CTvx_Material::SetTextureName},
            {source->GetRefTexture() ? source->GetRefTexture()->GetName() : source->GetReflectionName(),
             &CTvx_Material::SetReflectionName},
            {source->GetBumpTexture() ? source->GetBumpTexture()->GetName() : source->GetBumpName(), &CTvx_Material::SetBumpName},
        };
        for (const Slot& slot : slots) {
            if (!slot.name || !*slot.name) continue;
            // Get compares old names, which is right here because the source material still uses
            // the names of the download. If Brick was merged as Brick0, looking up Brick finds the
            // record and the copy is given Brick0.
            auto* texture = static_cast<CTvx_SW_TextureNode*>(instance->textures.Get(slot.name));
            if (!texture || !texture->GetObject()) continue;
            (copy->*slot.set)(texture->GetNewName());
            // The reference is bound to the merged texture object as well as to its name.
            copy->AttachTexture(texture->GetObject());
        }
        copy->SetName(record->GetNewName());
        copy->SetMaterialID(record->GetNewID());
        world_->getobj()->AddMaterial(copy);
        copy->Invalidate();
        // Mesh rebuilding later takes this pointer from the record to replace the material of each
        // triangle.
        record->SetObject(copy);
        instance->materials.Add(record.release());
    });
}

// Definitions are moved, not copied: the loop takes the first one until the temporary list is
// empty, so each pass must cut its definition or the loop would not end.
void CTvx_SubWorlds::MergeWorlds(SWworld* temporary, CTvx_SubWorldInstance* instance) {
    CTvx_SubWorlds* theirs = temporary->getsubworlds();
    if (!theirs) return;
    while (CTvx_SubWorld* definition = theirs->GetFirst()) {
        auto record = std::make_unique<CTvx_SW_World>(definition);
        record->SetOldName(definition->GetName());
        // The definition is still in the other list at this point, so the test against this list
        // cannot find the definition itself.
        rename_record(*record, instance->subworlds, [&](const char* n) { return Get(n) != nullptr; });
        // A definition without a name stays without one, so that Get never finds it.
        if (definition->GetName()) definition->SetName(record->GetNewName());
        theirs->cut(definition);
        add(definition);
        // The tally is the address of a counter in this object, so the definition now counts in
        // the list it has just joined.
        definition->SetTally(&liveinstances_);
        definition->SetLevel(mergelevel_);
        instance->subworlds.Add(record.release());
    }
}

void CTvx_SubWorlds::MergeEpressions(SWworld* temporary, CTvx_SubWorldInstance* instance) {
    SWexpressions* theirs = temporary->getexpressions();
    SWexpressions* ours = world_->getexpressions();
    if (!theirs || !ours) return;
    while (SWexpressionnode* entry = theirs->getfirstentry()) {
        auto record = std::make_unique<CTvx_SW_ExpressionNode>();
        // Expressions have no name here and are tracked by handle alone. The old handle is saved
        // now because the entry is removed below, and the new one is whatever the world's list
        // assigns.
        record->SetOldID(entry->handle);
        // Ownership has to leave the entry before the entry is removed, or the expression would be
        // destroyed along with it.
        SWexpression* expression = entry->expression.release();
        // Only the address is compared from here on: the entry is gone.
        const void* removed = entry;
        theirs->remove(entry);
        SWexpressionnode* added = ours->add(expression);
        record->SetObject(added);
        record->SetNewID(added->handle);
        instance->expressions.Add(record.release());
        // Action parameters borrow a pointer to the entry, so each one that held the old address
        // is switched to the new entry. Left alone, they would point at a removed entry once the
        // events are merged.
        for (SWevent* e = temporary->events().getfirstevent(); e; e = e->getnext())
            for (SWactionnode* a = e->getfirstaction(); a; a = a->getnext()) {
                // An action without a kind has no row and is passed over, as is a kind whose
                // parameters are not expressions; the contents of those are not compared.
                const tvx::interact::ActionKindRow* row = a->kind ? tvx::interact::action_kind(a->kind->gettype()) : nullptr;
                if (!row || row->parameters != tvx::interact::ActionParameters::kExpressions) continue;
                for (auto* p = a->getfirstparameter(); p; p = static_cast<SWactionparameter_node*>(p->next))
                    if (p->getcontent(tvx::interact::kParamBorrowed) == removed)
                        p->setcontent(added, tvx::interact::kParamBorrowed, false);
            }
    }
}

void CTvx_SubWorlds::MergeTooltips(SWworld* temporary, CTvx_SubWorldInstance* instance) {
    CTvx_ToolTips* theirs = temporary->gettooltips();
    CTvx_ToolTips* ours = world_->gettooltips();
    if (!theirs || !ours) return;
    // Tips are cloned and the originals stay in the temporary world, so this loop walks the list
    // instead of emptying it.
    for (CTvx_ToolTip* tip = theirs->GetFirst(); tip; tip = static_cast<CTvx_ToolTip*>(tip->next)) {
        CTvx_ToolTip* clone = ours->Clone(tip);
        if (!clone) continue;
        auto record = std::make_unique<CTvx_SW_TooltipNode>(clone);
        record->SetOldName(clone->GetName());
        // The clone is added to the world's tooltips only after it has been named, because this
        // test searches that same list.
        rename_record(*record, instance->tooltips, [&](const char* n) { return ours->Get(n) != nullptr; });
        clone->SetName(record->GetNewName());
        // The clone's targets are the merged nodes the sub-world's target names name.
        while (TT_TargetNode* t = clone->GetFirstTarget()) clone->RemoveTarget(t);
        for (TT_TargetNode* t = tip->GetFirstTarget(); t; t = t->getnext()) {
            // Target names are those of the download, so they are matched against old names; a
            // node renamed from Door to Door0 is still found as Door. A target whose node was not
            // merged is dropped.
            auto* node = static_cast<CTvx_SW_SceneGraphNode*>(instance->scenegraphnodes.Get(t->getname()));
            // The GetTarget test keeps a node from being added twice when several target names
            // lead to it.
            if (node && node->GetObject() && !clone->GetTarget(node->GetObject())) clone->AddTarget(node->GetObject());
        }
        instance->tooltips.Add(record.release());
        ours->Add(clone);
        ours->FixTooltip(clone);
    }
}

void CTvx_SubWorlds::MergeSoundNodes(SWworld* temporary, CTvx_SubWorldInstance* instance) {
    CTvx_Sounds* theirs = temporary->getsounds();
    CTvx_Sounds* ours = world_->getsounds();
    if (!theirs || !ours) return;
    for (CTvx_Sound* sound = theirs->GetFirst(); sound; sound = sound->GetNext()) {
        // A new sound is built from the file name and type, with the name settled below; nothing
        // else is carried over from the downloaded one.
        auto* merged = new CTvx_Sound();
        merged->SetFilename(sound->GetFilename());
        merged->SetType(sound->GetType());
        auto record = std::make_unique<CTvx_SW_SoundNode>(merged);
        record->SetOldName(sound->GetName());
        rename_record(*record, instance->sounds, [&](const char* n) { return ours->FindByName(n) != nullptr; });
        merged->SetName(record->GetNewName());
        ours->Add(merged);
        // The decoded file outlives the temporary world and goes with this one.
        if (const char* file = sound->GetFilename()) {
            // The file changes lists: it is struck from the temporary world's files to remove and
            // entered in this world's. Doing only the first would leave nobody to remove it, and
            // only the second would let the temporary world remove it while the merged sound still
            // uses it.
            temporary->tempfiles().removefiletoremove(file);
            world_->tempfiles().addfiletoremove(file);
        }
        // Started last, when the sound has its file, type and final name and is in the world's
        // list.
        world_->soundruntime().asyninit(merged);
        instance->sounds.Add(record.release());
    }
}

void CTvx_SubWorlds::MergeSprites(SWworld* temporary, CTvx_SubWorldInstance* instance) {
    CTvx_Sprites* theirs = temporary->getsprites();
    CTvx_Sprites* ours = world_->getsprites();
    if (!theirs || !ours) return;
    while (CTvx_SpriteBank* bank = theirs->GetFirst()) {
        // Banks are moved, not copied, and cutting the first one is what lets the loop reach its
        // end.
        theirs->cut(static_cast<SWlistnode*>(bank));
        auto record = std::make_unique<CTvx_SW_SpriteNode>(bank);
        record->SetOldName(bank->GetName());
        // A bank can be looked up by name and by handle, so both must be free in the world and
        // among this instance's records; each is settled on its own.
        record->SetOldID(bank->GetHandle());
        rename_record(*record, instance->sprites, [&](const char* n) { return ours->Get(n) != nullptr; });
        reidentify_record(*record, instance->sprites, [&](uint32_t id) { return ours->Get(id) != nullptr; });
        bank->SetName(record->GetNewName());
        bank->SetHandle(record->GetNewID());
        // Added only after both searches, since they look through this list and would otherwise
        // find the bank itself and renumber it needlessly.
        ours->add(static_cast<SWlistnode*>(bank));
        instance->sprites.Add(record.release());
    }
}
