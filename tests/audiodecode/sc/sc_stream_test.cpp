// The SC decoders' call interface and stream layers: the frame search over the circular buffer,
// the layer copy, the whole-frame check and the layer handling of the decode entries with their
// status codes, the seek entry, handle misuse, the warp entries and the info records.
#include "audiodecode/sc/Sc.h"
#include "audiodecode/sc/ScDecoder.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "support/audiodecode/ScFrames.h"
#include "support/audiodecode/ScHarness.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using sctest::Decoder;
using sctest::Feed;
using sctest::Variant;
using tvxtest::ScEnhancement;
using tvxtest::ScFrame;

// A ring whose listed bytes carry a set bit 7 (a layer's continuation flag when the byte ends a layer).
std::vector<uint8_t> ring_with_flags(size_t size, const std::vector<size_t>& flagged) {
    // The filler 0x3C has bit 7 clear, so a byte ending a layer claims nothing unless it is
    // listed; a listed one becomes 0xBC. Indices must lie below the size, and a repeated index
    // changes nothing because the bit is set with OR.
    std::vector<uint8_t> ring(size, 0x3C);
    for (size_t i : flagged) ring[i] |= 0x80;
    return ring;
}

// Expected is the ring position after the asked number of whole frames, -1 when the data runs out
// first, or -2 when an enhancement layer carries the continuation flag itself.
struct SeekCase {
    std::string label;
    // Equal read and write positions mean an empty buffer, so a ring can never show more than
    // length - 1 bytes of data.
    uint16_t length, read, write;
    int16_t count;
    std::vector<size_t> flagged;
    int16_t expected;
};

class SeekForward : public ::testing::TestWithParam<SeekCase> {};

// The search has to answer the same with a null table as with wDefaultTable, so each case runs
// twice.
TEST_P(SeekForward, AnswersTheReadByteAfterWholeFrames) {
    const SeekCase& c = GetParam();
    const std::vector<uint8_t> ring = ring_with_flags(c.length, c.flagged);
    EXPECT_EQ(seekForward(ring.data(), c.read, c.write, c.length, c.count, nullptr), c.expected);
    EXPECT_EQ(seekForward(ring.data(), c.read, c.write, c.length, c.count, wDefaultTable), c.expected);
}

// A layer takes 8 bytes and its last byte holds the flag. With read 10 in a 20-byte ring, the base
// layer fills 10 to 17; the flag at 17 calls for an enhancement at 18, 19 and 0 to 5, so the
// answer is 6. A result of exactly the length is folded to 0: read 12 plus 8 is 20. The
// third-layer claim gives -2 whether or not bytes of that layer have arrived, while a missing
// enhancement gives -1.
INSTANTIATE_TEST_SUITE_P(
    Frames, SeekForward,
    ::testing::Values(
        SeekCase{"empty buffer", 20, 5, 5, 1, {}, -1},
        SeekCase{"one base layer", 20, 0, 8, 1, {}, 8},
        SeekCase{"base layer one byte short", 20, 0, 7, 1, {}, -1},
        SeekCase{"flagged base layer without its enhancement", 20, 0, 8, 1, {7}, -1},
        SeekCase{"flagged base layer with part of its enhancement", 20, 0, 12, 1, {7}, -1},
        SeekCase{"base and enhancement layer", 20, 0, 16, 1, {7}, 16},
        SeekCase{"enhancement layer claiming a third layer", 20, 0, 16, 1, {7, 15}, -2},
        SeekCase{"third layer claimed before its bytes are there", 20, 0, 19, 1, {7, 15}, -2},
        SeekCase{"base layer wrapping round the end", 20, 16, 4, 1, {}, 4},
        SeekCase{"wrapped data, layer ending at the buffer end", 20, 12, 2, 1, {}, 0},
        SeekCase{"unwrapped data, layer would end at the buffer end", 20, 12, 19, 1, {}, -1},
        SeekCase{"enhancement layer after a layer ending at the buffer end", 16, 8, 4, 1, {15}, -1},
        SeekCase{"enhancement layer wrapping round the end", 20, 10, 6, 1, {17}, 6},
        SeekCase{"layer longer than the whole buffer", 5, 2, 1, 1, {}, -1},
        SeekCase{"two frames present", 20, 0, 16, 2, {}, 16},
        SeekCase{"two frames asked, one and a half present", 20, 0, 12, 2, {}, -1},
        SeekCase{"two frames asked, the first ends at the write byte", 20, 4, 12, 2, {}, -1},
        SeekCase{"two frames over the wrap", 20, 14, 10, 2, {}, 10},
        SeekCase{"no frames asked", 20, 3, 9, 0, {}, 3}),
    tvxtest::NameByLabel{});

