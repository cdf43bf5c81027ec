// The RT24 and SC drivers round by round, with recording decoder doubles and with the real
// decoders: the ring's fill, whole frames only, the SC windows and step-backs, the last window,
// frames continued over several calls, the cap on calls, and the SC choices kept between sounds.
#include "mediadecode/VoxDecode.h"

#include "fileformat/io/Bytes.h"
#include "mediadecode/Limits.h"
#include "mediadecode/VoxDevice.h"
#include "support/AllocationCounter.h"
#include "support/fileformat/MemoryReader.h"
#include "support/audiodecode/RecordingVci.h"
#include "support/fileformat/RingBitWriter.h"
#include "support/media/SoundRecords.h"
#include "support/TempDir.h"
#include "support/media/VoiceRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

Bytes drive(const Bytes& stream, const std::function<bool(SWvoxdevice*, SWvoxdevice*)>& driver) {
    TempDir dir;
    const std::string path = dir.path() + "out.wav";
    MemoryReader reader(stream);
    tWaveHeader format{1, 8000, 16, 0};
    {
        SWvoxdevice in(&reader.hunk, false, nullptr);
        SWvoxdevice out(path.c_str(), true, nullptr, &format, SWvoxdevice::kModeWave);
        // The driver's answer is dropped here; these tests judge by the file and by what the
        // recorder saw.
        driver(&in, &out);
    }
    return dir.read("out.wav");
}

Bytes drive_rt(const Bytes& stream) {
    const tvx::mediadecode::Rt24Entries e = recording_rt24_entries();
    return drive(stream, [&](SWvoxdevice* in, SWvoxdevice* out) { return tvx::mediadecode::decode_rt24(e, in, out); });
}

// The state is the caller's and is changed by the driver, so passing the same one again plays a
// later sound of a series.
Bytes drive_sc(const Bytes& stream, tvx::mediadecode::ScDriverState& state) {
    const tvx::mediadecode::ScEntries e = recording_sc_entries();
    return drive(stream, [&](SWvoxdevice* in, SWvoxdevice* out) { return tvx::mediadecode::decode_sc(e, state, in, out); });
}

// A first SC sound.
Bytes drive_sc(const Bytes& stream) {
    // A fresh state for each call keeps tests that use this overload independent of one another.
    tvx::mediadecode::ScDriverState state;
    return drive_sc(stream, state);
}

// Each frame's samples valued by the frame's number, `calls` blocks of `block` samples a frame.
std::vector<int16_t> counted(size_t frames, int calls, size_t block) {
    std::vector<int16_t> out;
    // For example, 2 frames, 3 calls and blocks of 160 give 480 ones and then 480 twos.
    for (size_t f = 1; f <= frames; ++f) out.insert(out.end(), size_t(calls) * block, int16_t(f));
    return out;
}

// ---- RT24 ----

// 54-bit frames one after another, and each frame alone as the double reads it back.
Bytes rt_frame_bits(size_t i, RingBitWriter& w) {
    // The masks keep 27 bits of each half, 54 in all. The multipliers make neighbouring frames
    // differ, so a frame read from the wrong position is unlikely to match.
    const uint32_t a = uint32_t(i * 2654435761u) & 0x7FFFFFF, b = uint32_t(i * 40503u + 17) & 0x7FFFFFF;
    w.put(a, 27).put(b, 27);
    // Seven bytes hold 56 bits, so the last two are left over. The same frame is written to the
    // shared writer at whatever bit the previous one ended.
    RingBitWriter alone(7);
    alone.put(a, 27).put(b, 27);
    return alone.bytes();
}

struct RingCase {
    const char* name;
    size_t frames;
    size_t trailing;  // bytes after the packed frames
    // Includes a frame that the decoder makes out of leftover bits and trailing bytes, so it can
    // exceed the packed frames.
    size_t decoded;
};

class Rt24Ring : public testing::TestWithParam<RingCase> {};

