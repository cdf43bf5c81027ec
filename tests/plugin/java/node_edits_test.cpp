// The node natives' work on a loaded world: tree edits and their cycles, transforms in both
// spaces worked out by hand, and mesh materials. No Java takes part.
#include "plugin/java/NodeEdits.h"

#include "scene/materials/Material.h"
#include "scene/materials/MaterialManager.h"
#include "scene/mesh/Mesh.h"
#include "scene/nodes/Node.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/Object.h"
#include "scene/textures/Texture.h"
#include "support/fileformat/MathExpect.h"
#include "support/nodes/NodeWorlds.h"
#include "support/world/SubWorldFiles.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using namespace tvx::plugin;
using tvxtest::Mat16;
using tvxtest::matrix_near;
using tvxtest::NodeWorld;
using tvxtest::vector_near;

namespace {

constexpr float kTol = 1e-5f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

CTvx_Matrix matrix(const Mat16& e) {
    CTvx_Matrix m;
    for (int i = 0; i < 16; ++i) m(i / 4, i % 4) = e[size_t(i)];
    return m;
}

// The turn of "parent" (x to y, y to -x) and its inverse, with a translation.
Mat16 turned(float x, float y, float z) { return {0, -1, 0, x, 1, 0, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }
Mat16 unturned(float x, float y, float z) { return {0, 1, 0, x, -1, 0, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }
Mat16 moved(float x, float y, float z) { return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1}; }

class NodeEdits : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_EQ(tvxtest::load_world_file(world, tvxtest::node_world()), 0);
        // The materials take their textures as the first drawn frame would have them do.
        world.getobj()->Init();
        frame();
        parent = movable("parent");
        child = movable("child");
        grandchild = movable("grandchild");
        plain = movable("plain");
        duo = mesh("duo");
        solo = mesh("solo");
        manager = world.getmaterialmanager();
        ASSERT_TRUE(parent && child && grandchild && plain && duo && solo && manager);
    }

    // The node transforms follow the local ones, as after a world step.
    void frame() { world.PlayNodeFrame(world.getrootnode(), true); }

    SWmovable* movable(const char* name) { return tvx::nodes::as_movable(world.getrootnode()->findbyname(name)); }
    SWmeshnode* mesh(const char* name) {
        SWnode* n = world.getrootnode()->findbyname(name);
        return n && (n->gettype() & tvx::nodes::kNodeMesh) ? static_cast<SWmeshnode*>(n) : nullptr;
    }

    SWworld world;
    SWmovable* parent = nullptr;
    SWmovable* child = nullptr;
    SWmovable* grandchild = nullptr;
    SWmovable* plain = nullptr;
    SWmeshnode* duo = nullptr;
    SWmeshnode* solo = nullptr;
    CTvx_MaterialManager* manager = nullptr;
};

// ---- reading transforms ----

