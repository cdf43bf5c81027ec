// Replacing one colour of a texture with another within a per-channel tolerance.
#include "scene/textures/Texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct ColorCase {
    const char* label;
    uint32_t from;
    uint32_t to;
    int32_t tolerance;
    std::vector<uint32_t> texels;
    std::vector<uint32_t> expected;
};

// Worked from the rule: a texel matches when its red, green and blue bytes each lie within the
// tolerance (clamped to 0..200) of the old colour's; a match becomes the new colour with a top
// byte of 0, whatever the top bytes of the texel and of the new colour were.
const ColorCase kCases[] = {
    {"exact match only at 0", 0x102030, 0xAABBCC, 0,
     {0xFF102030, 0x00102031, 0x7F102030, 0x00112030},
     {0x00AABBCC, 0x00102031, 0x00AABBCC, 0x00112030}},
    {"a negative tolerance is 0", 0x102030, 0xAABBCC, -5,
     {0x00102030, 0x0010202F},
     {0x00AABBCC, 0x0010202F}},
    {"one step on every channel at 1", 0x102030, 0xFF010203, 1,
     {0x00112131, 0x000F1F2F, 0x00122030, 0x00102230},
     {0x00010203, 0x00010203, 0x00122030, 0x00102230}},
    {"each channel on its own", 0x808080, 0x000000, 10,
     {0x008A8080, 0x00808A80, 0x0080808A, 0x008B8080, 0x00808B80, 0x0080808B, 0x00767676, 0x00757676},
     {0x00000000, 0x00000000, 0x00000000, 0x008B8080, 0x00808B80, 0x0080808B, 0x00000000, 0x00757676}},
    {"300 acts as 200 upward", 0x102030, 0x123456, 300,
     {0x00D8E8F8, 0x00D9E8F8, 0x00D8E9F8, 0x00D8E8F9},
     {0x00123456, 0x00D9E8F8, 0x00D8E9F8, 0x00D8E8F9}},
    {"200 reaches down to 0 from 200 but not from 201", 0xC8C8C9, 0x0000FF, 200,
     {0x00000001, 0x00000000, 0xFFC8C8C9},
     {0x000000FF, 0x00000000, 0x000000FF}},
};

TEST(TextureColorReplacement, FollowsTheChannelTolerance) {
    for (const ColorCase& c : kCases) {
        SCOPED_TRACE(c.label);
        auto* texels = new uint32_t[c.texels.size()];
        std::copy(c.texels.begin(), c.texels.end(), texels);
        CTvx_Texture texture(int32_t(c.texels.size()), 1, texels);
        size_t matches = 0;
        for (size_t i = 0; i < c.texels.size(); ++i) matches += c.texels[i] != c.expected[i] ? 1 : 0;
        // A texel equal to its replacement still counts; none of the cases has one.
        EXPECT_EQ(texture.ReplaceColor(c.from, c.to, c.tolerance), matches);
        const std::vector<uint32_t> got(texture.Get32Bit(), texture.Get32Bit() + c.texels.size());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(TextureColorReplacement, TestsEveryTexelOfAWholePicture) {
    auto* texels = new uint32_t[6]{0x01, 0x02, 0x01, 0x01, 0x03, 0x01};
    CTvx_Texture texture(3, 2, texels);
    EXPECT_EQ(texture.ReplaceColor(0x01, 0x09, 0), 4u);
    const std::vector<uint32_t> got(texture.Get32Bit(), texture.Get32Bit() + 6);
    EXPECT_EQ(got, (std::vector<uint32_t>{0x09, 0x02, 0x09, 0x09, 0x03, 0x09}));
}

TEST(TextureColorReplacement, ATextureWithoutTexelsChangesNothing) {
    CTvx_Texture texture;
    EXPECT_EQ(texture.ReplaceColor(0, 0, 200), 0u);
}

}  // namespace
