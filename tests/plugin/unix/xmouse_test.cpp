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

// The buttons an event's state word holds, as the player's mask: the three that count, in any
// combination; the wheel's and side buttons' bits (Button4Mask, Button5Mask) and the modifiers
// (Shift 1, Lock 2, Control 4, Mod1 to Mod5 8 to 0x80) add nothing.
TEST(XButtonState2TvxButtons, OnlyTheFirstThreeButtonsAreHeld) {
    using tvx::anim::kMouseLeft;
    using tvx::anim::kMouseMiddle;
    using tvx::anim::kMouseNone;
    using tvx::anim::kMouseRight;
    struct Case {
        unsigned int state;
        int32_t buttons;
    };
    const Case cases[] = {
        {0, kMouseNone},
        {0x100, kMouseLeft},                  // Button1Mask
        {0x200, kMouseMiddle},                // Button2Mask
        {0x400, kMouseRight},                 // Button3Mask
        {0x500, kMouseLeft | kMouseRight},    // left and right
        {0x700, kMouseLeft | kMouseMiddle | kMouseRight},
        {0x800, kMouseNone},                  // Button4Mask: a wheel notch held
        {0x1000, kMouseNone},                 // Button5Mask
        {0xFF, kMouseNone},                   // every modifier, no button
        {0x1801, kMouseNone},                 // Shift and the wheel's buttons
        {0x1D05, kMouseLeft | kMouseRight},   // Shift, Control, the wheel's buttons, left and right
        {0xFFFFFFFFu, kMouseLeft | kMouseMiddle | kMouseRight},
    };
    for (const Case& c : cases) EXPECT_EQ(int32_t(XButtonState2TvxButtons(c.state)), c.buttons) << std::hex << c.state;
}

}  // namespace
