// The three-float colour of material records.
#pragma once

#include <cstdint>

class CTvx_HunkFile;

class CTvx_Color {
public:
    constexpr CTvx_Color() : r(0.0f), g(0.0f), b(0.0f) {}
    constexpr CTvx_Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}

    // The 12-byte colour record: red, green, blue. True when the reader's status is 0.
    bool Load(CTvx_HunkFile* hunk);
    bool Save(CTvx_HunkFile* hunk) const;
    static constexpr int32_t GetSize() { return 12; }

    float r, g, b;
};
