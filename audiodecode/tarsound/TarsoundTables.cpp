// Values of the Tarsound mode tables and band tables.
#include "audiodecode/tarsound/TarsoundTables.h"

namespace tvx::audiodecode {

// Constant data that fixes the shape of each supported mode, with lookups by mode code, by rate
// class and bit rate, and by block length. Creating a decoder goes from tw_find_mode to
// tw_mode_table and later tw_band_table, and a miss at any step makes it fail. The numbers depend
// on each other: the eight sizes closing a record must agree with its bit counts, the row lengths
// and the band counts, so none can be changed alone.
const TwModeTable mode_08_08_New = {8000.0f, 8000.0f, 512, 8, 2, 8, 13000, 5, 4500.0f, 100.0f,
                                    12, 1, 5, 3, 3, 3, 1, 2, 6, 5, 5, 8, 28, 20, 6, 200,
                                    {1088, 1152, 1024, 640, 320, 320, 1280, 504}};
// The last size follows from the LSP fields: order 16 with 6 and 4 bits gives (64 + 16 + 2) * 16 =
// 1312.
const TwModeTable mode_11_10_New = {11025.0f, 10000.0f, 512, 8, 2, 8, 13000, 5, 4500.0f, 100.0f,
                                    16, 1, 6, 4, 3, 3, 1, 2, 6, 5, 5, 9, 36, 30, 7, 200,
                                    {1280, 1344, 1152, 640, 320, 320, 1280, 1312}};
const TwModeTable mode_22_24_New = {22050.0f, 24000.0f, 1024, 8, 2, 8, 13000, 5, 4500.0f, 100.0f,
                                    16, 1, 6, 4, 3, 4, 1, 2, 6, 6, 6, 9, 56, 36, 7, 200,
                                    {960, 960, 896, 512, 640, 640, 1152, 1312}};

namespace {

// The one- and two-channel codes of a rate share a rate class and bit rate, and so the same mode
// record.
constexpr TwModeCode kModes[] = {
    {0x18080, 8, 8, 1}, {0x11110, 11, 10, 1}, {0x12224, 22, 24, 1}, {0x31110, 11, 10, 2}, {0x32224, 22, 24, 2},
};

// Each entry is the end of a band, rising to the block length. The 30 bands form 3 vectors of 10
// values, and 10 values times 64 rows is the 640 in the mode record.
constexpr int16_t crb_tbl_08_512n[30] = {7,   15,  22,  30,  38,  46,  54,  62,  70,  79,
                                         88,  98,  108, 119, 130, 142, 154, 168, 183, 199,
                                         217, 236, 257, 281, 308, 338, 373, 413, 459, 512};
constexpr int16_t crb_tbl_m_08_256n[20] = {6,  11, 17, 23, 29,  35,  42,  49,  57,  65,
                                           74, 84, 95, 108, 123, 141, 161, 186, 217, 256};
constexpr int16_t crb_tbl_s_08_64n[10] = {3, 6, 9, 12, 16, 21, 27, 35, 47, 64};
constexpr int16_t crb_tbl_11_512n[30] = {6,   12,  18,  24,  30,  36,  43,  49,  56,  63,
                                         71,  79,  87,  96,  106, 116, 127, 140, 153, 168,
                                         185, 203, 224, 249, 276, 309, 347, 392, 446, 512};
constexpr int16_t crb_tbl_m_11_256n[20] = {4,  9,  13, 18, 23, 28,  34,  39,  46,  53,
                                           61, 70, 80, 92, 107, 124, 146, 174, 209, 256};
constexpr int16_t crb_tbl_s_11_64n[10] = {2, 5, 7, 10, 13, 17, 23, 31, 43, 64};
// This table has 32 bands, which 4 fields split into vectors of 8; 8 * 64 gives the record's 512.
constexpr int16_t crb_tbl_22_1024n[32] = {6,   13,  19,  25,  32,  39,  46,  53,  60,  68,  77,
                                          85,  95,  105, 116, 128, 141, 156, 172, 190, 211, 235,
                                          262, 295, 333, 379, 434, 502, 586, 693, 833, 1024};
constexpr int16_t crb_tbl_m_22_512n[20] = {5,  10, 15, 21,  26,  33,  39,  46,  55,  64,
                                           75, 88, 103, 123, 147, 180, 223, 284, 372, 512};
constexpr int16_t crb_tbl_s_22_128n[10] = {3, 5, 8, 12, 16, 22, 31, 45, 71, 128};

}  // namespace

// The match is exact, and the result points into static data, so it needs no release.
const TwModeCode* tw_find_mode(uint32_t modeCode) {
    for (const TwModeCode& m : kModes)
        if (m.code == modeCode) return &m;
    return nullptr;
}

// Both values must match. The decoder state keeps the returned pointer, which works because the
// records live as long as the program.
const TwModeTable* tw_mode_table(int rateClass, int kbps) {
    if (rateClass == 8 && kbps == 8) return &mode_08_08_New;
    if (rateClass == 11 && kbps == 10) return &mode_11_10_New;
    if (rateClass == 22 && kbps == 24) return &mode_22_24_New;
    return nullptr;
}

bool tw_row_lengths(int rateClass, int out[4]) {
    // Columns are long, medium, short and pitch. Shape books have 64 rows and the pitch book 128,
    // so 17 * 64 = 1088 and 10 * 128 = 1280 match the first record.
    static constexpr int kRows[3][4] = {{17, 16, 18, 10}, {20, 18, 21, 10}, {15, 14, 15, 9}};
    const int i = rateClass == 8 ? 0 : rateClass == 11 ? 1 : rateClass == 22 ? 2 : -1;
    // An unknown rate class leaves out untouched.
    if (i < 0) return false;
    for (int k = 0; k < 4; ++k) out[k] = kRows[i][k];
    return true;
}

std::span<const int16_t> tw_band_table(int rateClass, int blockLength) {
    switch (rateClass) {
    case 8:
        if (blockLength == 512) return crb_tbl_08_512n;
        if (blockLength == 256) return crb_tbl_m_08_256n;
        if (blockLength == 64) return crb_tbl_s_08_64n;
        break;
    case 11:
        if (blockLength == 512) return crb_tbl_11_512n;
        if (blockLength == 256) return crb_tbl_m_11_256n;
        if (blockLength == 64) return crb_tbl_s_11_64n;
        break;
    case 22:
        if (blockLength == 1024) return crb_tbl_22_1024n;
        if (blockLength == 512) return crb_tbl_m_22_512n;
        if (blockLength == 128) return crb_tbl_s_22_128n;
        break;
    default:
        break;
    }
    // An empty span means no table exists for this pair; build treats it as failure.
    return {};
}

}  // namespace tvx::audiodecode
