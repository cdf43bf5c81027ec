// A key of the world's keyboard: its code, its name and whether the front end holds it down.
#pragma once

#include "fileformat/List.h"
#include "fileformat/Text.h"

#include <cstddef>
#include <cstdint>

class CTvx_Key : public SWlistnode {
public:
    // Room Render needs for every code: three digits for the codes above 255 and the terminator
    // ("%03d" of a code above 999, or of a negative one above 255, needs more: see Render).
    static constexpr size_t kRenderMin = 4;

    CTvx_Key(int32_t code, const char* name) : code_(code), name_(tvx::copy_text(name)) {}

    int32_t GetCode() const { return code_; }
    const char* GetName() const { return name_.get(); }
    // The next key of the table.
    CTvx_Key* GetNext() const { return static_cast<CTvx_Key*>(next); }
    bool IsHeld() const { return held_; }
    void SetHeld(bool on) { held_ = on; }

    // Writes the key as text for Java code: codes up to 255 as the one character with that code,
    // higher ones as three (or more) decimal digits. Answers false, writing at most an empty
    // text, when the text with its terminator does not fit in `size` bytes.
    bool Render(char* out, size_t size) const;

private:
    int32_t code_;
    tvx::Text name_;
    bool held_ = false;
};
