// The process-wide handle counter.
#include "fileformat/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// The exact step of one holds only while no other thread draws a handle between the two calls.
TEST(Handles, IncreaseByOne) {
    const uint32_t a = createhandle();
    const uint32_t b = createhandle();
    EXPECT_NE(a, 0u);
    EXPECT_EQ(b, a + 1);
}

TEST(Handles, StayDistinctAcrossThreads) {
    constexpr int kThreads = 4, kEach = 20000;
    std::vector<std::vector<uint32_t>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&got, t] {
            // The outer vector already has its full size, so each thread touches just its own
            // element and needs no lock.
            got[size_t(t)].reserve(kEach);
            for (int i = 0; i < kEach; ++i) got[size_t(t)].push_back(createhandle());
        });
    for (auto& th : threads) th.join();
    std::vector<uint32_t> all;
    for (auto& v : got) all.insert(all.end(), v.begin(), v.end());
    // Sorting brings equal handles together, so comparing neighbours finds any duplicate among the
    // 80000.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(std::count(all.begin(), all.end(), 0u), 0);
}

}  // namespace
