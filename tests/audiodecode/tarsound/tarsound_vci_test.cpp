// The Tarsound call-interface entries: info records, frame lengths, creation and release, handle
// misuse and input checks, the read position over random streams of every codec, stereo output,
// and decoders that outlive each other's release.
#include "audiodecode/tarsound/Tarsound.h"
#include "audiodecode/tarsound/TarsoundState.h"
#include "audiodecode/codebooks/TarsoundCodebooks.h"
#include "support/AllocationCounter.h"
#include "support/audiodecode/TarsoundCodebookSets.h"
#include "support/audiodecode/TarsoundFrames.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using namespace tvx::audiodecode;
using tvxtest::TsCodec;

// Checks the call entries of five codecs through function pointers held in one table row per
// codec, so the same test bodies run for each row. A typical test passes an empty slot to init,
// hands the resulting handle and a vciIOBlock to decode, and gives the slot back to release. The
// block carries a ring of input bytes and a byte and bit position that decode moves on, so
// successive calls continue where the last one stopped. Some tests also look through the handle at
// the decoder state, which has to happen before release. Two further tests decode hand-built
// frames over test codebooks.
struct Codec {
    TsCodec id;
    uint16_t (*info)(vciInfo*);
    uint16_t (*frameLen)();
    uint16_t (*init)(vciHandle**);
    uint16_t (*decode)(vciHandle*, vciIOBlock*);
    uint16_t (*release)(vciHandle**);
    uint16_t (*ext)(uint32_t*);
    // The codec table: rate, channels, samples, bits, bit rate, identity, version.
    uint16_t rate, channels, samples;
    // bits is the length of one coded frame in bits and need not be whole bytes: 1116 is 139 bytes
    // and 4 bits, so such frames can start in the middle of a byte.
    uint32_t bits, bitRate, identity;
    const char* version;
};

// Pasting NAME into all six entry names keeps a row from mixing the functions of two codecs. The
// remaining arguments fill the members by position, so their order must follow the declaration
// order in Codec.
#define TS_CODEC(NAME, ...)                                                                                   \
    Codec {                                                                                                   \
        TsCodec::NAME, vciGetInfo##NAME, vciGetFrameLen##NAME, vciInitDecode##NAME, vciDecode##NAME,         \
            vciFreeDecode##NAME, vciGetExtCompatibility##NAME, __VA_ARGS__                                    \
    }

// The bit rate is stored, not computed, because no single rule gives it: 1116 * 22050 / 1024
// rounds to the 24031 listed, but 464 * 11025 / 512 is about 9991 where the row says 10000. The
// sample count is per channel, so a stereo row writes twice as many values.
const Codec kCodecs[] = {
    TS_CODEC(AC08, 8000, 1, 512, 512, 8000, 0x2000001, "AC08.2.0.0.044.G0"),
    TS_CODEC(AC10, 11025, 1, 512, 464, 10000, 0x2000002, "AC10.2.0.0.044.G0"),
    TS_CODEC(AC24, 22050, 1, 1024, 1116, 24031, 0x2000004, "AC24.2.0.0.044.G0"),
    TS_CODEC(ACS20, 11025, 2, 512, 928, 20000, 0x4000002, "ACS20.2.0.0.044.G0"),
    TS_CODEC(ACS48, 22050, 2, 1024, 2232, 48062, 0x4000004, "ACS48.2.0.0.044.G0"),
};

// GoogleTest appends this string to the test name, so it must differ between rows and hold nothing
// but letters, digits and underscores.
std::string codec_name(const ::testing::TestParamInfo<Codec>& info) { return tvxtest::ts_name(info.param.id); }

// Empty on purpose: each test creates and releases its own handles, so no decoder state passes
// from one test to the next.
class Entries : public ::testing::TestWithParam<Codec> {};

