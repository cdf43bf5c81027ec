// X pointer buttons turned into the player's button codes.
#include "plugin/unix/XMouse.h"

tvx::world::SWmousebutton XButton2TvxButton(unsigned int xbutton) {
    switch (xbutton) {
        case 1: return tvx::world::kMouseLeft;
        case 2: return tvx::world::kMouseMiddle;
        case 3: return tvx::world::kMouseRight;
        default: return tvx::world::kMouseNone;
    }
}
