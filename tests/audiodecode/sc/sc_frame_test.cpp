// SC frame unpacking and dequantisation: hand-worked layer bytes, the packer round trip, the pitch,
// voicing, gain and mid-frame pitch rules, the envelope quantiser with injected codebook sets, the
// phase formulas and the coefficient refinement.
#include "audiodecode/sc/ScDecoder.h"
#include "audiodecode/sc/ScQuan.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "audiodecode/codebooks/ScCodebooks.h"
#include "support/audiodecode/ScFrames.h"
#include "support/audiodecode/ScHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using tvxtest::ScBase;
using tvxtest::ScEnhancement;
using tvxtest::ScFrame;

// A base layer worked out bit by bit: pitch A5; gain 2B; voicing C; envelope 11, 03, 1F, 9, 04, 5,
// 1A, 2, 07, 15; reserved 0; continuation 1.
const uint8_t kHandBase[8] = {0xA5, 0x2B, 0xC7, 0xF1, 0x93, 0x54, 0x7B, 0xAA};
// Fields 12 and 14 take no bits and unpack as 0, so the last envelope index, 0x15, is in field 13.
// The others take 8 + 6 + 4 bits, 44 for the envelope, one reserved and one continuation bit: 64
// together.
const int32_t kHandBaseFields[17] = {0xA5, 0x2B, 0xC, 0x11, 0x03, 0x1F, 0x9, 0x04, 0x5,
                                     0x1A, 0x2,  0x07, 0, 0x15, 0,   0,   1};
// An enhancement layer: refinements 5 and 2, phase 1 code 41, phase 8 code 7F, the rest 0.
const uint8_t kHandEnhancement[8] = {0x55, 0x10, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F};
// Two 3-bit refinements, eight 7-bit phase codes, a reserved bit and a continuation bit fill 64
// bits. Phase 8 starts at bit 55, so its lowest bit is the top bit of 0x80 and the other six are
// 0x3F.
const int32_t kHandEnhancementFields[12] = {5, 2, 0x41, 0, 0, 0, 0, 0, 0, 0x7F, 0, 0};

// The same frame as the two byte arrays, in the packer's form. Giving it an enhancement layer is
// what makes the packer set the base layer's continuation bit.
ScFrame hand_frame() {
    ScFrame f;
    f.base.pitch = 0xA5;
    f.base.gain = 0x2B;
    f.base.voicing = 0xC;
    f.base.envelope = {0x11, 0x03, 0x1F, 0x9, 0x04, 0x5, 0x1A, 0x2, 0x07, 0x15};
    f.enhancement = ScEnhancement{};
    f.enhancement->refinement = {5, 2};
    f.enhancement->phase[0] = 0x41;
    f.enhancement->phase[7] = 0x7F;
    return f;
}

TEST(ScFrame, HandWorkedLayersUnpack) {
    uint8_t buffer[16];
    std::memcpy(buffer, kHandBase, 8);
    std::memcpy(buffer + 8, kHandEnhancement, 8);
    int32_t base[17], enh[12];
    uint16_t byte = 0;
    uint8_t bit = 0;
    // Starts at a value that a one-bit field cannot yield, so the later checks show that the
    // unpacker wrote it. It reads 1 when another layer follows the one just read and 0 after the
    // last.
    int16_t continuation = -1;
    ASSERT_EQ(VoxUnPackSC3(base, buffer, &byte, &bit, 16, &continuation), VOX_OK);
    EXPECT_EQ(byte, 8);
    EXPECT_EQ(bit, 0);
    EXPECT_EQ(continuation, 1);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(base[i], kHandBaseFields[i]) << "field " << i;
    // Carries on from the byte and bit that the base layer left behind; the two unpack calls have
    // to run in stream order.
    ASSERT_EQ(VoxUnPackSC6(enh, buffer, &byte, &bit, 16, &continuation), VOX_OK);
    EXPECT_EQ(byte, 0) << "64 bits later the position wraps to the start";
    EXPECT_EQ(continuation, 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(enh[i], kHandEnhancementFields[i]) << "field " << i;
}

TEST(ScFrame, PackerWritesTheHandWorkedBytes) {
    const std::vector<uint8_t> bytes = tvxtest::pack_sc_frames({hand_frame()});
    ASSERT_EQ(bytes.size(), 16u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[size_t(i)], kHandBase[i]) << "base byte " << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[size_t(8 + i)], kHandEnhancement[i]) << "enhancement byte " << i;
}

