// X keysyms turned into the world's key codes, and the keysym index an X key event is read with.
#pragma once

#include <cstdint>

// The world's code of an X keysym: editing, cursor and function keys and the keypad have codes of
// their own; every other keysym keeps its value, so printable characters keep their codes.
int32_t XKey2TvxKey(unsigned long keysym);

// The keysym index of an X key event's modifier state: 1 with Shift, else 0. Lock, Num Lock and
// the other modifiers do not change it, so a key reads the same with them on.
int32_t XKeysymIndex(unsigned int state);