TEST_P(Entries, InfoRecordAndFrameLengthFollowTheCodecTable) {
    const Codec& c = GetParam();
    vciInfo info;
    // The nonzero fill makes a field that the entry forgets to write fail its comparison, even one
    // such as wReserved3 whose expected value is 0.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(c.info(&info), VCI_NO_ERROR);
    EXPECT_EQ(info.wInfoVersion, 4);
    EXPECT_STREQ(info.szVersion, c.version);
    EXPECT_EQ(info.dwCodecId, c.identity);
    EXPECT_EQ(info.dwCodecId2, c.identity);
    EXPECT_EQ(info.wSampleRate, c.rate);
    EXPECT_EQ(info.wBitsPerSample, 16);
    EXPECT_EQ(info.wSamplesPerFrame, c.samples);
    EXPECT_EQ(info.wChannels, c.channels);
    EXPECT_EQ(info.wReserved1, 1);
    EXPECT_EQ(info.dwBitRate, c.bitRate);
    for (uint32_t b : info.dwBitsPerFrame) EXPECT_EQ(b, c.bits);
    EXPECT_EQ(info.wReserved2, 2);
    EXPECT_EQ(info.wReserved3, 0);
    EXPECT_EQ(c.frameLen(), c.samples);
    EXPECT_EQ(c.info(nullptr), VCI_NULL_POINTER);
}

TEST_P(Entries, ExtendedCompatibilityIsNotSupported) {
    const Codec& c = GetParam();
    // Starting from 77 shows that the refusing entry still writes 0 to the output.
    uint32_t out = 77;
    EXPECT_EQ(c.ext(&out), VCI_NOT_SUPPORTED);
    EXPECT_EQ(out, 0u);
    // A null output gets the same status as a valid one here, not VCI_NULL_POINTER as the info
    // entry answers.
    EXPECT_EQ(c.ext(nullptr), VCI_NOT_SUPPORTED);
}

TEST_P(Entries, CreateAndReleaseFillAndEmptyTheSlot) {
    const Codec& c = GetParam();
    EXPECT_EQ(c.init(nullptr), VCI_NULL_POINTER);
    vciHandle* h = nullptr;
    ASSERT_EQ(c.init(&h), VCI_NO_ERROR);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->dwMagic, VCI_HANDLE_MAGIC);
    EXPECT_EQ(h->chRole, VCI_ROLE_DECODER);
    // The identity words of a fresh handle are 0; the codec's identity appears in the info record,
    // not here.
    EXPECT_EQ(h->dwIdentity[0], 0u);
    EXPECT_EQ(h->dwIdentity[1], 0u);
    EXPECT_NE(h->pState, nullptr);
    for (void* w : h->pCodecWords) EXPECT_EQ(w, nullptr);
    EXPECT_EQ(c.release(&h), VCI_NO_ERROR);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(c.release(&h), VCI_NULL_POINTER);  // a second release of the same slot
    EXPECT_EQ(c.release(nullptr), VCI_NULL_POINTER);
}

TEST_P(Entries, CreationFailsCleanlyWhenTheCodebooksDoNotFit) {
    const Codec& c = GetParam();
    // A set whose sizes are not the mode's: creation must fail with the slot left empty.
    static const CodebookSet empty{};
    // The hook setter returns the hook it replaces, which is kept for restoring. The set is static
    // so that the lambda can name it without a capture and the returned pointer stays valid.
    auto previous = set_tarsound_codebook_hook([](int) { return &empty; });
    // The slot starts out non-null, so finding nullptr afterwards proves that the failed creation
    // cleared it. The made-up address is never dereferenced here.
    vciHandle* h = reinterpret_cast<vciHandle*>(0x1);
    EXPECT_EQ(c.init(&h), VCI_MEMORY_ERROR);
    EXPECT_EQ(h, nullptr);
    // The checks above are EXPECT, not ASSERT, so a failure still reaches this line and later
    // tests do not inherit the unusable codebooks.
    set_tarsound_codebook_hook(previous);
}

// One way to spoil a valid handle, with the status expected from decode and from release kept
// apart so that the two may differ.
struct Misuse {
    std::string label;
    uint32_t magic;
    uint8_t role;
    uint16_t decodeStatus;
    uint16_t releaseStatus;
};

