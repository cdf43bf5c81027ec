// RT24 frames: the packer against hand-worked bytes, unpacking in place and across the end of
// the ring, and dequantisation against the codec's tables and edge values.
#include "audiodecode/rt24/Rt24Quan.h"
#include "audiodecode/rt24/Rt24Tables.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "support/audiodecode/Rt24Frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using tvxtest::Rt24Codes;

// Codes whose bytes were worked out by hand, bit by bit, from the frame layout:
// 35 AA 3A 39 1E AE 2E (54 bits; the top two bits of the last byte are not part of the frame).
Rt24Codes hand_codes() {
    // The fields go in least significant bit first and share bytes. The low half of 0x35 is the
    // voicing code 5, and its high half, 3, is the low half of pitch 163 (0xA3), whose A is the
    // low half of the next byte.
    Rt24Codes c;
    c.pv = 5;
    c.pitch = 163;
    c.energy = 42;
    c.lsf = {6, 9, 12, 1, 15, 0, 7, 2, 5, 3};
    c.spare = 1;
    return c;
}
// The widths are 4 + 8 + 6 bits, then 3 for lsf 0, 4 each for lsf 1 to 5, 3 each for lsf 6 to 9,
// and 1 spare bit: 54 in all, which leaves two zero bits in 0x2E.
const std::vector<uint8_t> kHandBytes = {0x35, 0xAA, 0x3A, 0x39, 0x1E, 0xAE, 0x2E};

class Rt24Frame : public ::testing::Test {
protected:
    // The quantiser state is built from the registry, so the registry has to exist first; TearDown
    // releases them in the opposite order. GoogleTest runs TearDown even after a failed ASSERT
    // here, which is why both pointers start out null.
    void SetUp() override {
        registry_ = vemInit();
        ASSERT_NE(registry_, nullptr);
        ASSERT_EQ(VoxInitQuan24(&quan_, registry_->pRegistry), 0);
    }
    void TearDown() override {
        VoxFreeQuan24(&quan_);
        vemFree(registry_);
    }
    // Compares the raw codes left in the quantiser state by the last unpack. The spare bit is not
    // compared.
    void expect_codes(const Rt24Codes& c) {
        EXPECT_EQ(quan_->wPvCode, c.pv);
        EXPECT_EQ(quan_->wPitchCode, c.pitch);
        EXPECT_EQ(quan_->wEnergyCode, c.energy);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(quan_->pwLspCode[i], c.lsf[size_t(i)]) << "lsf code " << i;
    }

    vemHandle* registry_ = nullptr;
    VoxQuan24State* quan_ = nullptr;
};

TEST_F(Rt24Frame, PackerWritesTheHandWorkedBytes) {
    EXPECT_EQ(tvxtest::pack_rt24_frames({hand_codes()}), kHandBytes);
}

TEST_F(Rt24Frame, UnpacksTheHandWorkedFrame) {
    std::vector<uint8_t> bytes = kHandBytes;
    uint16_t byte = 0;
    uint8_t bit = 0;
    ASSERT_EQ(VoxUnPackRT24(quan_, bytes.data(), &byte, &bit, uint16_t(bytes.size())), VOX_OK);
    expect_codes(hand_codes());
    // 54 bits from position 0 are six whole bytes and six bits, so the next frame would start at
    // byte 6, bit 6.
    EXPECT_EQ(byte, 6);
    EXPECT_EQ(bit, 6);
}

TEST_F(Rt24Frame, FrameAcrossTheEndOfTheRingReadsOnFromByteZero) {
    // The hand-worked frame rotated to start at byte 3 of a 7-byte ring.
    std::vector<uint8_t> ring = {0x1E, 0xAE, 0x2E, 0x35, 0xAA, 0x3A, 0x39};
    uint16_t byte = 3;
    uint8_t bit = 0;
    ASSERT_EQ(VoxUnPackRT24(quan_, ring.data(), &byte, &bit, 7), VOX_OK);
    expect_codes(hand_codes());
    // Starting at byte 3, the frame ends 6 bytes and 6 bits later, at byte 9, which is byte 2 in a
    // ring of 7.
    EXPECT_EQ(byte, 2);
    EXPECT_EQ(bit, 6);
}

