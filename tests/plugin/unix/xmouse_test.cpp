// The X button of a pointer event turned into the player's button code.
#include "plugin/unix/XKeys.h"

#include <gtest/gtest.h>

namespace {

TEST(XButton2TvxButton, OnlyTheFirstThreeButtonsCount) {
    struct Case {
        unsigned int xbutton;
        tvx::anim::SWmousebutton code;
    };
    // X numbers the buttons left 1, middle 2, right 3, wheel up 4, wheel down 5, side 6 and 7.
    const Case cases[] = {
        {0, tvx::anim::kMouseNone},   {1, tvx::anim::kMouseLeft},  {2, tvx::anim::kMouseMiddle},
        {3, tvx::anim::kMouseRight},  {4, tvx::anim::kMouseNone},  {5, tvx::anim::kMouseNone},
        {6, tvx::anim::kMouseNone},   {7, tvx::anim::kMouseNone},  {8, tvx::anim::kMouseNone},
        {255, tvx::anim::kMouseNone}, {0xFFFFFFFFu, tvx::anim::kMouseNone},
    };
    for (const Case& c : cases) EXPECT_EQ(XButton2TvxButton(c.xbutton), c.code) << c.xbutton;
}

}  // namespace
