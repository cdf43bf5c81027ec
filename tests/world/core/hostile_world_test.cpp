// Hostile worlds of a few hundred bytes to a few kilobytes whose textures claim gigabytes: each
// loads within the world's texture budget and in well under a second, the textures past the
// budget showing their material's colour, and the load's status is what it would be otherwise.
#include "scene/Limits.h"
#include "support/BuildKind.h"
#include "support/world/HostileLoad.h"
#include "support/scene/HostileWorlds.h"
#include "support/OutputCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

using namespace tvxtest;

namespace {

// How many of n procedural textures of `texels` each fit both world budgets, in file order.
int fitting(int n, uint64_t texels) {
    const uint64_t by_memory = tvx::scene::kWorldMemoryBytes / (4 * texels);
    const uint64_t by_work = tvx::scene::kWorldProceduralTexels / texels;
    return int(std::min({uint64_t(n), by_memory, by_work}));
}

TEST(HostileWorlds, EachLoadsWithinTheBudgetInWellUnderASecond) {
    for (const HostileFixture& f : hostile_fixtures()) {
        SCOPED_TRACE(f.name);
        const bool wavelet = f.name.rfind("wavelet", 0) == 0;
        // The procedural worlds fill two textures of 2048 x 2048 each: seconds of work under the
        // sanitizer, which the small procedural cases of the scene tests cover instead.
        if (kAddressSanitizer && !wavelet) continue;
        HostileLoadResult r;
        double seconds = 0;
        std::string said;
        {
            OutputCapture out(OutputCapture::kStdout);
            const auto start = std::chrono::steady_clock::now();
            r = load_hostile(f.file, f.textures);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            said = out.take();
        }
        // Well under a second in the release build; an unoptimised build on a machine shared with
        // other work says nothing about time.
        if (kOptimised) { EXPECT_LT(seconds, 1.0); }
        // As a world whose textures are all small loads.
        const HostileLoadResult small = load_hostile(wavelet ? wavelet_world(f.textures, 64, 2) : procedural_world(f.textures, 64), f.textures);
        EXPECT_EQ(r.status, small.status);
        EXPECT_EQ(small.textures_with_texels, f.textures);
        EXPECT_EQ(r.textures, f.textures);
        // A wavelet texture of 8192 x 8192 (256 MiB of texels) never fits; procedural textures of
        // 2048 x 2048 (16 MiB, 4 M texels to compute) fit until either budget is used up.
        const int kept = wavelet ? 0 : fitting(f.textures, uint64_t(2048) * 2048);
        EXPECT_EQ(r.textures_with_texels, kept);
        ASSERT_EQ(r.materials.size(), size_t(f.textures));
        for (int k = 0; k < f.textures; ++k) {
            const MaterialOutcome& m = r.materials[size_t(k)];
            EXPECT_TRUE(m.found) << k;
            EXPECT_EQ(m.textured, k < kept) << k;
            if (k >= kept) { EXPECT_EQ(m.diffuse_word, 0xFF000000u | hostile_material_colour(k)) << k; }
            EXPECT_TRUE(small.materials[size_t(k)].textured) << k;
        }
        // Said once for the world, whatever the number of textures left out.
        size_t lines = 0;
        const std::string line = "Tarvex: the world's textures passed its ";
        for (size_t at = said.find(line); at != std::string::npos; at = said.find(line, at + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << said;
    }
}

// The goal for every world file of at most 1 MiB: at most 256 MiB of memory and (release build)
// 2 s to load. Each fixture loads in a child of its own so that its peak is its own.
TEST(HostileWorlds, EachLoadPeaksBelow256MiBInAChildProcess) {
    if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory and quarantine are not the viewer's";
    for (const HostileFixture& f : hostile_fixtures()) {
        const ChildLoad r = load_in_child(f.file);
        EXPECT_TRUE(r.exited_ok) << f.name << ": " << r.failure;
        EXPECT_LT(r.peak_kib, uint64_t(256) * 1024) << f.name;
        if (kOptimised) { EXPECT_LT(r.seconds, 2.0) << f.name; }
        std::printf("%-22s %6zu bytes %7.3f s %8.1f MiB peak\n", f.name.c_str(), f.file.size(), r.seconds,
                    double(r.peak_kib) / 1024.0);
    }
}

TEST(HostileWorlds, EachLoadsUnderA512MiBAddressSpaceLimit) {
    // The sanitizer maps terabytes of shadow address space at start-up, so no process of the
    // sanitizer build can live under such a limit.
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer cannot run under a 512 MiB address-space limit";
    for (const HostileFixture& f : hostile_fixtures()) {
        const ChildLoad r = load_in_child(f.file, 512);
        EXPECT_TRUE(r.exited_ok) << f.name << ": " << r.failure;
    }
}

}  // namespace
