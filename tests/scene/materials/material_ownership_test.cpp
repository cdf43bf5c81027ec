// The material manager giving objects materials of their own: clones of shared materials with
// their names, ids and textures, the family rules, taking over materials nothing uses (and only
// those), the bound-box mesh, the check list, enumerations, and meshes and materials deleted while
// registered (as sub-world unloading does).
#include "scene/materials/Material.h"
#include "scene/materials/MaterialManager.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "scene/textures/Texture.h"
#include "support/scene/MaterialMeshes.h"
#include "support/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A world root with named materials and meshes of one triangle per given material, linked into
// its node tree (under a parent mesh when given).
struct World {
    // The root must stay declared before the manager, whose initializer takes its address. Members
    // are destroyed in reverse, so the manager also goes while the root still exists.
    CTvx_Object root;
    CTvx_MaterialManager manager{&root};

    // Makes a material and enters it twice: in the material group, which material_count walks, and
    // in the index for lookups by id. A null name leaves it nameless. Nothing here deletes the
    // pointer; a test that deletes one itself calls Disconnect first.
    CTvx_Material* material(const char* name, uint32_t id, uint32_t method = 4) {
        auto* m = new CTvx_Material;
        m->SetMaterialID(id);
        m->SetRenderMethod(method);
        if (name) m->SetName(name);
        root.AddMaterial(m);
        root.AddMaterialIndex(m);
        return m;
    }
    CTvx_MovableMesh* mesh(std::initializer_list<CTvx_Material*> materials, const char* name = nullptr,
                           CTvx_Container* parent = nullptr) {
        // release() takes the mesh from its smart pointer, so it lives on in the node tree and the
        // caller gets a plain pointer to it.
        CTvx_MovableMesh* m = tvxtest::mesh_with(materials, name).release();
        if (parent)
            parent->AddChild(m);
        else
            root.AddNode(m);
        return m;
    }
    // Walks the sibling chain of the material group, so it counts what is linked into the tree,
    // whether or not the manager has a node for it.
    int32_t material_count() const {
        int32_t n = 0;
        for (CTvx_Container* c = root.GetMaterial(); c; c = c->GetNext()) ++n;
        return n;
    }
};

// The triangles' materials as a sorted list (triangles are kept in the order of their
// materials' addresses).
std::vector<CTvx_Material*> materials_of(const CTvx_Mesh* m) {
    std::vector<CTvx_Material*> out;
    for (int32_t i = 0; i < m->GetNumTriangles(); ++i) out.push_back(m->GetTriangleMaterial(m->GetTriangles()[i]));
    std::sort(out.begin(), out.end());
    return out;
}

// Expected lists with two different materials must pass through this, because heap addresses
// decide the order and a list written by hand could differ from materials_of by order alone.
std::vector<CTvx_Material*> sorted(std::vector<CTvx_Material*> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// Keeps the order in which users registered, so expected lists must follow it too. A material
// without a node and a node without users both give an empty list; tests that care about the
// difference also ask GetMatNode.
std::vector<CTvx_Mesh*> users_of(const CTvx_MaterialManager& manager, CTvx_Material* m) {
    std::vector<CTvx_Mesh*> out;
    if (const SWmatman_node* n = manager.GetMatNode(m))
        for (const SWmatman_usernode* u = n->GetFirstUser(); u; u = u->GetNext()) out.push_back(u->mesh);
    return out;
}

TEST(MaterialOwnership, SharedMaterialIsClonedForOneMeshWithANewIdAndName) {
    World w;
    CTvx_Material* steel = w.material("Steel", 3);
    w.material("SteelA", 7);  // the first candidate name is taken
    // Two triangles of one mesh count as one user. It is the second mesh that makes steel shared
    // and forces a clone.
    CTvx_MovableMesh* a = w.mesh({steel, steel});
    CTvx_MovableMesh* b = w.mesh({steel});
    w.manager.Build();
    // Read after Build, so the later comparison measures the replacement alone. Two triangles
    // change material, yet the count may rise by just one.
    const int32_t touched = a->GetTouchCount();
    CTvx_Material* c = w.manager.MakeMaterialUniqueInObject(steel, a, false);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c, steel);
    EXPECT_STREQ(c->GetName(), "SteelAA");
    EXPECT_EQ(c->GetMaterialID(), 8u);  // one above the largest id
    EXPECT_EQ(c->GetParent(), steel->GetParent()) << "the clone joins the material group";
    EXPECT_EQ(materials_of(a), (std::vector<CTvx_Material*>{c, c}));
    EXPECT_EQ(materials_of(b), (std::vector<CTvx_Material*>{steel}));
    // The user entry must move along with the triangles: steel keeps b, and the clone gets a.
    EXPECT_EQ(users_of(w.manager, steel), (std::vector<CTvx_Mesh*>{b}));
    EXPECT_EQ(users_of(w.manager, c), (std::vector<CTvx_Mesh*>{a}));
    EXPECT_EQ(a->GetTouchCount(), touched + 1) << "once for the whole replacement";
    // Now the mesh's own: asked again, the manager answers it unchanged.
    const int32_t materials = w.material_count();
    EXPECT_EQ(w.manager.MakeMaterialUniqueInObject(c, a, false), c);
    EXPECT_EQ(w.material_count(), materials);
}