TEST(ScStream, SeekForwardReadsOnlyInsideTheBuffer) {
    // Every read position, write position, frame count and flag pattern of a small ring: the
    // answer is -2, -1 or a byte of the ring (an out-of-bounds read shows under the sanitizers).
    for (uint16_t len = 1; len <= 18; ++len)
        for (unsigned flags = 0; flags < 4; ++flags) {
            // The two bits of flags give four patterns: all bytes clear, all set, only even bytes
            // set, and, as the XOR clears what the fill had set, only odd bytes set. Layers can
            // therefore end on flagged and unflagged bytes from either parity of read position.
            std::vector<uint8_t> ring(len, (flags & 1) ? 0x80 : 0x00);
            if (flags & 2)
                for (size_t i = 0; i < len; i += 2) ring[i] ^= 0x80;
            for (uint16_t r = 0; r < len; ++r)
                for (uint16_t w = 0; w < len; ++w)
                    for (int16_t count = 0; count < 4; ++count) {
                        // The copy owns just len bytes of heap storage, so a read even one byte
                        // past the end lands outside the allocation, where an address sanitizer
                        // can see it.
                        const std::vector<uint8_t> exact(ring);
                        const int16_t pos = seekForward(exact.data(), r, w, len, count, nullptr);
                        EXPECT_TRUE(pos == -1 || pos == -2 || (pos >= 0 && pos < len))
                            << "len " << len << " read " << r << " write " << w << " count " << count;
                    }
        }
}

TEST(ScStream, CopyMovesWholeBytesAndEndsWithAZeroByte) {
    // 64 bits from read bit 3 of byte 6 in a 10-byte ring: each copied byte takes the top five
    // bits of one byte and the low three of the next, wrapping from byte 9 to byte 0.
    std::vector<uint8_t> ring = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x10, 0x32};
    // Eight copied bytes, the closing zero at index 8, and one spare byte at index 9 that must
    // keep its 0xEE fill to show that the copy stops there.
    uint8_t dest[10];
    std::memset(dest, 0xEE, sizeof dest);
    uint16_t byte = 6;
    uint8_t bit = 3;
    ASSERT_EQ(copyCBuf2LBuf(ring.data(), &byte, &bit, 10, 64, dest), VOX_OK);
    // Bits are counted from the lowest upwards. The first byte is 0xCD >> 3 = 0x19 joined with the
    // low three bits of 0xEF moved to the top, 0xE0, which makes 0xF9; the cast drops what the
    // left shift pushes beyond eight bits.
    const uint8_t expected[9] = {
        uint8_t((0xCD >> 3) | (0xEF << 5)), uint8_t((0xEF >> 3) | (0x10 << 5)), uint8_t((0x10 >> 3) | (0x32 << 5)),
        uint8_t((0x32 >> 3) | (0x01 << 5)), uint8_t((0x01 >> 3) | (0x23 << 5)), uint8_t((0x23 >> 3) | (0x45 << 5)),
        uint8_t((0x45 >> 3) | (0x67 << 5)), uint8_t((0x67 >> 3) | (0x89 << 5)), 0x00};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(dest[i], expected[i]) << "byte " << i;
    EXPECT_EQ(dest[9], 0xEE);
    // The position moves by 64 bits, that is 8 bytes: 6 + 8 = 14, folded by the ring of 10 to 4.
    // The bit offset stays at 3 because only whole bytes were taken.
    EXPECT_EQ(byte, 4);
    EXPECT_EQ(bit, 3);
}

// One decode call on a prepared ring. The frames are written in full, but presentBytes decides how
// many of their bytes the write position exposes, which is how a partly arrived frame is modelled.
struct LayerCase {
    std::string label;
    Variant variant;
    size_t ringSize, start;
    std::vector<ScFrame> frames;
    int presentBytes;  // bytes of the written frames visible to the decoder (the write byte)
    uint16_t status;
    int advance;  // bytes the read byte moves
};

// Without an enhancement the packed frame is a single 8-byte layer whose flag is clear, so the
// decoder does not wait for more.
ScFrame base_only() {
    ScFrame f;
    f.base.pitch = 59;
    f.base.gain = 30;
    f.base.voicing = 15;
    return f;
}

// The packed frame grows to 16 bytes. Passing 1 sets the flag of the enhancement layer, which
// claims a third layer and makes the whole frame invalid.
ScFrame enhanced(uint32_t enhancementFlag = 0) {
    ScFrame f = base_only();
    f.enhancement = ScEnhancement{};
    f.enhancement->continuation = enhancementFlag;
    return f;
}

// The same label is used for both variants, and GoogleTest needs unique names within a suite, so
// the variant name goes in front.
std::string layer_case_name(const ::testing::TestParamInfo<LayerCase>& info) {
    return tvxtest::test_name(std::string(sctest::name(info.param.variant)) + " " + info.param.label);
}