TEST_P(Entries, HandleMisuseIsRefusedAndTouchesNothing) {
    const Codec& c = GetParam();
    vciHandle* h = nullptr;
    ASSERT_EQ(c.init(&h), VCI_NO_ERROR);
    // The buffers suit the largest row: a frame of 2232 bits takes 279 bytes, and 1024 samples in
    // 2 channels fill 2048 values.
    std::vector<uint8_t> bits(512, 0x55);
    std::vector<int16_t> pcm(2048, 1234);
    for (const Misuse& m : {Misuse{"encoder role", VCI_HANDLE_MAGIC, VCI_ROLE_ENCODER, VCI_NOT_DECODER, VCI_NOT_DECODER},
                            Misuse{"wrong magic", 0xFACF, VCI_ROLE_DECODER, VCI_BAD_HANDLE, VCI_BAD_HANDLE},
                            Misuse{"cleared magic", 0, VCI_ROLE_DECODER, VCI_BAD_HANDLE, VCI_BAD_HANDLE}}) {
        // The live handle is altered in place. Each round overwrites both fields, so one case
        // leaves nothing behind for the next.
        h->dwMagic = m.magic;
        h->chRole = m.role;
        // The position 3/2 and the sample count 99 are markers: a decode that moved on or reported
        // output before refusing would change them.
        vciIOBlock io{pcm.data(), 99, bits.data(), 512, 3, 2, 0, 0};
        EXPECT_EQ(c.decode(h, &io), m.decodeStatus) << m.label;
        EXPECT_EQ(io.wReadByte, 3) << m.label;
        EXPECT_EQ(io.chReadBit, 2) << m.label;
        EXPECT_EQ(io.wSamplesOut, 99) << m.label;
        EXPECT_EQ(pcm[0], 1234) << m.label;
        // Release gets a copy of the pointer, so h still reaches the decoder even if a refusal
        // wrongly emptied the slot.
        vciHandle* slot = h;
        EXPECT_EQ(c.release(&slot), m.releaseStatus) << m.label;
        EXPECT_EQ(slot, h) << m.label;
    }
    // Magic and role must be put back before the final release, which would otherwise refuse the
    // handle and leak the decoder.
    h->dwMagic = VCI_HANDLE_MAGIC;
    h->chRole = VCI_ROLE_DECODER;
    vciIOBlock io{pcm.data(), 0, bits.data(), 512, 0, 0, 0, 0};
    EXPECT_EQ(c.decode(nullptr, &io), VCI_BAD_HANDLE);
    EXPECT_EQ(c.release(&h), VCI_NO_ERROR);
}

TEST_P(Entries, IncompleteIOBlocksAnswerNullPointerAndReadNothing) {
    const Codec& c = GetParam();
    vciHandle* h = nullptr;
    ASSERT_EQ(c.init(&h), VCI_NO_ERROR);
    std::vector<uint8_t> bits(512, 0);
    std::vector<int16_t> pcm(2048, 1234);
    struct Bad {
        const char* label;
        vciIOBlock io;
    };
    // Each block has exactly one fault and is otherwise usable, so the refusal can be traced to
    // that field. Zero length and a bit offset of 8, just past the valid 0 to 7, share the null
    // pointer status.
    for (const Bad& b : {Bad{"no pcm", {nullptr, 5, bits.data(), 512, 1, 1, 0, 0}},
                         Bad{"no bits", {pcm.data(), 5, nullptr, 512, 1, 1, 0, 0}},
                         Bad{"zero length", {pcm.data(), 5, bits.data(), 0, 1, 1, 0, 0}},
                         Bad{"read bit 8", {pcm.data(), 5, bits.data(), 512, 1, 8, 0, 0}}}) {
        // The elements of a braced list are const, while decode takes a block it may modify, hence
        // the copy.
        vciIOBlock io = b.io;
        EXPECT_EQ(c.decode(h, &io), VCI_NULL_POINTER) << b.label;
        EXPECT_EQ(io.wReadByte, 1) << b.label;
        EXPECT_EQ(io.wSamplesOut, 5) << b.label;
        EXPECT_EQ(pcm[0], 1234) << b.label;
    }
    // A missing block on a good handle is a null pointer error, whereas a missing handle is
    // answered with VCI_BAD_HANDLE in the misuse test.
    EXPECT_EQ(c.decode(h, nullptr), VCI_NULL_POINTER);
    EXPECT_EQ(c.release(&h), VCI_NO_ERROR);
}