TEST(MaterialOwnership, CloneCopiesTheValuesAndClampsTheMethod) {
    World w;
    CTvx_Material* m = w.material("Paint", 1, 3);
    m->SetAmbient(0.25f, CTvx_Color(0.1f, 0.2f, 0.3f));
    m->SetDiffuse(0.5f, CTvx_Color(0.4f, 0.5f, 0.6f));
    m->SetSpecular(0.75f, CTvx_Color(0.7f, 0.8f, 0.9f));
    m->SetFlags(0x1234u);
    m->SetSmoothness(9.0f);
    m->SetTransparency(0.5f);
    m->SetTexOpacity(0.3f);
    m->SetReflection(0.2f);
    m->SetSelfIllum(0.1f);
    m->SetRefraction(1.5f);
    m->SetSmoothAngle(0.7f);
    CTvx_MovableMesh* a = w.mesh({m});
    // The second mesh makes m shared. With a as its one user the manager would answer m itself,
    // and the checks below would compare the material with itself.
    w.mesh({m});
    w.manager.Build();
    CTvx_Material* c = w.manager.MakeMaterialUniqueInObject(m, a, false);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetkAmbient(), 0.25f);
    EXPECT_EQ(c->GetDiffuse().g, 0.5f);
    EXPECT_EQ(c->GetkSpecular(), 0.75f);
    EXPECT_EQ(c->GetFlags(), 0x1234u);
    // Method 3 must come through unchanged here, while in the texture test below a bump map turns
    // the same 3 into 5.
    EXPECT_EQ(c->GetRenderMethod(), 3u);
    EXPECT_EQ(c->GetSmoothness(), 9.0f);
    EXPECT_EQ(c->GetTransparency(), 0.5f);
    EXPECT_EQ(c->GetTexOpacity(), 0.3f);
    EXPECT_EQ(c->GetReflection(), 0.2f);
    EXPECT_EQ(c->GetSelfIllum(), 0.1f);
    EXPECT_EQ(c->GetRefraction(), 1.5f);
    EXPECT_EQ(c->GetSmoothAngle(), 0.7f);
    // The clone is handed over uninitialized, as m was; the texture test below calls Initialize on
    // its clone before reading textures.
    EXPECT_FALSE(c->IsInitialized());
}

TEST(MaterialOwnership, NamelessMaterialsAreClonedAsNoName) {
    World w;
    CTvx_Material* bare = w.material(nullptr, 0);
    CTvx_MovableMesh* a = w.mesh({bare});
    w.mesh({bare});
    w.manager.Build();
    CTvx_Material* first = w.manager.MakeMaterialUniqueInObject(bare, a, false);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "NoName");
    // After the first clone, bare has one user left. These two meshes make it shared again, and
    // the second Build registers them. The name NoName is now taken, so the next clone gets an A
    // appended.
    CTvx_MovableMesh* b2 = w.mesh({bare});
    w.mesh({bare});
    w.manager.Build();
    CTvx_Material* second = w.manager.MakeMaterialUniqueInObject(bare, b2, false);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->GetName(), "NoNameA");
}

TEST(MaterialOwnership, TheIgnoredIdNeverRaisesACloneId) {
    World w;
    CTvx_Material* m = w.material("M", 4);
    // This is the largest id in the world, yet the clone must get 4 + 1 = 5, so the search for the
    // largest id has to leave this one out.
    w.material("Odd", 197203);
    CTvx_MovableMesh* a = w.mesh({m});
    w.mesh({m});
    w.manager.Build();
    EXPECT_EQ(w.manager.MakeMaterialUniqueInObject(m, a, false)->GetMaterialID(), 5u);
}

