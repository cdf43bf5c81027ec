// The RT24 decoder through its call-interface entries: info, handle misuse and I/O-block checks,
// the warp schedules, frames across the end of the ring, properties of the synthesised speech
// (periodicity, voicing, loudness, limits, the fade-in of the first call) and no allocation per
// decode call.
#include "audiodecode/rt24/Rt24.h"
#include "audiodecode/rt24/Rt24Decoder.h"
#include "support/AllocationCounter.h"
#include "support/audiodecode/Rt24Frames.h"
#include "support/audiodecode/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>


namespace {

using tvxtest::Rt24Codes;

// A decoder handle for the length of a test.
class Decoder {
public:
    Decoder() { EXPECT_EQ(vciInitDecodeRT24(&h_), VCI_NO_ERROR); }
    ~Decoder() {
        if (h_ != nullptr) vciFreeDecodeRT24(&h_);
    }
    vciHandle* get() const { return h_; }
    bool needs_input() const {
        uint8_t v = 9;
        EXPECT_EQ(vciDecodeNeedsInputRT(h_, &v), VCI_NO_ERROR);
        return v == 1;
    }

private:
    vciHandle* h_ = nullptr;
};

// A bit buffer holding a whole stream, read as a ring by successive calls.
struct Feed {
    std::vector<uint8_t> bits;
    std::vector<int16_t> pcm = std::vector<int16_t>(180, 0x5555);
    vciIOBlock io{};

    explicit Feed(std::vector<uint8_t> b) : bits(std::move(b)) {
        io.pPCMBuffer = pcm.data();
        io.pBitBuffer = bits.data();
        io.wBufferLength = uint16_t(bits.size());
    }
    size_t bit_position() const { return size_t(io.wReadByte) * 8 + io.chReadBit; }
};

// Decodes `calls` steps and returns the samples delivered, one after another.
std::vector<int16_t> decode(Decoder& d, Feed& f, int calls) {
    std::vector<int16_t> out;
    for (int i = 0; i < calls; ++i) {
        EXPECT_EQ(vciDecodeRT24(d.get(), &f.io), VCI_NO_ERROR);
        out.insert(out.end(), f.pcm.begin(), f.pcm.begin() + f.io.wSamplesOut);
    }
    return out;
}

Rt24Codes steady(uint8_t pv, uint8_t pitch, uint8_t energy) {
    Rt24Codes c;
    c.pv = pv;
    c.pitch = pitch;
    c.energy = energy;
    c.lsf = {2, 5, 6, 5, 6, 5, 3, 3, 3, 3};  // a vowel-like envelope, formants spread to 3.5 kHz
    return c;
}

std::vector<int16_t> decode_frames(const std::vector<Rt24Codes>& frames) {
    Decoder d;
    Feed f(tvxtest::pack_rt24_frames(frames));
    return decode(d, f, int(frames.size()));
}

TEST(Rt24Decoder, InfoRecord) {
    vciInfo info;
    std::memset(&info, 0xCC, sizeof info);
    ASSERT_EQ(vciGetInfoRT24(&info), VCI_NO_ERROR);
    EXPECT_EQ(info.wInfoVersion, 4);
    EXPECT_STREQ(info.szVersion, "RT24.03.01.01");
    EXPECT_EQ(info.dwCodecId, 0x1000001u);
    EXPECT_EQ(info.dwCodecId2, 2u);
    EXPECT_EQ(info.wSampleRate, 8000);
    EXPECT_EQ(info.wBitsPerSample, 16);
    EXPECT_EQ(info.wSamplesPerFrame, 180);
    EXPECT_EQ(info.wChannels, 1);
    EXPECT_EQ(info.wReserved1, 1);
    EXPECT_EQ(info.dwBitRate, 2400u);
    for (uint32_t bits : info.dwBitsPerFrame) EXPECT_EQ(bits, 54u);
    EXPECT_EQ(info.wReserved2, 2);
    EXPECT_EQ(info.wReserved3, 90);
    EXPECT_EQ(vciGetInfoRT24(nullptr), VCI_NULL_POINTER);
}

TEST(Rt24Decoder, CreatedHandle) {
    Decoder d;
    vciHandle* h = d.get();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->dwMagic, 0xFACEu);
    EXPECT_EQ(h->chRole, 11);
    EXPECT_EQ(h->dwIdentity[0], 0x1000001u);
    EXPECT_EQ(h->dwIdentity[1], 0x1000002u);
    EXPECT_TRUE(d.needs_input());
    EXPECT_EQ(vciInitDecodeRT24(nullptr), VCI_NULL_POINTER);
}