TEST_P(Entries, RandomStreamsAdvanceOneFrameAtATimeAndWrap) {
    const Codec& c = GetParam();
    const tvxtest::TsLayout l = tvxtest::ts_layout(c.id);
    vciHandle* h = nullptr;
    ASSERT_EQ(c.init(&h), VCI_NO_ERROR);
    // Seeding from the frame length gives each codec a fixed stream, so a failure can be repeated.
    std::mt19937 rng(uint32_t(c.bits));
    // A ring that is not a multiple of the frame, so that frames straddle its end.
    std::vector<uint8_t> ring(c.bits / 8 * 3 + 5);
    for (uint8_t& b : ring) b = uint8_t(rng());
    // Eight extra samples with a known pattern lie behind the frame to catch writes past its end.
    std::vector<int16_t> pcm(static_cast<size_t>(c.samples * c.channels) + 8, 0x5A5A);
    vciIOBlock io{pcm.data(), 0, ring.data(), uint16_t(ring.size()), 0, 0, 0, 0};
    const size_t ringBits = ring.size() * 8;
    int lost = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // The position is flattened to a bit index, so that the advance can be measured across
        // byte boundaries.
        const size_t before = size_t(io.wReadByte) * 8 + io.chReadBit;
        // The frame type is the first 4 bits at the read position.
        const int type = int((ring[io.wReadByte] | (ring[(io.wReadByte + 1) % ring.size()] << 8)) >> io.chReadBit) & 15;
        ASSERT_EQ(c.decode(h, &io), VCI_NO_ERROR);
        EXPECT_EQ(io.wSamplesOut, c.samples);
        const size_t after = size_t(io.wReadByte) * 8 + io.chReadBit;
        // Adding ringBits first keeps the unsigned difference from going below zero at the wrap.
        // For AC08 the ring has 1576 bits: from 1536 to 472 gives (472 + 1576 - 1536) % 1576 =
        // 512. A type 15 frame consumes its 4 type bits and nothing else.
        EXPECT_EQ((after + ringBits - before) % ringBits, type == 15 ? 4u : size_t(c.bits)) << frame;
        lost += type == 15;
        // Forces the next frame to type 15 so that lost frames are sure to occur. The four bits
        // fit in this one byte because the position is at bit 0 or 4: it starts at 0, and the ring
        // and both possible advances are multiples of 4 bits.
        if (frame % 7 == 3) ring[io.wReadByte] = uint8_t((ring[io.wReadByte] & ~(15 << io.chReadBit)) | (15 << io.chReadBit));
    }
    EXPECT_GT(lost, 0);
    for (size_t i = size_t(c.samples * c.channels); i < pcm.size(); ++i) EXPECT_EQ(pcm[i], 0x5A5A);  // nothing past the frame
    const TwDecoderState* s = static_cast<const TwDecoderState*>(h->pState);
    // Random bits must not leave a trace in the state's error counters. They are read through the
    // handle, so this comes before release.
    EXPECT_EQ(s->nanSamples, 0u);
    EXPECT_EQ(s->arenaOverflows, 0u);
    EXPECT_EQ(s->arena->overflows, 0u);
    EXPECT_EQ(c.release(&h), VCI_NO_ERROR);
    (void)l;
}

TEST_P(Entries, ReadByteBeyondTheLengthIsTakenModuloIt) {
    const Codec& c = GetParam();
    vciHandle* a = nullptr;
    vciHandle* b = nullptr;
    ASSERT_EQ(c.init(&a), VCI_NO_ERROR);
    ASSERT_EQ(c.init(&b), VCI_NO_ERROR);
    std::mt19937 rng(9);
    // For AC08 the ring has 104 bytes, so the first decoder starts at byte 211 and 211 % 104 = 3,
    // the byte where the second one starts.
    std::vector<uint8_t> ring(c.bits / 8 + 40);
    for (uint8_t& x : ring) x = uint8_t(rng());
    ring[3] &= 0xF0;  // a long frame (type 0) at byte 3, bit 0
    std::vector<int16_t> pa(static_cast<size_t>(c.samples * c.channels)), pb(pa.size());
    vciIOBlock ia{pa.data(), 0, ring.data(), uint16_t(ring.size()), uint16_t(ring.size() * 2 + 3), 0, 0, 0};
    vciIOBlock ib{pb.data(), 0, ring.data(), uint16_t(ring.size()), 3, 0, 0, 0};
    // Decoding carries state from frame to frame, so the second round also shows that both
    // decoders were left in step, not just that the first read landed in the same place.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(c.decode(a, &ia), VCI_NO_ERROR);
        ASSERT_EQ(c.decode(b, &ib), VCI_NO_ERROR);
        EXPECT_EQ(ia.wReadByte, ib.wReadByte);
        EXPECT_EQ(pa, pb);
    }
    c.release(&a);
    c.release(&b);
}

