// Cursor sprites and sprite banks: set-up, the sprite records, best fit, resizing and the world's
// list of banks.
#include "scene/Limits.h"
#include "scene/sprites/SpriteBank.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/SpriteFixtures.h"
#include "support/scene/SpriteRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace tvxtest;
using tvx::scene::kMaxSpriteSide;

namespace {

// Returns the sprite whether or not the load succeeded, so a test can look at what a failed load
// left. The load's result goes to answer, which may stay null when only the sprite matters.
std::unique_ptr<CTvx_Sprite> loaded_sprite(const Bytes& record, bool* answer = nullptr) {
    auto s = std::make_unique<CTvx_Sprite>();
    const bool ok = load_record(record, [&](CTvx_HunkFile* f) { return s->Load(f); });
    if (answer) *answer = ok;
    return s;
}

bool load_banks(CTvx_Sprites& list, const Bytes& record) {
    return load_record(record, [&](CTvx_HunkFile* f) { return list.Load(f); });
}

// A sprite built in code whose picture has `colours` distinct colours.
CTvx_Sprite* counted(int32_t width, int32_t height, int32_t colours) {
    // The sprite comes back as a bare pointer. Tests either give it to a bank that accepts it, or
    // hold it in a unique_ptr when the bank is expected to refuse it.
    auto* s = new CTvx_Sprite(width, height, CTvx_Sprite::kColour);
    for (int32_t i = 0; i < width * height; ++i) {
        // Colours repeat in a cycle, so the picture reaches the full number only with at least
        // that many pixels: 16 x 16 with 400 asked holds 256. The low byte goes to red and the
        // next to green, which keeps values above 255 distinct: 0 gives (0, 0, 7) and 256 gives
        // (0, 1, 7).
        const int32_t c = i % colours;
        s->GetImage()->SetPixel(i % width, i / width, CTvx_SColor{uint8_t(c), uint8_t(c >> 8), 7});
    }
    // The pixels were written through the picture, so a count taken earlier is dropped and the
    // next GetColorCount works from the finished pixels.
    s->GetImage()->InvalidateColorCount();
    return s;
}

std::vector<std::string> bank_names(const CTvx_Sprites& list) {
    std::vector<std::string> names;
    // A null name is shown as (none), since building a std::string from a null pointer is
    // undefined.
    for (const CTvx_SpriteBank* b = list.GetFirst(); b; b = b->GetNext()) names.push_back(b->GetName() ? b->GetName() : "(none)");
    return names;
}

}  // namespace

TEST(Sprite, DepthFollowsTheColourCount) {
    // The pairs sit on both sides of each step: up to 2 colours give 1 bit, 3 to 16 give 4, 17 to
    // 256 give 8, and 257 or more give 24. Three colours go straight to 4 bits, as there is no
    // 2-bit step.
    const std::pair<uint32_t, int16_t> cases[] = {{0, 1},  {1, 1},   {2, 1},   {3, 4},    {16, 4},
                                                  {17, 8}, {256, 8}, {257, 24}, {1u << 24, 24}};
    for (const auto& [colours, bpp] : cases) EXPECT_EQ(CTvx_Sprite_GetBpp(colours), bpp) << colours;

    std::unique_ptr<CTvx_Sprite> s(counted(32, 32, 300));
    EXPECT_EQ(s->GetColorCount(), 300u);
    EXPECT_EQ(s->GetBpp(), 24);
    EXPECT_EQ(CTvx_Sprite().GetBpp(), 1) << "no picture, no colours";
}

struct InitCase {
    const char* label;
    int32_t width, height;
    uint8_t type;
    // Expected answer of Init; false also means that the sprite must end up with neither picture
    // nor mask.
    bool ok;
};

class SpriteInit : public ::testing::TestWithParam<InitCase> {};

