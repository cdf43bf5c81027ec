// Incremental inverse colour map: each palette entry spreads outward from its own cell and stops
// at the first plane, line or cell it does not improve.
#include "scene/textures/InvCMap.h"

#include "scene/textures/Quantize.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Squared distance, in byte units, from a palette byte to the centre of each of the 64 levels.
void level_squares(unsigned char p, uint32_t out[64]) {
    for (int32_t l = 0; l < 64; ++l) {
        // Level l stands for the bytes 4l to 4l + 3 and its centre is taken as 4l + 2, so byte 200
        // against level 50 gives d = -2 and a square of 4. Three squares sum to at most 193548,
        // well inside 32 bits.
        int32_t d = int32_t(p) - 4 * l - 2;
        out[l] = uint32_t(d * d);
    }
}

}  // namespace

// The walks pass their state through members, so one object can serve only one call at a time.
std::unique_ptr<unsigned char[]> CTvx_InvCMap::Generate(int32_t colours, const unsigned char* palette) {
    std::unique_ptr<unsigned char[]> map(new (std::nothrow) unsigned char[kQuantCells]());
    std::unique_ptr<uint32_t[]> dist(new (std::nothrow) uint32_t[kQuantCells]);
    if (!map || !dist) return nullptr;
    // With every distance at the maximum, entry 0 improves every cell and fills the whole cube, so
    // later entries always compete with a real distance.
    for (int32_t i = 0; i < kQuantCells; ++i) dist[i] = 0xFFFFFFFFu;
    map_ = map.get();
    dist_ = dist.get();

    // Indices are stored in bytes, so entries past 255 could not be told apart.
    if (colours > 256) colours = 256;
    for (int32_t k = 0; k < colours; ++k) {
        index_ = (unsigned char)k;
        for (int a = 0; a < 3; ++a) {
            centre_[a] = palette[3 * k + a] >> 2;
            level_squares(palette[3 * k + a], sq_[a]);
        }
        GenerateRed();
    }
    map_ = nullptr;
    dist_ = nullptr;
    return map;
}

bool CTvx_InvCMap::GenerateRed() {
    // The flag carries from the upward into the downward direction, so after an upward walk that
    // improved something the downward walk stops at its first plane without improvement.
    bool detect = false;
    bool first = true;
    for (plane_ = centre_[0]; plane_ < 64; ++plane_, first = false) {
        if (GenerateGreen(first))
            detect = true;
        else if (detect)
            break;
    }
    first = true;
    for (plane_ = centre_[0] - 1; plane_ >= 0; --plane_, first = false) {
        if (GenerateGreen(first))
            detect = true;
        else if (detect)
            break;
    }
    return detect;
}

bool CTvx_InvCMap::GenerateGreen(bool restart) {
    // Each direction starts afresh from the entry's own green level, because bounds narrowed on
    // the way up do not hold for the planes below.
    if (restart) green_.reset(centre_[1]);
    bool detect = false;
    int32_t thislo = green_.lo, thishi = green_.hi;

    bool first = true;
    for (line_ = green_.here; line_ <= green_.hi; ++line_, first = false) {
        if (GenerateBlue(first)) {
            if (!detect) {
                // Lines from the old start up to here gave nothing, so the next plane starts its
                // search at this line.
                if (line_ > green_.here) {
                    green_.here = line_;
                    thislo = line_;
                }
                detect = true;
            }
        } else if (detect) {
            thishi = line_ - 1;
            break;
        }
    }
    first = true;
    for (line_ = green_.here - 1; line_ >= green_.lo; --line_, first = false) {
        if (GenerateBlue(first)) {
            if (!detect) {
                green_.here = line_;
                thishi = line_;
                detect = true;
            }
        } else if (detect) {
            thislo = line_ + 1;
            break;
        }
    }
    // Bounds tighten only once the improved range shrinks from one plane to the next: an upper end
    // of 40 and then 38 sets hi to 38, and later planes look no further. A plane without
    // improvement has no range to compare.
    if (detect) green_.narrow(thislo, thishi);
    return detect;
}

bool CTvx_InvCMap::GenerateBlue(bool restart) {
    if (restart) blue_.reset(centre_[2]);
    bool detect = false;
    int32_t thislo = blue_.lo, thishi = blue_.hi;
    // Red and green are fixed along a line, so only the blue square changes from cell to cell.
    const uint32_t base = sq_[0][plane_] + sq_[1][line_];
    const uint32_t* sq = sq_[2];
    uint32_t* dist = dist_ + plane_ * 4096 + line_ * 64;
    unsigned char* map = map_ + plane_ * 4096 + line_ * 64;

    int32_t b = blue_.here;
    for (; b <= blue_.hi; ++b) {
        // The strict comparison leaves ties with the earlier, lower index. The break keeps b on
        // the improved cell, which the next loop then writes.
        if (dist[b] > base + sq[b]) {
            if (b > blue_.here) {
                blue_.here = b;
                thislo = b;
            }
            detect = true;
            break;
        }
    }
    for (; b <= blue_.hi; ++b) {
        uint32_t d = base + sq[b];
        if (dist[b] > d) {
            dist[b] = d;
            map[b] = index_;
        } else {
            thishi = b - 1;
            break;
        }
    }

    b = blue_.here - 1;
    // A downward search is needed only when nothing improved from the start upward; otherwise the
    // fill simply carries on below the start.
    if (!detect) {
        for (; b >= blue_.lo; --b) {
            if (dist[b] > base + sq[b]) {
                blue_.here = b;
                thishi = b;
                detect = true;
                break;
            }
        }
    }
    for (; b >= blue_.lo; --b) {
        uint32_t d = base + sq[b];
        if (dist[b] > d) {
            dist[b] = d;
            map[b] = index_;
        } else {
            thislo = b + 1;
            break;
        }
    }
    if (detect) blue_.narrow(thislo, thishi);
    return detect;
}

std::unique_ptr<unsigned char[]> GenInvCMap(int32_t colours, const unsigned char* palette) {
    std::unique_ptr<unsigned char[]> map(new (std::nothrow) unsigned char[kQuantCells]());
    std::unique_ptr<uint32_t[]> dist(new (std::nothrow) uint32_t[kQuantCells]);
    if (!map || !dist) return nullptr;
    if (colours > 256) colours = 256;
    uint32_t sq[3][64];
    for (int32_t k = 0; k < colours; ++k) {
        for (int a = 0; a < 3; ++a) level_squares(palette[3 * k + a], sq[a]);
        for (int32_t c = 0; c < kQuantCells; ++c) {
            // The cell number unpacks into its levels: 8389 gives red 2, green 3 and blue 5.
            uint32_t d = sq[0][c >> 12] + sq[1][(c >> 6) & 63] + sq[2][c & 63];
            // The distances start uninitialised, so entry 0 must be written to every cell before
            // any comparison reads them.
            if (k == 0 || d < dist[c]) {
                dist[c] = d;
                map[c] = (unsigned char)k;
            }
        }
    }
    return map;
}