TEST_P(Entries, ReleasingOneDecoderLeavesAnotherDecodingTheSame) {
    const Codec& c = GetParam();
    std::mt19937 rng(21);
    std::vector<uint8_t> ring(c.bits / 8 * 6 + 3);
    for (uint8_t& x : ring) x = uint8_t(rng());
    // Decodes the same six frames from a fresh decoder and returns all samples, so the two runs
    // differ in nothing but the disturbance. Failures inside are EXPECT because ASSERT cannot be
    // used in a lambda that returns a value.
    auto run = [&](bool disturb) {
        vciHandle* h = nullptr;
        EXPECT_EQ(c.init(&h), VCI_NO_ERROR);
        std::vector<int16_t> pcm(static_cast<size_t>(c.samples * c.channels)), all;
        vciIOBlock io{pcm.data(), 0, ring.data(), uint16_t(ring.size()), 0, 0, 0, 0};
        for (int f = 0; f < 6; ++f) {
            if (disturb) {
                // Another decoder of every codec comes and goes, emptying the transform cache.
                for (const Codec& other : kCodecs) {
                    vciHandle* o = nullptr;
                    EXPECT_EQ(other.init(&o), VCI_NO_ERROR);
                    EXPECT_EQ(other.release(&o), VCI_NO_ERROR);
                }
            }
            EXPECT_EQ(c.decode(h, &io), VCI_NO_ERROR);
            // The next decode overwrites pcm, so each frame is copied out at once.
            all.insert(all.end(), pcm.begin(), pcm.end());
        }
        c.release(&h);
        return all;
    };
    EXPECT_EQ(run(false), run(true));
}

TEST_P(Entries, DecodingAllocatesNothing) {
    const Codec& c = GetParam();
    vciHandle* h = nullptr;
    ASSERT_EQ(c.init(&h), VCI_NO_ERROR);
    std::mt19937 rng(77);
    std::vector<uint8_t> ring(c.bits / 8 * 10 + 1);
    for (uint8_t& x : ring) x = uint8_t(rng());
    std::vector<int16_t> pcm(static_cast<size_t>(c.samples * c.channels));
    vciIOBlock io{pcm.data(), 0, ring.data(), uint16_t(ring.size()), 0, 0, 0, 0};
    // Constructed after the vectors and the decoder, so that their allocations stay out of the
    // count and only the decoding loop lies between it and the check.
    tvxtest::AllocationCounter counter;
    for (int f = 0; f < 30; ++f) ASSERT_EQ(c.decode(h, &io), VCI_NO_ERROR);
    EXPECT_EQ(counter.count(), 0u);
    c.release(&h);
}

// Adding a row to kCodecs is enough to run every TEST_P in this suite on it.
INSTANTIATE_TEST_SUITE_P(Codecs, Entries, ::testing::ValuesIn(kCodecs), codec_name);

