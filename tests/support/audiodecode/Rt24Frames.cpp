// Test-only RT24 frame packer and parameter quantiser.
#include "support/audiodecode/Rt24Frames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tvxtest {

const std::array<float, 16> kRefPvTable = {0.0f,       0.06666667f, 0.13333333f, 0.2f,       0.26666668f, 0.33333334f,
                                           0.4f,       0.46666667f, 0.5333333f,  0.6f,       0.6666667f,  0.73333335f,
                                           0.8f,       0.8666667f,  0.93333334f, 1.0f};

// Exponents of ten in ascending order; rt24_energy turns an entry into an energy.
const std::array<float, 64> kRefEnergyTable = {
    -0.3537996f, -0.01888576f, 0.18012834f, 0.26406246f, 0.3151307f,  0.36259517f, 0.40851125f, 0.4565201f,
    0.50886196f, 0.55633646f,  0.5961909f,  0.63296366f, 0.6695324f,  0.70540434f, 0.7431912f,  0.7822377f,
    0.82389414f, 0.86135334f,  0.89546037f, 0.9278426f,  0.9605504f,  0.9926681f,  1.0245227f,  1.0577784f,
    1.0930734f,  1.1311194f,   1.1684747f,  1.2049384f,  1.2432097f,  1.2805303f,  1.3165954f,  1.3552066f,
    1.3934678f,  1.4299022f,   1.4665308f,  1.5025673f,  1.5390558f,  1.5741508f,  1.6090665f,  1.6453252f,
    1.6818663f,  1.7184063f,   1.7539425f,  1.7894351f,  1.825275f,   1.8635795f,  1.9015042f,  1.9389577f,
    1.978462f,   2.0192251f,   2.059376f,   2.1014786f,  2.1440492f,  2.188668f,   2.2338738f,  2.2823722f,
    2.3341537f,  2.39188f,     2.4542773f,  2.5248587f,  2.6134694f,  2.714582f,   2.8443575f,  3.0357473f};

// One row per frequency, each entry being the step up from the frequency before it. A row has 8
// entries where its field is 3 bits wide and 16 where it is 4, so an index found in a row fits its
// field.
const std::array<std::vector<float>, 10> kRefLspDiff = {{
    {80.80548f, 140.46552f, 190.94318f, 240.89359f, 297.91757f, 364.15842f, 444.56192f, 566.94147f},
    {42.4258f, 76.44569f, 105.0078f, 131.09227f, 156.55367f, 183.17581f, 212.99562f, 245.06671f, 280.23215f,
     318.77032f, 359.7907f, 403.71802f, 452.89203f, 511.13358f, 584.199f, 704.9366f},
    {80.33781f, 125.25934f, 163.80519f, 201.09778f, 239.37903f, 279.07138f, 320.79263f, 365.9244f, 413.21405f,
     459.36673f, 505.48013f, 553.2943f, 608.33685f, 680.3369f, 787.9999f, 977.8154f},
    {103.333305f, 161.58682f, 210.8453f, 256.58514f, 299.2824f, 340.30722f, 379.58286f, 419.81064f, 463.40643f,
     511.86145f, 566.432f, 628.294f, 701.4046f, 790.52856f, 891.5164f, 1035.945f},
    {95.787346f, 150.02533f, 205.81956f, 260.63586f, 312.9144f, 361.19305f, 407.2965f, 454.95715f, 504.73895f,
     561.2385f, 628.5579f, 705.4868f, 791.7115f, 890.48553f, 1009.0026f, 1176.9664f},
    {92.85644f, 140.93011f, 187.3949f, 233.96873f, 279.68353f, 323.2771f, 365.17007f, 408.6743f, 456.0718f,
     510.32788f, 574.56067f, 648.2565f, 737.8907f, 842.92444f, 984.4561f, 1195.975f},
    {164.66591f, 272.7147f, 361.44086f, 443.84937f, 537.1674f, 660.35803f, 819.9426f, 1060.9612f},
    {122.973495f, 207.98709f, 287.15408f, 358.93423f, 434.98935f, 532.70795f, 674.91785f, 912.5349f},
    {172.44257f, 281.88065f, 369.7658f, 453.90656f, 554.3737f, 684.2807f, 855.3133f, 1147.0659f},
    {108.666855f, 180.2156f, 246.128f, 308.18143f, 376.5828f, 461.6828f, 581.67737f, 755.255f},
}};