TEST_F(Rt24Frame, FramesRunOnWithoutAlignment) {
    std::vector<Rt24Codes> frames;
    for (int i = 0; i < 9; ++i) {
        Rt24Codes c;
        c.pv = uint8_t(i);
        c.pitch = uint8_t(250 - 17 * i);
        c.energy = uint8_t(63 - 5 * i);
        // Field 0 and fields 6 to 9 are three bits wide and the others four, so the modulus keeps
        // each code inside its field.
        for (int k = 0; k < 10; ++k) c.lsf[size_t(k)] = uint8_t((i + k) % (k == 0 || k >= 6 ? 8 : 16));
        c.spare = uint8_t(i & 1);
        frames.push_back(c);
    }
    // Written from bit 5 of byte 40 of a 64-byte ring, so the frames wrap past the end.
    tvxtest::RingBitWriter w(64, 40, 5);
    for (const Rt24Codes& c : frames) tvxtest::pack_rt24(w, c);
    std::vector<uint8_t> ring = w.bytes();
    uint16_t byte = 40;
    uint8_t bit = 5;
    for (const Rt24Codes& c : frames) {
        ASSERT_EQ(VoxUnPackRT24(quan_, ring.data(), &byte, &bit, 64), VOX_OK);
        expect_codes(c);
    }
    EXPECT_EQ(byte, w.byte());
    EXPECT_EQ(bit, w.bit());
}

TEST_F(Rt24Frame, TablesMatchTheReferenceValues) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Pv_Table24[i], tvxtest::kRefPvTable[size_t(i)]) << i;
    for (int i = 0; i < 64; ++i) EXPECT_EQ(Energy_Table24[i], tvxtest::kRefEnergyTable[size_t(i)]) << i;
    const float* tables[10] = {lspdiff24_0, lspdiff24_1, lspdiff24_2, lspdiff24_3, lspdiff24_4,
                               lspdiff24_5, lspdiff24_6, lspdiff24_7, lspdiff24_8, lspdiff24_9};
    for (int t = 0; t < 10; ++t)
        for (size_t i = 0; i < tvxtest::kRefLspDiff[size_t(t)].size(); ++i)
            EXPECT_EQ(tables[t][i], tvxtest::kRefLspDiff[size_t(t)][i]) << "table " << t << " entry " << i;
}

// Puts codes straight into the state, so that the dequantiser can be tested without packing and
// unpacking a frame.
void set_codes(VoxQuan24State* q, const Rt24Codes& c) {
    q->wPvCode = c.pv;
    q->wPitchCode = c.pitch;
    q->wEnergyCode = c.energy;
    for (int i = 0; i < 10; ++i) q->pwLspCode[i] = c.lsf[size_t(i)];
}

// The pitch falls linearly from 125 at code 0 to 16 at code 255. The harmonic count is the floor
// of pitch * 0.5 * 0.99609375: 62.26 gives 62 and 7.97 gives 7. The voiced count is the voiced
// share of that, rounded to the nearest.
TEST_F(Rt24Frame, PitchAndVoicingEdges) {
    EXPECT_EQ(VoxLutPitch24(0), 125.0f);
    EXPECT_EQ(VoxLutPitch24(255), 16.0f);
    for (unsigned code : {1u, 57u, 128u, 200u, 254u})
        EXPECT_NEAR(VoxLutPitch24(uint16_t(code)), tvxtest::rt24_pitch(code), 2e-5) << code;
    VoxParam p{};
    Rt24Codes c = hand_codes();
    set_codes(quan_, c);
    ASSERT_EQ(VoxUnQuan24(quan_, &p), VOX_OK);
    EXPECT_EQ(p.pv, 0.33333334f);  // voicing code 5
    EXPECT_EQ(getnHarm(125.0f), 62);
    EXPECT_EQ(getnHarm(16.0f), 7);
    EXPECT_EQ(getvHarm(125.0f, 0.5f), 31);
    EXPECT_EQ(getvHarm(16.0f, 0.93333334f), 7);  // 6.53 rounds up
}