class LayerHandling : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerHandling, StatusAndReadPosition) {
    const LayerCase& c = GetParam();
    // Start 14 with 16 bytes present in a ring of 20 gives 30, folded to write position 10.
    // presentBytes must stay below ringSize, or the write position would meet the read position
    // and the ring would look empty.
    const uint16_t write = uint16_t((c.start + size_t(c.presentBytes)) % c.ringSize);
    Feed f(tvxtest::pack_sc_ring(c.frames, c.ringSize, c.start), uint16_t(c.start), write);
    Decoder d(c.variant);
    // 77 differs from the 160 samples of a delivered frame, so an untouched count can be told from
    // a written one.
    f.io.wSamplesOut = 77;
    EXPECT_EQ(d.decode(&f.io), c.status);
    // Refused cases have an advance of 0: the read position must not move, so that the same frame
    // can be tried again once more bytes have arrived.
    EXPECT_EQ(f.io.wReadByte, (c.start + size_t(c.advance)) % c.ringSize);
    EXPECT_EQ(f.io.chReadBit, 0);
    if (c.status == VCI_NO_ERROR) {
        EXPECT_EQ(f.io.wSamplesOut, 160);
        EXPECT_TRUE(d.needs_input());
    } else {
        EXPECT_EQ(f.io.wSamplesOut, 77) << "a refused call delivers nothing";
        EXPECT_TRUE(d.needs_input()) << "the decoder stays ready for the same frame";
    }
    // A broken frame names the rule it broke; waiting for the rest of a frame is no fault.
    const char* reason = vciFaultReason(d.get());
    if (c.status == VCI_BAD_LAYERS) {
        ASSERT_NE(reason, nullptr);
        EXPECT_STREQ(reason, "a frame claims more layers than two");
    } else {
        // The message is streamed only when the check fails, and then reason is not null, so
        // printing it is well defined.
        EXPECT_EQ(reason, nullptr) << reason;
    }
}

// SC3 does not use the enhancement layer but still needs its bytes: with 8 of 16 present it
// reports an incomplete frame just as SC6 does, and after a good decode it steps over all 16. In
// the 24-byte ring, two base frames from 16 put the write position at 8; one call takes bytes 16
// to 23 and leaves the read position at 0, with the second frame still waiting.
INSTANTIATE_TEST_SUITE_P(
    Frames, LayerHandling,
    ::testing::Values(
        LayerCase{"empty buffer", Variant::SC3, 20, 0, {base_only()}, 0, VCI_NO_COMPLETE_FRAME, 0},
        LayerCase{"empty buffer", Variant::SC6, 20, 0, {base_only()}, 0, VCI_NO_COMPLETE_FRAME, 0},
        LayerCase{"base layer only", Variant::SC3, 20, 0, {base_only()}, 8, VCI_NO_ERROR, 8},
        LayerCase{"base layer only", Variant::SC6, 20, 0, {base_only()}, 8, VCI_NO_ERROR, 8},
        LayerCase{"enhanced frame is skipped past", Variant::SC3, 20, 0, {enhanced()}, 16, VCI_NO_ERROR, 16},
        LayerCase{"enhanced frame is used", Variant::SC6, 20, 0, {enhanced()}, 16, VCI_NO_ERROR, 16},
        LayerCase{"enhancement layer missing", Variant::SC3, 20, 0, {enhanced()}, 8, VCI_NO_COMPLETE_FRAME, 0},
        LayerCase{"enhancement layer missing", Variant::SC6, 20, 0, {enhanced()}, 8, VCI_NO_COMPLETE_FRAME, 0},
        LayerCase{"third layer claimed", Variant::SC3, 20, 0, {enhanced(1)}, 16, VCI_BAD_LAYERS, 0},
        LayerCase{"third layer claimed", Variant::SC6, 20, 0, {enhanced(1)}, 16, VCI_BAD_LAYERS, 0},
        LayerCase{"frame wrapping round the end", Variant::SC3, 20, 14, {enhanced()}, 16, VCI_NO_ERROR, 16},
        LayerCase{"frame wrapping round the end", Variant::SC6, 20, 14, {enhanced()}, 16, VCI_NO_ERROR, 16},
        LayerCase{"wrapped layer ending at the buffer end", Variant::SC3, 24, 16, {base_only(), base_only()}, 16,
                  VCI_NO_ERROR, 8},
        LayerCase{"wrapped layer ending at the buffer end", Variant::SC6, 24, 16, {base_only(), base_only()}, 16,
                  VCI_NO_ERROR, 8},
        LayerCase{"unwrapped layer reaching the buffer end", Variant::SC3, 24, 16, {base_only()}, 7,
                  VCI_NO_COMPLETE_FRAME, 0},
        LayerCase{"enhancement wrapping to the write byte", Variant::SC6, 20, 10, {enhanced()}, 16, VCI_NO_ERROR,
                  16}),
    layer_case_name);