TEST(MaterialOwnership, FamilyKeepsMaterialsOfTheMeshAndItsChildrenAndClonesSharedOnes) {
    World w;
    CTvx_Material* own = w.material("Own", 1);
    CTvx_Material* shared = w.material("Shared", 2);
    CTvx_MovableMesh* parent = w.mesh({own, shared}, "parent");
    // Linked under parent, this mesh belongs to parent's family. Material own is then used inside
    // the family alone and can stay, while shared also has a user outside it and must be cloned.
    CTvx_MovableMesh* child = w.mesh({own, shared}, "child", parent);
    CTvx_MovableMesh* other = w.mesh({shared}, "other");
    w.manager.Build();
    EXPECT_TRUE(w.manager.IsUniqueUserFamily(parent, own));
    // The same material has two users, parent and child, so it fails the test for a single mesh
    // although it passes the one for the family.
    EXPECT_FALSE(w.manager.IsUniqueUser(parent, own));
    EXPECT_EQ(w.manager.MakeMaterialUniqueInObject(own, parent, true), own);
    // One call replaces shared in the whole family, and parent and child must get the same clone,
    // not one each.
    CTvx_Material* c = w.manager.MakeMaterialUniqueInObject(shared, parent, true);
    ASSERT_NE(c, shared);
    EXPECT_EQ(materials_of(parent), sorted({own, c}));
    EXPECT_EQ(materials_of(child), sorted({own, c}));
    EXPECT_EQ(materials_of(other), (std::vector<CTvx_Material*>{shared}));
    EXPECT_EQ(users_of(w.manager, shared), (std::vector<CTvx_Mesh*>{other}));
    EXPECT_EQ(users_of(w.manager, c), (std::vector<CTvx_Mesh*>{parent, child}));
    // The enumerations: the mesh alone, and with its family.
    CTvx_Material** list = nullptr;
    int32_t count = -1;
    w.manager.EnumerateMaterials(child, true, &list, &count);
    ASSERT_EQ(count, 2);
    // The order is that of the manager, where own was registered before the clone existed, so it
    // needs no sorting by address here.
    EXPECT_EQ(list[0], own);
    EXPECT_EQ(list[1], c);
    // The array belongs to the caller and must be released with delete[] before the next call
    // overwrites the pointer.
    delete[] list;
    w.manager.EnumerateMaterials(other, false, &list, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0], shared);
    delete[] list;
    EXPECT_EQ(w.manager.GetMaterialCount(parent), 2);
    EXPECT_EQ(w.manager.GetMaterial(parent, 1), c);
    // Indexes start at 0, so with two materials 2 is the first one past the end and must give
    // null.
    EXPECT_EQ(w.manager.GetMaterial(parent, 2), nullptr);
}

TEST(MaterialOwnership, UniformMakesEveryTriangleOneMaterialOfTheMeshsOwn) {
    World w;
    CTvx_Material* a = w.material("A", 1);
    CTvx_Material* b = w.material("B", 2);
    CTvx_MovableMesh* mesh = w.mesh({a, b});
    CTvx_MovableMesh* other = w.mesh({a});
    // Triangles lie in the order of their materials' addresses, which can differ from run to run.
    // Registering a by hand first fixes the manager order; otherwise b might come first and the
    // clone would not be named after a.
    w.manager.AddMaterial(a, mesh);  // a first in manager order
    w.manager.Build();
    CTvx_Material* m = w.manager.MakeMaterialUniqueAndUniformInObject(mesh, false);
    // Its first material (manager order) is shared: a clone of it for every triangle.
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->GetName(), "AA");
    EXPECT_EQ(materials_of(mesh), (std::vector<CTvx_Material*>{m, m}));
    EXPECT_EQ(users_of(w.manager, a), (std::vector<CTvx_Mesh*>{other}));
    EXPECT_TRUE(users_of(w.manager, b).empty()) << "the check list dropped the stale user";
    // The node of b stays in the register without users, and that is what makes b the unused
    // material a later clone may take over.
    EXPECT_EQ(w.manager.GetUnusedMaterial(), w.manager.GetMatNode(b));
}