void pack_rt24(RingBitWriter& w, const Rt24Codes& c) {
    // This order must match kRt24FieldBits, which gives the width for the same index.
    const unsigned values[14] = {c.pv,     c.pitch,  c.energy, c.lsf[0], c.lsf[1], c.lsf[2], c.lsf[3],
                                 c.lsf[4], c.lsf[5], c.lsf[6], c.lsf[7], c.lsf[8], c.lsf[9], c.spare};
    for (int i = 0; i < 14; ++i) w.put(values[i], kRt24FieldBits[i]);
}

Bytes pack_rt24_frames(const std::vector<Rt24Codes>& frames) {
    // Bits are rounded up to whole bytes: three frames take 162 bits, so 21 bytes. An empty list
    // still gets one byte, so the ring never has size zero.
    RingBitWriter w((frames.size() * kRt24FrameBits + 7) / 8 + (frames.empty() ? 1 : 0));
    for (const Rt24Codes& c : frames) pack_rt24(w, c);
    return w.bytes();
}

// The code must be below 64, the size of the table. Code 0 gives an amplitude of about 0.664 and
// so an energy of about 1.13.
double rt24_energy(unsigned code) {
    const double a = std::pow(10.0, double(kRefEnergyTable[code])) * 1.4988;
    return 2.56 * a * a;
}

// Codes 0 to 255 run downwards from a period of 125 samples to 16.
double rt24_pitch(unsigned code) { return 125.0 - code * 109.0 / 255.0; }

namespace {

// The strict comparison keeps the lower index on a tie. The table must not be empty, since entry 0
// is the starting candidate.
template <class Table, class Value>
unsigned nearest(const Table& t, Value target, double (*distance)(double, double)) {
    unsigned best = 0;
    for (unsigned i = 1; i < t.size(); ++i)
        if (distance(double(t[i]), double(target)) < distance(double(t[best]), double(target))) best = i;
    return best;
}

double absolute(double a, double b) { return std::fabs(a - b); }

}  // namespace

Rt24Codes quantise_rt24(const Rt24Params& p) {
    Rt24Codes c;
    c.pv = uint8_t(nearest(kRefPvTable, p.pv, absolute));
    // Inverse of rt24_pitch: a period of 100 gives 58.49, so code 58. Clamping comes before the
    // cast because converting a double outside the range of uint8_t is undefined; periods above
    // 125 end at code 0 and those below 16 at code 255.
    const double pitchCode = std::round((125.0 - double(p.pitch)) * 255.0 / 109.0);
    c.pitch = uint8_t(std::clamp(pitchCode, 0.0, 255.0));
    std::array<double, 64> logEnergy;
    for (unsigned i = 0; i < 64; ++i) logEnergy[i] = std::log(rt24_energy(i));
    // Distances are taken between logarithms, so the nearest code is the one with the smallest
    // ratio to the energy, not the smallest difference. The floor of 1e-9 keeps the logarithm
    // finite for zero or negative input, which then lands on code 0.
    c.energy = uint8_t(nearest(logEnergy, std::log(std::max(p.energy, 1e-9)), absolute));
    // Greedy: each difference is chosen against the sum the decoder will have reached.
    double sum = 0;
    for (int i = 0; i < 10; ++i) {
        std::vector<double> reach;
        for (float d : kRefLspDiff[size_t(i)]) reach.push_back(sum + d);
        c.lsf[size_t(i)] = uint8_t(nearest(reach, p.lsf[size_t(i)], absolute));
        // The sum moves on to the quantised frequency, not the requested one, so an error is not
        // carried along. For 200 and 300 Hz, the first picks 190.94 (code 2); the second then
        // needs a step of 109.06, picks 105.01 (code 2) and reaches 295.95.
        sum = reach[c.lsf[size_t(i)]];
    }
    return c;
}

}  // namespace tvxtest
