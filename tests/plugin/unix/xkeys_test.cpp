// X keysyms to the world's key codes, and the keysym index of a key event's modifier state.
#include "plugin/unix/XKeys.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

namespace {

// The label feeds the test's name, and gtest accepts only unique names made of letters, digits and
// underscores, so a new row needs a label of that form.
struct KeyCase {
    const char* label;
    unsigned long keysym;
    int32_t code;
};

// Several keysyms may share one code, as Linefeed, Return and KP_Enter share 13. The keypad digits
// and function keys are checked at the ends of their runs: F12 is 0xFFC9 - 0xFFBE = 11 past F1, so
// its code is 262 + 11 = 273. The keysyms one past each run, 0xFFBA and 0xFFCA, must come back
// unchanged, which catches a range that reaches too far.
const KeyCase kKeyCases[] = {
    {"BackSpace", 0xFF08, 8},
    {"Tab", 0xFF09, 9},
    {"Linefeed", 0xFF0A, 13},
    {"Return", 0xFF0D, 13},
    {"KP_Enter", 0xFF8D, 13},
    {"Escape", 0xFF1B, 27},
    {"Left", 0xFF51, 261},
    {"KP_Left", 0xFF96, 261},
    {"Up", 0xFF52, 258},
    {"KP_Up", 0xFF97, 258},
    {"Right", 0xFF53, 260},
    {"KP_Right", 0xFF98, 260},
    {"Down", 0xFF54, 259},
    {"KP_Down", 0xFF99, 259},
    {"Prior", 0xFF55, 257},
    {"KP_Prior", 0xFF9A, 257},
    {"Next", 0xFF56, 256},
    {"KP_Next", 0xFF9B, 256},
    {"KP_Multiply", 0xFFAA, 42},
    {"KP_Add", 0xFFAB, 43},
    {"KP_Separator", 0xFFAC, 24},
    {"Delete", 0xFFFF, 24},
    {"KP_Subtract", 0xFFAD, 45},
    {"KP_Divide", 0xFFAF, 47},
    {"KP_0", 0xFFB0, 48},
    {"KP_5", 0xFFB5, 53},
    {"KP_9", 0xFFB9, 57},
    {"F1", 0xFFBE, 262},
    {"F2", 0xFFBF, 263},
    {"F12", 0xFFC9, 273},
    // Not in the table: the keysym's own value.
    {"LetterA", 0x61, 0x61},
    {"CapitalA", 0x41, 0x41},
    {"Space", 0x20, 0x20},
    {"Home", 0xFF50, 0xFF50},
    {"KP_Decimal", 0xFFAE, 0xFFAE},
    {"F13", 0xFFCA, 0xFFCA},
    {"BeforeKP_0", 0xFFBA, 0xFFBA},
    {"Shift_L", 0xFFE1, 0xFFE1},
    {"NoSymbol", 0, 0},
    {"Euro", 0x20AC, 0x20AC},
};

class XKey2TvxKeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(XKey2TvxKeyTable, GivesTheWorldsCode) { EXPECT_EQ(XKey2TvxKey(GetParam().keysym), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(Keys, XKey2TvxKeyTable, ::testing::ValuesIn(kKeyCases), tvxtest::NameByLabel{});

struct IndexCase {
    const char* label;
    unsigned int state;
    // 0 picks a key's unshifted symbol, 1 its shifted one.
    int32_t index;
};

// Modifier bits of a key event: Shift 1, Lock 2, Control 4, Mod1 8, Mod2 (usually Num Lock) 16,
// and a held first button 256.
const IndexCase kIndexCases[] = {
    {"None", 0, 0},
    {"Shift", 1, 1},
    {"CapsLock", 2, 0},
    {"Control", 4, 0},
    {"NumLock", 16, 0},
    {"ShiftWithNumLock", 17, 1},
    {"ShiftWithCapsLock", 3, 1},
    {"ShiftControlNumLock", 21, 1},
    {"ButtonHeld", 256, 0},
};

class XKeysymIndexTable : public ::testing::TestWithParam<IndexCase> {};

// The Shift bit has to be tested alone, not the whole state compared: 21 is 16 + 4 + 1 and still
// gives 1, while Caps Lock's 2 gives 0.
TEST_P(XKeysymIndexTable, OnlyShiftChoosesTheSecondSymbol) {
    EXPECT_EQ(XKeysymIndex(GetParam().state), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(States, XKeysymIndexTable, ::testing::ValuesIn(kIndexCases), tvxtest::NameByLabel{});

}  // namespace