TEST(ScFrame, RandomFieldsRoundTripThroughThePacker) {
    std::mt19937 rng(36);
    for (int n = 0; n < 200; ++n) {
        ScFrame f;
        f.base.pitch = rng() % 256;
        f.base.gain = rng() % 64;
        f.base.voicing = rng() % 16;
        // Each index is drawn from the full range of its own field width, so a field that is read
        // too short or too long shows up as a mismatch in it or its neighbours.
        for (size_t i = 0; i < 10; ++i) f.base.envelope[i] = rng() % (1u << tvxtest::kScEnvelopeWidths[i]);
        f.base.reserved = rng() % 2;
        f.enhancement = ScEnhancement{};
        for (uint32_t& r : f.enhancement->refinement) r = rng() % 8;
        for (uint32_t& p : f.enhancement->phase) p = rng() % 128;
        f.enhancement->reserved = rng() % 2;
        const std::vector<uint8_t> bytes = tvxtest::pack_sc_frames({f});
        int32_t base[17], enh[12];
        uint16_t byte = 0;
        uint8_t bit = 0;
        int16_t continuation = 0;
        ASSERT_EQ(VoxUnPackSC3(base, bytes.data(), &byte, &bit, 16, &continuation), VOX_OK);
        ASSERT_EQ(VoxUnPackSC6(enh, bytes.data(), &byte, &bit, 16, &continuation), VOX_OK);
        EXPECT_EQ(uint32_t(base[0]), f.base.pitch);
        EXPECT_EQ(uint32_t(base[1]), f.base.gain);
        EXPECT_EQ(uint32_t(base[2]), f.base.voicing);
        // Maps the packer's ten envelope indices to unpacked fields. The jump from 11 to 13 skips
        // the zero-width field 12.
        const int envelopeField[10] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
        for (size_t i = 0; i < 10; ++i) EXPECT_EQ(uint32_t(base[envelopeField[i]]), f.base.envelope[i]);
        EXPECT_EQ(base[12], 0);
        EXPECT_EQ(base[14], 0);
        EXPECT_EQ(uint32_t(base[15]), f.base.reserved);
        EXPECT_EQ(base[16], 1);
        for (size_t i = 0; i < 8; ++i) EXPECT_EQ(uint32_t(enh[2 + i]), f.enhancement->phase[i]);
        EXPECT_EQ(uint32_t(enh[10]), f.enhancement->reserved);
    }
}

TEST(ScFrame, UnpackRefusesAnUnfitBuffer) {
    int32_t base[17];
    uint8_t buffer[8] = {};
    // A read byte equal to the buffer length is already outside, since valid positions run from 0
    // to 7.
    uint16_t byte = 8;
    uint8_t bit = 0;
    int16_t continuation = 0;
    EXPECT_EQ(VoxUnPackSC3(base, buffer, &byte, &bit, 8, &continuation), VOX_CHECK_FAILED);
    // Back to a valid position, so that the next two calls can fail for nothing but their null
    // pointer.
    byte = 0;
    EXPECT_EQ(VoxUnPackSC3(base, nullptr, &byte, &bit, 8, &continuation), VOX_CHECK_FAILED);
    EXPECT_EQ(VoxUnPackSC3(base, buffer, &byte, &bit, 8, nullptr), VOX_CHECK_FAILED);
}