TEST_F(NodeEdits, TransformsReadInBothSpacesAndTheIdentityForOtherSpaces) {
    struct Case {
        const char* what;
        SWmovable* NodeEdits::*node;
        int16_t space;
        Mat16 expected;
    };
    const Case cases[] = {
        {"parent in world space", &NodeEdits::parent, 1, turned(1, 2, 0)},
        {"child in world space: the turn, at (1, 2, 0) + turn(3, 0, 0)", &NodeEdits::child, 1, turned(1, 5, 0)},
        {"child in local space", &NodeEdits::child, 0, moved(3, 0, 0)},
        {"grandchild in world space", &NodeEdits::grandchild, 1, turned(0, 5, 0)},
        {"grandchild in space 2", &NodeEdits::grandchild, 2, moved(0, 0, 0)},
        {"child in space -1", &NodeEdits::child, -1, moved(0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(matrix_near(NodeTransform(*(this->*c.node), c.space), c.expected, kTol)) << c.what;
}

TEST_F(NodeEdits, PositionsReadInBothSpacesAndNothingForOtherSpaces) {
    EXPECT_TRUE(vector_near(*NodePosition(*child, 1), CTvx_Vector(1, 5, 0), kTol));
    EXPECT_TRUE(vector_near(*NodePosition(*child, 0), CTvx_Vector(3, 0, 0), kTol));
    EXPECT_TRUE(vector_near(*NodePosition(*grandchild, 1), CTvx_Vector(0, 5, 0), kTol));
    EXPECT_FALSE(NodePosition(*child, 2).has_value());
    EXPECT_FALSE(NodePosition(*child, -32768).has_value());
}

TEST_F(NodeEdits, NodeToWorldAndWorldToNodeConvertBetweenTheSpaces) {
    // One step along the child's x is one step along world y from the child's place.
    EXPECT_TRUE(matrix_near(NodeToWorld(*child, matrix(moved(1, 0, 0))), turned(1, 6, 0), kTol));
    // The child's own global transform is the identity in its space.
    EXPECT_TRUE(matrix_near(WorldToNode(*child, matrix(turned(1, 5, 0))), moved(0, 0, 0), kTol));
    // The world point (1, 6, 0) is one step along the child's x; the world's axes are turned back.
    EXPECT_TRUE(matrix_near(WorldToNode(*child, matrix(moved(1, 6, 0))), unturned(1, 0, 0), kTol));
    // Under the root only the node's own transform is undone.
    EXPECT_TRUE(matrix_near(WorldToNode(*plain, matrix(moved(1, 2, 3))), moved(1, 2, -1), kTol));
}

// ---- setting transforms ----

TEST_F(NodeEdits, SetPositionPutsTheNodeAtTheGivenPlaceInEitherSpace) {
    // World space under the turned parent: local = turn back of ((1, 1, 1) - (1, 2, 0)).
    const auto local = LocalForPosition(*child, CTvx_Vector(1, 1, 1), 1);
    ASSERT_TRUE(local);
    EXPECT_TRUE(matrix_near(*local, moved(-1, 0, 1), kTol));
    child->settransform(*local);
    frame();
    EXPECT_TRUE(vector_near(*NodePosition(*child, 1), CTvx_Vector(1, 1, 1), kTol));

    // Local space: only the translation changes.
    EXPECT_TRUE(matrix_near(*LocalForPosition(*grandchild, CTvx_Vector(7, 8, 9), 0), moved(7, 8, 9), kTol));
    // World space without a movable parent is local space.
    EXPECT_TRUE(matrix_near(*LocalForPosition(*parent, CTvx_Vector(4, 4, 4), 1), turned(4, 4, 4), kTol));
}

TEST_F(NodeEdits, SetPositionInWorldSpaceStartsFromTheLastFramesWorldTransform) {
    // The parent has turned back since the last frame; the world transform of that frame counts.
    parent->setglobalxform(matrix(moved(1, 2, 0)));
    const auto local = LocalForPosition(*child, CTvx_Vector(1, 1, 1), 1);
    ASSERT_TRUE(local);
    // inverse(T(1, 2, 0)) x [turn | (1, 1, 1)]
    EXPECT_TRUE(matrix_near(*local, turned(0, -1, 1), kTol));
}

TEST_F(NodeEdits, SetOrientationKeepsThePositionWhateverTheMatrixHolds) {
    Mat16 m = turned(100, 100, 100);
    m[12] = 5, m[13] = 6, m[14] = 7, m[15] = 8;  // a fourth row that is forced back
    // World space: the parent's own turn, taken into its space, is no turn at all.
    EXPECT_TRUE(matrix_near(*LocalForOrientation(*child, matrix(m), 1), moved(3, 0, 0), kTol));
    // Local space: the turn as given, the node's own translation.
    EXPECT_TRUE(matrix_near(*LocalForOrientation(*child, matrix(m), 0), turned(3, 0, 0), kTol));
}

TEST_F(NodeEdits, SetTransformUsesTheMatrixAsItStands) {
    // World space: inverse(parent) x T(1, 5, 0) = [turn back | turn back of (0, 3, 0)].
    EXPECT_TRUE(matrix_near(*LocalForTransform(*child, matrix(moved(1, 5, 0)), 1), unturned(3, 0, 0), kTol));
    Mat16 m = moved(1, 2, 3);
    m[15] = 2;  // kept: the setter takes the fourth row as given
    EXPECT_TRUE(matrix_near(*LocalForTransform(*child, matrix(m), 0), m, kTol));
    EXPECT_TRUE(matrix_near(*LocalForTransform(*child, matrix(m), 7), m, kTol));
}

TEST_F(NodeEdits, NonFiniteValuesNeverBecomeATransform) {
    struct Case {
        const char* what;
        Mat16 m;
    };
    Mat16 nan_corner = moved(0, 0, 0);
    nan_corner[0] = kNaN;
    Mat16 inf_translation = moved(kInf, 0, 0);
    Mat16 ninf = moved(0, 0, 0);
    ninf[10] = -kInf;
    for (const Case& c : {Case{"NaN", nan_corner}, Case{"infinite translation", inf_translation},
                          Case{"minus infinity", ninf}}) {
        for (int16_t space : {int16_t(0), int16_t(1)}) {
            EXPECT_FALSE(LocalForTransform(*child, matrix(c.m), space)) << c.what << " " << space;
            EXPECT_FALSE(LocalForPosition(*child, CTvx_Vector(c.m[0], c.m[3], c.m[10]), space)) << c.what;
        }
    }
    // The fourth row is forced before the check: a NaN there is harmless.
    Mat16 nan_row4 = moved(0, 0, 0);
    nan_row4[12] = kNaN;
    EXPECT_TRUE(LocalForOrientation(*child, matrix(nan_row4), 1));
    Mat16 nan_turn = moved(0, 0, 0);
    nan_turn[5] = kNaN;
    EXPECT_FALSE(LocalForOrientation(*child, matrix(nan_turn), 0));

    // A tiny parent makes finite world values overflow once taken into its space.
    child->settransform(matrix({1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1e-10f, 0, 0, 0, 0, 1}));
    frame();
    EXPECT_FALSE(LocalForTransform(*grandchild, matrix(moved(1e30f, 0, 0)), 1));
    EXPECT_FALSE(LocalForPosition(*grandchild, CTvx_Vector(1e30f, 0, 0), 1));
    EXPECT_TRUE(LocalForTransform(*grandchild, matrix(moved(1e30f, 0, 0)), 0));
}

// ---- the tree ----

TEST_F(NodeEdits, CyclesAreRefusedInEveryForm) {
    struct Case {
        const char* what;
        SWmovable* NodeEdits::*parent_of;
        SWmovable* NodeEdits::*child_of;
        bool cycle;
    };
    const Case cases[] = {
        {"a node under itself", &NodeEdits::child, &NodeEdits::child, true},
        {"a node under its child", &NodeEdits::child, &NodeEdits::parent, true},
        {"a node under its grandchild", &NodeEdits::grandchild, &NodeEdits::parent, true},
        {"a node under its own parent again", &NodeEdits::parent, &NodeEdits::child, false},
        {"a grandchild up to the top", &NodeEdits::parent, &NodeEdits::grandchild, false},
        {"a subtree under another", &NodeEdits::plain, &NodeEdits::child, false},
        {"a top node under a grandchild", &NodeEdits::grandchild, &NodeEdits::plain, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WouldMakeCycle(*(this->*c.parent_of), *(this->*c.child_of)), c.cycle) << c.what;
}

TEST_F(NodeEdits, ARefusedAddChangesNothing) {
    CTvx_Container* engine_parent_before = parent->getmesh()->GetParent();
    EXPECT_FALSE(AddChild(*grandchild, *parent));
    EXPECT_FALSE(AddChild(*child, *child));
    EXPECT_EQ(parent->getparent(), world.getrootnode());
    EXPECT_EQ(child->getparent(), parent);
    EXPECT_EQ(grandchild->getparent(), child);
    EXPECT_EQ(parent->getmesh()->GetParent(), engine_parent_before);
    EXPECT_EQ(grandchild->getmesh()->GetParent(), child->getmesh());
}

TEST_F(NodeEdits, ALoopInTheEngineTreeAloneIsRefusedToo) {
    // The engine node of "plain" hangs below the grandchild's while its twin stays at the top.
    CTvx_Node* engine = plain->getmesh();
    engine->Disconnect();
    grandchild->getmesh()->AddChild(engine);
    EXPECT_TRUE(WouldMakeCycle(*plain, *parent));
    EXPECT_FALSE(AddChild(*plain, *parent));
    EXPECT_EQ(parent->getparent(), world.getrootnode());
}

TEST_F(NodeEdits, AddChildKeepsTheWorldPlacementAndMovesTheEngineNode) {
    ASSERT_TRUE(AddChild(*plain, *child));
    EXPECT_EQ(child->getparent(), plain);
    EXPECT_EQ(grandchild->getparent(), child);
    EXPECT_EQ(child->getmesh()->GetParent(), plain->getmesh());
    // inverse(T(0, 0, 4)) x [turn | (1, 5, 0)]
    EXPECT_TRUE(matrix_near(child->gettransform(), turned(1, 5, -4), kTol));
    frame();
    EXPECT_TRUE(matrix_near(child->getglobalxform(), turned(1, 5, 0), kTol));
    EXPECT_TRUE(matrix_near(grandchild->getglobalxform(), turned(0, 5, 0), kTol));
}

TEST_F(NodeEdits, AddChildToRootKeepsTheWorldPlacement) {
    AddChildToRoot(world, *grandchild);
    EXPECT_EQ(grandchild->getparent(), world.getrootnode());
    EXPECT_EQ(child->getnumchildren(), 0);
    EXPECT_EQ(grandchild->getmesh()->GetParent(), static_cast<CTvx_Container*>(world.getobj()->GetNodeGroup()));
    EXPECT_TRUE(matrix_near(grandchild->gettransform(), turned(0, 5, 0), kTol));
    frame();
    EXPECT_TRUE(matrix_near(grandchild->getglobalxform(), turned(0, 5, 0), kTol));
}

TEST_F(NodeEdits, DisconnectTakesTheNodeAndItsEngineNodeOutOfBothTrees) {
    DisconnectNode(*child);
    EXPECT_EQ(child->getparent(), nullptr);
    EXPECT_EQ(parent->getnumchildren(), 0);
    EXPECT_EQ(child->getmesh()->GetParent(), nullptr);
    EXPECT_EQ(grandchild->getparent(), child);
    EXPECT_EQ(world.getrootnode()->findbyname("child"), nullptr);
    // Added back, it joins the graph again and the world frees it with the rest.
    ASSERT_TRUE(AddChild(*parent, *child));
    EXPECT_EQ(child->getmesh()->GetParent(), parent->getmesh());
    EXPECT_EQ(world.getrootnode()->findbyname("grandchild"), grandchild);
}

TEST_F(NodeEdits, DisconnectOfTheRootOrADetachedNodeDoesNothing) {
    DisconnectNode(*world.getrootnode());
    EXPECT_EQ(world.getrootnode()->findbyname("child"), child);
    DisconnectNode(*child);
    DisconnectNode(*child);
    EXPECT_EQ(child->getparent(), nullptr);
    AddChildToRoot(world, *child);
    EXPECT_EQ(child->getparent(), world.getrootnode());
}

// ---- materials ----

CTvx_Material* material_named(CTvx_MaterialManager& manager, const SWmeshnode& mesh, const char* name) {
    for (int32_t i = 0; i < MeshMaterialCount(manager, mesh); ++i)
        if (CTvx_Material* m = MeshMaterialAt(manager, mesh, i); m && m->GetName() && std::string(m->GetName()) == name)
            return m;
    return nullptr;
}

// The mesh's one material that is not `not_this`.
CTvx_Material* other_than(CTvx_MaterialManager& manager, const SWmeshnode& mesh, const CTvx_Material* not_this) {
    for (int32_t i = 0; i < MeshMaterialCount(manager, mesh); ++i)
        if (CTvx_Material* m = MeshMaterialAt(manager, mesh, i); m != not_this) return m;
    return nullptr;
}

TEST_F(NodeEdits, MaterialIndicesOutsideTheMeshFindNothing) {
    EXPECT_EQ(MeshMaterialCount(*manager, *duo), 2);
    EXPECT_EQ(MeshMaterialCount(*manager, *solo), 1);
    for (int32_t index : {-1, 2, 3, INT_MIN, INT_MAX})
        EXPECT_EQ(MeshMaterialAt(*manager, *duo, index), nullptr) << index;
    EXPECT_NE(MeshMaterialAt(*manager, *duo, 0), nullptr);
    EXPECT_NE(MeshMaterialAt(*manager, *duo, 1), nullptr);
}

TEST_F(NodeEdits, ReadMaterialGivesEveryValueAsLoaded) {
    CTvx_Material* shared = material_named(*manager, *solo, "shared");
    ASSERT_NE(shared, nullptr);
    const MaterialValues v = ReadMaterial(*shared);
    EXPECT_EQ(v.render_method, 2);
    EXPECT_FLOAT_EQ(v.k_ambient, 0.25f);
    EXPECT_FLOAT_EQ(v.k_diffuse, 0.5f);
    EXPECT_FLOAT_EQ(v.k_specular, 0.75f);
    EXPECT_FLOAT_EQ(v.smoothness, 8);
    EXPECT_FLOAT_EQ(v.transparency, 0.125f);
    EXPECT_FLOAT_EQ(v.tex_opacity, 0.25f);
    EXPECT_FLOAT_EQ(v.bump, 0.375f);
    EXPECT_FLOAT_EQ(v.reflection, 0.5f);
    EXPECT_FLOAT_EQ(v.self_illum, 0.625f);
    EXPECT_FLOAT_EQ(v.refraction, 0.875f);
    EXPECT_EQ(*v.ambient, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(*v.diffuse, (std::array<float, 3>{0.4f, 0.5f, 0.6f}));
    EXPECT_EQ(*v.specular, (std::array<float, 3>{0.7f, 0.8f, 0.9f}));
}

TEST_F(NodeEdits, AllUnchangedValuesStillGiveTheMeshItsOwnMaterial) {
    CTvx_Material* shared = material_named(*manager, *solo, "shared");
    const MaterialValues before = ReadMaterial(*shared);
    CTvx_Material* painted = material_named(*manager, *duo, "painted");
    const int32_t index = MeshMaterialAt(*manager, *duo, 0) == shared ? 0 : 1;
    SetMeshMaterial(*manager, *duo, index, MaterialValues{}, false, false);
    // The solo mesh keeps the shared one; the duo has a copy of it with the same values.
    EXPECT_EQ(MeshMaterialAt(*manager, *solo, 0), shared);
    CTvx_Material* own = other_than(*manager, *duo, painted);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_EQ(MeshMaterialCount(*manager, *duo), 2);
    const MaterialValues after = ReadMaterial(*own);
    EXPECT_EQ(after.render_method, before.render_method);
    EXPECT_EQ(after.smoothness, before.smoothness);
    EXPECT_EQ(after.k_diffuse, before.k_diffuse);
    EXPECT_EQ(*after.diffuse, *before.diffuse);
    EXPECT_EQ(*after.specular, *before.specular);
}

TEST_F(NodeEdits, MaterialValuesChangeOnlyWhereGivenAndWithinTheLoadersBounds) {
    CTvx_Material* shared = material_named(*manager, *solo, "shared");
    const int32_t index = MeshMaterialAt(*manager, *duo, 0) == shared ? 0 : 1;
    MaterialValues v;
    v.render_method = 3;
    v.smoothness = 500;             // above the loaders' bound
    v.transparency = kNaN;          // not finite: unchanged
    v.bump = kInf;                  // not finite: unchanged
    v.reflection = 999.99994f;      // near the marker, but a value
    v.self_illum = 0;
    v.k_diffuse = kMaterialUnchanged;
    v.k_ambient = 0.0625f;
    v.diffuse = std::array<float, 3>{0.9f, kMaterialUnchanged, -kInf};
    v.ambient = std::nullopt;       // Java's colour object was null
    v.specular = std::array<float, 3>{kMaterialUnchanged, kMaterialUnchanged, kMaterialUnchanged};
    CTvx_Material* painted = material_named(*manager, *duo, "painted");
    SetMeshMaterial(*manager, *duo, index, v, false, false);
    CTvx_Material* own = other_than(*manager, *duo, painted);
    ASSERT_TRUE(own && own != shared);
    const MaterialValues got = ReadMaterial(*own);
    EXPECT_EQ(got.render_method, 3);
    EXPECT_FLOAT_EQ(got.smoothness, 100);
    EXPECT_FLOAT_EQ(got.transparency, 0.125f);
    EXPECT_FLOAT_EQ(got.bump, 0.375f);
    EXPECT_FLOAT_EQ(got.reflection, 999.99994f);
    EXPECT_FLOAT_EQ(got.self_illum, 0);
    EXPECT_FLOAT_EQ(got.refraction, 0.875f);
    EXPECT_FLOAT_EQ(got.k_diffuse, 0.5f);
    EXPECT_FLOAT_EQ(got.k_ambient, 0.0625f);
    EXPECT_EQ(*got.diffuse, (std::array<float, 3>{0.9f, 0.5f, 0.6f}));
    EXPECT_EQ(*got.ambient, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(*got.specular, (std::array<float, 3>{0.7f, 0.8f, 0.9f}));
    // The other mesh's material is untouched.
    const MaterialValues kept = ReadMaterial(*shared);
    EXPECT_EQ(kept.render_method, 2);
    EXPECT_EQ(*kept.diffuse, (std::array<float, 3>{0.4f, 0.5f, 0.6f}));
}

TEST_F(NodeEdits, AllMaterialsGivesTheMeshOneMaterialOfItsOwn) {
    CTvx_Material* shared = material_named(*manager, *solo, "shared");
    MaterialValues v;
    v.k_specular = 0.5f;
    SetMeshMaterial(*manager, *duo, 99, v, false, true);
    EXPECT_EQ(MeshMaterialCount(*manager, *duo), 1);
    CTvx_Material* own = MeshMaterialAt(*manager, *duo, 0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, shared);
    EXPECT_FLOAT_EQ(own->GetkSpecular(), 0.5f);
    EXPECT_FLOAT_EQ(shared->GetkSpecular(), 0.75f);
}

TEST_F(NodeEdits, AMaterialIndexOutsideTheMeshChangesNothing) {
    CTvx_Material* first = MeshMaterialAt(*manager, *duo, 0);
    CTvx_Material* second = MeshMaterialAt(*manager, *duo, 1);
    MaterialValues v;
    v.smoothness = 2;
    for (int32_t index : {-1, 2, INT_MIN}) SetMeshMaterial(*manager, *duo, index, v, false, false);
    EXPECT_EQ(MeshMaterialAt(*manager, *duo, 0), first);
    EXPECT_EQ(MeshMaterialAt(*manager, *duo, 1), second);
    EXPECT_NE(first->GetSmoothness(), 2);
    EXPECT_NE(second->GetSmoothness(), 2);
}

std::vector<uint32_t> texels(CTvx_Texture* t) {
    if (!t || !t->Get32Bit()) return {};
    return std::vector<uint32_t>(t->Get32Bit(), t->Get32Bit() + size_t(t->GetWidth()) * t->GetHeight());
}

TEST_F(NodeEdits, ReplaceTextureColorChangesTheMeshsTexturesAndNoOtherObjects) {
    CTvx_Material* shared = material_named(*manager, *solo, "shared");
    CTvx_Material* painted = material_named(*manager, *duo, "painted");
    ASSERT_TRUE(shared && painted && shared->GetTexture() && painted->GetTexture());
    CTvx_Texture* tex = painted->GetTexture();
    CTvx_Texture* tex2 = shared->GetTexture();
    const std::vector<uint32_t> tex2_before = texels(tex2);
    world.SetDirtyFlag(false);

    ReplaceMeshTextureColor(world, *duo, 0xC86432u, 0x010203u, false, 5);

    // The duo's own material keeps its texture, now changed: exact and near matches lose their
    // top byte, the far texel stays.
    EXPECT_EQ(material_named(*manager, *duo, "painted"), painted);
    const std::vector<uint32_t> changed = texels(tex);
    ASSERT_EQ(changed.size(), 4u);
    EXPECT_EQ(changed[0], 0x010203u);
    EXPECT_EQ(changed[1], 0x010203u);
    EXPECT_EQ(changed[2] & 0xFFFFFFu, 0x0A141Eu);
    EXPECT_NE(changed[2], 0x010203u);
    EXPECT_EQ(changed[3], 0x010203u);
    // The shared material went its own way first: the solo mesh keeps its colours.
    EXPECT_EQ(MeshMaterialAt(*manager, *solo, 0), shared);
    EXPECT_EQ(texels(tex2), tex2_before);
    CTvx_Material* duo_copy = other_than(*manager, *duo, painted);
    ASSERT_TRUE(duo_copy && duo_copy != shared);
    CTvx_Texture* copy_texture = duo_copy->GetAttachedTexture();
    ASSERT_TRUE(copy_texture && copy_texture != tex2);
    EXPECT_EQ(texels(copy_texture), (std::vector<uint32_t>{0x010203u, 0xFF000000u}));
    EXPECT_TRUE(world.GetDirtyFlag());
}

}  // namespace
