// Materials: the "MATN" record in every generation, the setters and what they invalidate, the
// alpha-blend bits, attaching textures by name and through texture messages, and the material
// group.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/nodes/Background.h"
#include "scene/nodes/BackgroundContainer.h"
#include "scene/Header.h"
#include "scene/materials/Material.h"
#include "scene/materials/MaterialContainer.h"
#include "scene/nodes/Node.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/textures/Texture.h"
#include "support/render/EngineTablesFixture.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/SceneTestObjects.h"
#include "support/fileformat/TestContainers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>

using namespace tvxtest;
using tvx::fourcc;

namespace {

// Every field distinct, so a field read from the wrong place shows.
MaterialFields full_fields() {
    // The method and smoothness lie inside the limits Load applies (at least 2, at most 100), so
    // what comes back must equal what was written. The unnamed floats and the trailer are not
    // compared afterwards; they are here because misjudging their size would shift whatever is
    // read next or the final position.
    MaterialFields m;
    m.render_method = 5;
    m.flags = 0x12345628;
    m.material_id = 17;
    m.k_ambient = 0.25f;
    m.ambient = {0.1f, 0.2f, 0.3f};
    m.k_diffuse = 0.75f;
    m.diffuse = {0.4f, 0.5f, 0.6f};
    m.k_specular = 0.5f;
    m.specular = {0.7f, 0.8f, 0.9f};
    m.smoothness = 12.5f;
    m.transparency = 0.125f;
    m.tex_opacity = 0.375f;
    m.bump = 2.5f;
    m.reflection = 0.625f;
    m.self_illum = 0.875f;
    m.refraction = 1.5f;
    m.unnamed1 = -1.0f;
    m.unnamed2 = -2.0f;
    m.name = "Brass";
    m.texture_name = "brass.tex";
    m.bump_name = "dents";
    m.reflection_name = "sky";
    m.old_trailer = 0x7EADBEEF;
    return m;
}

// Floats are compared exactly, since a stored value has to come back unchanged, with no arithmetic
// or rounding on the way.
void expect_fields(const CTvx_Material& m, const MaterialFields& f) {
    EXPECT_EQ(m.GetRenderMethod(), f.render_method);
    EXPECT_EQ(m.GetFlags(), f.flags);
    EXPECT_EQ(m.GetMaterialID(), f.material_id);
    EXPECT_EQ(m.GetkAmbient(), f.k_ambient);
    EXPECT_EQ(m.GetAmbient().r, f.ambient.r);
    EXPECT_EQ(m.GetAmbient().g, f.ambient.g);
    EXPECT_EQ(m.GetAmbient().b, f.ambient.b);
    EXPECT_EQ(m.GetkDiffuse(), f.k_diffuse);
    EXPECT_EQ(m.GetDiffuse().r, f.diffuse.r);
    EXPECT_EQ(m.GetDiffuse().b, f.diffuse.b);
    EXPECT_EQ(m.GetkSpecular(), f.k_specular);
    EXPECT_EQ(m.GetSpecular().g, f.specular.g);
    EXPECT_EQ(m.GetSmoothness(), f.smoothness);
    EXPECT_EQ(m.GetTransparency(), f.transparency);
    EXPECT_EQ(m.GetTexOpacity(), f.tex_opacity);
    EXPECT_EQ(m.GetBump(), f.bump);
    EXPECT_EQ(m.GetReflection(), f.reflection);
    EXPECT_EQ(m.GetSelfIllum(), f.self_illum);
    EXPECT_EQ(m.GetRefraction(), f.refraction);
    // The temporary std::string supplies the terminating NUL and lives until the end of the full
    // expression, so c_str() stays valid during the comparison. An absent name expects a null
    // pointer, which EXPECT_STREQ tells apart from an empty string.
    EXPECT_STREQ(m.GetName(), f.name ? std::string(*f.name).c_str() : nullptr);
    EXPECT_STREQ(m.GetTextureName(), f.texture_name ? std::string(*f.texture_name).c_str() : nullptr);
    EXPECT_STREQ(m.GetBumpName(), f.bump_name ? std::string(*f.bump_name).c_str() : nullptr);
    EXPECT_STREQ(m.GetReflectionName(), f.reflection_name ? std::string(*f.reflection_name).c_str() : nullptr);
}

TEST(MaterialRecord, ReadsEveryFieldInEachGeneration) {
    // "0100": NUL-terminated strings and a trailing integer; "0200" on: lengths, no trailer.
    for (const char* version : {"0100", "0200", "0300", "0240"}) {
        const MaterialFields f = full_fields();
        Bytes bytes = material_record(f, version);
        const size_t record_size = bytes.size();
        // With bytes following the record, a reader that takes too much would still succeed. The
        // position check below is what shows that Load stops exactly at the record's end.
        bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC, 0xDD});  // what follows the record
        MemoryReader r(bytes);
        // The string layout depends on the hunk's version, so it must be set before Load and match
        // the version the bytes were built for.
        r.hunk.SetVersion(version_code(version));
        CTvx_Material m;
        ASSERT_TRUE(m.Load(&r.hunk)) << version;
        expect_fields(m, f);
        EXPECT_EQ(r.hunk.GetPosition(), int32_t(record_size)) << version;
        // Load fills in the stored values only; the shading data waits for Initialize or
        // InitOnNeed.
        EXPECT_FALSE(m.IsInitialized());
    }
}

