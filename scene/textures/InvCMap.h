// Inverse colour map: for every cell of the 64x64x64 colour cube, the palette entry nearest to
// the cell's centre, built incrementally so that each entry touches only the cells near it.
#pragma once

#include <cstdint>
#include <memory>

class CTvx_InvCMap {
public:
    CTvx_InvCMap() = default;
    CTvx_InvCMap(const CTvx_InvCMap&) = delete;
    CTvx_InvCMap& operator=(const CTvx_InvCMap&) = delete;

    // A map of 262144 palette indices (red * 4096 + green * 64 + blue) for the first `colours`
    // entries of `palette` (R, G, B bytes); null when memory is short. Nearly every cell gets its
    // nearest entry (the lowest index on ties); a cell beyond a gap that a walk does not cross
    // keeps an earlier entry.
    std::unique_ptr<unsigned char[]> Generate(int32_t colours, const unsigned char* palette);

private:
    // The three nested walks that place one entry: planes, lines of a plane, cells of a line.
    bool GenerateRed();
    bool GenerateGreen(bool restart);
    bool GenerateBlue(bool restart);

    // The working tables of the Generate call under way (owned by that call).
    uint32_t* dist_ = nullptr;
    unsigned char* map_ = nullptr;

    unsigned char index_ = 0;   // the entry being placed
    int32_t centre_[3] = {};    // its own cell
    uint32_t sq_[3][64] = {};   // per axis, the squared distance from the entry to each level's centre
    int32_t plane_ = 0;         // the red level being walked
    int32_t line_ = 0;          // the green level being walked

    // Walk state kept across lines (blue) and planes (green) within one direction.
    struct Walk {
        int32_t here, lo, hi, prevlo, prevhi;
        void reset(int32_t start) { here = start, lo = 0, hi = 63, prevlo = 64, prevhi = 0; }
        void narrow(int32_t thislo, int32_t thishi) {
            if (thishi < prevhi) hi = thishi;
            prevhi = thishi;
            if (thislo > prevlo) lo = thislo;
            prevlo = thislo;
        }
    };
    Walk green_ = {};
    Walk blue_ = {};
};

// The exact nearest-entry map by a full search (every cell takes entry 0, then each later entry
// where it is strictly nearer). The map, or null when memory is short.
std::unique_ptr<unsigned char[]> GenInvCMap(int32_t colours, const unsigned char* palette);