TEST_P(Rt24Ring, DecodesOnlyWholeFramesFromANineByteRing) {
    const RingCase& c = GetParam();
    vci_recorder() = {};
    vci_recorder().samples_per_frame = 180;
    // Rounds the bits up to whole bytes: 5 frames are 270 bits and need 34 bytes. With no frames
    // the writer still gets one byte, which is removed again below.
    RingBitWriter w((c.frames * 54 + 7) / 8 + (c.frames == 0 ? 1 : 0));
    std::vector<Bytes> packed;
    for (size_t i = 0; i < c.frames; ++i) packed.push_back(rt_frame_bits(i, w));
    Bytes stream = w.bytes();
    if (c.frames == 0) stream.clear();
    for (size_t i = 0; i < c.trailing; ++i) stream.push_back(uint8_t(0xA5 ^ i));
    const Bytes file = drive_rt(stream);
    const VciRecorder& r = vci_recorder();
    ASSERT_EQ(r.frames.size(), c.decoded);
    // Only the packed frames are compared bit for bit. A frame formed from trailing bytes has no
    // expected content and is covered by the count above.
    for (size_t i = 0; i < c.frames; ++i) EXPECT_EQ(r.frames[i], packed[i]) << "frame " << i;
    for (const VciCall& call : r.calls) {
        EXPECT_EQ(call.length, 9);
        // Input arrives in whole bytes, so the write position has no bit part, while the read
        // position does.
        EXPECT_EQ(call.write_bit, 0);
        // At least one whole frame is unread before every call.
        const int unread = ((call.write_byte - call.read_byte + 9) % 9) * 8 - call.read_bit;
        // The distance is taken modulo the ring's 9 bytes. After one frame the read position is
        // byte 6, bit 6; with the write position at byte 5 that is 8 bytes less 6 bits, or 58.
        // Equal positions would count as empty, so the ring must not be filled completely.
        EXPECT_GE(unread, 54);
        // Before the input ends, the fill brings 7 bytes not yet consumed (a partly read one
        // counting as consumed).
        const int held = (call.write_byte - call.read_byte + 9) % 9 - (call.read_bit ? 1 : 0);
        // The last call is exempt because the input may have run out. With four frames in 27 bytes
        // it starts at byte 20, bit 2: 54 bits are unread, enough for the frame, but only 6
        // untouched bytes are held.
        if (&call != &r.calls.back()) {
            EXPECT_GE(held, 7);
        }
    }
    // One warp factor of 1.0 per decoding round.
    EXPECT_EQ(r.warps_set, std::vector<float>(c.decoded, 1.0f));
    EXPECT_EQ(pcm_values(file), counted(c.decoded, 1, 180));
}

// The decoded count is all bits of the stream divided by 54, rounded down. Four frames and 6 bytes
// are 264 bits and give 4; with 7 bytes they are 272 and give 5.
const RingCase kRingCases[] = {
    {"OneFrame", 1, 0, 1},
    {"FiveFrames", 5, 0, 5},
    // 5 frames are 270 bits in 34 bytes: 2 bits over, and 3 more bytes make 26 bits, no frame.
    {"FiveFramesAndThreeBytes", 5, 3, 5},
    // 7 more bytes make 58 bits: a whole frame's worth, which is decoded.
    {"FiveFramesAndSevenBytes", 5, 7, 6},
    // 4 frames fill 27 bytes exactly.
    {"FourFramesExactly", 4, 0, 4},
    {"FourFramesAndSixBytes", 4, 6, 4},
    {"FourFramesAndSevenBytes", 4, 7, 5},
    {"Nothing", 0, 0, 0},
    {"SixBytesAlone", 0, 6, 0},
    {"TwentyFrames", 20, 0, 20},
};
INSTANTIATE_TEST_SUITE_P(Streams, Rt24Ring, testing::ValuesIn(kRingCases),
                         [](const testing::TestParamInfo<RingCase>& i) { return std::string(i.param.name); });

TEST(Rt24Driver, AFrameOverSeveralCallsIsFinishedBeforeTheNextIsRead) {
    vci_recorder() = {};
    vci_recorder().samples_per_frame = 180;
    // A frame now needs three calls, and the two that continue it must consume no input. Six
    // frames then give 6 × 3 × 180 = 3,240 samples.
    vci_recorder().calls_per_frame = 3;
    RingBitWriter w((6 * 54 + 7) / 8);
    for (size_t i = 0; i < 6; ++i) rt_frame_bits(i, w);
    const Bytes file = drive_rt(w.bytes());
    EXPECT_EQ(vci_recorder().frames.size(), 6u);
    EXPECT_EQ(pcm_values(file), counted(6, 3, 180));
}