TEST_P(SpriteInit, ChecksSizesAndKinds) {
    const InitCase c = GetParam();
    CTvx_Sprite s;
    // Set before Init so that the zero read back afterwards proves Init clears the hot spot, in
    // the refused cases as well as the accepted ones.
    s.SetXHotSpot(4);
    EXPECT_EQ(s.Init(c.width, c.height, c.type), c.ok);
    EXPECT_EQ(s.GetXHotSpot(), 0);
    if (!c.ok) {
        EXPECT_EQ(s.GetImage(), nullptr);
        EXPECT_EQ(s.GetMask(), nullptr);
        return;
    }
    ASSERT_NE(s.GetImage(), nullptr);
    ASSERT_NE(s.GetMask(), nullptr);
    EXPECT_EQ(s.GetWidth(), c.width);
    EXPECT_EQ(s.GetHeight(), c.height);
    EXPECT_EQ(s.GetMask()->GetWidth(), c.width);
    EXPECT_EQ(dynamic_cast<CTvx_ColorSpriteMask*>(s.GetImage()) != nullptr, c.type == CTvx_Sprite::kColour);
    EXPECT_EQ(s.GetImage()->GetPixel(c.width - 1, c.height - 1), (CTvx_SColor{0, 0, 0}));
    EXPECT_FALSE(s.GetMask()->GetBit(0, 0));
}