TEST(ScStream, WrappedFrameDecodesLikeTheSameFrameUnwrapped) {
    for (Variant v : {Variant::SC3, Variant::SC6}) {
        // The frames take 16 + 8 + 16 = 40 bytes, and the ring of 41 keeps one byte free so that
        // full and empty stay distinct. Starting at 30, the data ends at 70 - 41 = 29, and the
        // split falls inside the enhancement layer of the first frame.
        const std::vector<ScFrame> frames = {enhanced(), base_only(), enhanced()};
        // Each stream needs its own decoder, since decoding carries state from one frame to the
        // next; sharing one would make the second output depend on the first.
        Decoder a(v), b(v);
        Feed flat(tvxtest::pack_sc_ring(frames, 41, 0), 0, 40);
        Feed wrapped(tvxtest::pack_sc_ring(frames, 41, 30), 30, 29);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(a.decode(&flat.io), VCI_NO_ERROR);
            ASSERT_EQ(b.decode(&wrapped.io), VCI_NO_ERROR);
            // The samples are compared after each frame, so a difference is reported at the frame
            // where it first appears and not only at the end.
            EXPECT_EQ(flat.pcm, wrapped.pcm) << sctest::name(v) << " frame " << i;
        }
        EXPECT_EQ(flat.io.wReadByte, 40);
        EXPECT_EQ(wrapped.io.wReadByte, 29);
    }
}

TEST(ScStream, FrameBufferHoldsTheCopiedLayersAndTheirClosingZero) {
    ScFrame f = enhanced();
    f.base.pitch = 0xA5;
    f.enhancement->phase[7] = 0x7F;
    Decoder d3(Variant::SC3), d6(Variant::SC6);
    // Seventeen bytes cover two layers of 8 and the closing zero. The 0xEE fill tells bytes the
    // decoder wrote, zeros included, from those it left alone.
    for (Decoder* d : {&d3, &d6}) std::memset(d->state()->pchFrameBuffer, 0xEE, 17);
    std::vector<uint8_t> bytes = tvxtest::pack_sc_frames({f});
    // The extra byte makes the ring 17 long. With 16 bytes only, a write position of 16 would
    // equal the length and be refused, and folding it to 0 would make the ring look empty.
    bytes.push_back(0);
    Feed f3(bytes, 0, 16), f6(bytes, 0, 16);
    ASSERT_EQ(d3.decode(&f3.io), VCI_NO_ERROR);
    ASSERT_EQ(d6.decode(&f6.io), VCI_NO_ERROR);
    const uint8_t* b3 = d3.state()->pchFrameBuffer;
    const uint8_t* b6 = d6.state()->pchFrameBuffer;
    // SC3 copies only the base layer even though the frame has both: 8 data bytes, the zero at
    // index 8, and index 9 untouched. SC6 copies all 16 bytes and puts its zero at index 16.
    EXPECT_EQ(std::memcmp(b3, f3.bits.data(), 8), 0);
    EXPECT_EQ(b3[8], 0) << "the closing read of 0 bits";
    EXPECT_EQ(b3[9], 0xEE);
    EXPECT_EQ(std::memcmp(b6, f6.bits.data(), 16), 0);
    EXPECT_EQ(b6[16], 0);
}

