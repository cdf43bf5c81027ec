// Tarsound frame unpacking: the field reader, the type classification, the bit allocation of all
// five codecs against the published numbers, the interleave tables, hand-worked frames and round
// trips through the test packer.
#include "audiodecode/tarsound/TarsoundParams.h"
#include "audiodecode/tarsound/TarsoundState.h"
#include "audiodecode/tarsound/TarsoundUnpack.h"
#include "support/audiodecode/TarsoundCodebookSets.h"
#include "support/audiodecode/TarsoundFrames.h"
#include "support/audiodecode/TarsoundStates.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

namespace {

using namespace tvx::audiodecode;
using tvxtest::TsCodec;

// ---- the field reader ----

struct FieldCase {
    std::string label;
    std::vector<uint8_t> bytes;
    // The reader's position before the call: a byte index and a bit number counted from the low
    // end of that byte. endByte and endBit give the position expected afterwards.
    uint16_t byte;
    uint8_t bit;
    int width;
    uint32_t value;
    uint16_t endByte;
    uint8_t endBit;
};

class FieldReader : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldReader, ReadsLeastSignificantBitFirstAndWraps) {
    const FieldCase& c = GetParam();
    uint16_t byte = c.byte;
    uint8_t bit = c.bit;
    // The vector's own length is passed as the ring size, so the bytes listed in a case also
    // decide where the read wraps. With {0x34, 0x12} and a start at byte 1, the low eight bits
    // come from 0x12 and the next four from the low nibble of 0x34, which gives 0x412.
    EXPECT_EQ(tw_read_field(c.bytes.data(), uint16_t(c.bytes.size()), &byte, &bit, c.width), c.value);
    EXPECT_EQ(byte, c.endByte);
    EXPECT_EQ(bit, c.endBit);
}

// The bits around a field are chosen to differ from it where possible, so that a misplaced read
// shows. In the sixteen-bit case the field takes five ones from 0xF8, eight from 0xFF and three
// from 0x07; starting a bit early or ending a bit late would pull in a zero. A read that ends on
// the last byte must report byte 0, not the ring size.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldReader,
    ::testing::Values(
        // Bits 6, 7 of byte 3 are the low bits, bits 0-4 of byte 4 the high ones: 0b10101'11.
        FieldCase{"seven_bits_across_a_byte", {0, 0, 0, 0xC0, 0x15}, 3, 6, 7, 0x57, 4, 5},
        FieldCase{"ending_on_a_byte_boundary", {0xA0, 0xFF}, 0, 4, 4, 0xA, 1, 0},
        FieldCase{"whole_byte", {0x5A, 0x00}, 0, 0, 8, 0x5A, 1, 0},
        FieldCase{"across_the_end_of_the_ring", {0x34, 0x12}, 1, 0, 12, 0x412, 0, 4},
        FieldCase{"last_byte_wraps_to_the_first", {0x81}, 0, 0, 8, 0x81, 0, 0},
        FieldCase{"sixteen_bits_over_three_bytes", {0xF8, 0xFF, 0x07, 0xFF}, 0, 3, 16, 0xFFFF, 2, 3},
        FieldCase{"zero_bits_move_nothing", {0xFF}, 0, 5, 0, 0, 0, 5},
        FieldCase{"single_bit", {0x04}, 0, 2, 1, 1, 0, 3}),
    tvxtest::NameByLabel{});

TEST(FrameType, ClassifiesEveryValue) {
    // 0, 1, 3, 5, 6 long; 4, 7, 8 medium; 2 and 9-14 short; 15 lost.
    const int expected[16] = {TW_LONG, TW_LONG, TW_SHORT, TW_LONG, TW_MEDIUM, TW_LONG, TW_LONG, TW_MEDIUM,
                              TW_MEDIUM, TW_SHORT, TW_SHORT, TW_SHORT, TW_SHORT, TW_SHORT, TW_SHORT, -1};
    for (int t = 0; t < 16; ++t) EXPECT_EQ(tw_frame_kind(t), expected[t]) << "type " << t;
}

TEST(EvenSplit, EarlierBinsTakeTheLargerShares) {
    // Both splits are rows of the allocation table below: 422 bits over 31 vectors is AC08 long,
    // and 512 coefficients over 26 vectors is AC10 long. The first bin holds the largest share,
    // which is why length[0] can stand for the row length there.
    uint8_t bits[31];
    DistributeBitsInBins(422, 31, bits);
    // 422 = 31 * 13 + 19: nineteen bins of 14, then twelve of 13.
    for (int i = 0; i < 31; ++i) EXPECT_EQ(bits[i], i < 19 ? 14 : 13) << i;
    int32_t lengths[26];
    DistributeLengthInBins(512, 26, lengths);
    // 512 = 26 * 19 + 18.
    for (int i = 0; i < 26; ++i) EXPECT_EQ(lengths[i], i < 18 ? 20 : 19) << i;
}