TEST(ScDequant, PitchEnds) {
    // The constants are singles widened to double.
    EXPECT_EQ(VoxUnQuanPitchSC3(0), 160.0f);
    EXPECT_EQ(VoxUnQuanPitchSC3(255), 7.999999f);
    // The pitch is exp(5.075174 - i * 0.01174797), so each code shortens it by about 1.2 percent.
    // The comparison is exact: constants written as doubles would differ from the widened singles
    // and could change the last bit.
    for (int32_t i = 0; i < 256; ++i) {
        const double expected = std::exp(double(5.075174f) - double(i) * double(0.01174797f));
        EXPECT_EQ(VoxUnQuanPitchSC3(i), float(expected)) << i;
        if (i > 0) {
            EXPECT_LT(VoxUnQuanPitchSC3(i), VoxUnQuanPitchSC3(i - 1));
        }
    }
    // Solving for the code gives (5.075174 - ln 80) / 0.01174797 = 59.001, so 59 is the nearest
    // and decodes to about 80.001.
    EXPECT_EQ(tvxtest::quantise_sc_pitch(80.0), 59u);
    EXPECT_NEAR(VoxUnQuanPitchSC3(59), 80.0f, 0.01f);
}

TEST(ScDequant, GainAndVoicingLevels) {
    EXPECT_EQ(UnQuanGainSC3(0), -2.678465f);
    EXPECT_EQ(UnQuanGainSC3(63), 11.725975f);
    for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(UnQuanGainSC3(i), tvxtest::kRefScGain[size_t(i)]) << i;
    struct Case {
        int32_t index;
        float previous, mid, end;
    };
    // The low three bits select the end level in sevenths, rounded to three decimals. Bit 3
    // decides the middle: set, it copies the end level; clear, it keeps the previous frame's.
    // Index 9 is 8 + 1, so both are 0.143; index 1 keeps the previous 0.5 in the middle.
    for (const Case& c : {Case{9, 0.5f, 0.143f, 0.143f}, Case{1, 0.5f, 0.5f, 0.143f}, Case{0, 0.714f, 0.714f, 0.0f},
                          Case{15, 0.0f, 1.0f, 1.0f}, Case{7, 0.286f, 0.286f, 1.0f}, Case{14, 0.0f, 0.857f, 0.857f}}) {
        float mid = -1, end = -1;
        UnQuanPvSC3(c.index, c.previous, &mid, &end);
        EXPECT_EQ(mid, c.mid) << c.index;
        EXPECT_EQ(end, c.end) << c.index;
    }
}

// The mean is taken while the end pitch is 0.8 to 1.25 times the previous one, both edges
// included. Outside that window averaging would give a pitch belonging to neither side, so the
// more voiced side is taken, except that a short, weakly voiced pitch loses to the longer one.
TEST(ScDequant, MidFramePitch) {
    struct Case {
        const char* label;
        float previousPitch, pitch, previousPv, pv, expected;
    };
    const Case cases[] = {
        {"within the window: the mean", 100.0f, 125.0f, 0.0f, 1.0f, 112.5f},
        {"lower window edge: the mean", 100.0f, 80.0f, 1.0f, 0.0f, 90.0f},
        {"above the window, end more voiced", 100.0f, 126.0f, 0.2f, 0.9f, 126.0f},
        {"above the window, previous more voiced", 100.0f, 126.0f, 0.9f, 0.2f, 100.0f},
        {"outside the window, a tie takes the end pitch", 100.0f, 79.0f, 0.5f, 0.5f, 79.0f},
        {"short weak pitch gives way to the larger", 100.0f, 20.0f, 0.0f, 0.05f, 100.0f},
        {"short pitch strongly voiced stays", 100.0f, 20.0f, 0.0f, 1.0f, 20.0f},
        {"short previous pitch with enough weight", 25.0f, 60.0f, 0.09f, 0.05f, 25.0f},
        {"short previous pitch with too little weight", 25.0f, 60.0f, 0.07f, 0.05f, 60.0f},
    };
    // Both entries must agree on every case, as the frame dequantiser's middle pitch follows the
    // same rule.
    for (const Case& c : cases) {
        EXPECT_EQ(MidEstPitch(c.previousPitch, c.pitch, c.previousPv, c.pv), c.expected) << c.label;
        EXPECT_EQ(UnQuanMidPitchSC3(c.previousPitch, c.pitch, c.previousPv, c.pv), c.expected) << c.label;
    }
}

