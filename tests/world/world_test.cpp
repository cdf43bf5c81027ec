// The world's engine tree: its textures looked up by name.
#include "world/World.h"

#include "scene/Object.h"
#include "scene/TexCI24.h"
#include "scene/TextureContainer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Two texture groups, the second holding a texture that shares a name with one in the first.
class WorldTextures : public ::testing::Test {
protected:
    // The first "wood" goes in through AddTexture and the second into a child container added
    // later, so a lookup has to settle a duplicate name across two groups.
    void SetUp() override {
        CTvx_Object* obj = world.getobj();
        ASSERT_NE(obj, nullptr);
        // Each array holds width x height texels for the texture built from it: 2 x 1 = 2, 2 x 2 =
        // 4 and 1 x 1 = 1.
        const uint32_t red[2] = {0xFF0000, 0xFF0000};
        const uint32_t blue[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        const uint32_t green[1] = {0xFF00};
        first = new CTvx_TexCI24("wood", 2, 1, red);
        obj->AddTexture(first);
        obj->AddTexture(new CTvx_TexCI24("Stone", 2, 2, blue));
        auto* second_group = new CTvx_TextureContainer();
        obj->AddChild(second_group);
        second_group->AddChild(new CTvx_TexCI24("wood", 1, 1, green));
        late = new CTvx_TexCI24("glass", 1, 1, green);
        second_group->AddChild(late);
    }

    SWworld world;
    // Kept only to compare addresses; the fixture never deletes them.
    CTvx_TexCI24* first = nullptr;
    CTvx_TexCI24* late = nullptr;
};

// "glass" exists only in the second group, so finding it shows that the search goes past the
// first.
TEST_F(WorldTextures, FirstExactMatchAcrossGroups) {
    EXPECT_EQ(world.gettexture("wood"), first);
    EXPECT_EQ(world.gettexture("glass"), late);
    EXPECT_EQ(world.gettexture("stone"), nullptr);  // case matters
    EXPECT_EQ(world.gettexture("woo"), nullptr);
    EXPECT_EQ(world.gettexture(nullptr), nullptr);
}

TEST_F(WorldTextures, SizeAndTexelsOnlyWhenFound) {
    uint32_t w = 77, h = 88;
    uint32_t* texels = world.gettexture("Stone", &w, &h);
    ASSERT_NE(texels, nullptr);
    EXPECT_EQ(w, 2u);
    EXPECT_EQ(h, 2u);
    // Index 3 is the last texel of the 2 x 2 image; the mask leaves the top byte out of the
    // comparison.
    EXPECT_EQ(texels[3] & 0xFFFFFFu, 0xFFu);

    // The hit above overwrote both with 2, so they are set again to show that a miss leaves them
    // untouched.
    w = 77;
    h = 88;
    EXPECT_EQ(world.gettexture("none", &w, &h), nullptr);
    EXPECT_EQ(w, 77u);
    EXPECT_EQ(h, 88u);
}

}  // namespace
