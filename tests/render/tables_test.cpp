// The global lookup tables against values worked out independently from their formulas (exact
// rational arithmetic with extended-precision and single-precision rounding steps).
#include "render/engineroot/Tarvex.h"
#include "scene/materials/LightTables.h"
#include "support/render/EngineTablesFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>

namespace {

// Each 16-bit entry is folded in whole, xor first and then a multiply that wraps modulo 2^64, so
// the constants below hold only for this entry-wise form and not for a hash over the table's
// bytes. The result depends on the order of the entries.
uint64_t fnv1a(std::span<const uint16_t> v) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint16_t x : v) h = (h ^ x) * 0x100000001b3ull;
    return h;
}
// The span's element type picks the overload, which is why callers name it. An entry is widened to
// 64 bits before the xor, so equal values hash alike in either width.
uint64_t fnv1a(std::span<const uint32_t> v) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t x : v) h = (h ^ x) * 0x100000001b3ull;
    return h;
}

using LookupTables = tvxtest::EngineTablesTest;

TEST_F(LookupTables, ACosInvEntriesFollowTheAngleFormula) {
    struct Case { int index; uint16_t value; };
    // 0 is 90 degrees (float(pi/2) scales to just above 65535), 16383 straight on.
    const Case cases[] = {{0, 0},         {1, 3},         {2, 6},         {100, 255},    {1000, 2549},
                          {8191, 21844},  {8192, 21847},  {16382, 65075}, {16383, 65535}};
    // Entries 8191 and 8192 sit either side of a cosine of one half, or 60 degrees, where a third
    // of 65535 is 21845. The expected 21844 and 21847 straddle it.
    for (const Case& c : cases) EXPECT_EQ(ACosInv[c.index], c.value) << "entry " << c.index;
}

TEST_F(LookupTables, ACosByteMaskedLongEntriesFollowTheHighlightFormula) {
    struct Case { int index; uint32_t value; };
    // 16383 is the exactness trap: the single-precision angle float(pi/2) scales to 255.0000071,
    // so the entry is 0; an unrounded angle can land on 254.999... and give 1.
    const Case cases[] = {{0, 255},     {1, 254},    {2, 254},    {100, 243},  {1000, 215},
                          {4096, 170},  {8192, 128}, {16000, 25}, {16382, 2},  {16383, 0},
                          {16384, 0},   {40000, 0},  {65535, 0}};
    // The indices from 16384 up check that the curve stays at 0 and does not start again at 255.
    for (const Case& c : cases) EXPECT_EQ(ACosByteMaskedLong[c.index], c.value) << "entry " << c.index;
}

// The sum and the hash cover each other: two swapped entries leave the sum unchanged but alter the
// hash, while a wrong sum gives a hint of how far off the values are.
TEST_F(LookupTables, WholeTablesMatchTheIndependentComputation) {
    uint64_t sum_inv = 0;
    for (uint16_t v : ACosInv) sum_inv += v;
    EXPECT_EQ(sum_inv, 390187826u);
    EXPECT_EQ(fnv1a(std::span<const uint16_t>(ACosInv)), 0x06c00bffdfb20697ull);

    uint64_t sum_byte = 0;
    for (uint32_t v : ACosByteMaskedLong) sum_byte += v;
    EXPECT_EQ(sum_byte, 2096985u);
    EXPECT_EQ(fnv1a(std::span<const uint32_t>(ACosByteMaskedLong)), 0xe3d179c606bc9904ull);
}

TEST_F(LookupTables, IntensitiesAreMonotonicAndHighlightEntriesAreBytes) {
    // ASSERT stops at the first bad entry, so a broken table gives one message with its index
    // instead of thousands.
    for (int i = 1; i < tvx::scene::tables::kACosInvEntries; ++i) ASSERT_LE(ACosInv[i - 1], ACosInv[i]) << i;
    for (int i = 1; i < tvx::scene::tables::kACosByteMaskedEntries; ++i) {
        ASSERT_GE(ACosByteMaskedLong[i - 1], ACosByteMaskedLong[i]) << i;
        ASSERT_LE(ACosByteMaskedLong[i], 255u) << i;
    }
}

TEST_F(LookupTables, InitializeFillsTablesAndUnInitializeKeepsThem) {
    // The fill patterns differ from the values expected after Initialize, so stale contents cannot
    // pass: 0 against 65535, and 0xFFFFFFFF against 255 and 0. The tables are global, so the
    // Initialize calls below also put them back for tests that run later.
    std::memset(ACosInv, 0, sizeof ACosInv);
    std::memset(ACosByteMaskedLong, 0xFF, sizeof ACosByteMaskedLong);
    CTvx_Tarvex root;
    EXPECT_FALSE(root.IsInitialized());
    EXPECT_TRUE(root.Initialize());
    EXPECT_TRUE(root.IsInitialized());
    EXPECT_EQ(ACosInv[16383], 65535);
    EXPECT_EQ(ACosByteMaskedLong[0], 255u);
    EXPECT_EQ(ACosByteMaskedLong[20000], 0u);

    EXPECT_TRUE(root.UnInitialize());
    EXPECT_FALSE(root.IsInitialized());
    EXPECT_EQ(ACosInv[1000], 2549);
    EXPECT_EQ(ACosByteMaskedLong[8192], 128u);

    // A second run rewrites every entry with the same value.
    ACosInv[1000] = 7;
    EXPECT_TRUE(root.Initialize());
    EXPECT_EQ(ACosInv[1000], 2549);
    EXPECT_EQ(fnv1a(std::span<const uint16_t>(ACosInv)), 0x06c00bffdfb20697ull);
}

}  // namespace