// The envelope indices of a base layer (fields 3 to 14), all zero.
struct EnvelopeIndices {
    // The first eight entries are four pairs of first-stage and second-stage indices. Entries 8
    // and 10 index the two plain stages; 9 and 11 match the zero-width fields and stay 0.
    int32_t v[12] = {};
};

class ScEnvelope : public ::testing::Test {
protected:
    // What each coefficient decodes to when the codebooks add nothing. The voicing passed to the
    // decode picks one of the two sets of means.
    static constexpr float kVoicedMean[12] = {1.0303f, -0.7667f, 0.2321f, -0.3457f, 0.1043f, -0.0944f,
                                              0.1424f, -0.1151f, 0.055f,  -0.1067f, 0.0604f, -0.1017f};
    static constexpr float kOtherMean[12] = {0.8053f, -0.3096f, 0.1103f, -0.207f, 0.0065f, -0.1164f,
                                             0.0594f, -0.0918f, 0.0206f, -0.0976f, 0.0441f, -0.0838f};
    // A copy for each test, so a test can overwrite entries without affecting the others.
    EnvelopeCodebooks books = sctest::mean_only_codebooks();
};

// The voiced class starts somewhere above 0.8 and includes 0.857; 0.8 itself still belongs to the
// other class. With codebooks that contribute nothing, any valid index must give the same result,
// so the indices are random.
TEST_F(ScEnvelope, ZeroCodebooksGiveTheClassMean) {
    struct Case {
        float pv;
        const float* mean;
    };
    std::mt19937 rng(5);
    for (const Case& c : {Case{0.857f, kVoicedMean}, Case{1.0f, kVoicedMean}, Case{0.8f, kOtherMean},
                          Case{0.714f, kOtherMean}, Case{0.0f, kOtherMean}}) {
        for (int n = 0; n < 20; ++n) {
            EnvelopeIndices idx;
            // One limit per index: second stages shrink from 32 to 16, 8 and 4 entries, and a
            // limit of 1 holds the unused indices at 0.
            const int32_t limits[12] = {32, 32, 32, 16, 32, 8, 32, 4, 32, 1, 32, 1};
            for (int i = 0; i < 12; ++i) idx.v[i] = int32_t(rng() % uint32_t(limits[i]));
            float out[12];
            ASSERT_EQ(VoxMSVQDecPred(idx.v, out, 12, c.pv, books), VOX_OK);
            for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(out[i], c.mean[i]) << "pv " << c.pv << " coefficient " << i;
        }
    }
}

TEST_F(ScEnvelope, RotatedSecondStageAndStageOnePrediction) {
    // First stage (0.1, 0.2), rotation-scale (2, 1) so g = 1/5, second stage (1, -1):
    // z0 = 0.1 + (2*1 - 1*(-1))/5 = 0.7, z1 = 0.2 + (1*1 + 2*(-1))/5 = 0.
    struct Case {
        const char* label;
        int32_t first;
        bool outCell;
    };
    for (const Case& c : {Case{"first-stage index 5 is in the voiced out-cell list", 5, true},
                          Case{"first-stage index 4 is not", 4, false}}) {
        // A fresh copy per case, so entries set for index 5 do not linger when index 4 is tested.
        EnvelopeCodebooks set = books;
        // The first-stage index decides whether the second stage is read from the in-cell or the
        // out-cell table. Entry 3 of the table that should not be read holds (9, 9), which would
        // turn z0 into 0.1 + (18 - 9) / 5 = 1.9 and make a wrong choice plain.
        set.stage0Voiced.pFirst[c.first] = {0.1f, 0.2f};
        set.stage0Voiced.pRotScale[c.first] = {2.0f, 1.0f};
        (c.outCell ? set.stage0Voiced.pOutCell : set.stage0Voiced.pInCell)[3] = {1.0f, -1.0f};
        (c.outCell ? set.stage0Voiced.pInCell : set.stage0Voiced.pOutCell)[3] = {9.0f, 9.0f};
        EnvelopeIndices idx;
        idx.v[0] = c.first;
        idx.v[1] = 3;
        float out[12];
        ASSERT_EQ(VoxMSVQDecPred(idx.v, out, 12, 1.0f, set), VOX_OK);
        EXPECT_NEAR(out[0], 1.0303f + 0.7f, 1e-6) << c.label;
        EXPECT_NEAR(out[1], -0.7667f + 0.0f, 1e-6) << c.label;
        // Stage 1 predicts from z0 = 0.7 and z1 = 0 with the voiced matrix.
        EXPECT_NEAR(out[2], 0.2321f + -0.5255523 * 0.7, 1e-6) << c.label;
        // The prediction works on z, before the mean is added. From out[0] = 1.7303 in place of z0
        // = 0.7, coefficient 2 would come out near -0.677 and not -0.136.
        EXPECT_NEAR(out[3], -0.3457f + 0.18061745 * 0.7, 1e-6) << c.label;
    }
}