TEST(StereoOutput, ZeroSideChannelGivesEqualLeftAndRight) {
    // Over the test codebooks, a long frame whose second channel has only zero rows decodes to
    // a side channel of zero: left and right are both 0.70710677 times the sum channel.
    tvxtest::TsTestCodebookScope codebooks;
    const tvxtest::TsLayout l = tvxtest::ts_layout(TsCodec::ACS20);
    std::vector<tvxtest::TsFrame> frames;
    for (int t = 0; t < 3; ++t) {
        tvxtest::TsFrame f = tvxtest::ts_frame(l, 0);
        tvxtest::ts_place(l, f, tvxtest::kTsLong, 30, 2);  // channel 0, coefficient 30
        // Gain 200 goes to the sum channel and 0 to the side channel.
        f.gain = {200, 0};
        frames.push_back(f);
    }
    const tvxtest::Bytes bits = tvxtest::ts_pack_frames(l, frames);
    std::vector<uint8_t> ring(bits.begin(), bits.end());
    vciHandle* h = nullptr;
    ASSERT_EQ(vciInitDecodeACS20(&h), VCI_NO_ERROR);
    // Stereo output is interleaved, left at even and right at odd indices, so 512 samples per
    // channel need 1024 values.
    std::vector<int16_t> pcm(1024);
    vciIOBlock io{pcm.data(), 0, ring.data(), uint16_t(ring.size()), 0, 0, 0, 0};
    int nonzero = 0;
    for (int t = 0; t < 3; ++t) {
        ASSERT_EQ(vciDecodeACS20(h, &io), VCI_NO_ERROR);
        EXPECT_EQ(io.wSamplesOut, 512);
        for (int i = 0; i < 512; ++i) {
            ASSERT_EQ(pcm[size_t(2 * i)], pcm[size_t(2 * i + 1)]) << t << " " << i;
            // Counting nonzero samples keeps the equality check from passing on mere silence.
            nonzero += pcm[size_t(2 * i)] != 0;
        }
    }
    EXPECT_GT(nonzero, 100);
    // The channel-0 output times 0.70710677, rounded, is what both sides carry.
    const TwDecoderState* s = static_cast<const TwDecoderState*>(h->pState);
    // The state's output still holds the last decoded frame, as pcm does, so only that frame can
    // be compared. Rounding to an integer moves a value by at most 0.5; the extra 1e-3 allows for
    // float error.
    for (int i = 0; i < 512; ++i) {
        const double want = double(s->output[size_t(i)] * 0.70710677f);
        EXPECT_NEAR(pcm[size_t(2 * i)], want, 0.5 + 1e-3) << i;
    }
    vciFreeDecodeACS20(&h);
}

}  // namespace

namespace {

TEST(LostFrames, StreamThroughTheEntriesFadesToSilenceAndRecovers) {
    // Steady long frames over the test codebooks, six lost ones, then decoded frames again.
    tvxtest::TsTestCodebookScope codebooks;
    const tvxtest::TsLayout l = tvxtest::ts_layout(TsCodec::AC08);
    std::vector<tvxtest::TsFrame> frames;
    // Indices 3 to 8 are the six lost frames. The bounds 3 and 9 in the checks below depend on
    // this layout.
    const int types[] = {0, 0, 0, 15, 15, 15, 15, 15, 15, 0, 0};
    for (int type : types) {
        tvxtest::TsFrame f = tvxtest::ts_frame(l, type);
        if (type == 0) {
            tvxtest::ts_place(l, f, tvxtest::kTsLong, 37, 2);
            f.gain[0] = 255;
        }
        frames.push_back(f);
    }
    const tvxtest::Bytes bits = tvxtest::ts_pack_frames(l, frames);
    std::vector<uint8_t> ring(bits.begin(), bits.end());
    vciHandle* h = nullptr;
    ASSERT_EQ(vciInitDecodeAC08(&h), VCI_NO_ERROR);
    // The state pointer is taken once after creation and read again after each decode to follow
    // the counters.
    const TwDecoderState* s = static_cast<const TwDecoderState*>(h->pState);
    std::vector<int16_t> pcm(512);
    vciIOBlock io{pcm.data(), 0, ring.data(), uint16_t(ring.size()), 0, 0, 0, 0};
    for (size_t t = 0; t < std::size(types); ++t) {
        ASSERT_EQ(vciDecodeAC08(h, &io), VCI_NO_ERROR);
        EXPECT_EQ(io.wSamplesOut, 512);
        int nonzero = 0;
        for (int16_t v : pcm) nonzero += v != 0;
        const int lost = s->lostCount;
        // Frames before the gap and after it must have more than half of their 512 samples
        // nonzero, which also requires the sound to be back in the very first decoded frame.
        if (t < 3 || t >= 9) {
            EXPECT_GT(nonzero, 256) << "decoded frame " << t;
        }
        // Silence is demanded from the fifth lost frame on. The earlier ones may still be fading
        // and are not checked for level.
        if (lost >= 5) {
            EXPECT_EQ(nonzero, 0) << "lost frame " << lost;
        }
        // Six frames concealed; the next decoded frame re-folds the overlap and clears the count.
        EXPECT_EQ(s->concealCount, t >= 3 && t < 9 ? int(t) - 2 : 0) << t;
    }
    EXPECT_EQ(s->nanSamples, 0u);
    vciFreeDecodeAC08(&h);
}

}  // namespace
