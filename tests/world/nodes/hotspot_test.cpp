// Hotspots: the "TXHS" record, the hit test, the lazy texture lookup, the chain of hotspots on a
// texture, and the alter-ego swap clipped to the texture and to the alter ego.
#include "interact/values/Property.h"
#include "support/fileformat/MemoryReader.h"
#include "scene/Object.h"
#include "scene/textures/TexCI24.h"
#include "support/scene/MeshRecords.h"
#include "support/interact/SelectionRecords.h"
#include "support/scene/TextureRecords.h"
#include "world/nodes/Hotspot.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using tvxtest::Bytes;
using tvxtest::TxhbFields;

bool load(SWhotspot* h, const Bytes& payload) {
    tvxtest::SizedRecord r(payload);
    return h->Load(&r.record);
}

// ---- hit test ----

struct HitCase {
    const char* label;
    float u, v;
    bool hit;
};

class HotspotHit : public ::testing::TestWithParam<HitCase> {};

// The rectangle from (0.7, 0.45), 0.1 by 0.1.
TEST_P(HotspotHit, StrictlyInsideAfterOneWrap) {
    SWhotspot h;
    h.setrect(0.7f, 0.45f, 0.1f, 0.1f);
    EXPECT_EQ(h.testhit(GetParam().u, GetParam().v), GetParam().hit);
}

INSTANTIATE_TEST_SUITE_P(Cases, HotspotHit,
                         ::testing::Values(HitCase{"Inside", 0.75f, 0.5f, true},
                                           HitCase{"NegativeUWraps", -0.25f, 0.5f, true},  // u becomes 0.75
                                           HitCase{"NegativeVWraps", 0.75f, -0.5f, true},  // v becomes 0.5
                                           HitCase{"WrapsOnlyOnce", -1.25f, 0.5f, false},  // -0.25 stays out
                                           HitCase{"OnTheLeftEdge", 0.7f, 0.5f, false},
                                           HitCase{"OnTheTopEdge", 0.75f, 0.45f, false},
                                           HitCase{"PastTheRight", 0.85f, 0.5f, false},
                                           HitCase{"Below", 0.75f, 0.6f, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Hotspot, StartsAsASmallRectangleWithoutPicture) {
    SWhotspot h;
    EXPECT_EQ(h.gettype(), 2);
    EXPECT_EQ(h.getu(), 0.0f);
    EXPECT_EQ(h.getv(), 0.0f);
    EXPECT_EQ(h.getw(), 0.1f);
    EXPECT_EQ(h.geth(), 0.1f);
    EXPECT_EQ(h.getpatchwidth(), 0);
    EXPECT_EQ(h.GetAlterEgo(), nullptr);
    EXPECT_FALSE(h.GetAlterEgoStatus());
    EXPECT_EQ(h.gettex(), nullptr);  // in no tree, no name
    EXPECT_FALSE(h.SetAlterEgoStatus(true));
    EXPECT_FALSE(h.SetAlterEgoStatus(false));
}

// ---- the record ----

TEST(Hotspot, LoadsGeometryNameAndAlterEgo) {
    SWworld world;
    auto* h = new SWhotspot;
    h->SWnode::add(world.getrootnode());
    TxhbFields f{"wall", "spot", 12, 0.25f, 0.5f, 0.125f, 0.0625f, 3, 2};
    const uint32_t ego[6] = {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112};
    const Bytes other = tvxtest::hunk("XTRA", Bytes{1, 2, 3});
    EXPECT_TRUE(load(h, tvxtest::txhs_payload({other, tvxtest::txhb_hunk(f), tvxtest::ci24_hunk("ego", 3, 2, ego)})));
    EXPECT_STREQ(h->gettexname(), "wall");
    EXPECT_STREQ(h->getname(), "spot");
    EXPECT_EQ(h->getid(), 12);
    EXPECT_EQ(h->getu(), 0.25f);
    EXPECT_EQ(h->getv(), 0.5f);
    EXPECT_EQ(h->getw(), 0.125f);
    EXPECT_EQ(h->geth(), 0.0625f);
    EXPECT_EQ(h->getpatchwidth(), 3);
    EXPECT_EQ(h->getpatchheight(), 2);
    CTvx_TexCI24* picture = h->GetAlterEgo();
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), 3u);
    ASSERT_EQ(picture->GetHeight(), 2u);
    ASSERT_NE(picture->Get32Bit(), nullptr);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(picture->Get32Bit()[k] & 0xFFFFFFu, ego[k]) << k;
    EXPECT_EQ(world.getrootnode()->findbyname("spot"), h);
}