TEST_F(ScEnvelope, PlainStagesAndTheirPrediction) {
    // Stage 4 entry 7 = (0.5, -0.25), everything before it 0: stage 5 predicts from z8 and z9 only.
    books.pStage4[7] = {0.5f, -0.25f};
    EnvelopeIndices idx;
    idx.v[8] = 7;
    float out[12];
    ASSERT_EQ(VoxMSVQDecPred(idx.v, out, 12, 0.9f, books), VOX_OK);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(out[i], kVoicedMean[i]) << i;
    // A plain stage adds its entry to the mean with no rotation or scaling: 0.055 + 0.5 = 0.555.
    EXPECT_NEAR(out[8], 0.055 + 0.5, 1e-6);
    EXPECT_NEAR(out[9], -0.1067 - 0.25, 1e-6);
    // Each prediction is a row of the matrix times (z8, z9): -0.0496 + 0.0641 = 0.0146 is added to
    // the mean 0.0604.
    EXPECT_NEAR(out[10], 0.0604 + (-0.09913961 * 0.5 + -0.2565382 * -0.25), 1e-6);
    EXPECT_NEAR(out[11], -0.1017 + (0.0774723 * 0.5 + 0.04412201 * -0.25), 1e-6);
    // Stage 5 entry 31 on its own.
    books.pStage4[7] = {0.0f, 0.0f};
    books.pStage5[31] = {-0.3f, 0.125f};
    idx.v[8] = 7;
    idx.v[10] = 31;
    // Stage 4 now gives zero, so the prediction vanishes and entry 31 stands alone. A voicing of
    // 0.2 switches to the other means, giving 0.0441 - 0.3 = -0.2559.
    ASSERT_EQ(VoxMSVQDecPred(idx.v, out, 12, 0.2f, books), VOX_OK);
    EXPECT_NEAR(out[10], 0.0441 - 0.3, 1e-6);
    EXPECT_NEAR(out[11], -0.0838 + 0.125, 1e-6);
}

TEST_F(ScEnvelope, InternalChecksRefuseWithoutReadingOutside) {
    EnvelopeIndices idx;
    float out[12];
    // The faults are introduced one at a time and each index is put back before the next, so every
    // refusal has a single cause. The first two indices are one past the end of their tables.
    idx.v[3] = 16;  // stage 1 has 16 second-stage entries
    EXPECT_EQ(VoxMSVQDecPred(idx.v, out, 12, 0.5f, books), VOX_CHECK_FAILED);
    idx.v[3] = 0;
    idx.v[8] = 32;
    EXPECT_EQ(VoxMSVQDecPred(idx.v, out, 12, 0.5f, books), VOX_CHECK_FAILED);
    idx.v[8] = 0;
    // The decoder accepts a coefficient count of 12, not 10.
    EXPECT_EQ(VoxMSVQDecPred(idx.v, out, 10, 0.5f, books), VOX_CHECK_FAILED);
    // A rotation-scale pair (0, 0) would divide by zero.
    books.stage0Other.pRotScale[0] = {0.0f, 0.0f};
    EXPECT_EQ(VoxMSVQDecPred(idx.v, out, 12, 0.5f, books), VOX_CHECK_FAILED);
}

