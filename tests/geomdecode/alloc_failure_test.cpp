// Memory exhaustion in the geometry decoder: every allocation of a decode, made to fail in turn
// through the allocation hook, abandons the decode with result 5, its diagnostic first, and
// leaves nothing behind (the sanitizer build checks the leaks).
#include "tests/geomdecode/GeomDecodeHarness.h"

#include "geomdecode/VCIFSList.h"
#include "geomdecode/VRNode.h"
#include "support/geomdecode/TopologyFixtures.h"
#include "support/geomdecode/TopologyGenerator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kNoMemory = 5;

TEST(GeomAllocationFailure, EveryAllocationOfADecodeAnswersFive) {
    tvxtest::GeneratorOptions o;
    o.vertices = 80;
    o.sink_chance = 0.05;
    o.merge_chance = 0.5;
    std::optional<tvxtest::GeneratedMesh> generated;
    for (uint32_t seed = 5; !generated; ++seed) generated = tvxtest::generate_mesh(seed, o);
    struct Case {
        const char* label;
        tvxtest::TopoComponent component;
    };
    const Case cases[] = {{"branched", tvxtest::branched()}, {"torus", tvxtest::torus()},
                          {"open quad", tvxtest::open_quad()},
                          {"generated polygons and holes", generated->component}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tvxtest::TopoStream s;
        s.components = {c.component};
        const tvxtest::Bytes stream = tvxtest::connectivity_stream(s);
        ASSERT_EQ(geomtest::decode_stream(stream).result, kOk);
        // The k-th allocation fails, k = 0, 1, ... until a decode needs no more than k.
        int64_t allocations = 0;
        for (int64_t k = 0;; ++k) {
            ::testing::internal::CaptureStderr();
            geomtest::Decoded d = geomtest::decode_stream(stream, tvx::geomdecode::kMaxVertexRecords, k);
            const std::string said = ::testing::internal::GetCapturedStderr();
            if (d.result == kOk) {
                allocations = k;
                break;
            }
            ASSERT_EQ(d.result, kNoMemory) << k;
            EXPECT_TRUE(d.topologies.empty() && d.graphs.empty());
            // The first allocation grows the chunk the stream is copied into.
            EXPECT_EQ(said, k == 0 ? "Error! realloc failed.\nNot enough memory. \n" : "Not enough memory. \n") << k;
        }
        EXPECT_GT(allocations, 5);
    }
}

TEST(GeomAllocationFailure, OutputListThatCannotTakeTheFaceSetsAnswersFive) {
    auto** sets = new VRIndexedFaceSet*[1]{new VRIndexedFaceSet};
    VCIFSList out;
    tvx::geomdecode::reset_allocation_hook(0);
    EXPECT_EQ(out.set(1, sets), kNoMemory);
    tvx::geomdecode::reset_allocation_hook();
    uint32_t count = 9;
    VRIndexedFaceSet** got = nullptr;
    out.get(count, &got);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(got, nullptr);
    // Nothing was taken: the face sets are still the caller's.
    ASSERT_EQ(out.set(1, sets), kOk);
    sets[0]->release();
    out.release();
}

}  // namespace
