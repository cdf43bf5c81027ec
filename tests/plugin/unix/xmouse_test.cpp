// The X button of a pointer event turned into the player's button code.
#include "plugin/unix/XKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(XButton2TvxButton, OnlyTheFirstThreeButtonsCount) {
    struct Case {
        unsigned int xbutton;
        tvx::world::SWmousebutton code;
    };
    // X numbers the buttons left 1, middle 2, right 3, wheel up 4, wheel down 5, side 6 and 7.
    const Case cases[] = {
        {0, tvx::world::kMouseNone},   {1, tvx::world::kMouseLeft},  {2, tvx::world::kMouseMiddle},
        {3, tvx::world::kMouseRight},  {4, tvx::world::kMouseNone},  {5, tvx::world::kMouseNone},
        {6, tvx::world::kMouseNone},   {7, tvx::world::kMouseNone},  {8, tvx::world::kMouseNone},
        {255, tvx::world::kMouseNone}, {0xFFFFFFFFu, tvx::world::kMouseNone},
    };
    for (const Case& c : cases) EXPECT_EQ(XButton2TvxButton(c.xbutton), c.code) << c.xbutton;
}

}  // namespace