// ---- bit allocation of every codec and kind ----

struct AllocationCase {
    TsCodec codec;
    int vqBits[3];  // long, medium, short
    int vectors[3];
    int pitchVectors;
    // One total serves all three kinds: a frame takes the same number of bits whichever window
    // type it uses, and the VQ share changes to suit.
    int frameBits;
    // The longest vector of each kind, which is the coefficient count divided by the vector count,
    // rounded up. For AC08 that is 512 / 31 = 16.5, so 17, then 512 / 33 giving 16 and 512 / 29
    // giving 18.
    int rowLength[3];
    int pitchRow;
};

class Allocation : public ::testing::TestWithParam<AllocationCase> {};

TEST_P(Allocation, MatchesThePublishedTable) {
    const AllocationCase& c = GetParam();
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(c.codec);
    ASSERT_TRUE(s);
    for (int kind = 0; kind < 3; ++kind) {
        const TwVectorGeometry& g = s->geometry[kind];
        EXPECT_EQ(g.vqBits, c.vqBits[kind]) << "kind " << kind;
        EXPECT_EQ(g.vectors, c.vectors[kind]) << "kind " << kind;
        EXPECT_EQ(s->bitTable.wTotalBits[kind], c.frameBits) << "kind " << kind;
        // The per-vector shares must add up exactly. A lost bit would shift every later field of
        // the frame, and a lost coefficient would leave a hole in the spectrum.
        EXPECT_EQ(std::accumulate(g.bits.begin(), g.bits.end(), 0), c.vqBits[kind]);
        EXPECT_EQ(std::accumulate(g.length.begin(), g.length.end(), 0), s->N * s->channels);
        // A vector's bits are split between two codebook indices of at most 7 bits each, six for
        // the row and one for the sign, so 14 is the ceiling.
        EXPECT_LE(*std::max_element(g.bits.begin(), g.bits.end()), 14);
        EXPECT_EQ(g.length[0], c.rowLength[kind]) << "kind " << kind;
        EXPECT_EQ(g.rowLength, c.rowLength[kind]) << "kind " << kind;
        // Field 0 is the frame type. It is read before the kind is known, so its width has to be
        // the same in every list.
        EXPECT_EQ(s->bitTable.chWidths[kind][0], 4);
    }
    EXPECT_EQ(s->pitch.vectors, c.pitchVectors);
    EXPECT_EQ(s->pitch.rowLength, c.pitchRow);
    EXPECT_EQ(s->pitch.length[0], c.pitchRow);
}

TEST_P(Allocation, FieldListsMatchTheIndependentLayout) {
    const AllocationCase& c = GetParam();
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(c.codec);
    ASSERT_TRUE(s);
    const tvxtest::TsLayout l = tvxtest::ts_layout(c.codec);
    // One representative type per kind: 0 is long, 4 medium and 2 short.
    for (int type : {0, 4, 2}) {
        const int kind = tvxtest::ts_kind(type);
        const auto fields = tvxtest::ts_fields(l, tvxtest::ts_frame(l, type));
        // The count is asserted first because the loop below indexes the state's widths by the
        // independent layout's length.
        ASSERT_EQ(s->bitTable.wFields[kind], fields.size()) << "kind " << kind;
        for (size_t i = 0; i < fields.size(); ++i)
            EXPECT_EQ(s->bitTable.chWidths[kind][i], fields[i].second) << "kind " << kind << " field " << i;
    }
}

TEST_P(Allocation, InterleaveTablesArePermutations) {
    const AllocationCase& c = GetParam();
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(c.codec);
    ASSERT_TRUE(s);
    for (const TwVectorGeometry* g : {&s->geometry[0], &s->geometry[1], &s->geometry[2], &s->pitch}) {
        // Sorting a copy turns a permutation of 0..n-1 into the identity. A duplicate entry would
        // mean one coefficient written twice and another never written.
        std::vector<int32_t> sorted = g->interleave;
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], int32_t(i));
    }
}