TEST(ScStream, SeekEntryChecksInOrderAndLeavesTheBlock) {
    Decoder d(Variant::SC6);
    Feed good(tvxtest::pack_sc_ring({enhanced(), base_only(), base_only()}, 40, 0), 0, 32);
    // Neither -5 nor 9 can be a valid answer, so the checks below show that the entry really wrote
    // both outputs.
    int16_t byte = -5;
    uint8_t bit = 9;
    ASSERT_EQ(vciSeekForwardSC(d.get(), &good.io, 3, &byte, &bit), VCI_NO_ERROR);
    EXPECT_EQ(byte, 32);
    EXPECT_EQ(bit, 0);
    // Seeking only reports a position; the read position in the block stays at 0, so the caller
    // decides whether to move there.
    EXPECT_EQ(good.io.wReadByte, 0);
    // The frames take 16, 8 and 8 bytes, so two frames end at 24 and three at 32. A search for a
    // fourth fails and leaves the earlier answer of 24 in place.
    EXPECT_EQ(vciSeekForwardSC(d.get(), &good.io, 2, &byte, &bit), VCI_NO_ERROR);
    EXPECT_EQ(byte, 24);
    EXPECT_EQ(vciSeekForwardSC(d.get(), &good.io, 4, &byte, &bit), VCI_NO_COMPLETE_FRAME);
    EXPECT_EQ(byte, 24);
    Feed bad(tvxtest::pack_sc_ring({enhanced(1)}, 20, 0), 0, 16);
    EXPECT_EQ(vciSeekForwardSC(d.get(), &bad.io, 1, &byte, &bit), VCI_BAD_LAYERS);

    struct Case {
        const char* label;
        void (*spoil)(vciIOBlock&);
        // A null handle combined with a fault in the block must still report the block's status,
        // which proves that the block is checked before the handle.
        bool nullHandle;
        uint16_t status;
    };
    // Entries that spoil two fields pin down the order of checks: the status must belong to the
    // one tested first. The last entry spoils nothing, so only the null handle is left to report.
    const Case cases[] = {
        {"no bit buffer", [](vciIOBlock& io) { io.pBitBuffer = nullptr; }, true, VCI_NO_BIT_BUFFER},
        {"no PCM buffer", [](vciIOBlock& io) { io.pPCMBuffer = nullptr; }, true, VCI_NO_PCM_BUFFER},
        {"read byte at the length", [](vciIOBlock& io) { io.wReadByte = io.wBufferLength; }, true, VCI_BAD_READ_BYTE},
        {"write byte at the length", [](vciIOBlock& io) { io.wWriteByte = io.wBufferLength; }, true,
         VCI_BAD_WRITE_BYTE},
        {"read bit 8", [](vciIOBlock& io) { io.chReadBit = 8; }, true, VCI_BAD_READ_BIT},
        {"write bit 8", [](vciIOBlock& io) { io.chWriteBit = 8; }, true, VCI_BAD_WRITE_BIT},
        {"bit buffer before PCM buffer", [](vciIOBlock& io) { io.pBitBuffer = nullptr, io.pPCMBuffer = nullptr; },
         false, VCI_NO_BIT_BUFFER},
        {"read byte before read bit", [](vciIOBlock& io) { io.wReadByte = 99, io.chReadBit = 9; }, false,
         VCI_BAD_READ_BYTE},
        {"handle checked last", [](vciIOBlock&) {}, true, VCI_BAD_HANDLE},
    };
    for (const Case& c : cases) {
        // A fresh block for each case keeps one spoilt field from carrying over into the next.
        Feed f(good.bits, 0, 32);
        c.spoil(f.io);
        EXPECT_EQ(vciSeekForwardSC(c.nullHandle ? nullptr : d.get(), &f.io, 1, &byte, &bit), c.status) << c.label;
    }
    // Null pointer arguments come before the handle check: with both handle and block null, the
    // answer is the null pointer status and not the bad handle one.
    EXPECT_EQ(vciSeekForwardSC(nullptr, nullptr, 1, &byte, &bit), VCI_NULL_POINTER);
    EXPECT_EQ(vciSeekForwardSC(d.get(), &good.io, 1, nullptr, &bit), VCI_NULL_POINTER);
}

TEST(ScStream, DecodeChecksInOrder) {
    for (Variant v : {Variant::SC3, Variant::SC6}) {
        Decoder d(v);
        Feed good(tvxtest::pack_sc_ring({base_only()}, 20, 0), 0, 8);
        struct Case {
            const char* label;
            void (*spoil)(vciIOBlock&);
            uint16_t status;
        };
        // The ring is 20 bytes long, so 20 is the first position out of range. The last entry
        // spoils two fields, and the PCM buffer must win over the read position.
        const Case cases[] = {
            {"no bit buffer", [](vciIOBlock& io) { io.pBitBuffer = nullptr; }, VCI_NO_BIT_BUFFER},
            {"no PCM buffer", [](vciIOBlock& io) { io.pPCMBuffer = nullptr; }, VCI_NO_PCM_BUFFER},
            {"read byte at the length", [](vciIOBlock& io) { io.wReadByte = 20; }, VCI_BAD_READ_BYTE},
            {"write byte at the length", [](vciIOBlock& io) { io.wWriteByte = 20; }, VCI_BAD_WRITE_BYTE},
            {"read bit 8", [](vciIOBlock& io) { io.chReadBit = 8; }, VCI_BAD_READ_BIT},
            {"write bit 8", [](vciIOBlock& io) { io.chWriteBit = 8; }, VCI_BAD_WRITE_BIT},
            {"PCM before read byte", [](vciIOBlock& io) { io.pPCMBuffer = nullptr, io.wReadByte = 30; },
             VCI_NO_PCM_BUFFER},
        };
        for (const Case& c : cases) {
            Feed f(good.bits, 0, 8);
            c.spoil(f.io);
            EXPECT_EQ(d.decode(&f.io), c.status) << sctest::name(v) << ": " << c.label;
            EXPECT_TRUE(d.needs_input());
        }
        EXPECT_EQ(d.decode(nullptr), VCI_NULL_POINTER);
        // With a sound block, the null handle is the only fault left to report. This call also
        // must not consume the frame, as the same block is decoded next.
        EXPECT_EQ((v == Variant::SC3 ? vciDecodeSC3 : vciDecodeSC6)(nullptr, &good.io), VCI_BAD_HANDLE);
        // The decoder that has just refused all those calls must still decode the frame from
        // position 0 and stop at 8.
        EXPECT_EQ(d.decode(&good.io), VCI_NO_ERROR) << "nothing was spoilt by the refused calls";
        EXPECT_EQ(good.io.wReadByte, 8);
    }
}