// Load limits the method from below and the smoothness from above, and nothing more. 9 stays 9,
// where SetRenderMethod would make it 5, and -3 stays -3, to be treated as 0 when the shading is
// built.
TEST(MaterialRecord, RenderMethodIsRaisedToTwoAndSmoothnessLimitedTo100) {
    // Each field is clamped on its own; the other keeps its stored value.
    struct Case {
        const char* label;
        uint32_t method;
        float smoothness;
        uint32_t method_loaded;
        float smoothness_loaded;
    };
    const Case cases[] = {
        {"method 0 raised", 0, 0.0f, 2, 0.0f},
        {"method 1 raised", 1, 0.0f, 2, 0.0f},
        {"method 2 kept", 2, 0.0f, 2, 0.0f},
        {"method 3 kept", 3, 0.0f, 3, 0.0f},
        {"method 5 kept", 5, 0.0f, 5, 0.0f},
        {"method 9 kept", 9, 0.0f, 9, 0.0f},
        {"method all ones kept", 0xFFFFFFFF, 0.0f, 0xFFFFFFFF, 0.0f},
        {"smoothness 250 limited", 2, 250.0f, 2, 100.0f},
        {"smoothness 100.5 limited", 2, 100.5f, 2, 100.0f},
        {"smoothness 100 kept", 2, 100.0f, 2, 100.0f},
        {"negative smoothness kept", 2, -3.0f, 2, -3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MaterialFields f;
        f.render_method = c.method;
        f.smoothness = c.smoothness;
        MemoryReader r(material_record(f));
        CTvx_Material m;
        ASSERT_TRUE(m.Load(&r.hunk));
        EXPECT_EQ(m.GetRenderMethod(), c.method_loaded);
        EXPECT_EQ(m.GetSmoothness(), c.smoothness_loaded);
    }
}

TEST(MaterialRecord, ShortRecordAnswersFalseAfterReadingWhatIsThere) {
    MaterialFields f = full_fields();
    Bytes bytes = material_record(f);
    // The 24 four-byte fields make 96 bytes. Then come a length and the five letters of the name,
    // and a second length with three of its five letters, so the cut falls where a length promises
    // more than is left.
    bytes.resize(96 + 4 + 5 + 4 + 3);  // inside the bump map name
    TestWorldRoot root;
    auto* group = new CTvx_MaterialContainer();
    // Linked under a world root, so that there is an id table which a failed load could wrongly
    // enter.
    root.AddChild(group);
    auto* m = new CTvx_Material();
    group->AddChild(m);
    MemoryReader r(bytes);
    EXPECT_FALSE(m->Load(&r.hunk));
    // A failed Load does not undo what it has read: the fields before the cut keep their new
    // values, so a caller who gets false holds a partly filled material.
    EXPECT_EQ(m->GetMaterialID(), 17u);
    EXPECT_EQ(m->GetRefraction(), 1.5f);
    EXPECT_STREQ(m->GetName(), "Brass");
    // A failed load is not entered in the root's id table.
    EXPECT_TRUE(root.indexed.empty());
    EXPECT_FALSE(m->Load(nullptr));
}

TEST(MaterialRecord, ALoadedMaterialEntersTheWorldRootsIdTable) {
    TestWorldRoot root;
    auto* group = new CTvx_MaterialContainer();
    root.AddChild(group);
    auto* m = new CTvx_Material();
    // The material has to be in the tree before Load, because that is when it enters the table,
    // and it gets there through its root.
    group->AddChild(m);
    MemoryReader r(material_record(full_fields()));
    ASSERT_TRUE(m->Load(&r.hunk));
    ASSERT_EQ(root.indexed.size(), 1u);
    EXPECT_EQ(root.indexed[0], m);

    // A tree whose root is not a world root has no table to enter.
    TestRoot plain;
    auto* other = new CTvx_Material();
    plain.AddChild(other);
    // A second reader, since the first one now stands at the end of its record.
    MemoryReader r2(material_record(full_fields()));
    EXPECT_TRUE(other->Load(&r2.hunk));
}


struct SetterCase {
    const char* what;
    // Applied to a new, freshly initialised material each time, so the cases cannot influence one
    // another.
    std::function<void(CTvx_Material&)> change;
    bool invalidates;
};

// Ambient, diffuse, specular, smoothness, texture opacity and reflection feed the tables and yet
// leave the flag set, so the flag alone does not tell whether the tables are up to date. After
// those setters a caller must call Initialize or Invalidate itself. SetBump compares with the
// current value, 0 in a new material, and invalidates only on a difference.
TEST(MaterialValues, OnlyTheShadingInputsThatSayItInvalidate) {
    const CTvx_Color grey(0.5f, 0.5f, 0.5f);
    const SetterCase cases[] = {
        {"SetRenderMethod", [](CTvx_Material& m) { m.SetRenderMethod(4); }, true},
        {"SetTransparency", [](CTvx_Material& m) { m.SetTransparency(0.0f); }, true},
        {"SetBump other", [](CTvx_Material& m) { m.SetBump(1.0f); }, true},
        {"SetBump same", [](CTvx_Material& m) { m.SetBump(0.0f); }, false},
        {"Invalidate", [](CTvx_Material& m) { m.Invalidate(); }, true},
        {"SetTexture null", [](CTvx_Material& m) { m.SetTexture(nullptr); }, true},
        {"SetBumpTexture null", [](CTvx_Material& m) { m.SetBumpTexture(nullptr); }, true},
        {"SetReflectionTexture null", [](CTvx_Material& m) { m.SetReflectionTexture(nullptr); }, true},
        {"SetAmbient", [grey](CTvx_Material& m) { m.SetAmbient(1.0f, grey); }, false},
        {"SetDiffuse", [grey](CTvx_Material& m) { m.SetDiffuse(1.0f, grey); }, false},
        {"SetSpecular", [grey](CTvx_Material& m) { m.SetSpecular(1.0f, grey); }, false},
        {"SetSmoothness", [](CTvx_Material& m) { m.SetSmoothness(3.0f); }, false},
        {"SetTexOpacity", [](CTvx_Material& m) { m.SetTexOpacity(0.5f); }, false},
        {"SetReflection", [](CTvx_Material& m) { m.SetReflection(0.5f); }, false},
        {"SetSelfIllum", [](CTvx_Material& m) { m.SetSelfIllum(0.5f); }, false},
        {"SetRefraction", [](CTvx_Material& m) { m.SetRefraction(0.5f); }, false},
        {"SetSmoothAngle", [](CTvx_Material& m) { m.SetSmoothAngle(0.5f); }, false},
        {"SetFlags", [](CTvx_Material& m) { m.SetFlags(0x8); }, false},
        {"SetMaterialID", [](CTvx_Material& m) { m.SetMaterialID(3); }, false},
        {"SetTextureName", [](CTvx_Material& m) { m.SetTextureName("a"); }, false},
        {"SetName", [](CTvx_Material& m) { m.SetName("a"); }, false},
    };
    // This test runs without the engine-table fixture, so it fills the tables itself before the
    // first Initialize.
    fill_engine_tables();
    for (const SetterCase& c : cases) {
        CTvx_Material m;
        m.Initialize();
        ASSERT_TRUE(m.IsInitialized());
        c.change(m);
        EXPECT_EQ(m.IsInitialized(), !c.invalidates) << c.what;
        // Must end with an initialised material both after a setter that cleared the flag and
        // after one that left it alone.
        m.InitOnNeed();
        EXPECT_TRUE(m.IsInitialized()) << c.what;
    }
}

// The setter limits both ends, whereas Load limits only the lower one. A method above 5 can
// therefore come from a record but not from here.
TEST(MaterialValues, SetRenderMethodClampsToTwoThroughFive) {
    const std::pair<uint32_t, uint32_t> cases[] = {{0, 2}, {1, 2}, {3, 3}, {5, 5}, {7, 5}, {0xFFFFFFFF, 5}};
    for (auto [given, kept] : cases) {
        CTvx_Material m;
        m.SetRenderMethod(given);
        EXPECT_EQ(m.GetRenderMethod(), kept) << given;
    }
}

TEST(MaterialValues, AlphaBlendModeFromBitsFiveAndSix) {
    // Bit 5 alone reads as 2, bit 6 alone as 1, and both or neither as 0. The last two rows set
    // the surrounding bits to show that they play no part: 0xFFBF has bit 5 set and bit 6 clear,
    // so it gives 2.
    const std::pair<uint32_t, int32_t> reads[] = {{0x00, 0}, {0x20, 2}, {0x40, 1}, {0x60, 0}, {0xFF9F, 0}, {0xFFBF, 2}};
    for (auto [flags, mode] : reads) {
        CTvx_Material m;
        m.SetFlags(flags);
        EXPECT_EQ(m.GetAlphaBlendMode(), mode) << std::hex << flags;
    }
    struct SetCase {
        bool on, second;
        uint32_t flags;
    };
    for (const SetCase& c : {SetCase{true, true, 0x41}, SetCase{true, false, 0x21}, SetCase{false, true, 0x01},
                             SetCase{false, false, 0x01}}) {
        CTvx_Material m;
        // Starts with both blend bits and bit 0 set. Each call must clear the two blend bits, set
        // at most one of them and keep bit 0: (true, true) turns 0x61 into 0x41, which reads back
        // as mode 1. With the first argument false, the second makes no difference.
        m.SetFlags(0x61);
        m.SetAlphaBlendMode(c.on, c.second);
        EXPECT_EQ(m.GetFlags(), c.flags) << c.on << c.second;
    }
    CTvx_Material m;
    m.SetBiLinearFlag(true);
    EXPECT_EQ(m.GetFlags(), 0x8u);
    EXPECT_TRUE(m.GetBiLinearFlag());
    m.SetBiLinearFlag(false);
    EXPECT_EQ(m.GetFlags(), 0u);
}

TEST(MaterialValues, GetMaterialSearchesThisAndTheFollowingSiblings) {
    TestRoot root;
    auto* group = new CTvx_MaterialContainer();
    root.AddChild(group);
    CTvx_Material* m[3];
    // The id 4 occurs twice, so the answer depends on the material the search starts from.
    const uint32_t ids[] = {4, 9, 4};
    for (int i = 0; i < 3; ++i) {
        m[i] = new CTvx_Material();
        m[i]->SetMaterialID(ids[i]);
        group->AddChild(m[i]);
        // A container that is no material sits between the first two. The search must step over
        // it, neither stopping there nor reading an id from it.
        if (i == 0) group->AddChild(new TestContainer("between"));
    }
    EXPECT_EQ(m[0]->GetMaterial(4), m[0]);
    EXPECT_EQ(m[0]->GetMaterial(9), m[1]);
    EXPECT_EQ(m[1]->GetMaterial(4), m[2]);
    // The search neither goes back nor wraps round: from the last sibling, the 9 in front of it is
    // out of reach.
    EXPECT_EQ(m[2]->GetMaterial(9), nullptr);
    EXPECT_EQ(m[0]->GetMaterial(5), nullptr);
}

// The materials hang in a group under a world root because texture searches and texture messages
// travel through the tree. The base fixture is the one the shading tests use for the engine tables
// that Initialize and the evaluators work with.
class MaterialTextures : public EngineTablesTest {
protected:
    void SetUp() override {
        group_ = new CTvx_MaterialContainer();
        root_.AddChild(group_);
    }
    // A null argument leaves that role without a name, so no texture can match it. The names are
    // set before the material is linked into the group.
    CTvx_Material* material(const char* texture, const char* bump, const char* reflection) {
        auto* m = new CTvx_Material();
        if (texture) m->SetTextureName(texture);
        if (bump) m->SetBumpName(bump);
        if (reflection) m->SetReflectionName(reflection);
        group_->AddChild(m);
        return m;
    }

    TestWorldRoot root_;
    CTvx_MaterialContainer* group_ = nullptr;
};

// AttachTexture answers with the code of the active layers, not of the roles it has just matched.
// The first texture fits two roles but gives 0, because colour and reflection become active at the
// next Initialize; the bump texture counts at once and gives 4. After Initialize the code is 7,
// and attaching the first texture again answers 7 although it is not the bump texture.
TEST_F(MaterialTextures, AttachFillsEveryRoleWhoseNameMatches) {
    CTvx_Material* m = material("wood", "dents", "wood");
    std::unique_ptr<CTvx_Texture> wood(make_texture("wood", 2, 2, 0xFF808080));
    std::unique_ptr<CTvx_Texture> dents(make_texture("dents", 2, 2, 0xFF808080));
    m->Initialize();
    // Active textures follow only at the next initialisation.
    EXPECT_EQ(m->AttachTexture(wood.get()), 0u);
    EXPECT_FALSE(m->IsInitialized());
    EXPECT_EQ(m->AttachTexture(dents.get()), 4u);
    EXPECT_EQ(m->GetBumpTexture(), dents.get());
    EXPECT_EQ(m->GetTexture(), nullptr);
    m->Initialize();
    EXPECT_EQ(m->GetTexture(), wood.get());
    EXPECT_EQ(m->GetRefTexture(), wood.get());
    EXPECT_EQ(m->GetTextureLayerCode(), 7u);
    EXPECT_EQ(m->AttachTexture(wood.get()), 7u);
}

TEST_F(MaterialTextures, TexturesWithoutNameOrTexelsAreNotTaken) {
    CTvx_Material* m = material("late", nullptr, nullptr);
    std::unique_ptr<CTvx_Texture> nameless(make_texture(nullptr, 1, 1, 0));
    EXPECT_EQ(m->AttachTexture(nameless.get()), 0u);
    EXPECT_EQ(m->AttachTexture(nullptr), 0u);
    // Its name matches from the start, but it has no texels until Deliver. Until then it must be
    // refused without disturbing the finished shading.
    LateTexture late("late");
    m->Initialize();
    EXPECT_EQ(m->AttachTexture(&late), 0u);
    EXPECT_TRUE(m->IsInitialized());  // nothing matched with texels, nothing invalidated
    late.Deliver(1, 1, 0xFFFFFFFF);
    // The texture is not linked into the tree, so the test offers it again by hand once the texels
    // are there.
    m->AttachTexture(&late);
    EXPECT_FALSE(m->IsInitialized());
    m->Initialize();
    EXPECT_EQ(m->GetTexture(), &late);
}

TEST_F(MaterialTextures, AttachingTheColourTextureSetsTheDiffuseWordWithoutItsShare) {
    CTvx_Material* m = material("wood", nullptr, nullptr);
    m->SetDiffuse(0.8f, CTvx_Color(1.0f, 0.4f, 0.2f));
    m->SetTexOpacity(0.25f);
    std::unique_ptr<CTvx_Texture> wood(make_texture("wood", 1, 1, 0));
    // No Initialize follows: attaching rewrites the diffuse word by itself, leaving out the
    // quarter that the texture will contribute.
    m->AttachTexture(wood.get());
    // 0.8 * 0.75 = 0.6 of (1, 0.4, 0.2): trunc(255 x + 0.5) of 0.6, 0.24, 0.12 = 153, 61, 31.
    EXPECT_EQ(m->GetDiffCol32(), 0xFF993D1Fu);
}

// A null name drops the texture and keeps the old name, whereas SetTexture(nullptr) clears both.
// The difference matters because the name steers the table formulas and the attached texture
// steers the render-mode bits.
TEST_F(MaterialTextures, NameSettersWithNullDropTheTextureButKeepTheName) {
    CTvx_Material* m = material("wood", "dents", "sky");
    std::unique_ptr<CTvx_Texture> wood(make_texture("wood", 1, 1, 0));
    std::unique_ptr<CTvx_Texture> dents(make_texture("dents", 1, 1, 0));
    std::unique_ptr<CTvx_Texture> sky(make_texture("sky", 1, 1, 0));
    m->AttachTexture(wood.get());
    m->AttachTexture(dents.get());
    m->AttachTexture(sky.get());
    m->SetTextureName(nullptr);
    m->SetBumpName(nullptr);
    m->SetReflectionName(nullptr);
    EXPECT_STREQ(m->GetTextureName(), "wood");
    EXPECT_STREQ(m->GetBumpName(), "dents");
    EXPECT_STREQ(m->GetReflectionName(), "sky");
    // Brings the active textures in line with the setters above; colour and reflection change over
    // only here.
    m->Initialize();
    EXPECT_EQ(m->GetTexture(), nullptr);
    EXPECT_EQ(m->GetBumpTexture(), nullptr);
    EXPECT_EQ(m->GetRefTexture(), nullptr);
    // The name still decides the table formulas: the textured tables take the opacity share.
    EXPECT_NE(m->GetPhongMulColRef(), nullptr);
    // The low three bits stand for colour, reflection and bump textures that are really attached,
    // so they are clear although all three names remain.
    EXPECT_EQ(m->GetRenderMode() & 7u, 0u);
}

TEST_F(MaterialTextures, DirectSettersReplaceTextureAndName) {
    CTvx_Material* m = material("wood", nullptr, nullptr);
    std::unique_ptr<CTvx_Texture> stone(make_texture("stone", 1, 1, 0));
    m->SetTexture(stone.get());
    EXPECT_STREQ(m->GetTextureName(), "stone");
    m->Initialize();
    EXPECT_EQ(m->GetTexture(), stone.get());
    m->SetTexture(nullptr);
    EXPECT_EQ(m->GetTextureName(), nullptr);
    EXPECT_FALSE(m->IsInitialized());

    std::unique_ptr<CTvx_Texture> nameless(make_texture(nullptr, 1, 1, 0));
    // The direct setter accepts a texture without a name, which AttachTexture cannot match, and
    // leaves the role's name null.
    m->SetReflectionTexture(nameless.get());
    EXPECT_EQ(m->GetReflectionName(), nullptr);
    m->SetBumpTexture(stone.get());
    EXPECT_STREQ(m->GetBumpName(), "stone");
    // The bump texture can be read back at once, while the colour texture above needed an
    // Initialize first.
    EXPECT_EQ(m->GetBumpTexture(), stone.get());
}

TEST_F(MaterialTextures, TexturesLoadedBeforeTheMaterialAreFoundOnItsLoad) {
    // These textures are linked before the material exists, so it cannot hear them announced. It
    // has to look through the texture groups of the tree once its own record is loaded.
    auto* textures = new TestTextureGroup();
    root_.AddChild(textures);
    textures->AddChild(make_texture("early", 1, 1, 0));
    // A foreign child inside the group, which the walk must pass over to reach the texture behind
    // it.
    textures->AddChild(new TestContainer("not a texture"));
    CTvx_Texture* second = make_texture("also", 1, 1, 0);
    textures->AddChild(second);
    // A texture outside the texture groups is not found by the walk.
    root_.AddChild(make_texture("stray", 1, 1, 0));

    MaterialFields f;
    f.texture_name = "early";
    f.reflection_name = "also";
    f.bump_name = "stray";
    auto* m = new CTvx_Material();
    group_->AddChild(m);
    MemoryReader r(material_record(f));
    ASSERT_TRUE(m->Load(&r.hunk));
    // Load supplies the names, and the material's own loaded message, sent by hand, follows it.
    // The order matters because the search compares names.
    m->MessageHandler(tvx::kMsgLoaded, 0, nullptr, m);
    m->Initialize();
    EXPECT_STREQ(m->GetTexture()->GetName(), "early");
    EXPECT_EQ(m->GetRefTexture(), second);
    EXPECT_EQ(m->GetBumpTexture(), nullptr);
}

TEST_F(MaterialTextures, TexturesThatComeLaterAnnounceThemselves) {
    auto* m = material("late", "dents", nullptr);
    m->MessageHandler(tvx::kMsgLoaded, 0, nullptr, m);  // the material's record is loaded

    // A texture linked with its texels attaches on 1006, wherever it is linked.
    auto* elsewhere = new TestContainer("elsewhere");
    root_.AddChild(elsewhere);
    CTvx_Texture* dents = make_texture("dents", 2, 2, 0);
    // This texture already has its texels, so linking it is enough: the bump role is filled by the
    // time AddChild returns, with no call on the material.
    elsewhere->AddChild(dents);
    EXPECT_EQ(m->GetBumpTexture(), dents);

    // A texture whose texels arrive later attaches on its 1002.
    auto* late = new LateTexture("late");
    elsewhere->AddChild(late);
    // Starts from an initialised state, so that the flag found cleared below can be put down to
    // the delivered texture.
    m->Initialize();
    m->Initialize();
    late->Deliver(4, 4, 0xFF000000);
    // The texels alone are not relied on to reach the material; this broadcast announces them, and
    // the name match then invalidates the shading.
    late->SubscriberBroadcastMessage(tvx::kMsgTextureChanged, 0, nullptr);
    EXPECT_FALSE(m->IsInitialized());
    m->Initialize();
    EXPECT_EQ(m->GetTexture(), late);

    // Messages from containers that are not textures change nothing.
    auto* impostor = new TestContainer("late");
    elsewhere->AddChild(impostor);
    impostor->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    EXPECT_TRUE(m->IsInitialized());
}

TEST_F(MaterialTextures, InitialiseMessageBuildsTheShading) {
    auto* m = material(nullptr, nullptr, nullptr);
    EXPECT_EQ(m->GetShade(), nullptr);
    // Sent at the root, so the message has to pass through the group to reach the material.
    // GetShade answers null until then, as the tables are created by the first initialisation.
    root_.BroadcastMessage(tvx::kMsgInitialise, 0, nullptr);
    EXPECT_TRUE(m->IsInitialized());
    EXPECT_NE(m->GetShade(), nullptr);
}

TEST(MaterialGroup, ReadsNothingOfItsOwnFrom0200On) {
    for (const char* version : {"0200", "0300"}) {
        // The stream holds a complete material record, so a group that read its children here
        // would find one. Position 0 and no child show that it leaves the record for others, while
        // still reporting success.
        Bytes bytes = old_record("MATN", material_record(MaterialFields{}, version));
        MemoryReader r(bytes);
        r.hunk.SetVersion(version_code(version));
        TestRoot root;
        auto* group = new CTvx_MaterialContainer();
        root.AddChild(group);
        EXPECT_TRUE(group->Load(&r.hunk));
        EXPECT_EQ(r.hunk.GetPosition(), 0) << version;
        EXPECT_EQ(group->GetChild(), nullptr);
    }
    CTvx_MaterialContainer group;
    // Success without reading still needs a hunk: null is refused, as it is for a single material.
    EXPECT_FALSE(group.Load(nullptr));
}

TEST(SceneFactories, EveryRecordKindIsRegisteredWithItsChainAndPriority) {
    struct Kind {
        const char* tag;
        void* (*factory)();
        int32_t priority;
    };
    const Kind kinds[] = {{"NODE", _TvxHiddenCTvx_NodeFactory, 0},
                          {"OBJ ", _TvxHiddenCTvx_NodeContainerFactory, 200},
                          {"MATN", _TvxHiddenCTvx_MaterialFactory, 0},
                          {"MAT ", _TvxHiddenCTvx_MaterialContainerFactory, 300},
                          {"HEAD", _TvxHiddenCTvx_HeaderFactory, 10000},
                          {"BGDI", _TvxHiddenCTvx_BackgroundFactory, 0},
                          {"BGND", _TvxHiddenCTvx_BackgroundContainerFactory, 400}};
    for (const Kind& k : kinds) {
        // The tags are four characters long, padded with a space where needed. The little-endian
        // load puts the first character in the lowest byte, and the result must equal the id the
        // object reports for itself.
        const uint32_t id = tvx::load_le32(reinterpret_cast<const uint8_t*>(k.tag));
        // One object is made through the registry by its id and one through the factory function
        // directly. If they agree, the id is registered with the right factory.
        std::unique_ptr<CTvx_Container> made(
            static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(id)));
        ASSERT_NE(made, nullptr) << k.tag;
        std::unique_ptr<CTvx_Container> direct(static_cast<CTvx_Container*>(k.factory()));
        // On a dereferenced pointer to a polymorphic class, typeid gives the dynamic type, so
        // equality means the same concrete class and not merely a shared base.
        EXPECT_EQ(typeid(*made), typeid(*direct)) << k.tag;
        EXPECT_EQ(made->GetID(), id) << k.tag;
        // Index 1 is the next id up the chain, which for each of these kinds is the container
        // base.
        EXPECT_EQ(made->GetID(1), fourcc("CONT")) << k.tag;
        EXPECT_EQ(made->GetPriority(), k.priority) << k.tag;
        EXPECT_TRUE(made->GetSaveable()) << k.tag;
    }
}

}  // namespace