TEST(ScCodebooks, PlaceholdersKeepTheKnownEntriesAndConstraints) {
    const EnvelopeCodebooks& p = sc_placeholder_codebooks();
    // Exact comparison is intended: the entries are constants that must be stored unchanged, not
    // computed values.
    auto same = [](CodebookPair x, float a, float b) { return x.a == a && x.b == b; };
    EXPECT_TRUE(same(p.stage0Voiced.pFirst[0], 0.291385f, -0.214517f));
    EXPECT_TRUE(same(p.stage0Voiced.pFirst[2], -0.070234f, -0.257835f));
    EXPECT_TRUE(same(p.stage0Voiced.pRotScale[0], 16.54336f, 1.04082f));
    EXPECT_TRUE(same(p.stage0Voiced.pRotScale[2], 14.4038f, -3.59127f));
    EXPECT_TRUE(same(p.stage0Voiced.pInCell[1], 1.436938f, 0.536537f));
    EXPECT_TRUE(same(p.stage0Voiced.pOutCell[1], -0.419108f, 0.546414f));
    EXPECT_TRUE(same(p.stage0Other.pFirst[1], -0.731571f, -0.106784f));
    EXPECT_TRUE(same(p.stage0Other.pRotScale[0], 11.97622f, 0.0f));
    EXPECT_TRUE(same(p.stage0Other.pRotScale[1], -5.473183f, -5.473183f));
    EXPECT_TRUE(same(p.stage0Other.pRotScale[2], 0.0f, -9.567114f));
    EXPECT_TRUE(same(p.pStage4[1], 0.346698f, -0.375744f));
    EXPECT_TRUE(same(p.pStage5[0], -0.006447f, -0.157984f));
    const RSMSVQ_STAGE* stages[5] = {&p.stage0Voiced, &p.stage0Other, &p.stages[0], &p.stages[1], &p.stages[2]};
    const int32_t second[5] = {32, 32, 16, 8, 4};
    // The second stage is divided by a * a + b * b of its rotation-scale pair. Keeping that above
    // 1 rules out a division by zero and keeps the result from being blown up; the upper bounds
    // keep the entries in a plausible range.
    for (int s = 0; s < 5; ++s) {
        EXPECT_EQ(stages[s]->iFirstSize, 32);
        EXPECT_EQ(stages[s]->iSecondSize, second[s]);
        for (const CodebookPair& rs : stages[s]->pRotScale) {
            EXPECT_GT(rs.a * rs.a + rs.b * rs.b, 1.0f) << "stage " << s;
            EXPECT_LT(std::fabs(rs.a) + std::fabs(rs.b), 40.0f);
        }
        for (const CodebookPair& f : stages[s]->pFirst) EXPECT_LT(std::fabs(f.a) + std::fabs(f.b), 2.0f);
    }
    // Installing a set changes what new decoders get, and clearing it restores the placeholders.
    EXPECT_EQ(&sc_envelope_codebooks(), &p);
    {
        // The scope installs its set until the end of the block. The decoder is declared after it
        // and so is destroyed first, which matters because its state holds a pointer to the
        // installed set.
        sctest::CodebookScope scope(sctest::mean_only_codebooks());
        EXPECT_NE(&sc_envelope_codebooks(), &p);
        sctest::Decoder d(sctest::Variant::SC3);
        EXPECT_EQ(d.state()->pCodebooks, &sc_envelope_codebooks());
    }
    EXPECT_EQ(&sc_envelope_codebooks(), &p);
}

