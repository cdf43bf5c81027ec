// X pointer buttons turned into the player's button codes.
#pragma once

#include "anim/input/Devices.h"

// The player's code of an X button: 1 left, 2 middle, 3 right. Any other button (the wheel's 4
// and 5, the side buttons 6 and 7 and beyond) gives none: its presses and releases are dropped,
// so a wheel notch never clicks an object or leaves a button held.
tvx::world::SWmousebutton XButton2TvxButton(unsigned int xbutton);