TEST(Rt24Driver, ADecoderThatNeverAsksForInputStopsAtTheCap) {
    vci_recorder() = {};
    vci_recorder().samples_per_frame = 180;
    vci_recorder().never_needs_input = true;
    // The counter runs on across tests, so the increase is checked and not the value.
    const uint32_t before = tvx::mediadecode::driver_rounds_capped();
    const Bytes file = drive_rt(counting_bytes(100));
    EXPECT_EQ(tvx::mediadecode::driver_rounds_capped(), before + 1);
    // The exact number shows that reaching the cap ends the whole stream; a new round on the rest
    // of the 100 bytes would add calls.
    EXPECT_EQ(vci_recorder().calls.size(), size_t(tvx::mediadecode::kMaxRtRoundCalls));
    // The samples produced before the cap are still written.
    EXPECT_EQ(pcm_values(file).size(), size_t(tvx::mediadecode::kMaxRtRoundCalls) * 180);
}

TEST(Rt24Driver, TheRealDecoderGives180SamplesPerPackedFrame) {
    // Frame counts of 1 and 7 leave unused bits in the last byte, whereas 40 frames are 2,160 bits
    // and end exactly at byte 270.
    for (size_t n : {size_t(1), size_t(7), size_t(40)}) {
        const Bytes stream = pack_rt24_frames(rt24_test_frames(n));
        const Bytes file =
            drive(stream, [](SWvoxdevice* in, SWvoxdevice* out) { return DecodeTarvoiceRT(fourcc("7491"), in, out); });
        EXPECT_EQ(tvx::load_le32(file.data() + 42), uint32_t(n * 180 * 2)) << n << " frames";
    }
}

// ---- SC ----

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<Bytes> each_frame(const std::vector<ScFrame>& frames) {
    std::vector<Bytes> out;
    // Packs each frame separately, in the form in which the recorder stores what a decode
    // consumed.
    for (const ScFrame& f : frames) out.push_back(pack_sc_frames({f}));
    return out;
}

// A window is 19 bytes and two 8-byte frames use 16 of them, so the driver steps back 3 and the
// next window begins with the unused bytes.
TEST(ScDriver, EightByteFramesTwoPerWindowSteppingBackThree) {
    vci_recorder() = {};
    const std::vector<ScFrame> frames = sc_test_frames(6, 0);
    const Bytes stream = pack_sc_frames(frames);
    ASSERT_EQ(stream.size(), 48u);
    const Bytes file = drive_sc(stream);
    const VciRecorder& r = vci_recorder();
    ASSERT_EQ(r.calls.size(), 6u);
    // Rounds start at 0, 16 and 32: each window re-reads the 3 bytes the round before left. The
    // last holds only the 16 bytes that are really there.
    const uint16_t writes[] = {19, 19, 16};
    for (size_t round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round makes two calls on the same window, so the calls of a round are at 2 × round
        // and the one after.
        const VciCall& first = r.calls[2 * round];
        const VciCall& second = r.calls[2 * round + 1];
        // The buffer is one byte longer than the largest window, so the write position stays at 19
        // or below and does not wrap to 0.
        EXPECT_EQ(first.length, 20);
        EXPECT_EQ(first.read_byte, 0);
        EXPECT_EQ(second.read_byte, 8);
        EXPECT_EQ(first.write_byte, writes[round]);
        // The rounds cover stream bytes 0 to 18, 16 to 34 and 32 to 47. Comparing only up to the
        // write position leaves old bytes behind it out of the check.
        EXPECT_EQ(Bytes(first.buffer.begin(), first.buffer.begin() + writes[round]),
                  Bytes(stream.begin() + ptrdiff_t(16 * round), stream.begin() + ptrdiff_t(16 * round + writes[round])));
    }
    EXPECT_EQ(r.frames, each_frame(frames));
    EXPECT_EQ(pcm_values(file), counted(6, 1, 160));
}