TEST(MaterialOwnership, AMaterialNothingUsesIsTakenOverByTheNextClone) {
    World w;
    CTvx_Material* spare = w.material("Spare", 6);
    CTvx_Material* shared = w.material("Shared", 2);
    CTvx_MovableMesh* a = w.mesh({shared});
    w.mesh({shared});
    w.manager.Build();
    // Build finds materials through meshes, and no mesh has this one. It needs a node without
    // users to be a candidate for taking over.
    w.manager.AddMaterial(spare, nullptr);
    const int32_t materials = w.material_count();
    CTvx_Material* c = w.manager.MakeMaterialUniqueInObject(shared, a, false);
    ASSERT_NE(c, nullptr);
    // Both id and name come from the spare. A fresh clone of shared would have had id 6 + 1 = 7
    // and the name SharedA.
    EXPECT_EQ(c->GetMaterialID(), 6u);
    EXPECT_STREQ(c->GetName(), "Spare");
    EXPECT_EQ(w.material_count(), materials) << "the spare left the group, the clone joined it";
    EXPECT_EQ(w.root.GetMaterial(6), c) << "lookups by id find the clone";
    EXPECT_EQ(w.manager.GetUnusedMaterial(), nullptr);
}

TEST(MaterialOwnership, AMaterialOnlyUnregisteredMeshesUseIsNotTakenOver) {
    World w;
    CTvx_Material* boxed = w.material("Boxed", 6);
    CTvx_Material* shared = w.material("Shared", 2);
    CTvx_MovableMesh* box = w.mesh({boxed}, "27Bound03Box72");
    CTvx_MovableMesh* a = w.mesh({shared});
    w.mesh({shared});
    w.manager.Build();
    // Build skips the box mesh, so this node has no user and boxed looks unused in the register,
    // although a triangle still holds it. Taking it over would pull the material from under the
    // box.
    w.manager.AddMaterial(boxed, nullptr);
    const int32_t box_touched = box->GetTouchCount();
    CTvx_Material* c = w.manager.MakeMaterialUniqueInObject(shared, a, false);
    // A fresh id, 6 + 1 = 7, shows that a new clone was made; id 6 would mean boxed had been taken
    // over.
    EXPECT_EQ(c->GetMaterialID(), 7u);
    EXPECT_EQ(materials_of(box), (std::vector<CTvx_Material*>{boxed}));
    EXPECT_EQ(w.root.GetMaterial(6), boxed);
    // Nothing ever changes the bound-box mesh.
    w.manager.RecursiveChangeObjectMaterials(w.root.GetNode(), c);
    w.manager.ChangeObjectMaterial(box, boxed, c);
    w.manager.RecursiveMakeMaterialsUniqueAndUniformInObject(w.root.GetNode(), nullptr);
    EXPECT_EQ(materials_of(box), (std::vector<CTvx_Material*>{boxed}));
    EXPECT_EQ(box->GetTouchCount(), box_touched);
    EXPECT_EQ(w.manager.GetMatNode(boxed)->GetFirstUser(), nullptr);
}

// A texture of the world with a few distinct texels.
CTvx_Texture* texture(const char* name, uint32_t seed) {
    auto* texels = new uint32_t[4];
    for (uint32_t i = 0; i < 4; ++i) texels[i] = seed + i;
    auto* t = new CTvx_Texture(2, 2, texels);
    t->SetName(name);
    return t;
}

TEST(MaterialOwnership, CloneCopiesItsColourTextureAndReusesReflectionAndBumpMaps) {
    World w;
    CTvx_Texture* wood = texture("wood", 10);
    CTvx_Texture* sky = texture("sky", 20);
    CTvx_Texture* dents = texture("dents", 30);
    for (CTvx_Texture* t : {wood, sky, dents}) w.root.AddTexture(t);
    CTvx_Material* m = w.material("Floor", 1, 3);
    m->SetTextureName("wood");
    m->SetReflectionName("sky");
    m->SetBumpName("dents");
    m->SetBump(0.5f);
    m->MessageHandler(tvx::kMsgLoaded, 0, nullptr, m);  // as after its record: it finds its textures
    m->Initialize();
    // These checks stop the test if the source did not find its textures, since the clone would
    // then have nothing to copy or reuse.
    ASSERT_EQ(m->GetTexture(), wood);
    ASSERT_EQ(m->GetRefTexture(), sky);
    ASSERT_EQ(m->GetBumpTexture(), dents);
    CTvx_MovableMesh* a = w.mesh({m});
    w.mesh({m});
    w.manager.Build();
    CTvx_Material* c = w.manager.MakeMaterialUniqueInObject(m, a, false);
    ASSERT_NE(c, nullptr);
    // The colour texture is copied under a name no material's texture has; the maps are the same.
    EXPECT_STREQ(c->GetTextureName(), "woodA");
    EXPECT_STREQ(c->GetReflectionName(), "sky");
    EXPECT_STREQ(c->GetBumpName(), "dents");
    EXPECT_EQ(c->GetRenderMethod(), 5u) << "a bump map makes the clone highlighted";
    // The clone has its textures at once.
    c->Initialize();
    CTvx_Texture* copy = c->GetTexture();
    ASSERT_NE(copy, nullptr);
    // The copy must be another texture with equal texels, linked beside the original, so that a
    // change to one leaves the other as it was.
    ASSERT_NE(copy, wood);
    EXPECT_STREQ(copy->GetName(), "woodA");
    EXPECT_EQ(copy->GetParent(), wood->GetParent());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(copy->Get32Bit()[i], wood->Get32Bit()[i]);
    EXPECT_EQ(c->GetRefTexture(), sky);
    EXPECT_EQ(c->GetBumpTexture(), dents);
}