// AllocationCase carries no label, so the test name comes from the codec. Names must be unique
// within a suite, so this allows one case per codec.
std::string allocation_name(const ::testing::TestParamInfo<AllocationCase>& info) {
    return tvxtest::ts_name(info.param.codec);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, Allocation,
    ::testing::Values(AllocationCase{TsCodec::AC08, {422, 451, 397}, {31, 33, 29}, 2, 512, {17, 16, 18}, 10},
                      AllocationCase{TsCodec::AC10, {360, 399, 345}, {26, 29, 25}, 3, 464, {20, 18, 21}, 10},
                      AllocationCase{TsCodec::AC24, {984, 1045, 987}, {71, 75, 71}, 4, 1116, {15, 14, 15}, 9},
                      AllocationCase{TsCodec::ACS20, {726, 804, 694}, {52, 58, 50}, 6, 928, {20, 18, 21}, 10},
                      AllocationCase{TsCodec::ACS48, {1975, 2097, 1979}, {142, 150, 142}, 8, 2232, {15, 14, 15}, 9}),
    allocation_name);

TEST(Ancillary, AppendsTwoBitsToAC24AndThreeToACS48) {
    for (auto [codec, bits] : {std::pair{TsCodec::AC24, 2}, std::pair{TsCodec::ACS48, 3}, std::pair{TsCodec::AC08, 0}}) {
        tvxtest::TsStatePtr s = tvxtest::ts_make_state(codec);
        ASSERT_TRUE(s);
        for (int kind = 0; kind < 3; ++kind) {
            // The ancillary field, where there is one, closes the list for every kind, so the last
            // width is enough to detect it. AC08 is the control without one.
            const int last = s->bitTable.chWidths[kind][s->bitTable.wFields[kind] - 1];
            if (bits > 0)
                EXPECT_EQ(last, bits) << tvxtest::ts_name(codec);
            else  // AC08 ends with the LSP fields (short, medium) or the pitch gain (long)
                EXPECT_EQ(last, kind == TW_LONG ? 6 : 3) << tvxtest::ts_name(codec);
        }
    }
}

// ---- interleaving, seen through the fine structure with the test codebooks ----

struct PlacementCase {
    std::string label;
    TsCodec codec;
    int type;
    int vector;
    int element;
    int index;  // worked out by hand from the interleave rules
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, OneElementLandsAtTheHandWorkedCoefficient) {
    const PlacementCase& c = GetParam();
    // Declared before the state so that it is destroyed after it, which keeps the test codebooks
    // in place for the whole life of the state.
    tvxtest::TsTestCodebookScope codebooks;
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(c.codec);
    ASSERT_TRUE(s);
    TwFrameParams p{};
    p.kind = tw_frame_kind(c.type);
    p.frameType = c.type;
    p.vqFirst[c.vector] = c.element + 1;  // impulse at element r - 1, weight +0.5
    // The fill value is neither 0 nor the impulse, so a coefficient that vex_pn leaves unwritten
    // fails the exact comparison. All other indices in p are 0 and must contribute nothing.
    std::vector<float> flat(static_cast<size_t>(s->N * s->channels), -1.0f);
    vex_pn(&p, flat.data(), *s);
    const float half = 0.5f * tvxtest::kTsShapeImpulse;
    for (size_t i = 0; i < flat.size(); ++i) ASSERT_EQ(flat[i], int(i) == c.index ? half : 0.0f) << "coefficient " << i;
}

// With n vectors, element l of vector k sits at a = n * l + k. In stereo with even n, k is first
// rotated within its row, by l for long frames and by l * l for the others. The result is then
// dealt out over K blocks (or two channels) as block a mod K, offset a / K: a = 123 with K = 4
// gives block 3, offset 30. The last row of ACS20 medium is incomplete, with 1024 - 58 * 17 = 38
// entries, and stays unrotated.
INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        // AC08 long, n = 31: a = 31 l + k.
        PlacementCase{"mono_long", TsCodec::AC08, 0, 4, 3, 31 * 3 + 4},
        // AC10 short, n = 25 (odd, no rotation), K = 8 blocks of 64: a = 25*2 + 7 = 57: block 1, 7.
        PlacementCase{"mono_short_odd", TsCodec::AC10, 9, 7, 2, 1 * 64 + 7},
        // ACS20 long, n = 52 even: a = 52*2 + (2 + 3) mod 52 = 109: channel 1, coefficient 54.
        PlacementCase{"stereo_long_rotated", TsCodec::ACS20, 0, 3, 2, 512 + 54},
        // ACS20 medium, n = 58, K = 4 blocks of 256: a = 58*2 + (4 + 3) mod 58 = 123: block 3, 30.
        PlacementCase{"stereo_medium_squared", TsCodec::ACS20, 7, 3, 2, 3 * 256 + 30},
        // s0 = 18, so element 17 is not rotated: a = 58*17 + 3 = 989: block 1, 247.
        PlacementCase{"stereo_medium_last_row_plain", TsCodec::ACS20, 7, 3, 17, 1 * 256 + 247},
        // ACS48 short, n = 142, K = 16 blocks of 128: a = 142*3 + (9 + 5) mod 142 = 440: block 8, 27.
        PlacementCase{"stereo_short_squared", TsCodec::ACS48, 2, 5, 3, 8 * 128 + 27},
        // AC24 medium, n = 75 odd: a = 75*4 + 1 = 301, K = 2 blocks of 512: block 1, 150.
        PlacementCase{"mono_medium_odd", TsCodec::AC24, 4, 1, 4, 512 + 150}),
    tvxtest::NameByLabel{});