struct WindowCase {
    const char* name;
    size_t frames;
    size_t enhanced;  // every n-th frame has an enhancement layer (0: none)
    // How many decoder calls one frame takes; above 1, the driver must finish a frame before it
    // goes on to new input.
    int calls_per_frame;
};

class ScWindows : public testing::TestWithParam<WindowCase> {};

TEST_P(ScWindows, EveryPackedFrameIsDecodedOnceAndNoStaleByteIsHandedOver) {
    const WindowCase& c = GetParam();
    vci_recorder() = {};
    vci_recorder().calls_per_frame = c.calls_per_frame;
    const std::vector<ScFrame> frames = sc_test_frames(c.frames, c.enhanced);
    const Bytes stream = pack_sc_frames(frames);
    const Bytes file = drive_sc(stream);
    EXPECT_EQ(vci_recorder().frames, each_frame(frames));
    // Joined together, the consumed frames must give the stream again, which rules out skipped
    // bytes, bytes decoded twice and bytes left from an earlier window.
    EXPECT_EQ(concat(vci_recorder().frames), stream);
    EXPECT_EQ(pcm_values(file), counted(c.frames, c.calls_per_frame, 160));
}

// The rows vary how frames fall into windows: seven base frames are 56 bytes, so windows start at
// 0, 16, 32 and 48 and the last holds 8. Enhanced frames change the step back, and several calls
// per frame test the continuation.
const WindowCase kWindowCases[] = {
    {"SevenBaseFramesEndInAWindowOfEight", 7, 0, 1},
    {"ThreeEnhancedFrames", 3, 1, 1},
    {"MixedFrames", 11, 2, 1},
    {"MixedFramesEveryThird", 10, 3, 1},
    {"OneBaseFrame", 1, 0, 1},
    {"OneEnhancedFrame", 1, 1, 1},
    {"NoFrames", 0, 0, 1},
    {"FramesOverThreeCalls", 9, 2, 3},
    {"FramesOverSixCalls", 5, 0, 6},
    {"EnhancedFramesOverTwoCalls", 6, 1, 2},
};
INSTANTIATE_TEST_SUITE_P(Streams, ScWindows, testing::ValuesIn(kWindowCases),
                         [](const testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

TEST(ScDriver, AWindowEndingExactlyAtTheInputIsFollowedByOneOfItsLeftovers) {
    // 35 bytes: windows of 19 and 3 + 16; the input ends with the second, whose last 3 bytes are
    // handed over once more, alone, and make no frame.
    vci_recorder() = {};
    std::vector<ScFrame> frames = sc_test_frames(4, 0);
    Bytes stream = pack_sc_frames(frames);
    stream.insert(stream.end(), {1, 2, 3});
    drive_sc(stream);
    const VciRecorder& r = vci_recorder();
    EXPECT_EQ(r.frames, each_frame(frames));
    ASSERT_FALSE(r.calls.empty());
    // The write position must be the 3 bytes really placed and not a full 19; otherwise old bytes
    // of the buffer could be taken for a frame.
    EXPECT_EQ(r.calls.back().write_byte, 3);
    EXPECT_EQ(Bytes(r.calls.back().buffer.begin(), r.calls.back().buffer.begin() + 3), (Bytes{1, 2, 3}));
}

TEST(ScDriver, AWindowWithAnInvalidLayerStructureEndsTheStream) {
    vci_recorder() = {};
    std::vector<ScFrame> frames = sc_test_frames(6, 0);
    ScEnhancement bad;
    bad.continuation = 1;  // a second layer that claims a third
    // The third frame is the bad one, and three good frames follow it. They must stay undecoded,
    // as the driver ends the stream instead of searching for the next frame.
    frames[2].enhancement = bad;
    const Bytes stream = pack_sc_frames(frames);
    drive_sc(stream);
    const VciRecorder& r = vci_recorder();
    EXPECT_EQ(r.frames.size(), 2u);
    // Two calls take the two good frames; the next window's first call meets the bad one.
    EXPECT_EQ(r.calls.size(), 3u);
}

TEST(ScDriver, ADecoderThatNeverAsksForInputStopsAtTheCap) {
    vci_recorder() = {};
    vci_recorder().never_needs_input = true;
    const uint32_t before = tvx::mediadecode::driver_rounds_capped();
    // Twenty frames are far more than one window, so input remains when the cap is reached, and
    // the driver still must not start another round.
    drive_sc(pack_sc_frames(sc_test_frames(20, 0)));
    EXPECT_EQ(tvx::mediadecode::driver_rounds_capped(), before + 1);
    EXPECT_EQ(vci_recorder().calls.size(), size_t(tvx::mediadecode::kMaxScRoundCalls));
}

TEST(ScDriver, TheWarpFactorKeptIsTheDecodersAnswer) {
    // Declared outside both runs because it carries the warp factor from the first sound to the
    // second.
    tvx::mediadecode::ScDriverState state;
    vci_recorder() = {};
    vci_recorder().warp_answer = 2.5f;
    drive_sc(pack_sc_frames(sc_test_frames(2, 0)), state);
    // A new state starts at 1.0. Both frames, 16 bytes, fit in the first window, so the factor is
    // set once.
    EXPECT_EQ(vci_recorder().warps_set, std::vector<float>{1.0f});
    EXPECT_EQ(state.warp, 2.5f);
    // Resets the recorder but not the state, so the 2.5 seen next can come only from the state.
    vci_recorder() = {};
    drive_sc(pack_sc_frames(sc_test_frames(2, 0)), state);
    EXPECT_EQ(vci_recorder().warps_set, std::vector<float>{2.5f});
}

// With the real decoders.

Bytes decode_sc_sound(const Bytes& stream, uint8_t variant, tvx::mediadecode::ScDriverState& state) {
    return drive(stream, [&](SWvoxdevice* in, SWvoxdevice* out) {
        return DecodeTarvoiceSC(fourcc("7490"), in, out, variant, state);
    });
}

// Variant 0 selects SC3, and 1 and 2 select SC6. The other values used here, 5, 7 and 9, keep the
// last choice, which is SC6 before any sound has chosen.
TEST(ScDriver, TheVariantIsKeptFromSoundToSound) {
    const struct {
        const char* name;
        std::vector<uint8_t> variants;
        bool sc6;
    } cases[] = {
        {"SC6BeforeTheFirst", {5}, true},     {"Sc3Kept", {0, 5}, false},  {"Sc6Kept", {1, 9}, true},
        {"TwoIsSc6", {0, 2}, true},          {"LastChoiceHolds", {2, 0, 7}, false},
    };
    const Bytes stream = pack_sc_frames(sc_test_frames(2, 1));
    for (const auto& c : cases) {
        tvx::mediadecode::ScDriverState state;
        // The sounds of a row share one state. For {2, 0, 7} the flag goes to true, then to false,
        // and 7 leaves it there.
        for (uint8_t v : c.variants) decode_sc_sound(stream, v, state);
        EXPECT_EQ(state.sc6, c.sc6) << c.name;
    }
    // A sound of variant 5 after one of variant 0 sounds as SC3 does.
    const Bytes mixed = pack_sc_frames(sc_test_frames(12, 2));
    tvx::mediadecode::ScDriverState first;
    const Bytes sc3 = decode_sc_sound(mixed, 0, first);
    tvx::mediadecode::ScDriverState second;
    decode_sc_sound(mixed, 0, second);
    // The sound before this one has set the state to SC3. With a new state, variant 5 would decode
    // as SC6.
    EXPECT_EQ(decode_sc_sound(mixed, 5, second), sc3);
    tvx::mediadecode::ScDriverState third;
    // Shows that the two decoders differ on this stream; without that, the equality above would
    // say nothing about which one ran.
    EXPECT_NE(decode_sc_sound(mixed, 1, third), sc3) << "SC6 uses the enhancement layers";
}

TEST(ScDriver, TheRealDecoderGives160SamplesPerFrameAnd320AtWarpTwo) {
    const struct {
        size_t frames, enhanced;
        float warp;
        uint8_t variant;
        uint32_t samples_per_frame;
    } cases[] = {{9, 0, 1.0f, 0, 160}, {9, 2, 1.0f, 1, 160}, {10, 1, 1.0f, 0, 160},
                 {9, 0, 2.0f, 0, 320}, {8, 2, 2.0f, 1, 320}};
    for (const auto& c : cases) {
        tvx::mediadecode::ScDriverState state;
        // Set directly, as if an earlier sound had left it. At 2.0 a frame gives 320 samples, so 8
        // frames make 8 × 320 × 2 = 5,120 data bytes.
        state.warp = c.warp;
        const Bytes file = decode_sc_sound(pack_sc_frames(sc_test_frames(c.frames, c.enhanced)), c.variant, state);
        EXPECT_EQ(tvx::load_le32(file.data() + 42), uint32_t(c.frames * c.samples_per_frame * 2))
            << c.frames << " frames at " << c.warp;
    }
}

// ---- Steady state ----

// Allocations of one driver call (the endpoints made before it).
uint64_t driver_allocations(const Bytes& stream, uint16_t channels,
                            const std::function<bool(SWvoxdevice*, SWvoxdevice*)>& driver) {
    TempDir dir;
    MemoryReader reader(stream);
    tWaveHeader format{channels, 8000, 16, 0};
    SWvoxdevice in(&reader.hunk, false, nullptr);
    SWvoxdevice out((dir.path() + "a.wav").c_str(), true, nullptr, &format, SWvoxdevice::kModeWave);
    // Created after the directory, the file and both devices, and read before their destruction,
    // so the count covers the driver call alone.
    AllocationCounter counter;
    driver(&in, &out);
    return counter.count();
}

// Fewer and more frames of one kind, after one sound of it has built the decoders' process-wide
// tables: the same allocations.
void expect_same_allocations(const Bytes& fewer, const Bytes& more, uint16_t channels,
                             const std::function<bool(SWvoxdevice*, SWvoxdevice*)>& driver) {
    // The result is thrown away: this run takes the one-time cost of the tables, which would
    // otherwise appear in the first count.
    driver_allocations(fewer, channels, driver);
    const uint64_t a = driver_allocations(fewer, channels, driver);
    const uint64_t b = driver_allocations(more, channels, driver);
    // Equal counts, not zero, are required. A fixed setup for each sound is allowed, but a cost
    // that grows with the frames is not.
    EXPECT_EQ(a, b);
}

TEST(VoxSteadyState, TenTimesTheFramesCostNoMoreAllocations) {
    expect_same_allocations(pack_rt24_frames(rt24_test_frames(10)), pack_rt24_frames(rt24_test_frames(100)), 1,
                            [](SWvoxdevice* in, SWvoxdevice* out) { return DecodeTarvoiceRT(fourcc("7491"), in, out); });
    // Variant 0 runs the SC3 decoder and variant 1 the SC6 decoder, on streams that carry
    // enhancement layers.
    for (uint8_t variant : {uint8_t(0), uint8_t(1)})
        expect_same_allocations(pack_sc_frames(sc_test_frames(10, 2)), pack_sc_frames(sc_test_frames(100, 2)), 1,
                                [variant](SWvoxdevice* in, SWvoxdevice* out) {
                                    // A new state for each run, so that the choice and warp factor
                                    // of one run cannot alter the work of the next.
                                    tvx::mediadecode::ScDriverState state;
                                    return DecodeTarvoiceSC(fourcc("7490"), in, out, variant, state);
                                });
    const TsLayout l = ts_layout(TsCodec::ACS48);
    // Both streams repeat one identical frame, so the number of frames, 2 against 20, is the
    // difference being measured.
    expect_same_allocations(tarsound_stream(TsCodec::ACS48, std::vector<TsFrame>(2, ts_frame(l, 0)), true),
                            tarsound_stream(TsCodec::ACS48, std::vector<TsFrame>(20, ts_frame(l, 0)), true), 2,
                            [](SWvoxdevice* in, SWvoxdevice* out) { return DecodeTarsound(fourcc("7496"), in, out); });
}

}  // namespace
