// Test-only SC36 layer packer and parameter quantisers.
#include "support/audiodecode/ScFrames.h"

#include <cmath>
#include <stdexcept>

namespace tvxtest {

const std::array<float, 64> kRefScGain = {
    -2.678465f, -1.822714f, -1.383686f, -1.073636f, -0.759582f, -0.469168f, -0.19299f,  0.096286f,
    0.337326f,  0.550463f,  0.748681f,  0.963381f,  1.187827f,  1.411052f,  1.66342f,   1.926355f,
    2.17184f,   2.351791f,  2.516947f,  2.686939f,  2.849196f,  3.016487f,  3.19497f,   3.385008f,
    3.581365f,  3.771962f,  3.943835f,  4.118675f,  4.296628f,  4.46571f,   4.633854f,  4.822886f,
    4.986184f,  5.16135f,   5.326845f,  5.505722f,  5.670964f,  5.834819f,  6.004796f,  6.161558f,
    6.328504f,  6.491194f,  6.65538f,   6.831382f,  7.006635f,  7.188119f,  7.364034f,  7.550608f,
    7.728819f,  7.908285f,  8.085988f,  8.268371f,  8.457997f,  8.652258f,  8.871932f,  9.103826f,
    9.339993f,  9.589082f,  9.85761f,   10.150709f, 10.453777f, 10.81271f,  11.228319f, 11.725975f};

const std::array<float, 8> kRefScVoicing = {0.0f, 0.143f, 0.286f, 0.429f, 0.571f, 0.714f, 0.857f, 1.0f};

// A permutation of 0 to 63. Values 0 to 15 stand for the scalar levels in quantise_sc_phase, and
// 16 to 63 for the 48 codebook entries in sc_phase_code_for_entry.
const std::array<int, 64> kRefScPhaseMap = {0,  16, 1,  17, 2,  3,  4,  5,  18, 19, 6,  20, 7,  21, 8,  9,
                                            22, 23, 10, 24, 11, 25, 12, 13, 26, 27, 28, 29, 14, 30, 15, 31,
                                            32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
                                            48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

// The flag comes from the argument; b.continuation is not looked at here, as pack_sc_frame has
// already resolved it. The fields add up to 18 + 44 + 2 = 64 bits, with the flag last.
void pack_sc_base(RingBitWriter& w, const ScBase& b, uint32_t continuation) {
    w.put(b.pitch, 8).put(b.gain, 6).put(b.voicing, 4);
    for (size_t i = 0; i < b.envelope.size(); ++i) w.put(b.envelope[i], kScEnvelopeWidths[i]);
    w.put(b.reserved, 1).put(continuation, 1);
}

void pack_sc_enhancement(RingBitWriter& w, const ScEnhancement& e) {
    w.put(e.refinement[0], 3).put(e.refinement[1], 3);
    for (uint32_t p : e.phase) w.put(p, 7);
    w.put(e.reserved, 1).put(e.continuation, 1);
}

void pack_sc_frame(RingBitWriter& w, const ScFrame& f) {
    // An explicit flag wins over the real layout, so a frame can claim a second layer that is not
    // written, or hide one that is.
    const uint32_t flag = f.base.continuation ? *f.base.continuation : (f.enhancement ? 1u : 0u);
    pack_sc_base(w, f.base, flag);
    if (f.enhancement) pack_sc_enhancement(w, *f.enhancement);
}

size_t sc_frame_bytes(const ScFrame& f) { return f.enhancement ? 16 : 8; }

Bytes pack_sc_frames(const std::vector<ScFrame>& frames) {
    size_t total = 0;
    for (const ScFrame& f : frames) total += sc_frame_bytes(f);
    return pack_sc_ring(frames, total, 0);
}

// With size 24 and start 20, one 8-byte frame fills bytes 20 to 23 and then 0 to 3.
Bytes pack_sc_ring(const std::vector<ScFrame>& frames, size_t size, size_t start) {
    RingBitWriter w(size, start);
    for (const ScFrame& f : frames) pack_sc_frame(w, f);
    return w.bytes();
}

// Index 0 gives a period of about 160 and index 255 about 8. The constants are rounded to single
// precision first and then widened, so the double arithmetic starts from the single-precision
// values.
double sc_pitch(unsigned index) { return std::exp(double(5.075174f) - double(index) * double(0.01174797f)); }

uint32_t quantise_sc_pitch(double period) {
    const double i = std::round((double(5.075174f) - std::log(period)) / double(0.01174797f));
    // A period of 80 gives index 59. Periods above the range clamp to 0, and a period of 0, whose
    // logarithm is infinite, clamps to 255.
    return uint32_t(std::fmin(255.0, std::fmax(0.0, i)));
}

template <class Table>
uint32_t nearest(const Table& table, double value) {
    uint32_t best = 0;
    for (uint32_t i = 1; i < table.size(); ++i)
        if (std::fabs(table[i] - value) < std::fabs(table[best] - value)) best = i;
    return best;
}

uint32_t quantise_sc_gain(double gain) { return nearest(kRefScGain, gain); }

uint32_t quantise_sc_voicing(double pv, bool midEqualsEnd) {
    // A voicing of 0.7 picks level 5 (0.714); with midEqualsEnd the code is 5 + 8 = 13.
    return nearest(kRefScVoicing, pv) | (midEqualsEnd ? 8u : 0u);
}

namespace {

// Searches the map backwards: value 16 is found at code 1. A value outside 0 to 63 throws.
uint32_t code_of_map_value(int value) {
    for (uint32_t c = 0; c < 64; ++c)
        if (kRefScPhaseMap[c] == value) return c;
    throw std::logic_error("no phase code maps to the value");
}

}  // namespace

uint32_t quantise_sc_phase(double endPhase) {
    const double twoPi = 2.0 * 3.14159265358979323846;
    double best = 1e9;
    uint32_t bestLevel = 0;
    for (uint32_t level = 0; level < 32; ++level) {
        double p = level * (twoPi / 32.0) + 0.1927;
        if (p > twoPi) p -= twoPi;
        // The remainder gives the shorter way round the circle, so phases just either side of 0
        // count as close. For an end phase of 0, level 31 at about 6.2795 wins with a distance of
        // 0.004; it splits into m = 15 and sign 1, which gives code 30 + 64 = 94.
        double d = std::fabs(std::remainder(p - endPhase, twoPi));
        if (d < best) {
            best = d;
            bestLevel = level;
        }
    }
    // Level 2m + sign: m through the map, the sign in bit 6.
    return code_of_map_value(int(bestLevel / 2)) | ((bestLevel & 1u) << 6);
}

// Codebook entries follow the 16 scalar values in the map, hence the offset. Entry 0 gives code 1,
// or 65 when negative; an entry above 47 makes the search throw.
uint32_t sc_phase_code_for_entry(unsigned entry, bool negative) {
    return code_of_map_value(int(entry) + 16) | (negative ? 64u : 0u);
}

}  // namespace tvxtest
