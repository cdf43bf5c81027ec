// Tarsound decoder creation and its scratch arena: the accepted mode codes and what they build,
// the refused ones, release of a null state, and the arena's reservation rule and end check.
#include "audiodecode/tarsound/TarsoundState.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

namespace {

using namespace tvx::audiodecode;

// Expected outcome for one mode code. The numeric fields of refused codes are placeholders that
// the test doesn't read.
struct ModeCase {
    std::string label;
    uint32_t code;
    bool accepted;
    int channels, N, rateClass;
};

class ModeCodes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ModeCodes, OnlyTheFiveCodecsAreBuilt) {
    const ModeCase& c = GetParam();
    TwDecoderState* s = nullptr;
    // Initialisation answers 0 on success and 1 on refusal; a refused code must also leave the
    // caller's pointer null.
    EXPECT_EQ(VoxInitDecodeAC(&s, c.code), c.accepted ? 0 : 1);
    if (!c.accepted) {
        EXPECT_EQ(s, nullptr);
        return;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->channels, c.channels);
    EXPECT_EQ(s->N, c.N);
    EXPECT_EQ(s->rateClass, c.rateClass);
    // Block lengths follow from the frame length: N = 512 gives 64 and 256, N = 1024 gives 128 and
    // 512.
    EXPECT_EQ(s->shortLength, c.N / 8);
    EXPECT_EQ(s->mediumLength, c.N / 2);
    EXPECT_EQ(s->lsp.switchOn, -1);
    EXPECT_EQ(s->prevType, 0);
    // The envelope memory of all three block kinds starts at 0.1, not at zero.
    for (int kind = 0; kind < 3; ++kind)
        for (float m : s->barkMemory[kind]) ASSERT_EQ(m, 0.1f);
    // The state is released through the pointer's address so that the caller's pointer can be
    // cleared too.
    EXPECT_EQ(VoxFreeDecodeAC(&s), 0);
    EXPECT_EQ(s, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ModeCodes,
    ::testing::Values(ModeCase{"ac08", 0x18080, true, 1, 512, 8}, ModeCase{"ac10", 0x11110, true, 1, 512, 11},
                      ModeCase{"ac24", 0x12224, true, 1, 1024, 22}, ModeCase{"acs20", 0x31110, true, 2, 512, 11},
                      ModeCase{"acs48", 0x32224, true, 2, 1024, 22},
                      ModeCase{"refused_44100", 0x14440, false, 0, 0, 0},
                      ModeCase{"unknown_code", 0x11616, false, 0, 0, 0},
                      ModeCase{"mono_code_with_stereo_digit", 0x38080, false, 0, 0, 0}, ModeCase{"zero", 0, false, 0, 0, 0}),
    tvxtest::NameByLabel{});

TEST(ModeCodes, StereoElevenKilohertzSharesTheMonoTables) {
    TwDecoderState* mono = nullptr;
    TwDecoderState* stereo = nullptr;
    ASSERT_EQ(VoxInitDecodeAC(&mono, 0x11110), 0);
    ASSERT_EQ(VoxInitDecodeAC(&stereo, 0x31110), 0);
    EXPECT_EQ(mono->mode, stereo->mode);
    // The bit total scales with the channels, 464 for one and 928 for two, although both states
    // have the same mode.
    EXPECT_EQ(mono->bitTable.wTotalBits[0], 464);
    EXPECT_EQ(stereo->bitTable.wTotalBits[0], 928);
    EXPECT_EQ(mono->shape[0], stereo->shape[0]);
    VoxFreeDecodeAC(&mono);
    VoxFreeDecodeAC(&stereo);
}

TEST(ModeCodes, ReleasingANullStateAnswersZero) {
    TwDecoderState* s = nullptr;
    // Both a null state and a null address are accepted on release, while initialisation without
    // an address to store into fails.
    EXPECT_EQ(VoxFreeDecodeAC(&s), 0);
    EXPECT_EQ(VoxFreeDecodeAC(nullptr), 0);
    EXPECT_EQ(VoxInitDecodeAC(nullptr, 0x18080), 1);
}

TEST(Arena, ReservationsRoundDownToEightAndAddEight) {
    VoxStack* a = nullptr;
    ASSERT_EQ(voxStackSetM(&a, 1000, "test"), 0);
    // The first free address is always past the base, even when the base is aligned: both 0x1000
    // and 0x1003 give 0x1008.
    const uintptr_t first = (a->base & ~uintptr_t(7)) + 8;
    EXPECT_EQ(a->top, first);
    struct Step {
        size_t n, advance;
    };
    uintptr_t top = first;
    // The advance is n rounded down to a multiple of eight, plus eight: 15 gives 8 + 8 = 16, and
    // 100 gives 96 + 8 = 104.
    for (const Step& s : {Step{0, 8}, Step{1, 8}, Step{7, 8}, Step{8, 16}, Step{15, 16}, Step{100, 104}}) {
        void* p = voxStackStart(a, s.n);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p), top) << s.n;
        top += s.advance;
        EXPECT_EQ(a->top, top) << s.n;
    }
    EXPECT_EQ(a->high, top);
    // Each release repeats the size of its reservation, in reverse order, because the amount to
    // step back is worked out from that size.
    for (size_t n : {100, 15, 8, 7, 1, 0}) voxStackEnd(a, n);
    EXPECT_EQ(a->top, first);
    EXPECT_EQ(a->high, top);  // the high-water mark stays
    voxStackUnSet(&a, "test");
    EXPECT_EQ(a, nullptr);
}

TEST(Arena, AReservationPastTheEndIsRefusedCountedAndChangesNothing) {
    VoxStack* a = nullptr;
    ASSERT_EQ(voxStackSetM(&a, 256, "test"), 0);
    const uintptr_t top = a->top;
    const size_t room = size_t(a->end - a->top);
    EXPECT_EQ(voxStackStart(a, room), nullptr);  // room bytes advance by room + 8 at least
    EXPECT_EQ(a->top, top);
    EXPECT_EQ(a->overflows, 1u);
    {
        // The 1000 floats can't fit in 256 bytes. The array tests false, and its destructor must
        // not move `top`, since nothing was reserved.
        ArenaArray<float> big(a, 1000);
        EXPECT_FALSE(big);
    }
    EXPECT_EQ(a->top, top);
    EXPECT_EQ(a->overflows, 2u);
    {
        // Leaves eight bytes for the extra advance. With a room of 248 bytes, 60 floats take 240
        // and advance by 248, ending exactly at the arena's end, which must still be accepted.
        ArenaArray<float> fits(a, (room - 8) / sizeof(float));
        EXPECT_TRUE(fits);
    }
    EXPECT_EQ(a->top, top);
    voxStackUnSet(&a, "test");
}

}  // namespace