TEST(ScStream, HandleMisuseAnswersItsStatus) {
    Decoder d(Variant::SC3);
    vciHandle* h = d.get();
    float warp = 0;
    uint8_t flag = 0;
    struct Spoil {
        const char* label;
        uint32_t magic;
        uint8_t role;
        uint16_t status;
    };
    // Each entry spoils a single header field, so the two causes stay apart: a wrong magic is no
    // handle at all, while a good magic with the encoder role is a handle of the wrong kind.
    for (const Spoil& s : {Spoil{"wrong magic", 0xFACF, VCI_ROLE_DECODER, VCI_BAD_HANDLE},
                           Spoil{"encoder role", VCI_HANDLE_MAGIC, VCI_ROLE_ENCODER, VCI_NOT_DECODER}}) {
        h->dwMagic = s.magic;
        h->chRole = s.role;
        Feed f(tvxtest::pack_sc_ring({base_only()}, 20, 0), 0, 8);
        EXPECT_EQ(vciDecodeSC3(h, &f.io), s.status) << s.label;
        // The handle was made for SC3, yet the SC6 entry must give the same status, since the
        // header fault is reported before the variant could matter.
        EXPECT_EQ(vciDecodeSC6(h, &f.io), s.status) << s.label;
        EXPECT_EQ(vciSetWarpFactorSC(h, 1.0f), s.status) << s.label;
        EXPECT_EQ(vciGetWarpFactorSC(h, &warp), s.status) << s.label;
        EXPECT_EQ(vciDecodeNeedsInputSC(h, &flag), s.status) << s.label;
        EXPECT_EQ(vciSetInjectSilenceFlagSC(h), s.status) << s.label;
        EXPECT_EQ(vciSetFramesSkippedSC(h, 2), s.status) << s.label;
        EXPECT_EQ(vciSetRepeatFrameFlagSC(h), s.status) << s.label;
        // The refused release must leave the handle alive and h unchanged, because the following
        // round and the repair after the loop still write through it.
        EXPECT_EQ(vciFreeDecodeSC3(&h), s.status) << s.label;
        EXPECT_EQ(f.io.wReadByte, 0);
    }
    // With the header restored, the null output pointers below are the only fault left for the two
    // getters to report.
    h->dwMagic = VCI_HANDLE_MAGIC;
    h->chRole = VCI_ROLE_DECODER;
    for (auto entry : {vciSetInjectSilenceFlagSC, vciSetRepeatFrameFlagSC}) EXPECT_EQ(entry(nullptr), VCI_BAD_HANDLE);
    EXPECT_EQ(vciGetWarpFactorSC(h, nullptr), VCI_NULL_POINTER);
    EXPECT_EQ(vciDecodeNeedsInputSC(h, nullptr), VCI_NULL_POINTER);
}