TEST_F(Rt24Frame, EnergyEdgesAndFlatAmplitudes) {
    struct Case {
        uint8_t energy, pitch;
        double expected;
    };
    const Case cases[] = {{0, 0, 1.1275}, {63, 255, 6779878.0}, {42, 100, tvxtest::rt24_energy(42)}};
    for (const Case& e : cases) {
        SCOPED_TRACE(int(e.energy));
        Rt24Codes c;
        c.energy = e.energy;
        c.pitch = e.pitch;
        set_codes(quan_, c);
        VoxParam p{};
        ASSERT_EQ(VoxUnQuan24(quan_, &p), VOX_OK);
        EXPECT_NEAR(p.energy, e.expected, e.expected * 1e-4);
        const int n = int(std::floor(double(p.pitch) * 0.5 * 0.99609375));
        // The energy is spread evenly over n harmonics, each with power amp * amp / 2. Energy code
        // 0 with pitch code 0 gives n = 62 and an amplitude of sqrt(2 * 1.1275 / 62) = 0.191;
        // entries from n on must be zero.
        const double amp = std::sqrt(2.0 * double(p.energy) / n);
        for (int i = 0; i < 90; ++i) EXPECT_NEAR(p.amplitudes[i], i < n ? amp : 0.0, amp * 1e-6) << i;
    }
}

TEST_F(Rt24Frame, LsfSumsAndTheirLimits) {
    struct Case {
        const char* label;
        std::array<uint8_t, 10> codes;
        std::array<float, 10> expected;
    };
    const Case cases[] = {
        // The walk down from 3900 in 40 Hz steps stops at lsf[3], already below 3700 - 40.
        {"all codes at their maximum", {7, 15, 15, 15, 15, 15, 7, 7, 7, 7},
         {566.94f, 1271.88f, 2249.69f, 3285.64f, 3700, 3740, 3780, 3820, 3860, 3900}},
        {"all codes zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {80.81f, 123.23f, 203.57f, 306.90f, 402.69f, 495.55f, 660.21f, 783.19f, 955.63f, 1064.30f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rt24Codes codes;
        codes.lsf = c.codes;
        set_codes(quan_, codes);
        VoxParam p{};
        ASSERT_EQ(VoxUnQuan24(quan_, &p), VOX_OK);
        // The expected values are rounded to two decimals, hence the tolerance of 0.02 Hz.
        for (int i = 0; i < 10; ++i) EXPECT_NEAR(p.lsf[i], c.expected[size_t(i)], 0.02) << i;
    }
}

// The quantiser finds codes whose dequantised values lie nearest the parameters asked for.
TEST_F(Rt24Frame, QuantiserRoundTrip) {
    tvxtest::Rt24Params want;
    want.pv = 0.62f;
    want.pitch = 57.3f;
    want.energy = 5000.0;
    want.lsf = {310, 720, 1150, 1500, 1980, 2350, 2800, 3150, 3500, 3790};
    const Rt24Codes c = tvxtest::quantise_rt24(want);
    set_codes(quan_, c);
    VoxParam p{};
    ASSERT_EQ(VoxUnQuan24(quan_, &p), VOX_OK);
    // Voicing and pitch may be off by half a quantiser step, 1/30 and about 0.214 samples. Energy
    // is compared as a logarithm because its error is relative: 0.2 allows about 22 percent.
    EXPECT_NEAR(p.pv, want.pv, 1.0 / 30 + 1e-6);
    EXPECT_NEAR(p.pitch, want.pitch, 109.0 / 255 / 2 + 1e-4);
    EXPECT_NEAR(std::log(p.energy), std::log(want.energy), 0.2);
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(p.lsf[i], want.lsf[size_t(i)], 130.0) << i;
}

}  // namespace