TEST(Placement, SignBitAndBothCodebooksAdd) {
    tvxtest::TsTestCodebookScope codebooks;
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(TsCodec::AC08);
    ASSERT_TRUE(s);
    TwFrameParams p{};
    p.kind = TW_LONG;
    // The two contributions to coefficient 0 must cancel. If the second codebook replaced the
    // first instead of adding to it, the result would be +half; if bit 6 were ignored, it would be
    // twice that.
    p.vqFirst[0] = 1 | 64;   // -0.5 at element 0
    p.vqSecond[0] = 1;       // +0.5 at element 0
    p.vqFirst[1] = 2 | 64;   // -0.5 at element 1 of vector 1
    p.vqSecond[2] = 64 + 3;  // an index row beyond 63 takes row (v mod 64) = 3
    std::vector<float> flat(512, 9.0f);
    vex_pn(&p, flat.data(), *s);
    const float half = 0.5f * tvxtest::kTsShapeImpulse;
    EXPECT_EQ(flat[0], 0.0f);
    EXPECT_EQ(flat[31 * 1 + 1], -half);
    EXPECT_EQ(flat[31 * 2 + 2], -half);  // bit 6 of v also gives the negative half
}

// ---- whole frames ----

class FrameUnpack : public ::testing::Test {
protected:
    tvxtest::TsStatePtr s_ = tvxtest::ts_make_state(TsCodec::AC08);
};

TEST_F(FrameUnpack, HandWorkedShortFrame) {
    // Type 9, then vector 0 (14 bits): first index 43 (7 bits), second index 17 (7 bits), all
    // else 0. LSB first: 1001 | 1101 -> 0xB9; 010 | 10001 -> 0x8A; 00 -> 0x00.
    std::vector<uint8_t> bits(64, 0);
    // The low nibble is type 9. The high nibble is 11, the low four bits of 43.
    bits[0] = 0xB9;
    // The low three bits are 2 and complete the first index as 11 + 2 * 16 = 43. The upper five
    // are 17, and the two zero bits that finish the second index open the next byte.
    bits[1] = 0x8A;
    TwFrameParams p{};
    // A stale value from an earlier frame, which unpacking has to overwrite with the 0 in the
    // stream.
    p.vqFirst[1] = 99;
    uint16_t byte = 0;
    uint8_t bit = 0;
    VoxUnPackAC(&p, bits.data(), &byte, &bit, 64, s_.get());
    EXPECT_EQ(p.kind, TW_SHORT);
    // The short types 9-14 are all stored as type 2, so later stages see a single short type.
    EXPECT_EQ(p.frameType, 2);
    EXPECT_EQ(p.cutoff, 0);
    EXPECT_EQ(p.vqFirst[0], 43);
    EXPECT_EQ(p.vqSecond[0], 17);
    EXPECT_EQ(p.vqFirst[1], 0);
    EXPECT_EQ(byte, 0);  // 512 bits: the whole ring, back at its start
    EXPECT_EQ(bit, 0);
    EXPECT_EQ(s_->lostCount, 0);
}