TEST(MaterialOwnership, TexturesCompareByNameSizeAndTexels) {
    struct Case {
        const char* label;
        CTvx_Texture* other;
        bool equal;
    };
    // The smart pointers own the textures; the case table below borrows plain pointers, so it must
    // not outlive them.
    std::unique_ptr<CTvx_Texture> base(texture("t", 5));
    std::unique_ptr<CTvx_Texture> same(texture("t", 5));
    std::unique_ptr<CTvx_Texture> renamed(texture("u", 5));
    std::unique_ptr<CTvx_Texture> retinted(texture("t", 6));
    std::unique_ptr<CTvx_Texture> nameless(texture("t", 5));
    // The same texels 5 to 8 under the same name as base, but 4 by 1 instead of 2 by 2, so the
    // size alone must make them unequal.
    auto* wide_texels = new uint32_t[4]{5, 6, 7, 8};
    std::unique_ptr<CTvx_Texture> wide(new CTvx_Texture(4, 1, wide_texels));
    wide->SetName("t");
    // Size and texels match base, and the name is left unset, so the missing name alone decides
    // the result.
    std::unique_ptr<CTvx_Texture> unnamed(new CTvx_Texture(2, 2, new uint32_t[4]{5, 6, 7, 8}));
    const Case cases[] = {{"Same", same.get(), true},        {"Itself", base.get(), true},
                          {"OtherName", renamed.get(), false}, {"OtherTexels", retinted.get(), false},
                          {"OtherSize", wide.get(), false},    {"NoName", unnamed.get(), false}};
    for (const Case& c : cases) EXPECT_EQ(CTvx_MaterialManager::CompareTextures(base.get(), c.other), c.equal) << c.label;
    EXPECT_FALSE(CTvx_MaterialManager::CompareTextures(unnamed.get(), unnamed.get())) << "a missing name matches nothing";
}

TEST(MaterialOwnership, SetMaterialNotesTheLeftPairAndCheckFixDropsOnlyEndedUses) {
    World w;
    CTvx_Material* a = w.material("A", 1);
    CTvx_Material* b = w.material("B", 2);
    CTvx_MovableMesh* mesh = w.mesh({a, a});
    w.manager.Build();
    CTvx_Triangle* t = mesh->GetTriangles();
    // A null mesh, triangle or material must each make the call do nothing; the triangle is
    // checked to still have a afterwards.
    w.manager.SetMaterial(nullptr, &t[0], b);
    w.manager.SetMaterial(mesh, nullptr, b);
    w.manager.SetMaterial(mesh, &t[0], nullptr);
    EXPECT_EQ(mesh->GetTriangleMaterial(t[0]), a);
    w.manager.SetMaterial(mesh, &t[0], b);
    EXPECT_EQ(mesh->GetTriangleMaterial(t[0]), b);
    // Triangle 0 has left a, but triangle 1 still has it. The check must look at the mesh's
    // remaining triangles before it drops a user, or a would lose one it still has.
    w.manager.CheckFix();
    EXPECT_EQ(users_of(w.manager, a), (std::vector<CTvx_Mesh*>{mesh})) << "the second triangle still has it";
    EXPECT_EQ(users_of(w.manager, b), (std::vector<CTvx_Mesh*>{mesh}));
    // This moves the last triangle off a, so now the same check must drop the mesh from a's users.
    w.manager.SetMaterial(mesh, &t[1], b);
    w.manager.CheckFix();
    EXPECT_TRUE(users_of(w.manager, a).empty());
    EXPECT_NE(w.manager.GetMatNode(a), nullptr) << "nodes stay";
}

