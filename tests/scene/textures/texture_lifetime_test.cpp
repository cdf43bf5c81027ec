// Textures deleted under the feet of the objects that found them by name: the material, the
// background, the overlay item and the sprite then see no texture instead of freed memory.
#include "fileformat/records/ContainerBase.h"
#include "render/overlay/LayerSprites.h"
#include "render/overlay/StretchItem.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/nodes/Background.h"
#include "scene/nodes/BackgroundContainer.h"
#include "scene/materials/Material.h"
#include "scene/materials/MaterialContainer.h"
#include "scene/Object.h"
#include "scene/textures/TexCIG8.h"
#include "scene/textures/Texture.h"
#include "scene/textures/TextureLink.h"
#include "support/render/EngineTablesFixture.h"
#include "support/render/PolygonProbe.h"
#include "support/render/RecordingDevice.h"
#include "support/scene/SceneTestObjects.h"

#include <gtest/gtest.h>

using namespace tvxtest;
using tvx::scene::TextureLink;

namespace {

// Takes a texture out of its tree and deletes it, as a group replacement or a background change
// does.
void delete_texture(CTvx_Texture* t) {
    t->Disconnect();
    delete t;
}

struct Counter {
    int cleared = 0;
    static void bump(void* self) { ++static_cast<Counter*>(self)->cleared; }
};

TEST(TextureLink, DeletedTextureClearsEveryLinkStillBoundAndTellsItsHolder) {
    Counter a, b, c;
    auto* shared = make_texture("shared", 1, 1, 0);
    auto* other = make_texture("other", 1, 1, 0);
    TextureLink first(Counter::bump, &a), middle(Counter::bump, &b), last(Counter::bump, &c), quiet;
    first = shared;
    middle = shared;
    last = shared;
    quiet = shared;
    // Unbinding and moving from the middle and the ends of the list keep the rest bound.
    middle.reset();
    last = other;
    last = shared;
    {
        TextureLink gone_first;
        gone_first = shared;
    }
    EXPECT_EQ(first.get(), shared);
    EXPECT_EQ(last.get(), shared);

    delete shared;
    EXPECT_EQ(first.get(), nullptr);
    EXPECT_EQ(last.get(), nullptr);
    EXPECT_EQ(quiet.get(), nullptr);
    EXPECT_FALSE(last);
    EXPECT_EQ(a.cleared, 1);
    EXPECT_EQ(b.cleared, 0);  // unbound before: nothing to tell
    EXPECT_EQ(c.cleared, 1);

    // A cleared link binds again, and a link that dies first leaves the texture's list whole.
    last = other;
    {
        TextureLink brief;
        brief = other;
    }
    delete other;
    EXPECT_EQ(last.get(), nullptr);
    EXPECT_EQ(c.cleared, 2);
}

// A world root with a texture group and a material group, bound through the texture messages.
class TextureLifetime : public EngineTablesTest {
protected:
    void SetUp() override {
        textures_ = new TestTextureGroup();
        root_.AddChild(textures_);
        materials_ = new CTvx_MaterialContainer();
        root_.AddChild(materials_);
    }
    // Linking announces the texture (1006) to every subscriber.
    CTvx_Texture* add_texture(const char* name, uint32_t fill = 0xFF808080u) {
        CTvx_Texture* t = make_texture(name, 4, 4, fill);
        textures_->AddChild(t);
        return t;
    }

