// The resource stages of a sub-world merge, driven on a temporary world filled in code:
// textures, materials, definitions, expressions, tooltips, sounds and sprite banks renamed and
// re-identified against the world's, references following them, and what is left behind.
#include "fileformat/io/Bytes.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "interact/expressions/Expression.h"
#include "media/Sound.h"
#include "scene/Header.h"
#include "scene/materials/Material.h"
#include "scene/Object.h"
#include "scene/sprites/SpriteBank.h"
#include "scene/textures/TexCI24.h"
#include "support/fileformat/MemoryReader.h"
#include "support/world/RecordingHostWorld.h"
#include "support/world/TooltipRecords.h"
#include "nodes/Movable.h"
#include "world/subworld/SubWorlds.h"
#include "world/subworld/SubworldExtendedWorld.h"
#include "world/ui/ToolTips.h"
#include "world/core/World.h"
#include "world/core/WorldEntries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace tvxtest;

// Two different texels for a 2 by 1 image, so that a check on the second one shows that the pixels
// were copied and not just the first value.
const uint32_t kTexels[] = {0xFF102030, 0xFF405060};

CTvx_Texture* texture(const char* name) { return new CTvx_TexCI24(name, 2, 1, kTexels); }

// The texture is given by name alone and need not exist, which lets a test build a material whose
// reference leads nowhere. Without a name the reference stays unset.
CTvx_Material* material(const char* name, uint32_t id, const char* texture_name = nullptr) {
    auto* m = new CTvx_Material();
    m->SetName(name);
    m->SetMaterialID(id);
    m->SetSmoothness(0.25f);
    if (texture_name) m->SetTextureName(texture_name);
    return m;
}

// Builds a tooltip by loading it from a record in memory, with a one-pixel image and a single
// target node given by name.
CTvx_ToolTip* tooltip(const char* name, const char* target) {
    auto* tip = new CTvx_ToolTip();
    const uint32_t image[] = {0xFFFFFFFF};
    Tti1Fields f;
    f.name = name;
    f.targets = {target};
    SizedRecord r(tooltip_payload(f, 1, 1, image));
    tip->Load(&r.record);
    return tip;
}

// Tells whether a world has the path on its list of files to remove. Entries without a path are
// skipped, since strcmp must not be given null.
bool listed_file(const SWworld& world, const char* path) {
    for (SWlistnode* n = world.tempfiles().getfilestoremove()->getfirst(); n; n = n->next)
        if (const char* p = static_cast<TRemoveFileNode*>(n)->path.get(); p && std::strcmp(p, path) == 0) return true;
    return false;
}

// No file or download is involved: the temporary world is filled by hand and handed straight to
// the merge, which leaves it alive afterwards so that tests can see what stayed in it.
class SubWorldStages : public testing::Test {
protected:
    void SetUp() override {
        // The world gets one resource of each kind first, and the temporary world then repeats its
        // name. Each stage therefore meets a clash.
        world.getobj()->AddTexture(texture("wood"));
        world.getobj()->AddMaterial(material("paint", 1));
        auto* bell = new CTvx_Sound("bell");
        world.getsounds()->Add(bell);
        mainbank = world.getsprites()->CreateNewSprite();
        world.gettooltips()->Add(tooltip("Tip", "nothing"));
        world.getsubworlds()->Add()->SetName("Inner");

        // The world has no node called "rig", so this one keeps its name and can be found under it
        // after the merge.
        auto* rig = new SWmovable();
        rig->setname("rig");
        rig->add(temporary.getrootnode());
        temporary.getobj()->AddTexture(texture("wood"));
        // A name the world does not use, as the counterpart to "wood": it must come through
        // unchanged.
        temporary.getobj()->AddTexture(texture("stone"));
        // Clashes in name and in id, and refers to a texture that is itself renamed, so three
        // things have to change together.
        temporary.getobj()->AddMaterial(material("paint", 1, "wood"));
        // The id 5 is free and the texture exists in neither world, which covers an id that is
        // kept and a reference that cannot be followed.
        temporary.getobj()->AddMaterial(material("glass", 5, "missing"));
        auto* sound = new CTvx_Sound("bell");
        sound->SetFilename("/tmp/tvx-none/bell.wav");
        temporary.getsounds()->Add(sound);
        // The temporary world is in charge of removing the sound's file until the merge hands that
        // duty over.
        temporary.tempfiles().addfiletoremove("/tmp/tvx-none/bell.wav");
        subbank = temporary.getsprites()->CreateNewSprite();
        // A new bank need not clash by itself, so name and handle are copied from the world's bank
        // to force both clashes.
        subbank->SetName(mainbank->GetName());
        subbank->SetHandle(mainbank->GetHandle());
        temporary.gettooltips()->Add(tooltip("Tip", "rig"));
        temporary.getsubworlds()->Add()->SetName("Inner");

        shop = world.getsubworlds()->Add();
        shop->SetName("Shop");
        // The merge records what it brings in on an instance and is given just the definition, so
        // the instance has to exist beforehand.
        instance = shop->CreateNewInstance();
    }