// The name is set without an initial value, and a property reset (every stop) keeps it.
TEST(Hotspot, NameSurvivesAPropertyReset) {
    SWhotspot h;
    TxhbFields f{"wall", "spot", 1};
    ASSERT_TRUE(load(&h, tvxtest::txhs_payload({tvxtest::txhb_hunk(f)})));
    SWproperty2* name = h.SWproperties2::findbyname("Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getflags(), 9);
    tvx::Text t;
    name->getinitialvalue(t);
    EXPECT_TRUE(!t || t[0] == 0);
    ASSERT_TRUE(name->getcurvalue(t));
    EXPECT_STREQ(t.get(), "spot");
    h.SWproperties2::reset();
    EXPECT_STREQ(h.getname(), "spot");
    // Writing the property renames the node.
    name->setcurvalue("other");
    EXPECT_STREQ(h.getname(), "other");
}

struct RecordCase {
    const char* label;
    Bytes payload;
    std::string texname;  // "" for none
    int32_t id;
    int32_t patch_w;
    bool alterego;
};

class HotspotRecords : public ::testing::TestWithParam<RecordCase> {};

TEST_P(HotspotRecords, ShortAndBrokenRecordsLoad) {
    const RecordCase& c = GetParam();
    SWhotspot h;
    EXPECT_TRUE(load(&h, c.payload));
    EXPECT_EQ(h.gettexname() ? std::string(h.gettexname()) : std::string(), c.texname);
    EXPECT_EQ(h.getid(), c.id);
    EXPECT_EQ(h.getpatchwidth(), c.patch_w);
    EXPECT_EQ(h.GetAlterEgo() != nullptr, c.alterego);
}

Bytes cut(Bytes b, size_t drop) {
    b.resize(b.size() - drop);
    return b;
}

const TxhbFields kFields{"t", "n", 4, 0, 0, 0.5f, 0.5f, 2, 2};
const uint8_t kPixelBgr[3] = {0xEF, 0xCD, 0xAB};

INSTANTIATE_TEST_SUITE_P(
    Cases, HotspotRecords,
    ::testing::Values(
        RecordCase{"Empty", Bytes{}, "", 0, 0, false},
        RecordCase{"OnlyEnd", tvxtest::txhs_payload({}), "", 0, 0, false},
        RecordCase{"NoEnd", tvxtest::txhs_payload({tvxtest::txhb_hunk(kFields)}, false), "t", 4, 2, false},
        // The patch height is cut: it reads 0, the fields before it stay.
        RecordCase{"GeometryCut", tvxtest::txhs_payload({tvxtest::hunk("TXHB", cut(tvxtest::txhb_payload(kFields), 4))}),
                   "t", 4, 2, false},
        // A sub-hunk that claims more than the record holds ends the record.
        RecordCase{"OversizedSubHunk",
                   tvxtest::txhs_payload({tvxtest::txhb_hunk(kFields), tvxtest::hunk("XTRA", Bytes{1}, 1 << 30)}), "t",
                   4, 2, false},
        // A picture whose rows are missing still becomes the alter ego (without texels).
        RecordCase{"PictureCut",
                   tvxtest::txhs_payload({tvxtest::hunk(
                       "CI24", cut(tvxtest::ci24_record(tvxtest::TextureName("p"), 1, 1, kPixelBgr), 2))}),
                   "", 0, 0, true},
        RecordCase{"PictureHuge", tvxtest::txhs_payload({tvxtest::hunk("CI24", [] {
                                                            tvxtest::ByteWriter w;
                                                            w.str("big").u32(0x7FFFFFFF).u32(0x7FFFFFFF);
                                                            return w.take();
                                                        }())}),
                   "", 0, 0, true},
        RecordCase{"TagCut", Bytes{'T', 'X'}, "", 0, 0, false}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- texture lookup and the chain ----

TEST(Hotspot, FindsItsTextureThroughTheRootsWorldAndChainsByTexture) {
    SWworld world;
    const uint32_t texel[1] = {0};
    auto* wall = new CTvx_TexCI24("wall", 1, 1, texel);
    auto* floor = new CTvx_TexCI24("floor", 1, 1, texel);
    world.getobj()->AddTexture(wall);
    world.getobj()->AddTexture(floor);
    SWnode* root = world.getrootnode();
    auto hotspot = [root](const char* tex) {
        auto* h = new SWhotspot;
        h->settexname(tex);
        h->SWnode::add(root);
        return h;
    };
    SWhotspot* h1 = hotspot("wall");
    (new SWnode)->add(root);
    SWhotspot* h2 = hotspot("floor");
    SWhotspot* h3 = hotspot("wall");
    SWhotspot* lost = hotspot("nothing");
    EXPECT_EQ(h1->gettex(), wall);
    EXPECT_EQ(lost->gettex(), nullptr);
    EXPECT_EQ(h1->getnext(wall), h3);
    EXPECT_EQ(h1->getnext(nullptr), h2);
    EXPECT_EQ(h2->getnext(floor), nullptr);
    EXPECT_EQ(h3->getnext(wall), nullptr);
    lost->SetAlterEgo(new CTvx_TexCI24("ego", 1, 1, texel));
    EXPECT_FALSE(lost->SetAlterEgoStatus(true));

    SWhotspot loose;
    loose.settex(floor);
    EXPECT_STREQ(loose.gettexname(), "floor");
    EXPECT_EQ(loose.gettex(), floor);
}

TEST(Hotspot, SetAlterEgoLowersThePatchToThePicture) {
    const uint32_t texels[12] = {};
    SWhotspot h;
    h.setpatchsize(10, 2);
    h.SetAlterEgo(new CTvx_TexCI24("p", 4, 3, texels));
    EXPECT_EQ(h.getpatchwidth(), 4);
    EXPECT_EQ(h.getpatchheight(), 2);
    h.SetAlterEgo(nullptr);
    EXPECT_EQ(h.GetAlterEgo(), nullptr);
    EXPECT_EQ(h.getpatchwidth(), 0);
    EXPECT_EQ(h.getpatchheight(), 0);
}

// ---- the swap ----

constexpr uint32_t kSide = 8;

// Texel (x, y) of the texture and of the alter ego: distinct and recognisable.
uint32_t tex_texel(uint32_t x, uint32_t y) { return 0xFF000000u | y << 8 | x; }
uint32_t ego_texel(uint32_t x, uint32_t y) { return 0xFFAB0000u | y << 8 | x; }

struct SwapCase {
    const char* label;
    float u, v;
    int32_t patch_w, patch_h;
    uint32_t ego_w, ego_h;
    // The texels the show replaces, worked out by hand: columns [x_begin, x_end) of rows
    // [y_begin, y_end), and the texture texel that alter-ego texel (0, 0) would land on.
    int32_t x_begin, x_end, y_begin, y_end, x0, y0;
};

class HotspotSwap : public ::testing::TestWithParam<SwapCase> {
protected:
    void SetUp() override {
        std::vector<uint32_t> t;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) t.push_back(tex_texel(x, y));
        texture = new CTvx_TexCI24("wall", kSide, kSide, t.data());
        world.getobj()->AddTexture(texture);
        original.assign(texture->Get32Bit(), texture->Get32Bit() + kSide * kSide);
        hotspot = new SWhotspot;
        hotspot->SWnode::add(world.getrootnode());
        hotspot->settexname("wall");
    }

    void give_alter_ego(uint32_t w, uint32_t h) {
        std::vector<uint32_t> e;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) e.push_back(ego_texel(x, y));
        ego = new CTvx_TexCI24("ego", w, h, e.data());
        hotspot->SetAlterEgo(ego);
    }

    std::vector<uint32_t> now() const { return {texture->Get32Bit(), texture->Get32Bit() + kSide * kSide}; }

    SWworld world;
    CTvx_TexCI24* texture = nullptr;
    CTvx_TexCI24* ego = nullptr;
    SWhotspot* hotspot = nullptr;
    std::vector<uint32_t> original;
};

TEST_P(HotspotSwap, ReplacesOnlyTheClippedPatchAndRestoresIt) {
    const SwapCase& c = GetParam();
    give_alter_ego(c.ego_w, c.ego_h);
    // Patch sizes as a file gives them, past what SetAlterEgo would allow.
    hotspot->setpatchsize(c.patch_w, c.patch_h);
    hotspot->setrect(c.u, c.v, 0.1f, 0.1f);
    const std::vector<uint32_t> ego_before(ego->Get32Bit(), ego->Get32Bit() + c.ego_w * c.ego_h);

    ASSERT_TRUE(hotspot->SetAlterEgoStatus(true));
    EXPECT_TRUE(hotspot->GetAlterEgoStatus());
    const std::vector<uint32_t> shown = now();
    for (int32_t y = 0; y < int32_t(kSide); ++y)
        for (int32_t x = 0; x < int32_t(kSide); ++x) {
            const bool inside = x >= c.x_begin && x < c.x_end && y >= c.y_begin && y < c.y_end;
            const uint32_t want = inside ? ego_before[size_t(y - c.y0) * c.ego_w + size_t(x - c.x0)]
                                         : original[size_t(y) * kSide + size_t(x)];
            EXPECT_EQ(shown[size_t(y) * kSide + size_t(x)], want) << "x " << x << " y " << y;
        }
    // A second show changes nothing.
    EXPECT_FALSE(hotspot->SetAlterEgoStatus(true));
    EXPECT_EQ(now(), shown);
    // Hiding restores at the place of the show even after the rectangle moved.
    hotspot->setrect(0.0f, 0.0f, 0.1f, 0.1f);
    EXPECT_TRUE(hotspot->SetAlterEgoStatus(false));
    EXPECT_FALSE(hotspot->GetAlterEgoStatus());
    EXPECT_EQ(now(), original);
    EXPECT_FALSE(hotspot->SetAlterEgoStatus(false));
    // And again, reusing the saved area.
    hotspot->setrect(c.u, c.v, 0.1f, 0.1f);
    ASSERT_TRUE(hotspot->SetAlterEgoStatus(true));
    EXPECT_EQ(now(), shown);
    EXPECT_TRUE(hotspot->SetAlterEgoStatus(false));
    EXPECT_EQ(now(), original);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, HotspotSwap,
    ::testing::Values(
        // 0.5 of 8 is 4: texels 4..7 of rows 4..7.
        SwapCase{"Inside", 0.5f, 0.5f, 4, 4, 4, 4, 4, 8, 4, 8, 4, 4},
        // 0.3 of 8 is 2.4, truncated to 2.
        SwapCase{"Truncated", 0.3f, 0.3f, 2, 3, 2, 3, 2, 4, 2, 5, 2, 2},
        // From (6, 6) a 4 by 4 patch reaches 2 texels past the right and bottom edges.
        SwapCase{"PastTheEdge", 0.75f, 0.75f, 4, 4, 4, 4, 6, 8, 6, 8, 6, 6},
        // A 4 by 4 patch at (2, 2) with a 2 by 3 alter ego: only what the alter ego has.
        SwapCase{"SmallAlterEgo", 0.25f, 0.25f, 4, 4, 2, 3, 2, 4, 2, 5, 2, 2},
        // -0.25 of 8 is -2: the patch starts 2 texels left of the texture.
        SwapCase{"BeforeTheLeftEdge", -0.25f, 0.0f, 4, 4, 4, 4, 0, 2, 0, 4, -2, 0},
        SwapCase{"NegativeWidth", 0.5f, 0.5f, -4, 4, 4, 4, 0, 0, 0, 0, 0, 0},
        SwapCase{"WhollyOutside", 2.0f, 0.0f, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0},
        SwapCase{"HugeU", 1e30f, 0.0f, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0},
        SwapCase{"InfiniteV", 0.0f, -kInf, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0},
        SwapCase{"NaNU", kNaN, 0.0f, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.label); });

// The worked example at full size: a 0.5 by 0.5 rectangle at (0.5, 0.5) on 64 by 64 texels with a
// 32 by 32 alter ego replaces texels 32 to 63 of rows 32 to 63.
TEST(Hotspot, HalfOfASixtyFourSquareTexture) {
    SWworld world;
    std::vector<uint32_t> t(64 * 64, 0xFF000000u), e(32 * 32, 0xFF00FF00u);
    auto* texture = new CTvx_TexCI24("wall", 64, 64, t.data());
    world.getobj()->AddTexture(texture);
    auto* h = new SWhotspot;
    h->SWnode::add(world.getrootnode());
    h->settexname("wall");
    h->setrect(0.5f, 0.5f, 0.5f, 0.5f);
    h->setpatchsize(32, 32);
    h->SetAlterEgo(new CTvx_TexCI24("ego", 32, 32, e.data()));
    const uint32_t black = texture->Get32Bit()[0];
    const uint32_t green = h->GetAlterEgo()->Get32Bit()[0];
    ASSERT_NE(black, green);
    ASSERT_TRUE(h->SetAlterEgoStatus(true));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(texture->Get32Bit()[y * 64 + x], x >= 32 && y >= 32 ? green : black) << x << "," << y;
}

}  // namespace
