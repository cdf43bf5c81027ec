// The Unix cursor bag: the recorded native choice, sprite cursors that fall back to the arrow,
// and the banks it shrinks to cursor size.
#include "plugin/unix/UnixCursorBag.h"
#include "scene/sprites/SpriteBank.h"
#include "support/scene/SpriteFixtures.h"
#include "support/scene/SpriteRecords.h"

#include <gtest/gtest.h>

#include <string>

using namespace tvxtest;

namespace {

// The world's banks, read from their records.
struct Banks {
    CTvx_Sprites list;

    // A constructor cannot use the ASSERT macros, which return from their function, so a record
    // that fails to load is reported here and the test still goes on with whatever the list holds.
    explicit Banks(const Bytes& record) {
        EXPECT_TRUE(load_record(record, [&](CTvx_HunkFile* f) { return list.Load(f); }));
    }
    // Gives a bank that can be changed even from const Banks, because AddCursor resizes sprites in
    // place and the tests then read the new sizes from the same bank.
    CTvx_SpriteBank* operator[](const char* name) const { return list.Get(name); }
};

}  // namespace

TEST(UnixCursorBag, StartsWithTheArrowAndRecordsFocus) {
    CUnixCursorBag bag(true);
    EXPECT_EQ(bag.GetSelectedNativeCursor(), UnixCursorKind::Arrow);
    EXPECT_EQ(bag.GetSelectedSpriteCursor(), nullptr);
    EXPECT_TRUE(bag.HasFocus());
    bag.WeHaveFocus(false);
    EXPECT_FALSE(bag.HasFocus());
    // The constructor's argument is the focus the bag starts with, so false must show without any
    // call to WeHaveFocus.
    EXPECT_FALSE(CUnixCursorBag(false).HasFocus());
}

// One native cursor code and what it selects from two different starting points. The label becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct NativeCase {
    const char* label;
    int32_t code;
    UnixCursorKind after_arrow;  // selection when asked right after construction
    // Comparing the two results tells a code that keeps the selection from one that selects the
    // arrow: 4 gives Arrow then Point, so it keeps, while 9 gives Arrow both times, so it selects.
    UnixCursorKind after_point;  // selection when asked with the point cursor selected
};

class NativeCursorChoice : public ::testing::TestWithParam<NativeCase> {};

TEST_P(NativeCursorChoice, SelectsOrKeeps) {
    const NativeCase& c = GetParam();
    CUnixCursorBag fresh(true);
    // The cast lets the table pass numbers such as -1 and 1000. The call answers true for every
    // row, also where the selection stays as it was.
    EXPECT_TRUE(fresh.SetNativeCursor(RvxNativeCursor(c.code), true, false));
    EXPECT_EQ(fresh.GetSelectedNativeCursor(), c.after_arrow);

    CUnixCursorBag pointing(true);
    // Starts from something other than the default arrow; otherwise a kept selection would look
    // the same as a newly chosen arrow.
    pointing.SetNativeCursor(RvxCursorPoint, false, false);
    EXPECT_TRUE(pointing.SetNativeCursor(RvxNativeCursor(c.code), false, true));
    EXPECT_EQ(pointing.GetSelectedNativeCursor(), c.after_point);
}

using K = UnixCursorKind;
INSTANTIATE_TEST_SUITE_P(
    Codes, NativeCursorChoice,
    ::testing::Values(NativeCase{"Arrow", 1, K::Arrow, K::Arrow}, NativeCase{"Point", 2, K::Point, K::Point},
                      NativeCase{"PointPress", 3, K::PointPress, K::PointPress},
                      // The version-1 navigation cursors keep whatever was selected.
                      NativeCase{"Move", 4, K::Arrow, K::Point}, NativeCase{"Rotate", 5, K::Arrow, K::Point},
                      NativeCase{"Spin", 6, K::Arrow, K::Point}, NativeCase{"Zoom", 7, K::Arrow, K::Point},
                      // Everything else is the arrow, busy cursors included.
                      NativeCase{"Unused8", 8, K::Arrow, K::Arrow}, NativeCase{"Busy", 9, K::Arrow, K::Arrow},
                      NativeCase{"BusyAfterAbort", 10, K::Arrow, K::Arrow}, NativeCase{"Zero", 0, K::Arrow, K::Arrow},
                      NativeCase{"Negative", -1, K::Arrow, K::Arrow}, NativeCase{"Large", 1000, K::Arrow, K::Arrow}),
    [](const auto& info) { return std::string(info.param.label); });

struct AddCase {
    const char* label;
    int32_t width, height, colours;
    // A sprite with either side over 16 becomes 16 x 16 without keeping its proportions: 40 x 10
    // ends as 16 x 16, its height growing. One that fits within 16 x 16 is not enlarged, so 8 x 8
    // stays 8 x 8.
    int32_t want_width, want_height;
};