TEST(ScDequant, BaseLayerIntoBothSets) {
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    sctest::Decoder d(sctest::Variant::SC3);
    // The middle values depend on the previous frame, so its pitch and voicing are set by hand
    // before the call.
    d.state()->PrevSet.fPitch = 100.0f;
    d.state()->PrevSet.fPv = 0.3f;
    int32_t idx[17] = {};
    idx[0] = 59;
    idx[1] = 40;
    idx[2] = 6;  // end voicing 0.857, mid the previous 0.3
    SC_PARAM_MBLK p;
    // Fills the block with a nonzero pattern, so a checked field that the dequantiser fails to
    // write cannot pass by happening to be zero.
    std::memset(&p, 0x7F, sizeof p);
    ASSERT_EQ(VoxUnQuantSC3(idx, d.state(), &p), VOX_OK);
    const float end = float(std::exp(double(5.075174f) - 59.0 * double(0.01174797f)));
    EXPECT_EQ(p.endSet.fPitch, end);
    // The end pitch is about 80.001, just inside the lower window edge of 0.8 * 100, so the middle
    // is the mean, about 90.
    EXPECT_EQ(p.midSet.fPitch, (100.0f + end) * 0.5f);
    EXPECT_EQ(p.endSet.fPv, 0.857f);
    EXPECT_EQ(p.midSet.fPv, 0.3f);
    EXPECT_EQ(p.fGain, 6.328504f);
    // The envelope class follows the end voicing. Had the middle value 0.3 been used, this
    // coefficient would be 0.8053.
    EXPECT_FLOAT_EQ(p.pfArcSineCoefs[0], 1.0303f) << "end voicing 0.857 is voiced";
}

// Bit 6 is the sign. Below 32, even codes are scalar: the phase is the code, plus one if the sign
// is set, times pi/16 plus 0.1927, with no error. Odd codes below 32 select codebook entry (code -
// 1) / 2, and codes 32 to 63 select entry code - 16; there the sign negates the error and leaves
// the phase alone.
TEST(ScDequant, PhaseCodes) {
    struct Case {
        const char* label;
        int32_t code;
        float end, error;
    };
    const Case cases[] = {
        {"scalar level 0", 0x00, 0.1927f, 0.0f},
        {"scalar level 0 with the sign", 0x40, 0.1927f + 0.19634955f, 0.0f},
        {"code 2 is level 1", 0x02, 2.0f * 0.19634955f + 0.1927f, 0.0f},
        {"code 30 is level 15 with the sign", 0x40 | 30, 31.0f * 0.19634955f + 0.1927f, 0.0f},
        {"code 1 is codebook entry 0", 0x01, 4.451386f, 0.440993f},
        {"code 1 with the sign negates the error", 0x41, 4.451386f, -0.440993f},
        {"code 31 is entry 15", 31, 0.229197f, 0.497648f},
        {"code 32 maps to itself, entry 16", 32, 5.986917f, 1.497687f},
        {"code 63 maps to itself, entry 47", 0x40 | 63, 0.278767f, -1.851116f},
    };
    for (const Case& c : cases) {
        // The code sits in the first and the last position, so both ends of the array are covered.
        int32_t codes[8] = {c.code, 0, 0, 0, 0, 0, 0, c.code};
        float errors[8], ends[8];
        ASSERT_EQ(VoxSVQDecPhase(codes, errors, ends), VOX_OK);
        EXPECT_EQ(ends[0], c.end) << c.label;
        EXPECT_EQ(errors[0], c.error) << c.label;
        EXPECT_EQ(ends[7], c.end) << c.label;
    }
    // The quantisers pick codes that decode back to their level and entry.
    int32_t codes[8] = {int32_t(tvxtest::quantise_sc_phase(2.0)), int32_t(tvxtest::sc_phase_code_for_entry(5, true))};
    float errors[8], ends[8];
    ASSERT_EQ(VoxSVQDecPhase(codes, errors, ends), VOX_OK);
    // Scalar phases lie pi/16 apart, so the nearest one is at most 0.098 away.
    EXPECT_NEAR(ends[0], 2.0f, 0.1f);
    EXPECT_EQ(ends[1], 2.742028f);
    EXPECT_EQ(errors[1], -0.422077f);
}