    void merge() { world.getsubworlds()->MergeWorld(&temporary, shop, true); }

    RecordingHostWorld world;
    // Declared after world and so destroyed before it. Whatever was moved into the world must have
    // left the lists of this one by then.
    CTvx_SubworldExtendedWorld temporary;
    CTvx_SubWorld* shop = nullptr;
    CTvx_SubWorldInstance* instance = nullptr;
    CTvx_SpriteBank* mainbank = nullptr;
    CTvx_SpriteBank* subbank = nullptr;
};

TEST_F(SubWorldStages, TexturesAreCopiedUnderFreeNames) {
    merge();
    CTvx_Texture* wood0 = world.gettexture("wood0");
    ASSERT_NE(wood0, nullptr);
    EXPECT_NE(world.gettexture("stone"), nullptr);
    EXPECT_NE(wood0, temporary.gettexture("wood")) << "a copy, not the sub-world's texture";
    ASSERT_NE(wood0->Get32Bit(), nullptr);
    // The top byte is masked out, so the comparison covers the 24 colour bits alone.
    EXPECT_EQ(wood0->Get32Bit()[1] & 0xFFFFFF, kTexels[1] & 0xFFFFFF);
    // Textures that kept their names are recorded as well: "stone" counts next to "wood". Entries
    // are found by the old name and give the new one.
    EXPECT_EQ(instance->textures.getnumelements(), 2);
    EXPECT_STREQ(instance->textures.Get("wood")->GetNewName(), "wood0");
}

TEST_F(SubWorldStages, MaterialsFollowTheirTexturesAndTakeFreeIds) {
    merge();
    CTvx_Material* paint = world.getmaterial("paint0");
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->GetMaterialID(), 2u) << "1 is the world's: the smallest free id from 1";
    // The reference follows the rename. Left at "wood" it would still resolve, but to the world's
    // texture, and the mistake would be easy to miss.
    EXPECT_STREQ(paint->GetTextureName(), "wood0");
    // The name is merely a reference until the material is initialised, so this has to come before
    // the texture pointer is checked.
    paint->InitOnNeed();
    EXPECT_EQ(paint->GetTexture(), world.gettexture("wood0")) << "attached: initialisation makes it active";
    EXPECT_FLOAT_EQ(paint->GetSmoothness(), 0.25f);
    CTvx_Material* glass = world.getmaterial("glass");
    ASSERT_NE(glass, nullptr);
    EXPECT_EQ(glass->GetMaterialID(), 5u) << "a free id stays";
    EXPECT_EQ(glass->GetTextureName(), nullptr) << "a texture that was not merged leaves the reference empty";
    // Initialising a material with an empty texture reference must work and leave it without a
    // texture.
    glass->InitOnNeed();
    EXPECT_EQ(glass->GetTexture(), nullptr);
}