TEST(Rt24Decoder, DecodeChecksInOrder) {
    struct Case {
        const char* label;
        void (*spoil)(vciHandle*&, vciIOBlock*&, vciIOBlock&);
        uint16_t status;
    };
    const Case cases[] = {
        {"null handle", [](vciHandle*& h, vciIOBlock*&, vciIOBlock&) { h = nullptr; }, VCI_BAD_HANDLE},
        {"wrong magic", [](vciHandle*& h, vciIOBlock*&, vciIOBlock&) { h->dwMagic = 0xFACF; }, VCI_BAD_HANDLE},
        {"encoder role", [](vciHandle*& h, vciIOBlock*&, vciIOBlock&) { h->chRole = 10; }, VCI_NOT_DECODER},
        {"role before block", [](vciHandle*& h, vciIOBlock*& b, vciIOBlock&) { h->chRole = 10; b = nullptr; },
         VCI_NOT_DECODER},
        {"null block", [](vciHandle*&, vciIOBlock*& b, vciIOBlock&) { b = nullptr; }, VCI_NULL_POINTER},
        {"no bits", [](vciHandle*&, vciIOBlock*&, vciIOBlock& io) { io.pBitBuffer = nullptr; }, VCI_NO_BIT_BUFFER},
        {"no bits before no pcm",
         [](vciHandle*&, vciIOBlock*&, vciIOBlock& io) { io.pBitBuffer = nullptr; io.pPCMBuffer = nullptr; },
         VCI_NO_BIT_BUFFER},
        {"no pcm", [](vciHandle*&, vciIOBlock*&, vciIOBlock& io) { io.pPCMBuffer = nullptr; }, VCI_NO_PCM_BUFFER},
        {"read byte at length", [](vciHandle*&, vciIOBlock*&, vciIOBlock& io) { io.wReadByte = 7; },
         VCI_BAD_READ_BYTE},
        {"empty buffer", [](vciHandle*&, vciIOBlock*&, vciIOBlock& io) { io.wBufferLength = 0; }, VCI_BAD_READ_BYTE},
        {"write byte at length", [](vciHandle*&, vciIOBlock*&, vciIOBlock& io) { io.wWriteByte = 7; },
         VCI_BAD_WRITE_BYTE},
        {"write byte before read bit",
         [](vciHandle*&, vciIOBlock*&, vciIOBlock& io) { io.wWriteByte = 9; io.chReadBit = 8; }, VCI_BAD_WRITE_BYTE},
        {"read bit 8", [](vciHandle*&, vciIOBlock*&, vciIOBlock& io) { io.chReadBit = 8; }, VCI_BAD_READ_BIT},
        {"write bit 8", [](vciHandle*&, vciIOBlock*&, vciIOBlock& io) { io.chWriteBit = 8; }, VCI_BAD_WRITE_BIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Decoder d;
        Feed f({0x35, 0xAA, 0x3A, 0x39, 0x1E, 0xAE, 0x2E});
        f.io.wSamplesOut = 77;
        vciHandle* h = d.get();
        vciIOBlock* block = &f.io;
        const vciHandle saved = *h;
        c.spoil(h, block, f.io);
        const vciIOBlock before = f.io;
        EXPECT_EQ(vciDecodeRT24(h, block), c.status);
        // Nothing moved: no samples, the read position untouched, the decoder still wants input.
        EXPECT_EQ(f.io.wSamplesOut, 77);
        EXPECT_EQ(f.io.wReadByte, before.wReadByte);
        EXPECT_EQ(f.io.chReadBit, before.chReadBit);
        EXPECT_EQ(f.pcm[0], 0x5555);
        *d.get() = saved;
        EXPECT_TRUE(d.needs_input());
    }
}

TEST(Rt24Decoder, OtherEntriesCheckTheirHandles) {
    Decoder d;
    vciHandle* h = d.get();
    uint8_t flag = 0;
    EXPECT_EQ(vciSetWarpFactorRT(nullptr, 1.0f), VCI_BAD_HANDLE);
    EXPECT_EQ(vciDecodeNeedsInputRT(nullptr, &flag), VCI_BAD_HANDLE);
    EXPECT_EQ(vciDecodeNeedsInputRT(h, nullptr), VCI_NULL_POINTER);
    h->chRole = 10;
    EXPECT_EQ(vciSetWarpFactorRT(h, 1.0f), VCI_NOT_DECODER);
    EXPECT_EQ(vciDecodeNeedsInputRT(h, &flag), VCI_NOT_DECODER);
    vciHandle* slot = h;
    EXPECT_EQ(vciFreeDecodeRT24(&slot), VCI_NOT_DECODER);
    h->chRole = 11;
    h->dwMagic = 1;
    EXPECT_EQ(vciFreeDecodeRT24(&slot), VCI_BAD_HANDLE);
    h->dwMagic = 0xFACE;

    struct Warp {
        float factor;
        uint16_t status;
    };
    for (const Warp& w : {Warp{0.1f, VCI_BAD_WARP_FACTOR}, Warp{5.5f, VCI_BAD_WARP_FACTOR},
                          Warp{0.19999999f, VCI_BAD_WARP_FACTOR}, Warp{NAN, VCI_BAD_WARP_FACTOR},
                          Warp{0.2f, VCI_NO_ERROR}, Warp{5.0f, VCI_NO_ERROR}, Warp{1.0f, VCI_NO_ERROR}})
        EXPECT_EQ(vciSetWarpFactorRT(h, w.factor), w.status) << w.factor;
}

TEST(Rt24Decoder, FailedInternalCheckAnswers6500WithoutSamples) {
    Decoder d;
    Feed f(tvxtest::pack_rt24_frames(std::vector<Rt24Codes>(3, steady(15, 100, 30))));
    decode(d, f, 1);
    // A state no frame can produce: a subframe in progress without blocks.
    VoxRTDecoder* state = static_cast<VoxRTDecoder*>(d.get()->pState);
    state->subframe.wRemaining = 1;
    state->subframe.wBlocks = 0;
    f.pcm.assign(180, 0x1234);
    EXPECT_EQ(vciDecodeRT24(d.get(), &f.io), VCI_INTERNAL_ERROR);
    EXPECT_EQ(f.io.wSamplesOut, 0);
    EXPECT_EQ(f.pcm, std::vector<int16_t>(180, 0x1234));
    // The status is the interface's one code for every internal fault; the reason tells which.
    ASSERT_NE(vciFaultReason(d.get()), nullptr);
    EXPECT_STREQ(vciFaultReason(d.get()), "the frame's synthesis failed a consistency check");
}

TEST(Rt24Decoder, ReleaseEmptiesTheSlot) {
    vciHandle* h = nullptr;
    ASSERT_EQ(vciInitDecodeRT24(&h), VCI_NO_ERROR);
    EXPECT_EQ(vciFreeDecodeRT24(&h), VCI_NO_ERROR);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(vciFreeDecodeRT24(&h), VCI_BAD_HANDLE);  // a slot holding a null handle
    EXPECT_EQ(vciFreeDecodeRT24(nullptr), VCI_NULL_POINTER);
}

// Samples delivered and bits read by each call, worked out by hand from the schedule: one frame of
// every floor(1/w) is kept (the reciprocal of the float factor), and a kept frame of L samples
// fills the output block; a call delivers 180 samples when the block fills past 179.
struct Schedule {
    const char* name;
    float warp;
    std::vector<int> samples;
    std::vector<int> bits;
};

class Rt24WarpSchedule : public ::testing::TestWithParam<Schedule> {};

TEST_P(Rt24WarpSchedule, SamplesAndFramesPerCall) {
    const Schedule& s = GetParam();
    std::vector<Rt24Codes> frames;
    for (int i = 0; i < 12; ++i) frames.push_back(steady(uint8_t(i % 2 ? 15 : 0), uint8_t(40 + 9 * i), 30));
    Decoder d;
    Feed f(tvxtest::pack_rt24_frames(frames));
    ASSERT_EQ(vciSetWarpFactorRT(d.get(), s.warp), VCI_NO_ERROR);
    const size_t ringBits = f.bits.size() * 8;
    for (size_t call = 0; call < s.samples.size(); ++call) {
        const size_t before = f.bit_position();
        ASSERT_EQ(vciDecodeRT24(d.get(), &f.io), VCI_NO_ERROR);
        EXPECT_EQ(f.io.wSamplesOut, s.samples[call]) << "call " << call + 1;
        EXPECT_EQ((f.bit_position() + ringBits - before) % ringBits, size_t(s.bits[call])) << "call " << call + 1;
        EXPECT_EQ(d.needs_input(), call + 1 < s.bits.size() ? s.bits[call + 1] == 54 : d.needs_input());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Factors, Rt24WarpSchedule,
    ::testing::Values(
        Schedule{"one", 1.0f, {180, 180, 180, 180}, {54, 54, 54, 54}},
        Schedule{"half", 0.5f, {180, 0, 180, 0, 180, 0}, {54, 54, 54, 54, 54, 54}},
        // 162-sample frames: the block fills on the first kept frame after the first.
        Schedule{"three_tenths", 0.3f, {0, 0, 0, 180, 0, 0, 180, 0, 0, 180}, {54, 54, 54, 54, 54, 54, 54, 54, 54, 54}},
        // The float 0.2 lies above 0.2: 1/w is just below 5, so one frame in four is kept (144 samples).
        Schedule{"lowest", 0.2f, {0, 0, 0, 0, 180, 0, 0, 0, 180}, {54, 54, 54, 54, 54, 54, 54, 54, 54}},
        Schedule{"quarter", 0.25f, {180, 0, 0, 0, 180, 0, 0, 0}, {54, 54, 54, 54, 54, 54, 54, 54}},
        // Two calls of 134 samples per frame.
        Schedule{"one_and_a_half", 1.5f, {0, 180, 180, 0, 180, 180, 180, 0}, {54, 0, 54, 0, 54, 0, 54, 0}},
        Schedule{"two", 2.0f, {180, 180, 180, 180}, {54, 0, 54, 0}},
        Schedule{"highest", 5.0f, {180, 180, 180, 180, 180, 180, 180}, {54, 0, 0, 0, 0, 54, 0}}),
    [](const ::testing::TestParamInfo<Schedule>& p) { return std::string(p.param.name); });

TEST(Rt24Decoder, WarpChangeWaitsForTheNextFrame) {
    std::vector<Rt24Codes> frames(6, steady(15, 100, 30));
    Decoder d;
    Feed f(tvxtest::pack_rt24_frames(frames));
    ASSERT_EQ(vciSetWarpFactorRT(d.get(), 2.0f), VCI_NO_ERROR);
    decode(d, f, 1);
    EXPECT_FALSE(d.needs_input());
    ASSERT_EQ(vciSetWarpFactorRT(d.get(), 3.0f), VCI_NO_ERROR);
    decode(d, f, 1);  // still the second subframe of the two-subframe frame
    EXPECT_TRUE(d.needs_input());
    decode(d, f, 2);
    EXPECT_FALSE(d.needs_input());
    decode(d, f, 1);  // the third subframe of a three-subframe frame
    EXPECT_TRUE(d.needs_input());
    EXPECT_EQ(vciSetWarpFactorRT(d.get(), 7.0f), VCI_BAD_WARP_FACTOR);
}

TEST(Rt24Decoder, FrameAcrossTheEndOfTheRingDecodesLikeTheSameFrameUnwrapped) {
    std::vector<Rt24Codes> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(steady(uint8_t(4 * i), uint8_t(30 + 50 * i), uint8_t(20 + 5 * i)));
    const std::vector<int16_t> straight = decode_frames(frames);

    // The same frames written into a 30-byte ring (240 bits) from bit 3 of byte 21 (bit 171): the
    // second frame, bits 225 to 278, straddles the end.
    tvxtest::RingBitWriter w(30, 21, 3);
    for (const Rt24Codes& c : frames) tvxtest::pack_rt24(w, c);
    Decoder d;
    Feed f(w.bytes());
    f.io.wReadByte = 21;
    f.io.chReadBit = 3;
    const std::vector<int16_t> wrapped = decode(d, f, 4);
    EXPECT_EQ(wrapped, straight);
    EXPECT_EQ(f.io.wReadByte, w.byte());
    EXPECT_EQ(f.io.chReadBit, w.bit());
}

TEST(Rt24Decoder, FirstCallFadesInFromSilence) {
    const std::vector<int16_t> pcm = decode_frames({steady(15, 100, 40)});
    ASSERT_EQ(pcm.size(), 180u);
    // The previous subframe is silent and unvoiced: the first block of 60 keeps its zero
    // amplitudes, the second cross-fades from the empty period table to the new one.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(pcm[size_t(i)], 0) << i;
    const std::vector<double> x = tvxtest::to_double(pcm);
    const double rising = tvxtest::rms({x.data() + 60, 60}), full = tvxtest::rms({x.data() + 120, 60});
    EXPECT_GT(rising, 0.0);
    EXPECT_LT(rising, full);
}

TEST(Rt24Decoder, VoicedSpeechRepeatsAtTheCodedPitch) {
    // Pitch code 105: 125 - 105 * 109/255 = 80.1 samples (about 100 Hz).
    struct Case {
        uint8_t pitchCode;
        int period;
    };
    // Code 255 gives 16 samples, synthesised as seven periods in one table.
    for (const Case& c : {Case{105, 80}, Case{175, 50}, Case{10, 121}, Case{255, 16}}) {
        SCOPED_TRACE(int(c.pitchCode));
        const std::vector<int16_t> pcm = decode_frames(std::vector<Rt24Codes>(16, steady(15, c.pitchCode, 35)));
        const std::vector<double> tail = tvxtest::to_double({pcm.data() + 180 * 8, 180 * 8});
        double r = 0;
        const int lag = tvxtest::best_lag(tail, c.period * 3 / 4, c.period * 5 / 4, &r);
        EXPECT_NEAR(lag, c.period, 1);
        EXPECT_GT(r, 0.8);
    }
}

TEST(Rt24Decoder, UnvoicedSpeechHasNoPeriod) {
    const std::vector<int16_t> pcm = decode_frames(std::vector<Rt24Codes>(16, steady(0, 105, 35)));
    const std::vector<double> tail = tvxtest::to_double({pcm.data() + 180 * 8, 180 * 8});
    double r = 0;
    tvxtest::best_lag(tail, 60, 100, &r);
    EXPECT_LT(r, 0.5);
    EXPECT_GT(tvxtest::rms(tail), 1.0);
}

TEST(Rt24Decoder, LoudnessFollowsTheEnergyCode) {
    // Everything but the energy is the same, so the synthesis is linear in the flat amplitude
    // 10^v: the RMS ratio of two codes is 10 to the difference of their table values.
    const int codes[] = {10, 20, 30, 40};
    double previous = 0;
    for (int code : codes) {
        const std::vector<int16_t> pcm = decode_frames(std::vector<Rt24Codes>(8, steady(15, 105, uint8_t(code))));
        const std::vector<double> x = tvxtest::to_double({pcm.data() + 180 * 4, 180 * 4});
        const double level = tvxtest::rms(x);
        if (previous > 0) {
            const double expected = std::pow(10.0, double(tvxtest::kRefEnergyTable[size_t(code)]) -
                                                       double(tvxtest::kRefEnergyTable[size_t(code - 10)]));
            EXPECT_NEAR(level / previous, expected, expected * 0.01) << code;
        }
        previous = level;
    }
}

TEST(Rt24Decoder, OutputStaysWithinTheLimit) {
    Rt24Codes loud = steady(15, 200, 63);
    loud.lsf = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // narrow formants: a strong resonance
    Decoder d;
    Feed f(tvxtest::pack_rt24_frames(std::vector<Rt24Codes>(10, loud)));
    // The filter memory keeps the outputs before they are limited.
    float memoryPeak = 0;
    std::vector<int16_t> pcm;
    for (int call = 0; call < 10; ++call) {
        const std::vector<int16_t> block = decode(d, f, 1);
        pcm.insert(pcm.end(), block.begin(), block.end());
        for (float m : static_cast<VoxRTDecoder*>(d.get()->pState)->lpcSyn.pfMemory)
            memoryPeak = std::max(memoryPeak, std::fabs(m));
    }
    EXPECT_GT(memoryPeak, 32000.0f);
    int16_t top = 0;
    for (int16_t s : pcm) {
        ASSERT_LE(std::abs(int(s)), 32000);
        top = std::max<int16_t>(top, int16_t(std::abs(int(s))));
    }
    EXPECT_EQ(top, 32000);  // the limit is reached
}

TEST(Rt24Decoder, RandomBitsDecodeWithinTheLimitAndWithoutAllocation) {
    {
        // The counter sees allocations at all: creating a decoder makes its records.
        tvxtest::AllocationCounter counter;
        Decoder created;
        EXPECT_GT(counter.count(), 0u);
    }
    std::mt19937 rng(2400);
    std::vector<uint8_t> bits(700);
    for (uint8_t& b : bits) b = uint8_t(rng());
    for (float warp : {1.0f, 0.37f, 2.6f}) {
        SCOPED_TRACE(warp);
        Decoder d;
        Feed f(bits);
        ASSERT_EQ(vciSetWarpFactorRT(d.get(), warp), VCI_NO_ERROR);
        for (int call = 0; call < 300; ++call) {
            uint16_t status = 0;
            uint64_t allocations = 0;
            {
                tvxtest::AllocationCounter counter;
                status = vciDecodeRT24(d.get(), &f.io);
                allocations = counter.count();
            }
            ASSERT_EQ(status, VCI_NO_ERROR);
            ASSERT_EQ(allocations, 0u) << "call " << call;
            ASSERT_TRUE(f.io.wSamplesOut == 0 || f.io.wSamplesOut == 180);
            for (int i = 0; i < f.io.wSamplesOut; ++i) ASSERT_LE(std::abs(int(f.pcm[size_t(i)])), 32000);
        }
    }
}

}  // namespace
