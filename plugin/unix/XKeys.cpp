// The X keysym table of the world's keys, and the X buttons the player knows.
#include "plugin/unix/XKeys.h"

#include <X11/X.h>

#include <algorithm>
#include <iterator>

namespace {

struct KeyRange {
    unsigned long first;
    unsigned long last;
    int32_t code;  // the code of `first`; the range counts up from it
};

// The world's named key codes.
constexpr int32_t kBackSpace = 8;
constexpr int32_t kTab = 9;
constexpr int32_t kReturn = 13;
constexpr int32_t kEscape = 27;
constexpr int32_t kDelete = 24;
constexpr int32_t kPageDown = 256;
constexpr int32_t kPageUp = 257;
constexpr int32_t kUp = 258;
constexpr int32_t kDown = 259;
constexpr int32_t kRight = 260;
constexpr int32_t kLeft = 261;
constexpr int32_t kF1 = 262;

// Sorted by keysym.
constexpr KeyRange kKeys[] = {
    {0xFF08, 0xFF08, kBackSpace},
    {0xFF09, 0xFF09, kTab},
    {0xFF0A, 0xFF0A, kReturn},  // Linefeed
    {0xFF0D, 0xFF0D, kReturn},
    {0xFF1B, 0xFF1B, kEscape},
    {0xFF51, 0xFF51, kLeft},
    {0xFF52, 0xFF52, kUp},
    {0xFF53, 0xFF53, kRight},
    {0xFF54, 0xFF54, kDown},
    {0xFF55, 0xFF55, kPageUp},  // Prior
    {0xFF56, 0xFF56, kPageDown},  // Next
    {0xFF8D, 0xFF8D, kReturn},  // keypad Enter
    {0xFF96, 0xFF96, kLeft},
    {0xFF97, 0xFF97, kUp},
    {0xFF98, 0xFF98, kRight},
    {0xFF99, 0xFF99, kDown},
    {0xFF9A, 0xFF9A, kPageUp},
    {0xFF9B, 0xFF9B, kPageDown},
    {0xFFAA, 0xFFAA, '*'},
    {0xFFAB, 0xFFAB, '+'},
    {0xFFAC, 0xFFAC, kDelete},  // keypad separator
    {0xFFAD, 0xFFAD, '-'},
    {0xFFAF, 0xFFAF, '/'},
    {0xFFB0, 0xFFB9, '0'},  // keypad digits
    {0xFFBE, 0xFFC9, kF1},  // F1 to F12
    {0xFFFF, 0xFFFF, kDelete},
};

static_assert(std::is_sorted(std::begin(kKeys), std::end(kKeys),
                             [](const KeyRange& a, const KeyRange& b) { return a.last < b.first; }));

}  // namespace

int32_t XKey2TvxKey(unsigned long keysym) {
    const auto* range = std::lower_bound(std::begin(kKeys), std::end(kKeys), keysym,
                                         [](const KeyRange& r, unsigned long k) { return r.last < k; });
    if (range != std::end(kKeys) && keysym >= range->first) return range->code + int32_t(keysym - range->first);
    // Keysyms are 29-bit values, so every one fits.
    return int32_t(keysym);
}

int32_t XKeysymIndex(unsigned int state) { return (state & ShiftMask) ? 1 : 0; }

tvx::anim::SWmousebutton XButton2TvxButton(unsigned int xbutton) {
    switch (xbutton) {
        case 1: return tvx::anim::kMouseLeft;
        case 2: return tvx::anim::kMouseMiddle;
        case 3: return tvx::anim::kMouseRight;
        default: return tvx::anim::kMouseNone;
    }
}

tvx::anim::SWmousebutton XButtonState2TvxButtons(unsigned int state) {
    int32_t buttons = tvx::anim::kMouseNone;
    if (state & Button1Mask) buttons |= tvx::anim::kMouseLeft;
    if (state & Button2Mask) buttons |= tvx::anim::kMouseMiddle;
    if (state & Button3Mask) buttons |= tvx::anim::kMouseRight;
    return tvx::anim::SWmousebutton(buttons);
}
