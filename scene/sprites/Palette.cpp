// The sprite palette.
#include "scene/sprites/Palette.h"

CTvx_Palette::CTvx_Palette(const CTvx_Palette* other) {
    if (!other) return;
    for (const CTvx_PaletteEntry* e = other->GetFirst(); e; e = e->GetNext()) Add(e->color);
}

CTvx_PaletteEntry* CTvx_Palette::GetEntry(int32_t n) const {
    if (n < 0) return nullptr;
    CTvx_PaletteEntry* e = GetFirst();
    // A position past the end runs e to null and stops the loop: n = 2 with two entries gives
    // null.
    for (; e && n > 0; --n) e = e->GetNext();
    return e;
}