    TestWorldRoot root_;
    TestTextureGroup* textures_ = nullptr;
    CTvx_MaterialContainer* materials_ = nullptr;
};

TEST_F(TextureLifetime, MaterialDropsEveryRoleOfADeletedTextureAndShadesUntextured) {
    auto* m = new CTvx_Material();
    m->SetTextureName("wood");
    m->SetBumpName("dents");
    m->SetReflectionName("sky");
    m->SetDiffuse(1.0f, CTvx_Color(1.0f, 1.0f, 1.0f));
    m->SetTexOpacity(0.5f);
    m->SetBump(1.0f);
    materials_->AddChild(m);
    m->MessageHandler(tvx::kMsgLoaded, 0, nullptr, m);
    CTvx_Texture* wood = add_texture("wood");
    CTvx_Texture* dents = add_texture("dents");
    CTvx_Texture* sky = add_texture("sky");
    m->InitOnNeed();
    ASSERT_EQ(m->GetTexture(), wood);
    ASSERT_EQ(m->GetBumpTexture(), dents);
    ASSERT_EQ(m->GetRefTexture(), sky);
    ASSERT_NE(m->GetDot3Texture(), nullptr);
    // Render-mode word bits 0, 1, 2: colour, reflection and bump layers.
    EXPECT_EQ(m->GetRenderMode() & 7u, 7u);
    // With the colour texture, the diffuse word carries only the untextured share: 255 x 0.5.
    EXPECT_EQ(m->GetDiffCol32(), 0xFF808080u);

    delete_texture(wood);
    delete_texture(dents);
    delete_texture(sky);
    EXPECT_FALSE(m->IsInitialized());  // the renderer initialises it again before drawing
    EXPECT_EQ(m->GetTexture(), nullptr);
    EXPECT_EQ(m->GetBumpTexture(), nullptr);
    EXPECT_EQ(m->GetRefTexture(), nullptr);
    m->InitOnNeed();
    EXPECT_EQ(m->GetRenderMode() & 7u, 0u);
    EXPECT_EQ(m->GetTextureLayerCode(), 0u);
    EXPECT_EQ(m->GetDiffCol32(), 0xFFFFFFFFu);  // the whole diffuse share again
    m->GetDot3Texture();

    // A texture of the name that turns up later is taken as before.
    CTvx_Texture* again = add_texture("wood");
    m->InitOnNeed();
    EXPECT_EQ(m->GetTexture(), again);
}

TEST_F(TextureLifetime, MaterialSurvivesItsTextureGroupBeingReplaced) {
    auto* m = new CTvx_Material();
    m->SetTextureName("wood");
    materials_->AddChild(m);
    m->MessageHandler(tvx::kMsgLoaded, 0, nullptr, m);
    add_texture("wood");
    m->InitOnNeed();
    ASSERT_NE(m->GetTexture(), nullptr);
    textures_->Disconnect();
    delete textures_;
    textures_ = nullptr;
    EXPECT_EQ(m->GetTexture(), nullptr);
    m->InitOnNeed();
    EXPECT_EQ(m->GetTexture(), nullptr);
}

TEST_F(TextureLifetime, MaterialDeletedBeforeItsTextureLeavesNothingBehind) {
    auto* m = new CTvx_Material();
    m->SetTextureName("wood");
    materials_->AddChild(m);
    CTvx_Texture* wood = add_texture("wood");
    m->InitOnNeed();
    ASSERT_EQ(m->GetTexture(), wood);
    m->Disconnect();
    delete m;
    delete_texture(wood);  // would write into the freed material if its links had stayed
}

// Renders the item and answers its quads' colour-word counts (2 textured, 1 plain) and the first
// colour word.
struct QuadSeen {
    uint32_t colours = 0;
    uint32_t first_word = 0;
};
QuadSeen render_item(CTvxStretchItem* item) {
    RecordingDevice dev;
    dev.Init();
    dev.SetRenderSize(64, 64);
    item->Layout(&dev, -1, 1, -1, 1, 1, 1);
    CTvx_TLPolygonList list;
    EXPECT_TRUE(item->Render(&dev, &list));
    const auto polys = probe(list);
    if (polys.empty()) return {};
    return {polys[0].colours(), polys[0].words[0]};
}

TEST_F(TextureLifetime, StretchItemDrawsItsPlainColourOnceItsTextureIsDeleted) {
    auto* item = new CTvxStretchItem(true, 1, 0, 0, 0xFF123456u, 0xFFFFFFFFu, nullptr);
    root_.AddChild(item);
    item->SetTextureName("logo");
    CTvx_Texture* logo = add_texture("logo", 0xFFABCDEFu);
    ASSERT_EQ(item->GetTexture(), logo);
    EXPECT_EQ(render_item(item).colours, 2u);

    delete_texture(logo);
    EXPECT_EQ(item->GetTexture(), nullptr);
    const QuadSeen plain = render_item(item);
    EXPECT_EQ(plain.colours, 1u);
    EXPECT_EQ(plain.first_word, 0xFF123456u);
    CTvxItemHit hit;
    ASSERT_TRUE(item->Hittest(nullptr, 0.0f, 0.0f, &hit));
    EXPECT_FALSE(hit.texel_valid);
    EXPECT_EQ(hit.colour, 0xFF123456u);
}

TEST_F(TextureLifetime, SpriteWithADeletedTextureIsNotDrawn) {
    RecordingDevice dev;
    dev.Init();
    dev.SetRenderSize(64, 64);
    dev.CreateMatrix();
    CTvx_LayerSprites layer;
    CTvx_Texture* t = add_texture("cursor");
    layer.CreateSprite({0, 0}, t)->SetVisible(true);
    {
        CTvx_TLPolygonList list;
        layer.Render(&dev, &list);
        EXPECT_FALSE(list.IsEmpty());
    }
    delete_texture(t);
    CTvx_TLPolygonList list;
    layer.Render(&dev, &list);
    EXPECT_TRUE(list.IsEmpty());
    CTvxItemHit hit;
    EXPECT_FALSE(layer.Hittest(&dev, 0.0f, 0.0f, &hit));
}

TEST_F(TextureLifetime, BackgroundLosesADeletedChildTextureAndCountsAsChanged) {
    auto* group = new CTvx_BackgroundContainer();
    root_.AddChild(group);
    auto* bg = new CTvx_Background();
    group->AddChild(bg);
    CTvx_Texture* colour = make_texture("sky", 2, 2, 0xFF0000FFu);
    bg->AddChild(colour);
    auto* depth = new CTvx_TexCIG8();
    bg->AddChild(depth);
    colour->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    depth->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    ASSERT_EQ(bg->GetTex(), colour);
    ASSERT_EQ(bg->GetTexZ(), depth);
    bg->GetUpdate();

    delete_texture(colour);
    EXPECT_EQ(bg->GetTex(), nullptr);
    EXPECT_TRUE(bg->GetUpdate());  // the blitter drops the picture it derived
    delete_texture(depth);
    EXPECT_EQ(bg->GetTexZ(), nullptr);

    // A texture set directly is held as weakly.
    CTvx_Texture* loose = make_texture("loose", 1, 1, 0);
    bg->SetTex(loose);
    delete loose;
    EXPECT_EQ(bg->GetTex(), nullptr);
}

// The world root deletes the old background with its texture children when a new one is set,
// while a material and an overlay item elsewhere in the world hold that texture by name.
TEST(TextureLifetimeWorld, ReplacingTheBackgroundClearsEveryHolderOfItsTexture) {
    fill_engine_tables();
    CTvx_Object root;
    auto* materials = new CTvx_MaterialContainer();
    root.AddChild(materials);
    auto* m = new CTvx_Material();
    m->SetTextureName("sky");
    materials->AddChild(m);
    auto* item = new CTvxStretchItem(true, 1, 0, 0, 0xFF00FF00u, 0xFFFFFFFFu, "sky");
    root.AddChild(item);

    CTvx_Texture* sky = make_texture("sky", 2, 2, 0xFF336699u);
    root.SetBackground(new CTvx_Background(sky, 0));
    m->InitOnNeed();
    ASSERT_EQ(root.GetBackground()->GetTex(), sky);
    ASSERT_EQ(m->GetTexture(), sky);
    ASSERT_EQ(item->GetTexture(), sky);

    root.SetBackground(new CTvx_Background(int32_t(0x00102030)));
    EXPECT_EQ(m->GetTexture(), nullptr);
    EXPECT_EQ(item->GetTexture(), nullptr);
    m->InitOnNeed();
    EXPECT_EQ(m->GetTexture(), nullptr);
    EXPECT_EQ(render_item(item).colours, 1u);
}

}  // namespace