// Keeps the materials in the order of the calls, so a test can check both how many were reported
// and which came first.
class CountingCallback : public CTvx_MaterialCallback {
public:
    void OnMaterial(CTvx_Material* m) override { seen.push_back(m); }
    std::vector<CTvx_Material*> seen;
};

TEST(MaterialOwnership, MakingAllMaterialsOwnTellsTheCallbackOfEach) {
    World w;
    CTvx_Material* own = w.material("Own", 1);
    CTvx_Material* shared = w.material("Shared", 2);
    CTvx_MovableMesh* mesh = w.mesh({own, shared});
    w.mesh({shared});
    // Fixes the order of the reports whatever the addresses of the materials are: own first, then
    // the clone of shared.
    w.manager.AddMaterial(own, mesh);  // own first in manager order
    w.manager.Build();
    CountingCallback cb;
    w.manager.MakeMaterialsUniqueAndUniformInObject(mesh, &cb, true);
    ASSERT_EQ(cb.seen.size(), 2u);
    // A material that is already the mesh's own is reported too, as itself; for a shared one the
    // callback gets the clone, not the original.
    EXPECT_EQ(cb.seen[0], own);
    EXPECT_NE(cb.seen[1], shared);
    // Despite the word uniform in the method's name, the two triangles end with two different
    // materials.
    EXPECT_EQ(materials_of(mesh), sorted({own, cb.seen[1]}));
}

TEST(MaterialOwnership, DeletedMeshesAndMaterialsLeaveTheRegister) {
    World w;
    CTvx_Material* keep = w.material("Keep", 1);
    CTvx_Material* doomed = w.material("Doomed", 2);
    CTvx_MovableMesh* stays = w.mesh({keep, doomed});
    CTvx_MovableMesh* leaves = w.mesh({keep});
    w.manager.Build();
    CTvx_Triangle* t = stays->GetTriangles();
    // The triangle moves from keep to doomed, which notes the mesh for the next check. The mesh is
    // then deleted before that check runs.
    w.manager.SetMaterial(leaves, leaves->GetTriangles(), doomed);  // a pair on the check list
    // As sub-world unloading does: unlink and delete a mesh and a material while registered.
    leaves->Disconnect();
    delete leaves;
    // Moves the remaining triangles off doomed directly on the mesh, without the manager, so that
    // no triangle points at the material once it is deleted.
    for (int32_t i = 0; i < stays->GetNumTriangles(); ++i)
        if (stays->GetTriangleMaterial(t[i]) == doomed) stays->SetTriangleMaterial(t[i], keep);
    doomed->Disconnect();
    delete doomed;
    // The deleted mesh must be gone from keep's users although no check has run since its triangle
    // left keep.
    EXPECT_EQ(users_of(w.manager, keep), (std::vector<CTvx_Mesh*>{stays}));
    EXPECT_EQ(w.manager.getnumelements(), 1);
    EXPECT_EQ(w.root.GetMaterial(2), nullptr) << "the id table forgets a material that left the tree";
    // The noted pair must have gone with its mesh, or this call would work on a deleted one.
    w.manager.CheckFix();
    EXPECT_EQ(w.manager.GetMaterialCount(stays), 1);
    CTvx_Material** list = nullptr;
    int32_t count = 0;
    w.manager.EnumerateMaterials(stays, true, &list, &count);
    EXPECT_EQ(count, 1);
    delete[] list;
}

TEST(MaterialOwnership, DuplicateMaterialsGivesTheSubtreeClonesOfEverything) {
    World w;
    CTvx_Material* a = w.material("A", 1);
    CTvx_Material* b = w.material("B", 2);
    CTvx_MovableMesh* mesh = w.mesh({a, b});
    w.manager.Build();
    // Each material has a single user here, and MakeMaterialUniqueInObject would leave them alone.
    // This call must clone them all the same, for every mesh under the given node.
    w.manager.DuplicateMaterials(w.root.GetNode());
    std::vector<std::string> names;
    // The list comes in address order, so the names are collected and sorted before they are
    // compared.
    for (CTvx_Material* m : materials_of(mesh)) {
        EXPECT_TRUE(m != a && m != b);
        names.push_back(m->GetName());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"AA", "BA"}));
    // The originals' nodes must be gone, whereas CheckFix leaves a node without users in place.
    // The test uses a and b after the call just as addresses and never reads through them itself.
    EXPECT_EQ(w.manager.GetMatNode(a), nullptr);
    EXPECT_EQ(w.manager.GetMatNode(b), nullptr);
}

}  // namespace