// Every property of a material that the merge carries over, each set to a value of its own (none
// of them a default, and no two alike), so that a copy that is left out or taken from the wrong
// property shows in its row.
TEST_F(SubWorldStages, AMergedMaterialCarriesEveryPropertyOfTheSubWorldsMaterial) {
    // The source is changed in the temporary world before merge() runs; values set afterwards
    // would not reach the copy.
    CTvx_Material* source = temporary.getmaterial("paint");
    ASSERT_NE(source, nullptr);
    source->SetAmbient(0.11f, CTvx_Color(0.12f, 0.13f, 0.14f));
    source->SetDiffuse(0.21f, CTvx_Color(0.22f, 0.23f, 0.24f));
    source->SetSpecular(0.31f, CTvx_Color(0.32f, 0.33f, 0.34f));
    // Alpha-blend bit, bit 0 and the bilinear bit: the whole word, not only the bilinear flag.
    source->SetFlags(0x20u | 0x01u | 0x08u);
    source->SetRenderMethod(2);
    source->SetSmoothness(0.41f);
    source->SetTransparency(0.42f);
    source->SetTexOpacity(0.43f);
    source->SetBump(0.44f);
    source->SetReflection(0.45f);
    source->SetSelfIllum(0.46f);
    source->SetRefraction(0.47f);
    source->SetSmoothAngle(0.48f);
    merge();
    const CTvx_Material* copy = world.getmaterial("paint0");
    ASSERT_NE(copy, nullptr);
    // Were both the same object, each row below would pass without anything having been copied.
    ASSERT_NE(copy, source);

    struct Property {
        const char* label;
        // The getters all return float so that flags, integers and colours fit one table. Lambdas
        // without captures convert to this plain function pointer.
        float (*get)(const CTvx_Material&);
        float expected;
    };
    // Exact comparison is fine because a plain copy does not alter a float. The flags word 0x20 +
    // 0x01 + 0x08 is 0x29, or 41, which a float holds exactly.
    const Property properties[] = {
        {"ambient factor", [](const CTvx_Material& m) { return m.GetkAmbient(); }, 0.11f},
        {"ambient red", [](const CTvx_Material& m) { return m.GetAmbient().r; }, 0.12f},
        {"ambient green", [](const CTvx_Material& m) { return m.GetAmbient().g; }, 0.13f},
        {"ambient blue", [](const CTvx_Material& m) { return m.GetAmbient().b; }, 0.14f},
        {"diffuse factor", [](const CTvx_Material& m) { return m.GetkDiffuse(); }, 0.21f},
        {"diffuse red", [](const CTvx_Material& m) { return m.GetDiffuse().r; }, 0.22f},
        {"diffuse green", [](const CTvx_Material& m) { return m.GetDiffuse().g; }, 0.23f},
        {"diffuse blue", [](const CTvx_Material& m) { return m.GetDiffuse().b; }, 0.24f},
        {"specular factor", [](const CTvx_Material& m) { return m.GetkSpecular(); }, 0.31f},
        {"specular red", [](const CTvx_Material& m) { return m.GetSpecular().r; }, 0.32f},
        {"specular green", [](const CTvx_Material& m) { return m.GetSpecular().g; }, 0.33f},
        {"specular blue", [](const CTvx_Material& m) { return m.GetSpecular().b; }, 0.34f},
        {"bilinear flag", [](const CTvx_Material& m) { return m.GetBiLinearFlag() ? 1.0f : 0.0f; }, 1.0f},
        {"flags word", [](const CTvx_Material& m) { return float(m.GetFlags()); }, float(0x29)},
        {"render method", [](const CTvx_Material& m) { return float(m.GetRenderMethod()); }, 2.0f},
        {"smoothness", [](const CTvx_Material& m) { return m.GetSmoothness(); }, 0.41f},
        {"transparency", [](const CTvx_Material& m) { return m.GetTransparency(); }, 0.42f},
        {"texture opacity", [](const CTvx_Material& m) { return m.GetTexOpacity(); }, 0.43f},
        {"bump", [](const CTvx_Material& m) { return m.GetBump(); }, 0.44f},
        {"reflection", [](const CTvx_Material& m) { return m.GetReflection(); }, 0.45f},
        {"self-illumination", [](const CTvx_Material& m) { return m.GetSelfIllum(); }, 0.46f},
        {"refraction", [](const CTvx_Material& m) { return m.GetRefraction(); }, 0.47f},
        {"smoothing angle", [](const CTvx_Material& m) { return m.GetSmoothAngle(); }, 0.48f},
    };
    for (const Property& p : properties) {
        // Adds the label to a failure message, which would otherwise show two numbers without
        // saying which property they belong to.
        SCOPED_TRACE(p.label);
        EXPECT_EQ(p.get(*copy), p.expected);
    }
}

TEST_F(SubWorldStages, SoundsAreRecreatedAndTheirFilesChangeOwner) {
    merge();
    CTvx_Sound* merged = world.getsounds()->FindByName("bell0");
    ASSERT_NE(merged, nullptr);
    // The name changes to "bell0" but the path does not: the new sound uses the same file on disk.
    EXPECT_STREQ(merged->GetFilename(), "/tmp/tvx-none/bell.wav");
    // The path must be on exactly one of the two lists. Left with the temporary world, the file
    // could be removed while the world's sound still names it.
    EXPECT_TRUE(listed_file(world, "/tmp/tvx-none/bell.wav"));
    EXPECT_FALSE(listed_file(temporary, "/tmp/tvx-none/bell.wav"));
}

TEST_F(SubWorldStages, SpriteBanksMoveWithFreeNamesAndHandles) {
    merge();
    // Banks are moved, not copied as textures are, so the temporary world must end up with none.
    EXPECT_EQ(temporary.getsprites()->GetFirst(), nullptr);
    EXPECT_EQ(world.getsprites()->getnumelements(), 2);
    EXPECT_EQ(std::string(subbank->GetName()), std::string(mainbank->GetName()) + "0");
    EXPECT_NE(subbank->GetHandle(), mainbank->GetHandle());
    // Looking up the new handle must give the very object created in SetUp, which shows that the
    // bank moved and is registered under the handle it now reports.
    EXPECT_EQ(world.getsprites()->Get(subbank->GetHandle()), subbank);
}

