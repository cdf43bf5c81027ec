// Test-only RT24 frame packer and parameter quantiser, written from the frame layout and the
// dequantisation rules with their own copy of the codec's tables (so a fault in the decoder's
// tables shows up against them).
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/RingBitWriter.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tvxtest {

// The 13 codes of one frame and its spare bit.
struct Rt24Codes {
    uint8_t pv = 0;      // 4 bits
    uint8_t pitch = 0;   // 8 bits
    uint8_t energy = 0;  // 6 bits
    std::array<uint8_t, 10> lsf{};  // 3, 4, 4, 4, 4, 4, 3, 3, 3, 3 bits
    uint8_t spare = 0;   // 1 bit
};

// Field widths of a frame in stream order (54 bits in all).
constexpr unsigned kRt24FieldBits[14] = {4, 8, 6, 3, 4, 4, 4, 4, 4, 3, 3, 3, 3, 1};
constexpr unsigned kRt24FrameBits = 54;

// Appends one frame's 14 fields at the writer's position, running on without alignment.
void pack_rt24(RingBitWriter& w, const Rt24Codes& c);
// Frames one after another from bit 0 of a buffer just long enough for them.
Bytes pack_rt24_frames(const std::vector<Rt24Codes>& frames);

// The reference tables (values as the codec defines them).
extern const std::array<float, 16> kRefPvTable;
extern const std::array<float, 64> kRefEnergyTable;
extern const std::array<std::vector<float>, 10> kRefLspDiff;

// What a frame means, and the nearest codes for it.
struct Rt24Params {
    float pv = 0;
    float pitch = 100;   // samples
    double energy = 1;
    std::array<float, 10> lsf{};  // Hz, ascending
};
// The dequantised energy of an energy code, in double precision from the formula.
double rt24_energy(unsigned code);
// Pitch period of a code, from the formula in double precision (before limiting).
double rt24_pitch(unsigned code);
Rt24Codes quantise_rt24(const Rt24Params& p);

}  // namespace tvxtest
