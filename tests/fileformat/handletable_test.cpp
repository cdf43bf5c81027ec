// The checked handle table: encoding, reuse order, stale and unknown handles, a full table, and
// use from several threads.
#include "fileformat/HandleTable.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

using tvx::HandleTable;

// Each test drives its own HandleTable through issue, find or lookup, and release, then compares
// the results with handles built by handle_of or with the live count. The three ints supply
// distinct addresses to store as values and owners; their contents are never read or written.
int a, b, c;
constexpr uint16_t kKindA = 7;
constexpr uint16_t kKindB = 9;

// Slot index in the low 20 bits, generation in the high 12.
constexpr uint32_t handle_of(uint32_t index, uint32_t generation) { return generation << 20 | index; }

TEST(HandleTable, FirstHandlesAreGenerationOneOfSlotsInOrder) {
    HandleTable table;
    EXPECT_EQ(table.issue(&a, kKindA, nullptr), handle_of(0, 1));
    EXPECT_EQ(table.issue(&b, kKindA, nullptr), handle_of(1, 1));
    EXPECT_EQ(table.issue(&c, kKindB, &a), handle_of(2, 1));
    EXPECT_EQ(table.live(), 3u);
    HandleTable::Entry e;
    ASSERT_TRUE(table.find(handle_of(2, 1), e));
    EXPECT_EQ(e.value, &c);
    EXPECT_EQ(e.kind, kKindB);
    EXPECT_EQ(e.owner, &a);
}

TEST(HandleTable, RefusesZeroOneStaleUnknownAndWrongKind) {
    HandleTable table;
    const uint32_t h = table.issue(&a, kKindA, nullptr);
    const uint32_t g = table.issue(&b, kKindA, nullptr);
    // Leaves slot 0 live at generation 1 and slot 1 free, which the cases below rely on: handle 1
    // decodes to slot 1 with generation 0, and handle_of(0, 2) differs from h only in generation.
    ASSERT_TRUE(table.release(g));
    struct Case {
        const char* label;
        uint32_t handle;
        uint16_t kind;
        void* expected;
    } const cases[] = {
        {"live", h, kKindA, &a},
        {"wrong kind", h, kKindB, nullptr},
        {"zero", 0, kKindA, nullptr},
        {"one", 1, kKindA, nullptr},
        {"slot zero, generation zero", handle_of(0, 0), kKindA, nullptr},
        {"freed", g, kKindA, nullptr},
        {"later generation of a live slot", handle_of(0, 2), kKindA, nullptr},
        {"slot never used", handle_of(5, 1), kKindA, nullptr},
        {"last slot index", handle_of(0xFFFFF, 1), kKindA, nullptr},
        {"all bits", 0xFFFFFFFFu, kKindA, nullptr},
    };
    for (const Case& k : cases) EXPECT_EQ(table.lookup(k.handle, k.kind), k.expected) << k.label;
    EXPECT_FALSE(table.release(g)) << "released twice";
    EXPECT_FALSE(table.release(0));
    // The two refused releases must leave the count alone, so h is still counted.
    EXPECT_EQ(table.live(), 1u);
}

TEST(HandleTable, FreedSlotsAreReusedOldestFirstWithTheNextGeneration) {
    HandleTable table;
    const uint32_t h0 = table.issue(&a, kKindA, nullptr);
    const uint32_t h1 = table.issue(&b, kKindA, nullptr);
    table.issue(&c, kKindA, nullptr);
    // Slot 1 is released before slot 0, so a first-in, first-out free list must hand it out first.
    // Slot 3 is touched only once both freed slots are taken again.
    ASSERT_TRUE(table.release(h1));
    ASSERT_TRUE(table.release(h0));
    EXPECT_EQ(table.issue(&c, kKindA, nullptr), handle_of(1, 2));
    EXPECT_EQ(table.issue(&c, kKindA, nullptr), handle_of(0, 2));
    EXPECT_EQ(table.issue(&c, kKindA, nullptr), handle_of(3, 1));
}

TEST(HandleTable, StaleHandleComesBackOnlyAfter4095Reuses) {
    // With room for one entry, each issue has to reuse slot 0, so only the generation can tell the
    // handles apart.
    HandleTable table(1);
    const uint32_t first = table.issue(&a, kKindA, nullptr);
    ASSERT_TRUE(table.release(first));
    std::set<uint32_t> seen{first};
    // These 4094 rounds use generations 2 to 4095. Together with the first handle that is each
    // nonzero 12-bit value once, so the next issue has to skip 0 and return to 1.
    for (int reuse = 1; reuse < 4095; ++reuse) {
        const uint32_t h = table.issue(&b, kKindA, nullptr);
        ASSERT_NE(h, 0u);
        ASSERT_TRUE(seen.insert(h).second) << "reuse " << reuse;
        EXPECT_EQ(table.lookup(first, kKindA), nullptr);
        ASSERT_TRUE(table.release(h));
    }
    // Generations 1..4095: the 4095th reuse wraps to the first handle's generation.
    EXPECT_EQ(table.issue(&c, kKindA, nullptr), first);
}

TEST(HandleTable, FullTableIssuesNothingUntilASlotIsFreed) {
    HandleTable table(2);
    const uint32_t h0 = table.issue(&a, kKindA, nullptr);
    ASSERT_NE(table.issue(&b, kKindA, nullptr), 0u);
    EXPECT_EQ(table.issue(&c, kKindA, nullptr), 0u);
    ASSERT_TRUE(table.release(h0));
    EXPECT_EQ(table.issue(&c, kKindA, nullptr), handle_of(0, 2));
}

TEST(HandleTable, ThreadsIssueAndReleaseWithoutSharingAHandle) {
    HandleTable table;
    constexpr int kThreads = 4, kRounds = 2000;
    // Sized before the threads start, so each element's address stays fixed and can serve as that
    // thread's distinct value.
    std::vector<std::vector<uint32_t>> issued(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<uint32_t> mine;
            for (int i = 0; i < kRounds; ++i) {
                const uint32_t h = table.issue(&issued[t], kKindA, nullptr);
                mine.push_back(h);
                // A failed lookup is recorded as 0, so the check after the joins catches it along
                // with failed issues.
                if (table.lookup(h, kKindA) != &issued[t]) mine.push_back(0);
                // Odd rounds release the previous round's handle, such as round 0's in round 1,
                // while the newest stays live.
                if (i % 2) table.release(mine[mine.size() - 2]);
            }
            issued[t] = std::move(mine);
        });
    // The joins must come before issued is read and the live count is taken.
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t)
        for (uint32_t h : issued[t]) EXPECT_NE(h, 0u);
    // Half of each thread's 2000 handles remain, 4000 in total.
    EXPECT_EQ(table.live(), uint32_t(kThreads * kRounds / 2));
}

}  // namespace