// The side limit is inclusive: kMaxSpriteSide passes and one more fails. Types 0 and 3 lie just
// outside the accepted 1 and 2. The labels become test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SpriteInit,
                         ::testing::Values(InitCase{"Mono1x1", 1, 1, 1, true}, InitCase{"ColourLargest", kMaxSpriteSide, kMaxSpriteSide, 2, true},
                                           InitCase{"ZeroWidth", 0, 5, 2, false}, InitCase{"ZeroHeight", 5, 0, 1, false},
                                           InitCase{"TooWide", kMaxSpriteSide + 1, 1, 2, false},
                                           InitCase{"NegativeWidth", -1, 4, 2, false}, InitCase{"Type0", 4, 4, 0, false},
                                           InitCase{"Type3", 4, 4, 3, false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Sprite, CopiesAreDeep) {
    CTvx_Sprite s(3, 2, CTvx_Sprite::kColour);
    s.SetName("arrow");
    s.SetXHotSpot(2);
    s.SetYHotSpot(1);
    s.GetImage()->SetPixel(1, 1, CTvx_SColor{9, 8, 7});
    s.GetMask()->SetBit(2, 0, true);
    CTvx_Sprite copy(&s);
    EXPECT_STREQ(copy.GetName(), "arrow");
    EXPECT_EQ(copy.GetType(), CTvx_Sprite::kColour);
    EXPECT_EQ(copy.GetXHotSpot(), 2);
    EXPECT_EQ(copy.GetYHotSpot(), 1);
    // The source is changed after the copy was made. If the two shared a picture or a mask, the
    // copy would now read black and clear.
    s.GetImage()->SetPixel(1, 1, CTvx_SColor{});
    s.GetMask()->SetBit(2, 0, false);
    EXPECT_EQ(copy.GetImage()->GetPixel(1, 1), (CTvx_SColor{9, 8, 7}));
    EXPECT_TRUE(copy.GetMask()->GetBit(2, 0));

    CTvx_Sprite mono(9, 1, CTvx_Sprite::kMonochrome);
    mono.GetImage()->SetPixel(8, 0, CTvx_SColor{1, 1, 1});
    // copy already holds a named colour sprite, so this shows that Init from another sprite
    // replaces the kind, the picture and the name. mono was never named, hence the null name
    // expected below.
    copy.Init(&mono);
    EXPECT_EQ(copy.GetType(), CTvx_Sprite::kMonochrome);
    EXPECT_EQ(copy.GetName(), nullptr);
    ASSERT_NE(dynamic_cast<CTvx_MonochromeSpriteMask*>(copy.GetImage()), nullptr);
    EXPECT_EQ(copy.GetImage()->GetPixel(8, 0), (CTvx_SColor{255, 255, 255}));
}

// ---- the sprite record ----

TEST(SpriteRecord, LoadsPictureMaskNameAndHotSpot) {
    SpriteSpec spec;
    spec.width = 2;
    spec.height = 2;
    spec.type = 2;
    spec.name = "hand";
    spec.hot_x = 1;
    spec.hot_y = -2;
    // Pixels run row by row, three bytes each in red, green, blue order, so the fourth, 0a0b0c, is
    // (1, 1) and reads 10, 11, 12.
    spec.colour = hex("010203 040506 070809 0a0b0c");
    spec.mask_rows = {".#", "#."};
    bool ok = false;
    auto s = loaded_sprite(sprite(spec), &ok);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(s->GetName(), "hand");
    EXPECT_EQ(s->GetXHotSpot(), 1);
    EXPECT_EQ(s->GetYHotSpot(), -2);
    EXPECT_EQ(s->GetImage()->GetPixel(1, 1), (CTvx_SColor{10, 11, 12}));
    EXPECT_TRUE(s->GetMask()->GetBit(1, 0));
    EXPECT_TRUE(s->GetMask()->GetBit(0, 1));
    EXPECT_FALSE(s->GetMask()->GetBit(0, 0));
    // Four distinct colours fall in the 3 to 16 step, hence 4 bits.
    EXPECT_EQ(s->GetBpp(), 4);

    spec.type = 1;
    spec.rows = {"#.", ".#"};
    auto m = loaded_sprite(sprite(spec), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(m->GetType(), 1);
    EXPECT_EQ(m->GetImage()->GetPixel(0, 0), (CTvx_SColor{255, 255, 255}));
    EXPECT_EQ(m->GetImage()->GetPixel(1, 0), (CTvx_SColor{0, 0, 0}));
    EXPECT_EQ(m->GetBpp(), 1);
}

TEST(SpriteRecord, OrderAndRepeats) {
    const Bytes pixels = hex("ffffff");
    bool ok = false;
    // A picture before the size record has nothing to load into and is skipped.
    auto early = loaded_sprite(sprite({picture({colour_record(1, 1, pixels)}), sprite_size(1, 1, 2, "e"),
                                       sprite_hunk("ZZZZ", hex("01"))}),
                               &ok);
    // The unknown ZZZZ hunk after the size record must not fail the load either.
    ASSERT_TRUE(ok);
    EXPECT_EQ(early->GetImage()->GetPixel(0, 0), (CTvx_SColor{0, 0, 0}));

    // A second size record replaces the first picture and mask.
    auto twice = loaded_sprite(sprite({sprite_size(4, 4, 2, "a"), picture({colour_record(4, 4, Bytes(48, 9))}),
                                       sprite_size(1, 1, 1, "b"), picture({mono_record(1, 1, hex("0080"))})}),
                               &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(twice->GetWidth(), 1);
    EXPECT_EQ(twice->GetType(), 1);
    EXPECT_STREQ(twice->GetName(), "b");
    EXPECT_EQ(twice->GetImage()->GetPixel(0, 0), (CTvx_SColor{255, 255, 255}));

    // A picture record of another size leaves the picture black; the sprite still loads.
    auto other = loaded_sprite(sprite({sprite_size(2, 1, 2, "o"), picture({colour_record(1, 1, pixels)}),
                                       transparency({mono_record(2, 1, hex("0000"))})}),
                               &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(other->GetImage()->GetPixel(0, 0), (CTvx_SColor{0, 0, 0}));
}

struct BadSprite {
    const char* label;
    Bytes record;
};

class SpriteRecordFailures : public ::testing::TestWithParam<BadSprite> {};

TEST_P(SpriteRecordFailures, FailTheSprite) {
    bool ok = true;
    auto s = loaded_sprite(GetParam().record, &ok);
    EXPECT_FALSE(ok);
}

namespace {

// A size record followed by enough bytes for its picture and mask, so that only the size or
// type decides.
Bytes padded(int32_t width, int32_t height, uint8_t type) {
    // The 64 bytes of padding more than cover a 2 x 2 colour picture, which takes 12 bytes at
    // three a pixel.
    return sprite({sprite_size(width, height, type, "x"), sprite_hunk("PADS", Bytes(64, 0))});
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, SpriteRecordFailures,
    ::testing::Values(
        BadSprite{"ZeroWidth", padded(0, 2, 2)}, BadSprite{"ZeroHeight", padded(2, 0, 1)},
        BadSprite{"NegativeHeight", padded(2, -2, 2)}, BadSprite{"WiderThanTheCap", padded(kMaxSpriteSide + 1, 1, 1)},
        BadSprite{"HugeBoth", padded(INT32_MAX, INT32_MAX, 2)}, BadSprite{"Type0", padded(2, 2, 0)},
        BadSprite{"Type3", padded(2, 2, 3)},
        // 64 x 64 in colour needs 12,288 picture bytes and 513 mask bytes that the record lacks.
        BadSprite{"LargerThanItsRecord", sprite({sprite_size(64, 64, 2, "big")})},
        BadSprite{"TruncatedSizeRecord",
                  [] {
                      Bytes b = sprite({sprite_size(1, 1, 2, "x")});
                      // Removing 8 bytes from the end cuts into the contents of the size record
                      // while the bytes before them stay as written, so the load runs out of data
                      // in the middle of that record.
                      b.resize(b.size() - 8);
                      return b;
                  }()}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SpriteRecord, EveryCutFailsOrLoadsSafely) {
    const Bytes whole = counted_sprite(5, 3, 6, 2, 1);
    // Bytes 16 to 29 are the size record's contents (width, height, type, name "s").
    for (size_t n = 0; n < whole.size(); ++n) {
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(n));
        bool ok = true;
        auto s = loaded_sprite(cut, &ok);
        if (ok) {
            EXPECT_LE(s->GetWidth(), 5) << n;
        }
        // n counts the bytes kept, so byte 29 is present only from n = 30 on. From 16 to 29 the
        // size contents are incomplete, and the load has to fail rather than go on with a partial
        // size.
        if (n >= 16 && n < 30) {
            EXPECT_FALSE(ok) << n;
        }
    }
}

// ---- resizing ----

TEST(Sprite, ResizeScalesTheHotSpotByTheShrinkFactor) {
    struct Case {
        int32_t width, height, hot_x, hot_y, to_w, to_h, want_x, want_y;
    } cases[] = {
        {32, 32, 31, 5, 16, 16, 15, 2},   // k = 2
        {48, 48, 47, -5, 16, 16, 15, -1}, // k = 3, toward zero
        {20, 16, 19, 15, 16, 16, 9, 7},   // f = 1.25, k = 2
        {16, 16, 15, 15, 16, 16, 15, 15}, // k = 1
        {8, 8, 7, 7, 16, 16, 7, 7},       // growing: k = 1
    };
    // One whole factor k divides both coordinates. In the 20 x 16 case only the width shrinks, by
    // 1.25, yet k is 2 for both: 19 / 2 = 9 and 15 / 2 = 7. Division drops the fraction toward
    // zero, so -5 / 3 is -1 and not -2.
    for (const Case& c : cases) {
        CTvx_Sprite s(c.width, c.height, CTvx_Sprite::kColour);
        s.SetXHotSpot(c.hot_x);
        s.SetYHotSpot(c.hot_y);
        s.Resize(c.to_w, c.to_h);
        EXPECT_EQ(s.GetXHotSpot(), c.want_x) << c.width;
        EXPECT_EQ(s.GetYHotSpot(), c.want_y) << c.width;
        EXPECT_EQ(s.GetWidth(), c.to_w);
        EXPECT_EQ(s.GetMask()->GetWidth(), c.to_w);
        EXPECT_EQ(s.GetMask()->GetHeight(), c.to_h);
    }
    CTvx_Sprite s(32, 32, CTvx_Sprite::kColour);
    s.SetXHotSpot(31);
    // A side of zero or less must leave the sprite as it was, hot spot included. The -4 x -4 pair
    // shows that two negative sides are refused even though their product is positive.
    for (auto [w, h] : {std::pair{0, 16}, std::pair{16, 0}, std::pair{-4, -4}}) {
        s.Resize(w, h);
        EXPECT_EQ(s.GetWidth(), 32);
        EXPECT_EQ(s.GetXHotSpot(), 31);
    }
    CTvx_Sprite().Resize(16, 16);  // no picture: nothing happens
}

TEST(Sprite, ResizeUsesTheOldMaskForThePictureAndRecounts) {
    // 2 x 1 to 1 x 1: k = 2, so the block is 2 x 2. The left pixel is covered by the mask; the
    // right one and the two beyond the source row are counted: (0, 60, 0) / 3. The mask (its own
    // reference) keeps a clear bit.
    CTvx_Sprite s(2, 1, CTvx_Sprite::kColour);
    s.GetImage()->SetPixel(0, 0, CTvx_SColor{200, 0, 0});
    s.GetImage()->SetPixel(1, 0, CTvx_SColor{0, 60, 0});
    s.GetMask()->SetBit(0, 0, true);
    // Asking here makes the sprite count the colours of the old picture. A count kept through
    // Resize would still say 2 at the end of the test, where 1 is expected.
    EXPECT_EQ(s.GetColorCount(), 2u);
    s.Resize(1, 1);
    // If the mask were ignored, the covered red pixel would count too, giving (200, 60, 0) / 4 =
    // (50, 15, 0).
    EXPECT_EQ(s.GetImage()->GetPixel(0, 0), (CTvx_SColor{0, 20, 0}));
    EXPECT_FALSE(s.GetMask()->GetBit(0, 0));
    EXPECT_EQ(s.GetColorCount(), 1u);
}

// ---- banks ----

TEST(SpriteBank, RefusesASecondSpriteOfTheSameDepthAndSize) {
    // A 16 x 16 picture holds at most 256 colours: 8 bits deep with 200 and more.
    CTvx_SpriteBank bank;
    EXPECT_TRUE(bank.Add(counted(16, 16, 200)));
    // Asking for 400 still yields only 256 colours in 256 pixels, so this sprite is 8 bits deep
    // like the first and clashes with it. The test keeps ownership because the bank refuses it.
    std::unique_ptr<CTvx_Sprite> same(counted(16, 16, 400));
    EXPECT_FALSE(bank.CanAccept(same.get()));
    EXPECT_FALSE(bank.Add(same.get()));
    // With the clashing sprite left out of the comparison the same candidate is acceptable, which
    // is the question a replacement has to ask.
    EXPECT_TRUE(bank.CanAcceptExcept(same.get(), bank.GetFirst()));
    EXPECT_TRUE(bank.Add(counted(16, 16, 10)));  // 4 bits
    EXPECT_TRUE(bank.Add(counted(16, 8, 200)));  // other size
    EXPECT_EQ(bank.getnumelements(), 3);
    EXPECT_FALSE(bank.CanAccept(nullptr));
}

TEST(SpriteBank, ReplaceTakesThePlaceOfTheOldSprite) {
    CTvx_SpriteBank bank;
    CTvx_Sprite* a = counted(8, 8, 2);
    CTvx_Sprite* b = counted(16, 16, 2);
    CTvx_Sprite* c = counted(32, 32, 2);
    bank.Add(a);
    bank.Add(b);
    bank.Add(c);
    std::unique_ptr<CTvx_Sprite> clash(counted(32, 32, 2));
    // Leaving b out of the comparison is not enough here, since c stays in the bank and is also 32
    // x 32 at 1 bit.
    EXPECT_FALSE(bank.Replace(b, clash.get())) << "c has its depth and size";
    auto* fresh = counted(24, 24, 2);
    ASSERT_TRUE(bank.Replace(b, fresh));
    // After a successful Replace the old sprite no longer belongs to the bank, so the test has to
    // free it. After a refusal the new sprite stays with the test, as clash does.
    std::unique_ptr<CTvx_Sprite> old(b);
    EXPECT_EQ(bank.GetFirst(), a);
    EXPECT_EQ(a->GetNext(), fresh);
    EXPECT_EQ(fresh->GetNext(), c);
    EXPECT_EQ(bank.getnumelements(), 3);
    // The same size as the sprite it replaces is fine.
    auto* same = counted(24, 24, 2);
    ASSERT_TRUE(bank.Replace(fresh, same));
    delete fresh;
    std::unique_ptr<CTvx_Sprite> stranger(counted(4, 4, 2));
    std::unique_ptr<CTvx_Sprite> other(counted(5, 5, 2));
    EXPECT_FALSE(bank.Replace(stranger.get(), other.get())) << "not a sprite of this bank";
}

struct FitCase {
    const char* label;
    std::vector<std::array<int32_t, 3>> sprites;  // width, height, colours
    int32_t width, height;
    int16_t bpp;
    int expected;  // index of the answer
};

class BestFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(BestFit, DepthFirstThenStrictlyNearerInBothSizes) {
    const FitCase& c = GetParam();
    CTvx_SpriteBank bank;
    std::vector<CTvx_Sprite*> held;
    for (const auto& s : c.sprites) {
        held.push_back(counted(s[0], s[1], s[2]));
        // Two entries of equal depth and size would be refused, so a badly written table stops
        // here instead of showing up as a wrong best fit.
        ASSERT_TRUE(bank.Add(held.back()));
    }
    EXPECT_EQ(bank.Get(c.width, c.height, c.bpp), held[size_t(c.expected)]);
}

// Depths follow from the colour counts: 2 gives 1 bit, 16 gives 4, 200 gives 8 and 300 gives 24.
// In NearerDepthLater the distances from 24 are 23, 20 and 0, so the 64 x 64 sprite wins despite
// its size. Alone shows that a single sprite is the answer however poorly it fits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BestFit,
    ::testing::Values(
        // 24 bits and 8 bits asked at 24: depth wins over size.
        FitCase{"DepthWins", {{32, 32, 300}, {16, 16, 200}}, 16, 16, 24, 0},
        FitCase{"SmallerLater", {{32, 32, 200}, {16, 16, 200}}, 16, 16, 24, 1},
        FitCase{"SmallerFirst", {{16, 16, 200}, {32, 32, 200}}, 16, 16, 24, 0},
        // Mixed size differences keep the earlier sprite.
        FitCase{"MixedKeepsFirst", {{16, 32, 200}, {32, 16, 200}}, 20, 20, 24, 0},
        // Equal in one direction, nearer in the other: not strictly nearer in both.
        FitCase{"OneEqualSideKeepsFirst", {{32, 16, 200}, {16, 16, 200}}, 16, 16, 24, 0},
        FitCase{"NearerDepthLater", {{16, 16, 2}, {16, 16, 16}, {64, 64, 300}}, 16, 16, 24, 2},
        // Asked at 14 bits, 4 and 24 bits are both 10 away.
        FitCase{"EqualDepthDifferencesBothWays", {{16, 16, 16}, {32, 32, 300}}, 16, 16, 14, 0},
        FitCase{"Alone", {{100, 3, 2}}, 16, 16, 24, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SpriteBank, EmptyBankHasNoBestFit) { EXPECT_EQ(CTvx_SpriteBank().Get(16, 16, 24), nullptr); }

// ---- the list of banks ----

TEST(Sprites, LoadsBanksInOrderAndDropsDuplicateSprites) {
    const Bytes record = sprites_record(
        {bank({bank_info("Arrow", 70), sprite_list({counted_sprite(16, 16, 200), counted_sprite(16, 16, 500),
                                                    counted_sprite(8, 8, 3)})}),
         sprite_hunk("ZZZZ", hex("0102")),
         bank({sprite_hunk("QQQQ", {}), bank_info(std::nullopt, 0xFFFFFFFFu), sprite_list({})})});
    CTvx_Sprites list;
    // A dropped duplicate and the unknown hunks, one beside the banks and one inside a bank, must
    // not turn the answer false.
    ASSERT_TRUE(load_banks(list, record));
    EXPECT_EQ(bank_names(list), (std::vector<std::string>{"Arrow", "(none)"}));
    const CTvx_SpriteBank* arrow = list.GetFirst();
    EXPECT_EQ(arrow->GetHandle(), 70u);
    EXPECT_EQ(arrow->getnumelements(), 2) << "the second 16 x 16 at 8 bits is dropped";
    // The sprite after the first is the 8 x 8 one with 3 colours, so the dropped sprite left no
    // gap in the links.
    EXPECT_EQ(arrow->GetFirst()->GetNext()->GetBpp(), 4);
    EXPECT_EQ(arrow->GetNext()->GetHandle(), 0xFFFFFFFFu) << "handles are taken as stored";
    EXPECT_EQ(list.Get(70u), arrow);
    EXPECT_EQ(list.Get(0xFFFFFFFFu), arrow->GetNext());
    EXPECT_EQ(list.Get(71u), nullptr);
    EXPECT_EQ(list.Get("Arrow"), arrow);
    EXPECT_EQ(list.Get("arrow"), nullptr);
    // The cast picks the overload that takes a name; null is a valid question there and finds
    // nothing.
    EXPECT_EQ(list.Get(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(list.Get(""), nullptr) << "banks without a name never match";
}

TEST(Sprites, AFailingSpriteFailsItsBankAndTheList) {
    const Bytes record = sprites_record({bank({bank_info("first", 1), sprite_list({counted_sprite(4, 4, 2)})}),
                                         bank({bank_info("second", 2), sprite_list({sprite({sprite_size(0, 4, 2, "")})})}),
                                         bank({bank_info("third", 3)})});
    CTvx_Sprites list;
    EXPECT_FALSE(load_banks(list, record));
    // The sprite of zero width costs the list the whole second bank, and the third, which has no
    // fault of its own, is absent too. The first was read before the failure and stays.
    EXPECT_EQ(bank_names(list), (std::vector<std::string>{"first"}));
}

TEST(Sprites, EveryCutOfARecordIsSafe) {
    const Bytes record = sprites_record({bank({bank_info("a", 1), sprite_list({counted_sprite(3, 3, 5, 1, 1)})}),
                                         bank({bank_info("b", 2), sprite_list({counted_sprite(9, 2, 2)})})});
    for (size_t n = 0; n < record.size(); ++n) {
        Bytes cut(record.begin(), record.begin() + std::ptrdiff_t(n));
        CTvx_Sprites list;
        // The answer is ignored, because a cut that falls between two records may look like a
        // shorter but complete list. What counts is that the walk below finds sane contents: at
        // most the two stored banks, and no sprite wider than the widest one stored, 9.
        load_banks(list, cut);
        EXPECT_LE(list.getnumelements(), 2) << n;
        for (const CTvx_SpriteBank* b = list.GetFirst(); b; b = b->GetNext())
            for (const CTvx_Sprite* sp = b->GetFirst(); sp; sp = sp->GetNext()) EXPECT_LE(sp->GetWidth(), 9) << n;
    }
}

TEST(Sprites, CreateNewSpriteNamesAfterTheCountAndTakesAFreshHandle) {
    CTvx_Sprites list;
    ASSERT_TRUE(load_banks(list, sprites_record({bank({bank_info("one", 5)}), bank({bank_info("two", 6)})})));
    CTvx_SpriteBank* made = list.CreateNewSprite();
    // The number is the count including the new bank: two loaded plus this one gives Cursor3, and
    // the next gives Cursor4.
    EXPECT_STREQ(made->GetName(), "Cursor3");
    EXPECT_EQ(list.getnumelements(), 3);
    EXPECT_EQ(made->GetFirst(), nullptr);
    EXPECT_NE(made->GetHandle(), 0u);
    CTvx_SpriteBank* next = list.CreateNewSprite();
    EXPECT_STREQ(next->GetName(), "Cursor4");
    // Distinct handles are what lets Get by handle find one new bank and not the other.
    EXPECT_NE(next->GetHandle(), made->GetHandle());
    EXPECT_EQ(list.Get(next->GetHandle()), next);
}