TEST(ScStream, CreationAndRelease) {
    for (Variant v : {Variant::SC3, Variant::SC6}) {
        // The chosen entry points are kept in variables because the entry table of the new handle
        // is later compared with these same functions.
        auto init = v == Variant::SC3 ? vciInitDecodeSC3 : vciInitDecodeSC6;
        auto release = v == Variant::SC3 ? vciFreeDecodeSC3 : vciFreeDecodeSC6;
        EXPECT_EQ(init(nullptr), VCI_NULL_POINTER);
        EXPECT_EQ(release(nullptr), VCI_NULL_POINTER);
        vciHandle* h = nullptr;
        ASSERT_EQ(init(&h), VCI_NO_ERROR);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->dwMagic, VCI_HANDLE_MAGIC);
        EXPECT_EQ(h->chRole, VCI_ROLE_DECODER);
        EXPECT_EQ(h->dwIdentity[0], 0u);
        EXPECT_EQ(h->dwIdentity[1], 0u);
        EXPECT_NE(h->pCodecWords[kScRegistryWord], nullptr);
        EXPECT_EQ(h->pCodecWords[kScExtensionWord], nullptr);
        // The handle carries its own table of codec functions. A decoder handle must fill the
        // decode, init, free and info slots with those of its own variant and leave the encode
        // slot null.
        const auto* entries = static_cast<const vciCodecEntries*>(h->pCodecWords[kScEntryTableWord]);
        ASSERT_NE(entries, nullptr);
        EXPECT_EQ(entries->pDecode, v == Variant::SC3 ? vciDecodeSC3 : vciDecodeSC6);
        EXPECT_EQ(entries->pInitDecode, init);
        EXPECT_EQ(entries->pFreeDecode, release);
        EXPECT_EQ(entries->pInfo, v == Variant::SC3 ? vciGetInfoSC3 : vciGetInfoSC6);
        EXPECT_EQ(entries->pEncode, nullptr);

        const DEC_MEM_BLK* s = static_cast<const DEC_MEM_BLK*>(h->pState);
        // The current rate and the initial rate are separate fields: SC3 holds 1 in both, while
        // SC6 starts with a current rate of 2 and an initial rate of 3.
        const int32_t rate = v == Variant::SC3 ? 1 : 2;
        EXPECT_EQ(s->iDecodeInitRate, v == Variant::SC3 ? 1 : 3);
        EXPECT_EQ(s->iDecodeRate, rate);
        EXPECT_EQ(s->iPrevSynthMode, rate);
        EXPECT_EQ(s->iNewFrame, 1);
        EXPECT_EQ(s->fFramePos, 80.0f);
        EXPECT_EQ(s->fPrevMidPitch, 100.0f);
        EXPECT_EQ(s->PrevSet.fPitch, 100.0f);
        EXPECT_EQ(s->PrevSet.fPv, 0.0f);
        EXPECT_EQ(s->lUVPhaseRandSeed, 1);
        EXPECT_EQ(s->fWarpFactor, 1.0f);
        EXPECT_EQ(s->iSetUse[0], 1);
        EXPECT_EQ(s->iSetUse[1], 1);
        EXPECT_EQ(s->iSetUse[2], 0);
        EXPECT_EQ(s->iSetUse[3], 0);
        EXPECT_EQ(s->hHFRegenMblk->fPitchFreq, 5.0f);
        EXPECT_EQ(s->pFadeMblk->iCurrentFrameState, 1);
        EXPECT_EQ(s->pFadeMblk->iLastFrameState, 1);
        // Exact comparison works here because both sides are float; without the f suffix the
        // literal would be a double and the stored float would not equal it.
        EXPECT_EQ(s->pFadeMblk->pfSavedCoefs[0], -0.1329334f);
        EXPECT_EQ(s->pFadeMblk->pfSavedCoefs[11], 0.02077087f);

        ASSERT_EQ(release(&h), VCI_NO_ERROR);
        EXPECT_EQ(h, nullptr) << "releasing empties the slot";
        // The slot now holds no handle: the release of a null handle.
        EXPECT_EQ(release(&h), VCI_BAD_HANDLE);
    }
}

TEST(ScStream, DecodeRateFollowsTheLayersTheDecoderCanUse) {
    Decoder d3(Variant::SC3), d6(Variant::SC6);
    struct Case {
        int32_t rate;
        int sc3, sc6;
    };
    // A return of 0 means accepted and 1 refused. SC3 takes only rate 1, SC6 takes 1 and 2, and
    // both refuse 0 and 3.
    for (const Case& c : {Case{1, 0, 0}, Case{2, 1, 0}, Case{0, 1, 1}, Case{3, 1, 1}}) {
        EXPECT_EQ(voxSetDecodeSC(d3.state(), c.rate), c.sc3) << "rate " << c.rate;
        EXPECT_EQ(voxSetDecodeSC(d6.state(), c.rate), c.sc6) << "rate " << c.rate;
    }
    // The refused rates must not stick: SC3 is still at 1 after being asked for 2, 0 and 3, and
    // SC6 keeps the 2 it accepted before the last two refusals.
    EXPECT_EQ(voxGetDecodeRateSC(d3.state()), 1);
    EXPECT_EQ(voxGetDecodeRateSC(d6.state()), 2);
}

