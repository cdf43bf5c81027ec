// A list of colours that a colour sprite picture can be reduced to.
#pragma once

#include "fileformat/List.h"
#include "scene/sprites/SpriteMask.h"

#include <cstdint>

class CTvx_PaletteEntry : public SWlistnode {
public:
    explicit CTvx_PaletteEntry(CTvx_SColor c) : color(c) {}
    CTvx_PaletteEntry* GetNext() const { return static_cast<CTvx_PaletteEntry*>(next); }

    CTvx_SColor color;
};

class CTvx_Palette : public SWlist {
public:
    CTvx_Palette() = default;
    // A copy of the entries, in order; null gives an empty palette.
    explicit CTvx_Palette(const CTvx_Palette* other);

    int32_t GetNumEntries() const { return getnumelements(); }
    CTvx_PaletteEntry* GetFirst() const { return static_cast<CTvx_PaletteEntry*>(getfirst()); }
    // The entry at position n counted from 0; null outside the list.
    CTvx_PaletteEntry* GetEntry(int32_t n) const;
    void Add(CTvx_SColor c) { add(new CTvx_PaletteEntry(c)); }
};