class AddCursor : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddCursor, ShrinksTheBestSpriteToCursorSize) {
    const AddCase& c = GetParam();
    const Banks banks(sprites_record({bank({bank_info("b", 1), sprite_list({counted_sprite(c.width, c.height, c.colours)})})}));
    CUnixCursorBag bag(true);
    // True means only that the bank had a sprite to prepare, not that the bag can select it later,
    // as the end of this test shows.
    EXPECT_TRUE(bag.AddCursor(banks["b"]));
    const CTvx_Sprite* s = banks["b"]->GetFirst();
    EXPECT_EQ(s->GetWidth(), c.want_width);
    EXPECT_EQ(s->GetHeight(), c.want_height);
    // The mask has to shrink together with the picture, or the two would no longer cover the same
    // pixels.
    EXPECT_EQ(s->GetMask()->GetWidth(), c.want_width);
    EXPECT_EQ(s->GetMask()->GetHeight(), c.want_height);
    // No entry is kept: the bank is offered again as if new, and is never selected.
    EXPECT_TRUE(bag.AddCursor(banks["b"]));
    EXPECT_FALSE(bag.SetSpriteCursor(banks["b"], true));
    EXPECT_EQ(bag.GetSelectedSpriteCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, AddCursor,
                         ::testing::Values(AddCase{"Larger", 32, 32, 300, 16, 16}, AddCase{"Smaller", 8, 8, 64, 8, 8},
                                           AddCase{"Exact", 16, 16, 256, 16, 16},
                                           AddCase{"Taller", 16, 32, 300, 16, 16}, AddCase{"Wider", 40, 10, 300, 16, 16},
                                           AddCase{"Tiny", 1, 1, 1, 1, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

// The hot spot scales by the same factor as the sprite and rounds down: 31 * 16 / 32 = 15.5 gives
// 15, and 5 * 16 / 32 = 2.5 gives 2.
TEST(UnixCursorBag, AddCursorResizesOnlyTheBestFitAndScalesItsHotSpot) {
    // The 32 x 32 sprite is 24 bits deep and wins over the 16 x 16 one of 8 bits.
    const Banks banks(sprites_record({bank({bank_info("hand", 3), sprite_list({counted_sprite(16, 16, 200, 3, 3),
                                                                                counted_sprite(32, 32, 300, 31, 5)})})}));
    // The bag has no focus here, which does not keep AddCursor from resizing.
    CUnixCursorBag bag(false);
    ASSERT_TRUE(bag.AddCursor(banks["hand"]));
    // The sprites come in the order of the record, so the first is the 16 x 16 one and the next is
    // the one that was resized.
    const CTvx_Sprite* small = banks["hand"]->GetFirst();
    const CTvx_Sprite* large = small->GetNext();
    EXPECT_EQ(large->GetWidth(), 16);
    EXPECT_EQ(large->GetXHotSpot(), 15);
    EXPECT_EQ(large->GetYHotSpot(), 2);
    EXPECT_EQ(small->GetWidth(), 16);
    EXPECT_EQ(small->GetXHotSpot(), 3);
}

// The first bank has its info record but no sprite list, the second is null; both answer false
// instead of failing.
TEST(UnixCursorBag, BanksWithoutSpritesAreRefused) {
    const Banks banks(sprites_record({bank({bank_info("none", 9)})}));
    CUnixCursorBag bag(true);
    EXPECT_FALSE(bag.AddCursor(banks["none"]));
    EXPECT_FALSE(bag.AddCursor(nullptr));
}

TEST(UnixCursorBag, SpriteCursorsFallBackToNativeOnes) {
    const Banks banks(sprites_record({bank({bank_info("b", 1), sprite_list({counted_sprite(16, 16, 3)})})}));
    CUnixCursorBag bag(true);
    // A choice other than the arrow, so that the checks below can tell a kept selection from a
    // reset one.
    bag.SetNativeCursor(RvxCursorPointPress, true, false);
    // Without a bank the native choice stays.
    EXPECT_FALSE(bag.SetSpriteCursor(nullptr, true));
    EXPECT_EQ(bag.GetSelectedNativeCursor(), UnixCursorKind::PointPress);
    // A bank the bag does not hold selects the arrow.
    EXPECT_FALSE(bag.SetSpriteCursor(banks["b"], false));
    EXPECT_EQ(bag.GetSelectedNativeCursor(), UnixCursorKind::Arrow);
    EXPECT_EQ(bag.GetSelectedSpriteCursor(), nullptr);
    // With no sprite selected, native choices keep working.
    EXPECT_TRUE(bag.SetNativeCursor(RvxCursorPoint, true, false));
    EXPECT_EQ(bag.GetSelectedNativeCursor(), UnixCursorKind::Point);
}

TEST(UnixCursorBag, RemovingSpriteCursorsSelectsTheArrowAndLatestKeepsTheChoice) {
    CUnixCursorBag bag(true);
    bag.SetNativeCursor(RvxCursorPoint, true, false);
    // With only a native choice made, this call must not fall back to the default arrow.
    bag.SetLatestCursor();
    EXPECT_EQ(bag.GetSelectedNativeCursor(), UnixCursorKind::Point);
    // With no sprite cursor selected there is no hot spot to apply, so both values, passed by
    // reference, must come back unchanged, the negative one included.
    int32_t x = 7, y = -3;
    bag.AdjustCursorHotSpot(x, y);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, -3);
    // The reset to the arrow happens even though the selection was a native cursor and no sprite
    // cursor was ever added.
    bag.RemoveSpriteCursors();
    EXPECT_EQ(bag.GetSelectedNativeCursor(), UnixCursorKind::Arrow);
}

// The inner braces end the first bag's life before the shared clean-up runs, and the second bag is
// made only after it.
TEST(UnixCursorBag, ALibraryStartAfterShutDownWorks) {
    { CUnixCursorBag bag(true); }
    CUnixCursorBag::DestroyCursors();
    CUnixCursorBag again(true);
    // Choosing a cursor other than the default proves that the new bag records choices, not just
    // that it can be constructed.
    EXPECT_TRUE(again.SetNativeCursor(RvxCursorPointPress, true, false));
    EXPECT_EQ(again.GetSelectedNativeCursor(), UnixCursorKind::PointPress);
}