TEST(ScStream, WarpFactorBounds) {
    Decoder d(Variant::SC6);
    struct Case {
        float factor;
        uint16_t status;
        float after;
    };
    float got = 0;
    ASSERT_EQ(vciGetWarpFactorSC(d.get(), &got), VCI_NO_ERROR);
    EXPECT_EQ(got, 1.0f);
    // The order of the cases matters, as a refused factor must leave the last accepted one in
    // force: 0.49 keeps 0.5, and 5.01 keeps 5.0. Both bounds are inclusive. 0.0f / 0.0f gives NaN,
    // for which each ordered comparison is false, so a check that only asks whether the factor is
    // below or above the bounds would let it in.
    for (const Case& c : {Case{0.5f, VCI_NO_ERROR, 0.5f}, Case{0.49f, VCI_BAD_WARP_FACTOR, 0.5f},
                          Case{5.0f, VCI_NO_ERROR, 5.0f}, Case{5.01f, VCI_BAD_WARP_FACTOR, 5.0f},
                          Case{2.25f, VCI_NO_ERROR, 2.25f}, Case{0.0f / 0.0f, VCI_BAD_WARP_FACTOR, 2.25f},
                          Case{-1.0f, VCI_BAD_WARP_FACTOR, 2.25f}}) {
        EXPECT_EQ(vciSetWarpFactorSC(d.get(), c.factor), c.status) << c.factor;
        ASSERT_EQ(vciGetWarpFactorSC(d.get(), &got), VCI_NO_ERROR);
        EXPECT_EQ(got, c.after) << c.factor;
    }
}

TEST(ScStream, InfoRecordsAndCompatibilityQueries) {
    struct Case {
        uint16_t (*info)(vciInfo*);
        uint16_t (*compat)(vciCompatibilityQuery*);
        uint32_t id, bitRate, bitsPerFrame;
    };
    // The figures agree with each other: 160 samples at 8000 per second make 50 frames a second,
    // so 64 bits a frame give 3200 bits per second and 128 give 6400.
    for (const Case& c : {Case{vciGetInfoSC3, vciGetExtCompatibilitySC3, 0x3000003, 3200, 64},
                          Case{vciGetInfoSC6, vciGetExtCompatibilitySC6, 0x3000006, 6400, 128}}) {
        vciInfo info;
        // Filling the record with 0xAB first keeps a field that the entry forgets to set from
        // passing by luck as zero.
        std::memset(&info, 0xAB, sizeof info);
        ASSERT_EQ(c.info(&info), VCI_NO_ERROR);
        EXPECT_EQ(info.wInfoVersion, 4);
        EXPECT_STREQ(info.szVersion, "SC.01.08.00");
        EXPECT_EQ(info.dwCodecId, c.id);
        EXPECT_EQ(info.dwCodecId2, 0x3010003u);
        EXPECT_EQ(info.wSampleRate, 8000);
        EXPECT_EQ(info.wBitsPerSample, 16);
        EXPECT_EQ(info.wSamplesPerFrame, 160);
        EXPECT_EQ(info.wChannels, 1);
        EXPECT_EQ(info.wReserved1, 1);
        EXPECT_EQ(info.dwBitRate, c.bitRate);
        for (uint32_t bits : info.dwBitsPerFrame) EXPECT_EQ(bits, c.bitsPerFrame);
        EXPECT_EQ(info.wReserved2, 1);
        EXPECT_EQ(info.wReserved3, 15);
        // The compatibility entry does not answer itself; it hands out a function, which the loop
        // below then calls.
        vciCompatibilityQuery query = nullptr;
        ASSERT_EQ(c.compat(&query), VCI_NO_ERROR);
        ASSERT_NE(query, nullptr);
        EXPECT_EQ(c.compat(nullptr), VCI_NULL_POINTER);
        for (int32_t kind = 0; kind <= 6; ++kind) {
            // Resetting id in each pass proves that the query writes the codec id for each kind
            // from 0 to 6, including those for which it returns 0.
            uint32_t id = 0;
            EXPECT_EQ(query(kind, &id), (kind == 1 || kind == 2 || kind == 4) ? 20 : 0) << kind;
            EXPECT_EQ(id, c.id);
        }
    }
}

TEST(ScStream, ContinuedFrameReadsNothing) {
    // At warp 2 a frame takes two calls; the second works on the stored bytes, even with the
    // buffer emptied, and only then asks for input.
    for (Variant v : {Variant::SC3, Variant::SC6}) {
        Decoder d(v);
        d.set_warp(2.0f);
        // A second whole frame is waiting, so a read position of 16 after the first call shows
        // that exactly one frame was taken.
        Feed f(tvxtest::pack_sc_ring({enhanced(), enhanced()}, 40, 0), 0, 32);
        ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
        EXPECT_EQ(f.io.wReadByte, 16);
        EXPECT_FALSE(d.needs_input());
        // Moving the write position back to the read position makes the ring empty, so a second
        // call that tried to fetch a frame would be refused instead of succeeding.
        f.io.wWriteByte = 16;  // nothing left in the buffer
        ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
        EXPECT_EQ(f.io.wReadByte, 16);
        EXPECT_TRUE(d.needs_input());
        // Both calls of the stretched frame are used up, so this third one needs a new frame and
        // finds the ring empty.
        EXPECT_EQ(d.decode(&f.io), VCI_NO_COMPLETE_FRAME);
    }
}

}  // namespace