TEST_F(SubWorldStages, TooltipsAreClonedOntoTheMergedNodes) {
    merge();
    CTvx_ToolTip* tip = world.gettooltips()->Get("Tip0");
    ASSERT_NE(tip, nullptr);
    ASSERT_NE(tip->GetFirstTarget(), nullptr);
    // The target was bound by name in the temporary world. The clone has to point at the node
    // found in the world's own graph.
    EXPECT_EQ(tip->GetFirstTarget()->getnode(), world.getrootnode()->findbyname("rig"));
    EXPECT_EQ(tip->GetFirstTarget()->getnext(), nullptr);
}

TEST_F(SubWorldStages, DefinitionsMoveUnderFreeNamesWithoutInstances) {
    merge();
    CTvx_SubWorld* inner = world.getsubworlds()->Get("Inner0");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetFirstInstance(), nullptr);
    // The definition was taken over, so the temporary world must no longer list it.
    EXPECT_EQ(temporary.getsubworlds()->GetFirst(), nullptr);
}

TEST_F(SubWorldStages, ExpressionActionsFollowTheirMovedEntry) {
    int32_t error = 0;
    // The entry is kept in the temporary world's list, and the action below merely refers to it;
    // the two travel in different stages of the merge.
    SWexpressionnode* entry = temporary.getexpressions()->add(temporary.makeexpression("1+1", &error));
    ASSERT_NE(entry, nullptr);
    SWevent* e = temporary.events().addevent(false, tvx::interact::kEventManual);
    e->setname("Compute");
    SWactionnode* run = e->addaction(temporary.getactions()->findaction(35));
    ASSERT_NE(run, nullptr);
    // The parameter holds the entry's address, so it stays right only if the merge moves the entry
    // or rewrites the pointer.
    run->addparameter(entry, tvx::interact::kParamBorrowed, false);
    merge();
    // SetUp gives the world no expressions, so its first entry can come from nowhere but the
    // merge.
    SWexpressionnode* moved = world.getexpressions()->getfirstentry();
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(temporary.getexpressions()->getfirstentry(), nullptr);
    EXPECT_EQ(run->getfirstparameter()->getcontent(tvx::interact::kParamBorrowed), moved);
    EXPECT_EQ(run->kind, world.getactions()->findaction(35));
    // The event is the same object as before, which is why e and run can still be used after the
    // merge.
    EXPECT_EQ(world.getevent("Compute"), e);
}

TEST_F(SubWorldStages, TheDriverEndsWithTheProgressOffAndTheDefaultCreator) {
    merge();
    EXPECT_FLOAT_EQ(world.getobj()->GetCustomProgress(), 0.0f);
    // The temporary world was filled in code and names no creator, so the definition's header
    // shows the default text.
    EXPECT_STREQ(shop->GetHeader()->GetCreatorInfo(), "Tarvex Exporter for 3D Studio MAX v3.0");
    EXPECT_EQ(world.depth(), 0);
}

TEST_F(SubWorldStages, UnloadingTakesEveryResourceBackOut) {
    merge();
    // Makes the merged bank the current cursor, so that the unload has to let go of it before the
    // bank disappears.
    world.handspritecursor(subbank);
    world.getsubworlds()->Unload(shop, nullptr, true, false);
    EXPECT_EQ(world.gettexture("wood0"), nullptr);
    EXPECT_EQ(world.getmaterial("paint0"), nullptr);
    EXPECT_EQ(world.getsounds()->FindByName("bell0"), nullptr);
    EXPECT_EQ(world.gettooltips()->Get("Tip0"), nullptr);
    EXPECT_EQ(world.getsubworlds()->Get("Inner0"), nullptr);
    // The bank that remains is the one the world had before the merge.
    EXPECT_EQ(world.getsprites()->getnumelements(), 1);
    EXPECT_EQ(world.getspritecursor(), nullptr) << "the host was handed the plain cursor first";
    // Guards the calls to back() below, which must not be made on an empty list.
    ASSERT_FALSE(world.calls().empty());
    EXPECT_EQ(world.calls().back().op, "SetSpriteCursor");
    // Null stands for the plain cursor: the host has to be told to drop the bank, since clearing
    // the world's own pointer would not reach it.
    EXPECT_EQ(world.calls().back().objects.at(0), nullptr);
    // The world's own resources differ from the merged ones by the suffix alone, so an unload that
    // went by the old names would take these instead.
    EXPECT_NE(world.gettexture("wood"), nullptr);
    EXPECT_NE(world.getmaterial("paint"), nullptr);
}

}  // namespace