TEST_F(FrameUnpack, LostFrameMovesFourBitsAndKeepsTheRecord) {
    std::vector<uint8_t> bits = {0x3F, 0xFF, 0xFF};
    TwFrameParams p{};
    p.vqFirst[0] = 12;
    p.kind = TW_MEDIUM;
    const TwFrameParams before = p;
    uint16_t byte = 0;
    uint8_t bit = 2;
    // Starting from 2 shows that the count is incremented rather than set to 1.
    s_->lostCount = 2;
    VoxUnPackAC(&p, bits.data(), &byte, &bit, 3, s_.get());  // bits 2-5 of 0x3F: 1111
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(bit, 6);
    EXPECT_EQ(s_->lostCount, 3);
    // A byte comparison covers every field at once. The previous good parameters must survive a
    // lost frame.
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

class RoundTrip : public ::testing::TestWithParam<TsCodec> {};

TEST_P(RoundTrip, EveryTypeUnpacksToThePackedFields) {
    const TsCodec codec = GetParam();
    const tvxtest::TsLayout l = tvxtest::ts_layout(codec);
    tvxtest::TsStatePtr s = tvxtest::ts_make_state(codec);
    ASSERT_TRUE(s);
    std::mt19937 rng(47);
    std::vector<tvxtest::TsFrame> frames;
    // Each round includes type 15, so lost frames fall between decodable ones and the reader must
    // resume four bits further on.
    for (int round = 0; round < 3; ++round)
        for (int type = 0; type < 16; ++type) frames.push_back(tvxtest::ts_random_frame(l, type, rng));
    // Start at an odd bit so that the frames straddle byte boundaries, and let the ring wrap.
    size_t bits = 3;
    for (const auto& f : frames)
        for (const auto& field : tvxtest::ts_fields(l, f)) bits += size_t(field.second);
    // The three starting bits are part of the total, so the last frame ends before it can
    // overwrite the first after the wrap. Positions use a uint16_t byte index, so the ring must
    // stay below 65536 bytes if rounds are added.
    const size_t ringBytes = (bits + 7) / 8;
    tvxtest::RingBitWriter w(ringBytes, ringBytes / 2, 3);
    for (const auto& f : frames) tvxtest::ts_pack(w, l, f);
    std::vector<uint8_t> ring(w.bytes().begin(), w.bytes().end());
    uint16_t byte = uint16_t(ringBytes / 2);
    uint8_t bit = 3;
    // One record is reused for all frames, so a field that is not rewritten keeps its old value
    // and shows up as a mismatch.
    TwFrameParams p{};
    for (const auto& f : frames) {
        const size_t before = size_t(byte) * 8 + bit;
        VoxUnPackAC(&p, ring.data(), &byte, &bit, uint16_t(ringBytes), s.get());
        const size_t after = size_t(byte) * 8 + bit;
        // Adding the ring size first keeps the unsigned subtraction from going below zero after a
        // wrap. In a ring of 800 bits, going from 790 to 6 gives (6 + 800 - 790) mod 800 = 16.
        const size_t moved = (after + ringBytes * 8 - before) % (ringBytes * 8);
        const int kind = tvxtest::ts_kind(f.type);
        EXPECT_EQ(moved, kind < 0 ? 4u : size_t(l.budget + l.ancillary) % (ringBytes * 8)) << "type " << f.type;
        // A lost frame leaves p holding the previous frame's values, so there is nothing of its
        // own to compare.
        if (kind < 0) continue;
        EXPECT_EQ(p.kind, kind);
        EXPECT_EQ(p.frameType, kind == tvxtest::kTsShort ? 2 : f.type);
        EXPECT_EQ(uint32_t(p.cutoff), f.cutoff);
        // These loops run over the packed frame's own lengths, so entries of p beyond them are not
        // checked.
        for (size_t i = 0; i < f.vqFirst.size(); ++i) {
            ASSERT_EQ(uint32_t(p.vqFirst[i]), f.vqFirst[i]) << i;
            ASSERT_EQ(uint32_t(p.vqSecond[i]), f.vqSecond[i]) << i;
        }
        for (size_t i = 0; i < f.envelope.size(); ++i) EXPECT_EQ(uint32_t(p.envelope[i]), f.envelope[i]);
        for (size_t i = 0; i < f.envelopeFlag.size(); ++i) EXPECT_EQ(uint32_t(p.envelopeFlag[i]), f.envelopeFlag[i]);
        for (size_t i = 0; i < f.gain.size(); ++i) EXPECT_EQ(uint32_t(p.gain[i]), f.gain[i]);
        for (size_t c = 0; c < f.lsp.size(); ++c)
            for (size_t i = 0; i < 5; ++i) EXPECT_EQ(uint32_t(p.lsp[c][i]), f.lsp[c][i]);
        for (size_t i = 0; i < f.pitchFirst.size(); ++i) {
            EXPECT_EQ(uint32_t(p.pitchFirst[i]), f.pitchFirst[i]);
            EXPECT_EQ(uint32_t(p.pitchSecond[i]), f.pitchSecond[i]);
        }
        for (size_t c = 0; c < f.pitchLag.size(); ++c) {
            EXPECT_EQ(uint32_t(p.pitchLag[c]), f.pitchLag[c]);
            EXPECT_EQ(uint32_t(p.pitchGain[c]), f.pitchGain[c]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, RoundTrip, ::testing::ValuesIn(tvxtest::kAllTsCodecs),
                         [](const auto& info) { return tvxtest::ts_name(info.param); });

}  // namespace
