// X keysyms turned into the world's key codes, the keysym index an X key event is read with, and X
// pointer buttons turned into the player's button codes.
#pragma once

#include "anim/input/Devices.h"

#include <cstdint>

// The world's code of an X keysym: editing, cursor and function keys and the keypad have codes of
// their own; every other keysym keeps its value, so printable characters keep their codes.
int32_t XKey2TvxKey(unsigned long keysym);

// The keysym index of an X key event's modifier state: 1 with Shift, else 0. Lock, Num Lock and
// the other modifiers do not change it, so a key reads the same with them on.
int32_t XKeysymIndex(unsigned int state);

// The player's code of an X button: 1 left, 2 middle, 3 right. Any other button (the wheel's 4
// and 5, the side buttons 6 and 7 and beyond) gives none: its presses and releases are dropped,
// so a wheel notch never clicks an object or leaves a button held.
tvx::anim::SWmousebutton XButton2TvxButton(unsigned int xbutton);

// The player's mask of the buttons an X event's state word holds: Button1Mask left, Button2Mask
// middle, Button3Mask right; the wheel's and the side buttons' bits and the modifiers count for
// nothing, as their presses do.
tvx::anim::SWmousebutton XButtonState2TvxButtons(unsigned int state);