// Works backwards: the middle phase is the end phase less the advance over 80 samples and less the
// coded error, brought into 0 to 2 pi. With both pitches at 80, w is one whole turn, so each
// middle phase equals its end phase apart from rounding.
TEST(ScDequant, MidPhasesFromTheEndPhases) {
    struct Case {
        float midPitch, endPitch;
        float end[8], error[8];
    };
    const Case cases[] = {
        {80.0f, 80.0f, {0.1927f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 6.2f}, {}},
        {45.5f, 160.0f, {6.0f, 0.0f, 3.14f, 1.5f, 0.25f, 4.4f, 2.2f, 5.9f}, {0.44f, -2.8f, 0, 0, 1.1f, 0, 0, -0.3f}},
        {7.999999f, 8.5f, {1, 2, 3, 4, 5, 6, 0.5f, 0.1f}, {2.8f, 2.8f, -2.8f, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        float mid[8];
        VoxDecPhasePrediction(c.midPitch, c.endPitch, mid, c.end, c.error);
        // Harmonic k advances k*w over the 80 samples; the multiple is a running sum of w.
        const float w = (512.0f / c.midPitch + 512.0f / c.endPitch) * 0.49087387f;
        float kw = 0.0f;
        for (int k = 0; k < 8; ++k) {
            // Added up rather than computed as (k + 1) * w, because the two can round differently
            // and the check below is exact.
            kw += w;
            float v = c.end[k] - kw - c.error[k];
            // Taking off the nearest whole number of turns leaves a value between about -pi and
            // pi; the loop then lifts negative ones by a turn.
            v -= 6.2831855f * std::round(v * 0.15915494f);
            while (v < 0.0f) v += 6.2831855f;
            EXPECT_EQ(mid[k], v) << "pitches " << c.midPitch << ", " << c.endPitch << " harmonic " << k + 1;
            EXPECT_GE(mid[k], 0.0f);
            EXPECT_LT(mid[k], 6.2831855f);
            // The same angle as the exact expression, modulo whole turns.
            const double exact = double(c.end[k]) - (k + 1) * double(w) - double(c.error[k]);
            // Checks the angle independently of the wrapping: the remainder drops whole turns, so
            // what is left is the rounding error of the single-precision sum.
            EXPECT_NEAR(std::remainder(double(mid[k]) - exact, 2.0 * M_PI), 0.0, 1e-4);
        }
    }
}

// The two refinement indices each add a pair of corrections, the first to coefficients 8 and 9,
// the second to 10 and 11; the lower eight stay as the base layer left them. The pitches must
// already be set, since the middle phases are derived from them.
TEST(ScDequant, EnhancementLayerIntoThePhasesAndCoefficients) {
    SC_PARAM_MBLK p{};
    p.midSet.fPitch = 90.0f;
    p.endSet.fPitch = 100.0f;
    for (int i = 0; i < 12; ++i) p.pfArcSineCoefs[i] = 0.5f;
    // Phase codes start at index 2: code 0 is a scalar phase without error, code 1 is codebook
    // entry 0.
    int32_t idx[12] = {1, 2, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(VoxUnQuantSC6(idx, &p), VOX_OK);
    EXPECT_EQ(p.endSet.pfPhases[0], 0.1927f);
    EXPECT_EQ(p.endSet.pfPhases[1], 4.451386f);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.pfArcSineCoefs[i], 0.5f);
    EXPECT_EQ(p.pfArcSineCoefs[8], 0.5f + -0.052339f);
    EXPECT_EQ(p.pfArcSineCoefs[9], 0.5f + -1e-05f);
    EXPECT_EQ(p.pfArcSineCoefs[10], 0.5f + 0.057398f);
    EXPECT_EQ(p.pfArcSineCoefs[11], 0.5f + 0.008813f);
    const float w = (512.0f / 90.0f + 512.0f / 100.0f) * 0.49087387f;
    // Here w is about 5.306, so the difference is -5.113; rounding gives minus one turn, and
    // adding it back yields about 1.170. No error term is needed because the first phase code is
    // scalar.
    float first = 0.1927f - w;
    first -= 6.2831855f * std::round(first * 0.15915494f);
    while (first < 0.0f) first += 6.2831855f;
    EXPECT_EQ(p.midSet.pfPhases[0], first);
    EXPECT_EQ(p.midSet.fPitch, 90.0f);
}

}  // namespace
